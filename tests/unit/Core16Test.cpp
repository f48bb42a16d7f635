// Instruction tables and encoders of the 16-bit cores: statements in, words and diagnostic
// numbers out, on devices set up by hand; the table order and sets; LIST P= and PE=.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "directives/ListCtl.h"
#include "target/Core16.h"
#include "target/CoreOps.h"

namespace korax {
namespace {

// Runs single statements through the instruction encoders of the 16-bit cores and compares the
// emitted words and diagnostic numbers with tables. A Device holds the settings a row needs;
// Fixture copies them into an Assembly, installs the core's instruction table and places the
// location counter, and its Run looks up the mnemonic and dispatches the row found. CheckCase
// makes a new Fixture per statement, so rows do not influence one another. Further tests look at
// relocation kinds, at the contents and order of the tables, and at how the processor options of
// LIST change extended mode.
struct Device {
  TCoreFamily core;
  uint8_t extendedMode;  // 0 unset, 1 on, 2 off
  uint8_t accessSplit;   // enhanced core only
  int32_t maxRom;
  bool lfsrNotice = false;
};

constexpr Device k16{cfCore16, 0, 0, 0xFFFF};
// Differs from the device above in its ROM limit alone, so that a GOTO within the same page can
// still lie beyond the ROM.
constexpr Device k16Small{cfCore16, 0, 0, 0x0FFF};
// This device and the next differ in the last address of the low access range, which moves the
// point where a register needs the bank bit.
constexpr Device kE7F{cfCore16Enhanced, 0, 0x7F, 0x1FFFF};
constexpr Device kE5F{cfCore16Enhanced, 0, 0x5F, 0x1FFFF};
constexpr Device kE7FExt{cfCore16Enhanced, 1, 0x7F, 0x1FFFF};
constexpr Device kE5FExt{cfCore16Enhanced, 1, 0x5F, 0x1FFFF};
// Has the notice switched on, which makes LFSR add messages 314 and 315 while still emitting its
// usual words.
constexpr Device kENotice{cfCore16Enhanced, 0, 0x5F, 0x1FFFF, true};

struct Fixture {
  test::RecordingFrontEnd frontEnd;
  Assembly a{&frontEnd};
  std::vector<uint16_t>& words = frontEnd.words;

  // address: word address on the 16-bit core, byte address on the enhanced core.
  explicit Fixture(const Device& d, int32_t address = 0) {
    const bool enhanced = d.core == cfCore16Enhanced;
    // Words and messages are checked as pass 2 gives them, so no pass 1 is run and symbols defined
    // further down cannot be used in a statement.
    a.FirstPass = false;
    a.target.CurrentCore = d.core;
    a.target.ExtendedMode = d.extendedMode;
    a.target.AddressesPerWord = enhanced ? 2 : 1;
    a.device.MaxRam = 0xFF;
    a.device.MaxRomAddress = d.maxRom;
    a.device.AccessSplit = d.accessSplit;
    // Start of the upper access range, derived from the split: 0x7F + 0xF01 = 0xF80 and 0x5F +
    // 0xF01 = 0xF60. That is why MOVF 0xF7F sets the bank bit on the first device and MOVF 0xF60
    // does not on the second.
    a.device.AccessSfrStart = enhanced ? d.accessSplit + 0xF01 : 0;
    a.device.LfsrNotice = d.lfsrNotice;
    // The core and the extended mode are set before this, as the mnemonics that can be found
    // depend on both; the MnemonicSets test shows it.
    InstallInstructionTables(a, d.core);
    // The counter runs at twice the word address on the 16-bit core, so word address 0x0100 is
    // stored as 0x200. The enhanced core already gives a byte address.
    a.target.LocationCounter = enhanced ? address : 2 * address;
  }

