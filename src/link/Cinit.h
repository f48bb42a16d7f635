// Initialised data: the .cinit table in program memory and its global _cinit.
//
// The table, built for every IDATA and IDATA_ACS section in input order:
//   count:16, then per section {rom:24, ram:16, size:16}, then each section's bytes,
// every field low byte first. rom is the program address of the section's bytes (a word
// address on the word cores, a byte address on the enhanced core), ram its first register.
// How the table's bytes are stored in program memory depends on the core:
//   14-bit:   one RETLW b per byte, read by a computed jump;
//   16-bit:   two bytes per word, low byte first (TABLRD); each section's bytes start at
//             a word, after one zero pad byte when needed;
//   enhanced: packed bytes (TBLRD).
#pragma once

#include <cstdint>
#include <vector>

#include "link/LinkState.h"

namespace korax {

// Before placement and symbol resolution: adds the .cinit section (sized for every IDATA
// section) and defines the global _cinit at its start; nothing when no IDATA section exists.
// Warns when no object refers to _cinit (the data would never be copied). False after an
// error (reported).
bool BuildCinit(TLink& link);
// After placement and after the IDATA sections' own relocations: writes the table's
// entries and data bytes into .cinit's contents.
void FillCinit(TLink& link);

// The table's bytes as FillCinit lays them out (before they are stored as words).
std::vector<uint8_t> CinitTableBytes(const TLink& link);

}  // namespace korax
