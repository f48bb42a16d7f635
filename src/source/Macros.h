// Macros: recording, expansion with arguments, EXITM and LOCAL labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korax {

struct Assembly;

struct TMacro;

struct MacroState {};

void HandleMacro(Assembly& a, std::string_view label, std::string_view operands);
void RecordMacroLine(Assembly& a, std::string_view line);
void HandleEndm(Assembly& a, std::string_view label, std::string_view operands);
void HandleExitm(Assembly& a, std::string_view label, std::string_view operands);
void HandleLocal(Assembly& a, std::string_view label, std::string_view operands);
TMacro* FindMacro(Assembly& a, std::string_view name);
void ExpandMacro(Assembly& a, std::string_view name, std::string_view operands);
bool NextMacroLine(Assembly& a, std::string& line);
void EndExpansion(Assembly& a);
// The argument bound to a parameter of the innermost expansion; false when word is none.
bool FindParameter(Assembly& a, std::string_view word, std::string& argument);
bool IsCurrentParameter(Assembly& a, std::string_view word);
void DiscardMacros(Assembly& a);

}  // namespace korax
