// Listing control and message directives: LIST options, ERRORLEVEL, the settings the command
// line keeps, and the texts of ERROR, MESSG and TITLE.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "directives/ListCtl.h"
#include "output/Lister.h"

namespace korax {
namespace {

// Gives a test one assembly already in pass 2 and the recorder that collects its diagnostics.
// Members are built in the order they stand, so ui must stay above a, which takes its address at
// construction.
struct ListCtlFixture : ::testing::Test {
  test::RecordingFrontEnd ui;
  Assembly a{&ui};

  ListCtlFixture() { test::StartPass2(a); }
};

// One LIST line on a fresh run: the diagnostics it gives and a check of the state it leaves.
struct ListCase {
  const char* operands;
  std::vector<int> diagnostics;
  // Run on the same assembly after the handler returns, so it sees both what the line changed and
  // what it had to leave alone.
  std::function<bool(const Assembly&)> state;
};

TEST(ListCtl, ListOptions) {
  // A number out of range leaves the default in force: width 132, page length 59, tab size 8. N
  // keeps only the low byte, so 300 gives 300 - 256 = 44. Blanks inside a value drop out, so 1 0 0
  // reads as 100. Options apply from left to right, as X=OFF, X=ON shows, but the empty option in
  // P=X,,R=DEC leaves both core and radix untouched.
  const ListCase cases[] = {
      {"P=KX14, R=DEC", {},
       [](const Assembly& a) { return a.target.CurrentCore == cfCore14 && a.target.Radix == kRadixDecimal; }},
      {"c=80", {}, [](const Assembly& a) { return a.listing.ListLineWidth == 80 && a.target.Radix == kRadixHex; }},
      {"C = 1 0 0", {}, [](const Assembly& a) { return a.listing.ListLineWidth == 100; }},
      {"COLUMNS=28", {}, [](const Assembly& a) { return a.listing.ListLineWidth == 28; }},
      {"C=27", {126}, [](const Assembly& a) { return a.listing.ListLineWidth == 132; }},
      {"C=256", {126}, [](const Assembly& a) { return a.listing.ListLineWidth == 132; }},
      {"N=0", {}, [](const Assembly& a) { return a.listing.ListPageLength == 0; }},
      {"N=5", {126}, [](const Assembly& a) { return a.listing.ListPageLength == 59; }},
      {"N=300", {}, [](const Assembly& a) { return a.listing.ListPageLength == 44; }},
      {"N=0x20", {}, [](const Assembly& a) { return a.listing.ListPageLength == 32; }},
      {"LINES=6", {}, [](const Assembly& a) { return a.listing.ListPageLength == 6; }},
      {"B=0", {126}, [](const Assembly& a) { return a.source.TabSize == 8; }},
      {"B=20", {}, [](const Assembly& a) { return a.source.TabSize == 20; }},
      {"B=21", {126}, [](const Assembly& a) { return a.source.TabSize == 8; }},
      {"T=ON", {}, [](const Assembly& a) { return !a.listing.ListWrap; }},
      {"NOWRAP, T=OFF", {}, [](const Assembly& a) { return a.listing.ListWrap; }},
      {"TRUNC=ON", {}, [](const Assembly& a) { return !a.listing.ListWrap; }},
      {"T=MAYBE", {129}, [](const Assembly& a) { return !a.listing.ListWrap; }},  // taken as ON
      {"NOWRAP", {}, [](const Assembly& a) { return !a.listing.ListWrap; }},
      {"WRAP=1", {127}, [](const Assembly& a) { return a.listing.ListWrap; }},
      {"NOWRAP=1", {127}, [](const Assembly& a) { return a.listing.ListWrap; }},
      {"FREE=1", {}, [](const Assembly& a) { return !a.listing.FixedFormat; }},
      {"FREE, FIXED", {}, [](const Assembly& a) { return a.listing.FixedFormat; }},
      {"XREF=ANYTHING, D=1, E=2, A=OFF", {}, [](const Assembly&) { return true; }},
      {"A=1", {129}, [](const Assembly&) { return true; }},
      {"Q=1", {124}, [](const Assembly&) { return true; }},
      {"QQ=1", {124}, [](const Assembly&) { return true; }},
      {"N", {128}, [](const Assembly&) { return true; }},
      {"P=X,,R=DEC", {132}, [](const Assembly& a) { return a.target.Radix == kRadixHex && a.target.CurrentCore == cfNone; }},
      {"MM=OFF, ST=OFF", {},
       [](const Assembly& a) { return !a.listing.MemoryMapWanted && !a.listing.ListSymbolTableWanted; }},
      {"MM=NO", {129}, [](const Assembly& a) { return a.listing.MemoryMapWanted; }},
      {"F=INHX8M", {}, [](const Assembly& a) { return a.hex.HexFormat == 2; }},
      {"F=BOGUS", {134}, [](const Assembly& a) { return a.hex.HexFormat == 1; }},
      {"W=1", {}, [](const Assembly& a) { return a.diag.ErrorLevel == 1; }},
      {"X=OFF", {}, [](const Assembly& a) { return !a.listing.ListMacroExpansion; }},
      {"X=OFF, X=ON", {}, [](const Assembly& a) { return a.listing.ListMacroExpansion; }},
      {"R=OCT, N=10", {}, [](const Assembly& a) { return a.target.Radix == kRadixOctal && a.listing.ListPageLength == 10; }},
      {"PE=KX14", {165}, [](const Assembly& a) { return a.target.CurrentCore == cfCore14 && a.target.ExtendedMode == 0; }},
      {"PE=KX16E", {}, [](const Assembly& a) { return a.target.CurrentCore == cfCore16Enhanced && a.target.ExtendedMode == 1; }},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.operands);
    // A new recorder and assembly for each row: recorded numbers add up and settings stay, so a
    // shared pair would let one row change the next.
    test::RecordingFrontEnd ui;
    Assembly a(&ui);
    test::StartPass2(a);
    HandleList(a, "", c.operands);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
    EXPECT_TRUE(c.state(a));
  }
}

// The text shows the option after blanks are dropped and letters raised to upper case: q q = 1
// comes out as QQ=1. For a number out of range only the value is quoted.
TEST_F(ListCtlFixture, IllegalOptionNamesTheWholeOption) {
  HandleList(a, "", "q q = 1");
  ASSERT_EQ(ui.Numbers(), (std::vector<int>{124}));
  EXPECT_EQ(ui.diagnostics[0].text, "Illegal argument (QQ=1)");
  HandleList(a, "", "N=5");
  EXPECT_EQ(ui.diagnostics[1].text, "Argument out of range (5)");
}

// Each FromCommandLine flag blocks one option. The four options on the line give four diagnostics
// in their own order, so a blocked option does not stop the ones after it.
TEST_F(ListCtlFixture, CommandLineSettingsWin) {
  a.options.RadixFromCommandLine = true;
  a.options.HexFormatFromCommandLine = true;
  a.options.MacroExpansionFromCommandLine = true;
  a.listing.ListMacroExpansion = false;
  a.options.ErrorLevelFromCommandLine = true;
  HandleList(a, "", "R=DEC, F=INHX8M, X=ON, W=1");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{216, 217, 309, 308}));
  EXPECT_EQ(a.target.Radix, kRadixHex);
  EXPECT_EQ(a.hex.HexFormat, 1);
  EXPECT_FALSE(a.listing.ListMacroExpansion);
  EXPECT_EQ(a.diag.ErrorLevel, 0);
  EXPECT_EQ(ui.diagnostics[3].text, "Warning level superseded by command line value. (0)");
  HandleExpand(a, "", "");
  // NOEXPAND asks for what is already set and still gets 309: the flag decides, not a difference
  // in value.
  HandleNoexpand(a, "", "");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{216, 217, 309, 308, 309, 309}));
}

