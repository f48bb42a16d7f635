// The hex file of a run: the format the run selected, and the writer of formats/HexWriter
// applied to the run's code image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/HexWriter.h"

namespace korax {

struct Assembly;

struct HexState {
  uint8_t HexFormat = hfInhx32;  // 0 means no hex file
};

// Writes the hex file (both halves of INHX8S) from the code image; a failure to create or
// write one is shown in an error box and fails the run.
bool WriteHexFile(Assembly& a);
// The files WriteHexFile writes with the current format: one, or the two halves of
// INHX8S; none without a hex format or a name.
std::vector<std::string> HexFileNames(const Assembly& a);

}  // namespace korax
