// The assembly driver: switches and their errors, output names, opening the run's files,
// the result of a run, and the korax program itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "driver/AsmInit.h"
#include "driver/Korax.h"
#include "source/Substitute.h"

namespace fs = std::filesystem;

namespace {

using korax::Assembly;
using korax::test::RecordingFrontEnd;

// Runs in a fresh directory holding prog.asm, W/a.asm and "my prog.asm".
class DriverTest : public ::testing::Test {
 protected:
  // The tests name their files by relative paths, so the whole process is moved into the new
  // directory. The current directory is shared by all threads, which means tests of this fixture
  // must not run side by side in one process.
  void SetUp() override {
    char templ[] = "/tmp/kxd-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so templ has to be a writable array and not a
    // pointer to a literal. When this assertion fails, gtest skips the test body but still calls
    // TearDown.
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    old_ = fs::current_path();
    fs::current_path(dir_);
    fs::create_directory("W");
    // test.lst and test.Lst differ only in case, so the expected file lists below need a file
    // system that tells the two apart.
    for (const char* name : {"prog.asm", "W/a.asm", "my prog.asm", "test.lst", "test.Lst"})
      Write(name, "\tend\n");
  }
  // The assembly goes first, because it may still hold open outputs in the directory and removes
  // its temporary files as it is destroyed. The old directory is restored before the tree is
  // deleted, and the error_code overloads keep a failed cleanup from throwing.
  void TearDown() override {
    a_.reset();
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(dir_, ec);
  }

  // The unnamed stream is closed at the end of the statement, so the text is on disk when the
  // function returns. Binary mode keeps "\n" as one byte. The parent directory must exist already,
  // since opening a stream creates none.
  static void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }

  // Option parsing alone, as the first step of a run.
  Assembly& Parse(const std::string& commandLine, const std::string& sourceName = "") {
    // The front end is made first because the assembly takes a plain pointer to it. The reference
    // handed back is good until the next Parse or Run, or until a test resets a_, since each of
    // these destroys the assembly.
    ui_ = std::make_unique<RecordingFrontEnd>();
    a_ = std::make_unique<Assembly>(ui_.get());
    korax::ParseCommandLine(*a_, commandLine, sourceName);
    return *a_;
  }

  // A whole run.
  int32_t Run(const std::string& commandLine, const std::string& sourceName = "") {
    // The assembly is kept after the run so that a test can read a_->diag and a_->options. Tests
    // that look at the output files call a_.reset() first, which ends the assembly's hold on them.
    ui_ = std::make_unique<RecordingFrontEnd>();
    a_ = std::make_unique<Assembly>(ui_.get());
    return korax::Assemble(*a_, commandLine, sourceName);
  }

  std::string Cwd() const { return dir_.string() + "/"; }
  // As the expectations show, the paths are relative to the test directory, come in byte order
  // (capitals before small letters) and leave directories out. Hidden files are listed too, which
  // the test of the temporary outputs relies on.
  std::vector<std::string> Files() const { return korax::test::FilesBelow(dir_, true); }

  fs::path dir_, old_;
  std::unique_ptr<RecordingFrontEnd> ui_;
  // Declared after ui_ and so destroyed before it: the assembly holds a plain pointer to the front
  // end.
  std::unique_ptr<Assembly> a_;
};

TEST(NextCommandToken, BlanksAndTabsSeparateAndQuotesHoldBlanks) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"korax prog.asm /l-", {"korax", "prog.asm", "/l-"}},
      {"  a\t\tb  ", {"a", "b"}},
      {"korax \"my prog.asm\" /q", {"korax", "\"my prog.asm\"", "/q"}},
      {"/e=\"out file.err\" x", {"/e=\"out file.err\"", "x"}},
      // The token ends with its closing quote, even without a blank after it.
      {"\"a b\"c d", {"\"a b\"", "c", "d"}},
      // An unclosed quote runs to the end of the text.
      {"x \"open to the end", {"x", "\"open to the end"}},
      {"", {}},
      {" \t ", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> tokens;
    // Positions count from 1. Each call moves pos past the token it returns, and an empty token
    // means that nothing but blanks was left. Quotes stay in the token: "korax \"my prog.asm\" /q"
    // gives three tokens, the second with both its quotes.
    int pos = 1;
    for (std::string t = korax::NextCommandToken(c.text, pos); !t.empty();
         t = korax::NextCommandToken(c.text, pos))
      tokens.push_back(t);
    EXPECT_EQ(tokens, c.tokens) << c.text;
  }
}

TEST_F(DriverTest, OutputNamesFollowTheSourceAndTheFileSwitches) {
  struct Case {
    std::string commandLine, sourceName;
    std::string errorFile, listFile, xrefFile, hexFile;
  };
  // The first word is the program's name and is skipped. In the first row "/e-" empties the error
  // name, "/l" keeps the default listing and a bare "/x" takes the source's name with .XRF.
  // Without "/x" the cross-reference name stays empty. The hex name carries no extension at this
  // stage.
  const Case cases[] = {
      {"korax /e- /l /x", "W\\a.asm", "", "W\\a.LST", "W\\a.XRF", "W\\a"},
      {"korax W/a.asm", "", "W/a.ERR", "W/a.LST", "", "W/a"},
      // A named file is relative to the current directory, whatever the source's directory.
      {"korax W/a.asm /eerr.txt", "", "err.txt", "W/a.LST", "", "W/a"},
      {"korax prog.asm /e=out.err /l=\"my list.lst\"", "", "out.err", "my list.lst", "", "prog"},
      {"korax prog.asm /xcross.x", "", "prog.ERR", "prog.LST", "cross.x", "prog"},
      // A name followed by the same switch with '-' keeps the name.
      {"korax prog.asm /elater.err /e-", "", "later.err", "prog.LST", "", "prog"},
      {"korax /l- /e+ prog", "", "prog.ERR", "", "", "prog"},
      {"korax W/a.asm /aINHX8M", "", "W/a.ERR", "W/a.LST", "", "W/a"},
  };
  for (const Case& c : cases) {
    Assembly& a = Parse(c.commandLine, c.sourceName);
    SCOPED_TRACE(c.commandLine + " [" + c.sourceName + "]");
    EXPECT_FALSE(a.Aborted);
    // gtest evaluates what is streamed only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(ui_->errorBoxes.empty()) << ui_->errorBoxes.front();
    EXPECT_EQ(a.options.ErrorFileName, c.errorFile);
    EXPECT_EQ(a.options.ListFileName, c.listFile);
    EXPECT_EQ(a.options.XrefFileName, c.xrefFile);
    EXPECT_EQ(a.options.HexFileName, c.hexFile);
  }
}

