// The outputs of a whole run: never one file twice, never an input, complete or absent,
// and no hex file left behind by a failed run.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "driver/Korax.h"

// Runs the assembler over small sources in a scratch directory and compares what is left on disk
// with what the run reported. Most tests write their files, call Run, then look at its result, at
// failed_ and at the messages kept in ui_. These three are separate signals: a refused set of
// outputs gives a negative result, a source error gives 1, and an output that cannot be written
// can give 0 with failed_ set. The last test starts two processes instead, because it needs runs
// that overlap in time.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using korax::Assembly;
using korax::test::ReadFile;
using korax::test::RecordingFrontEnd;

// Assembles without a diagnostic, so a failure in a test that uses it comes from the switches or
// the outputs.
constexpr const char* kClean = "\tprocessor KX14\n\tnop\n\tend\n";
constexpr const char* kWithError = "\tprocessor KX14\n\taddwf\n\tend\n";

class RunOutputs : public korax::test::InTempDirectory {
 protected:
  // The tests use relative names such as c.asm, which resolve against the scratch directory that
  // the base class provides as dir_.
  RunOutputs() : InTempDirectory("kxr") {}
  // The assembly goes first so that no file it holds is still open when the base class tears the
  // directory down.
  void TearDown() override {
    a_.reset();
    InTempDirectory::TearDown();
  }

  // Performs one complete run and can be called repeatedly in a test. The old assembly is dropped
  // before ui_ is replaced, because it was built on a raw pointer to that front end. The front end
  // outlives the run, so its boxes and diagnostics can be read afterwards.
  int32_t Run(const std::string& commandLine) {
    a_.reset();
    ui_ = std::make_unique<RecordingFrontEnd>();
    a_ = std::make_unique<Assembly>(ui_.get());
    const int32_t result = korax::Assemble(*a_, commandLine, "");
    // Copied out now because diag goes away with the assembly.
    failed_ = a_->diag.Failed;
    a_.reset();  // the run is over: every file it holds is closed
    return result;
  }

  // Every file and link in the directory, hidden ones (temporary files) included.
  std::vector<std::string> Files() const { return korax::test::FilesBelow(dir_); }
  // The trailing slash lets a test append a file name directly, as the expected messages that give
  // the code file by its full path do.
  std::string Cwd() const { return dir_.string() + "/"; }

  // Declared before a_ so that it is destroyed after it; the assembly points at this front end.
  std::unique_ptr<RecordingFrontEnd> ui_;
  std::unique_ptr<Assembly> a_;
  int failed_ = 0;
};

// Sameness goes beyond spelling: ./out.txt matches out.txt, and hard.txt matches other.txt because
// both links lead to one file.
TEST_F(RunOutputs, OutputsThatAreOneFileAreRefusedBeforeAnythingIsWritten) {
  Write("c.asm", kClean);
  Write("c.COD", "earlier image");
  Write("other.txt", "kept");
  fs::create_hard_link("other.txt", "hard.txt");
  const struct {
    const char* switches;
    std::string box;
  } cases[] = {
      {"/l=c.COD", "Listing file \"c.COD\" and code file \"" + Cwd() + "c.COD\" are the same file."},
      {"/x=c.COD", "Cross-reference file \"c.COD\" and code file \"" + Cwd() + "c.COD\" are the same file."},
      {"/e=c.LST", "Listing file \"c.LST\" and error file \"c.LST\" are the same file."},
      {"/l=out.txt /x=./out.txt", "Cross-reference file \"./out.txt\" and listing file \"out.txt\" are the same file."},
      {"/l=c.HEX", "Hex file \"c.HEX\" and listing file \"c.HEX\" are the same file."},
      {"/e=other.txt /l=hard.txt", "Listing file \"hard.txt\" and error file \"other.txt\" are the same file."},
  };
  // One snapshot serves all cases, since a refused run may neither add nor remove a name.
  const std::vector<std::string> before = Files();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    EXPECT_LT(Run(std::string("korax c.asm ") + c.switches), 0);
    EXPECT_EQ(failed_, 1);
    EXPECT_EQ(ui_->errorBoxes, std::vector<std::string>{c.box});
    EXPECT_EQ(Files(), before);
  }
  // The snapshot compares names, so the contents need their own check. Reading other.txt covers
  // hard.txt too, as they share their data.
  EXPECT_EQ(ReadFile("c.COD"), "earlier image");
  EXPECT_EQ(ReadFile("other.txt"), "kept");
}

// Three outputs with one path would be refused for an ordinary file. A device is exempt, and the
// run still writes its hex file.
TEST_F(RunOutputs, OutputsMayShareADevice) {
  Write("c.asm", kClean);
  EXPECT_EQ(Run("korax c.asm /e=/dev/null /l=/dev/null /x=/dev/null"), 0);
  EXPECT_EQ(failed_, 0);
  EXPECT_TRUE(ui_->errorBoxes.empty());
  EXPECT_TRUE(fs::exists("c.HEX"));
}

