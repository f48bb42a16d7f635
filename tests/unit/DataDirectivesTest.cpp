// Location, data and symbol directives: the data list engine, CBLOCK, RES, FILL, ORG, EQU/SET
// and the symbol lists.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "directives/DataDirectives.h"
#include "symbols/Symbols.h"
#include "target/CoreOps.h"

namespace korax {
namespace {

struct DataFixture : ::testing::Test {
  test::RecordingFrontEnd ui;
  Assembly a{&ui};
  std::vector<uint16_t>& words = ui.words;

  void Use(TCoreFamily core) {
    a.FirstPass = false;
    a.target.CurrentCore = core;
    a.target.AddressesPerWord = core == cfCore16Enhanced ? 2 : (core == cfMemory8 || core == cfMemory16) ? 0 : 1;
    a.device.MaxRomAddress = core == cfCore16Enhanced ? 0x1FFFF : 0x1FFF;
    a.device.MaxRam = core == cfCore14 ? 0x7F : 0xFF;
    InstallInstructionTables(a, core);
  }

  void Clear() {
    words.clear();
    ui.emitted.clear();
    ui.diagnostics.clear();
  }

  int32_t Value(const char* name) {
    std::string n = name;
    return SymbolValue(a, n);
  }
};

using Handler = void (*)(Assembly&, std::string_view, std::string_view);

struct DataCase {
  TCoreFamily core;
  Handler handler;
  const char* operands;
  std::vector<uint16_t> words;
  std::vector<int> diagnostics;
};

TEST_F(DataFixture, DataListsPairBytesAsEachCoreStoresThem) {
  const DataCase cases[] = {
      // Byte mode: pairs across items, first byte high except on the enhanced core, an odd
      // byte padded with 0.
      {cfCore14, HandleDb, "1,2,3", {0x0102, 0x0300}, {}},
      {cfCore16Enhanced, HandleDb, "1,2,3", {0x0201, 0x0003}, {}},
      {cfCore12, HandleDb, "1,2", {0x0102}, {}},
      {cfCore16, HandleDb, "\"A\",1,\"BC\"", {0x4101, 0x4243}, {}},
      {cfCore16, HandleDb, "-1,2", {0xFF02}, {}},
      {cfCore16, HandleDb, "1,,2", {0x0100, 0x0200}, {}},
      {cfCore16, HandleDb, "0x100,-0x81", {0x007F}, {202, 202}},
      {cfCore14, HandleDb, "\"AB\",1", {0x0142, 0x0100}, {303}},
      {cfCore16, HandleDb, "\"\"", {}, {}},
      {cfCore16Enhanced, HandleDb, "\"A\"", {0x0041}, {}},
      // Word mode: one word per number, each string fills whole words.
      {cfCore16, HandleDw, "\"ABC\"", {0x4142, 0x4300}, {}},
      {cfCore16, HandleDw, "\"AB\"", {0x4142}, {}},
      {cfCore16, HandleDw, "\"A\",\"B\"", {0x4100, 0x4200}, {}},
      {cfCore16, HandleDw, "\"A\",1", {0x4100, 0x0001}, {}},
      {cfCore16, HandleDw, "0x1234, 'A'", {0x1234, 0x0041}, {}},
      {cfCore16, HandleDw, "-1, 0x10000, -0x8001", {0xFFFF, 0x0000, 0x7FFF}, {202, 202}},
      {cfCore14, HandleDw, "\"ABC\"", {0x0142, 0x0300}, {303, 303}},
      {cfCore16Enhanced, HandleDw, "\"ABC\"", {0x4241, 0x0043}, {}},
      {cfCore16, HandleDw, "1,", {0x0001}, {210}},
      // The memory device with 8-bit words takes every byte as a word of its own.
      {cfMemory8, HandleDw, "0x12, \"AB\"", {0x12, 0x41, 0x42}, {}},
      {cfMemory8, HandleDb, "1", {0x01}, {}},
      // DA packs string characters into 7 bits each on the 14-bit core only.
      {cfCore14, HandleDa, "\"AB\"", {0x20C2}, {}},
      {cfCore14, HandleDa, "\"ABC\", 5", {0x20C2, 0x2180, 0x0005}, {}},
      {cfCore16, HandleDa, "\"AB\"", {0x4142}, {}},
      // DT: a RETLW per value; DE: one plain word per value, bytes on the enhanced core.
      {cfCore14, HandleDt, "1,\"ab\"", {0x3401, 0x3461, 0x3462}, {}},
      {cfCore12, HandleDt, "0x1FF", {0x08FF}, {202}},
      {cfCore16, HandleDt, "-1", {0xB6FF}, {}},
      {cfCore16Enhanced, HandleDt, "2", {0x0C02}, {}},
      {cfCore14, HandleDe, "0x1FF", {0x00FF}, {202}},
      {cfCore16, HandleDe, "\"ab\"", {0x0061, 0x0062}, {}},
      {cfCore16Enhanced, HandleDe, "1,2", {0x0201}, {}},
      // String escapes and the end of a string.
      {cfCore16, HandleDw, "\"\\x41\\102\\n\"", {0x4142, 0x0A00}, {}},
      {cfCore16, HandleDw, "\"a\\\"b\"", {0x6122, 0x6200}, {}},
      {cfCore16, HandleDw, "\"a\\\\\",1", {0x615C, 0x0001}, {}},
      {cfCore16, HandleDw, "\"\\101B\"", {0x4142}, {}},
      {cfCore16, HandleDw, "\"\\x4G\"", {0x0400}, {107}},
      {cfCore16, HandleDw, "\"AB", {0x4142}, {209}},
      {cfCore16, HandleDw, "\"ab\\", {0x6162, 0x0000}, {107, 209}},
      {cfCore16, HandleDw, "\"AB\" , 3", {0x4142, 0x0003}, {}},
  };
  for (const DataCase& c : cases) {
    SCOPED_TRACE(c.operands);
    Clear();
    Use(c.core);
    c.handler(a, "", c.operands);
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
  }
}

TEST_F(DataFixture, DataDirectiveWithoutDeviceDefinesItsLabelOnly) {
  a.FirstPass = false;
  a.target.LocationCounter = 0x20;
  HandleDb(a, "table", "1");
  HandleDt(a, "", "1");
  HandleFill(a, "", "0, 2");
  EXPECT_TRUE(words.empty());
  EXPECT_EQ(a.target.LocationCounter, 0x20);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{131, 131, 131}));
  EXPECT_EQ(SymbolKind(a, "table"), skAddress);
  EXPECT_EQ(Value("table"), 0x10);
}