  // Splits "MNEMONIC operands" and dispatches it; false when the name is no instruction.
  bool Run(std::string_view statement) {
    const size_t blank = statement.find(' ');
    // Without a blank the position is npos, which makes the whole statement the name and leaves
    // the operands empty, as for RETURN.
    const std::string_view name = statement.substr(0, blank);
    std::string_view operands;
    if (blank != std::string_view::npos) {
      operands = statement.substr(blank + 1);
      while (!operands.empty() && operands.front() == ' ') operands.remove_prefix(1);
    }
    const int row = FindMnemonic(a, name);
    // Row 0 means not found. Nothing is dispatched then, and callers assert on the result so that
    // a misspelt mnemonic is not taken for an encoder that emits nothing.
    if (row == 0) return false;
    DispatchInstruction(a, row, operands);
    return true;
  }
};

struct Case {
  Device device;
  // Counted in words for the 16-bit core and in bytes for the enhanced core, as Fixture expects
  // it.
  int32_t address;
  std::string_view statement;
  std::vector<uint16_t> words;
  // Numbers in the order reported. It matters for rows such as MOVSF 0x05, where the operand count
  // is reported before the missing bracket.
  std::vector<int> diagnostics;
};

// 16-bit core words: op + d×0x100 / b×0x100 + f; table ops add t×0x200 + i×0x100;
// MOVFP/MOVPF add p×0x100; CALL/GOTO keep 13 bits of the target.
const Case k16Cases[] = {
    {k16, 0, "MOVFP 0x20, 0x05", {0x6520}, {}},
    {k16, 0, "MOVFP #0x20, 0x05", {0x6520}, {}},
    {k16, 0, "MOVPF 0x05, 0x20", {0x4520}, {}},
    {k16, 0, "MOVFP 0x20, 0x25", {0x6520}, {302}},  // port beyond 31, masked to 0x05
    {k16, 0, "MOVFP 0x20", {0x6020}, {128}},
    {k16, 0, "MOVPF 0x05", {0x4500}, {128}},
    {k16, 0x0100, "CALL 0x2000", {0xE000}, {126}},  // another 8 K page
    {k16, 0x0100, "CALL 0x0123", {0xE123}, {}},
    {k16, 0x2100, "GOTO 0x3456", {0xD456}, {}},  // same page, low 13 bits kept
    {k16Small, 0, "GOTO 0x1800", {0xC800}, {126}},  // beyond MaxRom 0xFFF, masked
    {k16, 0, "ADDWF 0x20", {0x0F20}, {305}},
    {k16, 0, "ADDWF 0x20,W", {0x0E20}, {}},
    {k16, 0, "DAW 0x20,F", {0x2F20}, {}},
    {k16, 0, "RLNCF 0x121,W", {0x2221}, {302}},
    {k16, 0, "MOVWF #0x21", {0x0121}, {}},
    {k16, 0, "MOVWF 0x121", {0x0121}, {302}},
    {k16, 0, "CPFSEQ 0x0A", {0x310A}, {}},
    {k16, 0, "MULWF 0x10", {0x3410}, {}},
    {k16, 0, "BSF 0x30,7", {0x8730}, {}},
    {k16, 0, "BTFSS 0x30,8", {0x9030}, {202}},
    {k16, 0, "BCF 0x30", {0x8830}, {128}},
    {k16, 0, "TABLRD 1,1,0x40", {0xAB40}, {}},
    {k16, 0, "TABLWT 0,1,0x40", {0xAD40}, {}},
    {k16, 0, "TABLRD 2,0,0x40", {0xA840}, {202}},
    {k16, 0, "TABLRD 1", {0xAA00}, {128}},
    {k16, 0, "TABLRD 1,0", {0xAA00}, {128}},
    {k16, 0, "TLRD 1,0x40", {0xA240}, {}},
    {k16, 0, "TLWT 0,0x41", {0xA441}, {}},
    {k16, 0, "TLWT 1", {0xA600}, {128}},
    {k16, 0, "LCALL 0x1234", {0xB734}, {}},
    {k16, 0, "LCALL 0x12345", {0xB745}, {126}},
    {k16, 0, "MOVLB 5", {0xB805}, {}},
    {k16, 0, "MOVLB #0x10", {0xB800}, {202}},
    {k16, 0, "MOVLR 3", {0xBA30}, {}},
    {k16, 0, "MOVLR 0x13", {0xBA30}, {202}},
    {k16, 0, "MOVLW #0x12", {0xB012}, {}},
    {k16, 0, "MULLW 0x100", {0xBC00}, {202}},
    {k16, 0, "RETURN", {0x0002}, {}},
    {k16, 0, "CLRWDT", {0x0004}, {}},
};

// Enhanced core: register forms op + d×0x200 + a×0x100 + f (b×0x200 for bits); branch
// offsets are target/2 − location/2 − 1; GOTO/CALL use the word address target/2.
const Case kEnhancedCases[] = {
    // Access bank outside extended mode.
    {kE7F, 0, "MOVF 0x20,W", {0x5020}, {}},
    {kE7F, 0, "MOVF 0x120,W", {0x5120}, {}},
    {kE7F, 0, "MOVF 0xF81,W", {0x5081}, {}},
    {kE7F, 0, "MOVF 0xF7F,W", {0x517F}, {}},
    {kE7F, 0, "MOVF 0x20", {0x5220}, {}},  // default destination, no message here
    {kE7F, 0, "MOVF 0x20,F,1", {0x5320}, {}},
    {kE7F, 0, "MOVF 0x20,W,2", {0x5020}, {202}},
    {kE7F, 0, "ADDWF 0x7F,F", {0x267F}, {}},
    {kE7F, 0, "ADDWF 0x80,F", {0x2780}, {}},
    {kE5F, 0, "MOVF 0x5F,W", {0x505F}, {}},
    {kE5F, 0, "MOVF 0x60,W", {0x5160}, {}},
    {kE5F, 0, "MOVF 0xF60,W", {0x5060}, {}},
    {kE7F, 0, "CLRF 0x20", {0x6A20}, {}},
    {kE7F, 0, "CLRF 0x20,1", {0x6B20}, {}},
    {kE7F, 0, "MOVWF 0xFE8", {0x6EE8}, {}},
    {kE7F, 0, "BSF 0x20,3", {0x8620}, {}},
    {kE7F, 0, "BCF 0xF81,0,0", {0x9081}, {}},
    {kE7F, 0, "BTG 0x120,7", {0x7F20}, {}},
    {kE7F, 0, "BSF 0x20,9", {0x8220}, {202}},
    {kE7F, 0, "BSF 0x20", {0x8020}, {128}},
    // Extended mode: 0x00..0x5F are index offsets, written in brackets.
    {kE7FExt, 0, "MOVF 0x20,W", {0x5120}, {}},
    {kE7FExt, 0, "MOVF 0x60,W", {0x5060}, {}},
    {kE7FExt, 0, "MOVF 0xF81,W", {0x5081}, {}},
    {kE7FExt, 0, "MOVF 0x20,W,1", {0x5120}, {}},
    {kE7FExt, 0, "MOVF 0x20,W,0", {0x5020}, {171}},
    {kE7FExt, 0, "MOVF 0x120,W,0", {0x5020}, {171}},  // low byte 0x20
    {kE7FExt, 0, "MOVF [0x20],W", {0x5020}, {}},
    {kE7FExt, 0, "MOVF [0x5F]", {0x525F}, {}},
    {kE7FExt, 0, "MOVF [0x60],W", {0x5060}, {126}},
    {kE7FExt, 0, "MOVF [0x20],W,0", {0x5020}, {169}},
    {kE7FExt, 0, "MOVF 0x20],W", {0x5020}, {166}},
    {kE7FExt, 0, "MOVF [0x20,W", {0x5020}, {167}},
    {kE7FExt, 0, "CLRF [0x10]", {0x6A10}, {}},
    {kE7FExt, 0, "BSF [0x10],2", {0x8410}, {}},
    {kE7FExt, 0, "BSF [0x10],2,0", {0x8410}, {169}},
    {kE5FExt, 0, "MOVF 0x60,W", {0x5160}, {}},
    // Relative branches.
    {kE7F, 0x100, "BRA $", {0xD7FF}, {}},
    {kE7F, 0x100, "BZ 0x102", {0xE000}, {}},
    {kE7F, 0x100, "BZ 0x100", {0xE0FF}, {}},
    {kE7F, 0x100, "BNZ 0x182", {0xE140}, {}},
    {kE7F, 0x100, "BOV 0x2", {0xE480}, {}},   // offset -128
    {kE7F, 0x100, "BC 0x202", {0xE200}, {126}},  // offset 128
    {kE7F, 0x100, "BN 0x0", {0xE67F}, {126}},    // offset -129
    {kE7F, 0x100, "BRA 0x101", {0xD7FF}, {226}},
    {kE7F, 0x100, "RCALL 0x900", {0xDBFF}, {}},  // offset 1023
    {kE7F, 0x100, "RCALL 0x902", {0xD800}, {126}},
    {kE7F, 0x800, "BRA 0x0", {0xD3FF}, {126}},   // offset -1025
    // Long branches and returns.
    {kE7F, 0, "GOTO 0x1235", {0xEF1A, 0xF009}, {226}},
    {kE7F, 0, "GOTO 0x12344", {0xEFA2, 0xF091}, {}},
    {kE7F, 0, "GOTO 0x20000", {0xEF00, 0xF000}, {126}},
    {kE7F, 0, "CALL 0x0100", {0xEC80, 0xF000}, {}},
    {kE7F, 0, "CALL 0x0100,1", {0xED80, 0xF000}, {}},
    {kE7F, 0, "CALL 0x0100,2", {0xEC80, 0xF000}, {202}},
    {kE7F, 0, "RETURN", {0x0012}, {}},
    {kE7F, 0, "RETURN 1", {0x0013}, {}},
    {kE7F, 0, "RETFIE", {0x0010}, {}},
    {kE7F, 0, "RETFIE 1", {0x0011}, {}},
    // Moves, FSR loads and table operations.
    {kE7F, 0, "MOVFF 0x123, 0x456", {0xC123, 0xF456}, {}},
    {kE7F, 0, "MOVFF 0x010, 0xFF9", {0xC010}, {172}},
    {kE7F, 0, "MOVFF 0x010, 0xFFC", {0xC010, 0xFFFC}, {}},
    {kE7F, 0, "MOVFF 0x010, 0xFFD", {0xC010}, {172}},
    {kE7F, 0, "MOVFF 0x010", {0xC010, 0xF000}, {128}},
    {kE7F, 0, "MOVFF 0x1000, 0x20", {0xC000, 0xF020}, {302}},
    {kE7F, 0, "LFSR 2, 0x1AB", {0xEE21, 0xF0AB}, {}},
    {kE7F, 0, "LFSR 3, 0x1AB", {0xEE31, 0xF0AB}, {126}},
    {kE7F, 0, "LFSR 0, 0x1000", {0xEE00, 0xF000}, {126}},
    {kE7F, 0, "LFSR 1", {0xEE10, 0xF000}, {128}},
    {kENotice, 0, "LFSR 0, 0x100", {0xEE01, 0xF000}, {314, 315}},
    {kE7F, 0, "SCNSTART_LFSR 1, code", {0xEE10, 0xF000}, {147}},
    {kE7F, 0, "SCNEND_LFSR 2, data", {0xEE20, 0xF000}, {147}},
    {kE7F, 0, "TBLRD *", {0x0008}, {}},
    {kE7F, 0, "TBLRD *+", {0x0009}, {}},
    {kE7F, 0, "TBLRD *-", {0x000A}, {}},
    {kE7F, 0, "TBLWT +*", {0x000F}, {}},
    {kE7F, 0, "TBLWT *+1", {0x000C}, {124}},
    {kE7F, 0, "MOVLB 0x0F", {0x010F}, {}},
    {kE7F, 0, "MULLW 0xFF", {0x0DFF}, {}},
    {kE7F, 0, "DAW", {0x0007}, {}},
    {kE7F, 0, "RESET", {0x00FF}, {}},
    // Instructions of extended mode.
    {kE5FExt, 0, "ADDFSR 2, 0x3F", {0xE8BF}, {}},
    {kE5FExt, 0, "SUBFSR 1, 0x40", {0xE940}, {126}},
    {kE5FExt, 0, "ADDFSR 3, 1", {0xE8C1}, {126}},
    {kE5FExt, 0, "ADDFSR 1", {0xE840}, {128}},
    {kE5FExt, 0, "ADDULNK 5", {0xE8C5}, {}},
    {kE5FExt, 0, "SUBULNK 0x40", {0xE9C0}, {126}},
    {kE5FExt, 0, "MOVSF [0x05], 0x123", {0xEB05, 0xF123}, {}},
    {kE5FExt, 0, "MOVSF 0x05, 0x123", {0xEB05, 0xF123}, {168}},
    {kE5FExt, 0, "MOVSF [0x05, 0x123", {0xEB05, 0xF123}, {167}},
    {kE5FExt, 0, "MOVSF [0x80], 0x123", {0xEB00, 0xF123}, {126}},
    {kE5FExt, 0, "MOVSF [0x05], 0xFFD", {0xEB05, 0xFFFD}, {172}},
    {kE5FExt, 0, "MOVSF [0x05], 0xFFC", {0xEB05, 0xFFFC}, {}},
    {kE5FExt, 0, "MOVSF [0x05]", {0xEB05, 0xF000}, {128}},
    {kE5FExt, 0, "MOVSF 0x05", {0xEB05, 0xF000}, {128, 168}},  // operand count first
    {kE5FExt, 0, "MOVSS [0x05], [0x06]", {0xEB85, 0xF006}, {}},
    {kE5FExt, 0, "MOVSS [0x05], 0x06", {0xEB85, 0xF006}, {168}},
    {kE5FExt, 0, "MOVSS 0x05], [0x06]", {0xEB85, 0xF006}, {166}},
    {kE5FExt, 0, "MOVSS [1], [2], [3]", {0xEB81, 0xF002}, {108}},
    {kE5FExt, 0, "MOVSS [1]", {0xEB81, 0xF000}, {128}},
    {kE5FExt, 0, "MOVSS 1", {0xEB81, 0xF000}, {128, 168}},
    {kE5FExt, 0, "MOVSS 1, [2], [3]", {0xEB81, 0xF002}, {108, 168}},
    {kE5FExt, 0, "MOVFX 0x123", {0xF123}, {}},
    {kE5FExt, 0, "PUSHL 0x42", {0xEA42}, {}},
    {kE5FExt, 0, "CALLW", {0x0014}, {}},
};

// The assertion leaves this function and not the calling loop, so the remaining rows still run
// after an unknown mnemonic. The trace names the statement that failed.
void CheckCase(const Case& c) {
  SCOPED_TRACE(std::string(c.statement));
  Fixture f(c.device, c.address);
  ASSERT_TRUE(f.Run(c.statement));
  EXPECT_EQ(f.words, c.words);
  EXPECT_EQ(f.frontEnd.Numbers(), c.diagnostics);
}

// An operand that does not fit is reported and its low bits are still encoded, so the word count
// stays the same. TABLRD 1,1,0x40 gives 0xA800 + 0x200 + 0x100 + 0x40 = 0xAB40. GOTO 0x3456 from
// 0x2100 keeps the low 13 bits, 0x1456, and becomes 0xD456. CALL 0x2000 from 0x0100 crosses into
// another page, and its low 13 bits are zero.
TEST(Core16Encoders, Core16Statements) {
  for (const Case& c : k16Cases) CheckCase(c);
}

// BNZ 0x182 at 0x100 has offset 0xC1 - 0x80 - 1 = 0x40. An odd target is reported and rounded
// down, so BRA 0x101 encodes like BRA 0x100. In extended mode MOVF [0x20],W leaves the bank bit
// clear, while a plain 0x20 sets it. MOVFF to a refused destination stops after its first word,
// whereas MOVSF still emits both.
TEST(Core16Encoders, EnhancedStatements) {
  for (const Case& c : kEnhancedCases) CheckCase(c);
}

// Each word carries the operands that fill its fields under the encoder's relocation kinds;
// the second word of a two-word instruction takes its operand under the second kind.
TEST(Core16Encoders, WordsCarryTheRelocationKindsOfTheirOperands) {
  using Kinds = std::pair<TRelocationKind, TRelocationKind>;  // operand, second
  // The list holds one pair per emitted word, so its length also checks the word count. In a pair
  // the second kind is used where one word takes two relocatable operands, as in MOVFP with a
  // register and a port; the other rows leave it at rkNone.
  struct KindCase {
    Device device;
    std::string_view statement;
    std::vector<Kinds> words;
  } const cases[] = {
      {k16, "MOVLW 5", {{rkLowByte, rkNone}}},
      {k16, "ADDWF 0x20,F", {{rkRegister, rkNone}}},
      {k16, "BSF 0x20,3", {{rkRegister, rkNone}}},
      {k16, "TABLRD 1,0,0x20", {{rkRegister, rkNone}}},
      {k16, "TLRD 1,0x20", {{rkRegister, rkNone}}},
      {k16, "MOVFP 0x20, 0x05", {{rkRegister, rkPeripheral}}},
      {k16, "MOVPF 0x05, 0x20", {{rkRegister, rkPeripheral}}},
      {k16, "MOVLB 3", {{rkMovlb, rkNone}}},
      {k16, "MOVLR 3", {{rkMovlr, rkNone}}},
      {k16, "LCALL 0x100", {{rkLowByte, rkNone}}},
      {k16, "CALL 0x10", {{rkCall, rkNone}}},
      {k16, "GOTO 0x10", {{rkGoto, rkNone}}},
      {kE7F, "MOVWF 0x20", {{rkRegister, rkNone}}},
      {kE7F, "ADDWF 0x20,W,1", {{rkRegister, rkNone}}},
      {kE7F, "BTG 0x20,3", {{rkRegister, rkNone}}},
      {kE7F, "MOVLW UPPER 0x12345", {{rkUpperByte, rkNone}}},
      {kE7F, "MOVLB 3", {{rkMovlb, rkNone}}},
      {kE7F, "BZ 0x10", {{rkConditionalBranch, rkNone}}},
      {kE7F, "BRA 0x10", {{rkRelativeBranch, rkNone}}},
      {kE7F, "GOTO 0x100", {{rkGoto, rkNone}, {rkLongTargetHigh, rkNone}}},
      {kE7F, "CALL 0x100, 1", {{rkCall, rkNone}, {rkLongTargetHigh, rkNone}}},
      {kE7F, "LFSR 1, 0x123", {{rkLfsrHigh, rkNone}, {rkLfsrLow, rkNone}}},
      {kE7F, "MOVFF 0x10, 0x20", {{rkMoveSource, rkNone}, {rkMoveDestination, rkNone}}},
      {kE7F, "SCNSTART_LFSR 1, sec", {{rkLfsrHigh, rkNone}, {rkLfsrLow, rkNone}}},
      {kE7F, "SCNEND_LFSR 1, sec", {{rkSectionEndLfsrHigh, rkNone}, {rkSectionEndLfsrLow, rkNone}}},
      {kE7F, "RETURN 1", {{rkNone, rkNone}}},
      {kE7FExt, "MOVSF [2], 0x20", {{rkLowByte, rkNone}, {rkMoveDestination, rkNone}}},
      {kE7FExt, "MOVSS [1], [2]", {{rkLowByte, rkNone}, {rkLowByte, rkNone}}},
      {kE7FExt, "MOVFX 0x123", {{rkMoveSource, rkNone}}},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string(c.statement));
    // Built at address 0, which the branch rows rely on to keep 0x10 within reach.
    Fixture f(c.device);
    ASSERT_TRUE(f.Run(c.statement));
    std::vector<Kinds> words;
    // Keeps the kinds alone; the encoded values are the business of the statement tables above.
    for (const test::EmittedWord& w : f.frontEnd.emitted) words.emplace_back(w.operand.Kind, w.second.Kind);
    EXPECT_EQ(words, c.words);
  }
}

// The second word of GOTO holds the target's high bits; its operand is the target's.
TEST(Core16Encoders, SecondWordCarriesTheFirstWordsOperand) {
  // 0x12346 / 2 = 0x91A3. The first word takes the low byte 0xA3 and the second the remaining
  // 0x91, yet both must carry the full word address, because a relocation of either half needs the
  // whole target.
  Fixture f(kE7F);
  ASSERT_TRUE(f.Run("GOTO 0x12346"));
  // Must hold before the two entries are read by index.
  ASSERT_EQ(f.frontEnd.emitted.size(), 2u);
  EXPECT_EQ(f.frontEnd.emitted[0].operand.Value, 0x91A3);  // the word address
  EXPECT_EQ(f.frontEnd.emitted[1].operand.Value, 0x91A3);
  EXPECT_EQ(f.words, (std::vector<uint16_t>{0xEFA3, 0xF091}));
}

TEST(Core16Encoders, ErrorDetails) {
  {
    Fixture f(k16, 0x0100);
    ASSERT_TRUE(f.Run("CALL 0x2000"));
    ASSERT_EQ(f.frontEnd.diagnostics.size(), 1u);
    // These checks search for the detail inside the message instead of comparing the full text, so
    // the wording around it may change. Here the detail is the target, in hex.
    EXPECT_NE(f.frontEnd.diagnostics[0].text.find("0x2000"), std::string::npos);
  }
  {
    Fixture f(kE7F);
    ASSERT_TRUE(f.Run("SCNEND_LFSR 0, data"));
    ASSERT_EQ(f.frontEnd.diagnostics.size(), 1u);
    // The same number 147 serves SCNSTART_LFSR and SCNEND_LFSR, so the text has to name the one
    // that was used.
    EXPECT_NE(f.frontEnd.diagnostics[0].text.find("SCNEND_LFSR"), std::string::npos);
  }
  {
    Fixture f(kE7F);
    // Not one of the four table pointer forms. The message must quote the whole operand, not just
    // the part that could be read.
    ASSERT_TRUE(f.Run("TBLRD +*+"));
    ASSERT_EQ(f.frontEnd.diagnostics.size(), 1u);
    EXPECT_NE(f.frontEnd.diagnostics[0].text.find("+*+"), std::string::npos);
  }
}

// Which mnemonics each core and mode knows.
TEST(Core16Tables, MnemonicSets) {
  struct Lookup {
    Device device;
    std::string_view name;
    bool found;
  };
  // The basic core lacks three mnemonics but keeps MOVPF. Extended instructions are found in mode
  // 1 and hidden both when the mode is unset and when it is switched off with 2. The lower-case
  // callw shows that lookup ignores case, and TABLRD belongs to the other core's table.
  const Lookup lookups[] = {
      {{cfCore16Basic, 0, 0, 0xFFFF}, "MOVLR", false},
      {{cfCore16Basic, 0, 0, 0xFFFF}, "MULLW", false},
      {{cfCore16Basic, 0, 0, 0xFFFF}, "MULWF", false},
      {{cfCore16Basic, 0, 0, 0xFFFF}, "MOVPF", true},
      {k16, "MOVLR", true},
      {k16, "MULWF", true},
      {k16, "BRA", false},
      {kE5F, "ADDFSR", false},
      {{cfCore16Enhanced, 2, 0x5F, 0x1FFFF}, "MOVSS", false},
      {kE5F, "CALLW", false},
      {kE5FExt, "ADDFSR", true},
      {kE5FExt, "callw", true},
      {kE5F, "SCNSTART_LFSR", true},
      {kE5F, "TABLRD", false},
  };
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(std::string(l.name));
    // A new Fixture per row, because the installed table belongs to one core and mode.
    Fixture f(l.device);
    EXPECT_EQ(FindMnemonic(f.a, l.name) != 0, l.found);
  }
}

