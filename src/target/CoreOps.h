// Instruction and pseudo-instruction tables of every core, their lookup and dispatch,
// the operand services the encoders share, and the encoders common to several cores.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/NewTypes.h"

namespace korax {

struct Assembly;

// An encoder gets the low 16 bits of its row's opcode and the operand text (trimmed,
// without comment, at most 200 characters).
using TEncoder = void (*)(Assembly& a, uint16_t opcode, std::string_view operands);

struct TOpcodeInfo {
  std::string_view Name;  // upper case, at most 13 characters
  uint32_t Opcode;        // only the low 16 bits are used
  TEncoder Encoder;
  uint8_t OperandForm;  // 0 required, 1 none, 2 optional
  bool ExtendedOnly;    // exists only while ExtendedMode is 1
};

struct TPseudoInfo {
  std::string_view Name;  // upper case, at most 6 characters
  int32_t Prefix;         // a whole word emitted before the encoder runs; -1 none
  int32_t Opcode;         // -1 when the encoder builds its words itself
  TEncoder Encoder;
  bool HasOperand;
};

// The tables installed for the selected core; rows are sorted by name in byte order.
struct InstructionSetState {
  static constexpr int kMaxRows = 96;  // more than any table has
  const TOpcodeInfo* Opcodes = nullptr;
  int OpcodeCount = 0;
  const TPseudoInfo* Pseudos = nullptr;
  int PseudoCount = 0;
  // Per row: the words its encoder emits whatever the operands (0 when they decide), so
  // that pass 1, which needs only sizes, places the words without evaluating operands.
  std::array<uint8_t, kMaxRows> OpcodeWords{};
  std::array<uint8_t, kMaxRows> PseudoWords{};
  std::array<uint8_t, kMaxRows> OpcodeObjectWords{};  // the same in object mode
  std::array<uint8_t, kMaxRows> PseudoObjectWords{};
  bool SizeInPassOne = true;  // tests turn it off to compare with full encoding
};

// Operand forms of TOpcodeInfo.
inline constexpr uint8_t kOperandsRequired = 0;
inline constexpr uint8_t kOperandsNone = 1;
inline constexpr uint8_t kOperandsOptional = 2;

// Installs the instruction and pseudo-instruction tables of a core (TCoreFamily) in a.isa.
// Cores without tables (none, the memory devices) leave both tables empty.
void InstallInstructionTables(Assembly& a, TCoreFamily core);

// Lookup by binary search on the upper-cased name; 1-based row, 0 when absent.
// FindMnemonic treats ExtendedOnly rows as absent unless ExtendedMode is 1.
int FindMnemonic(const Assembly& a, std::string_view name);
int FindPseudoOp(const Assembly& a, std::string_view name);
// The row found by the lookups above (1-based; row must be valid).
const TOpcodeInfo& OpcodeRow(const Assembly& a, int row);
const TPseudoInfo& PseudoRow(const Assembly& a, int row);
// Runs a row's encoder; error 131 and nothing emitted while no processor is selected.
void DispatchInstruction(Assembly& a, int row, std::string_view operands);
// Emits the row's prefix word (if any), then runs its encoder as DispatchInstruction does.
void DispatchPseudo(Assembly& a, int row, std::string_view operands);

// Whether pass 1 may leave the operands of a statement unevaluated, as it needs only the
// statement's size: true in pass 1 unless the text may hold a section operator (whose
// operand names its section as a symbol in pass 1) or, in object mode, a '$' (which defines
// a label there). Encoders and data directives whose size their values do not decide skip
// those evaluations then.
bool SizedWithoutOperands(const Assembly& a, std::string_view operands);

// Operand services shared by the encoders of every core.

// Destination operand: empty gives 1 (message 305 except on the enhanced 16-bit core),
// a single "F" or "W" gives 1 or 0, anything else is evaluated and warning-checked 0..1.
int ParseDestinationInFull(Assembly& a, std::string_view text);
// Mostly a single F or W (setting bit 5 folds the case of exactly these letters), told inline.
inline int ParseDestination(Assembly& a, std::string_view text) {
  if (text.size() == 1) {
    const char c = static_cast<char>(text[0] | 0x20);
    if (c == 'f') return 1;
    if (c == 'w') return 0;
  }
  return ParseDestinationInFull(a, text);
}
// The operand with one leading "#" removed (literal operands may be written "#k").
std::string_view StripLiteralPrefix(std::string_view text);
// A register operand of relocation kind `kind`: evaluated and, unless relocatable, checked
// against __MAXRAM/__BADRAM (warning 219) and by the bank check 0..bankLimit (message 302,
// value masked).
TOperand ParseRegister(Assembly& a, std::string_view text, int32_t bankLimit,
                       TRelocationKind kind = rkRegister);
// A bit number: missing gives error 128 and 0; otherwise evaluated, warning check 0..7.
int32_t ParseBitNumber(Assembly& a, std::string_view text);
// A program-memory target of relocation kind `kind`: evaluated and, unless relocatable,
// CheckRomAddress and the error check 0..MaxRomAddress.
TOperand ParseRomTarget(Assembly& a, std::string_view text, TRelocationKind kind);
// The word address of the location counter on the word-addressed cores.
int32_t CurrentWordAddress(const Assembly& a);

// Encoders of the 12- and 14-bit tables; EncodeNone and EncodeLiteral serve the 16-bit
// tables too. The destination and bit fields sit at ×0x20 on the 12-bit core and ×0x80
// on the 14-bit core.
void EncodeNone(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeLiteral(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeFile(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeFileSetDest(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeFileDest(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeBit(Assembly& a, uint16_t opcode, std::string_view operands);

}  // namespace korax
