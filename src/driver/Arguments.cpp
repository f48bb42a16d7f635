// The command string that a program's arguments make: what the terminal and the desktop
// program hand to the assembler when they are started with parameters.
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "KoraxRun.h"

namespace korax {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path that exists as a file, or that lies in a directory we may not search: the latter
// is a source that cannot be opened, and the assembler says so, not a bad switch.
bool NamesAFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  return errno == EACCES;
}

bool HasBlank(std::string_view s) { return s.find_first_of(" \t") != std::string_view::npos; }

// One program argument as a token of the command string.
std::string CommandToken(std::string arg) {
  if (arg.rfind("--", 0) == 0) {
    // A long option goes as it is; a value with blanks is quoted after its '='.
    const size_t eq = arg.find('=');
    if (HasBlank(arg) && eq != std::string::npos) return arg.substr(0, eq + 1) + "\"" + arg.substr(eq + 1) + "\"";
    return arg;
  }
  if (arg.size() >= 2 && arg[0] == '-') arg[0] = '/';
  if (!arg.empty() && arg[0] == '/') {
    // An absolute path to an existing source: quoted, so that it is not taken for a switch.
    if (NamesAFile(arg) || IsRegularFile(arg + ".asm") || IsRegularFile(arg + ".ASM"))
      return "\"" + arg + "\"";
    if (HasBlank(arg)) {
      // A switch value with blanks is quoted after the switch (and its '=').
      size_t at = arg.size() > 2 && arg[2] == '=' ? 3 : 2;
      size_t eq = arg.find('=');
      if (arg.size() > 1 && (arg[1] == 'd' || arg[1] == 'D') && eq != std::string::npos) at = eq + 1;
      return arg.substr(0, at) + "\"" + arg.substr(at) + "\"";
    }
    return arg;
  }
  if (HasBlank(arg)) return "\"" + arg + "\"";
  return arg;
}

}  // namespace

std::string CommandLineFromArguments(std::string_view programName, const std::vector<std::string>& arguments) {
  std::string commandLine(programName);
  for (const std::string& arg : arguments) {
    commandLine += ' ';
    commandLine += CommandToken(arg);
  }
  return commandLine;
}

}  // namespace korax