// Equal neighbours count as sorted, so a name entered twice is not caught here; an empty table
// passes as well.
bool SortedByName(std::span<const TOpcodeInfo> table) {
  return std::is_sorted(table.begin(), table.end(), [](const TOpcodeInfo& x, const TOpcodeInfo& y) {
    return x.Name < y.Name;  // string_view compares bytes
  });
}

// A row out of byte order can be missed by a binary search even though it is in the table, and
// lookups of other names may go on working.
TEST(Core16Tables, SortedForBinarySearch) {
  EXPECT_TRUE(SortedByName(Core16BasicTable()));
  EXPECT_TRUE(SortedByName(Core16Table()));
  EXPECT_TRUE(SortedByName(Core16EnhancedTable()));
}

TEST(Core16Tables, BasicSetIsTheFullSetWithoutThreeRows) {
  // Built from the full table in its own order, so the comparison covers order as well as
  // membership. It compares names alone; opcodes could differ unnoticed.
  std::vector<std::string_view> expected;
  for (const TOpcodeInfo& row : Core16Table())
    if (row.Name != "MOVLR" && row.Name != "MULLW" && row.Name != "MULWF")
      expected.push_back(row.Name);
  std::vector<std::string_view> basic;
  for (const TOpcodeInfo& row : Core16BasicTable()) basic.push_back(row.Name);
  EXPECT_EQ(basic, expected);
  // Adding or removing an instruction means changing these totals on purpose. They also catch a
  // row lost from both tables at once, which the comparison above would not see.
  EXPECT_EQ(Core16Table().size(), 59u);
  EXPECT_EQ(Core16EnhancedTable().size(), 85u);
}

