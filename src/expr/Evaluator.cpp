// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "expr/Evaluator.h"

#include "Assembly.h"

namespace korax {

int32_t EvaluateExpression(Assembly& a, std::string_view text, bool allowRelocation) { return {}; }
int32_t OperatorPrecedence(std::string_view op) { return {}; }

}  // namespace korax