TEST_F(DataFixture, DataLineListsItsAddressAndWords) {
  Use(cfCore14);
  a.target.LocationCounter = 0x10;
  HandleDw(a, "", "1, 0x2345");
  EXPECT_EQ(a.cursor.ListObjectField, "0008   0001 2345 ");
  EXPECT_EQ(a.target.LocationCounter, 0x14);
}

TEST_F(DataFixture, CblockAssignsConsecutiveConstants) {
  Use(cfCore14);
  HandleCblock(a, "", "0x20");
  EXPECT_TRUE(a.directives.InCblock);
  CblockBodyLine(a, "  first, second:2, third");
  EXPECT_EQ(a.cursor.ListObjectField, "  00000020");
  CblockBodyLine(a, "");  // a comment line inside the block
  CblockBodyLine(a, "  ENDC");
  EXPECT_FALSE(a.directives.InCblock);
  EXPECT_EQ(Value("first"), 0x20);
  EXPECT_EQ(Value("second"), 0x21);
  EXPECT_EQ(Value("third"), 0x23);
  EXPECT_EQ(SymbolKind(a, "third"), skConstant);
  // A later block without operand continues without a message.
  HandleCblock(a, "", "");
  CblockBodyLine(a, " fourth");
  EXPECT_EQ(Value("fourth"), 0x24);
  EXPECT_TRUE(ui.diagnostics.empty());
  HandleEndc(a, "", "");
  EXPECT_FALSE(a.directives.InCblock);
}