TEST(Core16Tables, ExtendedOnlyRows) {
  std::vector<std::string_view> extended;
  for (const TOpcodeInfo& row : Core16EnhancedTable())
    if (row.ExtendedOnly) extended.push_back(row.Name);
  // Listed in table order, which is sorted by name, so a new extended instruction belongs at its
  // sorted place and not at the end.
  const std::vector<std::string_view> expected = {"ADDFSR", "ADDULNK", "CALLW",   "EMULDIS",
                                                  "EMULEN", "MOVFX",   "MOVSF",   "MOVSS",
                                                  "PUSHL",  "SUBFSR",  "SUBULNK"};
  EXPECT_EQ(extended, expected);
  // The full 16-bit table must have no such row, since that core has no extended mode.
  for (const TOpcodeInfo& row : Core16Table()) EXPECT_FALSE(row.ExtendedOnly) << row.Name;
}

// LIST PE= and P= with the generic devices KX16E (extended mode) and KX16 (none).
struct ListCase {
  bool extendedOption;  // PE= rather than P=
  std::string_view device;
  // Uses the values of Device::extendedMode: 0 unset, 1 on, 2 off.
  uint8_t modeBefore;
  bool flagBefore;  // the notice flag for PE, the error flag for P
  uint8_t modeAfter;
  std::vector<int> diagnostics;
};

