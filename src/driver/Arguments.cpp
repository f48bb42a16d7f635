// The command string that a program's arguments make: what the terminal and the desktop
// program hand to the assembler when they are started with parameters.
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "base/KoraxRun.h"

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
  // Too long a path is still a path: the assembler reports that it cannot open it.
  return errno == EACCES || errno == ENAMETOOLONG;
}

// The include-directory switch written alone; its directory is the next argument.
bool IsSeparatedIncludeSwitch(std::string_view arg) {
  return arg == "-i" || arg == "-I" || arg == "/i" || arg == "/I" || arg == "--include-dir";
}

bool HasBlank(std::string_view s) { return s.find_first_of(" \t") != std::string_view::npos; }

// A switch whose value holds a blank is quoted after the switch letter (and its '='), or
// after the '=' of /d.
std::string QuotedSwitch(const std::string& arg) {
  if (!HasBlank(arg)) return arg;
  size_t at = arg.size() > 2 && arg[2] == '=' ? 3 : 2;
  const size_t eq = arg.find('=');
  if ((arg[1] == 'd' || arg[1] == 'D') && eq != std::string::npos) at = eq + 1;
  return arg.substr(0, at) + "\"" + arg.substr(at) + "\"";
}

// One program argument as a token of the command string.
std::string CommandToken(std::string arg) {
  if (arg.rfind("--", 0) == 0) {
    // A long option goes as it is; a value with blanks is quoted after its '='.
    const size_t eq = arg.find('=');
    if (HasBlank(arg) && eq != std::string::npos) return arg.substr(0, eq + 1) + "\"" + arg.substr(eq + 1) + "\"";
    return arg;
  }
  // A switch keeps the '-' it was given with, so that messages show it as typed.
  if (arg.size() >= 2 && arg[0] == '-') return QuotedSwitch(arg);
  if (!arg.empty() && arg[0] == '/') {
    // An absolute path to an existing source: quoted, so that it is not taken for a switch.
    if (NamesAFile(arg) || IsRegularFile(arg + ".asm") || IsRegularFile(arg + ".ASM"))
      return "\"" + arg + "\"";
    return QuotedSwitch(arg);
  }
  if (HasBlank(arg)) return "\"" + arg + "\"";
  return arg;
}

}  // namespace

std::string CommandLineFromArguments(std::string_view programName, const std::vector<std::string>& arguments) {
  std::string commandLine(programName);
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    commandLine += ' ';
    if (IsSeparatedIncludeSwitch(arg) && i + 1 < arguments.size()) {
      // "-i DIR" becomes "-iDIR", "--include-dir DIR" "--include-dir=DIR": one token, the
      // directory quoted when it holds a blank.
      const std::string& directory = arguments[++i];
      commandLine += arg == "--include-dir" ? arg + "=" : arg;
      commandLine += HasBlank(directory) ? "\"" + directory + "\"" : directory;
      continue;
    }
    commandLine += CommandToken(arg);
  }
  return commandLine;
}

}  // namespace korax
