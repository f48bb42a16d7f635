// Code emission: every program word passes through EmitWord, which fits it to the core's
// width, lists it with the operands it was made from and hands it to the code image (or,
// in object mode, to the current section).
#include "target/Emit.h"

#include <iterator>

#include "Assembly.h"
#include "output/CodFile.h"
#include "output/CodStore.h"
#include "output/Lister.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ToolBox.h"

namespace korax {

namespace {

// Accepted range and mask of a program word, by CurrentCore.
struct TWordWidth {
  int32_t Low;
  int32_t High;
  int32_t Mask;
  bool LongDetail;  // message 303 shows eight hex digits instead of four
};

constexpr TWordWidth kWordWidths[] = {
    {0, 0, 0, false},                 // 0 cfNone: left unchanged
    {-2047, 0xFFF, 0xFFF, false},     // 1 cfCore12
    {-8191, 0x3FFF, 0x3FFF, false},   // 2 cfCore14
    {-32767, 0xFFFF, 0xFFFF, true},   // 3 cfCore16Basic
    {-32767, 0xFFFF, 0xFFFF, true},   // 4 cfCore16
    {-127, 0xFF, 0xFF, false},        // 5 cfMemory8
    {-32767, 0xFFFF, 0xFFFF, true},   // 6 cfMemory16
    {-32767, 0xFFFF, 0xFFFF, true},   // 7 cfCore16Enhanced
};

// Hex digits of a listed word, as bits (kDigit1 .. kDigit4 of formats/ObjFormat).
constexpr uint8_t kDigits34 = kDigit3 | kDigit4;
constexpr uint8_t kDigits12 = kDigit1 | kDigit2;

// The kinds whose value is one byte: those of the byte operators, the section operators'
// among them, and of register operands. Every relocation of a data byte has one of them.
bool IsByteKind(TRelocationKind kind) {
  return kind == rkHighByte || kind == rkLowByte || kind == rkRegister || kind == rkUpperByte ||
         (kind >= rkSectionSizeLow && kind <= rkSectionEndUpper);
}

// The digits the relocations of a word's operands fill in. A pair of data bytes in a code
// section places each byte's relocation in the half of the word that holds the byte.
uint8_t MaskedDigits(const Assembly& a, const TOperand& operand, const TOperand& second) {
  const bool enhanced = a.target.CurrentCore == cfCore16Enhanced;
  uint8_t digits = 0;
  if (operand.Relocatable) {
    if (a.obj.DataInCodeSection && IsByteKind(operand.Kind))
      digits |= enhanced ? kDigits12 : kDigits34;
    else
      digits |= RelocatedDigits(operand.Kind, a.target.CurrentCore);
  }
  if (second.Relocatable) {
    if (a.obj.DataInCodeSection && IsByteKind(second.Kind))
      digits |= enhanced ? kDigits34 : kDigits12;
    else
      digits |= RelocatedDigits(second.Kind, a.target.CurrentCore);
  }
  return digits;
}

void AppendObjectField(Assembly& a, std::string_view text) {
  // The object-code column holds at most kMaxText characters; the rest is cut.
  a.cursor.ListObjectField += text;
  a.cursor.ListObjectField += ' ';
  if (a.cursor.ListObjectField.size() > static_cast<size_t>(kMaxText)) a.cursor.ListObjectField.resize(kMaxText);
}

// The listing text of a word, appended to the object-code column: its hex digits, with '?'
// for those a relocation fills in, and a blank. The column holds at most kMaxText
// characters; the rest is cut.
void ListWord(Assembly& a, int32_t value, const TOperand& operand, const TOperand& second) {
  const bool relocated = a.options.ObjectMode && (operand.Relocatable || second.Relocatable);
  auto& field = a.cursor.ListObjectField;
  if (a.target.CurrentCore == cfMemory8) {
    if (relocated)
      field += "??";
    else
      AppendHex(field, value & 0xFF, 2);
  } else {
    const size_t at = field.size();
    AppendHex(field, value, 4);
    if (relocated) {
      const uint8_t digits = MaskedDigits(a, operand, second);
      for (size_t i = 0; i < 4; ++i)
        if (digits & (kDigit1 >> i)) field[at + i] = '?';
    }
  }
  field += ' ';
  if (field.size() > static_cast<size_t>(kMaxText)) field.resize(kMaxText);
}

// Object mode: the word belongs to the current section of the object file, with a
// relocation for each relocatable operand at the word. The relocation of each byte of a
// pair of data bytes lies at that byte's own address, the first one (held back, and
// evaluated first) first. The first byte is the word's high byte except on the enhanced
// core; the word-addressed cores store the low byte first, so there it lies at the word's
// second address. On the 8-bit memory device a byte is a word of its own. StoreCodeWord
// then checks the address, puts the bytes and a line number into the section and moves
// the location counter.
[[gnu::noinline]] void PlaceSectionWord(Assembly& a, uint16_t word, const TOperand& operand, const TOperand& second) {
  if (!a.FirstPass) {
    if (a.obj.DataInCodeSection) {
      const bool paired = a.target.CurrentCore != cfMemory8;
      const uint32_t firstOffset = a.target.AddressesPerWord == 1 ? 1 : 0;
      const uint32_t secondOffset = paired && a.target.AddressesPerWord != 1 ? 1 : 0;
      if (second.Relocatable) AddRelocation(a, second, IsByteKind(second.Kind) ? firstOffset : 0);
      if (operand.Relocatable) AddRelocation(a, operand, IsByteKind(operand.Kind) ? secondOffset : 0);
    } else {
      // Most words carry no relocation: only a relocatable operand adds one.
      if (operand.Relocatable) AddRelocation(a, operand);
      if (second.Relocatable) AddRelocation(a, second);
    }
    // A word no address check concerns goes straight into the section, as StoreCodeWord
    // would put it there.
    const uint32_t at = static_cast<uint32_t>(a.target.LocationCounter);
    if (WordChecksQuiet(a, at)) {
      uint8_t firstByte, secondByte;
      CodeWordBytes(a, word, firstByte, secondByte);
      const bool paired = a.target.CurrentCore != cfMemory8;
      if (!paired || !AppendQuietSectionWord(a.obj, static_cast<uint32_t>(a.cursor.ListFileSymbolIndex),
                                             a.cursor.ListLineNumber, a.target.AddressesPerWord == 1 ? at / 2 : at,
                                             firstByte, secondByte))
        AppendSectionWord(a, firstByte, secondByte, paired);
      a.target.LocationCounter = static_cast<int32_t>(at + (paired ? 2u : 1u));
      return;
    }
  }
  StoreCodeWord(a, word);
}

}  // namespace

namespace {

// EmitWord for every word.
[[gnu::noinline]] void EmitWordInFull(Assembly& a, int32_t value, const TOperand& operand, const TOperand& second,
                                      TWordListing listing) {
  const bool listed = listing == TWordListing::Listed;
  const bool object = a.options.ObjectMode;
  if (object && (a.obj.CurrentSectionFlags & sfCode) == 0) {
    if (listed) ReportError(a, TError::e152CodeOutsideSection);
    return;
  }

  const uint8_t core = a.target.CurrentCore;
  if (core != cfNone && core < std::size(kWordWidths)) {
    const TWordWidth& w = kWordWidths[core];
    // Low..High in one unsigned comparison.
    if (listed && static_cast<uint32_t>(value) - static_cast<uint32_t>(w.Low) >
                      static_cast<uint32_t>(w.High) - static_cast<uint32_t>(w.Low)) [[unlikely]]
      ReportMessage(a, TMessage::m303WordTruncated, w.LongDetail ? LongToHex(value) : WordToHex(value));
    value &= w.Mask;
  }

  const uint16_t word = static_cast<uint16_t>(value & 0xFFFF);
  if (a.FirstPass) {
    // Pass 1 neither lists nor shows a word, and a word no address check concerns only
    // moves the location counter, in a section as outside one (as StoreCodeWord does).
    const uint32_t at = static_cast<uint32_t>(a.target.LocationCounter);
    if (WordChecksQuiet(a, at)) {
      a.target.LocationCounter = static_cast<int32_t>(at + (core == cfMemory8 ? 1u : 2u));
      return;
    }
    StoreCodeWord(a, word);
    return;
  }

  if (listed && ObjectFieldWanted(a)) ListWord(a, value, operand, second);
  a.ui.WordEmitted(word, operand, second);
  // The one place that chooses where a word goes: the code image, or a section of the
  // object file.
  if (object)
    PlaceSectionWord(a, word, operand, second);
  else if (!StoreQuietCodeWord(a, word))
    StoreCodeWord(a, word);
}

// EmitWord's common word when a listing is written: its digits in the object-code column,
// then where it goes, as EmitWordInFull does it.
[[gnu::noinline]] void EmitListedWord(Assembly& a, uint16_t word, const TOperand& operand, const TOperand& second) {
  // Most words: four digits and a blank, well within the column's limit.
  auto& field = a.cursor.ListObjectField;
  const bool object = a.options.ObjectMode;
  if (a.target.CurrentCore != cfMemory8 && !(object && (operand.Relocatable || second.Relocatable)) &&
      field.size() + 5 <= static_cast<size_t>(kMaxText)) {
    char* at = field.End();
    PutHexDigits<4>(at, word);
    at[4] = ' ';
    field.Grow(5);
  } else {
    ListWord(a, word, operand, second);
  }
  a.ui.WordEmitted(word, operand, second);
  if (object)
    PlaceSectionWord(a, word, operand, second);
  else if (!StoreQuietCodeWord(a, word))
    StoreCodeWord(a, word);
}

}  // namespace

void EmitWord(Assembly& a, int32_t value, const TOperand& operand, const TOperand& second,
              TWordListing listing) {
  // The common word: pass 2 into the code image or a code section, a value that fits the
  // core's word, listed in the object-code column when a listing is written (as
  // ObjectFieldWanted asks in pass 2). Everything else takes the full path.
  const uint8_t core = a.target.CurrentCore;
  const bool object = a.options.ObjectMode;
  if (a.FirstPass || listing != TWordListing::Listed || core == cfNone ||
      core >= std::size(kWordWidths) || (object && (a.obj.CurrentSectionFlags & sfCode) == 0))
    return EmitWordInFull(a, value, operand, second, listing);
  const TWordWidth& w = kWordWidths[core];
  if (static_cast<uint32_t>(value) - static_cast<uint32_t>(w.Low) >
      static_cast<uint32_t>(w.High) - static_cast<uint32_t>(w.Low))
    return EmitWordInFull(a, value, operand, second, listing);
  const uint16_t word = static_cast<uint16_t>(value & w.Mask);
  if (a.options.ListFileWanted) return EmitListedWord(a, word, operand, second);
  a.ui.WordEmitted(word, operand, second);
  if (object)
    PlaceSectionWord(a, word, operand, second);
  else if (!StoreQuietCodeWord(a, word))
    StoreCodeWord(a, word);
}

void EmitDataByte(Assembly& a, int32_t value, const TOperand& operand) {
  if (!a.FirstPass) {
    AddRelocation(a, operand);
    AppendSectionByte(a, static_cast<uint8_t>(value & 0xFF));
  }
  if (ObjectFieldWanted(a)) AppendObjectField(a, operand.Relocatable ? "??" : ByteToHex(value & 0xFF));
  // Two location-counter steps per byte; the enhanced core's data directives take one back.
  a.target.LocationCounter = static_cast<int32_t>(static_cast<uint32_t>(a.target.LocationCounter) + 2u);
}

}  // namespace korax
