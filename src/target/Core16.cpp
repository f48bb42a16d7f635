// Placeholder bodies until this module is written.
#include "target/Core16.h"

namespace korax {

std::span<const TOpcodeInfo> Core16BasicTable() { return {}; }
std::span<const TOpcodeInfo> Core16Table() { return {}; }
std::span<const TOpcodeInfo> Core16EnhancedTable() { return {}; }

}  // namespace korax
