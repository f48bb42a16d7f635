// Conditional assembly (IF, IFDEF, IFNDEF, ELSE, ENDIF) and WHILE loops.
#pragma once

#include <string>
#include <string_view>

namespace korax {

struct Assembly;

struct LoopState {};

bool AssemblyActive(const Assembly& a);
bool IsConditionalKeyword(std::string_view mnemonic);
void HandleIf(Assembly& a, std::string_view label, std::string_view operands);
void HandleIfdef(Assembly& a, std::string_view label, std::string_view operands);
void HandleIfndef(Assembly& a, std::string_view label, std::string_view operands);
void HandleElse(Assembly& a, std::string_view label, std::string_view operands);
void HandleEndif(Assembly& a, std::string_view label, std::string_view operands);
void HandleWhile(Assembly& a, std::string_view label, std::string_view operands);
void HandleEndw(Assembly& a, std::string_view label, std::string_view operands);
// The next line of the innermost loop; false when the loop has ended.
bool NextLoopLine(Assembly& a, std::string& line);
void UnwindSourceKinds(Assembly& a, int kind);

}  // namespace korax
