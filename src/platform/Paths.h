// File names: splitting a path into directory, base and extension, and finding a file in
// a list of directories. '/', '\' and ':' all end a directory part, so that names
// written on other systems split the same way.
#pragma once

#include <string>
#include <string_view>

namespace korax {

// dir keeps its separator; base is the name cut before its first '.'; ext is the last
// '.' and what follows it (empty without a '.').
void SplitPath(std::string_view path, std::string& dir, std::string& base, std::string& ext);
bool LacksExtension(std::string_view path);
// Finds name as given or in one of the directories of a ';'-separated list; on success
// name becomes the path found, cut to maxLen characters.
bool SearchPath(std::string_view directoryList, std::string& name, int maxLen);
// The current directory with a '/' at its end.
std::string CurrentDirectory();

}  // namespace korax
