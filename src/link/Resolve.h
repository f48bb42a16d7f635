// Symbol resolution: the globals of all objects, each object's references bound to them or
// to a section by the section operators' ".name", and the value a relocation entry uses.
#pragma once

#include <cstdint>
#include <string>

#include "link/LinkState.h"

namespace korax {

// Collects the globals (duplicates are errors) and binds every reference. Unresolved
// references that a relocation uses are errors naming up to five sites. False after an error.
bool ResolveSymbols(TLink& link);

// A source position for messages: the line entry of section at byte offset `offset` of its
// contents (code) or address offset (data). Empty path when none is known.
struct TSourcePosition {
  std::string Path;
  int Line = 0;
};
TSourcePosition SourcePositionOf(const TLink& link, int32_t section, uint32_t offset);

// "a.asm:12" or the section label when no line is known.
std::string SiteText(const TLink& link, int32_t section, uint32_t offset);

// What the relocation of an object's symbol refers to, after placement.
struct TRelocSymbol {
  bool Known = false;
  int64_t Start = 0;   // final value (a section operator: the section's start)
  int64_t Size = 0;    // a section operator: size of the section in its units
  int64_t End = 0;     // a section operator: one past its end
  bool InCode = false; // the value lies in a code section
};
TRelocSymbol RelocationSymbol(const TLink& link, int32_t object, uint32_t symbolIndex);

}  // namespace korax
