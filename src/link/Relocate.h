// The relocation types: what each patches into its word or byte once the symbol's final
// value is known, and the checks the assembler makes on the same operand in absolute mode
// (same numbers, same details). A constant table, one row per type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/NewTypes.h"
#include "link/LinkState.h"

namespace korax {

// The device facts the relocations depend on.
struct TRelocTarget {
  TCoreFamily Core = cfNone;
  int32_t MaxRom = 0;        // label units
  int32_t MaxRam = 0;
  int RamBanks = 1;
  int32_t Pages = 0;         // program pages as PAGESEL counts them
  bool Extended = false;     // extended mode (access bank from 0x60)
  uint8_t AccessSplit = 0x7F;
  int32_t AccessSfrStart = 0;
};
TRelocTarget RelocTargetOf(const TLinkDevice& device);

// A numbered diagnostic of one relocation: the assembler's number and the detail after its
// text (may be empty).
struct TRelocNote {
  TLinkSeverity Severity = lsError;
  int Number = 0;
  std::string Detail;
};

// One patch: the type, the value V = S + A, the section's place and the bytes.
struct TPatch {
  uint16_t Type = 0;
  int64_t Value = 0;        // V (section operators: the size or the end, plus the offset)
  uint32_t Place = 0;       // P: final address of the patched word in label units
  bool Code = true;         // code section (words) or data section (bytes)
  bool OddAddress = false;  // the relocation address is odd (the high byte of a word)
  uint8_t* Bytes = nullptr; // the contents at the relocation address
  size_t Available = 0;     // bytes from there to the section's end
};

// Applies one relocation. Notes get the diagnostics of the checks; false with a reason when
// the entry cannot come from the assembler (unknown type, no room, a placeholder field that
// is not empty): the object is bad.
bool ApplyRelocation(const TRelocTarget& target, const TPatch& patch, std::vector<TRelocNote>& notes,
                     std::string& badReason);

// Whether the assembler ever writes this type for the core.
bool IsRelocationType(uint16_t type);

// The fixed text of a numbered diagnostic a relocation check reports.
std::string_view RelocNoteText(int number);

// Relocates every input section of the link: resolves each entry's symbol, patches and
// reports. False after an error.
bool RelocateSections(TLink& link);

}  // namespace korax
