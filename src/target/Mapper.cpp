// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "target/Mapper.h"

#include "Assembly.h"

namespace korax {

void ClearProgramMap(Assembly& a) {}
void MarkProgramUsed(Assembly& a, uint32_t address) {}
bool IsProgramUsed(const Assembly& a, uint16_t address) { return {}; }
bool ProgramGroupEmpty(const Assembly& a, uint16_t address) { return {}; }
bool ProgramGroupFull(const Assembly& a, uint16_t address) { return {}; }
bool AnyProgramUsed(const Assembly& a, uint16_t start, uint16_t count) { return {}; }
void FillRamMap(Assembly& a) {}
void MarkBadRam(Assembly& a, uint16_t address) {}
void CheckRamAddress(Assembly& a, int32_t address) {}
void AddBadRomRange(Assembly& a, int32_t low, int32_t high) {}
void ClearBadRomRanges(Assembly& a) {}
void CheckRomAddress(Assembly& a, int32_t address) {}

}  // namespace korax
