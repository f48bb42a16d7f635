// The hex file writer: INHX32, INHX8M, INHX8S, INHX16, S-records and the ASCII dump,
// made from the completed code image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/CodFile.h"

namespace korax {

struct Assembly;

// HexFormat codes.
enum THexFormat : uint8_t {
  hfNone = 0,
  hfInhx32 = 1,
  hfInhx8m = 2,
  hfInhx8sLow = 3,
  hfInhx8sHigh = 4,
  hfInhx16 = 5,
  hfS1 = 6,
  hfAscii = 9,
};

struct HexState {
  uint8_t HexFormat = hfInhx32;  // 0 means no hex file

  // Reading state of the file being written.
  TCodBlock Block{};      // the code block being read
  int LoadedBlock = -1;   // its index within the segment, -1 none
  int BlockIndex = 0;     // 0..128 within the current segment
  int ChunkIndex = 0;     // chunk within the block
  int Start = 0;          // next byte index within the chunk (0-based)
  int HeaderCounter = 0;  // header lines written on this page
  int PageLines = 0;
  int PageNumber = 1;
  bool EndOfHex = false;
};

bool WriteHexFile(Assembly& a);
// The files WriteHexFile writes with the current format: one, or the two halves of
// INHX8S; none without a hex format or a name.
std::vector<std::string> HexFileNames(const Assembly& a);
// The next line of the hex file (without its line end); sets EndOfHex with the last one.
// The reading state must have been started by WriteHexFile.
std::string NextHexLine(Assembly& a);

}  // namespace korax