TEST_F(DriverTest, FilesOpenedForTheFirstCaseAreTheListingAndTheDebugFile) {
  Parse("korax /e- /l /x", "W\\a.asm");
  // Outputs are written under temporary names beside their destinations until complete.
  std::vector<std::string> pending;
  for (const std::string& f : Files()) {
    // A temporary name has the form ".<destination>.<suffix>". For "W/.a.COD.x1" the last dot is
    // at index 8, so substr(3, 5) gives "a.COD". The test for dot > 3 drops names whose last dot
    // is the leading one at index 2, where dot - 3 would wrap around to a huge length.
    const size_t dot = f.rfind('.');
    if (f.rfind("W/.", 0) == 0 && dot > 3) pending.push_back(f.substr(3, dot - 3));
  }
  std::sort(pending.begin(), pending.end());
  // "/e-" leaves out the error file. The cross-reference file was asked for with "/x", yet it is
  // not open at this point, and neither is a hex file.
  EXPECT_EQ(pending, (std::vector<std::string>{"a.COD", "a.LST"}));
  // A run that never completes them leaves nothing behind.
  a_.reset();
  EXPECT_EQ(Files(), (std::vector<std::string>{"W/a.asm", "my prog.asm", "prog.asm", "test.Lst", "test.lst"}));
}

TEST_F(DriverTest, SourceNameIsCompletedWithExtensionAndDirectory) {
  struct Case {
    std::string commandLine, sourceName, expected, extension;
  };
  const Case cases[] = {
      {"korax prog", "", "prog.ASM", ".ASM"},
      {"korax prog.asm", "", "prog.asm", ".asm"},
      {"korax \"my prog.asm\"", "", "my prog.asm", ".asm"},
      {"korax ENV:anything ENV:x=1 prog.asm", "", "prog.asm", ".asm"},
      {"korax W/a", "", "W/a.ASM", ".ASM"},
      // The front end's name wins over a name on the command line.
      {"korax prog.asm", "W/a.asm", "W/a.asm", ".asm"},
  };
  for (const Case& c : cases) {
    Assembly& a = Parse(c.commandLine, c.sourceName);
    SCOPED_TRACE(c.commandLine);
    EXPECT_FALSE(a.Aborted);
    // Only a name without a directory is made absolute.
    bool hasDir = c.expected.find('/') != std::string::npos;
    // "prog" becomes the test directory plus "prog.ASM", while "W/a" stays the relative "W/a.ASM".
    // An added extension is in capitals, but one that was typed keeps its case. ENV: words are
    // passed over and not taken for the source.
    EXPECT_EQ(a.options.SourceFileName, hasDir ? c.expected : Cwd() + c.expected);
    EXPECT_EQ(a.options.SourceExtension, c.extension);
  }
}

TEST_F(DriverTest, ANameWithTwoDotsIsOpenedAsWritten) {
  Write("prog.rev.asm", "\tend\n");
  Assembly& a = Parse("korax prog.rev.asm");
  EXPECT_FALSE(a.Aborted);
  EXPECT_EQ(a.options.SourceFileName, Cwd() + "prog.rev.asm");
  // The source name keeps both of its dots, whereas the output names are cut at the first one:
  // "prog.rev.asm" gives "prog.ERR" and not "prog.rev.ERR".
  EXPECT_EQ(a.options.ErrorFileName, "prog.ERR");
  EXPECT_EQ(a.options.ListFileName, "prog.LST");
}

