// File-name splitting and directory-list search.
#include "platform/Paths.h"

#include "platform/Platform.h"

namespace korax {

namespace {

bool IsDirectorySeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

}  // namespace

// "src/a.tar.gz" gives dir "src/", base "a" and ext ".gz"; the ".tar" lands in none of them, so
// the three parts need not add up to the path.
void SplitPath(std::string_view path, std::string& dir, std::string& base, std::string& ext) {
  size_t nameStart = 0;
  // i stays one past the character tested, so the unsigned count stops at 0 without wrapping and
  // the separator found falls to dir.
  for (size_t i = path.size(); i > 0; --i) {
    if (IsDirectorySeparator(path[i - 1])) {
      nameStart = i;
      break;
    }
  }
  std::string_view name = path.substr(nameStart);
  dir = std::string(path.substr(0, nameStart));
  size_t lastDot = name.rfind('.');
  ext = lastDot == std::string_view::npos ? std::string() : std::string(name.substr(lastDot));
  size_t firstDot = name.find('.');
  base = std::string(name.substr(0, firstDot));
}

bool LacksExtension(std::string_view path) {
  // No dot in the name after the directory part (SplitPath's extension is empty).
  for (size_t i = path.size(); i > 0 && !IsDirectorySeparator(path[i - 1]); --i)
    if (path[i - 1] == '.') return false;
  return true;
}

// FileExists ignores case, so name may come back spelled differently from the entry on disk. On
// failure name is left unchanged.
bool SearchPath(std::string_view directoryList, std::string& name, int maxLen) {
  if (FileExists(name)) return true;
  size_t pos = 0;
  // pos may equal the size after a trailing ';' or for an empty list; substr then yields an empty
  // entry, which is skipped.
  while (pos <= directoryList.size()) {
    size_t semi = directoryList.find(';', pos);
    std::string_view dir =
        directoryList.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
    // An empty entry would make the name absolute from the root: it names no directory.
    if (!dir.empty()) {
      std::string candidate(dir);
      if (!IsDirectorySeparator(dir.back())) candidate += '/';
      candidate += name;
      if (FileExists(candidate)) {
        name = candidate.substr(0, static_cast<size_t>(maxLen));
        return true;
      }
    }
    if (semi == std::string_view::npos) break;
    pos = semi + 1;
  }
  return false;
}

std::string CurrentDirectory() {
  std::string dir = CurrentDirectoryPath();
  // CurrentDirectoryPath ends in '/' even in its "./" fallback, so nothing is doubled here.
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace korax
