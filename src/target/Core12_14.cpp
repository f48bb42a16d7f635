// Instruction and pseudo-instruction tables of the 12-bit and 14-bit cores, and the encoders
// of their branches, TRIS and the multi-word pseudo-instructions.
#include "target/Core12_14.h"

#include "Assembly.h"
#include "formats/Selection.h"
#include "primitives/Diagnostics.h"
#include "primitives/ToolBox.h"
#include "symbols/Evaluator.h"
#include "target/Emit.h"

namespace korax {

namespace {

// EncodeLongBranch recognises a call by comparing its opcode argument with this value, so it must
// stay equal to the opcode of the CALL and LCALL rows of the 12-bit tables.
constexpr uint16_t kCall12 = 0x900;
// The 14-bit counterpart, equal to the opcode of CALL and LCALL there. EncodeBranch14 also
// compares with it to choose between rkCall and rkGoto, so changing a table row alone would give
// calls the wrong relocation kind.
constexpr uint16_t kCall14 = 0x2000;

constexpr std::string_view kLowHalfOnly = "must be in low half of page";

// Name, opcode, encoder, operand form, extended only.
constexpr TOpcodeInfo kCore12[] = {
    {"ADDWF",  0x1C0,  EncodeFileDest,    kOperandsRequired, false},
    {"ANDLW",  0xE00,  EncodeLiteral,     kOperandsRequired, false},
    {"ANDWF",  0x140,  EncodeFileDest,    kOperandsRequired, false},
    {"BCF",    0x400,  EncodeBit,         kOperandsRequired, false},
    {"BSF",    0x500,  EncodeBit,         kOperandsRequired, false},
    {"BTFSC",  0x600,  EncodeBit,         kOperandsRequired, false},
    {"BTFSS",  0x700,  EncodeBit,         kOperandsRequired, false},
    {"CALL",   0x900,  EncodeCall12,      kOperandsRequired, false},
    {"CLRF",   0x060,  EncodeFile,        kOperandsRequired, false},
    {"CLRW",   0x040,  EncodeNone,        kOperandsNone,     false},
    {"CLRWDT", 0x004,  EncodeNone,        kOperandsNone,     false},
    {"COMF",   0x240,  EncodeFileDest,    kOperandsRequired, false},
    {"DECF",   0x0C0,  EncodeFileDest,    kOperandsRequired, false},
    {"DECFSZ", 0x2C0,  EncodeFileDest,    kOperandsRequired, false},
    {"GOTO",   0xA00,  EncodeGoto12,      kOperandsRequired, false},
    {"INCF",   0x280,  EncodeFileDest,    kOperandsRequired, false},
    {"INCFSZ", 0x3C0,  EncodeFileDest,    kOperandsRequired, false},
    {"IORLW",  0xD00,  EncodeLiteral,     kOperandsRequired, false},
    {"IORWF",  0x100,  EncodeFileDest,    kOperandsRequired, false},
    {"MOVF",   0x200,  EncodeFileDest,    kOperandsRequired, false},
    {"MOVLW",  0xC00,  EncodeLiteral,     kOperandsRequired, false},
    {"MOVWF",  0x020,  EncodeFile,        kOperandsRequired, false},
    {"NOP",    0x000,  EncodeNone,        kOperandsNone,     false},
    {"OPTION", 0x002,  EncodeNone,        kOperandsNone,     false},
    {"RETLW",  0x800,  EncodeLiteral,     kOperandsRequired, false},
    {"RLF",    0x340,  EncodeFileDest,    kOperandsRequired, false},
    {"RRF",    0x300,  EncodeFileDest,    kOperandsRequired, false},
    {"SLEEP",  0x003,  EncodeNone,        kOperandsNone,     false},
    {"SUBWF",  0x080,  EncodeFileDest,    kOperandsRequired, false},
    {"SWAPF",  0x380,  EncodeFileDest,    kOperandsRequired, false},
    {"TRIS",   0x000,  EncodeTris,        kOperandsRequired, false},
    {"XORLW",  0xF00,  EncodeLiteral,     kOperandsRequired, false},
    {"XORWF",  0x180,  EncodeFileDest,    kOperandsRequired, false},
};

// Rows stand in byte order of their names, the order a binary search by name needs, so a new row
// goes in its sorted place. Each opcode leaves its operand fields zero, because the encoders add
// the operands to it.
constexpr TOpcodeInfo kCore14[] = {
    {"ADDLW",  0x3E00, EncodeLiteral,     kOperandsRequired, false},
    {"ADDWF",  0x0700, EncodeFileDest,    kOperandsRequired, false},
    {"ANDLW",  0x3900, EncodeLiteral,     kOperandsRequired, false},
    {"ANDWF",  0x0500, EncodeFileDest,    kOperandsRequired, false},
    {"BCF",    0x1000, EncodeBit,         kOperandsRequired, false},
    {"BSF",    0x1400, EncodeBit,         kOperandsRequired, false},
    {"BTFSC",  0x1800, EncodeBit,         kOperandsRequired, false},
    {"BTFSS",  0x1C00, EncodeBit,         kOperandsRequired, false},
    {"CALL",   0x2000, EncodeBranch14,    kOperandsRequired, false},
    {"CLRF",   0x0180, EncodeFile,        kOperandsRequired, false},
    {"CLRW",   0x0103, EncodeNone,        kOperandsNone,     false},
    {"CLRWDT", 0x0064, EncodeNone,        kOperandsNone,     false},
    {"COMF",   0x0900, EncodeFileDest,    kOperandsRequired, false},
    {"DECF",   0x0300, EncodeFileDest,    kOperandsRequired, false},
    {"DECFSZ", 0x0B00, EncodeFileDest,    kOperandsRequired, false},
    {"GOTO",   0x2800, EncodeBranch14,    kOperandsRequired, false},
    {"INCF",   0x0A00, EncodeFileDest,    kOperandsRequired, false},
    {"INCFSZ", 0x0F00, EncodeFileDest,    kOperandsRequired, false},
    {"IORLW",  0x3800, EncodeLiteral,     kOperandsRequired, false},
    {"IORWF",  0x0400, EncodeFileDest,    kOperandsRequired, false},
    {"MOVF",   0x0800, EncodeFileDest,    kOperandsRequired, false},
    {"MOVLW",  0x3000, EncodeLiteral,     kOperandsRequired, false},
    {"MOVWF",  0x0080, EncodeFile,        kOperandsRequired, false},
    {"NOP",    0x0000, EncodeNone,        kOperandsNone,     false},
    {"OPTION", 0x0062, EncodeNone,        kOperandsNone,     false},
    {"RETFIE", 0x0009, EncodeNone,        kOperandsNone,     false},
    {"RETLW",  0x3400, EncodeLiteral,     kOperandsRequired, false},
    {"RETURN", 0x0008, EncodeNone,        kOperandsNone,     false},
    {"RLF",    0x0D00, EncodeFileDest,    kOperandsRequired, false},
    {"RRF",    0x0C00, EncodeFileDest,    kOperandsRequired, false},
    {"SLEEP",  0x0063, EncodeNone,        kOperandsNone,     false},
    {"SUBLW",  0x3C00, EncodeLiteral,     kOperandsRequired, false},
    {"SUBWF",  0x0200, EncodeFileDest,    kOperandsRequired, false},
    {"SWAPF",  0x0E00, EncodeFileDest,    kOperandsRequired, false},
    {"TRIS",   0x0060, EncodeTris,        kOperandsRequired, false},
    {"XORLW",  0x3A00, EncodeLiteral,     kOperandsRequired, false},
    {"XORWF",  0x0600, EncodeFileDest,    kOperandsRequired, false},
};

// Name, prefix word, opcode, encoder, operand required. Register 3 is the status register:
// carry is bit 0, digit carry bit 1, zero bit 2.
constexpr TPseudoInfo kCore12Pseudo[] = {
    {"ADDCF",  0x603,  0x280,  EncodeFileDest,    true},
    {"ADDDCF", 0x623,  0x280,  EncodeFileDest,    true},
    {"B",      -1,     0xA00,  EncodeGoto12,      true},
    {"BC",     0x603,  0xA00,  EncodeGoto12,      true},
    {"BDC",    0x623,  0xA00,  EncodeGoto12,      true},
    {"BNC",    0x703,  0xA00,  EncodeGoto12,      true},
    {"BNDC",   0x723,  0xA00,  EncodeGoto12,      true},
    {"BNZ",    0x743,  0xA00,  EncodeGoto12,      true},
    {"BZ",     0x643,  0xA00,  EncodeGoto12,      true},
    {"CLRC",   -1,     0x403,  EncodeNone,        false},
    {"CLRDC",  -1,     0x423,  EncodeNone,        false},
    {"CLRZ",   -1,     0x443,  EncodeNone,        false},
    {"HALT",   -1,     0x001,  EncodeNone,        false},
    {"LCALL",  -1,     0x900,  EncodeLongBranch,  true},
    {"LGOTO",  -1,     0xA00,  EncodeLongBranch,  true},
    {"MOVFW",  -1,     0x200,  EncodeFile,        true},
    {"NEGF",   -1,     -1,     EncodeNegate,      true},
    {"RETURN", -1,     0x800,  EncodeReturnSubst, false},
    {"SETC",   -1,     0x503,  EncodeNone,        false},
    {"SETDC",  -1,     0x523,  EncodeNone,        false},
    {"SETZ",   -1,     0x543,  EncodeNone,        false},
    {"SKPC",   -1,     0x703,  EncodeNone,        false},
    {"SKPDC",  -1,     0x723,  EncodeNone,        false},
    {"SKPNC",  -1,     0x603,  EncodeNone,        false},
    {"SKPNDC", -1,     0x623,  EncodeNone,        false},
    {"SKPNZ",  -1,     0x643,  EncodeNone,        false},
    {"SKPZ",   -1,     0x743,  EncodeNone,        false},
    {"SUBCF",  0x603,  0x0C0,  EncodeFileDest,    true},
    {"SUBDCF", 0x623,  0x0C0,  EncodeFileDest,    true},
    {"TSTF",   -1,     0x200,  EncodeFileSetDest, true},
};

// A prefix of -1 means no word precedes the instruction; an opcode of -1 marks an encoder that
// ignores the opcode it is given. The prefix of a conditional branch is the opposite skip: BZ has
// 0x1903, which is BTFSC 0x1800 + bit 2 * 0x80 + register 3, so the GOTO is skipped when the zero
// bit is clear.
constexpr TPseudoInfo kCore14Pseudo[] = {
    {"ADDCF",  0x1803, 0x0A00, EncodeFileDest,    true},
    {"ADDDCF", 0x1883, 0x0A00, EncodeFileDest,    true},
    {"B",      -1,     0x2800, EncodeBranch14,    true},
    {"BC",     0x1803, 0x2800, EncodeBranch14,    true},
    {"BDC",    0x1883, 0x2800, EncodeBranch14,    true},
    {"BNC",    0x1C03, 0x2800, EncodeBranch14,    true},
    {"BNDC",   0x1C83, 0x2800, EncodeBranch14,    true},
    {"BNZ",    0x1D03, 0x2800, EncodeBranch14,    true},
    {"BZ",     0x1903, 0x2800, EncodeBranch14,    true},
    {"CLRC",   -1,     0x1003, EncodeNone,        false},
    {"CLRDC",  -1,     0x1083, EncodeNone,        false},
    {"CLRZ",   -1,     0x1103, EncodeNone,        false},
    {"HALT",   -1,     0x0061, EncodeNone,        false},
    {"LCALL",  -1,     0x2000, EncodeLongBranch,  true},
    {"LGOTO",  -1,     0x2800, EncodeLongBranch,  true},
    {"MOVFW",  -1,     0x0800, EncodeFile,        true},
    {"NEGF",   -1,     -1,     EncodeNegate,      true},
    {"SETC",   -1,     0x1403, EncodeNone,        false},
    {"SETDC",  -1,     0x1483, EncodeNone,        false},
    {"SETLAT", -1,     -1,     EncodeSetLat,      true},
    {"SETZ",   -1,     0x1503, EncodeNone,        false},
    {"SKPC",   -1,     0x1C03, EncodeNone,        false},
    {"SKPDC",  -1,     0x1C83, EncodeNone,        false},
    {"SKPNC",  -1,     0x1803, EncodeNone,        false},
    {"SKPNDC", -1,     0x1883, EncodeNone,        false},
    {"SKPNZ",  -1,     0x1903, EncodeNone,        false},
    {"SKPZ",   -1,     0x1D03, EncodeNone,        false},
    {"SUBCF",  0x1803, 0x0300, EncodeFileDest,    true},
    {"SUBDCF", 0x1883, 0x0300, EncodeFileDest,    true},
    {"TSTF",   -1,     0x0800, EncodeFileSetDest, true},
};

// These counts are repeated beside the table declarations in the header. Adding or dropping a row
// stops the build until the number here is changed too; the order of the rows is not checked.
static_assert(std::size(kCore12) == 33 && std::size(kCore14) == 37);
static_assert(std::size(kCore12Pseudo) == 30 && std::size(kCore14Pseudo) == 30);

// Emits the page-selection words in order, as plain words with no operand attached, so they carry
// no relocation. A Count of 0 emits nothing.
void EmitSelection(Assembly& a, const TSelectionWords& words) {
  for (int k = 0; k < words.Count; ++k) EmitWord(a, words.Word[k]);
}

// Message 306 when the target lies in another program page than the current word.
void CheckPage(Assembly& a, int32_t target, int32_t pageBits) {
  // Only the bits above the branch's address field are compared. With the 12-bit mask 0x600, a
  // branch at 0x1F0 to 0x210 compares 0x000 with 0x200 and is reported, though the two are only 32
  // words apart. The result is just a message: the caller still emits its word.
  if ((target & pageBits) != (CurrentWordAddress(a) & pageBits)) ReportMessage(a, TMessage::m306CrossingPage);
}

}  // namespace

// The spans view constant arrays of static storage duration, so callers may keep them for the
// whole run.
std::span<const TOpcodeInfo> Core12Table() { return kCore12; }
std::span<const TOpcodeInfo> Core14Table() { return kCore14; }
std::span<const TPseudoInfo> Core12PseudoTable() { return kCore12Pseudo; }
std::span<const TPseudoInfo> Core14PseudoTable() { return kCore14Pseudo; }

// TRIS puts the port number itself into the low bits of the word: port 6 gives 0x006 on the 12-bit
// core and 0x066 on the 14-bit core. The two cores differ in relocation kind and in the highest
// port accepted.
void EncodeTris(Assembly& a, uint16_t opcode, std::string_view operands) {
  TOperand port;
  if (a.target.CurrentCore == cfCore14) {
    ReportWarning(a, TWarning::w224NotRecommended);
    port = EvaluateExpression(a, operands, rkTris14);
    // A relocatable port has no final value yet, so only a constant is held to the range, here
    // 5..7.
    if (!port.Relocatable) CheckRangeError(a, port.Value, 5, 7);
  } else {
    port = EvaluateExpression(a, operands, rkTris12);
    if (!port.Relocatable) CheckRangeError(a, port.Value, 5, 9);
  }
  EmitWord(a, opcode + port.Value, port);
}

void EncodeGoto12(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand target = ParseRomTarget(a, operands, rkGoto);
  // Bits 9 and 10 do not fit in the 9-bit address field of GOTO, so a constant target is checked
  // for lying in the same 512-word page.
  if (!target.Relocatable) CheckPage(a, target.Value, 0x600);
  // The mask keeps the page bits from spilling into the opcode: target 0x345 gives 0xA00 + 0x145 =
  // 0xB45. The operand goes along for its relocation.
  EmitWord(a, opcode + (target.Value & 0x1FF), target);
}

void EncodeCall12(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand target = ParseRomTarget(a, operands, rkCall);
  if (!target.Relocatable) {
    CheckPage(a, target.Value, 0x600);
    // The CALL field holds 8 address bits: the callee must lie in the low half of a page.
    if (target.Value & 0x100) ReportError(a, TError::e120CallOrJumpNotAllowed, kLowHalfOnly);
  }
  // A word is emitted even after the error above, so a CALL keeps its size of one word. Target
  // 0x234 gives 0x934.
  EmitWord(a, opcode + (target.Value & 0xFF), target);
}

// Serves CALL, GOTO and the branch pseudo-instructions of the 14-bit core. The address field has
// 11 bits, so a page is 2048 words and mask 0x1800 covers the bits left out.
void EncodeBranch14(Assembly& a, uint16_t opcode, std::string_view operands) {
  // The opcode is the only thing that tells a call from a jump here.
  const TOperand target = ParseRomTarget(a, operands, opcode == kCall14 ? rkCall : rkGoto);
  if (!target.Relocatable) CheckPage(a, target.Value, 0x1800);
  // Target 0x0A34 of a CALL gives 0x2000 + 0x234 = 0x2234; the dropped bit 11 is what CheckPage
  // has compared.
  EmitWord(a, opcode + (target.Value & 0x7FF), target);
}

namespace {

// LCALL and LGOTO in object mode: the page selection of PAGESEL (placeholders for the
// linker when the target is relocatable), then the plain branch with its own relocation.
void EncodeLongBranchObject(Assembly& a, uint16_t opcode, std::string_view operands, bool isCall) {
  const bool core12 = a.target.CurrentCore == cfCore12;
  // The number of pages of the device decides how many selection words are needed, so in object
  // mode the length of LCALL and LGOTO depends on the device.
  const int32_t pages = ProgramPages(a.target.CurrentCore, a.device.MaxRomAddress);
  if (pages <= 1) {
    ReportMessage(a, TMessage::m312SelectionNotNeeded);
  } else {
    // The operand text is evaluated twice, here under the page-selection kind and again in the
    // branch encoder under the call or goto kind, because each word needs its own relocation.
    const TOperand page = EvaluateExpression(a, operands, rkPageSelect);
    if (page.Relocatable) {
      const int words = PageSelectPlaceholders(a.target.CurrentCore, pages);
      // The placeholders are zero words. The first carries the page operand and the later ones its
      // continuation, so that they count as one selection.
      for (int k = 0; k < words; ++k) EmitWord(a, 0, k == 0 ? page : Continued(page));
    } else {
      int32_t t = page.Value;
      CheckRangeError(a, t, 0, a.device.MaxRomAddress);
      EmitSelection(a, PageSelectWords(a.target.CurrentCore, t, pages));
    }
  }
  // Only the 12-bit core needs isCall, as its CALL and GOTO have separate encoders; EncodeBranch14
  // decides by the opcode.
  if (!core12)
    EncodeBranch14(a, opcode, operands);
  else if (isCall)
    EncodeCall12(a, opcode, operands);
  else
    EncodeGoto12(a, opcode, operands);
}

}  // namespace

// LCALL and LGOTO: both page-select bits are always set or cleared, then the branch.
void EncodeLongBranch(Assembly& a, uint16_t opcode, std::string_view operands) {
  // Testing both constants without looking at the core is enough, since the LGOTO opcodes 0xA00
  // and 0x2800 equal neither of them.
  bool isCall = opcode == kCall12 || opcode == kCall14;
  if (a.options.ObjectMode) {
    EncodeLongBranchObject(a, opcode, operands, isCall);
    return;
  }
  const TOperand branch = ParseRomTarget(a, operands, isCall ? rkCall : rkGoto);
  int32_t target = branch.Value;
  ReportMessage(a, TMessage::m307SettingPageBits);
  // The selection uses the full target, so it must come before the masking below removes the page
  // bits. Passing kBothPageBits instead of the device's page count keeps the length fixed at the
  // three words Core12_14EncoderWords promises.
  EmitSelection(a, PageSelectWords(a.target.CurrentCore, target, kBothPageBits));
  if (a.target.CurrentCore == cfCore12) {
    if (isCall && (target & 0x100)) {
      ReportError(a, TError::e120CallOrJumpNotAllowed, kLowHalfOnly);
      // Bit 8 must go before the sum below: target 0x134 would give 0x900 + 0x134 = 0xA34, which
      // is a GOTO instead of a CALL.
      target &= 0xFF;
    }
    // One mask serves both forms, because a call that gets here has bit 8 clear.
    EmitWord(a, opcode + (target & 0x1FF), branch);
  } else {
    EmitWord(a, opcode + (target & 0x7FF), branch);
  }
}

// NEGF reg, d: complement the register into itself, then increment it into d. Both words
// hold the register, so each carries its operand.
void EncodeNegate(Assembly& a, uint16_t, std::string_view operands) {
  std::string_view regText, destText;
  SplitFirstOperand(operands, kMaxLine, kMaxLine, regText, destText);
  // The destination is parsed before the register, so its diagnostics come first.
  int32_t d = ParseDestination(a, destText);
  TOperand reg = ParseRegister(a, regText, a.device.MaxRam);
  reg.Value &= 0xFF;
  if (a.target.CurrentCore == cfCore12) {
    // 0x260 is COMF 0x240 with the destination bit 0x20 set, so the complement always goes back
    // into the register. For register 0x10 and d = 0 the words are 0x270 and 0x290: a register
    // holding 5 becomes 0xFA and the result 0xFB goes to W, leaving the register complemented.
    EmitWord(a, 0x260 + reg.Value, reg);
    EmitWord(a, 0x280 + d * 0x20 + reg.Value, reg);
  } else {
    // The same pair in 14-bit encoding, where the destination bit is 0x80: register 0x20 with d =
    // 1 gives 0x9A0 and 0xAA0.
    EmitWord(a, 0x980 + reg.Value, reg);
    EmitWord(a, 0xA00 + d * 0x80 + reg.Value, reg);
  }
}

// RETURN on the 12-bit core, which has none: RETLW 0.
void EncodeReturnSubst(Assembly& a, uint16_t opcode, std::string_view) {
  // The warning matters because RETLW also loads W, here with 0, so a value the routine left in W
  // does not survive the return.
  ReportWarning(a, TWarning::w227RetlwForReturn);
  EmitWord(a, opcode);
}

// The table opcode is -1 and is ignored; the word is built from its own base, so an operand of 2
// gives 0x000E. A value outside 0..3 draws only a warning.
void EncodeSetLat(Assembly& a, uint16_t, std::string_view operands) {
  int32_t n = EvaluateExpression(a, operands).Value;
  CheckRangeWarning(a, n, 0, 3);
  EmitWord(a, 0x000C + n);
}

// Identifies encoders by function address. The counts hold because the encoders emit their words
// even after reporting an error, so an early return added to one of them would make its count
// wrong.
int Core12_14EncoderWords(TEncoder encoder) {
  if (encoder == EncodeTris || encoder == EncodeGoto12 || encoder == EncodeCall12 ||
      encoder == EncodeBranch14 || encoder == EncodeReturnSubst || encoder == EncodeSetLat)
    return 1;
  if (encoder == EncodeNegate) return 2;
  if (encoder == EncodeLongBranch) return 3;  // both page bits, then the branch
  // Encoders that other cores share, such as EncodeNone, also end here, so 0 means not known here,
  // not an instruction without words.
  return 0;
}

}  // namespace korax
