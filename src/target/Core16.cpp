// Instruction tables and encoders of the 16-bit cores: the 16-bit core in its full and basic
// sets, and the enhanced 16-bit core with its access bank, indexed offsets and extended mode.
#include "target/Core16.h"

#include <array>
#include <string>

#include "Assembly.h"
#include "primitives/Diagnostics.h"
#include "primitives/ToolBox.h"
#include "symbols/Evaluator.h"
#include "symbols/Mapper.h"
#include "target/Emit.h"

namespace korax {

namespace {

// ---------------------------------------------------------------------------------------
// Operand helpers

void Split(std::string_view text, std::string_view& first, std::string_view& rest) {
  SplitFirstOperand(text, kMaxLine, kMaxLine, first, rest);
}

// Evaluates a value that may not be relocatable and warning-checks it against lo..hi.
int32_t ParseSmallValue(Assembly& a, std::string_view text, int32_t lo, int32_t hi) {
  int32_t value = EvaluateExpression(a, text).Value;
  CheckRangeWarning(a, value, lo, hi);
  return value;
}

// Evaluates a value that may not be relocatable and error-checks it against lo..hi.
int32_t ParseFieldValue(Assembly& a, std::string_view text, int32_t lo, int32_t hi) {
  int32_t value = EvaluateExpression(a, text).Value;
  CheckRangeError(a, value, lo, hi);
  return value;
}

// A literal "k" or "#k" of relocation kind `kind`, warning-checked against lo..hi.
TOperand ParseLiteral(Assembly& a, std::string_view text, TRelocationKind kind, int32_t lo, int32_t hi) {
  TOperand k = EvaluateExpression(a, StripLiteralPrefix(text), kind);
  if (!k.Relocatable) CheckRangeWarning(a, k.Value, lo, hi);
  return k;
}

// Whether the text is empty or only blanks.
bool AllBlank(std::string_view text) {
  for (char c : text)
    if (!IsBlank(c)) return false;
  return true;
}

// Removes the brackets around an index offset, reporting the one that is missing.
// Returns false (and leaves the text alone) when there is no bracket at all.
bool StripOffsetBrackets(Assembly& a, std::string_view& text) {
  const bool left = !text.empty() && text.front() == '[';
  const bool right = !text.empty() && text.back() == ']';
  if (!left && !right) return false;
  if (!left) ReportError(a, TError::e166LeftBracketMissing);
  if (!right) ReportError(a, TError::e167RightBracketMissing);
  if (left) text.remove_prefix(1);
  if (right && !text.empty()) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return true;
}

// A bracketed offset of MOVSF and MOVSS: brackets required, constant, 0..127.
TOperand ParseBracketedOffset(Assembly& a, std::string_view text) {
  if (!StripOffsetBrackets(a, text)) ReportError(a, TError::e168BracketsRequired);
  TOperand offset = EvaluateExpression(a, text, rkLowByte);
  if (offset.Relocatable) ReportError(a, TError::e170BracketsNotConstant);
  CheckRangeError(a, offset.Value, 0, 127);
  return offset;
}

// A 16-bit core register operand "reg": RAM check and bank check 0..MaxRam, low 8 bits.
TOperand ParseRegister16(Assembly& a, std::string_view text) {
  TOperand reg = ParseRegister(a, text, a.device.MaxRam);
  reg.Value &= 0xFF;
  return reg;
}

// ---------------------------------------------------------------------------------------
// 16-bit core encoders

void EncodeFile16(Assembly& a, uint16_t opcode, std::string_view operands) {
  // MOVWF takes its register also written as "#reg".
  if (opcode == 0x0100) operands = StripLiteralPrefix(operands);
  const TOperand f = ParseRegister16(a, operands);
  EmitWord(a, opcode + f.Value, f);
}

void EncodeFileDest16(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view reg, dest;
  Split(operands, reg, dest);
  const int d = ParseDestination(a, dest);
  const TOperand f = ParseRegister16(a, reg);
  EmitWord(a, opcode + d * 0x100 + f.Value, f);
}

void EncodeBit16(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view reg, bit;
  Split(operands, reg, bit);
  const TOperand f = ParseRegister16(a, reg);
  const int32_t b = ParseBitNumber(a, bit);
  EmitWord(a, opcode + b * 0x100 + f.Value, f);
}

// The peripheral operand "p" of MOVFP and MOVPF: bank check 0..31.
TOperand ParsePort(Assembly& a, std::string_view text) {
  TOperand p = EvaluateExpression(a, text, rkPeripheral);
  if (!p.Relocatable) CheckRangeMessage(a, p.Value, 0, 31);
  return p;
}

// MOVFP and MOVPF: one word holds both the register and the peripheral field.
void EncodeMovfp(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view reg, port;
  Split(operands, reg, port);
  const TOperand f = ParseRegister16(a, StripLiteralPrefix(reg));
  TOperand p;
  if (port.empty())
    ReportError(a, TError::e128MissingArgument);
  else
    p = ParsePort(a, port);
  EmitWord(a, opcode + p.Value * 0x100 + f.Value, f, p);
}

void EncodeMovpf(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view port, reg;
  Split(operands, port, reg);
  TOperand f;
  if (reg.empty())
    ReportError(a, TError::e128MissingArgument);
  else
    f = ParseRegister16(a, reg);
  const TOperand p = ParsePort(a, port);
  EmitWord(a, opcode + p.Value * 0x100 + f.Value, f, p);
}

// TABLRD/TABLWT t, i, reg
void EncodeTable(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view tText, rest, iText, reg;
  Split(operands, tText, rest);
  const int32_t t = ParseSmallValue(a, tText, 0, 1);
  int32_t i = 0;
  TOperand f;
  if (rest.empty()) {
    ReportError(a, TError::e128MissingArgument);
  } else {
    Split(rest, iText, reg);
    i = ParseSmallValue(a, iText, 0, 1);
    if (reg.empty())
      ReportError(a, TError::e128MissingArgument);
    else
      f = ParseRegister16(a, reg);
  }
  EmitWord(a, opcode + t * 0x200 + i * 0x100 + f.Value, f);
}

// TLRD/TLWT t, reg
void EncodeTableLatch(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view tText, reg;
  Split(operands, tText, reg);
  const int32_t t = ParseSmallValue(a, tText, 0, 1);
  TOperand f;
  if (reg.empty())
    ReportError(a, TError::e128MissingArgument);
  else
    f = ParseRegister16(a, reg);
  EmitWord(a, opcode + t * 0x200 + f.Value, f);
}

void EncodeLcall(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand target = ParseRomTarget(a, operands, rkLowByte);
  EmitWord(a, opcode + (target.Value & 0xFF), target);
}

// CALL and GOTO reach 8 K words: the target must lie in the page of the branch itself.
void EncodeBranch16(Assembly& a, uint16_t opcode, std::string_view operands) {
  TOperand target = EvaluateExpression(a, operands, opcode == 0xE000 ? rkCall : rkGoto);
  if (!target.Relocatable) {
    if ((target.Value & 0xE000) != (CurrentWordAddress(a) & 0xE000)) ReportError(a, TError::e126OutOfRange, operands);
    target.Value &= 0x1FFF;
    CheckRomAddress(a, target.Value);
    CheckRangeError(a, target.Value, 0, a.device.MaxRomAddress);
  }
  EmitWord(a, opcode + (target.Value & 0x1FFF), target);
}

// MOVLB k (both cores)
void EncodeMovlb(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand k = ParseLiteral(a, operands, rkMovlb, 0, 15);
  EmitWord(a, opcode + k.Value, k);
}

void EncodeMovlr(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand k = ParseLiteral(a, operands, rkMovlr, 0, 15);
  EmitWord(a, opcode + k.Value * 0x10, k);
}

// ---------------------------------------------------------------------------------------
// Enhanced core: register instructions with an access operand

struct TAccessOperand {
  TOperand Register;
  int Access;
  TOperand AccessBit;  // object mode, no access operand: the linker sets the access bit too
};

// IsAccessAddress and ParseAccessBit, inline for the access forms.
[[gnu::always_inline]] inline bool InAccessBank(const Assembly& a, int32_t address) {
  if (a.target.ExtendedMode == 1)
    return (address >= 0x60 && address <= a.device.AccessSplit) ||
           address >= a.device.AccessSfrStart;
  return address <= a.device.AccessSplit || address >= a.device.AccessSfrStart;
}

[[gnu::always_inline]] inline int AccessBitOf(Assembly& a, std::string_view text, int32_t registerValue,
                                              bool registerRelocatable) {
  if (text.empty()) return InAccessBank(a, registerValue) ? 0 : 1;
  const int32_t access = ParseSmallValue(a, text, 0, 1);
  if (a.target.ExtendedMode == 1 && !registerRelocatable && access == 0 &&
      (registerValue & 0xFF) <= 0x5F)
    ReportError(a, TError::e171NotInAccessRam);
  return access;
}

// The register operand f of the access forms with its access bit, given the text of the
// "a" operand. In extended mode a bracketed f is an index offset 0..95 with access bit 0.
[[gnu::always_inline]] inline TAccessOperand ParseAccessOperand(Assembly& a, std::string_view fText,
                                                                std::string_view aText) {
  bool indexed = false;
  if (a.target.ExtendedMode == 1) {
    indexed = StripOffsetBrackets(a, fText);
    if (indexed && !aText.empty()) ReportError(a, TError::e169AccessBitWithIndexed);
  }
  TOperand f = EvaluateExpression(a, fText, rkRegister);
  int access = 0;
  if (indexed) {
    if (f.Relocatable) ReportError(a, TError::e170BracketsNotConstant);
    CheckRangeError(a, f.Value, 0, 95);
  } else if (f.Relocatable && AllBlank(aText)) {
    // Where the register lies decides the access bit: that is the linker's to set.
    return {f, 0, WithKind(f, rkAccessBit)};
  } else {
    access = AccessBitOf(a, aText, f.Value, f.Relocatable);
  }
  return {f, access, {}};
}

// f, d, a
void EncodeFileDestAccess(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view fText, rest, dText, aText;
  Split(operands, fText, rest);
  Split(rest, dText, aText);
  const TAccessOperand f = ParseAccessOperand(a, fText, aText);
  const int d = ParseDestination(a, dText);
  EmitWord(a, opcode + d * 0x200 + f.Access * 0x100 + (f.Register.Value & 0xFF), f.Register, f.AccessBit);
}

// f, a
void EncodeFileAccess(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view fText, aText;
  Split(operands, fText, aText);
  const TAccessOperand f = ParseAccessOperand(a, fText, aText);
  EmitWord(a, opcode + f.Access * 0x100 + (f.Register.Value & 0xFF), f.Register, f.AccessBit);
}

// f, b, a
void EncodeBitAccess(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view fText, rest, bText, aText;
  Split(operands, fText, rest);
  Split(rest, bText, aText);
  const int32_t b = ParseBitNumber(a, bText);
  const TAccessOperand f = ParseAccessOperand(a, fText, aText);
  EmitWord(a, opcode + b * 0x200 + f.Access * 0x100 + (f.Register.Value & 0xFF), f.Register, f.AccessBit);
}

// ---------------------------------------------------------------------------------------
// Enhanced core: branches

// The target of a relative branch; its value is the word offset from the word after the
// branch to the target byte address.
TOperand BranchOffset(Assembly& a, std::string_view operands, TRelocationKind kind, int32_t lo,
                      int32_t hi) {
  TOperand target = EvaluateExpression(a, operands, kind);
  if (target.Relocatable) return target;
  if (target.Value % 2 != 0) ReportWarning(a, TWarning::w226NotWordAligned);
  int32_t offset = target.Value / 2 - a.target.LocationCounter / 2 - 1;
  CheckRangeError(a, offset, lo, hi);
  target.Value = offset;
  return target;
}

// BC, BN, BNC, BNN, BNOV, BNZ, BOV, BZ
void EncodeCondBranch(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand offset = BranchOffset(a, operands, rkConditionalBranch, -128, 127);
  EmitWord(a, opcode + (offset.Value & 0xFF), offset);
}

// BRA, RCALL
void EncodeRelBranch(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand offset = BranchOffset(a, operands, rkRelativeBranch, -1024, 1023);
  EmitWord(a, opcode + (offset.Value & 0x7FF), offset);
}

// The target of a GOTO or CALL given as a byte address; its value is the word address.
TOperand ParseLongTarget(Assembly& a, std::string_view text, TRelocationKind kind) {
  TOperand target = ParseRomTarget(a, text, kind);
  if (target.Relocatable) return target;
  if (target.Value % 2 != 0) ReportWarning(a, TWarning::w226NotWordAligned);
  target.Value /= 2;
  return target;
}

// The second word of GOTO and CALL: the high bits of the target.
void EmitLongTargetHigh(Assembly& a, const TOperand& target) {
  EmitWord(a, 0xF000 + ((target.Value / 0x100) & 0xFFF), WithKind(target, rkLongTargetHigh));
}

void EncodeGotoLong(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand target = ParseLongTarget(a, operands, rkGoto);
  EmitWord(a, opcode + (target.Value & 0xFF), target);
  EmitLongTargetHigh(a, target);
}

// CALL target [, s]
void EncodeCallLong(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view targetText, sText;
  Split(operands, targetText, sText);
  const TOperand target = ParseLongTarget(a, targetText, rkCall);
  const int s = ParseFastBit(a, sText);
  EmitWord(a, opcode + (target.Value & 0xFF) + s * 0x100, target);
  EmitLongTargetHigh(a, target);
}

// RETURN [s], RETFIE [s]
void EncodeFastReturn(Assembly& a, uint16_t opcode, std::string_view operands) {
  EmitWord(a, opcode + ParseFastBit(a, operands));
}

// ---------------------------------------------------------------------------------------
// Enhanced core: moves and FSR instructions

// A full 12-bit register address: RAM check and bank check 0..4095.
TOperand ParseRegister12(Assembly& a, std::string_view text, TRelocationKind kind) {
  return ParseRegister(a, text, 4095, kind);
}

// MOVFF source, destination. PCL (0xFF9) and the top-of-stack registers (0xFFD..0xFFF)
// cannot be written: the second word is then left out.
void EncodeMovff(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view source, destination;
  Split(operands, source, destination);
  // Only the destination decides the size, all pass 1 needs.
  const TOperand s = SizedWithoutOperands(a, operands) ? TOperand{} : ParseRegister12(a, source, rkMoveSource);
  EmitWord(a, opcode + (s.Value & 0xFFF), s);
  TOperand d;
  if (destination.empty()) {
    ReportError(a, TError::e128MissingArgument);
  } else {
    d = ParseRegister12(a, destination, rkMoveDestination);
    if (!d.Relocatable && (d.Value > 4092 || d.Value == 4089)) {
      ReportError(a, TError::e172BadMoveDestination);
      return;
    }
  }
  EmitWord(a, 0xF000 + (d.Value & 0xFFF), d);
}

// The FSR number n of LFSR and its section forms: constant, 0..2.
int32_t ParseFsrNumber(Assembly& a, std::string_view text) {
  return text.empty() ? 0 : ParseFieldValue(a, text, 0, 2);
}

// The two words of LFSR n, k: k's bits 8..11 under the first word's kind, its low byte under
// the second word's.
void EmitLfsr(Assembly& a, uint16_t opcode, int32_t n, const TOperand& k, TRelocationKind secondKind) {
  EmitWord(a, opcode + n * 0x10 + ((k.Value / 0x100) & 0xF), k);
  EmitWord(a, 0xF000 + (k.Value & 0xFF), WithKind(k, secondKind));
}

// LFSR n, k
void EncodeLfsr(Assembly& a, uint16_t opcode, std::string_view operands) {
  if (a.device.LfsrNotice) {
    ReportMessage(a, TMessage::m314LfsrNotSupported);
    ReportMessage(a, TMessage::m315SeeErrata);
  }
  std::string_view nText, kText;
  Split(operands, nText, kText);
  const int32_t n = ParseFsrNumber(a, nText);
  if (nText.empty() || kText.empty()) ReportError(a, TError::e128MissingArgument);
  TOperand k{.Kind = rkLfsrHigh};
  if (!kText.empty()) {
    k = EvaluateExpression(a, kText, rkLfsrHigh);
    if (!k.Relocatable) CheckRangeError(a, k.Value, 0, 4095);
  }
  EmitLfsr(a, opcode, n, k, rkLfsrLow);
}

// SCNSTART_LFSR / SCNEND_LFSR n, section: loads an FSR with a section's start or end address,
// which only the linker knows; outside object mode the value is 0.
void EncodeSectionLfsr(Assembly& a, uint16_t opcode, std::string_view operands,
                       std::string_view mnemonic, TRelocationKind firstKind,
                       TRelocationKind secondKind) {
  std::string_view nText, section;
  Split(operands, nText, section);
  const int32_t n = ParseFsrNumber(a, nText);
  if (nText.empty() || section.empty()) ReportError(a, TError::e128MissingArgument);
  TOperand k{.Kind = firstKind};
  if (!section.empty() && !a.options.ObjectMode) {
    ReportError(a, TError::e147NotInObjectMode, mnemonic);
  } else if (!section.empty()) {
    // The operand names a section, which the evaluator reads as its symbol.
    a.expr.SectionOperandContext = true;
    k = EvaluateExpression(a, section, firstKind);
    a.expr.SectionOperandContext = false;
  }
  EmitLfsr(a, opcode, n, k, secondKind);
}

void EncodeSectionStartLfsr(Assembly& a, uint16_t opcode, std::string_view operands) {
  EncodeSectionLfsr(a, opcode, operands, "SCNSTART_LFSR", rkLfsrHigh, rkLfsrLow);
}

void EncodeSectionEndLfsr(Assembly& a, uint16_t opcode, std::string_view operands) {
  EncodeSectionLfsr(a, opcode, operands, "SCNEND_LFSR", rkSectionEndLfsrHigh, rkSectionEndLfsrLow);
}

// TBLRD/TBLWT *, *+, *-, +*
void EncodeTableOp(Assembly& a, uint16_t opcode, std::string_view operands) {
  constexpr std::array<std::string_view, 4> kModes = {"*", "*+", "*-", "+*"};
  for (int mode = 0; mode < 4; ++mode) {
    if (operands == kModes[mode]) {
      EmitWord(a, opcode + mode);
      return;
    }
  }
  ReportError(a, TError::e124IllegalArgument, operands);
  EmitWord(a, opcode);
}

// ADDFSR/SUBFSR n, k
void EncodeFsrArith(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view nText, kText;
  Split(operands, nText, kText);
  if (kText.empty()) ReportError(a, TError::e128MissingArgument);
  const int32_t n = ParseFieldValue(a, nText, 0, 2);
  const int32_t k = kText.empty() ? 0 : ParseFieldValue(a, kText, 0, 63);
  EmitWord(a, opcode + (n & 3) * 0x40 + (k & 0x3F));
}

// ADDULNK/SUBULNK k
void EncodeUlnk(Assembly& a, uint16_t opcode, std::string_view operands) {
  EmitWord(a, opcode + (ParseFieldValue(a, operands, 0, 63) & 0x3F));
}

// MOVSF [zs], destination
void EncodeMovsf(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view source, destination;
  Split(operands, source, destination);
  if (destination.empty()) ReportError(a, TError::e128MissingArgument);  // reported before the offset's own errors
  const TOperand zs = ParseBracketedOffset(a, source);
  EmitWord(a, opcode + (zs.Value & 0x7F), zs);
  TOperand d;
  if (!destination.empty()) {
    d = EvaluateExpression(a, destination, rkMoveDestination);
    if (!d.Relocatable) {
      CheckRamAddress(a, d.Value);
      if (d.Value == 4089 || d.Value == 4093 || d.Value == 4094 || d.Value == 4095)
        ReportError(a, TError::e172BadMoveDestination);
      CheckRangeError(a, d.Value, 0, 4095);
    }
  }
  EmitWord(a, 0xF000 + (d.Value & 0xFFF), d);
}

// MOVSS [zs], [zd]
void EncodeMovss(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view source, rest, destination, extra;
  Split(operands, source, rest);
  Split(rest, destination, extra);
  // The operand count is checked before either offset.
  if (destination.empty())
    ReportError(a, TError::e128MissingArgument);
  else if (rest.find(',') != std::string::npos)
    ReportError(a, TError::e108IllegalCharacter, ",");
  const TOperand zs = ParseBracketedOffset(a, source);
  EmitWord(a, opcode + (zs.Value & 0x7F), zs);
  const TOperand zd = destination.empty() ? TOperand{} : ParseBracketedOffset(a, destination);
  EmitWord(a, 0xF000 + (zd.Value & 0x7F), zd);
}

// MOVFX reg: a full register address in the second word of the indexed moves.
void EncodeMovfx(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand f = ParseRegister12(a, operands, rkMoveSource);
  EmitWord(a, opcode + (f.Value & 0xFFF), f);
}

// ---------------------------------------------------------------------------------------
// Tables, sorted by name in byte order for the binary search of FindMnemonic.

constexpr uint8_t kReq = kOperandsRequired;
constexpr uint8_t kNone = kOperandsNone;
constexpr uint8_t kOpt = kOperandsOptional;

// One row of the 16-bit core table with its membership of the basic set.
struct TCore16Row {
  TOpcodeInfo Info;
  bool Basic;
};

constexpr TCore16Row kCore16Rows[] = {
    {{"ADDLW", 0xB100, EncodeLiteral, kReq, false}, true},
    {{"ADDWF", 0x0E00, EncodeFileDest16, kReq, false}, true},
    {{"ADDWFC", 0x1000, EncodeFileDest16, kReq, false}, true},
    {{"ANDLW", 0xB500, EncodeLiteral, kReq, false}, true},
    {{"ANDWF", 0x0A00, EncodeFileDest16, kReq, false}, true},
    {{"BCF", 0x8800, EncodeBit16, kReq, false}, true},
    {{"BSF", 0x8000, EncodeBit16, kReq, false}, true},
    {{"BTFSC", 0x9800, EncodeBit16, kReq, false}, true},
    {{"BTFSS", 0x9000, EncodeBit16, kReq, false}, true},
    {{"BTG", 0x3800, EncodeBit16, kReq, false}, true},
    {{"CALL", 0xE000, EncodeBranch16, kReq, false}, true},
    {{"CLRF", 0x2800, EncodeFileDest16, kReq, false}, true},
    {{"CLRWDT", 0x0004, EncodeNone, kNone, false}, true},
    {{"COMF", 0x1200, EncodeFileDest16, kReq, false}, true},
    {{"CPFSEQ", 0x3100, EncodeFile16, kReq, false}, true},
    {{"CPFSGT", 0x3200, EncodeFile16, kReq, false}, true},
    {{"CPFSLT", 0x3000, EncodeFile16, kReq, false}, true},
    {{"DAW", 0x2E00, EncodeFileDest16, kReq, false}, true},
    {{"DCFSNZ", 0x2600, EncodeFileDest16, kReq, false}, true},
    {{"DECF", 0x0600, EncodeFileDest16, kReq, false}, true},
    {{"DECFSZ", 0x1600, EncodeFileDest16, kReq, false}, true},
    {{"GOTO", 0xC000, EncodeBranch16, kReq, false}, true},
    {{"HALT", 0x0001, EncodeNone, kNone, false}, true},
    {{"INCF", 0x1400, EncodeFileDest16, kReq, false}, true},
    {{"INCFSZ", 0x1E00, EncodeFileDest16, kReq, false}, true},
    {{"INFSNZ", 0x2400, EncodeFileDest16, kReq, false}, true},
    {{"IORLW", 0xB300, EncodeLiteral, kReq, false}, true},
    {{"IORWF", 0x0800, EncodeFileDest16, kReq, false}, true},
    {{"LCALL", 0xB700, EncodeLcall, kReq, false}, true},
    {{"MOVFP", 0x6000, EncodeMovfp, kReq, false}, true},
    {{"MOVLB", 0xB800, EncodeMovlb, kReq, false}, true},
    {{"MOVLR", 0xBA00, EncodeMovlr, kReq, false}, false},
    {{"MOVLW", 0xB000, EncodeLiteral, kReq, false}, true},
    {{"MOVPF", 0x4000, EncodeMovpf, kReq, false}, true},
    {{"MOVWF", 0x0100, EncodeFile16, kReq, false}, true},
    {{"MULLW", 0xBC00, EncodeLiteral, kReq, false}, false},
    {{"MULWF", 0x3400, EncodeFile16, kReq, false}, false},
    {{"NEGW", 0x2C00, EncodeFileDest16, kReq, false}, true},
    {{"NOP", 0x0000, EncodeNone, kNone, false}, true},
    {{"RETFIE", 0x0005, EncodeNone, kNone, false}, true},
    {{"RETLW", 0xB600, EncodeLiteral, kReq, false}, true},
    {{"RETURN", 0x0002, EncodeNone, kNone, false}, true},
    {{"RLCF", 0x1A00, EncodeFileDest16, kReq, false}, true},
    {{"RLNCF", 0x2200, EncodeFileDest16, kReq, false}, true},
    {{"RRCF", 0x1800, EncodeFileDest16, kReq, false}, true},
    {{"RRNCF", 0x2000, EncodeFileDest16, kReq, false}, true},
    {{"SETF", 0x2A00, EncodeFileDest16, kReq, false}, true},
    {{"SLEEP", 0x0003, EncodeNone, kNone, false}, true},
    {{"SUBLW", 0xB200, EncodeLiteral, kReq, false}, true},
    {{"SUBWF", 0x0400, EncodeFileDest16, kReq, false}, true},
    {{"SUBWFB", 0x0200, EncodeFileDest16, kReq, false}, true},
    {{"SWAPF", 0x1C00, EncodeFileDest16, kReq, false}, true},
    {{"TABLRD", 0xA800, EncodeTable, kReq, false}, true},
    {{"TABLWT", 0xAC00, EncodeTable, kReq, false}, true},
    {{"TLRD", 0xA000, EncodeTableLatch, kReq, false}, true},
    {{"TLWT", 0xA400, EncodeTableLatch, kReq, false}, true},
    {{"TSTFSZ", 0x3300, EncodeFile16, kReq, false}, true},
    {{"XORLW", 0xB400, EncodeLiteral, kReq, false}, true},
    {{"XORWF", 0x0C00, EncodeFileDest16, kReq, false}, true},
};

template <bool BasicOnly>
constexpr auto SelectCore16Rows() {
  constexpr size_t count = [] {
    size_t n = 0;
    for (const auto& row : kCore16Rows) n += (!BasicOnly || row.Basic) ? 1 : 0;
    return n;
  }();
  std::array<TOpcodeInfo, count> rows{};
  size_t i = 0;
  for (const auto& row : kCore16Rows)
    if (!BasicOnly || row.Basic) rows[i++] = row.Info;
  return rows;
}

constexpr auto kCore16Table = SelectCore16Rows<false>();
constexpr auto kCore16BasicTable = SelectCore16Rows<true>();

constexpr TOpcodeInfo kCore16EnhancedTable[] = {
    {"ADDFSR", 0xE800, EncodeFsrArith, kReq, true},
    {"ADDLW", 0x0F00, EncodeLiteral, kReq, false},
    {"ADDULNK", 0xE8C0, EncodeUlnk, kReq, true},
    {"ADDWF", 0x2400, EncodeFileDestAccess, kReq, false},
    {"ADDWFC", 0x2000, EncodeFileDestAccess, kReq, false},
    {"ANDLW", 0x0B00, EncodeLiteral, kReq, false},
    {"ANDWF", 0x1400, EncodeFileDestAccess, kReq, false},
    {"BC", 0xE200, EncodeCondBranch, kReq, false},
    {"BCF", 0x9000, EncodeBitAccess, kReq, false},
    {"BN", 0xE600, EncodeCondBranch, kReq, false},
    {"BNC", 0xE300, EncodeCondBranch, kReq, false},
    {"BNN", 0xE700, EncodeCondBranch, kReq, false},
    {"BNOV", 0xE500, EncodeCondBranch, kReq, false},
    {"BNZ", 0xE100, EncodeCondBranch, kReq, false},
    {"BOV", 0xE400, EncodeCondBranch, kReq, false},
    {"BRA", 0xD000, EncodeRelBranch, kReq, false},
    {"BSF", 0x8000, EncodeBitAccess, kReq, false},
    {"BTFSC", 0xB000, EncodeBitAccess, kReq, false},
    {"BTFSS", 0xA000, EncodeBitAccess, kReq, false},
    {"BTG", 0x7000, EncodeBitAccess, kReq, false},
    {"BZ", 0xE000, EncodeCondBranch, kReq, false},
    {"CALL", 0xEC00, EncodeCallLong, kReq, false},
    {"CALLW", 0x0014, EncodeNone, kNone, true},
    {"CLRF", 0x6A00, EncodeFileAccess, kReq, false},
    {"CLRWDT", 0x0004, EncodeNone, kNone, false},
    {"COMF", 0x1C00, EncodeFileDestAccess, kReq, false},
    {"CPFSEQ", 0x6200, EncodeFileAccess, kReq, false},
    {"CPFSGT", 0x6400, EncodeFileAccess, kReq, false},
    {"CPFSLT", 0x6000, EncodeFileAccess, kReq, false},
    {"DAW", 0x0007, EncodeNone, kNone, false},
    {"DCFSNZ", 0x4C00, EncodeFileDestAccess, kReq, false},
    {"DECF", 0x0400, EncodeFileDestAccess, kReq, false},
    {"DECFSZ", 0x2C00, EncodeFileDestAccess, kReq, false},
    {"EMULDIS", 0x0016, EncodeNone, kNone, true},
    {"EMULEN", 0x0015, EncodeNone, kNone, true},
    {"GOTO", 0xEF00, EncodeGotoLong, kReq, false},
    {"HALT", 0x0001, EncodeNone, kNone, false},
    {"INCF", 0x2800, EncodeFileDestAccess, kReq, false},
    {"INCFSZ", 0x3C00, EncodeFileDestAccess, kReq, false},
    {"INFSNZ", 0x4800, EncodeFileDestAccess, kReq, false},
    {"IORLW", 0x0900, EncodeLiteral, kReq, false},
    {"IORWF", 0x1000, EncodeFileDestAccess, kReq, false},
    {"LFSR", 0xEE00, EncodeLfsr, kReq, false},
    {"MOVF", 0x5000, EncodeFileDestAccess, kReq, false},
    {"MOVFF", 0xC000, EncodeMovff, kReq, false},
    {"MOVFX", 0xF000, EncodeMovfx, kReq, true},
    {"MOVLB", 0x0100, EncodeMovlb, kReq, false},
    {"MOVLW", 0x0E00, EncodeLiteral, kReq, false},
    {"MOVSF", 0xEB00, EncodeMovsf, kReq, true},
    {"MOVSS", 0xEB80, EncodeMovss, kReq, true},
    {"MOVWF", 0x6E00, EncodeFileAccess, kReq, false},
    {"MULLW", 0x0D00, EncodeLiteral, kReq, false},
    {"MULWF", 0x0200, EncodeFileAccess, kReq, false},
    {"NEGF", 0x6C00, EncodeFileAccess, kReq, false},
    {"NOP", 0x0000, EncodeNone, kNone, false},
    {"POP", 0x0006, EncodeNone, kNone, false},
    {"PUSH", 0x0005, EncodeNone, kNone, false},
    {"PUSHL", 0xEA00, EncodeLiteral, kReq, true},
    {"RCALL", 0xD800, EncodeRelBranch, kReq, false},
    {"RESET", 0x00FF, EncodeNone, kNone, false},
    {"RETFIE", 0x0010, EncodeFastReturn, kOpt, false},
    {"RETLW", 0x0C00, EncodeLiteral, kReq, false},
    {"RETURN", 0x0012, EncodeFastReturn, kOpt, false},
    {"RLCF", 0x3400, EncodeFileDestAccess, kReq, false},
    {"RLNCF", 0x4400, EncodeFileDestAccess, kReq, false},
    {"RRCF", 0x3000, EncodeFileDestAccess, kReq, false},
    {"RRNCF", 0x4000, EncodeFileDestAccess, kReq, false},
    {"SCNEND_LFSR", 0xEE00, EncodeSectionEndLfsr, kReq, false},
    {"SCNSTART_LFSR", 0xEE00, EncodeSectionStartLfsr, kReq, false},
    {"SETF", 0x6800, EncodeFileAccess, kReq, false},
    {"SLEEP", 0x0003, EncodeNone, kNone, false},
    {"SUBFSR", 0xE900, EncodeFsrArith, kReq, true},
    {"SUBFWB", 0x5400, EncodeFileDestAccess, kReq, false},
    {"SUBLW", 0x0800, EncodeLiteral, kReq, false},
    {"SUBULNK", 0xE9C0, EncodeUlnk, kReq, true},
    {"SUBWF", 0x5C00, EncodeFileDestAccess, kReq, false},
    {"SUBWFB", 0x5800, EncodeFileDestAccess, kReq, false},
    {"SWAPF", 0x3800, EncodeFileDestAccess, kReq, false},
    {"TBLRD", 0x0008, EncodeTableOp, kReq, false},
    {"TBLWT", 0x000C, EncodeTableOp, kReq, false},
    {"TRAP", 0x00E0, EncodeNone, kNone, false},
    {"TRET", 0x00E1, EncodeNone, kNone, false},
    {"TSTFSZ", 0x6600, EncodeFileAccess, kReq, false},
    {"XORLW", 0x0A00, EncodeLiteral, kReq, false},
    {"XORWF", 0x1800, EncodeFileDestAccess, kReq, false},
};

}  // namespace

std::span<const TOpcodeInfo> Core16BasicTable() { return kCore16BasicTable; }
std::span<const TOpcodeInfo> Core16Table() { return kCore16Table; }
std::span<const TOpcodeInfo> Core16EnhancedTable() { return kCore16EnhancedTable; }

bool IsAccessAddress(const Assembly& a, int32_t address) { return InAccessBank(a, address); }

int ParseAccessBit(Assembly& a, std::string_view text, int32_t registerValue,
                   bool registerRelocatable) {
  return AccessBitOf(a, text, registerValue, registerRelocatable);
}

int ParseFastBit(Assembly& a, std::string_view text) {
  if (text.empty()) return 0;
  return ParseSmallValue(a, text, 0, 1);
}

int Core16EncoderWords(TEncoder encoder) {
  constexpr TEncoder kOneWord[] = {
      EncodeFile16,     EncodeFileDest16,  EncodeBit16,          EncodeMovfp,     EncodeMovpf,
      EncodeTable,      EncodeTableLatch,  EncodeLcall,          EncodeBranch16,  EncodeMovlb,
      EncodeMovlr,      EncodeFileDestAccess, EncodeFileAccess,  EncodeBitAccess, EncodeCondBranch,
      EncodeRelBranch,  EncodeFastReturn,  EncodeTableOp,        EncodeFsrArith,  EncodeUlnk,
      EncodeMovfx,
  };
  constexpr TEncoder kTwoWords[] = {
      EncodeGotoLong, EncodeCallLong, EncodeLfsr, EncodeSectionStartLfsr, EncodeSectionEndLfsr,
      EncodeMovsf,    EncodeMovss,
  };
  for (TEncoder e : kOneWord)
    if (e == encoder) return 1;
  for (TEncoder e : kTwoWords)
    if (e == encoder) return 2;
  return 0;  // MOVFF leaves its second word out for a destination it cannot write
}

bool Core16EncoderNamesSection(TEncoder encoder) {
  return encoder == EncodeSectionStartLfsr || encoder == EncodeSectionEndLfsr;
}

}  // namespace korax
