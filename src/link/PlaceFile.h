// The placement file (--place): region, reserve and place statements.
#pragma once

#include <string_view>

#include "link/LinkState.h"

namespace korax {

// Reads the file and applies its statements to link (regions replace the default ones of
// their kind, reserves and place rules are added). False after an error, reported as
// "file:line: error: ...".
bool ReadPlacementFile(TLink& link, std::string_view path);

}  // namespace korax
