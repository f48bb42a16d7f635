// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "source/Macros.h"

#include "Assembly.h"

namespace korax {

void HandleMacro(Assembly& a, std::string_view label, std::string_view operands) {}
void RecordMacroLine(Assembly& a, std::string_view line) {}
void HandleEndm(Assembly& a, std::string_view label, std::string_view operands) {}
void HandleExitm(Assembly& a, std::string_view label, std::string_view operands) {}
void HandleLocal(Assembly& a, std::string_view label, std::string_view operands) {}
TMacro* FindMacro(Assembly& a, std::string_view name) { return nullptr; }
void ExpandMacro(Assembly& a, std::string_view name, std::string_view operands) {}
bool NextMacroLine(Assembly& a, std::string& line) { return {}; }
void EndExpansion(Assembly& a) {}
bool FindParameter(Assembly& a, std::string_view word, std::string& argument) { return {}; }
bool IsCurrentParameter(Assembly& a, std::string_view word) { return {}; }
void DiscardMacros(Assembly& a) {}

}  // namespace korax
