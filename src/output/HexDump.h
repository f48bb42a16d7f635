// The hex file writer: INHX32, INHX8M, INHX8S, INHX16, S-records and the ASCII dump.
#pragma once

#include <cstdint>
#include <string>

namespace korax {

struct Assembly;

struct HexState {
  uint8_t HexFormat = 0;  // see ParseHexFormat; set at start to the default format
};

bool WriteHexFile(Assembly& a);

}  // namespace korax
