// Program-memory usage map, RAM map with its bad-register marks, and the bad-ROM list.
#pragma once

#include <cstdint>
#include <vector>

namespace korax {

struct Assembly;

struct TBadRomRange {
  int32_t Low, High;
};

struct MapState {
  std::vector<uint8_t> ProgramMap = std::vector<uint8_t>(8192);  // 65,536 bits
  std::vector<uint8_t> RamMap = std::vector<uint8_t>(512);       // 4,096 bits
  std::vector<TBadRomRange> BadRom;  // newest first
};

void ClearProgramMap(Assembly& a);
void MarkProgramUsed(Assembly& a, uint32_t address);
bool IsProgramUsed(const Assembly& a, uint16_t address);
bool ProgramGroupEmpty(const Assembly& a, uint16_t address);
bool ProgramGroupFull(const Assembly& a, uint16_t address);
bool AnyProgramUsed(const Assembly& a, uint16_t start, uint16_t count);
void FillRamMap(Assembly& a);
void MarkBadRam(Assembly& a, uint16_t address);
void CheckRamAddress(Assembly& a, int32_t address);
void AddBadRomRange(Assembly& a, int32_t low, int32_t high);
void ClearBadRomRanges(Assembly& a);
void CheckRomAddress(Assembly& a, int32_t address);

}  // namespace korax
