// Command-line switches, the names of the output files and the opening of the run's files.
#pragma once

#include <string>
#include <string_view>

namespace korax {

struct Assembly;

void ParseCommandLine(Assembly& a, std::string_view commandLine, std::string_view sourceName);
std::string NextCommandToken(std::string_view text, int& position);
void DeriveOutputNames(Assembly& a);
void OpenRunFiles(Assembly& a);

}  // namespace korax
