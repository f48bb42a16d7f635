// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "target/Devices.h"

#include "Assembly.h"

namespace korax {

std::span<const TProcessorInfo> ProcessorTable() { return {}; }
int SelectProcessor(Assembly& a, std::string& name, int maxLen) { return {}; }
void SetInstructionSet(Assembly& a, uint8_t core) {}
void HandleProcessor(Assembly& a, std::string_view label, std::string_view operands) {}

}  // namespace korax
