// The common cases of storing program words, inline for EmitWord: a word of pass 2 outside
// object mode whose address no check concerns, into two free bytes of one chunk of the code
// image, and the words pass 1 places by size. StoreCodeWord (output/CodFile) takes every
// other word.
#pragma once

#include <cstdint>

#include "Assembly.h"
#include "formats/HexWriter.h"

namespace korax {

// Whether a word whose first byte lies at address passes every check of StoreCodeWord
// without a word: no __MAXROM/__BADROM check can apply, it lies within the device's
// program memory, its hex format reaches it and no address wraps. Each condition is
// monotone in the address, so a run of words passes when its last word does. Without
// AskFormat the hex format is not asked (nothing is called): false then when it would be.
template <bool AskFormat = true>
[[gnu::always_inline]] inline bool WordChecksQuiet(const Assembly& a, int64_t address) {
  const bool object = a.options.ObjectMode;
  if (!object && (a.maps.MaxRomLimit != -1 || !a.maps.BadRom.empty())) return false;
  const int64_t checked = a.target.AddressesPerWord == 1 ? address / 2 : address;
  if (checked > a.device.MaxRomAddress) return false;
  if (!object && address >= 0x10000 && a.hex.HexFormat != hfInhx32 &&
      (!AskFormat || !HexFormatReaches(static_cast<THexFormat>(a.hex.HexFormat), static_cast<uint32_t>(address))))
    return false;
  return address < 0x20000 || a.cod.ConfigWordWrite || a.target.CurrentCore == cfCore16Enhanced;
}

// The bytes of a word in address order: the low byte first on the word-addressed cores, the
// high byte first on the enhanced core; the 8-bit memory device stores the low byte alone.
inline void CodeWordBytes(const Assembly& a, uint16_t value, uint8_t& first, uint8_t& second) {
  const uint8_t low = static_cast<uint8_t>(value & 0xFF);
  const uint8_t high = static_cast<uint8_t>(value >> 8);
  first = a.target.CurrentCore == cfMemory8 || a.target.AddressesPerWord != 0 ? low : high;
  second = a.target.AddressesPerWord == 0 ? low : high;
}

// What the debug file's layout noted of a chunk where a byte goes: errors 119 and 102.
void ReportLayoutNote(Assembly& a, uint8_t note);

// Stores the word as StoreCodeWord would when it is the common case; false otherwise, and
// then StoreCodeWord must take it (what was done here, telling the layout of the chunk, is
// done again there without effect).
[[gnu::always_inline]] inline bool StoreQuietCodeWord(Assembly& a, uint16_t value) {
  if (a.FirstPass || a.options.ObjectMode || a.target.CurrentCore == cfMemory8) return false;
  const uint32_t at = static_cast<uint32_t>(a.target.LocationCounter);
  if (!WordChecksQuiet(a, at)) return false;
  CodState& c = a.cod;
  a.cursor.ListLineFlags &= static_cast<uint8_t>(~kLineNoCode);
  const uint8_t note = c.Layout.Note(c.Image, at);
  if (note != TCodLayout::kNoteNone) [[unlikely]]
    ReportLayoutNote(a, note);
  // Not the 8-bit memory device: CodeWordBytes gives the low byte first exactly when the
  // core is word-addressed.
  const uint8_t low = static_cast<uint8_t>(value & 0xFF);
  const uint8_t high = static_cast<uint8_t>(value >> 8);
  const bool lowFirst = a.target.AddressesPerWord != 0;
  if (!c.Image.StoreFreePair(at, lowFirst ? low : high, lowFirst ? high : low)) return false;
  a.target.LocationCounter = static_cast<int32_t>(at + 2u);
  return true;
}

// Pass 1: moves the location counter over `words` words, as StoreCodeWord does, when none
// of its checks can fire for any of them; false, and nothing changed, otherwise (also when
// the hex format would have to be asked, without AskFormat).
template <bool AskFormat = true>
[[gnu::always_inline]] inline bool SkipCodeWords(Assembly& a, int words) {
  if (!a.FirstPass || words <= 0) return false;
  const uint32_t step = a.target.CurrentCore == cfMemory8 ? 1u : 2u;
  const int64_t lc = static_cast<uint32_t>(a.target.LocationCounter);
  if (!WordChecksQuiet<AskFormat>(a, lc + int64_t{step} * (words - 1))) return false;
  a.target.LocationCounter = static_cast<int32_t>(static_cast<uint32_t>(lc + int64_t{step} * words));
  return true;
}

}  // namespace korax
