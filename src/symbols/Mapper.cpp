// The RAM map with its bad-register marks, and the bad-ROM list.
#include "symbols/Mapper.h"

#include <algorithm>

#include "Assembly.h"
#include "primitives/Diagnostics.h"
#include "primitives/ToolBox.h"

namespace korax {

namespace {

// Bit n sits in byte n / 8, so n = 10 is bit 2 of byte 1. The index is not checked here.
bool TestBit(const std::vector<uint8_t>& map, uint32_t n) {
  return (map[n >> 3] >> (n & 7)) & 1;
}

void ClearBit(std::vector<uint8_t>& map, uint32_t n) { map[n >> 3] &= uint8_t(~(1u << (n & 7))); }

}  // namespace

// Sets every bit again, so marks made earlier by MarkBadRam are lost.
void FillRamMap(Assembly& a) {
  if (a.maps.MaxRamLimit == -1) return;
  std::fill(a.maps.RamMap.begin(), a.maps.RamMap.end(), 0xFF);
}

void MarkBadRam(Assembly& a, uint16_t address) {
  if (address < kRamMapAddresses) ClearBit(a.maps.RamMap, address);
}

void CheckRamAddress(Assembly& a, int32_t address) {
  if (a.maps.MaxRamLimit == -1) return;
  // Only the low 16 bits count: -1 is checked as 0xFFFF.
  uint32_t reg = static_cast<uint32_t>(address) & 0xFFFF;
  // The range test must come before TestBit, which would otherwise read past the map.
  if (static_cast<int64_t>(reg) > a.maps.MaxRamLimit || reg >= uint32_t(kRamMapAddresses) ||
      !TestBit(a.maps.RamMap, reg))
    ReportWarning(a, TWarning::w219InvalidRamLocation);
}

// A range with low above high is stored but matches no address.
void AddBadRomRange(Assembly& a, int32_t low, int32_t high) { a.maps.BadRom.push_back({low, high}); }

void ClearBadRomRanges(Assembly& a) { a.maps.BadRom.clear(); }

void CheckRomAddress(Assembly& a, int32_t address) {
  if (a.maps.MaxRomLimit != -1 && address > a.maps.MaxRomLimit) ReportWarning(a, TWarning::w228InvalidRomLocation);
  // Ranges are searched even when no limit is set; overlapping ones give one warning between them.
  for (auto r = a.maps.BadRom.rbegin(); r != a.maps.BadRom.rend(); ++r) {
    if (r->Low <= address && address <= r->High) {
      ReportWarning(a, TWarning::w228InvalidRomLocation);
      break;
    }
  }
}

}  // namespace korax
