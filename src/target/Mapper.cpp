// Program-memory usage map, RAM map with its bad-register marks, and the bad-ROM list.
#include "target/Mapper.h"

#include <algorithm>

#include "Assembly.h"
#include "expr/ToolBox.h"
#include "output/Diagnostics.h"

namespace korax {

namespace {

bool TestBit(const std::vector<uint8_t>& map, uint32_t n) {
  return (map[n >> 3] >> (n & 7)) & 1;
}

void SetBit(std::vector<uint8_t>& map, uint32_t n) { map[n >> 3] |= uint8_t(1u << (n & 7)); }

void ClearBit(std::vector<uint8_t>& map, uint32_t n) { map[n >> 3] &= uint8_t(~(1u << (n & 7))); }

}  // namespace

void ClearProgramMap(Assembly& a) { std::fill(a.maps.ProgramMap.begin(), a.maps.ProgramMap.end(), 0); }

void MarkProgramUsed(Assembly& a, uint32_t address) {
  uint32_t bit = address & 0xFFFF;
  if (TestBit(a.maps.ProgramMap, bit)) {
    // The detail names the address as the user writes it: bytes on the enhanced core,
    // words elsewhere.
    uint32_t shown = a.CurrentCore == cfCore16Enhanced ? address : address / 2;
    ReportError(a, TError::e118Overwriting, WordToHex(static_cast<int32_t>(shown & 0xFFFF)));
  }
  SetBit(a.maps.ProgramMap, bit);
}

void MarkProgramRange(Assembly& a, uint32_t first, uint32_t last) {
  std::vector<uint8_t>& map = a.maps.ProgramMap;
  for (uint32_t n = first; n <= last && n <= 0xFFFF;) {
    // A whole group of 8 with nothing marked yet is set at once: no address of it can
    // report a second write.
    if ((n & 7) == 0 && n + 7 <= last && map[n >> 3] == 0) {
      map[n >> 3] = 0xFF;
      n += 8;
    } else {
      MarkProgramUsed(a, n);
      ++n;
    }
  }
}

bool IsProgramUsed(const Assembly& a, uint16_t address) { return TestBit(a.maps.ProgramMap, address); }

bool ProgramGroupEmpty(const Assembly& a, uint16_t address) {
  return a.maps.ProgramMap[address >> 3] == 0;
}

bool ProgramGroupFull(const Assembly& a, uint16_t address) {
  return a.maps.ProgramMap[address >> 3] == 0xFF;
}

bool AnyProgramUsed(const Assembly& a, uint16_t start, uint16_t count) {
  size_t first = start >> 3;
  size_t bytes = count >> 3;
  if (bytes == 0) bytes = 1;
  // Callers keep start + count within the segment; stay inside the map regardless.
  size_t end = std::min(first + bytes, a.maps.ProgramMap.size());
  for (size_t i = first; i < end; ++i)
    if (a.maps.ProgramMap[i] != 0) return true;
  return false;
}

void FillRamMap(Assembly& a) {
  if (a.MaxRamLimit == -1) return;
  std::fill(a.maps.RamMap.begin(), a.maps.RamMap.end(), 0xFF);
}

void MarkBadRam(Assembly& a, uint16_t address) {
  if (address < kRamMapAddresses) ClearBit(a.maps.RamMap, address);
}

void CheckRamAddress(Assembly& a, int32_t address) {
  if (a.MaxRamLimit == -1) return;
  uint32_t reg = static_cast<uint32_t>(address) & 0xFFFF;
  if (static_cast<int64_t>(reg) > a.MaxRamLimit || reg >= uint32_t(kRamMapAddresses) ||
      !TestBit(a.maps.RamMap, reg))
    ReportWarning(a, TWarning::w219InvalidRamLocation);
}

void AddBadRomRange(Assembly& a, int32_t low, int32_t high) { a.maps.BadRom.push_back({low, high}); }

void ClearBadRomRanges(Assembly& a) { a.maps.BadRom.clear(); }

void CheckRomAddress(Assembly& a, int32_t address) {
  if (a.MaxRomLimit != -1 && address > a.MaxRomLimit) ReportWarning(a, TWarning::w228InvalidRomLocation);
  for (auto r = a.maps.BadRom.rbegin(); r != a.maps.BadRom.rend(); ++r) {
    if (r->Low <= address && address <= r->High) {
      ReportWarning(a, TWarning::w228InvalidRomLocation);
      break;
    }
  }
}

}  // namespace korax