TEST_F(ListCtlFixture, ExtendedModeRules) {
  // Asked for on the command line, refused by a device without it; once refused, always.
  a.target.ExtendedMode = 1;
  HandleList(a, "", "P=KX14");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{165}));
  EXPECT_EQ(a.target.ExtendedMode, 0);
  EXPECT_TRUE(a.directives.ExtendedErrorGiven);

  // Turned off on the command line: PE only warns, and keeps warning.
  test::RecordingFrontEnd ui2;
  // A second assembly is needed since the first one now has ExtendedErrorGiven set.
  Assembly b(&ui2);
  test::StartPass2(b);
  b.target.ExtendedMode = 2;
  HandleList(b, "", "PE=KX16E");
  EXPECT_EQ(ui2.Numbers(), (std::vector<int>{229}));
  // On a fresh assembly the same PE=KX16E sets the mode to 1; here the 2 must survive it.
  EXPECT_EQ(b.target.ExtendedMode, 2);
  EXPECT_TRUE(b.directives.ExtendedNoticeGiven);
}

TEST_F(ListCtlFixture, EmptyListTurnsTheListingBackOn) {
  HandleNolist(a, "", "");
  EXPECT_FALSE(a.listing.ListingOn);
  HandleList(a, "", "");
  EXPECT_TRUE(a.listing.ListingOn);
  // Without a wanted listing file LIST has nothing to turn on, so the state NOLIST left must
  // remain.
  a.options.ListFileWanted = false;
  HandleNolist(a, "", "x");
  HandleList(a, "", "");
  EXPECT_FALSE(a.listing.ListingOn);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{211}));
}

struct ErrorlevelCase {
  const char* operands;
  std::vector<int> diagnostics;
  int32_t level;
  // Checked against entry 2 of MessageTexts, since messages count from 300: 302 - 300 = 2.
  bool message302Enabled;
};

