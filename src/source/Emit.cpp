// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "source/Emit.h"

#include "Assembly.h"

namespace korax {

void EmitWord(Assembly& a, int32_t value) {}
void EmitDataByte(Assembly& a, int32_t value) {}

}  // namespace korax
