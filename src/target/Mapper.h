// Program-memory usage map, RAM map with its bad-register marks, and the bad-ROM list.
#pragma once

#include <cstdint>
#include <vector>

namespace korax {

struct Assembly;

inline constexpr int kProgramMapBytes = 8192;  // one bit per byte address of a 64 KB segment
inline constexpr int kRamMapBytes = 512;       // one bit per register address 0..4095
inline constexpr int kRamMapAddresses = kRamMapBytes * 8;

// A range of program addresses that does not exist on the device, both ends included.
struct TRomRange {
  int32_t Low, High;
};

// Bit n of a map is byte n / 8, bit n % 8, least significant bit first.
struct MapState {
  std::vector<uint8_t> ProgramMap = std::vector<uint8_t>(kProgramMapBytes);
  std::vector<uint8_t> RamMap = std::vector<uint8_t>(kRamMapBytes);  // set bit: address exists
  std::vector<TRomRange> BadRom;  // oldest first; searched newest first
};

// Program map (the code image marks every byte it stores; the listing reads it back).
void ClearProgramMap(Assembly& a);
void MarkProgramUsed(Assembly& a, uint32_t address);  // error 118 on a second write
// MarkProgramUsed for every address first..last of one segment (0..0xFFFF), in order.
void MarkProgramRange(Assembly& a, uint32_t first, uint32_t last);
bool IsProgramUsed(const Assembly& a, uint16_t address);
bool ProgramGroupEmpty(const Assembly& a, uint16_t address);  // the 8 addresses of its byte
bool ProgramGroupFull(const Assembly& a, uint16_t address);
// Any address used in the bytes start/8 .. start/8 + count/8 - 1 (at least the first byte).
bool AnyProgramUsed(const Assembly& a, uint16_t start, uint16_t count);

// RAM map (__MAXRAM, __BADRAM and register operands).
void FillRamMap(Assembly& a);
void MarkBadRam(Assembly& a, uint16_t address);
void CheckRamAddress(Assembly& a, int32_t address);  // warning 219

// ROM limits (__MAXROM, __BADROM, branch targets and stored words).
void AddBadRomRange(Assembly& a, int32_t low, int32_t high);
void ClearBadRomRanges(Assembly& a);
void CheckRomAddress(Assembly& a, int32_t address);  // warning 228

}  // namespace korax
