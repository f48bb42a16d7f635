// One assembly run: option parsing, pass 1, pass 2 and the building of the output files.
#pragma once

#include <cstdint>
#include <exception>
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
// The outcome of a run that got through with Assemble's result; an abort while the
// output files are built leaves Failed unset, and is still a failure.
TRunOutcome FinishedOutcome(const Assembly& a, int32_t result);
// The outcome of a run that an exception (only running out of memory can throw) ended:
// shown as an error box and reported as an assembler error.
TRunOutcome ExceptionOutcome(FrontEnd& ui, const std::exception& e);

}  // namespace korax
