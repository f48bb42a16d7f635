// Instruction tables and encoders of the 16-bit cores (basic, full and enhanced).
#pragma once

#include <span>

#include "target/CoreOps.h"

namespace korax {

std::span<const TOpcodeInfo> Core16BasicTable();    // 56 rows
std::span<const TOpcodeInfo> Core16Table();         // 59 rows
std::span<const TOpcodeInfo> Core16EnhancedTable(); // 85 rows

}  // namespace korax
