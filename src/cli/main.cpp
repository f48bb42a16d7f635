// The korax command-line program: joins its arguments into one command string, runs one
// assembly, and shows progress, diagnostics and the outcome on standard error.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/KoraxRun.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the progress line may be redrawn.
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr int kBarWidth = 30;
// Pending interrupts are looked for once per this many statements.
constexpr uint32_t kInterruptPollInterval = 256;
// The signals that end a run as the progress window's Cancel button does: Ctrl-C, kill and
// timeout, a closed terminal.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

struct SwitchHelp {
  std::string_view form;
  std::string_view text;
};

constexpr SwitchHelp kSwitchHelp[] = {
    {"/a<format>", "hex file format: INHX8M, INHX8S, INHX32, INHX16, INTEL, ASCII or S1"},
    {"/c[+|-]", "symbols are case-sensitive (default on)"},
    {"/d<name>[=<value>]", "define a text substitution, at most five"},
    {"/e[+|-|<file>]", "error file, or its name (default on)"},
    {"/i<dir>", "look for include files also in <dir>, after the usual places (repeatable)"},
    {"/l[+|-|<file>]", "listing file, or its name (default on)"},
    {"/m[+|-]", "list macro expansions"},
    {"/o[+|-|<file>]", "relocatable object file (.O) instead of the hex file, or its name"},
    {"/p<device>", "select the processor"},
    {"/q[+|-]", "quiet: no progress and no statistics"},
    {"/r<radix>", "default radix: DEC, HEX or OCT"},
    {"/t<n>", "tab size for reading source lines (default 8)"},
    {"/w<n>", "warning level: 0 all, 1 warnings and errors, 2 errors only"},
    {"/x[+|-|<file>]", "cross-reference file, or its name"},
    {"/y[+|-]", "extended instruction set of the enhanced 16-bit core"},
};

void PrintUsage() {
  std::printf("usage: korax [switches] source\n");
  std::printf("Switches start with '/' or '-' (-pKX14, -l-, -e=out.err).\n");
  for (const SwitchHelp& s : kSwitchHelp)
    std::printf("  %-24s %.*s\n", std::string(s.form).c_str(), static_cast<int>(s.text.size()), s.text.data());
  std::printf("  %-24s %s\n", "--include-dir=<dir>", "the same as /i<dir>, -i <dir> and --include-dir <dir>");
  std::printf("  %-24s %s\n", "--deps=<file>", "write a make rule: the output depends on the sources read");
  std::printf("  %-24s %s\n", "--cod-processor=<name>", "the processor name written to the debug file (.COD)");
  std::printf("  %-24s %s\n", "--list-devices", "list the devices: name, core, program memory, RAM banks,");
  std::printf("  %-24s %s\n", "", "EEPROM bytes, extended mode");
  std::printf("  %-24s %s\n", "--help", "show this text");
  std::printf("  %-24s %s\n", "--version", "show the product name and version");
  std::printf("  %-24s %s\n", "--dump-object file", "print an object file, one record a line");
}

// Progress, message boxes and diagnostics on standard error.
class TerminalFrontEnd final : public korax::FrontEnd {
 public:
  TerminalFrontEnd() : terminal_(::isatty(STDERR_FILENO) == 1) {}

  void SetQuietMode(bool quiet) override { quiet_ = quiet; }
  bool Quiet() const { return quiet_; }

  void ShowErrorBox(std::string_view text) override { Line("korax: error: ", text); }
  void ShowWarningBox(std::string_view text) override { Line("korax: warning: ", text); }

  void SetOperation(std::string_view text) override {
    if (Quiet()) return;
    Line("", text);
  }

  void SetCurrentFile(std::string_view name) override {
    if (name == file_) return;
    file_ = std::string(name);
    Draw(true);
  }

  void SetProgress(int percent) override {
    if (percent == percent_) return;
    percent_ = percent;
    Draw(false);
  }

  void SetBarColour(uint32_t) override {}

  void ShowStatistics(int32_t errors, int32_t warnings, int32_t warningsSuppressed, int32_t messages,
                      int32_t messagesSuppressed, int32_t lines) override {
    stats_ = {errors, warnings, warningsSuppressed, messages, messagesSuppressed, lines};
  }

  void Finish() override { ClearBar(); }

