// The product's version: the one place it is written. The listing, the debug file,
// `--version` and the build (CMake reads the number from this line) all take it from here.
#pragma once

#include <string_view>

namespace korax {

inline constexpr std::string_view kProductName = "KORAX";
inline constexpr std::string_view kVersionString = "03.90 Released";

}  // namespace korax
