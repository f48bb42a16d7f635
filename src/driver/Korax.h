// One assembly run: option parsing, pass 1, pass 2 and the building of the output files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/KoraxRun.h"

namespace korax {

struct Assembly;

int32_t Assemble(Assembly& a, std::string_view commandLine, std::string_view sourceName);
void RunPass1(Assembly& a);
void RunPass2(Assembly& a);
void RunLineLoop(Assembly& a);
void ResetPassState(Assembly& a);
void BuildFiles(Assembly& a);

}  // namespace korax