TEST_F(DataFixture, FirstCblockWithoutOperandStartsAtZero) {
  Use(cfCore14);
  a.directives.CblockCounter = 0x50;  // left over from the previous pass
  HandleCblock(a, "", "");
  CblockBodyLine(a, " zero");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{313}));
  EXPECT_EQ(Value("zero"), 0);
  EXPECT_FALSE(a.directives.FirstCblock);
}

struct CblockLineCase {
  const char* line;
  std::vector<int> diagnostics;
  bool stillOpen;
};

TEST_F(DataFixture, CblockBodyLines) {
  const CblockLineCase cases[] = {
      {"ENDC", {205}, false},          // in column 1
      {"   endc", {}, false},          // any case
      {"  ENDC 5", {127}, false},      // operand: still closes the block
      {"  ENDCX", {}, true},           // a name, not ENDC
      {"  p,,q", {128}, true},         // empty item skipped
      {"  p, q,", {210}, true},        // trailing comma
      {"  c:4, d", {}, true},
  };
  for (const CblockLineCase& c : cases) {
    SCOPED_TRACE(c.line);
    Clear();
    Use(cfCore14);
    HandleCblock(a, "", "0x40");
    CblockBodyLine(a, c.line);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
    EXPECT_EQ(a.directives.InCblock, c.stillOpen);
  }
  EXPECT_EQ(Value("p"), 0x40);
  EXPECT_EQ(Value("q"), 0x41);
  EXPECT_EQ(Value("d"), 0x44);  // c takes four values
  EXPECT_EQ(SymbolKind(a, "ENDCX"), skConstant);
}

TEST_F(DataFixture, EndcOutsideBlock) {
  Use(cfCore14);
  HandleEndc(a, "", "");
  HandleEndc(a, "", "x");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{144, 127, 144}));
  EXPECT_EQ(ui.diagnostics[1].text, "Too many arguments (x)");
}

TEST_F(DataFixture, ResAdvancesByWordsOrBytes) {
  Use(cfCore14);
  a.target.LocationCounter = 0x10;
  HandleRes(a, "buffer", "3");
  EXPECT_EQ(a.target.LocationCounter, 0x16);  // three words
  EXPECT_EQ(Value("buffer"), 8);
  EXPECT_EQ(a.cursor.ListObjectField, "0008   ");
  Use(cfCore16Enhanced);
  a.target.LocationCounter = 0;
  HandleRes(a, "", "3");
  EXPECT_EQ(a.target.LocationCounter, 3);  // three bytes
  HandleRes(a, "", "-1");
  EXPECT_EQ(a.target.LocationCounter, 3);
  ASSERT_EQ(ui.Numbers(), (std::vector<int>{161}));
  EXPECT_EQ(ui.diagnostics[0].text, "Non-negative value required in this context (-1)");
  EXPECT_TRUE(words.empty());
}

TEST_F(DataFixture, FillRepeatsValueOrInstruction) {
  Use(cfCore14);
  HandleFill(a, "", "(NOP), 4");
  EXPECT_EQ(words, (std::vector<uint16_t>{0, 0, 0, 0}));
  EXPECT_EQ(a.target.LocationCounter, 8);

  // Every word of the value form passes through EmitWord; only the first is listed and
  // reports the cut.
  Clear();
  a.target.LocationCounter = 0x40;
  HandleFill(a, "pad", "0x7FFF, 3");
  EXPECT_EQ(words, (std::vector<uint16_t>{0x3FFF, 0x3FFF, 0x3FFF}));
  EXPECT_EQ(a.cursor.ListObjectField, "0020   3FFF ");
  EXPECT_EQ(a.target.LocationCounter, 0x46);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{303}));
  EXPECT_EQ(SymbolKind(a, "pad"), skAddress);

  // The instruction form lists only the first repetition.
  Clear();
  a.target.LocationCounter = 0x80;
  HandleFill(a, "", "(MOVLW 5), 2");
  EXPECT_EQ(words, (std::vector<uint16_t>{0x3005, 0x3005}));
  EXPECT_EQ(a.cursor.ListObjectField, "0040   3005 ");

  Clear();
  Use(cfCore16Enhanced);
  a.target.LocationCounter = 0x100;
  HandleFill(a, "", "0x1234, 2");  // two bytes make one word
  EXPECT_EQ(words, (std::vector<uint16_t>{0x1234}));
  EXPECT_EQ(a.target.LocationCounter, 0x102);
  HandleFill(a, "", "0x1234, 3");  // odd: three words
  EXPECT_EQ(a.target.LocationCounter, 0x108);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{159}));
}