TEST_F(DriverTest, SwitchesSetTheirOptions) {
  struct Case {
    std::string switches;
    std::function<void(const Assembly&)> check;
  };
  // Each row is parsed into a new assembly, so nothing carries over from the row before. Within a
  // row a later switch replaces an earlier one, as in "/rdec /rhex". The '=' after the letter is
  // optional, and a radix may be shortened, as "/rd" shows.
  const Case cases[] = {
      {"/rdec", [](const Assembly& a) { EXPECT_EQ(a.options.DefaultRadix, korax::kRadixDecimal); }},
      {"/rOCTAL", [](const Assembly& a) { EXPECT_EQ(a.options.DefaultRadix, korax::kRadixOctal); }},
      {"/rdec /rhex", [](const Assembly& a) { EXPECT_EQ(a.options.DefaultRadix, korax::kRadixHex); }},
      {"/rd /rHex",
       [](const Assembly& a) {
         EXPECT_EQ(a.options.DefaultRadix, korax::kRadixHex);
         EXPECT_TRUE(a.options.RadixFromCommandLine);
       }},
      {"/w2",
       [](const Assembly& a) {
         EXPECT_EQ(a.diag.ErrorLevel, 2);
         // The level is stored twice, as the one in force in diag and as the one given on the
         // command line in options, together with a flag. A change to the switch has to keep the
         // three in step.
         EXPECT_EQ(a.options.CommandLineErrorLevel, 2);
         EXPECT_TRUE(a.options.ErrorLevelFromCommandLine);
       }},
      {"/w=1", [](const Assembly& a) { EXPECT_EQ(a.options.CommandLineErrorLevel, 1); }},
      {"/t4", [](const Assembly& a) { EXPECT_EQ(a.source.TabSize, 4); }},
      {"/t=12", [](const Assembly& a) { EXPECT_EQ(a.source.TabSize, 12); }},
      {"/c-", [](const Assembly& a) { EXPECT_FALSE(a.options.CaseSensitive); }},
      {"/C- /c", [](const Assembly& a) { EXPECT_TRUE(a.options.CaseSensitive); }},
      {"/q", [](const Assembly& a) { EXPECT_TRUE(a.options.QuietMode); }},
      {"/q+ /q-", [](const Assembly& a) { EXPECT_FALSE(a.options.QuietMode); }},
      {"/m-",
       [](const Assembly& a) {
         EXPECT_FALSE(a.listing.ListMacroExpansion);
         EXPECT_TRUE(a.options.MacroExpansionFromCommandLine);
       }},
      {"/o-", [](const Assembly& a) { EXPECT_FALSE(a.options.ObjectMode); }},
      {"/y+", [](const Assembly& a) { EXPECT_EQ(a.target.ExtendedMode, 1); }},
      {"/y-", [](const Assembly& a) { EXPECT_EQ(a.target.ExtendedMode, 2); }},
      {"/aINHX8M",
       [](const Assembly& a) {
         EXPECT_EQ(a.hex.HexFormat, 2);
         EXPECT_TRUE(a.options.HexFormatFromCommandLine);
       }},
      {"/a=inhx32", [](const Assembly& a) { EXPECT_EQ(a.hex.HexFormat, 1); }},
      {"/a=s1", [](const Assembly& a) { EXPECT_EQ(a.hex.HexFormat, 6); }},
      {"/pkx14",
       [](const Assembly& a) {
         EXPECT_TRUE(a.options.ProcessorFromCommandLine);
         EXPECT_EQ(a.target.CurrentCore, korax::cfCore14);
         // The name is recorded as typed, in small letters here, although the device is found
         // whatever the case: "/pkx14" and "/pKX14" both select cfCore14.
         EXPECT_EQ(a.options.CommandLineOptions.ProcessorName, "kx14");
       }},
      {"/p=KX16E /y+", [](const Assembly& a) { EXPECT_EQ(a.target.CurrentCore, korax::cfCore16Enhanced); }},
      {"/iW", [](const Assembly& a) { EXPECT_EQ(a.options.IncludeDirectories, std::vector<std::string>{"W/"}); }},
      {"/i=W/ --include-dir=W\\ /I\".\"",
       [](const Assembly& a) {
         // In order, each once, '\\' read as '/'.
         EXPECT_EQ(a.options.IncludeDirectories, (std::vector<std::string>{"W/", "./"}));
       }},
      {"--deps=prog.d", [](const Assembly& a) { EXPECT_EQ(a.options.DepsFileName, "prog.d"); }},
      {"--deps=\"my deps.d\"", [](const Assembly& a) { EXPECT_EQ(a.options.DepsFileName, "my deps.d"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    Assembly& a = Parse("korax prog.asm " + c.switches);
    EXPECT_FALSE(a.Aborted);
    EXPECT_TRUE(ui_->errorBoxes.empty()) << ui_->errorBoxes.front();
    c.check(a);
  }
}

TEST_F(DriverTest, BadSwitchesAreParameterErrors) {
  // Many of these lie just beyond a value that the previous test accepts: "/w3" after "/w2", "/t0"
  // below "/t4", "/rhexa" after "/rhex". "/dLEVEL=" is refused because nothing follows its '=',
  // whereas "/dDEBUG" without '=' defines an empty text.
  const char* cases[] = {
      "/",     "/r=hex", "/rhexa", "/w3",   "/w1x",  "/w",      "/w-1",   "/t0",  "/t",
      "/tx",   "/t4x",   "/c*",    "/q++",  "/m?",   "/e*",     "/aFOO",  "/a",   "/z",
      "/1",    "/o*",    "/pNOSUCH", "/p", "/dLEVEL=", "/d9x=1",
      "/dHIGH=1", "/d",  "/d=1", "/i",  "/i=",   "/i\"\"", "--deps=", "--deps", "--deps=\"\"",
      "--include-dir", "--include-dir=", "--frobnicate", "--",
  };
  for (const char* sw : cases) {
    SCOPED_TRACE(sw);
    Assembly& a = Parse(std::string("korax prog.asm ") + sw);
    EXPECT_TRUE(a.Aborted);
    // One box per switch, holding it exactly as typed with its own quotes. An error reported
    // twice, or a switch split into two tokens, would fail here as well.
    EXPECT_EQ(ui_->errorBoxes, std::vector<std::string>{std::string("Error in parameter \"") + sw + "\"."});
  }
}

TEST_F(DriverTest, AnIncludeDirectoryThatIsNoDirectoryIsOnlyWarnedAbout) {
  Assembly& a = Parse("korax prog.asm /iprog.asm /imissing /iW");
  EXPECT_FALSE(a.Aborted);
  EXPECT_TRUE(ui_->errorBoxes.empty());
  // prog.asm exists but is a file, and "missing" does not exist, hence the two different texts.
  // They come in the order of the switches, and the valid /iW after them is still taken.
  EXPECT_EQ(ui_->warningBoxes,
            (std::vector<std::string>{"Include directory \"prog.asm\" is not a directory; ignored.",
                                      "Include directory \"missing\" not found; ignored."}));
  EXPECT_EQ(a.options.IncludeDirectories, std::vector<std::string>{"W/"});
}

TEST_F(DriverTest, AnIncludeDirectoryGivenAThousandTimesIsSearchedOnce) {
  Write("W/defs.inc", "v = 1\n");
  Write("many.asm", "\tprocessor KX14\n\tinclude defs.inc\n\tend\n");
  std::string commandLine = "korax many.asm";
  // Even rounds add " /i=W/" and odd ones " /iW", two spellings of one directory that both become
  // "W/". The text grows to 14 + 500 * 6 + 500 * 4 = 5014 characters, so this also shows that a
  // long command line is read to its end.
  for (int i = 0; i < 1000; ++i) commandLine += i % 2 ? " /iW" : " /i=W/";
  // A whole run and not just Parse: defs.inc lies in W alone, so the include succeeds only if the
  // one remaining entry is really searched.
  EXPECT_EQ(Run(commandLine), 0);
  EXPECT_EQ(a_->options.IncludeDirectories, std::vector<std::string>{"W/"});
  EXPECT_TRUE(ui_->diagnostics.empty());
}

TEST_F(DriverTest, EveryBadSwitchGetsItsOwnBoxAndTheRestStillApply) {
  Assembly& a = Parse("korax prog.asm /w3 /q /zz /t5");
  EXPECT_EQ(ui_->errorBoxes, (std::vector<std::string>{"Error in parameter \"/w3\".",
                                                       "Error in parameter \"/zz\"."}));
  EXPECT_TRUE(a.options.QuietMode);
  EXPECT_EQ(a.source.TabSize, 5);
}

TEST_F(DriverTest, ProcessorConflictingWithAnEarlierOneIsRefused) {
  Assembly& a = Parse("korax prog.asm /pKX14 /pKX16");
  EXPECT_EQ(ui_->errorBoxes, std::vector<std::string>{"Error in parameter \"/pKX16\"."});
  // The refused switch changes nothing: the device chosen first stays in force.
  EXPECT_EQ(a.target.CurrentCore, korax::cfCore14);
}

TEST_F(DriverTest, DefineSwitchesAreRecordedAndDefined) {
  struct Case {
    std::string switches;
    std::vector<std::pair<std::string, std::string>> defines;
  };
  // A switch is handled with the settings in force when it is reached. "/c-" before "/dabc=x"
  // therefore gives ABC and X, while "/c-" after it leaves abc as typed. The name ends at the
  // first '=', so "/dEXPR=1+2=3" has the value "1+2=3".
  const Case cases[] = {
      {"/dDEBUG", {{"DEBUG", ""}}},
      {"/dLEVEL=2", {{"LEVEL", "2"}}},
      {"/dLOW=1", {{"LOW", "1"}}},
      {"/dA=1 /Db=x", {{"A", "1"}, {"b", "x"}}},
      // With symbols not case-sensitive the switch is upper-cased outside quotes.
      {"/c- /dabc=x", {{"ABC", "X"}}},
      {"/c- /dmsg='hi'", {{"MSG", "'hi'"}}},
      {"/dabc=x /c-", {{"abc", "x"}}},
      {"/dEXPR=1+2=3", {{"EXPR", "1+2=3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    Assembly& a = Parse("korax prog.asm " + c.switches);
    EXPECT_FALSE(a.Aborted);
    const auto& o = a.options.CommandLineOptions;
    // An ASSERT, because the loop below reads that many entries: with a wrong count it would
    // compare slots that were not filled.
    ASSERT_EQ(o.DefineCount, static_cast<int32_t>(c.defines.size()));
    for (size_t i = 0; i < c.defines.size(); ++i) {
      // DefineNames and DefineValues are filled from index 1, hence i + 1 against the zero-based
      // expectations.
      EXPECT_EQ(o.DefineNames[i + 1], c.defines[i].first);
      EXPECT_EQ(o.DefineValues[i + 1], c.defines[i].second);
      // The recorded list and the table of defines are separate, so both are checked. A name that
      // was recorded but not defined would have no effect on the source.
      const korax::TTextDefine* d = korax::FindDefine(a, c.defines[i].first);
      ASSERT_NE(d, nullptr) << c.defines[i].first;
      EXPECT_EQ(d->Body, c.defines[i].second);
    }
  }
}

TEST_F(DriverTest, ASixthDefineAbortsWithoutAMessage) {
  Assembly& a = Parse("korax prog.asm /dA /dB /dC /dD /dE");
  EXPECT_FALSE(a.Aborted);
  EXPECT_EQ(a.options.CommandLineOptions.DefineCount, 5);
  // This Parse destroys the assembly that a refers to, so a must not be used from here on. Five
  // defines fill the list; the sixth sets Aborted, leaves the count at 5 and is not defined
  // either.
  Assembly& b = Parse("korax prog.asm /dA /dB /dC /dD /dE /dF");
  EXPECT_TRUE(b.Aborted);
  EXPECT_EQ(b.options.CommandLineOptions.DefineCount, 5);
  EXPECT_EQ(korax::FindDefine(b, "F"), nullptr);
  EXPECT_TRUE(ui_->errorBoxes.empty());
  EXPECT_TRUE(ui_->warningBoxes.empty());
}

TEST_F(DriverTest, ReversedExtendedModeWarnsWithTheLastSetting) {
  struct Case {
    const char* switches;
    std::vector<std::string> warnings;
    uint8_t mode;
  };
  // The third row reverses the mode twice and still gets one box, naming the final state, so the
  // warning belongs to the end of the parsing and not to each reversal. Repeating the same setting
  // gives no warning.
  const Case cases[] = {
      {"/y- /y+", {"Warning: extended mode is in effect -- previous setting overriden"}, 1},
      {"/y+ /y-", {"Warning: extended mode is not in effect -- previous setting overriden"}, 2},
      {"/y+ /y- /y+", {"Warning: extended mode is in effect -- previous setting overriden"}, 1},
      {"/y+ /y+", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    Assembly& a = Parse(std::string("korax prog.asm ") + c.switches);
    EXPECT_EQ(ui_->warningBoxes, c.warnings);
    EXPECT_EQ(a.target.ExtendedMode, c.mode);
    EXPECT_FALSE(a.Aborted);
  }
}

TEST_F(DriverTest, ExtendedModeNeedsADeviceThatHasIt) {
  Assembly& a = Parse("korax prog.asm /pKX14 /y+");
  EXPECT_EQ(ui_->errorBoxes, std::vector<std::string>{"Error: extended mode not available for this device"});
  EXPECT_TRUE(a.Aborted);
  // ExtendedMode is 1 after "/y+" and 2 after "/y-". Here it has to be back at 0, neither of the
  // two, since the device has no such mode.
  EXPECT_EQ(a.target.ExtendedMode, 0);
}

TEST_F(DriverTest, SourceNameProblems) {
  struct Case {
    std::string commandLine, sourceName;
    std::string box;
  };
  // The extension alone decides: x.cod and x.o do not exist, yet the message is about the name and
  // not about opening the file. test.Lst shows that the case of the extension makes no difference.
  const Case cases[] = {
      {"korax /l-", "", "Parameter Error.  No source file specified."},
      {"korax test.lst", "", "Illegal source file name \"test.lst\"."},
      {"korax test.Lst", "", "Illegal source file name \"test.Lst\"."},
      {"korax x.cod", "", "Illegal source file name \"x.cod\"."},
      {"korax x.o", "", "Illegal source file name \"x.o\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    Assembly& a = Parse(c.commandLine, c.sourceName);
    EXPECT_TRUE(a.Aborted);
    ASSERT_FALSE(ui_->errorBoxes.empty());
    // Only the first box is compared, so further ones may follow it. The ASSERT above keeps
    // front() from being called on an empty vector.
    EXPECT_EQ(ui_->errorBoxes.front(), c.box);
  }
  // A long name from a front end is taken: the debug file decides what it can store.
  for (size_t length : {62, 63, 120}) {
    // The four characters of ".asm" are taken off, so the whole name has exactly the given length.
    // 62 and 63 lie at the limit of a debug file slot, which holds 63 characters, and 120 is well
    // past it.
    std::string name = std::string(length - 4, 'b') + ".asm";
    Write(name, "\tend\n");
    Assembly& a = Parse("korax", name);
    EXPECT_FALSE(a.Aborted) << length;
    EXPECT_TRUE(ui_->errorBoxes.empty()) << length;
  }
}

// The short string (length byte first) at `offset` of a debug file.
std::string CodString(const std::string& cod, size_t offset) {
  if (offset >= cod.size()) return {};
  // Without the cast a length byte above 127 could turn negative and then into a huge size_t. The
  // check above keeps offset + 1 within the text, so substr does not throw, and a length that runs
  // past the end is cut short.
  const size_t length = static_cast<unsigned char>(cod[offset]);
  return cod.substr(offset + 1, length);
}

// Reads a 16-bit block number, low byte first: the bytes 02 01 give 0x0102, which is 258. A block
// is 512 bytes long, so callers multiply by that to get an offset. There is no range check, so the
// caller must know that both bytes exist.
size_t CodBlock(const std::string& cod, size_t fieldOffset) {
  return static_cast<unsigned char>(cod[fieldOffset]) | static_cast<unsigned char>(cod[fieldOffset + 1]) << 8;
}

TEST_F(DriverTest, ASourceDeepInADirectoryTreeIsAssembledAndNamedAsOnDisk) {
  // 80 and more characters of path, mixed-case names, an include named in another case.
  const std::string project = "home/Name/projects/customer-a/door-controller/Firmware/src/";
  fs::create_directories(project);
  Write(project + "Prog.asm", "\tprocessor KX14\n\tinclude \"defs.inc\"\n\tnop\n\tend\n");
  Write(project + "Defs.INC", "LIST\n");  // warning 205: the name shows in the error file
  const std::string source = Cwd() + project + "Prog.asm";
  // Guards the premise of the test: were the path to become shorter, the full name might fit into
  // a slot and the relative names below would prove nothing.
  ASSERT_GT(source.size(), 62u);

  EXPECT_EQ(Run("korax \"" + source + "\""), 0);  // quoted, as the program passes it
  a_.reset();
  EXPECT_TRUE(fs::exists(project + "Prog.HEX"));
  // The source says "defs.inc" but the message names "Defs.INC": the include is found whatever its
  // case and then reported under its name on disk.
  EXPECT_EQ(korax::test::ReadFile(project + "Prog.ERR"),
            "Warning[205] " + Cwd() + project + "Defs.INC 1 : Found directive in column 1. (LIST)\r\n");

  // The debug file lies beside the source: its slots hold the names relative to it.
  const std::string cod = korax::test::ReadFile(project + "Prog.COD");
  // Two full blocks at least, because CodBlock reads bytes 430 and 431 without a check of its own.
  ASSERT_GE(cod.size(), 1024u);
  EXPECT_EQ(CodString(cod, 256), "Prog.asm");
  // Byte 256 of the first block holds the source name, and bytes 430 and 431 hold the number of
  // the block where the table of file names starts. With number 3 the first name is at 1536 and
  // the second at 1600, as a slot takes 64 bytes: the length and up to 63 characters.
  const size_t names = CodBlock(cod, 430);
  ASSERT_GT(names, 0u);
  EXPECT_EQ(CodString(cod, names * 512), "Prog.asm");
  EXPECT_EQ(CodString(cod, names * 512 + 64), "Defs.INC");
}

TEST_F(DriverTest, ASourceNameThatFitsNoSlotGivesError173AndNoHexFile) {
  // 74 characters with the extension, against the 63 that fit into a slot.
  const std::string name = std::string(70, 'p') + ".asm";
  Write(name, "\tprocessor KX14\n\tnop\n\tend\n");
  EXPECT_EQ(Run("korax " + name), 1);
  EXPECT_EQ(ui_->Numbers(), std::vector<int>{173});
  a_.reset();
  EXPECT_FALSE(fs::exists(std::string(70, 'p') + ".HEX"));
  // The debug file is still written, with the name cut to its first 63 characters. It is error 173
  // that keeps the hex file from being made.
  EXPECT_EQ(CodString(korax::test::ReadFile(std::string(70, 'p') + ".COD"), 256), std::string(63, 'p'));
}

TEST_F(DriverTest, ASourceNamedLikeAnOutputIsLeftAsItIs) {
  // Its own listing, error or debug file would be the source itself.
  for (const char* name : {"kept.LST", "kept.ERR", "kept.COD"}) {
    SCOPED_TRACE(name);
    const std::string text = "\tprocessor KX14\n\tnop\n\tend\n";
    Write(name, text);
    EXPECT_LT(Run(std::string("korax ") + name), 0);
    // Outputs go through temporary names and the assembly cleans up as it is destroyed, so the
    // source is compared only after that, when nothing more can replace it.
    a_.reset();
    std::ifstream in(name, std::ios::binary);
    std::ostringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), text);
    // The refusal has to come before the other outputs are put in place, so neither of the
    // remaining two may appear. The source itself is in this list as well and is skipped.
    for (const char* output : {"kept.LST", "kept.ERR", "kept.COD"}) {
      if (std::string(output) == name) continue;
      EXPECT_FALSE(fs::exists(output)) << output;
    }
    fs::remove(name);
  }
}

TEST_F(DriverTest, AnOutputNamedLikeTheSourceIsRefused) {
  const std::string text = "\tprocessor KX14\n\tnop\n\tend\n";
  // "./keep.asm" is a different text from "keep.asm" but names the same file, so comparing the
  // names as written would not be enough to catch it.
  for (const char* sw : {"/lkeep.asm", "/e=keep.asm", "/xkeep.asm", "/l./keep.asm"}) {
    SCOPED_TRACE(sw);
    // Written anew for each switch, because the end of the loop removes it.
    Write("keep.asm", text);
    EXPECT_LT(Run(std::string("korax keep.asm ") + sw), 0);
    a_.reset();
    std::ifstream in("keep.asm", std::ios::binary);
    std::ostringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), text);
    EXPECT_FALSE(fs::exists("keep.COD"));
    fs::remove("keep.asm");
  }
}

TEST_F(DriverTest, ACodeImageThatCannotBeWrittenGivesNoHexFile) {
  // The debug file lands on a full disk: its image is incomplete, so no hex file is made.
  Write("full.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  // Writing to /dev/full fails with "no space left" although opening it succeeds, so the link
  // makes the failure appear while writing and not while creating the file.
  fs::create_symlink("/dev/full", "full.COD");
  Run("korax full.asm");
  EXPECT_EQ(a_->diag.Failed, 1);
  ASSERT_FALSE(ui_->errorBoxes.empty());
  // The last box is searched for a part of its text, so earlier boxes and the rest of the message
  // are left open.
  EXPECT_NE(ui_->errorBoxes.back().find("Couldn't write code file"), std::string::npos);
  a_.reset();
  EXPECT_FALSE(fs::exists("full.HEX"));
  // Removes the link itself and not the device it points to.
  fs::remove("full.COD");
  fs::remove("full.asm");
  fs::remove("full.ERR");
  fs::remove("full.LST");
}

TEST_F(DriverTest, AListingOrErrorFileCutShortFailsTheRun) {
  // An opcode in column 1 gives the error file a line to write.
  Write("short.asm", "\tprocessor KX14\nnop\n\tend\n");
  struct Case {
    const char* sw;
    // The path follows the switch letter directly, so its leading '/' must be read as part of the
    // name and not as the start of another switch.
    const char* box;
  } cases[] = {{"/l/dev/full", "Couldn't write listing file \"/dev/full\"."},
               {"/e/dev/full", "Couldn't write error file \"/dev/full\"."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sw);
    Run(std::string("korax short.asm ") + c.sw);
    EXPECT_EQ(a_->diag.Failed, 1);
    EXPECT_EQ(ui_->errorBoxes, std::vector<std::string>{c.box});
    a_.reset();
  }
  // fs::remove returns false for a name that does not exist and does not throw, so the list may
  // name outputs that the last run did not make.
  for (const char* f : {"short.asm", "short.ERR", "short.LST", "short.COD", "short.HEX"}) fs::remove(f);
}

TEST_F(DriverTest, NoSourceNameCreatesNoFiles) {
  EXPECT_LT(Run("korax /l-"), 0);
  EXPECT_EQ(a_->diag.Failed, 1);
  a_.reset();
  // Exactly the files that SetUp wrote, so no temporary file was left behind either.
  EXPECT_EQ(Files(), (std::vector<std::string>{"W/a.asm", "my prog.asm", "prog.asm", "test.Lst", "test.lst"}));
}

TEST_F(DriverTest, AMainSourceThatCannotBeReadAbortsBeforeAnyOutput) {
  // A directory exists and can even be opened on some systems, so checking that the name exists
  // would not be enough to reject it.
  fs::create_directory("adir.asm");
  Write("locked.asm", "\tend\n");
  ::chmod("locked.asm", 0);
  struct Case {
    const char* given;
    std::string opened;
  };
  std::vector<Case> cases = {{"missing", "missing.ASM"}, {"missing.asm", "missing.asm"},
                             {"adir.asm", "adir.asm"}};
  if (::geteuid() != 0) cases.push_back({"locked.asm", "locked.asm"});  // root reads anything
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    int32_t result = Run(std::string("korax ") + c.given);
    EXPECT_LT(result, 0);
    EXPECT_TRUE(a_->Aborted);
    EXPECT_EQ(a_->diag.Failed, 1);
    EXPECT_EQ(ui_->errorBoxes, std::vector<std::string>{"Couldn't open source file \"" + Cwd() + c.opened + "\"."});
    a_.reset();
    // The extension is searched for anywhere in the name, so a leftover temporary such as
    // ".missing.LST.x1" is found too.
    for (const std::string& f : Files()) {
      EXPECT_EQ(f.find(".ERR"), std::string::npos) << f;
      EXPECT_EQ(f.find(".LST"), std::string::npos) << f;
      EXPECT_EQ(f.find(".COD"), std::string::npos) << f;
    }
  }
}

TEST_F(DriverTest, AnOutputFileThatCannotBeCreatedAbortsTheRun) {
  struct Case {
    const char* switches;
    std::string box;
  };
  // In the first two rows the directory does not exist. In the third the name is that of the
  // directory W. The debug file must not remain after these runs, although its own name could be
  // created.
  const Case cases[] = {
      {"/e=nodir/x.err", "Couldn't open error file \"nodir/x.err\"."},
      {"/lnodir/x.lst", "Couldn't open list file \"nodir/x.lst\"."},
      {"/l=W", "Couldn't open list file \"W\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    int32_t result = Run(std::string("korax prog.asm /pKX14 ") + c.switches);
    EXPECT_LT(result, 0);
    EXPECT_EQ(a_->diag.Failed, 1);
    EXPECT_EQ(ui_->errorBoxes, std::vector<std::string>{c.box});
    a_.reset();
    EXPECT_FALSE(fs::exists("prog.COD"));
  }
}

TEST_F(DriverTest, ResultOfARun) {
  Write("clean.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  Write("noend.asm", "; nothing here\n");
  // ADDWF without operands is error 128 when it is assembled, so the result 0 shows that the line
  // after END was not.
  Write("afterend.asm", "\tprocessor KX14\n\tend\n\taddwf\n");
  struct Case {
    const char* commandLine;
    int32_t result;
    int failed;
  };
  const Case cases[] = {
      {"korax clean.asm", 0, 0},
      // Text after END is never assembled.
      {"korax afterend.asm", 0, 0},
      // No END (129) and no processor (131).
      {"korax noend.asm", 2, 1},
      // Aborted by a bad switch: -(errors + 1).
      {"korax clean.asm /w3", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    EXPECT_EQ(Run(c.commandLine), c.result);
    EXPECT_EQ(a_->diag.Failed, c.failed);
  }
}

TEST_F(DriverTest, ACleanRunMakesTheHexFileAndARunWithErrorsDoesNot) {
  Write("clean.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  Write("bad.asm", "\tprocessor KX14\n\taddwf\n\tend\n");
  EXPECT_EQ(Run("korax clean.asm"), 0);
  a_.reset();
  EXPECT_TRUE(fs::exists("clean.HEX"));
  EXPECT_TRUE(fs::exists("clean.LST"));
  EXPECT_TRUE(fs::exists("clean.COD"));
  // The result is the number of errors, here one for the ADDWF without operands. The listing,
  // error and debug files are still made so that the error can be looked up, and the hex file is
  // left out.
  EXPECT_EQ(Run("korax bad.asm"), 1);
  a_.reset();
  EXPECT_FALSE(fs::exists("bad.HEX"));
  EXPECT_TRUE(fs::exists("bad.ERR"));
  EXPECT_TRUE(fs::exists("bad.LST"));
  EXPECT_TRUE(fs::exists("bad.COD"));
}

TEST_F(DriverTest, StagesReportTheirOperations) {
  Write("clean.asm", "\tprocessor KX14\n\tend\n");
  Run("korax clean.asm");
  // CancellingFrontEnd below recognises pass 2 by the text "Assembling...", so a change to that
  // caption has to be made there as well.
  EXPECT_EQ(ui_->operations,
            (std::vector<std::string>{"Building symbol table...", "Assembling...", "Building files..."}));
}

TEST_F(DriverTest, DefinesAndTheCommandLineProcessorHoldInBothPasses) {
  // Pass 1 sees DEBUG and selects the device; pass 2 must see both again, or the IFDEF
  // branch and the instruction would give errors there.
  Write("d.asm",
        "\tifndef DEBUG\n\terror \"DEBUG missing\"\n\tendif\n"
        "\tnop\n\tend\n");
  EXPECT_EQ(Run("korax d.asm /dDEBUG /pKX14"), 0);
  EXPECT_EQ(ui_->diagnostics.size(), 0u);
}

TEST_F(DriverTest, VersionTextIsTheFirstWordOfTheVersion) { EXPECT_EQ(korax::VersionText(), "03.90"); }

// A front end whose Cancel is pressed after a number of statements of pass 2.
class CancellingFrontEnd final : public korax::SilentFrontEnd {
 public:
  explicit CancellingFrontEnd(int after) : after_(after) {}
  void SetOperation(std::string_view text) override { pass2_ = text == "Assembling..."; }
  void ShowStatistics(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { statistics = true; }
  // Returning true cancels the run. The && stops before --after_ while pass2_ is false, so the
  // calls of pass 1 do not count. With after = 3 the calls of pass 2 leave 2, 1 and 0, and the
  // third one cancels.
  bool PumpMessages() override { return pass2_ && --after_ == 0; }
  void Diagnostic(std::string_view, int, std::string_view, int number, std::string_view) override {
    numbers.push_back(number);
  }
  std::vector<int> numbers;
  bool statistics = false;

 private:
  int after_;
  bool pass2_ = false;
};

TEST_F(DriverTest, ACancelledRunStopsAtOnceAndReturnsMinusErrorsMinusOne) {
  Write("c.asm", "\tprocessor KX14\n\taddwf\n\taddwf\n\tnop\n\tnop\n\tnop\n\tend\n");
  CancellingFrontEnd ui(3);
  Assembly a(&ui);
  // The cancel comes after PROCESSOR and the two ADDWF lines, so two errors have been reported and
  // the result is -(2 + 1) = -3. A local front end is used because the fixture's Run makes a
  // RecordingFrontEnd, and it is declared before the assembly so that it outlives it.
  EXPECT_EQ(korax::Assemble(a, "korax c.asm", ""), -3);
  EXPECT_EQ(a.diag.Failed, 1);
  // The missing END is not reported for a run that was stopped.
  EXPECT_EQ(ui.numbers, (std::vector<int>{128, 128}));
  EXPECT_FALSE(ui.statistics);
  EXPECT_FALSE(fs::exists("c.COD"));
  EXPECT_FALSE(fs::exists("c.HEX"));
}

// A front end that asks to be pumped every third statement of the run and cancels at
// its `cancelAt`-th call.
class SeldomPumpedFrontEnd final : public korax::SilentFrontEnd {
 public:
  explicit SeldomPumpedFrontEnd(int cancelAt) : cancelAt_(cancelAt) {}
  // The assembly asks for this number and calls PumpMessages once for that many statements, not
  // after each one.
  uint32_t PumpInterval() const override { return 3; }
  // calls is raised before the comparison, so the first call counts as 1 and a cancelAt of 0 does
  // not match it.
  bool PumpMessages() override { return ++calls == cancelAt_; }
  void Diagnostic(std::string_view, int, std::string_view, int number, std::string_view) override {
    numbers.push_back(number);
  }
  std::vector<int> numbers;
  int calls = 0;

 private:
  int cancelAt_;
};

TEST_F(DriverTest, AFrontEndIsPumpedAtItsIntervalCountedOverBothPasses) {
  // Eight statements a pass. Pass 1 pumps after its 3rd and 6th; two are left over, so pass
  // 2 pumps after its 1st and 4th, the third ADDWF: a cancel there reports the three ADDWFs
  // of pass 2 before it.
  Write("p.asm", "\tprocessor KX14\n\taddwf\n\taddwf\n\taddwf\n\taddwf\n\tnop\n\tnop\n\tend\n");
  // Two passes of eight statements make 16, and 16 / 3 gives 5 calls, at statements 3, 6, 9, 12
  // and 15. The 9th is the first of pass 2 and the 12th its fourth. A cancelled run returns
  // -(errors + 1), so three errors give -4, while the run that is left alone returns its 4 errors.
  const struct {
    int cancelAt;
    int32_t result;
    std::vector<int> numbers;
    int calls;
  } cases[] = {
      {3, -1, {}, 3},                // after the PROCESSOR line of pass 2
      {4, -4, {128, 128, 128}, 4},   // after the third ADDWF of pass 2
      {0, 4, {128, 128, 128, 128}, 5},  // never: pass 2 pumps after its 1st, 4th and 7th
  };
  for (const auto& c : cases) {
    SeldomPumpedFrontEnd ui(c.cancelAt);
    Assembly a(&ui);
    EXPECT_EQ(korax::Assemble(a, "korax p.asm", ""), c.result) << c.cancelAt;
    EXPECT_EQ(ui.numbers, c.numbers) << c.cancelAt;
    EXPECT_EQ(ui.calls, c.calls) << c.cancelAt;
  }
}

// ---- The korax program ----

struct ProgramResult {
  // Stays -1 for a program that did not exit by itself, for instance one killed by a signal, and
  // so differs from the exit codes expected below.
  int exitCode = -1;
  std::string err, out;
};

// The program run through `prefix` (a command that runs it as another user, say).
ProgramResult RunProgramAs(const std::string& prefix, const std::string& args) {
  ProgramResult r;
  // The line goes through the shell, so args must carry its own quotes around blanks. The
  // redirections are opened by the shell, before prefix takes effect, so a program run as another
  // user needs no right to write into the directory.
  std::string cmd = prefix + "'" + KORAX_PROGRAM + "' " + args + " 2>cli.stderr >cli.stdout";
  int status = std::system(cmd.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Each capture file is deleted once read, so that it does not turn up when a test lists the
  // directory. The text is already in s by then.
  auto slurp = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::remove(name);
    return s.str();
  };
  r.err = slurp("cli.stderr");
  r.out = slurp("cli.stdout");
  return r;
}

ProgramResult RunProgram(const std::string& args) { return RunProgramAs("", args); }

TEST_F(DriverTest, ProgramExitCodesAndOutcomes) {
  Write("clean.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  Write("bad.asm", "\tprocessor KX14\n\taddwf\n\tend\n");
  struct Case {
    const char* args;
    int exitCode;
    std::string outcome;  // last line of standard error
  };
  // The rows with /dev/full assemble without an error in the source, so their outcome has to come
  // from the failed output and not from the error count. "-l=clean.COD" gives the listing the name
  // of the run's own debug file.
  const Case cases[] = {
      {"clean.asm", 0, "Assembly Successful."},
      {"bad.asm", 1, "Errors Found."},
      {"-w3 clean.asm", 1, "Assembler Error."},
      {"missing.asm", 1, "Assembler Error."},
      // A run without an error in the source that still failed is never a success.
      {"-l/dev/full clean.asm", 1, "Assembler Error."},
      {"-x/dev/full clean.asm", 1, "Assembler Error."},
      {"full.asm", 1, "Assembler Error."},  // its hex file lands on a full device
      {"-l=clean.COD clean.asm", 1, "Assembler Error."},
      {".asm", 1, "Assembler Error."},
  };
  Write("full.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  fs::create_symlink("/dev/full", "full.HEX");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ProgramResult r = RunProgram(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    std::string err = r.err;
    while (!err.empty() && err.back() == '\n') err.pop_back();
    // The trailing line ends were removed above, so rfind finds the break before the last line.
    // With a single line it returns npos, and npos + 1 wraps to 0, which takes the whole text.
    EXPECT_EQ(err.substr(err.rfind('\n') + 1), c.outcome) << r.err;
  }
}

TEST(RunOutcome, TextAndExitCodeFollowFailedAndTheAbort) {
  // A user abort decides the text whatever the result is, even 0. Otherwise a positive result
  // means errors in the source, and 0 or a negative one together with Failed means that the run
  // itself went wrong.
  const struct {
    int32_t result;
    bool failed, userAbort;
    std::string_view text;
    int exitCode;
  } cases[] = {
      {0, false, false, "Assembly Successful.", 0},
      {0, true, false, "Assembler Error.", 1},  // an output not written
      {2, true, false, "Errors Found.", 1},
      {-1, true, false, "Assembler Error.", 1},
      {-3, true, true, "User Abort.", 1},
      {0, true, true, "User Abort.", 1},
  };
  for (const auto& c : cases) {
    korax::TRunOutcome o;
    o.Result = c.result;
    o.Failed = c.failed;
    o.UserAbort = c.userAbort;
    EXPECT_EQ(o.OutcomeText(), c.text) << c.result << c.failed << c.userAbort;
    EXPECT_EQ(o.ExitCode(), c.exitCode) << c.result << c.failed << c.userAbort;
  }
}

TEST_F(DriverTest, ProgramRefusesAnArgumentHoldingADoubleQuote) {
  // Joined into the command string, the quote would end a quoted part and the rest would
  // become a switch that truncates keep.txt.
  Write("p.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  Write("keep.txt", "kept");
  const std::vector<std::string> before = Files();
  // The single quotes are for the shell, which hands the whole text to the program as one argument
  // with both double quotes in it.
  ProgramResult r = RunProgram("'p.asm\" /ekeep.txt \"'");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "korax: error: The argument 'p.asm\" /ekeep.txt \"' holds a double quote, which cannot be passed on.\n");
  EXPECT_EQ(korax::test::ReadFile("keep.txt"), "kept");
  EXPECT_EQ(Files(), before);
}

TEST_F(DriverTest, ProgramNamesTheProblemOfABareExtension) {
  ProgramResult r = RunProgram("-q .asm");
  EXPECT_EQ(r.exitCode, 1);
  // The whole of standard error is compared, so under -q neither progress lines nor an outcome
  // line may follow the message.
  EXPECT_EQ(r.err, "korax: error: Illegal source file name \".asm\": it has no name before its extension.\n");
}

TEST_F(DriverTest, ProgramReportsASourceInADirectoryItCannotSearch) {
  fs::create_directory("locked");
  Write("locked/p.asm", "\tend\n");
  std::string prefix;
  if (::geteuid() == 0) {
    // Root searches every directory: the program runs as nobody, for whom this one is closed.
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root";
    ::chmod(dir_.c_str(), 0755);
    ::chmod("locked", 0700);
    // mkdtemp creates its directory with mode 0700, so it is opened to 0755 above to let the other
    // user reach "locked", which stays closed to it with 0700. Without that the run would fail at
    // the outer directory and not at the one under test.
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  } else {
    ::chmod("locked", 0);
  }
  // Access is given back right after the run and before the checks, because TearDown could not
  // empty a directory that it may not enter.
  ProgramResult r = RunProgramAs(prefix, Cwd() + "locked/p.asm");
  ::chmod("locked", 0755);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("korax: error: Couldn't open source file \"" + Cwd() + "locked/p.asm\".\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Error in parameter"), std::string::npos) << r.err;
}

TEST_F(DriverTest, ProgramEchoesDiagnosticsAndBoxes) {
  Write("bad.asm", "\tprocessor KX14\n\taddwf\n\tend\n");
  // The bad switch stands after the source name, yet the run ends before assembling: the error in
  // bad.asm is not reported. The box shows the switch with the dash that was typed.
  ProgramResult r = RunProgram("-q bad.asm -w3");
  EXPECT_EQ(r.err, "korax: error: Error in parameter \"-w3\".\n");
  r = RunProgram("-q bad.asm");
  EXPECT_EQ(r.err, Cwd() + "bad.asm:2: error[128]: Missing argument(s)\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST_F(DriverTest, ProgramStatisticsUseTheProgressCaptions) {
  Write("clean.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  ProgramResult r = RunProgram("clean.asm");
  EXPECT_NE(r.err.find("Building symbol table...\nAssembling...\nBuilding files...\n"), std::string::npos)
      << r.err;
  // The captions are looked for one by one, so their order and the lines between them are not
  // fixed here. The source has three lines, and they are counted once although there are two
  // passes.
  const char* captions[] = {"Errors: 0\n", "Warnings:\n", "Reported: 0\n", "Suppressed: 0\n",
                            "Messages:\n", "Lines Assembled: 3\n"};
  for (const char* c : captions) EXPECT_NE(r.err.find(c), std::string::npos) << c << "\n" << r.err;
}

TEST_F(DriverTest, ProgramMapsDashSwitchesAndTakesAbsolutePaths) {
  Write("W/clean.asm", "\tprocessor KX14\n\tnop\n\tend\n");
  // An absolute path is the source, with or without its extension.
  ProgramResult r = RunProgram("-q -l- -e=out.err " + Cwd() + "W/clean");
  // The path starts with '/', as a switch in the command string does, so this also checks that it
  // is taken as the source.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists("out.err"));
  EXPECT_FALSE(fs::exists("W/clean.LST"));
  EXPECT_TRUE(fs::exists("W/clean.HEX"));
  // Arguments with blanks stay one token.
  Write("my clean.asm", "\tprocessor KX14\n\tend\n");
  r = RunProgram("-q '-e=my errors.err' 'my clean.asm'");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists("my errors.err"));
  // Long options, also with blanks in their values.
  fs::create_directory("my inc");
  Write("my inc/defs.inc", "v = 1\n");
  Write("uses.asm", "\tprocessor KX14\n\tinclude defs.inc\n\tend\n");
  r = RunProgram("-q '--include-dir=my inc' '--deps=my deps.d' uses.asm");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(korax::test::ReadFile("my deps.d"),
            "uses.HEX: \\\n uses.asm \\\n my\\ inc/defs.inc\n\nuses.asm:\n\nmy\\ inc/defs.inc:\n");
  r = RunProgram("-q -imissing uses.asm");
  EXPECT_EQ(r.exitCode, 1);  // defs.inc is not found
  // Takes the first line with its line end. Were there no line end, npos + 1 would give 0 and the
  // empty text would fail the comparison.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "korax: warning: Include directory \"missing\" not found; ignored.\n");
}

// Generated sources (tables, fonts, images) run past 65 535 lines.
TEST_F(DriverTest, ProgramCountsLinesPast65535) {
  std::string text = "\tprocessor KX14\n";
  for (int line = 2; line <= 70000; ++line) text += "; table row\n";
  text += "\taddwf\n\tend\n";  // error 128 on line 70001; 70002 lines in all
  Write("big.asm", text);
  ProgramResult r = RunProgram("big.asm");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(Cwd() + "big.asm:70001: error[128]: Missing argument(s)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Lines Assembled: 70002\n"), std::string::npos) << r.err;
  EXPECT_EQ(korax::test::ReadFile("big.ERR"),
            "Error[128]   " + Cwd() + "big.asm 70001 : Missing argument(s)\r\n");
}

TEST_F(DriverTest, ThreeHundredIncludeFilesKeepTheirOwnNumbers) {
  std::string main = "\tprocessor KX14\n";
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.inc", i);
    main += std::string("\tinclude ") + name + "\n";
    // Each file defines one symbol on one line. The last one has a second line with an ADDWF
    // without operands, which places the single error in the file with the highest number.
    Write(name, "v" + std::to_string(i) + " = " + std::to_string(i) + (i == 299 ? "\n\taddwf\n" : "\n"));
  }
  main += "\tend\n";
  Write("many.asm", main);
  EXPECT_EQ(Run("korax many.asm /x"), 1);
  ASSERT_EQ(ui_->diagnostics.size(), 1u);
  EXPECT_EQ(ui_->diagnostics[0].path, Cwd() + "f299.inc");
  EXPECT_EQ(ui_->diagnostics[0].line, 2);
  // The main source has 302 lines: PROCESSOR, 300 includes and END. 299 includes have one line and
  // the last has two, so the total is 603. Entry 5 is the sixth value passed to ShowStatistics.
  EXPECT_EQ(ui_->statistics[5], 302 + 299 + 2);  // every line of the 301 files
  a_.reset();
  EXPECT_EQ(korax::test::ReadFile("many.ERR"),
            "Error[128]   " + Cwd() + "f299.inc 2 : Missing argument(s)\r\n");
  // The cross-reference file names the file each symbol is defined in.
  const std::string xref = korax::test::ReadFile("many.XRF");
  // 255 and 256 lie on both sides of what one byte can hold: a file number kept in a byte would
  // give v256 the file of another symbol.
  for (int i : {0, 43, 255, 256, 299}) {
    char row[80];
    // "%-32d" pads the number with blanks to 32 characters, so the symbol column is 33 wide with
    // its "v" whatever the number of digits.
    std::snprintf(row, sizeof row, "\r\nv%-32d V   f%03d.inc", i, i);
    EXPECT_NE(xref.find(row), std::string::npos) << row;
  }
}

TEST_F(DriverTest, ProgramHelpAndVersion) {
  ProgramResult r = RunProgram("--version");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "KORAX 03.90\n");
  r = RunProgram("--help");
  EXPECT_EQ(r.exitCode, 0);
  // Help goes to standard output. Searching for the line break and two blanks finds the entry of a
  // switch itself and not a mention of it inside another description.
  for (const char* sw : {"/a", "/c", "/d", "/e", "/i", "/l", "/m", "/o", "/p", "/q", "/r", "/t", "/w", "/x", "/y",
                         "--include-dir=", "--deps="})
    EXPECT_NE(r.out.find(std::string("\n  ") + sw), std::string::npos) << sw;
}

// korax --dump-object prints what /o made, and refuses a file it cannot read.
TEST_F(DriverTest, ProgramDumpsObjectFiles) {
  Write("obj.asm", "\tprocessor KX14\n\tCODE\n\tnop\n\tend\n");
  ASSERT_EQ(RunProgram("-o obj.asm").exitCode, 0);
  ProgramResult r = RunProgram("--dump-object obj.O");
  EXPECT_EQ(r.exitCode, 0);
  // Only the start of the header line is fixed; the fields after the section count may change
  // without breaking this test.
  EXPECT_TRUE(r.out.starts_with("header magic=0x1234 sections=1 ")) << r.out;
  EXPECT_NE(r.out.find("\ncontents 1 +0x0000 00 00\n"), std::string::npos) << r.out;
  r = RunProgram("--dump-object missing.O");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "korax: error: Couldn't open object file \"missing.O\".\n");
  // A directory ends with a message, not an abort; the files after it are still dumped.
  fs::create_directory("d");
  r = RunProgram("--dump-object d obj.O");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "korax: error: Object file \"d\" is a directory.\n");
  EXPECT_TRUE(r.out.starts_with("header magic=0x1234 sections=1 ")) << r.out;
  // /dev/zero has no end, so it has to be refused by its kind: reading it until the end of the
  // file would not finish.
  r = RunProgram("--dump-object /dev/zero");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "korax: error: Object file \"/dev/zero\" is not a regular file.\n");
}

}  // namespace
