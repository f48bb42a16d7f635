// Lookup, dispatch and encoders of the 12-bit and 14-bit cores: statements in, words and
// diagnostic numbers out, on devices set up by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "symbols/Mapper.h"
#include "symbols/Symbols.h"
#include "target/Core12_14.h"
#include "target/Core16.h"
#include "target/CoreOps.h"

namespace korax {
namespace {

// Device limits of a case.
struct Device {
  TCoreFamily core;
  // Highest register address, inclusive. On k14 CLRF 0x7F is silent, while CLRF 0x80 reports 302
  // and still emits a word whose 7-bit field has wrapped to 0.
  int32_t maxRam;
  // Highest program address in words, inclusive. With 0x1FFF a target of 0x1FFF is accepted, and
  // 0x2000 reports 126 and is masked to 0.
  int32_t maxRom;
  uint8_t ramBanks;
};

// 0x3FF gives 1024 words, that is two pages of 512, so a long branch on this device only has bit 5
// of register 3 to vary: LGOTO 0x2A5 sets it (0x5A3) and clears bit 6 (0x4C3).
constexpr Device k12{cfCore12, 0x1F, 0x3FF, 1};
// Needed to exercise both page bits of register 3. LCALL 0x600 is page 3 and sets both (0x5A3,
// 0x5C3); LGOTO 0x4FF is page 2 and clears bit 5 but sets bit 6 (0x4A3, 0x5C3).
constexpr Device k12Big{cfCore12, 0x1F, 0x7FF, 4};  // four program pages
constexpr Device k14{cfCore14, 0x7F, 0x1FFF, 4};

// One assembly wired to a recording front end. Member order matters: frontEnd must come first,
// because a takes its address and words refers into it, and members are built in declaration order
// and destroyed in reverse. Words and diagnostics accumulate over successive Run calls on the same
// fixture.
struct Fixture {
  test::RecordingFrontEnd frontEnd;
  Assembly a{&frontEnd};
  std::vector<uint16_t>& words = frontEnd.words;

  // Sets the device fields directly instead of going through a processor selection, so a test can
  // combine any core with any limits. The temporary Device passed by some tests is read only here,
  // so the reference need not outlive the constructor.
  explicit Fixture(const Device& d, int32_t wordAddress = 0) {
    a.FirstPass = false;
    a.target.CurrentCore = d.core;
    a.target.AddressesPerWord = 1;
    a.device.MaxRam = d.maxRam;
    a.device.MaxRomAddress = d.maxRom;
    a.device.RamBanks = d.ramBanks;
    InstallInstructionTables(a, d.core);
    // The location counter runs in bytes, two per instruction word, while cases give word
    // addresses: 0x7FF becomes 0xFFE. Without the doubling the page comparison behind 306 would
    // see the wrong page.
    a.target.LocationCounter = 2 * wordAddress;
  }

