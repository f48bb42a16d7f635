// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "source/Reader.h"

#include "Assembly.h"

namespace korax {

TSourceFile* CreateMainSourceFile(Assembly& a, std::string_view name) { return nullptr; }
void FreeSourceFiles(Assembly& a) {}
TSourceFile* FindSourceFile(Assembly& a, uint16_t fileNumber) { return nullptr; }
void ReadSourceLine(Assembly& a, std::string& line, std::string& statement) {}
void ProcessStatement(Assembly& a, std::string& line, std::string& statement) {}
void AssignSymbol(Assembly& a, std::string_view name, std::string_view op, std::string_view operands) {}
void HandleInclude(Assembly& a, std::string_view label, std::string_view operands) {}
void HandleEnd(Assembly& a, std::string_view label, std::string_view operands) {}

}  // namespace korax