// PE= turns the mode on when it is unset, but a mode switched off stays off and gives 229. A
// device without extended mode gives 165 and ends at 0, even from 1. P= complains when the mode is
// on and the device lacks it, or when the error flag is already set; otherwise it leaves the mode
// alone.
const ListCase kListCases[] = {
    {true, "KX16E", 0, false, 1, {}},
    {true, "KX16E", 2, false, 2, {229}},
    {true, "KX16E", 0, true, 0, {229}},  // the warning repeats in pass 2
    {true, "KX16", 0, false, 0, {165}},
    {true, "KX16", 1, false, 0, {165}},
    {false, "KX16", 1, false, 0, {165}},
    {false, "KX16", 0, true, 0, {165}},
    {false, "KX16", 0, false, 0, {}},
    {false, "KX16E", 1, false, 1, {}},
};

TEST(Core16ExtendedMode, ListProcessorOptions) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(std::string(c.device) + (c.extendedOption ? " PE" : " P"));
    test::RecordingFrontEnd frontEnd;
    // New for each row, so that neither the notice flag nor the chosen processor carries over.
    Assembly a(&frontEnd);
    a.FirstPass = false;
    a.target.ExtendedMode = c.modeBefore;
    const std::string option = std::string(c.extendedOption ? "PE=" : "P=") + std::string(c.device);
    if (c.extendedOption) {
      // Set before the call, standing in for a message given earlier in the run.
      a.directives.ExtendedNoticeGiven = c.flagBefore;
      HandleList(a, "", option);
      // The notice flag is kept once set and newly set by a 229. A 165 from the same option must
      // leave it as it was.
      EXPECT_EQ(a.directives.ExtendedNoticeGiven,
                c.flagBefore || (!c.diagnostics.empty() && c.diagnostics[0] == 229));
    } else {
      a.directives.ExtendedErrorGiven = c.flagBefore;
      HandleList(a, "", option);
      // For P= a reported 165 sets the error flag, and nothing clears it again.
      EXPECT_EQ(a.directives.ExtendedErrorGiven, c.flagBefore || !c.diagnostics.empty());
    }
    // The processor is selected in spite of a complaint about its mode, so the source can go on
    // being assembled.
    EXPECT_NE(a.target.CurrentCore, cfNone);
    EXPECT_EQ(a.target.ExtendedMode, c.modeAfter);
    EXPECT_EQ(frontEnd.Numbers(), c.diagnostics);
  }
}

}  // namespace
}  // namespace korax