struct FillErrorCase {
  const char* operands;
  std::vector<int> diagnostics;
  size_t words;
};

// Each stored word carries the operands of the items it holds: byte lists take the
// low-byte kind (a pair of bytes two operands, the held-back byte second), word lists and
// FILL the data-word kind on every word; characters of a string are plain constants.
TEST_F(DataFixture, WordsCarryTheOperandsOfTheirItems) {
  struct Kinds {
    TRelocationKind operand, second;
    int32_t value, secondValue;
  };
  struct KindCase {
    TCoreFamily core;
    Handler handler;
    const char* operands;
    std::vector<Kinds> words;
  } const cases[] = {
      {cfCore14, HandleDb, "1,2,3", {{rkLowByte, rkLowByte, 2, 1}, {rkNone, rkLowByte, 0, 3}}},
      {cfCore16Enhanced, HandleDb, "1,2", {{rkLowByte, rkLowByte, 2, 1}}},
      {cfCore14, HandleDb, "\"A\",1", {{rkLowByte, rkNone, 1, 'A'}}},
      {cfMemory8, HandleDb, "1,2", {{rkLowByte, rkNone, 1, 0}, {rkLowByte, rkNone, 2, 0}}},
      {cfCore14, HandleDw, "0x1234,5", {{rkDataWord, rkNone, 0x1234, 0}, {rkDataWord, rkNone, 5, 0}}},
      {cfCore14, HandleDt, "7", {{rkDataWord, rkNone, 7, 0}}},
      {cfCore14, HandleDb, "HIGH 0x1234,1", {{rkLowByte, rkHighByte, 1, 0x12}}},
      {cfCore14, HandleFill, "5, 3", {{rkDataWord, rkNone, 5, 0}, {rkDataWord, rkNone, 5, 0}, {rkDataWord, rkNone, 5, 0}}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.operands);
    Clear();
    Use(c.core);
    c.handler(a, "", c.operands);
    ASSERT_EQ(ui.emitted.size(), c.words.size());
    for (size_t i = 0; i < c.words.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ui.emitted[i].operand.Kind, c.words[i].operand);
      EXPECT_EQ(ui.emitted[i].second.Kind, c.words[i].second);
      EXPECT_EQ(ui.emitted[i].operand.Value, c.words[i].value);
      EXPECT_EQ(ui.emitted[i].second.Value, c.words[i].secondValue);
    }
  }
}

// FILL's value form is evaluated for every word: $ moves with each one.
TEST_F(DataFixture, FillEvaluatesItsValueForEveryWord) {
  Use(cfCore14);
  a.target.LocationCounter = 0x20;
  HandleFill(a, "", "$, 3");
  EXPECT_EQ(words, (std::vector<uint16_t>{0x10, 0x11, 0x12}));
  EXPECT_EQ(a.cursor.ListObjectField, "0010   0010 ");
}

TEST_F(DataFixture, FillErrors) {
  const FillErrorCase cases[] = {
      {"(BOGUS), 2", {122}, 0},
      {"(CLRC), 2", {122}, 0},       // pseudo-instructions are not taken
      {"(NOP 1), 2", {127}, 0},
      {"(MOVLW), 2", {128}, 0},
      {"(NOP, 2", {214}, 2},         // no ")" to split at: the first comma
      {"1", {128}, 0},
      {", 2", {128}, 0},
      {"1,", {128}, 0},
      {"0, 0x10001", {126}, 0},      // more words than the code image holds
      // A negative count places nothing, and says so as RES does; 0xFFFFFFFF wraps to -1.
      {"0, -1", {161}, 0},
      {"0, 0xFFFFFFFF", {161}, 0},
      {"(NOP), -2", {161}, 0},
      {"0, 0x7FFFFFFF", {126}, 0},
  };
  for (const FillErrorCase& c : cases) {
    SCOPED_TRACE(c.operands);
    Clear();
    Use(cfCore14);
    HandleFill(a, "", c.operands);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
    EXPECT_EQ(words.size(), c.words);
  }
}