  // Splits "MNEMONIC operands" and dispatches it as the statement dispatcher does:
  // instructions first, then pseudo-instructions. False when the name is neither.
  bool Run(std::string_view statement) {
    // Without a blank, find gives npos; substr(0, npos) is then the whole statement and operands
    // stays empty, which is how "NOP" or "OPTION" arrives.
    size_t blank = statement.find(' ');
    std::string_view name = statement.substr(0, blank);
    std::string_view operands;
    if (blank != std::string_view::npos) {
      operands = statement.substr(blank + 1);
      while (!operands.empty() && operands.front() == ' ') operands.remove_prefix(1);
    }
    // Rows count from 1, so 0 can mean "not found" and serve as the condition. The order decides
    // which table wins: RETURN is an instruction on the 14-bit core (0x0008) but reaches the
    // pseudo table on the 12-bit core, where it gives 0x800 with 227.
    if (int row = FindMnemonic(a, name)) {
      DispatchInstruction(a, row, operands);
      return true;
    }
    if (int row = FindPseudoOp(a, name)) {
      DispatchPseudo(a, row, operands);
      return true;
    }
    return false;
  }
};

struct Case {
  Device device;
  // Address of the first word of the statement. It matters for branches, which compare their own
  // page with that of the target: GOTO 0x0010 at 0x1800 goes from page 3 to page 0 and reports
  // 306, while CALL 0x0805 at 0x800 stays in page 1.
  int32_t wordAddress;
  std::string_view statement;
  // All words in order of emission. LGOTO 0x0805 on the 14-bit core is page 1: bit 3 of register
  // 0x0A is set (0x1400 + 3×0x80 + 0x0A = 0x158A), bit 4 cleared (0x1000 + 4×0x80 + 0x0A =
  // 0x120A), then 0x2800 + 0x005.
  std::vector<uint16_t> words;
  // Compared as a whole, so order and count are part of the expectation; an empty list demands
  // silence. A diagnostic does not suppress the word: CALL 0x150 on the 12-bit core reports 120
  // and still emits 0x900 + 0x50, as the field holds 8 bits.
  std::vector<int> diagnostics;
};

// Expected words are hand-encoded: opcode + d×0x20 / b×0x20 + f on the 12-bit core,
// opcode + d×0x80 / b×0x80 + f on the 14-bit core.
const Case kCases[] = {
    // 14-bit register forms and destinations.
    {k14, 0, "ADDWF 0x20", {0x07A0}, {305}},
    {k14, 0, "ADDWF 0x20,W", {0x0720}, {}},
    {k14, 0, "ADDWF 0xA0,F", {0x07A0}, {302}},
    {k14, 0, "addwf 0x20, w", {0x0720}, {}},
    {k14, 0, "ADDWF 0x20,0", {0x0720}, {}},
    {k14, 0, "ADDWF 0x20,1", {0x07A0}, {}},
    {k14, 0, "MOVF 0x20,2", {0x0820}, {202}},
    {k14, 0, "ADDWF 0xA0", {0x07A0}, {305, 302}},
    {k14, 0, "SWAPF 0x7F,F", {0x0EFF}, {}},
    {k14, 0, "DECFSZ 0x25,F", {0x0BA5}, {}},
    {k14, 0, "MOVWF 0x21", {0x00A1}, {}},
    {k14, 0, "CLRF 0x7F", {0x01FF}, {}},
    {k14, 0, "CLRF 0x80", {0x0180}, {302}},
    // 14-bit literals.
    {k14, 0, "MOVLW -1", {0x30FF}, {}},
    {k14, 0, "MOVLW 0x100", {0x3000}, {202}},
    {k14, 0, "MOVLW #0x12", {0x3012}, {}},
    {k14, 0, "MOVLW 0x12", {0x3012}, {}},
    {k14, 0, "MOVLW -0xFF", {0x3001}, {}},
    {k14, 0, "MOVLW -0x100", {0x3000}, {202}},
    {k14, 0, "ADDLW 0x05", {0x3E05}, {}},
    {k14, 0, "SUBLW 0x10", {0x3C10}, {}},
    {k14, 0, "RETLW 0x41", {0x3441}, {}},
    {k14, 0, "XORLW 0xFF", {0x3AFF}, {}},
    // 14-bit bit forms.
    {k14, 0, "BSF 0x03,5", {0x1683}, {}},
    {k14, 0, "BCF 0x03,5", {0x1283}, {}},
    {k14, 0, "BTFSC 0x03,2", {0x1903}, {}},
    {k14, 0, "BTFSS 0x03,0", {0x1C03}, {}},
    {k14, 0, "BSF 3,8", {0x1403}, {202}},
    {k14, 0, "BCF 0x20", {0x1020}, {128}},
    {k14, 0, "BSF 0xA0,1", {0x14A0}, {302}},
    {k14, 0, "BSF 0xA0,9", {0x14A0}, {302, 202}},  // register first, then the bit
    // 14-bit words without operands; OPTION and TRIS are discouraged there.
    {k14, 0, "NOP", {0x0000}, {}},
    {k14, 0, "CLRW", {0x0103}, {}},
    {k14, 0, "CLRWDT", {0x0064}, {}},
    {k14, 0, "SLEEP", {0x0063}, {}},
    {k14, 0, "RETFIE", {0x0009}, {}},
    {k14, 0, "RETURN", {0x0008}, {}},
    {k14, 0, "OPTION", {0x0062}, {224}},
    {k14, 0, "TRIS 6", {0x0066}, {224}},
    {k14, 0, "TRIS 8", {0x0060}, {224, 126}},
    // 14-bit branches: 11-bit field, pages of 2048 words.
    {k14, 0, "GOTO 0x123", {0x2923}, {}},
    {k14, 0, "CALL 0x7FF", {0x27FF}, {}},
    {k14, 0, "GOTO 0x800", {0x2800}, {306}},
    {k14, 0x800, "CALL 0x0805", {0x2005}, {}},
    {k14, 0x1800, "GOTO 0x0010", {0x2810}, {306}},
    {k14, 0, "GOTO 0x2000", {0x2800}, {126}},
    {k14, 0, "LGOTO 0x0805", {0x158A, 0x120A, 0x2805}, {307}},
    {k14, 0, "LCALL 0x1234", {0x118A, 0x160A, 0x2234}, {307}},
    {k14, 0x1000, "LGOTO 0x0010", {0x118A, 0x120A, 0x2810}, {307}},
    {k14, 0, "LCALL 0x1FFF", {0x158A, 0x160A, 0x27FF}, {307}},
    {k14, 0, "LGOTO 0x2005", {0x118A, 0x120A, 0x2805}, {126, 307}},  // masked to 0x0005
    {k14, 0, "NEGF 0x0C,W", {0x098C, 0x0A0C}, {}},
    {k14, 0, "NEGF 0x0C", {0x098C, 0x0A8C}, {305}},
    {k14, 0, "NEGF 0xA0", {0x09A0, 0x0AA0}, {305, 302}},  // destination first
    // 14-bit pseudo-instructions.
    {k14, 0, "CLRC", {0x1003}, {}},
    {k14, 0, "SETDC", {0x1483}, {}},
    {k14, 0, "SETZ", {0x1503}, {}},
    {k14, 0, "SKPNZ", {0x1903}, {}},
    {k14, 0, "SKPC", {0x1C03}, {}},
    {k14, 0, "HALT", {0x0061}, {}},
    {k14, 0, "MOVFW 0x20", {0x0820}, {}},
    {k14, 0, "TSTF 0x20", {0x08A0}, {}},
    {k14, 0, "ADDCF 0x20,F", {0x1803, 0x0AA0}, {}},
    {k14, 0, "SUBDCF 0x21,W", {0x1883, 0x0321}, {}},
    {k14, 0, "SUBCF 0x21", {0x1803, 0x03A1}, {305}},
    {k14, 0, "B 0x10", {0x2810}, {}},
    {k14, 0, "BZ 0x10", {0x1903, 0x2810}, {}},
    {k14, 0, "BNC 0x10", {0x1C03, 0x2810}, {}},
    {k14, 0, "BNDC 0x10", {0x1C83, 0x2810}, {}},
    // The branch word of BC sits one word after its prefix, here in the next page.
    {k14, 0x7FF, "BC 0x800", {0x1803, 0x2800}, {}},
    {k14, 0x7FF, "BC 0x7F0", {0x1803, 0x2FF0}, {306}},
    {k14, 0, "SETLAT 2", {0x000E}, {}},
    {k14, 0, "SETLAT 4", {0x000C}, {202}},

    // 12-bit register forms: 5-bit field, destination and bit at ×0x20.
    {k12, 0, "ADDWF 0x10", {0x1F0}, {305}},
    {k12, 0, "ADDWF 0x10,W", {0x1D0}, {}},
    {k12, 0, "XORWF 0x1F,F", {0x1BF}, {}},
    {k12, 0, "RLF 0x08,W", {0x348}, {}},
    {k12, 0, "MOVWF 0x20", {0x020}, {302}},
    {k12, 0, "CLRF 0x1F", {0x07F}, {}},
    {k12, 0, "BSF 0x03,5", {0x5A3}, {}},
    {k12, 0, "BTFSS 0x03,2", {0x743}, {}},
    {k12, 0, "BCF 0x06,7", {0x4E6}, {}},
    {k12, 0, "MOVLW -1", {0xCFF}, {}},
    {k12, 0, "IORLW #0x80", {0xD80}, {}},
    {k12, 0, "RETLW 0x55", {0x855}, {}},
    {k12, 0, "OPTION", {0x002}, {}},
    {k12, 0, "CLRW", {0x040}, {}},
    {k12, 0, "TRIS 6", {0x006}, {}},
    {k12, 0, "TRIS 9", {0x009}, {}},
    {k12, 0, "TRIS 4", {0x004}, {126}},
    {k12, 0, "TRIS 0x11", {0x001}, {126}},
    // 12-bit branches: GOTO 9 bits, CALL 8 bits, pages of 512 words.
    {k12, 0x010, "GOTO 0x200", {0xA00}, {306}},
    {k12, 0, "GOTO 0x1FF", {0xBFF}, {}},
    {k12, 0x200, "GOTO 0x3FF", {0xBFF}, {}},
    {k12, 0, "GOTO 0x400", {0xA00}, {126}},
    {k12, 0, "CALL 0x150", {0x950}, {120}},
    {k12, 0, "CALL 0x0FF", {0x9FF}, {}},
    {k12, 0, "CALL 0x200", {0x900}, {306}},
    {k12, 0, "CALL 0x350", {0x950}, {306, 120}},
    {k12, 0, "RETURN", {0x800}, {227}},
    {k12, 0, "NEGF 0x10,F", {0x270, 0x2B0}, {}},
    {k12, 0, "LGOTO 0x2A5", {0x5A3, 0x4C3, 0xAA5}, {307}},
    {k12, 0, "LCALL 0x150", {0x4A3, 0x4C3, 0x950}, {307, 120}},
    // 0x500 is beyond 0x3FF: masked to 0x100 first, then the low-half rule.
    {k12, 0, "LCALL 0x500", {0x4A3, 0x4C3, 0x900}, {126, 307, 120}},
    {k12Big, 0, "LCALL 0x600", {0x5A3, 0x5C3, 0x900}, {307}},
    {k12Big, 0, "LGOTO 0x4FF", {0x4A3, 0x5C3, 0xAFF}, {307}},
    {k12, 0, "SKPC", {0x703}, {}},
    {k12, 0, "CLRZ", {0x443}, {}},
    {k12, 0, "HALT", {0x001}, {}},
    {k12, 0, "TSTF 0x08", {0x228}, {}},
    {k12, 0, "MOVFW 0x08", {0x208}, {}},
    {k12, 0, "ADDCF 0x08,F", {0x603, 0x2A8}, {}},
    {k12, 0, "BNZ 0x10", {0x743, 0xA10}, {}},
    {k12, 0x1FF, "BZ 0x200", {0x643, 0xA00}, {}},
};

TEST(CoreOps12, EncodesStatements) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.statement) + (c.device.core == cfCore12 ? " (12-bit)" : " (14-bit)"));
    // A fresh fixture for each case keeps words, diagnostics and location from leaking into the
    // next one.
    Fixture f(c.device, c.wordAddress);
    // A fatal assertion: an unknown name ends the whole test, so later cases do not run. The two
    // comparisons below only record a failure and let the loop go on.
    ASSERT_TRUE(f.Run(c.statement)) << "not an instruction";
    EXPECT_EQ(f.words, c.words);
    EXPECT_EQ(f.frontEnd.Numbers(), c.diagnostics);
  }
}

