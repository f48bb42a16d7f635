// The start time as the outputs print it.
#include "platform/Clock.h"

namespace korax {

namespace {

std::string TwoDigits(int n) {
  n %= 100;
  if (n < 0) n += 100;
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + n / 10);
  s[1] = static_cast<char>('0' + n % 10);
  return s;
}

}  // namespace

std::string TodayStamp(const StartTime& t) {
  return TwoDigits(t.day) + std::string(MonthAbbreviation(t.month)) + TwoDigits(t.year);
}

int32_t TimeOfDayNumber(const StartTime& t) { return t.hour * 100 + t.minute; }

}  // namespace korax
