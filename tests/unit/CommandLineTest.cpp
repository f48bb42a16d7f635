// The korax program as a user meets it: the device list and the hint for a misspelt
// device, the debug file's processor name, include-switch spellings, a second source, the
// signals that end a run, and the messages of odd paths.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/KoraxRun.h"

namespace fs = std::filesystem;

namespace {

struct ProgramResult {
  int exitCode = -1;
  std::string out, err;
};

// Runs in a fresh temporary directory, the current one while the test runs.
class CommandLine : public korax::test::InTempDirectory {
 protected:
  CommandLine() : InTempDirectory("kxcli") {}

  // The program with these arguments (each quoted for the shell), through prefix.
  static ProgramResult Run(const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string cmd = prefix + "'" KORAX_PROGRAM "'";
    for (const std::string& arg : args) cmd += " '" + arg + "'";
    cmd += " >cli.stdout 2>cli.stderr";
    ProgramResult r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = korax::test::ReadFile("cli.stdout");
    r.err = korax::test::ReadFile("cli.stderr");
    fs::remove("cli.stdout");
    fs::remove("cli.stderr");
    return r;
  }

  // Every file below the directory, hidden ones too.
  std::vector<std::string> Files() const { return korax::test::FilesBelow(dir_); }

  std::string Cwd() const { return dir_.string() + "/"; }
};

const char kSmall[] = "\tprocessor KX14\n\tnop\n\tend\n";

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST_F(CommandLine, ListDevicesGivesEveryDeviceOneALineInNameOrder) {
  const ProgramResult r = Run({"--list-devices"});
  EXPECT_EQ(r.exitCode, 0);
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines.size(), 301u);
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
  // K14103: 14-bit core, program memory up to 0x1FF (512 words), 2 banks, EEPROM up to
  // 0x3F (64 bytes); K16E150: enhanced core, 0x3FFF (16 384 bytes), 16 banks, no EEPROM,
  // extended mode.
  const struct {
    const char* name;
    std::vector<std::string> fields;
  } rows[] = {
      {"K14103", {"K14103", "14", "512", "2", "64", "no"}},
      {"K16E150", {"K16E150", "16E", "16384", "16", "0", "yes"}},
  };
  for (const auto& row : rows) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return Words(l)[0] == row.name; });
    ASSERT_NE(it, lines.end()) << row.name;
    EXPECT_EQ(Words(*it), row.fields);
  }
  EXPECT_EQ(korax::DeviceSummaries().size(), 301u);
}

TEST(NearestNames, AMisspeltDeviceGetsUpToThreeNames) {
  // K14599 is one digit off K14509 and K14519; K16E15O (letter O) one letter off the eight
  // devices K16E150..K16E157, of which the first three by name are given.
  const std::vector<std::string> k14 = korax::NearestProcessorNames("k14599");
  ASSERT_EQ(k14.size(), 3u);
  EXPECT_EQ(k14[0], "K14509");
  EXPECT_EQ(k14[1], "K14519");
  EXPECT_EQ(korax::NearestProcessorNames("YOVK16E15O"), (std::vector<std::string>{"K16E150", "K16E151", "K16E152"}));
  // Nothing near, or nothing at all: no names.
  for (const std::string& junk : std::vector<std::string>{"", "!!!!!!!!", "HELLOWORLD", std::string(5000, 'Z'), std::string("\x01\xff", 2)})
    EXPECT_LE(korax::NearestProcessorNames(junk).size(), korax::kMaxNearestNames) << junk.size();
  EXPECT_TRUE(korax::NearestProcessorNames("HELLOWORLD").empty());
}