TEST_F(RunOutputs, AnIncludeFileThatIsAnOutputIsNeitherReadNorReplaced) {
  const std::string include = "\tmovlw 5\n";
  Write("c.asm", "\tprocessor KX14\n\tinclude inc.inc\n\tnop\n\tend\n");
  const struct {
    const char* switches;
    const char* description;
    const char* box;
  } cases[] = {
      {"/e=inc.inc", "error file", "Error file \"inc.inc\" is an include file of the source: it was not written."},
      {"/l=inc.inc", "listing file", "Listing file \"inc.inc\" is an include file of the source: it was not written."},
      {"/x=inc.inc", "cross-reference file",
       "Cross-reference file \"inc.inc\" is an include file of the source: it was not written."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    // Written afresh for each case, so damage done by one case cannot show up in the next.
    Write("inc.inc", include);
    EXPECT_EQ(Run(std::string("korax c.asm ") + c.switches), 1);
    EXPECT_EQ(failed_, 1);
    // Stops the test here on a mismatch, because the next check indexes the first diagnostic.
    ASSERT_EQ(ui_->Numbers(), std::vector<int>{105});
    EXPECT_EQ(ui_->diagnostics[0].text,
              std::string("Cannot open file (Include File \"inc.inc\" is the ") + c.description + ")");
    EXPECT_EQ(ui_->errorBoxes, std::vector<std::string>{c.box});
    EXPECT_EQ(ReadFile("inc.inc"), include);
    EXPECT_FALSE(fs::exists("c.HEX"));
  }
}

// The included file already exists, so error 105 comes from its being an output of this run and
// not from its absence.
TEST_F(RunOutputs, ASourceThatIncludesItsOwnOutputsEnds) {
  // Read back, its own error file or listing would grow with every line it produced.
  for (const char* own : {"c.ERR", "c.LST", "c.COD"}) {
    SCOPED_TRACE(own);
    Write("c.asm", std::string("\tprocessor KX14\n\tinclude ") + own + "\n\tend\n");
    Write(own, "\tnop\n");
    EXPECT_EQ(Run("korax c.asm"), 1);
    EXPECT_EQ(ui_->Numbers(), std::vector<int>{105});
    EXPECT_EQ(ReadFile(own), "\tnop\n");
    fs::remove(own);
  }
}

// The hex files are planted beforehand, so the test shows that a failed run removes an older one,
// not merely that it writes none.
TEST_F(RunOutputs, AFailedRunLeavesNoHexFile) {
  const struct {
    const char* what;
    const char* source;
    const char* switches;
    std::vector<const char*> hexFiles;
  } cases[] = {
      {"errors", kWithError, "", {"c.HEX"}},
      {"a bad switch", kClean, "/w3", {"c.HEX"}},
      {"errors, both halves", kWithError, "/aINHX8S", {"c.HXL", "c.HXH"}},
      {"an output that cannot be written", kClean, "/l=/dev/full", {"c.HEX"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* hex : c.hexFiles) Write(hex, ":00000001FF\r\n");  // an earlier run's
    Write("c.asm", c.source);
    // The result is not compared because it does not follow failed_: an output that cannot be
    // written may still leave it at 0.
    Run(std::string("korax c.asm ") + c.switches);
    EXPECT_EQ(failed_, 1);
    for (const char* hex : c.hexFiles) EXPECT_FALSE(fs::exists(hex)) << hex;
  }
}

// c.HEX is both the run's own output and a file the source names. A failed run normally deletes
// its hex file, but here being an input wins and the contents stay.
TEST_F(RunOutputs, AHexFileNamedByAnIncludeIsLeftAlone) {
  Write("c.asm", "\tprocessor KX14\n\tinclude c.HEX\n\tend\n");
  Write("c.HEX", "\tnop\n");
  EXPECT_EQ(Run("korax c.asm"), 1);
  EXPECT_EQ(ReadFile("c.HEX"), "\tnop\n");
}

TEST_F(RunOutputs, AHexFileThatCannotBeWrittenFailsTheRun) {
  // The hex file lands on a full device; an earlier listing beside it is replaced as usual.
  Write("c.asm", kClean);
  // Opening /dev/full succeeds and writing to it fails with no space left, so the error arises
  // only once data is written.
  fs::create_symlink("/dev/full", "c.HEX");
  // The source has no errors, hence 0; the write failure shows in failed_ and in the box.
  EXPECT_EQ(Run("korax c.asm"), 0);
  EXPECT_EQ(failed_, 1);
  EXPECT_EQ(ui_->errorBoxes, std::vector<std::string>{"Couldn't write hex file \"c.HEX\"."});
  // The link itself must survive: cleaning up after the failure must not delete it.
  EXPECT_TRUE(fs::is_symlink("c.HEX"));
  EXPECT_TRUE(fs::exists("c.LST"));
}

// A file system of 64 KB: a listing that does not fit fails, and leaves the listing of
// the earlier run as it was. Only root can mount one; elsewhere /dev/full stands in above.
TEST_F(RunOutputs, AFullDiskLeavesEveryEarlierFileWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  fs::create_directory("small");
  if (::mount("tmpfs", "small", "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs here";
  // Unmounts when the test body ends, which comes before TearDown.
  struct Unmount {
    ~Unmount() { ::umount("small"); }
  } unmount;
  fs::current_path("small");
  Write("c.asm", kClean);
  ASSERT_EQ(Run("korax c.asm"), 0);
  const std::string earlierListing = ReadFile("c.LST");
  // 3000 listed lines of some 40 characters each: far more than the disk holds.
  std::string big = "\tprocessor KX14\n";
  for (int i = 0; i < 3000; ++i) big += "\tnop\n";
  // The source is 16 + 3000 * 5 + 5 = 15021 bytes and fits in the 64 KB. Its listing, at about
  // 120000 bytes, does not.
  Write("c.asm", big + "\tend\n");
  Run("korax c.asm");
  EXPECT_EQ(failed_, 1);
  bool reported = false;
  // A match at position 0 is a prefix test. The rest of the message is left open, so it does not
  // matter which output ran out of space.
  for (const std::string& box : ui_->errorBoxes) reported = reported || box.rfind("Couldn't write ", 0) == 0;
  EXPECT_TRUE(reported);
  EXPECT_EQ(ReadFile("c.LST"), earlierListing);
  EXPECT_FALSE(fs::exists("c.HEX"));
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();  // no temporary file stays
  // Must precede the end of the body: a file system that is the current directory is busy and
  // cannot be unmounted, and the relative name "small" resolves only from dir_.
  fs::current_path(dir_);
}

// The hex file of a program that fills `words` words with `value` from address 0, as
// INHX32 writes it: an extended-address record, 16-byte data records, the end record.
std::string FilledHexFile(int words, uint16_t value) {
  // The mask keeps the low byte, which lets callers pass a whole address or a negative sum.
  auto hex2 = [](int v) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return std::string(b);
  };
  std::string out = ":020000040000FA\r\n";
  // Addresses count bytes, two to a word. Records are always full, so words must be a multiple of
  // 8, and the single extended-address record limits the program to 64 KB.
  for (int address = 0; address < words * 2; address += 16) {
    int sum = 0x10 + (address >> 8) + (address & 0xFF);
    std::string line = ":10" + hex2(address >> 8) + hex2(address) + "00";
    for (int i = 0; i < 8; ++i) {
      // The low byte of each word comes first.
      line += hex2(value & 0xFF) + hex2(value >> 8);
      sum += (value & 0xFF) + (value >> 8);
    }
    // The checksum makes all bytes of the record add up to 0 modulo 256. For value 0x1111 at
    // address 0 the sum is 0x10 + 16 * 0x11 = 0x120, so the record ends in E0.
    out += line + hex2(-sum) + "\r\n";
  }
  return out + ":00000001FF\r\n";
}

TEST_F(RunOutputs, TwoRunsSharingAnOutputLeaveOneWholeFile) {
  // a.asm and a.v2.asm both name their outputs a.HEX, a.LST, a.COD and a.ERR.
  constexpr int kWords = 4096;
  // The count 0x1000 is kWords, 4096, which gives 512 data records in each expected file.
  const std::string programs[] = {"\tprocessor KX14\n\tfill 0x1111, 0x1000\n\tend\n",
                                  "\tprocessor KX14\n\tfill 0x2222, 0x1000\n\tend\n"};
  Write("a.asm", programs[0]);
  Write("a.v2.asm", programs[1]);
  const std::string expected[] = {FilledHexFile(kWords, 0x1111), FilledHexFile(kWords, 0x2222)};
  // Which run finishes last depends on timing, so the race is repeated.
  for (int attempt = 0; attempt < 10; ++attempt) {
    SCOPED_TRACE(attempt);
    pid_t pids[2];
    const char* sources[] = {"a.asm", "a.v2.asm"};
    for (int i = 0; i < 2; ++i) {
      char* argv[] = {const_cast<char*>(KORAX_PROGRAM), const_cast<char*>("-q"), const_cast<char*>(sources[i]),
                      nullptr};
      // Both processes are started before either is waited for, so they can overlap. posix_spawn
      // returns an error number, not -1, hence the comparison with 0.
      ASSERT_EQ(::posix_spawn(&pids[i], KORAX_PROGRAM, nullptr, nullptr, argv, environ), 0);
    }
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string hex = ReadFile("a.HEX");
    // Either program may win, but the file must match one of them entirely; a mixture of both
    // fails.
    EXPECT_TRUE(hex == expected[0] || hex == expected[1]) << hex.substr(0, 200);
    for (const std::string& f : Files()) EXPECT_NE(f[0], '.') << f;
  }
}

}  // namespace