TEST_F(DataFixture, OrgOnEachCore) {
  Use(cfCore14);
  HandleOrg(a, "start", "0x10");
  EXPECT_EQ(a.target.LocationCounter, 0x20);
  EXPECT_EQ(Value("start"), 0x10);
  EXPECT_EQ(a.cursor.ListObjectField, "0010   ");
  Use(cfMemory8);
  HandleOrg(a, "", "0x10");
  EXPECT_EQ(a.target.LocationCounter, 0x10);
  Use(cfCore16Enhanced);
  HandleOrg(a, "odd", "0x11");
  EXPECT_EQ(a.target.LocationCounter, 0x11);
  EXPECT_EQ(Value("odd"), 0x11);
  HandleOrg(a, "", "");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{157, 128}));
}

TEST_F(DataFixture, EquAndSet) {
  Use(cfCore14);
  HandleEqu(a, "k", "0x12 + 3");
  EXPECT_EQ(a.cursor.ListObjectField, "  00000015");
  EXPECT_EQ(SymbolKind(a, "k"), skConstant);
  EXPECT_EQ(Value("k"), 0x15);
  HandleSet(a, "v", "1");
  HandleSet(a, "v", "-1");
  EXPECT_EQ(SymbolKind(a, "v"), skVariable);
  EXPECT_EQ(Value("v"), -1);
  EXPECT_EQ(a.cursor.ListObjectField, "  FFFFFFFF");
  EXPECT_TRUE(ui.diagnostics.empty());
  HandleEqu(a, "", "1");
  HandleSet(a, "", "1");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{111, 111}));
}

TEST_F(DataFixture, SymbolLists) {
  Use(cfCore14);
  HandleConstant(a, "", "one=1, two");
  EXPECT_EQ(SymbolKind(a, "one"), skConstant);
  EXPECT_EQ(Value("one"), 1);
  EXPECT_EQ(SymbolKind(a, "two"), skUndefined);
  ASSERT_EQ(ui.Numbers(), (std::vector<int>{128}));
  EXPECT_EQ(ui.diagnostics[0].text, "Missing argument(s) (value for \"two\")");
  EXPECT_EQ(a.cursor.ListObjectField, "  0001");

  Clear();
  a.cursor.ListObjectField.clear();
  HandleVariable(a, "", "v, w = 0x1234");
  EXPECT_EQ(SymbolKind(a, "v"), skVariable);
  EXPECT_EQ(Value("v"), 0);
  EXPECT_EQ(Value("w"), 0x1234);
  EXPECT_EQ(a.cursor.ListObjectField, "  0000");  // the first symbol of the statement

  Clear();
  HandleVariable(a, "", "x=2,");
  EXPECT_EQ(Value("x"), 2);
  HandleConstant(a, "", "c=");
  EXPECT_EQ(SymbolKind(a, "c"), skUndefined);
  HandleVariable(a, "", "y=, z");
  EXPECT_EQ(SymbolKind(a, "y"), skUndefined);
  EXPECT_EQ(SymbolKind(a, "z"), skVariable);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{128, 128, 128}));

  Clear();
  DefineSymbolList(a, "ext=1", skExternal);
  ASSERT_EQ(ui.Numbers(), (std::vector<int>{127}));
  EXPECT_EQ(ui.diagnostics[0].text, "Too many arguments (external \"ext\")");
  EXPECT_EQ(SymbolKind(a, "ext"), skUndefined);
}

}  // namespace
}  // namespace korax
