// Code emission: every program word passes through EmitWord on its way into the code image.
#pragma once

#include <cstdint>

namespace korax {

struct Assembly;

void EmitWord(Assembly& a, int32_t value);
void EmitDataByte(Assembly& a, int32_t value);

}  // namespace korax
