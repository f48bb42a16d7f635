// The brexlo command-line program: links object files made by korax /o and prints the
// diagnostics, the outcome and the counts on standard error.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/LinkRun.h"
#include "platform/FrontEnd.h"

namespace {

// Turns the program's arguments into one RunLink call, and the outcome into text and an exit code.
// During the link, Diagnostic writes each report straight to standard error, so the reports come
// before the summary that main prints from the returned counts. Quiet drops only that summary
// here, not the diagnostics or the exit code.
class TerminalLinkFrontEnd final : public korax::SilentFrontEnd {
 public:
  void Diagnostic(std::string_view path, int line, std::string_view kind, int number,
                  std::string_view text) override {
    // The views need not end in a null byte, so they are printed with %.*s, whose length argument
    // must be an int.
    const int k = static_cast<int>(kind.size());
    const int t = static_cast<int>(text.size());
    // Without a path there is no position to show, so line and number are both left out, as in
    // "brexlo: error: text".
    if (path.empty()) {
      std::fprintf(stderr, "brexlo: %.*s: %.*s\n", k, kind.data(), t, text.data());
    } else if (number == 0) {
      // Number 0 marks the linker's own diagnostics, so the brackets are dropped: "a.asm:12:
      // error: text" rather than "error[0]".
      std::fprintf(stderr, "%.*s:%d: %.*s: %.*s\n", static_cast<int>(path.size()), path.data(), line, k, kind.data(), t,
                   text.data());
    } else {
      std::fprintf(stderr, "%.*s:%d: %.*s[%d]: %.*s\n", static_cast<int>(path.size()), path.data(), line, k,
                   kind.data(), number, t, text.data());
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Skips the program name; with argc 0 both ends are argv and the list is empty instead of
  // running backwards.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  TerminalLinkFrontEnd ui;
  const korax::TLinkOutcome outcome = korax::RunLink(ui, arguments);
  // Help and version text is the requested result, so it goes to standard output and ends the run
  // with 0, before any summary.
  if (outcome.InfoOnly) {
    std::fputs(outcome.Info.c_str(), stdout);
    return 0;
  }
  if (!outcome.Quiet) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(outcome.OutcomeText().size()), outcome.OutcomeText().data());
    std::fprintf(stderr, "Objects: %d  Errors: %d  Warnings: %d  Messages: %d  Suppressed: %d\n", outcome.Objects,
                 outcome.Errors, outcome.Warnings, outcome.Messages, outcome.Suppressed);
  }
  return outcome.ExitCode();
}
