// The linker's command line: brexlo [options] file.O... [@listfile].
#pragma once

#include <string>
#include <vector>

#include "link/LinkState.h"

namespace korax {

enum class TLinkCommand { Link, Help, Version, Error };

// Reads the arguments (after the program name) into options; @files are read, one argument
// a line. Error with a message in error.
TLinkCommand ParseLinkArguments(const std::vector<std::string>& arguments, TLinkOptions& options,
                                std::string& error);

// The text of --help.
std::string LinkUsageText();

}  // namespace korax
