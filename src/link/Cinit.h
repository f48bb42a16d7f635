// Initialised data: the .cinit table in program memory and its global _cinit.
#pragma once

#include "link/LinkState.h"

namespace korax {

// Before placement: adds the .cinit section (sized for every IDATA section) and defines
// _cinit; nothing when no IDATA section exists. False after an error (reported).
bool BuildCinit(TLink& link);
// After placement: writes the table's entries and data bytes into .cinit's contents.
void FillCinit(TLink& link);

}  // namespace korax
