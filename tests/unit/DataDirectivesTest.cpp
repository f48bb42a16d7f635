// Location, data and symbol directives: the data list engine, CBLOCK, RES, FILL and the
// symbol lists.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "directives/DataDirectives.h"
#include "expr/Symbols.h"
#include "target/CoreOps.h"

namespace korax {
namespace {

struct DataFixture : ::testing::Test {
  test::RecordingFrontEnd ui;
  Assembly a{&ui};
  std::vector<uint16_t> words;

  void Use(uint8_t core) {
    a.FirstPass = false;
    a.EmitLog = &words;
    a.CurrentCore = core;
    a.AddressesPerWord = core == cfCore16Enhanced ? 2 : (core == cfMemory8 || core == cfMemory16) ? 0 : 1;
    a.device.MaxRomAddress = core == cfCore16Enhanced ? 0x1FFFF : 0x1FFF;
    a.device.MaxRam = core == cfCore14 ? 0x7F : 0xFF;
    InstallInstructionTables(a, core);
  }
};

using Handler = void (*)(Assembly&, std::string_view, std::string_view);

struct DataCase {
  uint8_t core;
  Handler handler;
  const char* operands;
  std::vector<uint16_t> words;
  std::vector<int> diagnostics;
};

TEST_F(DataFixture, DataListsPairBytesAsEachCoreStoresThem) {
  const DataCase cases[] = {
      {cfCore14, HandleDb, "1,2,3", {0x0102, 0x0300}, {}},
      {cfCore16Enhanced, HandleDb, "1,2,3", {0x0201, 0x0003}, {}},
      {cfCore14, HandleDb, "1,2", {0x0102}, {}},
      {cfCore14, HandleDb, "\"AB\",1", {0x4142 & 0x3FFF, 0x0100}, {303}},
      {cfCore16, HandleDw, "\"ABC\"", {0x4142, 0x4300}, {}},
      {cfCore16, HandleDw, "\"AB\"", {0x4142}, {}},
      {cfCore16, HandleDw, "\"A\",\"B\"", {0x4100, 0x4200}, {}},
      {cfCore16, HandleDw, "0x1234, 'A'", {0x1234, 0x0041}, {}},
      {cfCore16, HandleDw, "1,", {0x0001}, {210}},
      {cfCore14, HandleDa, "\"AB\"", {0x20C2}, {}},
      {cfCore14, HandleDt, "1,\"ab\"", {0x3401, 0x3461, 0x3462}, {}},
      {cfCore14, HandleDe, "0x1FF", {0x00FF}, {202}},
      {cfCore16Enhanced, HandleDe, "1,2", {0x0201}, {}},
      {cfCore16, HandleDw, "\"\\x41\\102\\n\"", {0x4142, 0x0A00}, {}},
      {cfCore16, HandleDw, "\"AB", {0x4142}, {209}},
  };
  for (const DataCase& c : cases) {
    SCOPED_TRACE(c.operands);
    words.clear();
    ui.diagnostics.clear();
    Use(c.core);
    c.handler(a, "", c.operands);
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
  }
}

TEST_F(DataFixture, DataDirectiveWithoutDeviceEmitsNothing) {
  a.FirstPass = false;
  a.EmitLog = &words;
  HandleDb(a, "", "1");
  EXPECT_TRUE(words.empty());
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{131}));
}

TEST_F(DataFixture, CblockAssignsConsecutiveConstants) {
  Use(cfCore14);
  HandleCblock(a, "", "0x20");
  EXPECT_TRUE(a.InCblock);
  CblockBodyLine(a, "  first, second:2, third");
  CblockBodyLine(a, "  ENDC");
  EXPECT_FALSE(a.InCblock);
  std::string n = "first";
  EXPECT_EQ(SymbolValue(a, n), 0x20);
  n = "second";
  EXPECT_EQ(SymbolValue(a, n), 0x21);
  n = "third";
  EXPECT_EQ(SymbolValue(a, n), 0x23);
  // A later block without operand continues without a message.
  HandleCblock(a, "", "");
  CblockBodyLine(a, " fourth");
  n = "fourth";
  EXPECT_EQ(SymbolValue(a, n), 0x24);
  EXPECT_TRUE(ui.diagnostics.empty());
  HandleEndc(a, "", "");
  HandleEndc(a, "", "");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{144}));
}

TEST_F(DataFixture, ResAdvancesByWordsOrBytes) {
  Use(cfCore14);
  HandleRes(a, "", "3");
  EXPECT_EQ(a.LocationCounter, 6);
  Use(cfCore16Enhanced);
  a.LocationCounter = 0;
  HandleRes(a, "", "3");
  EXPECT_EQ(a.LocationCounter, 3);
  HandleRes(a, "", "-1");
  EXPECT_EQ(a.LocationCounter, 3);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{161}));
}

TEST_F(DataFixture, FillRepeatsValueOrInstruction) {
  Use(cfCore14);
  HandleFill(a, "", "(NOP), 4");
  EXPECT_EQ(words, (std::vector<uint16_t>{0, 0, 0, 0}));
  words.clear();
  Use(cfCore16Enhanced);
  a.LocationCounter = 0x100;
  HandleFill(a, "", "0x1234, 2");
  EXPECT_EQ(words, (std::vector<uint16_t>{0x1234}));  // two bytes make one word
  EXPECT_EQ(a.LocationCounter, 0x102);
  HandleFill(a, "", "(BOGUS), 2");
  HandleFill(a, "", "1");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{122, 128}));
}

TEST_F(DataFixture, SymbolLists) {
  Use(cfCore14);
  HandleConstant(a, "", "one=1, two");
  std::string n = "one";
  EXPECT_EQ(SymbolKind(a, "one"), skConstant);
  EXPECT_EQ(SymbolValue(a, n), 1);
  EXPECT_EQ(SymbolKind(a, "two"), skUndefined);
  ASSERT_EQ(ui.diagnostics.size(), 1u);
  EXPECT_EQ(ui.diagnostics[0].number, 128);
  EXPECT_NE(ui.diagnostics[0].text.find("value for \"two\""), std::string::npos);
  HandleVariable(a, "", "v");
  n = "v";
  EXPECT_EQ(SymbolKind(a, "v"), skVariable);
  EXPECT_EQ(SymbolValue(a, n), 0);
  EXPECT_EQ(a.ListObjectField, "  0000");
}

TEST_F(DataFixture, OrgOnEachCore) {
  Use(cfCore14);
  HandleOrg(a, "", "0x10");
  EXPECT_EQ(a.LocationCounter, 0x20);
  Use(cfCore16Enhanced);
  HandleOrg(a, "", "0x11");
  EXPECT_EQ(a.LocationCounter, 0x11);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{157}));
}

}  // namespace
}  // namespace korax
