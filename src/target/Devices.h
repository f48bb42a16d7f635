// Device selection (PROCESSOR, /p and the LIST options P and PE).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/NewTypes.h"
#include "formats/DeviceTable.h"
#include "primitives/TargetState.h"

namespace korax {

struct Assembly;

// name is normalised in place: upper case, at most maxLen characters, prefix removed.
// 1 selected, 0 no such device, -1 a device of another core is already selected.
int SelectProcessor(Assembly& a, std::string& name, int maxLen);
void SetInstructionSet(Assembly& a, TCoreFamily core);
void HandleProcessor(Assembly& a, std::string_view label, std::string_view operands);

}  // namespace korax
