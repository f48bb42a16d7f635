// Location, data and symbol directives. Data lists share one engine that pairs bytes into
// program words the way each core stores them.
#include "directives/DataDirectives.h"

#include <charconv>
#include <cstring>

#include "Assembly.h"
#include "directives/Sections.h"
#include "output/CodFile.h"
#include "output/Lister.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ToolBox.h"
#include "source/Macros.h"
#include "symbols/Evaluator.h"
#include "symbols/Symbols.h"
#include "target/CoreOps.h"
#include "target/Emit.h"

namespace korax {

namespace {

enum class TDataMode { kByte, kWord, kOnePerValue };

// The most words FILL and RES place: the code image of the word-addressed cores ends at byte 0x20000
// (64 K words); the largest byte-addressed program memory holds 2 MB (1 M words).
constexpr int32_t kMaxFillWordsWordAddressed = 0x10000;
constexpr int32_t kMaxFillWords = 0x100000;

struct TDataList {
  TDataMode mode;
  int32_t base;  // added to each word of the one-per-value mode
  bool pack7;    // DA strings on the 14-bit core: 7 bits per character
};

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// An erased program word of the core: all its bits set.
int32_t ErasedWord(TCoreFamily core) {
  switch (core) {
    case cfCore12: return 0xFFF;
    case cfCore14: return 0x3FFF;
    case cfMemory8: return 0xFF;
    default: return 0xFFFF;
  }
}

// The most words FILL or RES may place: what the largest program memory of the core holds.
int32_t MaxPlacedWords(const Assembly& a) {
  return a.target.AddressesPerWord == 1 ? kMaxFillWordsWordAddressed : kMaxFillWords;
}

// Places bytes and words of one data list. Each word is emitted with the operand of the
// item it holds; a word made of two bytes holds two. Bytes go out one by one (byte-stream
// output) on the 8-bit memory device, and in object mode in initialised-data sections and
// packed code sections, where each is a data byte of the section.
class DataPlacer {
 public:
  DataPlacer(Assembly& a, const TDataList& list) : a_(a), list_(list) {
    if (a.options.ObjectMode) {
      const TSection* s = CurrentSectionRecord(a);
      dataBytes_ = (a.obj.CurrentSectionFlags & sfInitData) ||
                   ((a.obj.CurrentSectionFlags & sfCode) && s && s->Packed);
      inCode_ = list.mode == TDataMode::kByte && (a.obj.CurrentSectionFlags & sfCode);
    }
    byteStream_ = a.target.CurrentCore == cfMemory8 || dataBytes_;
  }

  // Byte data in an object-file code section: each byte's relocation goes to the half of
  // the word that holds it.
  bool InCodeSection() const { return inCode_; }

  void Number(const TOperand& item) {
    switch (list_.mode) {
      case TDataMode::kOnePerValue: EmitWord(a_, list_.base + (item.Value & 0xFF), item); break;
      case TDataMode::kWord:
        if (byteStream_) {
          // Low byte first; the relocation goes with the first.
          Byte(item);
          Byte(TOperand{.Value = item.Value >> 8});
        } else {
          EmitWord(a_, list_.base + item.Value, item);
        }
        break;
      case TDataMode::kByte: Byte(item); break;
    }
  }

  void StringStart() {
    if (list_.mode == TDataMode::kWord) pending_ = false;
  }

  void StringChar(int32_t value) {
    if (list_.mode == TDataMode::kOnePerValue) {
      EmitWord(a_, list_.base + (value & 0xFF));
    } else {
      Byte(TOperand{.Value = value});
      if (byteStream_ && list_.mode == TDataMode::kWord) Byte(TOperand{});  // a whole word per character
    }
  }

  // Each string of a word list fills whole words.
  void StringEnd() {
    if (list_.mode == TDataMode::kWord && pending_) Byte(TOperand{});
  }

  // A byte list ends on a whole word.
  void Finish() {
    if (list_.mode == TDataMode::kByte && pending_) Byte(TOperand{});
  }

