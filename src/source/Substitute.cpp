// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "source/Substitute.h"

#include "Assembly.h"

namespace korax {

std::string SubstituteText(Assembly& a, std::string_view text, int limit, bool evaluate) { return {}; }
void DefineText(Assembly& a, std::string_view name, std::string_view params, std::string_view body, bool registerSymbol) {}
TTextDefine* FindDefine(Assembly& a, std::string_view name) { return nullptr; }
void UndefineText(Assembly& a, std::string_view name) {}
void HandleDefine(Assembly& a, std::string_view label, std::string_view operands) {}
void HandleUndefine(Assembly& a, std::string_view label, std::string_view operands) {}
void DiscardDefines(Assembly& a) {}

}  // namespace korax