TEST_F(CommandLine, AnUnknownDeviceNamesTheNearestOnes) {
  Write("p.asm", kSmall);
  ProgramResult r = Run({"-q", "-pK14599", "p.asm"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.starts_with("korax: error: Error in parameter \"-pK14599\".  Nearest devices: K14509, K14519, "))
      << r.err;
  // Junk gets the message alone.
  for (const std::string& junk : std::vector<std::string>{"-p!!!", "-p" + std::string(300, 'Q')}) {
    r = Run({"-q", junk, "p.asm"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "korax: error: Error in parameter \"" + junk + "\".\n");
  }
}

TEST_F(CommandLine, CodProcessorNamesThePartInTheDebugFile) {
  Write("p.asm", kSmall);
  // The processor name is a length byte and its characters at offset 453 of the first block.
  auto processor = [] {
    const std::string cod = korax::test::ReadFile("p.COD");
    if (cod.size() < 462) return std::string("(no debug file)");
    return cod.substr(454, static_cast<unsigned char>(cod[453]));
  };
  ASSERT_EQ(Run({"p.asm"}).exitCode, 0);
  EXPECT_EQ(processor(), "KX14");
  ASSERT_EQ(Run({"--cod-processor=p16x84", "p.asm"}).exitCode, 0);
  EXPECT_EQ(processor(), "p16x84");
  // Given before or after /p, and with the source's own PROCESSOR, the switch wins.
  ASSERT_EQ(Run({"-pKX14", "p.asm", "--cod-processor=SIM14"}).exitCode, 0);
  EXPECT_EQ(processor(), "SIM14");
  // The debug file has room for eight characters.
  for (const std::string& bad : std::vector<std::string>{"--cod-processor=", "--cod-processor=NINECHARS", "--cod-processor"}) {
    const ProgramResult r = Run({"-q", bad, "p.asm"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "korax: error: Error in parameter \"" + bad + "\".\n");
  }
}

TEST_F(CommandLine, ASecondSourceNameIsAnErrorAndNothingIsWritten) {
  Write("p.asm", kSmall);
  Write("other.asm", kSmall);
  const ProgramResult r = Run({"-q", "p.asm", "other.asm"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "korax: error: Parameter Error.  More than one source file specified: \"other.asm\".\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"other.asm", "p.asm"}));
}

TEST_F(CommandLine, EverySpellingOfTheIncludeSwitchAddsTheDirectory) {
  Write("my inc/defs.inc", "v = 1\n");
  Write("p.asm", "\tprocessor KX14\n\tinclude defs.inc\n\tend\n");
  const std::vector<std::vector<std::string>> spellings = {
      {"-i", "my inc"},   {"-I", "my inc"},        {"-Imy inc"},
      {"-imy inc"},       {"/imy inc"},            {"--include-dir", "my inc"},
      {"--include-dir=my inc"},
  };
  for (std::vector<std::string> args : spellings) {
    SCOPED_TRACE(args[0]);
    args.insert(args.begin(), "-q");
    args.push_back("p.asm");
    const ProgramResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  // A switch is shown as it was typed.
  for (const char* alone : {"-I", "--include-dir"}) {
    const ProgramResult r = Run({"-q", "p.asm", alone});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("korax: error: Error in parameter \"") + alone + "\".\n");
  }
}

TEST_F(CommandLine, OddPathsGetMessagesThatFitThem) {
  Write("p.asm", kSmall);
  // A path longer than the system takes is a source that cannot be opened.
  const std::string longPath = "/" + std::string(5000, 'x') + ".asm";
  ProgramResult r = Run({"-q", longPath});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "korax: error: Couldn't open source file \"" + longPath + "\".\n");
  // A device is not a directory.
  r = Run({"-q", "/i/dev/null", "p.asm"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "korax: warning: Include directory \"/dev/null\" is not a directory; ignored.\n");
}

TEST_F(CommandLine, ObjectModeInADirectoryThatTakesNoFileBlamesNoDebugFile) {
  Write("ro/ob.asm", "\tprocessor KX14\n\tCODE\n\tnop\n\tend\n");
  std::string prefix;
  if (::geteuid() == 0) {
    // Root writes everywhere: the program runs as nobody, for whom the directory is closed.
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root";
    ::chmod(dir_.c_str(), 0755);
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  ::chmod("ro", 0555);
  const ProgramResult r = Run({"-q", "/o", "-e-", "-l-", "ro/ob.asm"}, prefix);
  ::chmod("ro", 0755);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("code file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Couldn't open object file \"ro/ob.O\"."), std::string::npos) << r.err;
}

// SIGINT, SIGTERM and SIGHUP end a run the same way: the statement finishes, the hidden
// temporaries go, an earlier debug file stays, and no hex file is made.
class StopSignal : public CommandLine, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignal, EndsTheRunAndLeavesOnlyWhatARunThatStoppedLeaves) {
  // Four nested loops of 255 rounds: far more statements than any test waits for.
  std::string text = "\tprocessor KX14\n";
  for (char v : std::string("ijkl")) text += std::string(1, v) + " set 0\n\twhile " + v + " < 255\n";
  for (char v : std::string("lkji")) text += std::string(1, v) + " set " + v + " + 1\n\tendw\n";
  text += "\tend\n";
  Write("loop.asm", text);
  Write("loop.COD", "earlier");
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(err[1], STDERR_FILENO);
    ::close(err[0]);
    ::close(err[1]);
    ::execl(KORAX_PROGRAM, KORAX_PROGRAM, "loop.asm", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  // The run is under way once it says it builds the symbol table.
  std::string said;
  char buffer[256];
  while (said.find("Building symbol table...") == std::string::npos) {
    const ssize_t n = ::read(err[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  ASSERT_NE(said.find("Building symbol table..."), std::string::npos) << said;
  ::kill(pid, GetParam());
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  ::close(err[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(said.ends_with("User Abort.\n")) << said;
  // The error file and the listing tell how far the run got; nothing else is left.
  EXPECT_EQ(Files(), (std::vector<std::string>{"loop.COD", "loop.ERR", "loop.LST", "loop.asm"}));
  EXPECT_EQ(korax::test::ReadFile("loop.COD"), "earlier");
}

std::string SignalName(const ::testing::TestParamInfo<int>& info) {
  switch (info.param) {
    case SIGINT: return "Interrupt";
    case SIGTERM: return "Terminate";
    case SIGHUP: return "HangUp";
    default: return "Signal" + std::to_string(info.param);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP), SignalName);

}  // namespace