// Each word carries the operand that fills its field, under the relocation kind of the
// encoder (or of an operator such as HIGH at the root of the operand); fixed words and the
// prefix of a pseudo-instruction carry none.
TEST(CoreOps12, WordsCarryTheRelocationKindOfTheirOperand) {
  // One kind per emitted word, so the length of the list also checks how many words a statement
  // gives. Diagnostics are left unchecked here; TRIS 6 on the 14-bit core, for one, reports 224.
  struct KindCase {
    Device device;
    std::string_view statement;
    std::vector<TRelocationKind> kinds;
  } const cases[] = {
      {k14, "MOVLW 5", {rkLowByte}},
      {k14, "RETLW HIGH 0x1234", {rkHighByte}},
      {k14, "ADDWF 0x20,F", {rkRegister}},
      {k14, "CLRF 0x20", {rkRegister}},
      {k14, "TSTF 0x20", {rkRegister}},
      {k14, "BSF 0x20,3", {rkRegister}},
      {k14, "CALL 0x10", {rkCall}},
      {k14, "GOTO 0x10", {rkGoto}},
      {k12, "CALL 0x10", {rkCall}},
      {k12, "GOTO 0x10", {rkGoto}},
      {k14, "TRIS 6", {rkTris14}},
      {k12, "TRIS 6", {rkTris12}},
      {k14, "NEGF 0x20,W", {rkRegister, rkRegister}},
      {k14, "LCALL 0x10", {rkNone, rkNone, rkCall}},
      {k12, "LGOTO 0x10", {rkNone, rkNone, rkGoto}},
      {k14, "BZ 0x10", {rkNone, rkGoto}},
      {k14, "CLRW", {rkNone}},
      {k14, "SETLAT 1", {rkNone}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string(c.statement) + (c.device.core == cfCore12 ? " (12-bit)" : " (14-bit)"));
    Fixture f(c.device);
    ASSERT_TRUE(f.Run(c.statement));
    std::vector<TRelocationKind> kinds;
    for (const test::EmittedWord& w : f.frontEnd.emitted) {
      kinds.push_back(w.operand.Kind);
      // None of these statements fills a second operand. For BSF 0x20,3 the register is the
      // operand recorded and the bit number leaves no relocation.
      EXPECT_EQ(w.second.Kind, rkNone);
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST(CoreOps12, SingleLetterDestinationIgnoresSymbols) {
  Fixture f(k14);
  // The values are deliberately the reverse of what the letters mean as destinations. If W and F
  // were evaluated as symbols, the two words would come out swapped, as 0x07A0 and 0x0720.
  DefineSymbol(f.a, "W", skConstant, 1);
  DefineSymbol(f.a, "F", skConstant, 0);
  ASSERT_TRUE(f.Run("ADDWF 0x20,W"));
  ASSERT_TRUE(f.Run("ADDWF 0x20,f"));
  EXPECT_EQ(f.words, (std::vector<uint16_t>{0x0720, 0x07A0}));
  EXPECT_TRUE(f.frontEnd.Numbers().empty());
}

TEST(CoreOps12, DeviceMemoryLimitsComeBeforeTheRangeChecks) {
  Fixture f(k14);
  f.a.maps.MaxRamLimit = 0x4F;
  FillRamMap(f.a);
  // The limit is inclusive: CALL 0x3FF below passes silently and GOTO 0x400 reports 228.
  f.a.maps.MaxRomLimit = 0x3FF;
  ASSERT_TRUE(f.Run("CLRF 0x50"));   // beyond __MAXRAM, inside bank 0
  ASSERT_TRUE(f.Run("CLRF 0xA0"));   // beyond both
  ASSERT_TRUE(f.Run("GOTO 0x400"));  // beyond __MAXROM, inside the device
  ASSERT_TRUE(f.Run("CALL 0x3FF"));
  EXPECT_EQ(f.words, (std::vector<uint16_t>{0x01D0, 0x01A0, 0x2C00, 0x23FF}));
  // CLRF 0x50 gives the first 219 alone, as 0x50 is within the bank's 0x7F. CLRF 0xA0 gives 219
  // and then 302, which fixes the order of the two checks.
  EXPECT_EQ(f.frontEnd.Numbers(), (std::vector<int>{219, 219, 302, 228}));
}

TEST(CoreOps12, NoProcessorSelected) {
  // Tables stay installed when the selection is cleared; dispatch refuses the instruction,
  // but a pseudo-instruction's prefix word has gone out already.
  Fixture f(k14);
  // Lookup works from the installed tables and not from CurrentCore, so Run still finds both names
  // and returns true.
  f.a.target.CurrentCore = cfNone;
  ASSERT_TRUE(f.Run("NOP"));
  EXPECT_TRUE(f.words.empty());
  ASSERT_TRUE(f.Run("BZ 0x10"));
  EXPECT_EQ(f.words, (std::vector<uint16_t>{0x1903}));
  // One 131 comes from NOP and one from the branch half of BZ, whose prefix does not pass through
  // the same refusal.
  EXPECT_EQ(f.frontEnd.Numbers(), (std::vector<int>{131, 131}));
}

// Row is deduced from the argument, so the table functions must return a std::span of const rows;
// an array or vector would not convert here. The assembly must have the tables of the same core
// installed, since find searches those and not rows.
template <typename Row>
void ExpectSortedAndFound(std::span<const Row> rows, int (*find)(const Assembly&, std::string_view),
                          const Assembly& a) {
  // The strict comparison also rejects duplicate names. Starting at 1 keeps i - 1 in range and
  // lets an empty table pass.
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_LT(rows[i - 1].Name, rows[i].Name) << "row " << i + 1 << " out of order";
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(find(a, rows[i].Name), static_cast<int>(i + 1)) << rows[i].Name;
}

TEST(CoreOps12, TablesSortedInByteOrder) {
  // An assembly holds one set of tables at a time, hence one fixture per core.
  Fixture f12(k12), f14(k14);
  ExpectSortedAndFound(Core12Table(), FindMnemonic, f12.a);
  ExpectSortedAndFound(Core12PseudoTable(), FindPseudoOp, f12.a);
  ExpectSortedAndFound(Core14Table(), FindMnemonic, f14.a);
  ExpectSortedAndFound(Core14PseudoTable(), FindPseudoOp, f14.a);
}

TEST(CoreOps12, Lookup) {
  Fixture f12(k12), f14(k14);
  // Lookup ignores case but needs the full name: a missing last letter, an extra one, an empty
  // name and an overlong one all give 0.
  EXPECT_NE(FindMnemonic(f14.a, "movlw"), 0);
  EXPECT_NE(FindMnemonic(f14.a, "MovLw"), 0);
  EXPECT_EQ(FindMnemonic(f14.a, "MOVL"), 0);
  EXPECT_EQ(FindMnemonic(f14.a, "MOVLWX"), 0);
  EXPECT_EQ(FindMnemonic(f14.a, ""), 0);
  EXPECT_EQ(FindMnemonic(f14.a, "ADDWFADDWFADDWF"), 0);
  EXPECT_EQ(FindMnemonic(f12.a, "ADDLW"), 0);  // no such instruction on the 12-bit core
  EXPECT_EQ(FindMnemonic(f12.a, "RETURN"), 0);
  EXPECT_NE(FindPseudoOp(f12.a, "return"), 0);
  EXPECT_EQ(FindPseudoOp(f12.a, "SETLAT"), 0);
  EXPECT_NE(FindPseudoOp(f14.a, "SETLAT"), 0);
  EXPECT_EQ(FindPseudoOp(f14.a, "RETURN"), 0);

  // Before any selection, and on the memory devices, nothing is an instruction.
  Fixture none({cfNone, 0, 0, 0});
  EXPECT_EQ(FindMnemonic(none.a, "NOP"), 0);
  EXPECT_EQ(FindPseudoOp(none.a, "CLRC"), 0);
  Fixture memory({cfMemory8, 0, 0x7F, 0});
  EXPECT_EQ(FindMnemonic(memory.a, "NOP"), 0);
  EXPECT_EQ(FindPseudoOp(memory.a, "CLRC"), 0);
}

TEST(CoreOps12, ExtendedOnlyRowsNeedExtendedMode) {
  // Kept in the same byte order as the real tables, with the extended-only row first so that
  // hiding it could disturb the numbering of the next. Declared before the fixture, which only
  // points at the rows.
  constexpr TOpcodeInfo kRows[] = {
      {"ADDFSR", 0xE800, EncodeNone, kOperandsRequired, true},
      {"NOP", 0x0000, EncodeNone, kOperandsNone, false},
  };
  Fixture f(k14);
  f.a.isa.Opcodes = kRows;
  // The table is a bare pointer, so the count has to be replaced with it; the old count would let
  // lookup run past these two rows.
  f.a.isa.OpcodeCount = 2;
  // Only the value 1 turns the mode on; 2 behaves like 0. NOP stays row 2 while row 1 is hidden,
  // because hidden rows still count.
  for (uint8_t mode : {uint8_t{0}, uint8_t{2}}) {
    f.a.target.ExtendedMode = mode;
    EXPECT_EQ(FindMnemonic(f.a, "ADDFSR"), 0) << "mode " << int(mode);
    EXPECT_EQ(FindMnemonic(f.a, "NOP"), 2);
  }
  f.a.target.ExtendedMode = 1;
  EXPECT_EQ(FindMnemonic(f.a, "ADDFSR"), 1);
}

TEST(CoreOps12, InstallsTablesPerCore) {
  // One assembly is reused throughout, so each install must overwrite what the last one left.
  // Comparing data() checks that the very same table is installed, not an equal copy.
  Assembly a;
  InstallInstructionTables(a, cfCore12);
  EXPECT_EQ(a.isa.Opcodes, Core12Table().data());
  EXPECT_EQ(a.isa.Pseudos, Core12PseudoTable().data());
  InstallInstructionTables(a, cfCore14);
  EXPECT_EQ(a.isa.Opcodes, Core14Table().data());
  EXPECT_EQ(a.isa.Pseudos, Core14PseudoTable().data());
  InstallInstructionTables(a, cfCore16);
  EXPECT_EQ(a.isa.Opcodes, Core16Table().data());
  EXPECT_EQ(a.isa.OpcodeCount, static_cast<int>(Core16Table().size()));
  // The 14-bit pseudo table was installed just before, so a zero here shows that its count was
  // cleared.
  EXPECT_EQ(a.isa.PseudoCount, 0);
  InstallInstructionTables(a, cfCore16Enhanced);
  EXPECT_EQ(a.isa.Opcodes, Core16EnhancedTable().data());
  EXPECT_EQ(a.isa.PseudoCount, 0);
  InstallInstructionTables(a, cfMemory16);
  // Likewise, the enhanced core's rows must no longer be reachable once a memory device is chosen.
  EXPECT_EQ(a.isa.OpcodeCount, 0);
  EXPECT_EQ(a.isa.PseudoCount, 0);
}

TEST(CoreOps12, ParseDestination) {
  Fixture f(k14);
  EXPECT_EQ(ParseDestination(f.a, ""), 1);
  EXPECT_EQ(ParseDestination(f.a, "w"), 0);
  EXPECT_EQ(ParseDestination(f.a, "F"), 1);
  EXPECT_EQ(ParseDestination(f.a, "3"), 1);
  // The empty operand gives 305 and defaults to 1; "3" gives 202 and keeps its low bit, 1, just as
  // MOVF 0x20,2 above keeps 0. The letters add nothing.
  EXPECT_EQ(f.frontEnd.Numbers(), (std::vector<int>{305, 202}));

  // The enhanced 16-bit core takes a missing destination silently.
  Fixture e({cfCore16Enhanced, 0xFF, 0x1FFFFF, 16});
  EXPECT_EQ(ParseDestination(e.a, ""), 1);
  EXPECT_TRUE(e.frontEnd.Numbers().empty());
}

}  // namespace
}  // namespace korax
