// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "source/Conditionals.h"

#include "Assembly.h"

namespace korax {

bool AssemblyActive(const Assembly& a) { return {}; }
bool IsConditionalKeyword(std::string_view mnemonic) { return {}; }
void HandleIf(Assembly& a, std::string_view label, std::string_view operands) {}
void HandleIfdef(Assembly& a, std::string_view label, std::string_view operands) {}
void HandleIfndef(Assembly& a, std::string_view label, std::string_view operands) {}
void HandleElse(Assembly& a, std::string_view label, std::string_view operands) {}
void HandleEndif(Assembly& a, std::string_view label, std::string_view operands) {}
void HandleWhile(Assembly& a, std::string_view label, std::string_view operands) {}
void HandleEndw(Assembly& a, std::string_view label, std::string_view operands) {}
bool NextLoopLine(Assembly& a, std::string& line) { return {}; }
void UnwindSourceKinds(Assembly& a, int kind) {}

}  // namespace korax
