// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "driver/AsmInit.h"

#include "Assembly.h"

namespace korax {

void ParseCommandLine(Assembly& a, std::string_view commandLine, std::string_view sourceName) {}
std::string NextCommandToken(std::string_view text, int& position) { return {}; }
void DeriveOutputNames(Assembly& a) {}
void OpenRunFiles(Assembly& a) {}

}  // namespace korax
