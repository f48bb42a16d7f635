// The start time as the outputs print it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace korax {

// "22Dec26": day, English month abbreviation, two-digit year.
std::string TodayStamp(const StartTime& t);
// Hours and minutes as one number, hhmm.
int32_t TimeOfDayNumber(const StartTime& t);

}  // namespace korax