TEST(ListCtl, Errorlevel) {
  // A refused level such as 3 does not keep the old level but drops it to 0, while a refused
  // switch such as -101 leaves it at 1. Switches and levels may share a line, and a later switch
  // overrides an earlier one, as in -302, +302.
  const ErrorlevelCase cases[] = {
      {"-302, 1", {}, 1, false},
      {"-302, +302", {}, 1, true},
      {"2", {}, 2, true},
      {"3", {124}, 0, true},
      {"(0-1)", {124}, 0, true},
      {"1,", {210}, 1, true},
      {"-101", {222}, 1, true},
      {"-230", {221}, 1, true},
  };
  for (const ErrorlevelCase& c : cases) {
    SCOPED_TRACE(c.operands);
    test::RecordingFrontEnd ui;
    Assembly a(&ui);
    test::StartPass2(a);
    // A fresh assembly is at level 0, which would hide the reset that the rows 3 and (0-1) expect.
    a.diag.ErrorLevel = 1;
    HandleErrorlevel(a, "", c.operands);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
    EXPECT_EQ(a.diag.ErrorLevel, c.level);
    EXPECT_EQ(a.diag.MessageTexts[2].Enabled, c.message302Enabled);
    EXPECT_EQ(a.target.Radix, kRadixHex);  // restored
  }
}

TEST_F(ListCtlFixture, ErrorlevelLevels) {
  a.diag.ErrorLevel = 2;
  HandleErrorlevel(a, "", "-302");  // a switch leaves the level alone
  EXPECT_EQ(a.diag.ErrorLevel, 2);
  HandleErrorlevel(a, "", "3");
  EXPECT_EQ(a.diag.ErrorLevel, 0);
  ASSERT_EQ(ui.Numbers(), (std::vector<int>{124}));
  EXPECT_EQ(ui.diagnostics[0].text, "Illegal argument (expected 0, 1, 2, or +|-<message number>)");
}

// Quotes are dropped only as a matching pair. The second text opens with a single quote and closes
// with a double one, so both stay in the message.
TEST_F(ListCtlFixture, MessageTexts) {
  HandleError(a, "", "\"stack overflow\"");
  HandleError(a, "", "'odd\"");
  HandleMessg(a, "", "'hello'");
  ASSERT_EQ(ui.Numbers(), (std::vector<int>{101, 101, 301}));
  EXPECT_EQ(ui.diagnostics[0].text, "ERROR: (stack overflow)");
  EXPECT_EQ(ui.diagnostics[1].text, "ERROR: ('odd\")");
  EXPECT_EQ(ui.diagnostics[2].text, "MESSAGE: (hello)");
}

TEST_F(ListCtlFixture, TitlesLoseTheirQuotes) {
  HandleTitle(a, "", "'Board test'");
  EXPECT_EQ(a.listing.ListTitle, "Board test");
  HandleSubtitle(a, "", "\"Part one\"");
  EXPECT_EQ(a.listing.ListSubtitle, "Part one");
  HandleSubtitle(a, "", "plain 'text'");
  EXPECT_EQ(a.listing.ListSubtitle, "plain 'text'");
  // A lone quote is one character and cannot be both ends of a pair, so the title keeps it.
  HandleTitle(a, "", "\"");
  EXPECT_EQ(a.listing.ListTitle, "\"");
}

TEST_F(ListCtlFixture, SpaceRefusesNegativeCounts) {
  // Something to lose: the refused count must leave the field as it is, the accepted empty operand
  // must clear it.
  a.cursor.ListObjectField = "0000   ";
  HandleSpace(a, "", "-1");
  ASSERT_EQ(ui.Numbers(), (std::vector<int>{126}));
  EXPECT_EQ(ui.diagnostics[0].text, "Argument out of range (-1)");
  EXPECT_EQ(a.cursor.ListObjectField, "0000   ");
  HandleSpace(a, "", "");
  EXPECT_EQ(a.cursor.ListObjectField, "");
}

TEST_F(ListCtlFixture, SpaceWithoutPageBreaksListsEveryLine) {
  const std::filesystem::path dir = test::MakeTempDir("korax-space");
  ASSERT_FALSE(dir.empty());
  const std::filesystem::path path = dir / "space.LST";
  OpenListingFile(a, path.string());
  a.listing.ListingOn = true;
  // Length 0 turns paging off, yet the first page still gets its header, which the count below
  // includes.
  a.listing.ListPageLength = 0;
  StartListingPage(a, 0);
  HandleSpace(a, "", "3");
  CloseListingFile(a);
  std::string text = test::ReadFile(path);
  std::filesystem::remove_all(dir);
  // The six header lines, then the three blank lines.
  size_t lines = 0;
  // Stepping by 2 moves past the pair just found; without it find would return the same place
  // again and the loop would not end.
  for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  EXPECT_EQ(lines, 9u);
  // Four line ends in a row: the header's blank last line and the three from SPACE.
  EXPECT_EQ(text.substr(text.size() - 8), "\r\n\r\n\r\n\r\n");
}

}  // namespace
}  // namespace korax
