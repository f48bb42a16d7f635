// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "driver/Korax.h"

#include "Assembly.h"

namespace korax {

int32_t Assemble(Assembly& a, std::string_view commandLine, std::string_view sourceName) { return {}; }
void RunPass1(Assembly& a) {}
void RunPass2(Assembly& a) {}
void RunLineLoop(Assembly& a) {}
void ResetPassState(Assembly& a) {}
void BuildFiles(Assembly& a) {}
std::string VersionText() { return {}; }

}  // namespace korax
