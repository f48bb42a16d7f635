// Device configuration directives: __CONFIG/__FUSES, __IDLOCS, __MAXRAM, __BADRAM,
// __MAXROM, __BADROM and RADIX.
#pragma once

#include <string_view>

namespace korax {

struct Assembly;

struct ConfigState {};

}  // namespace korax
