// The RAM map with its bad-register marks, and the bad-ROM list. (Which program addresses
// hold code is the code image's: formats/CodeImage.)
#pragma once

#include <cstdint>
#include <vector>

namespace korax {

struct Assembly;

inline constexpr int kRamMapBytes = 512;       // one bit per register address 0..4095
inline constexpr int kRamMapAddresses = kRamMapBytes * 8;

// A range of program addresses that does not exist on the device, both ends included.
struct TRomRange {
  int32_t Low, High;
};

// Bit n of a map is byte n / 8, bit n % 8, least significant bit first.
struct MapState {
  int32_t MaxRamLimit = -1;
  int32_t MaxRomLimit = -1;
  std::vector<uint8_t> RamMap = std::vector<uint8_t>(kRamMapBytes);  // set bit: address exists
  std::vector<TRomRange> BadRom;  // oldest first; searched newest first
};

// RAM map (__MAXRAM, __BADRAM and register operands).
void FillRamMap(Assembly& a);
void MarkBadRam(Assembly& a, uint16_t address);
void CheckRamAddress(Assembly& a, int32_t address);  // warning 219

// ROM limits (__MAXROM, __BADROM, branch targets and stored words).
void AddBadRomRange(Assembly& a, int32_t low, int32_t high);
void ClearBadRomRanges(Assembly& a);
void CheckRomAddress(Assembly& a, int32_t address);  // warning 228

}  // namespace korax
