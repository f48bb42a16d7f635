// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "directives/Directiv.h"

#include "Assembly.h"

namespace korax {

int LookupDirective(std::string_view name) { return {}; }
const TDirectiveInfo& DirectiveRow(int row) { static const TDirectiveInfo kNone{}; return kNone; }
void DispatchDirective(Assembly& a, int row, std::string_view label, std::string_view operands) {}
bool EmitsCode(int row) { return {}; }
void HandleCblockLine(Assembly& a, std::string_view statement) {}

}  // namespace korax