 private:
  void Byte(const TOperand& item) {
    int32_t b = item.Value & 0xFF;
    if (byteStream_) {
      if (dataBytes_) {
        EmitDataByte(a_, b, item);
        if (a_.target.AddressesPerWord != 1) a_.target.LocationCounter -= 1;  // one address per byte
      } else {
        EmitWord(a_, b, item);
      }
      return;
    }
    if (!pending_) {
      pending_ = true;
      first_ = item;
      first_.Value = b;
      return;
    }
    pending_ = false;
    if (list_.pack7)
      EmitWord(a_, first_.Value * 128 + (b & 0x7F), item, first_);
    else if (a_.target.CurrentCore == cfCore16Enhanced)
      EmitWord(a_, b * 256 + first_.Value, item, first_);
    else
      EmitWord(a_, first_.Value * 256 + b, item, first_);
  }

  Assembly& a_;
  const TDataList& list_;
  bool byteStream_ = false;
  bool dataBytes_ = false;  // bytes are data bytes of an object-file section
  bool inCode_ = false;     // byte data in an object-file code section
  bool pending_ = false;
  TOperand first_;  // the byte held back for the next one, with its item's operand
};

// Reads one string item whose opening double quote is at 0-based index `open`; returns the
// 0-based index after it. The string ends at the first double quote that is not escaped (a
// backslash before it that has no backslash before itself); then its characters are decoded:
// \x or \X and two hex digits, a backslash and an octal digit starting three octal digits, or a
// backslash and an escape letter.
size_t ReadString(Assembly& a, std::string_view text, size_t open, DataPlacer& placer) {
  placer.StringStart();
  // FindClosingQuote counts from 1: the quote at 0-based `open` is position open + 1.
  const size_t close = static_cast<size_t>(FindClosingQuote(text, static_cast<int>(open) + 1)) - 1;
  const bool closed = close < text.size();
  const std::string_view body = text.substr(open + 1, (closed ? close : text.size()) - open - 1);
  size_t i = 0;
  while (i < body.size()) {
    int32_t value;
    if (body[i] != '\\') {
      value = static_cast<unsigned char>(body[i]);
      i += 1;
    } else if (i + 1 >= body.size()) {
      ReportError(a, TError::e107IllegalDigit, "\\");
      value = 0;
      i += 1;
    } else if (body[i + 1] == 'x' || body[i + 1] == 'X') {
      const std::string_view digits = body.substr(i + 2, 2);
      value = ParseHex(a, digits);
      i += 2 + digits.size();
    } else if (IsOctalDigit(body[i + 1])) {
      const std::string_view digits = body.substr(i + 1, 3);
      value = ParseOctal(a, digits);
      i += 1 + digits.size();
    } else {
      value = EscapeValue(a, body[i + 1]);
      i += 2;
    }
    CheckRangeWarning(a, value, 0, 255);
    placer.StringChar(value);
  }
  if (!closed) ReportWarning(a, TWarning::w209MissingQuote);
  placer.StringEnd();
  size_t next = closed ? close + 1 : text.size();
  while (next < text.size() && text[next] == ' ') ++next;
  if (next < text.size() && text[next] == ',') ++next;
  return next;
}

void EmitDataList(Assembly& a, std::string_view operands, const TDataList& list) {
  const TRelocationKind kind = list.mode == TDataMode::kByte ? rkLowByte : rkDataWord;
  SetListingAddress(a);
  DataPlacer placer(a, list);
  a.obj.DataInCodeSection = placer.InCodeSection();
  const int32_t lo = list.mode == TDataMode::kWord ? -32768 : -128;
  const int32_t hi = list.mode == TDataMode::kWord ? 65535 : 255;
  const int len = static_cast<int>(operands.size());
  // The values never decide how many words or bytes a list places: pass 1 leaves them
  // unevaluated where it may.
  const bool sizing = SizedWithoutOperands(a, operands);
  int pos = 1;  // 1-based
  while (pos <= len) {
    SkipSpaces(operands, pos);
    if (pos > len) break;
    if (operands[pos - 1] == '"') {
      pos = static_cast<int>(ReadString(a, operands, static_cast<size_t>(pos - 1), placer)) + 1;
      continue;
    }
    const std::string_view item = NextFieldViewSkippingQuotes(operands, pos, ",");
    TOperand value = item.empty() || sizing ? TOperand{.Kind = kind} : EvaluateExpression(a, item, kind);
    if (!value.Relocatable) CheckRangeWarning(a, value.Value, lo, hi);
    placer.Number(value);
  }
  placer.Finish();
  a.obj.DataInCodeSection = false;
  if (!operands.empty() && operands.back() == ',') ReportWarning(a, TWarning::w210ExtraComma);
}

// Label first; nothing is placed while no device is selected.
bool StartDataDirective(Assembly& a, std::string_view label) {
  if (!label.empty()) DefineLabelHere(a, label);
  if (a.target.CurrentCore == cfNone) {
    ReportError(a, TError::e131NoProcessor);
    return false;
  }
  return true;
}

// The name a LOCAL symbol is stored under in the current expansion.
std::string LocalName(const Assembly& a, std::string_view name) {
  // "_", the expansion's number and the name, cut to a name's length, built in one place.
  char text[kMaxName];
  text[0] = '_';
  size_t n = 1 + static_cast<size_t>(
                     std::to_chars(text + 1, text + kMaxName, ExpansionId(a, a.expansion.MacroDepth)).ptr - (text + 1));
  const size_t room = static_cast<size_t>(kMaxName) - n;
  const size_t take = name.size() < room ? name.size() : room;
  std::memcpy(text + n, name.data(), take);
  return std::string(text, n + take);
}

// True when the last NextField call stopped at one of `delimiters` (1-based pos past it).
bool StoppedAt(std::string_view text, int pos, std::string_view delimiters) {
  return pos >= 2 && pos - 1 <= static_cast<int>(text.size()) &&
         delimiters.find(text[pos - 2]) != std::string_view::npos;
}

}  // namespace

void HandleOrg(Assembly& a, std::string_view label, std::string_view operands) {
  if (operands.empty()) {
    ReportError(a, TError::e128MissingArgument);
    return;
  }
  if (a.options.ObjectMode) {
    // An absolute code section of its own, named by serial number.
    const std::string name = NextOrgSectionName(a);
    EndSection(a);
    const int32_t address = EvaluateExpression(a, operands).Value;
    const uint32_t start = static_cast<uint32_t>(address);
    a.target.LocationCounter = static_cast<int32_t>(a.target.AddressesPerWord == 1 ? 2 * start : start);
    BeginSection(a, name, address, sfCode | sfAbsolute, false);
    if (!label.empty()) DefineLabelHere(a, label);
    return;
  }
  int32_t value = EvaluateExpression(a, operands).Value;
  if (a.target.AddressesPerWord == 1) {
    a.target.LocationCounter = static_cast<int32_t>(static_cast<uint32_t>(value) * 2u);
  } else {
    a.target.LocationCounter = value;
    if (a.target.CurrentCore == cfCore16Enhanced && (value & 1)) ReportError(a, TError::e157OrgAtOddAddress);
  }
  if (!label.empty()) DefineLabelHere(a, label);
  SetListingAddress(a);
}

void HandleRes(Assembly& a, std::string_view label, std::string_view operands) {
  SetListingAddress(a);
  if (!label.empty()) DefineLabelHere(a, label);
  if (operands.empty()) {
    ReportError(a, TError::e128MissingArgument);
    return;
  }
  int32_t count = EvaluateExpression(a, operands).Value;
  if (count < 0) {
    ReportError(a, TError::e161NegativeValue, operands);
    return;
  }
  const bool enhanced = a.target.CurrentCore == cfCore16Enhanced;
  if (a.options.ObjectMode && CurrentSectionRecord(a)) {
    if (a.obj.CurrentSectionFlags & sfCode) {
      // Reserved program memory is filled with erased words, counted in bytes on the
      // enhanced core.
      if (enhanced) {
        if (count & 1) ReportError(a, TError::e158ResOddBytes);
        count /= 2;
      }
      if (count > MaxPlacedWords(a)) {
        ReportError(a, TError::e126OutOfRange, IntToDecimal(count));
        return;
      }
      const int32_t erased = ErasedWord(a.target.CurrentCore);
      for (int32_t i = 0; i < count; ++i) EmitWord(a, erased);
      return;
    }
    if (a.obj.CurrentSectionFlags & sfInitData) {
      if (count > MaxPlacedWords(a)) {
        ReportError(a, TError::e126OutOfRange, IntToDecimal(count));
        return;
      }
      for (int32_t i = 0; i < count; ++i) {
        EmitDataByte(a, 0);
        if (a.target.AddressesPerWord != 1) a.target.LocationCounter -= 1;  // one address per byte
      }
      return;
    }
  }
  // An uninitialised-data section counts register addresses, which the location counter
  // holds twice only on the word-addressed cores.
  const bool dataSection = a.options.ObjectMode && CurrentSectionRecord(a);
  const bool once = a.target.AddressesPerWord == 2 || (dataSection && a.target.AddressesPerWord == 0);
  uint32_t step = once ? static_cast<uint32_t>(count) : static_cast<uint32_t>(count) * 2u;
  a.target.LocationCounter = static_cast<int32_t>(static_cast<uint32_t>(a.target.LocationCounter) + step);
}

void HandleFill(Assembly& a, std::string_view label, std::string_view operands) {
  if (!StartDataDirective(a, label)) return;
  SetListingAddress(a);
  int pos = 1;
  std::string first = NextFieldSkippingParens(operands, pos, ",");
  if (!StoppedAt(operands, pos, ",")) {
    pos = 1;
    first = NextField(operands, pos, ",");
  }
  std::string second =
      StoppedAt(operands, pos, ",") ? TrimBlanks(operands.substr(static_cast<size_t>(pos - 1))) : std::string();
  if (first.empty() || second.empty()) {
    ReportError(a, TError::e128MissingArgument);
    return;
  }
  int32_t count = EvaluateExpression(a, second).Value;
  // A negative count (also 0xFFFFFFFF, which wraps to -1) places nothing; as for RES, say so.
  if (count < 0) {
    ReportError(a, TError::e161NegativeValue, second);
    return;
  }
  if (a.target.CurrentCore == cfCore16Enhanced) {
    if (count & 1)
      ReportError(a, TError::e159FillOddBytes);
    else
      count /= 2;
  }
  // No program memory holds more words than this; a larger count would only repeat the
  // same out-of-range diagnostics, so it is refused before anything is placed.
  if (count > MaxPlacedWords(a)) {
    ReportError(a, TError::e126OutOfRange, IntToDecimal(count));
    return;
  }

  // Outside a code section every word is refused: error 152 once, not once a word.
  if (a.options.ObjectMode && (a.obj.CurrentSectionFlags & sfCode) == 0) count = count > 0 ? 1 : 0;

  // The value is evaluated again for every word, so that each carries its own operand
  // (the location counter moves); only the first word is listed.
  if (first[0] != '(') {
    for (int32_t i = 0; i < count; ++i) {
      const TOperand value = EvaluateExpression(a, first, rkDataWord);
      EmitWord(a, value.Value, value, {}, i == 0 ? TWordListing::Listed : TWordListing::Unlisted);
    }
    return;
  }

  std::string body = first.substr(1);
  if (!body.empty() && body.back() == ')')
    body.pop_back();
  else
    ReportWarning(a, TWarning::w214UnmatchedOpen);
  body = TrimBlanks(body);
  size_t space = body.find(' ');
  std::string mnemonic = body.substr(0, space);
  std::string args = space == std::string::npos ? std::string() : TrimBlanks(body.substr(space + 1));
  int row = FindMnemonic(a, mnemonic);
  if (row == 0) {
    ReportError(a, TError::e122IllegalOpcode, mnemonic);
    return;
  }
  const TOpcodeInfo& info = OpcodeRow(a, row);
  if (info.OperandForm == 0 && args.empty()) {
    ReportError(a, TError::e128MissingArgument);
    return;
  }
  if (info.OperandForm == 1 && !args.empty()) {
    ReportError(a, TError::e127TooManyArguments);
    return;
  }
  size_t kept = std::string::npos;
  for (int32_t i = 0; i < count; ++i) {
    DispatchInstruction(a, row, args);
    if (kept == std::string::npos)
      kept = a.cursor.ListObjectField.size();
    else
      a.cursor.ListObjectField.resize(kept);
  }
}

void HandleDb(Assembly& a, std::string_view label, std::string_view operands) {
  if (!StartDataDirective(a, label)) return;
  EmitDataList(a, operands, {TDataMode::kByte, 0, false});
}

void HandleDw(Assembly& a, std::string_view label, std::string_view operands) {
  if (!StartDataDirective(a, label)) return;
  TDataMode mode = a.target.CurrentCore == cfMemory8 ? TDataMode::kByte : TDataMode::kWord;
  EmitDataList(a, operands, {mode, 0, false});
}

void HandleDa(Assembly& a, std::string_view label, std::string_view operands) {
  if (!StartDataDirective(a, label)) return;
  TDataMode mode = a.target.CurrentCore == cfMemory8 ? TDataMode::kByte : TDataMode::kWord;
  EmitDataList(a, operands, {mode, 0, a.target.CurrentCore == cfCore14});
}

void HandleDe(Assembly& a, std::string_view label, std::string_view operands) {
  if (!StartDataDirective(a, label)) return;
  TDataMode mode = a.target.CurrentCore == cfCore16Enhanced ? TDataMode::kByte : TDataMode::kOnePerValue;
  EmitDataList(a, operands, {mode, 0, false});
}

void HandleDt(Assembly& a, std::string_view label, std::string_view operands) {
  if (!StartDataDirective(a, label)) return;
  int row = FindMnemonic(a, "RETLW");
  if (row == 0) {  // a device without instructions has no RETLW to build the table from
    ReportError(a, TError::e122IllegalOpcode, "RETLW");
    return;
  }
  EmitDataList(a, operands, {TDataMode::kOnePerValue, static_cast<int32_t>(OpcodeRow(a, row).Opcode & 0xFFFF), false});
}

void HandleCblock(Assembly& a, std::string_view, std::string_view operands) {
  if (!operands.empty()) {
    a.directives.CblockCounter = EvaluateExpression(a, operands).Value;
  } else if (a.directives.FirstCblock) {
    ReportMessage(a, TMessage::m313CblockStartsAtZero);
    a.directives.CblockCounter = 0;
  }
  a.directives.InCblock = true;
  a.directives.FirstCblock = false;
}

void CblockBodyLine(Assembly& a, std::string_view statement) {
  a.cursor.ListObjectField.clear();
  size_t start = 0;
  while (start < statement.size() && statement[start] == ' ') ++start;
  std::string_view rest = statement.substr(start);
  if (rest.size() >= 4 && UpperText(rest.substr(0, 4)) == "ENDC" && (rest.size() == 4 || rest[4] == ' ')) {
    if (start == 0) ReportWarning(a, TWarning::w205DirectiveInColumn1, "ENDC");
    HandleEndc(a, "", TrimBlanks(rest.substr(4)));
    return;
  }
  if (rest.empty()) return;  // a blank or comment line names nothing
  const int len = static_cast<int>(statement.size());
  int pos = 1;
  bool first = true;
  while (pos <= len) {
    std::string item = NextField(statement, pos, ",");
    if (item.empty()) {
      ReportError(a, TError::e128MissingArgument);
      continue;
    }
    size_t colon = item.find(':');
    std::string name = TrimBlanks(item.substr(0, colon));
    int32_t increment = 1;
    if (colon != std::string::npos) increment = EvaluateExpression(a, TrimBlanks(item.substr(colon + 1))).Value;
    DefineSymbol(a, name, skConstant, a.directives.CblockCounter);
    if (first) a.cursor.ListObjectField = "  " + LongToHex(a.directives.CblockCounter);
    first = false;
    a.directives.CblockCounter =
        static_cast<int32_t>(static_cast<uint32_t>(a.directives.CblockCounter) + static_cast<uint32_t>(increment));
  }
  if (!statement.empty() && statement.back() == ',') ReportWarning(a, TWarning::w210ExtraComma);
}

void HandleEndc(Assembly& a, std::string_view, std::string_view operands) {
  if (!operands.empty()) ReportError(a, TError::e127TooManyArguments, operands);
  if (!a.directives.InCblock) ReportError(a, TError::e144UnmatchedEndc);
  a.directives.InCblock = false;
}

void HandleEqu(Assembly& a, std::string_view label, std::string_view operands) {
  if (label.empty()) {
    ReportError(a, TError::e111MissingSymbol);
    return;
  }
  int32_t value = EvaluateExpression(a, operands).Value;
  ShowValueInObjectField(a, value);
  DefineSymbol(a, label, skConstant, value);
}

void HandleSet(Assembly& a, std::string_view label, std::string_view operands) {
  if (label.empty()) {
    ReportError(a, TError::e111MissingSymbol);
    return;
  }
  int32_t value = EvaluateExpression(a, operands).Value;
  ShowValueInObjectField(a, value);
  DefineSymbol(a, label, skVariable, value);
}

void HandleConstant(Assembly& a, std::string_view, std::string_view operands) {
  DefineSymbolList(a, operands, skConstant);
}

void HandleVariable(Assembly& a, std::string_view, std::string_view operands) {
  DefineSymbolList(a, operands, skVariable);
}

namespace {

// LOCAL names without values (no '=' in the list): the fields between commas, blanks trimmed,
// each qualified by the running expansion as LocalName does and defined with value 0; a
// list ending in a comma misses an argument. The general loop below does the same with
// copies of every field.
void DefineLocalNames(Assembly& a, std::string_view operands) {
  // "_" and the expansion's digits, as the local lookups keep them for each depth.
  const int depth = a.expansion.MacroDepth;
  const int32_t expansion = ExpansionId(a, depth);
  const SymbolState::TExpansionPrefix topLevel;
  const SymbolState::TExpansionPrefix& digits =
      depth >= 0 && depth <= kMaxMacroDepth ? a.symbols.ExpansionPrefixes[static_cast<size_t>(depth)] : topLevel;
  char text[kMaxName];
  static_assert(sizeof digits.Text <= kMaxName, "the prefix always fits");
  std::memcpy(text, digits.Text, sizeof digits.Text);
  const size_t prefix = digits.Size;
  const size_t room = static_cast<size_t>(kMaxName) - prefix;
  const size_t n = operands.size();
  bool first = true;
  bool lastWasComma = false;
  size_t i = 0;
  while (i < n) {
    const size_t start = i;
    const void* comma = std::memchr(operands.data() + i, ',', n - i);
    i = comma ? static_cast<size_t>(static_cast<const char*>(comma) - operands.data()) : n;
    std::string_view name = operands.substr(start, i - start);
    while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    lastWasComma = i < n;
    if (lastWasComma) ++i;
    const size_t take = name.size() < room ? name.size() : room;
    std::memcpy(text + prefix, name.data(), take);
    // A name of label characters after "_" and digits is valid without the full check.
    bool labelChars = expansion >= 0;
    for (size_t k = 0; k < take && labelChars; ++k) labelChars = IsLabelChar(name[k]);
    if (labelChars)
      DefineLocalForm(a, std::string_view(text, prefix + take), 0);
    else
      DefineSymbol(a, std::string_view(text, prefix + take), skLocal, 0);
    if (first) a.cursor.ListObjectField = std::string_view("  0000");
    first = false;
  }
  if (n > 1 && lastWasComma) ReportError(a, TError::e128MissingArgument);
}

}  // namespace

void DefineSymbolList(Assembly& a, std::string_view operands, TSymbolKind kind) {
  if (kind == skLocal && operands.find('=') == std::string_view::npos) {
    DefineLocalNames(a, operands);
    return;
  }
  const int len = static_cast<int>(operands.size());
  int pos = 1;
  bool first = true;
  bool lastWasComma = false;
  while (pos <= len) {
    std::string name = Cut(NextField(operands, pos, ",="), kMaxName);
    bool equals = StoppedAt(operands, pos, "=") && operands[pos - 2] == '=';
    lastWasComma = !equals && StoppedAt(operands, pos, ",");
    if (kind == skLocal) name = LocalName(a, name);
    int32_t value = 0;
    if (equals) {
      std::string expression = NextField(operands, pos, ",");
      lastWasComma = StoppedAt(operands, pos, ",");
      if (kind == skExternal || kind == skGlobal) {
        ReportError(a, TError::e127TooManyArguments, "external \"" + name + "\"");
        continue;
      }
      if (expression.empty()) {
        ReportError(a, TError::e128MissingArgument);
        continue;
      }
      value = EvaluateExpression(a, expression).Value;
    } else if (kind == skConstant) {
      ReportError(a, TError::e128MissingArgument, "value for \"" + name + "\"");
      continue;
    }
    DefineSymbol(a, name, kind, value);
    if (first) a.cursor.ListObjectField = "  " + WordToHex(value);
    first = false;
  }
  if (len > 1 && lastWasComma) ReportError(a, TError::e128MissingArgument);
}

}  // namespace korax
