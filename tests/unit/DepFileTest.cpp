// The dependency file: names escaped for make, the rule's layout, and whole runs that write
// it, replace it, or leave it alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Assembly.h"
#include "SourceRunner.h"
#include "TestSupport.h"
#include "base/KoraxRun.h"
#include "output/DepFile.h"

namespace fs = std::filesystem;

namespace korax {
namespace {

TEST(DepFileNames, BlanksHashesColonsAndDollarsAreEscapedForMake) {
  const struct {
    const char* name;
    const char* escaped;
  } cases[] = {
      {"src/prog.asm", "src/prog.asm"},
      {"my src/a b.inc", "my\\ src/a\\ b.inc"},
      {"p:y.asm", "p\\:y.asm"},
      {"cost$.inc", "cost$$.inc"},
      {"#1.inc", "\\#1.inc"},
      {"/abs/Mixed.Case.INC", "/abs/Mixed.Case.INC"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeEscaped(c.name), c.escaped) << c.name;
}

TEST(DepFileRule, TargetsDependOnEverySourceAndEachIncludeGetsAnEmptyRule) {
  EXPECT_EQ(DependencyRule({"prog.HEX"}, {"/w/prog.asm", "/w/a.inc", "/w/my b.inc"}),
            "prog.HEX: \\\n /w/prog.asm \\\n /w/a.inc \\\n /w/my\\ b.inc\n"
            "\n/w/prog.asm:\n"
            "\n/w/a.inc:\n"
            "\n/w/my\\ b.inc:\n");
  // Two hex files (INHX8S) are both targets; the main source has its empty rule too.
  EXPECT_EQ(DependencyRule({"p.HXL", "p.HXH"}, {"p.asm"}), "p.HXL p.HXH: \\\n p.asm\n\np.asm:\n");
}

class DepFileRun : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::RecordingFrontEnd ui;

  // The exit code of a whole run.
  int Run(const std::string& commandLine) {
    test::ScopedCurrentDirectory cwd(dir.Path());
    return RunAssembly(ui, commandLine, "").ExitCode();
  }
  std::string Read(const std::string& name) const { return test::ReadFile(dir.Path() / name); }
  std::string Cwd() const { return fs::canonical(dir.Path()).string() + "/"; }
  std::vector<std::string> Files() const { return korax::test::FilesBelow(dir.Path(), true); }
};

TEST_F(DepFileRun, NestedIncludesAndABlankInAName) {
  // main includes "my defs.inc" (in the current directory) and lib/io.inc, which includes
  // lib/regs.inc; "my defs.inc" is included twice but named once.
  dir.Write("main.asm",
            "\tprocessor KX14\n\tinclude \"my defs.inc\"\n\tinclude \"lib/io.inc\"\n"
            "\tinclude \"my defs.inc\"\n\tnop\n\tend\n");
  dir.Write("my defs.inc", "\tnolist\n\tlist\n");
  dir.Write("lib/io.inc", "\tinclude \"lib/regs.inc\"\n");
  dir.Write("lib/regs.inc", "r0 = 0\n");
  EXPECT_EQ(Run("korax main.asm --deps=main.d"), 0);
  EXPECT_TRUE(ui.errorBoxes.empty());
  // Every name as the run was given it: relative names stay relative.
  EXPECT_EQ(Read("main.d"),
            "main.HEX: \\\n main.asm \\\n my\\ defs.inc \\\n lib/io.inc \\\n"
            " lib/regs.inc\n"
            "\nmain.asm:\n"
            "\nmy\\ defs.inc:\n"
            "\nlib/io.inc:\n"
            "\nlib/regs.inc:\n");
  // An absolute name stays absolute.
  EXPECT_EQ(Run("korax \"" + Cwd() + "main.asm\" --deps=main.d"), 0);
  EXPECT_TRUE(Read("main.d").starts_with(Cwd() + "main.HEX: \\\n " + Cwd() + "main.asm \\\n")) << Read("main.d");
}

TEST_F(DepFileRun, TheTargetIsWhatTheRunMade) {
  dir.Write("src/p.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  EXPECT_EQ(Run("korax src/p.asm /aINHX8S --deps=p.d"), 0);
  EXPECT_EQ(Read("p.d"), "src/p.HXL src/p.HXH: \\\n src/p.asm\n\nsrc/p.asm:\n");
  EXPECT_EQ(Run("korax src/p.asm /aASCII --deps=p.d"), 0);
  EXPECT_EQ(Read("p.d"), "src/p.ASC: \\\n src/p.asm\n\nsrc/p.asm:\n");
}

TEST_F(DepFileRun, OnlyARunThatSucceedsReplacesTheRule) {
  dir.Write("p.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  dir.Write("p.d", "old rule\n");
  dir.Write("bad.asm", "\tprocessor KX14\n\taddwf\n\tend\n");
  EXPECT_EQ(Run("korax bad.asm --deps=p.d"), 1);
  EXPECT_EQ(Read("p.d"), "old rule\n");
  EXPECT_EQ(Run("korax p.asm --deps=p.d"), 0);
  EXPECT_EQ(Read("p.d"), "p.HEX: \\\n p.asm\n\np.asm:\n");
  // Nothing is left beside it.
  EXPECT_EQ(Files(), (std::vector<std::string>{"bad.COD", "bad.ERR", "bad.LST", "bad.asm", "p.COD", "p.ERR", "p.HEX",
                                               "p.LST", "p.asm", "p.d"}));
}

TEST_F(DepFileRun, AnUnwritablePlaceFailsTheRunAndLeavesNoHexFile) {
  dir.Write("p.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  for (const char* name : {"missing/p.d", "p.asm/p.d", "lib", "/nonexistent/x.d"}) {
    SCOPED_TRACE(name);
    fs::create_directories(dir.Path() / "lib");
    ui.errorBoxes.clear();
    EXPECT_EQ(Run(std::string("korax p.asm --deps=") + name), 1);
    EXPECT_EQ(ui.errorBoxes, std::vector<std::string>{std::string("Couldn't open dependency file \"") + name + "\"."});
    EXPECT_EQ(Files(), (std::vector<std::string>{"p.COD", "p.ERR", "p.LST", "p.asm"}));
  }
  // A device that takes nothing: the rule is not written, and the hex file goes.
  if (fs::exists("/dev/full")) {
    ui.errorBoxes.clear();
    EXPECT_EQ(Run("korax p.asm --deps=/dev/full"), 1);
    EXPECT_EQ(ui.errorBoxes, std::vector<std::string>{"Couldn't write dependency file \"/dev/full\"."});
    EXPECT_FALSE(fs::exists(dir.Path() / "p.HEX"));
  }
}

TEST_F(DepFileRun, TheRuleNeverTakesThePlaceOfAFileTheRunReadOrMade) {
  const std::string text = "\tprocessor KX14\n\tinclude \"a.inc\"\n\tend\n";
  dir.Write("p.asm", text);
  dir.Write("a.inc", "\tnop\n");
  EXPECT_EQ(Run("korax p.asm --deps=p.asm"), 1);
  EXPECT_EQ(Read("p.asm"), text);
  EXPECT_EQ(Run("korax p.asm --deps=p.HEX"), 1);
  EXPECT_FALSE(fs::exists(dir.Path() / "p.HEX"));
  EXPECT_EQ(ui.errorBoxes, (std::vector<std::string>{
                               "Output file \"p.asm\" is the source file.",
                               "Hex file \"p.HEX\" and dependency file \"p.HEX\" are the same file.",
                           }));
  // An include file named like the rule is not read, and the rule does not replace it.
  EXPECT_EQ(Run("korax p.asm --deps=a.inc"), 1);
  EXPECT_EQ(Read("a.inc"), "\tnop\n");
  ASSERT_EQ(ui.diagnostics.size(), 1u);
  EXPECT_EQ(ui.diagnostics[0].text, "Cannot open file (Include File \"a.inc\" is the dependency file)");
}

}  // namespace
}  // namespace korax

namespace korax {
namespace {

TEST_F(DepFileRun, NamesMakeCannotReadAreRefusedBeforeAnythingIsWritten) {
  const struct {
    const char* source;
    const char* what;
  } cases[] = {
      {"p%x.asm", "'%'"},
      {"p;x.asm", "';'"},
      {"p\tx.asm", "a tab"},
      {"p\nx.asm", "a line end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    fs::remove_all(dir.Path());
    fs::create_directories(dir.Path());
    dir.Write(c.source, "\tprocessor KX14\n\tnop\n\tend\n");
    ui.errorBoxes.clear();
    EXPECT_EQ(Run(std::string("korax \"") + c.source + "\" --deps=p.d"), 1);
    EXPECT_EQ(ui.errorBoxes, std::vector<std::string>{std::string("Dependency file \"p.d\": make cannot read ") + c.what +
                                                      " in the file name \"" + c.source + "\"."});
    EXPECT_EQ(Files(), std::vector<std::string>{c.source});
  }
}

TEST_F(DepFileRun, AnIncludeNameMakeCannotReadFailsTheRunWithoutAHexFile) {
  dir.Write("p.asm", "\tprocessor KX14\n\tinclude \"a%b.inc\"\n\tend\n");
  dir.Write("a%b.inc", "\tnop\n");
  EXPECT_EQ(Run("korax p.asm --deps=p.d"), 1);
  EXPECT_EQ(ui.errorBoxes,
            std::vector<std::string>{"Dependency file \"p.d\": make cannot read '%' in the file name \"a%b.inc\"."});
  EXPECT_FALSE(fs::exists(dir.Path() / "p.HEX"));
  EXPECT_FALSE(fs::exists(dir.Path() / "p.d"));
  // Without --deps the name is no concern.
  EXPECT_EQ(Run("korax p.asm"), 0);
}

// A project as make drives it: build, touch an include, rebuild, move the tree, rebuild.
TEST_F(DepFileRun, AMakefileProjectRebuildsWhenAnIncludeChangesAndAfterAMove) {
  if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "make is not installed";
  const fs::path tree = dir.Path() / "proj";
  fs::create_directories(tree / "inc");
  auto write = [&](const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; };
  // A colon and a blank in a name, escaped as make reads them.
  write(tree / "prog.asm", "\tprocessor KX14\n\tinclude \"regs.inc\"\n\tinclude \"inc/my io:x.inc\"\n\tnop\n\tend\n");
  write(tree / "inc/regs.inc", "r0 = 0\n");
  write(tree / "inc/my io:x.inc", "\tnop\n");
  write(tree / "Makefile", std::string("KORAX = ") + KORAX_PROGRAM +
                               "\nprog.HEX:\n\t$(KORAX) -q -i inc --deps=prog.d prog.asm\n-include prog.d\n");
  // make's own report of what it did, and the hex file's time after it.
  auto make = [](const fs::path& where) {
    const std::string cmd = "make -s -C '" + where.string() + "' >" + (where / "make.out").string() + " 2>&1";
    return std::system(cmd.c_str());
  };
  // An include changed after the build: the hex file is made older than the include.
  auto touch = [](const fs::path& include, const fs::path& hex) {
    fs::last_write_time(hex, fs::last_write_time(include) - std::chrono::seconds(10));
  };
  ASSERT_EQ(make(tree), 0) << test::ReadFile(tree / "make.out");
  ASSERT_TRUE(fs::exists(tree / "prog.HEX"));
  EXPECT_EQ(test::ReadFile(tree / "prog.d"),
            "prog.HEX: \\\n prog.asm \\\n inc/regs.inc \\\n inc/my\\ io\\:x.inc\n"
            "\nprog.asm:\n\ninc/regs.inc:\n\ninc/my\\ io\\:x.inc:\n");
  // Up to date: nothing is run.
  fs::remove(tree / "prog.LST");
  ASSERT_EQ(make(tree), 0);
  EXPECT_FALSE(fs::exists(tree / "prog.LST"));
  // A changed include (the one with the colon) makes it again.
  touch(tree / "inc/my io:x.inc", tree / "prog.HEX");
  ASSERT_EQ(make(tree), 0) << test::ReadFile(tree / "make.out");
  EXPECT_TRUE(fs::exists(tree / "prog.LST"));
  // The tree moved elsewhere: make finds every file and rebuilds after a change.
  const fs::path moved = dir.Path() / "elsewhere";
  fs::rename(tree, moved);
  ASSERT_EQ(make(moved), 0) << test::ReadFile(moved / "make.out");
  touch(moved / "inc/regs.inc", moved / "prog.HEX");
  fs::remove(moved / "prog.LST");
  ASSERT_EQ(make(moved), 0) << test::ReadFile(moved / "make.out");
  EXPECT_TRUE(fs::exists(moved / "prog.LST"));
  // A deleted include no longer stops make: the rule runs and the assembler says what is missing.
  fs::remove(moved / "inc/regs.inc");
  EXPECT_NE(make(moved), 0);
  EXPECT_EQ(test::ReadFile(moved / "make.out").find("No rule to make target"), std::string::npos)
      << test::ReadFile(moved / "make.out");
}

}  // namespace
}  // namespace korax
