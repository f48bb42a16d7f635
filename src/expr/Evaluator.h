// The expression evaluator: operand text to a 32-bit value through an operator tree.
#pragma once

#include <cstdint>
#include <string_view>

namespace korax {

struct Assembly;

int32_t EvaluateExpression(Assembly& a, std::string_view text, bool allowRelocation = false);
int32_t OperatorPrecedence(std::string_view op);

}  // namespace korax
