// The map file: objects, regions, output sections, .cinit entries and symbols.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/LinkState.h"

namespace korax {

// The whole map file, LF line ends.
std::string MapFileText(const TLink& link);

// The labels the debug file lists, in its order: globals first (input order), then the
// locals whose name is not yet present; `$` labels (_<section>_<hex>) and section symbols
// are never listed. LeftOut holds the later duplicates of a local name.
struct TCodSymbols {
  std::vector<int32_t> Listed;   // TLink::Symbols indices
  std::vector<int32_t> LeftOut;
};
TCodSymbols SelectCodSymbols(const TLink& link);

// Whether a symbol is a label (a defined entry that is not a section symbol).
bool IsLabelSymbol(const TLinkSymbol& symbol);
// Whether a local label is one the assembler made for `$` in section sectionName.
bool IsDollarLabel(std::string_view name, std::string_view sectionName);

}  // namespace korax
