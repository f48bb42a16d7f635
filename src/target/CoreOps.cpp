// Table installation, lookup and dispatch shared by every core, the operand services of the
// encoders, and the encoders whose rows appear in the tables of several cores.
#include "target/CoreOps.h"

#include "Assembly.h"
#include "primitives/Diagnostics.h"
#include "primitives/ReservedWords.h"
#include "primitives/ToolBox.h"
#include "symbols/Evaluator.h"
#include "symbols/Mapper.h"
#include "target/Core12_14.h"
#include "target/Core16.h"
#include "target/Emit.h"

namespace korax {

namespace {

// Longest mnemonic of any table; a longer name cannot match and is not upper-cased.
constexpr size_t kMaxMnemonic = 13;

// Byte-order comparison of an already upper-cased key with a row name.
int CompareNames(std::string_view key, std::string_view name) { return key.compare(name); }

// Upper-cases name (ASCII) into buf; false when it is too long to be any row's name.
bool UpperKey(std::string_view name, char (&buf)[kMaxMnemonic], std::string_view& key) {
  if (name.size() > kMaxMnemonic) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    buf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  key = std::string_view(buf, name.size());
  return true;
}

// Binary search over rows 1..count of a table sorted by Name; the 1-based row or 0.
template <typename Row>
int SearchTable(const Row* rows, int count, std::string_view name) {
  char buf[kMaxMnemonic];
  std::string_view key;
  if (rows == nullptr || count <= 0 || !UpperKey(name, buf, key)) return 0;
  int low = 1, high = count;
  while (low <= high) {
    int middle = (low + high) / 2;
    int c = CompareNames(key, rows[middle - 1].Name);
    if (c == 0) return middle;
    if (c < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return 0;
}

// Multiplier of the destination and bit-number fields: 0x20 on the 12-bit core, 0x80 on
// the 14-bit core.
int32_t FieldScale(const Assembly& a) { return a.target.CurrentCore == cfCore12 ? 0x20 : 0x80; }

// The register operand of the file forms; its field is the low 8 bits.
TOperand FileRegister(Assembly& a, std::string_view text) {
  TOperand reg = ParseRegister(a, text, a.device.MaxRam);
  reg.Value &= 0xFF;
  return reg;
}

[[gnu::always_inline]] inline std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The words an encoder emits outside object mode whatever its operands; 0 when they decide.
int EncoderWords(TEncoder encoder) {
  if (encoder == EncodeNone || encoder == EncodeLiteral || encoder == EncodeFile ||
      encoder == EncodeFileSetDest || encoder == EncodeFileDest || encoder == EncodeBit)
    return 1;
  if (const int words = Core12_14EncoderWords(encoder)) return words;
  return Core16EncoderWords(encoder);
}

// Whether the text may hold a section operator (SCNSZ_LOW, SCNEND_HIGH, ...), whose
// operand names its section as a symbol in pass 1 too.
// The letters S, C and N in either case: one table read tells whether a character may be
// part of the run "scn" that starts every section operator's name.
inline constexpr struct TScnLetters {
  bool Letter[256] = {};
  constexpr TScnLetters() {
    for (char c : {'s', 'c', 'n', 'S', 'C', 'N'}) Letter[static_cast<unsigned char>(c)] = true;
  }
} kScnLetters;

inline bool MayHoldSectionOperator(std::string_view text) {
  // Setting bit 5 folds exactly the two cases of a letter together. Any run of three
  // characters holds one at an index 2, 5, 8, ...: only there is a letter of the name
  // looked for, and the runs around such a letter are then compared.
  auto folded = [&text](size_t i) { return static_cast<char>(text[i] | 0x20); };
  const size_t n = text.size();
  for (size_t i = 2; i < n; i += 3) {
    if (!kScnLetters.Letter[static_cast<unsigned char>(text[i])]) continue;
    const char c = folded(i);
    if (c == 'n') {
      if (folded(i - 1) == 'c' && folded(i - 2) == 's') return true;
    } else if (c == 'c') {
      if (i + 1 < n && folded(i + 1) == 'n' && folded(i - 1) == 's') return true;
    } else if (c == 's') {
      if (i + 2 < n && folded(i + 1) == 'c' && folded(i + 2) == 'n') return true;
    }
  }
  return false;
}

// The words an encoder emits in object mode whatever its operands: those outside it,
// except for LCALL and LGOTO, whose page selection depends on the target's relocation, and
// the section LFSRs, whose section operand names its section in pass 1.
int ObjectEncoderWords(TEncoder encoder) {
  if (encoder == EncodeLongBranch || Core16EncoderNamesSection(encoder)) return 0;
  return EncoderWords(encoder);
}

// SizedWithoutOperands, inline for the dispatch.
[[gnu::always_inline]] inline bool OperandsLeftForPassTwo(const Assembly& a, std::string_view operands) {
  if (!a.FirstPass || !a.isa.SizeInPassOne || MayHoldSectionOperator(operands)) return false;
  return !a.options.ObjectMode || operands.find('$') == std::string_view::npos;
}

// Pass 1 needs only the size of an instruction, and the row fixes it for most encoders:
// their words take their places without the operands, which pass 2 evaluates. The words
// are emitted as EmitWord(a, 0) would, whose pass-1 effects depend only on the location
// counter and the current section. An operand with a section operator is evaluated as
// usual, and so is one holding '$' in object mode, where $ defines a label. Pass 1 only.
[[gnu::always_inline]] inline bool PlacedBySize(Assembly& a, uint8_t words, uint8_t objectWords, std::string_view operands) {
  if (a.options.ObjectMode) words = objectWords;
  if (words == 0 || !OperandsLeftForPassTwo(a, operands)) return false;
  EmitUnevaluatedWords(a, words);
  return true;
}

}  // namespace

bool SizedWithoutOperands(const Assembly& a, std::string_view operands) { return OperandsLeftForPassTwo(a, operands); }

void InstallInstructionTables(Assembly& a, TCoreFamily core) {
  InstructionSetState& isa = a.isa;
  const bool sizing = isa.SizeInPassOne;
  isa = InstructionSetState{};
  isa.SizeInPassOne = sizing;
  auto setOpcodes = [&isa](std::span<const TOpcodeInfo> t) {
    isa.Opcodes = t.data();
    isa.OpcodeCount = static_cast<int>(t.size());
  };
  auto setPseudos = [&isa](std::span<const TPseudoInfo> t) {
    isa.Pseudos = t.data();
    isa.PseudoCount = static_cast<int>(t.size());
  };
  switch (core) {
    case cfCore12:
      setOpcodes(Core12Table());
      setPseudos(Core12PseudoTable());
      break;
    case cfCore14:
      setOpcodes(Core14Table());
      setPseudos(Core14PseudoTable());
      break;
    case cfCore16Basic: setOpcodes(Core16BasicTable()); break;
    case cfCore16: setOpcodes(Core16Table()); break;
    case cfCore16Enhanced: setOpcodes(Core16EnhancedTable()); break;
    default: break;  // no device, or a memory device: no instructions at all
  }
  for (int i = 0; i < isa.OpcodeCount && i < InstructionSetState::kMaxRows; ++i)
  {
    isa.OpcodeWords[static_cast<size_t>(i)] = static_cast<uint8_t>(EncoderWords(isa.Opcodes[i].Encoder));
    isa.OpcodeObjectWords[static_cast<size_t>(i)] = static_cast<uint8_t>(ObjectEncoderWords(isa.Opcodes[i].Encoder));
  }
  for (int i = 0; i < isa.PseudoCount && i < InstructionSetState::kMaxRows; ++i) {
    isa.PseudoWords[static_cast<size_t>(i)] = static_cast<uint8_t>(EncoderWords(isa.Pseudos[i].Encoder));
    isa.PseudoObjectWords[static_cast<size_t>(i)] = static_cast<uint8_t>(ObjectEncoderWords(isa.Pseudos[i].Encoder));
  }
  ClearInstructionWords(a);
  for (int i = 0; i < isa.OpcodeCount; ++i) ReserveOpcode(a, isa.Opcodes[i].Name, i + 1, isa.Opcodes[i].ExtendedOnly, isa.Opcodes[i].OperandForm);
  for (int i = 0; i < isa.PseudoCount; ++i) ReservePseudo(a, isa.Pseudos[i].Name, i + 1);
}

int FindMnemonic(const Assembly& a, std::string_view name) {
  int row = SearchTable(a.isa.Opcodes, a.isa.OpcodeCount, name);
  if (row != 0 && a.isa.Opcodes[row - 1].ExtendedOnly && a.target.ExtendedMode != 1) return 0;
  return row;
}

int FindPseudoOp(const Assembly& a, std::string_view name) {
  return SearchTable(a.isa.Pseudos, a.isa.PseudoCount, name);
}

const TOpcodeInfo& OpcodeRow(const Assembly& a, int row) { return a.isa.Opcodes[row - 1]; }

const TPseudoInfo& PseudoRow(const Assembly& a, int row) { return a.isa.Pseudos[row - 1]; }

namespace {

// Pass 1 of DispatchInstruction: the words placed by size, or the encoder run.
[[gnu::noinline]] void DispatchInPassOneInFull(Assembly& a, int row, std::string_view operands) {
  const TOpcodeInfo& info = a.isa.Opcodes[row - 1];
  if (row <= InstructionSetState::kMaxRows &&
      PlacedBySize(a, a.isa.OpcodeWords[static_cast<size_t>(row - 1)],
                   a.isa.OpcodeObjectWords[static_cast<size_t>(row - 1)], operands))
    return;
  info.Encoder(a, static_cast<uint16_t>(info.Opcode & 0xFFFF), operands.substr(0, kMaxLine));
}

// The same, the common case first: outside object mode, words that the location counter
// moves over without a check that could fire, as PlacedBySize places them then, when no hex
// format has to be asked: nothing is called. Anything else takes the full way, from the
// start (nothing was changed here).
[[gnu::noinline]] void DispatchInPassOne(Assembly& a, int row, std::string_view operands) {
  if (row <= InstructionSetState::kMaxRows && !a.options.ObjectMode) {
    const uint8_t words = a.isa.OpcodeWords[static_cast<size_t>(row - 1)];
    if (words != 0 && OperandsLeftForPassTwo(a, operands) && SkipCodeWords<false>(a, words)) return;
  }
  return DispatchInPassOneInFull(a, row, operands);
}

}  // namespace

void DispatchInstruction(Assembly& a, int row, std::string_view operands) {
  if (row < 1 || row > a.isa.OpcodeCount) return;
  if (a.target.CurrentCore == cfNone) [[unlikely]] {
    ReportError(a, TError::e131NoProcessor);
    return;
  }
  // Either path ends in a call that can take the place of this one.
  if (a.FirstPass) return DispatchInPassOne(a, row, operands);
  const TOpcodeInfo& info = a.isa.Opcodes[row - 1];
  info.Encoder(a, static_cast<uint16_t>(info.Opcode & 0xFFFF), operands.substr(0, kMaxLine));
}

void DispatchPseudo(Assembly& a, int row, std::string_view operands) {
  if (row < 1 || row > a.isa.PseudoCount) return;
  const TPseudoInfo& info = a.isa.Pseudos[row - 1];
  if (info.Prefix != -1) EmitWord(a, info.Prefix);
  if (a.target.CurrentCore == cfNone) {
    ReportError(a, TError::e131NoProcessor);
    return;
  }
  if (a.FirstPass && row <= InstructionSetState::kMaxRows &&
      PlacedBySize(a, a.isa.PseudoWords[static_cast<size_t>(row - 1)],
                   a.isa.PseudoObjectWords[static_cast<size_t>(row - 1)], operands))
    return;
  info.Encoder(a, static_cast<uint16_t>(info.Opcode & 0xFFFF), operands.substr(0, kMaxLine));
}

int ParseDestinationInFull(Assembly& a, std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) {
    if (a.target.CurrentCore != cfCore16Enhanced) ReportMessage(a, TMessage::m305DefaultDestination);
    return 1;
  }
  if (text.size() == 1) {
    if (text[0] == 'F' || text[0] == 'f') return 1;
    if (text[0] == 'W' || text[0] == 'w') return 0;
  }
  int32_t d = EvaluateExpression(a, text).Value;
  CheckRangeWarning(a, d, 0, 1);
  return d;
}

std::string_view StripLiteralPrefix(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return text;
}

TOperand ParseRegister(Assembly& a, std::string_view text, int32_t bankLimit, TRelocationKind kind) {
  TOperand reg = EvaluateExpression(a, text, kind);
  if (!reg.Relocatable) {
    CheckRamAddress(a, reg.Value);
    CheckRangeMessage(a, reg.Value, 0, bankLimit);
  }
  return reg;
}

int32_t ParseBitNumber(Assembly& a, std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) {
    ReportError(a, TError::e128MissingArgument);
    return 0;
  }
  int32_t b = EvaluateExpression(a, text).Value;
  CheckRangeWarning(a, b, 0, 7);
  return b;
}

TOperand ParseRomTarget(Assembly& a, std::string_view text, TRelocationKind kind) {
  TOperand target = EvaluateExpression(a, text, kind);
  if (!target.Relocatable) {
    CheckRomAddress(a, target.Value);
    CheckRangeError(a, target.Value, 0, a.device.MaxRomAddress);
  }
  return target;
}

int32_t CurrentWordAddress(const Assembly& a) { return a.target.LocationCounter / 2; }

void EncodeNone(Assembly& a, uint16_t opcode, std::string_view) {
  if (a.target.CurrentCore == cfCore14 && opcode == 0x0062) ReportWarning(a, TWarning::w224NotRecommended);  // OPTION
  EmitWord(a, opcode);
}

void EncodeLiteral(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand k = EvaluateExpression(a, Trimmed(StripLiteralPrefix(operands)), rkLowByte);
  int32_t value = k.Value;
  if (!k.Relocatable) CheckRangeWarning(a, value, -255, 255);
  EmitWord(a, opcode + (value & 0xFF), k);
}

void EncodeFile(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand f = FileRegister(a, operands);
  EmitWord(a, opcode + f.Value, f);
}

void EncodeFileSetDest(Assembly& a, uint16_t opcode, std::string_view operands) {
  const TOperand f = FileRegister(a, operands);
  EmitWord(a, opcode + FieldScale(a) + f.Value, f);
}

void EncodeFileDest(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view reg, dest;
  SplitFirstOperand(operands, kMaxLine, kMaxLine, reg, dest);
  int32_t d = ParseDestination(a, dest);
  const TOperand f = FileRegister(a, reg);
  EmitWord(a, opcode + d * FieldScale(a) + f.Value, f);
}

void EncodeBit(Assembly& a, uint16_t opcode, std::string_view operands) {
  std::string_view reg, bit;
  SplitFirstOperand(operands, kMaxLine, kMaxLine, reg, bit);
  const TOperand f = FileRegister(a, reg);
  int32_t b = ParseBitNumber(a, bit);
  EmitWord(a, opcode + b * FieldScale(a) + f.Value, f);
}

}  // namespace korax
