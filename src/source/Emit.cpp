// Code emission: every program word passes through EmitWord, which fits it to the core's
// width, lists it and hands it to the code image.
#include "source/Emit.h"

#include <iterator>

#include "Assembly.h"
#include "expr/ToolBox.h"
#include "output/CodFile.h"
#include "output/Diagnostics.h"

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

void AppendObjectField(Assembly& a, std::string_view text) {
  // The object-code column holds at most kMaxText characters; the rest is cut.
  a.ListObjectField += text;
  a.ListObjectField += ' ';
  if (a.ListObjectField.size() > static_cast<size_t>(kMaxText)) a.ListObjectField.resize(kMaxText);
}

}  // namespace

void EmitWord(Assembly& a, int32_t value) {
  if (a.options.ObjectMode && (a.CurrentSectionFlags & 0x20) == 0) {
    ReportError(a, TError::e152CodeOutsideSection);
    return;
  }

  if (a.CurrentCore != cfNone && a.CurrentCore < std::size(kWordWidths)) {
    const TWordWidth& w = kWordWidths[a.CurrentCore];
    if (value < w.Low || value > w.High)
      ReportMessage(a, TMessage::m303WordTruncated, w.LongDetail ? LongToHex(value) : WordToHex(value));
    value &= w.Mask;
  }

  // Object mode would show '?' for the digits a relocation fills in; sections are not
  // assembled yet, so every word is listed with its digits.
  if (a.CurrentCore == cfMemory8)
    AppendObjectField(a, ByteToHex(value & 0xFF));
  else
    AppendObjectField(a, WordToHex(value));

  uint16_t word = static_cast<uint16_t>(value & 0xFFFF);
  if (a.EmitLog && !a.FirstPass) a.EmitLog->push_back(word);
  StoreCodeWord(a, word);
}

void EmitDataByte(Assembly& a, int32_t value) {
  // Data bytes go into the sections of the object file, which is not written yet; nothing
  // is emitted until it is.
  (void)a;
  (void)value;
}

}  // namespace korax
