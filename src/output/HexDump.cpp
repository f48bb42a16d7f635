// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "output/HexDump.h"

#include "Assembly.h"

namespace korax {

bool WriteHexFile(Assembly& a) { return {}; }

}  // namespace korax