  uint32_t PumpInterval() const override { return kInterruptPollInterval; }
  bool PumpMessages() override {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    for (int signal : kStopSignals) {
      if (!sigismember(&pending, signal)) continue;
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, signal);
      int taken = 0;
      ::sigwait(&only, &taken);
      // A second signal ends the program at once.
      const sigset_t all = StopSignalSet();
      ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
      return true;
    }
    return false;
  }

  void Diagnostic(std::string_view path, int line, std::string_view kind, int number,
                  std::string_view text) override {
    ClearBar();
    std::fprintf(stderr, "%.*s:%d: %.*s[%d]: %.*s\n", static_cast<int>(path.size()), path.data(), line,
                 static_cast<int>(kind.size()), kind.data(), number, static_cast<int>(text.size()),
                 text.data());
  }

  // The statistics under the captions of the progress window, then the outcome.
  void Report(std::string_view outcome) {
    ClearBar();
    if (Quiet()) return;
    if (stats_) {
      const auto& s = *stats_;
      Stat("Errors:", s[0]);
      Caption("Warnings:");
      Stat("Reported:", s[1]);
      Stat("Suppressed:", s[2]);
      Caption("Messages:");
      Stat("Reported:", s[3]);
      Stat("Suppressed:", s[4]);
      Stat("Lines Assembled:", s[5]);
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(outcome.size()), outcome.data());
  }

 private:
  void Line(std::string_view prefix, std::string_view text) {
    ClearBar();
    std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                 static_cast<int>(text.size()), text.data());
  }

  static void Caption(const char* caption) { std::fprintf(stderr, "%16s\n", caption); }
  static void Stat(const char* caption, int32_t value) {
    std::fprintf(stderr, "%16s %d\n", caption, static_cast<int>(value));
  }

  void Draw(bool force) {
    if (!terminal_ || Quiet()) return;
    Clock::time_point now = Clock::now();
    if (!force && barShown_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    int p = percent_ < 0 ? 0 : percent_ > 100 ? 100 : percent_;
    int filled = p * kBarWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '.');
    std::fprintf(stderr, "\r%s [%s] %3d%%\033[K", file_.c_str(), bar.c_str(), p);
    std::fflush(stderr);
    barShown_ = true;
  }

  void ClearBar() {
    if (!barShown_) return;
    std::fprintf(stderr, "\r\033[K");
    barShown_ = false;
  }

  bool quiet_ = false;
  bool terminal_;
  bool barShown_ = false;
  std::string file_;
  int percent_ = -1;
  Clock::time_point lastDraw_{};
  std::optional<std::array<int32_t, 6>> stats_;
};

// korax --dump-object file...: each object file printed on standard output.
int DumpObjectFiles(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::fprintf(stderr, "korax: error: --dump-object needs an object file.\n");
    return 1;
  }
  int exitCode = 0;
  for (const std::string& file : files) {
    std::string error;
    if (!korax::DumpObjectFile(file, stdout, error)) {
      std::fprintf(stderr, "korax: error: %s\n", error.c_str());
      exitCode = 1;
    }
  }
  return exitCode;
}

// korax --list-devices: every device of the table, one a line, in name order.
int ListDevices() {
  std::vector<korax::TDeviceSummary> devices = korax::DeviceSummaries();
  std::sort(devices.begin(), devices.end(),
            [](const korax::TDeviceSummary& x, const korax::TDeviceSummary& y) { return x.Name < y.Name; });
  for (const korax::TDeviceSummary& device : devices) std::printf("%s\n", korax::DeviceSummaryLine(device).c_str());
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--dump-object") return DumpObjectFiles({args.begin() + 1, args.end()});
  if (args.size() == 1 && args[0] == "--list-devices") return ListDevices();
  for (const std::string& arg : args) {
    if (arg == "--help") {
      PrintUsage();
      return 0;
    }
    if (arg == "--version") {
      std::printf("%.*s %s\n", static_cast<int>(korax::kProductName.size()), korax::kProductName.data(),
                  korax::VersionText().c_str());
      return 0;
    }
  }

  // Every argument reaches the assembler as one token with its text unchanged; a double
  // quote inside one would end or start a quoted part of the command string and split it
  // into other switches, so such an argument is refused before anything is done.
  for (const std::string& arg : args) {
    if (arg.find('"') != std::string::npos) {
      std::fprintf(stderr, "korax: error: The argument '%s' holds a double quote, which cannot be passed on.\n",
                   arg.c_str());
      return 1;
    }
  }

  const std::string commandLine = korax::CommandLineFromArguments("korax", args);

  // Ctrl-C, SIGTERM and SIGHUP are held pending and looked for between statements, so
  // that they end the run like the progress window's Cancel button: the outputs are
  // cleaned up and closed.
  const sigset_t stop = StopSignalSet();
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);

  TerminalFrontEnd frontEnd;
  const korax::TRunOutcome outcome = korax::RunAssembly(frontEnd, commandLine, "");
  frontEnd.Finish();
  frontEnd.Report(outcome.OutcomeText());
  return outcome.ExitCode();
}
