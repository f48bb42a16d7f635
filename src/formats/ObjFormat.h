// The relocatable object file (.O) in its COFF layout: record sizes, magics, section
// flags, storage classes and the one table of relocation kinds. Shared by the object
// writer, the reader and the dump, and by the linker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/NewTypes.h"

namespace korax {

// Sizes of the records of the file.
inline constexpr int kObjFileHeaderSize = 20;
inline constexpr int kObjOptionalHeaderSize = 16;
inline constexpr int kObjSectionHeaderSize = 40;
inline constexpr int kObjRelocationSize = 12;
inline constexpr int kObjLineNumberSize = 16;
inline constexpr int kObjSymbolSize = 18;  // an auxiliary entry has the same size
inline constexpr int kObjStringSizeField = 4;  // the string table starts with its size, which counts itself

inline constexpr uint16_t kObjFileMagic = 0x1234;
inline constexpr uint16_t kObjOptionalMagic = 0x5678;
inline constexpr uint16_t kObjFlagGeneric = 0x8000;   // a generic family row was selected
inline constexpr uint16_t kObjFlagExtended = 0x4000;  // extended mode was on at the selection

// Storage classes of symbol entries, and the section number of the debugging entries.
inline constexpr uint8_t kClassExternal = 2;
inline constexpr uint8_t kClassStatic = 3;
inline constexpr uint8_t kClassLabel = 6;
inline constexpr uint8_t kClassFile = 103;
inline constexpr uint8_t kClassEndOfFile = 107;
inline constexpr uint8_t kClassList = 108;
inline constexpr uint8_t kClassSection = 109;
inline constexpr int16_t kDebugSectionNumber = -2;
inline constexpr int16_t kAbsoluteSectionNumber = -1;
inline constexpr int16_t kUndefinedSectionNumber = 0;

// Limits of the file's fields: a symbol's section number is signed 16 bits, the header's
// section count and a section's relocation and line-number counts unsigned 16 bits.
inline constexpr uint32_t kObjMaxSections = 32767;
inline constexpr uint32_t kObjMaxRelocations = 65535;
inline constexpr uint32_t kObjMaxLineNumbers = 65535;

// Section flags (the section header's flags word), with the names the dump prints.
struct TNamedCode {
  uint32_t Code;
  std::string_view Name;
};
std::span<const TNamedCode> SectionFlagNames();
std::span<const TNamedCode> StorageClassNames();

// What a linker does to the word a relocation names: filled in by the linker, left empty here.
struct TPatchRule {
  bool Defined = false;
  uint32_t Mask = 0;   // the bits of the word that take the value
  int8_t Shift = 0;    // the value is shifted right by this before it is masked in
};

// One relocation kind: its code in the file, the dump's name, and the hex digits of the
// listed word (1 = most significant of four) that the linker fills in, per core; the
// listing prints '?' there.
struct TRelocationKindInfo {
  TRelocationKind Kind;
  std::string_view Name;
  uint8_t Digits12, Digits14, Digits16, DigitsEnhanced;  // kDigit1 .. kDigit4 or'ed
  TPatchRule Patch;
};
// Hex digits of a listed word, as bits: kDigit1 is the most significant digit.
inline constexpr uint8_t kDigit1 = 8, kDigit2 = 4, kDigit3 = 2, kDigit4 = 1;

std::span<const TRelocationKindInfo> RelocationKinds();
inline constexpr size_t kRelocationKindCount = 32;
// The row of a kind the object writer emits, or nullptr.
const TRelocationKindInfo* FindRelocationKind(uint16_t code);
// The position of the kind's row in RelocationKinds(), -1 for no such kind.
int RelocationKindIndex(uint16_t code);
// The digits of a listed word that a relocation of this kind fills in on this core.
uint8_t RelocatedDigits(TRelocationKind kind, TCoreFamily core);

}  // namespace korax
