// The open conditional levels (IF ... ENDIF), kept apart from the rest of conditional
// assembly so that the diagnostics can ask whether the current line is assembled.
#pragma once

#include <array>
#include <cstdint>

namespace korax {

inline constexpr int kMaxIfDepth = 16;  // open conditional levels

struct ConditionalState {
  int32_t IfDepth = 0;
  std::array<bool, kMaxIfDepth + 1> IfActive{};     // entries 1..16
  std::array<bool, kMaxIfDepth + 1> ElseAllowed{};  // entries 1..16
};

// Whether every open level is true (levels past the 16th are not recorded).
inline bool LevelsActive(const ConditionalState& c) {
  const int32_t depth = c.IfDepth < kMaxIfDepth ? c.IfDepth : kMaxIfDepth;
  for (int32_t i = 1; i <= depth; ++i)
    if (!c.IfActive[i]) return false;
  return true;
}

}  // namespace korax
