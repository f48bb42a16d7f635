// Reading and writing the main window's settings.
#include "desktop/Settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace korax::desktop {

// Moves the main window's settings to and from one INI section through this key table, and works
// out which file holds them. SettingsFromIni and SettingsToIni both walk the table, so a row
// serves reading and writing alike. Each row sets exactly one of the three member pointers; Low
// and High count only for numbers. SettingsFileName chooses the path for ReadSettings and
// WriteSettings, and the latter reads the file again before replacing it, so that other sections
// survive.
const TSettingsKey kSettingsKeys[kSettingsKeyCount] = {
    // Key             Text                      Number                    Flag                     Low      High
    {"SourceFile",     &TSettings::SourceFile,   nullptr,                  nullptr,                 0,       0},
    {"Radix",          nullptr,                  &TSettings::Radix,        nullptr,                 0,       3},
    {"WarningLevel",   nullptr,                  &TSettings::WarningLevel, nullptr,                 0,       3},
    {"HexOutput",      nullptr,                  &TSettings::HexOutput,    nullptr,                 0,       3},
    {"ErrorFile",      nullptr,                  nullptr,                  &TSettings::ErrorFile,   0,       0},
    {"ListFile",       nullptr,                  nullptr,                  &TSettings::ListFile,    0,       0},
    {"XrefFile",       nullptr,                  nullptr,                  &TSettings::XrefFile,    0,       0},
    {"ObjectFile",     nullptr,                  nullptr,                  &TSettings::ObjectFile,  0,       0},
    {"CaseSensitive",  nullptr,                  nullptr,                  &TSettings::CaseSensitive, 0,     0},
    {"EnhancedMode",   nullptr,                  nullptr,                  &TSettings::EnhancedMode, 0,      0},
    {"MacroExpansion", nullptr,                  &TSettings::MacroExpansion, nullptr,               0,       2},
    {"Processor",      &TSettings::Processor,    nullptr,                  nullptr,                 0,       0},
    {"TabSize",        nullptr,                  &TSettings::TabSize,      nullptr,                 1,       20},
    {"ExtraOptions",   &TSettings::ExtraOptions, nullptr,                  nullptr,                 0,       0},
    {"Top",            nullptr,                  &TSettings::Top,          nullptr,                 INT_MIN, INT_MAX},
    {"Left",           nullptr,                  &TSettings::Left,         nullptr,                 INT_MIN, INT_MAX},
};

namespace {

// A whole decimal number with an optional sign, within int range.
std::optional<int> ConvertNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Refuses an empty text and a lone sign.
  if (text.empty()) return std::nullopt;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Checked at each digit, so v cannot overflow however long the text is. The limit is one past
    // INT_MAX to let "-2147483648" through; the same number without the minus is refused below.
    if (v > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes every missing directory of the path's directory part.
int MakeParentDirectories(const std::string& path) {
  size_t slash = path.rfind('/');
  // The parent is then the current directory or the root, and there is nothing to make.
  if (slash == std::string::npos || slash == 0) return 0;
  std::string dir = path.substr(0, slash);
  if (IsDirectory(dir)) return 0;
  // For "/a/b/x.ini" dir is "/a/b": "/a" is made at 2 and "/a/b" at 4, the end of dir. Starting at
  // 1 skips the leading slash.
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at < dir.size() && dir[at] != '/') continue;
    std::string part = dir.substr(0, at);
    // EEXIST is normal for the upper directories. It also comes up when a plain file has the name,
    // which the last check turns into ENOTDIR.
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  return IsDirectory(dir) ? 0 : ENOTDIR;
}

}  // namespace

TSettings SettingsFromIni(const TIniFile& ini) {
  // Starts from the defaults, which stay for a missing key and for a number that is malformed or
  // out of range.
  TSettings s;
  for (const TSettingsKey& k : kSettingsKeys) {
    std::optional<std::string> value = ini.Get(kSettingsSection, k.Key);
    if (!value) continue;
    if (value->size() > kMaxSettingsValue) value->resize(kMaxSettingsValue);
    if (k.Text) {
      s.*k.Text = *value;
    } else if (k.Flag) {
      // Only the exact text "ON" sets a flag; "on" or "1" clears it, whatever the default.
      s.*k.Flag = *value == "ON";
    } else {
      std::optional<int> n = ConvertNumber(*value);
      // A number out of range is ignored, not clamped: TabSize=21 leaves the default.
      if (n && *n >= k.Low && *n <= k.High) s.*k.Number = *n;
    }
  }
  return s;
}

void SettingsToIni(const TSettings& s, TIniFile& ini) {
  for (const TSettingsKey& k : kSettingsKeys) {
    if (k.Text)
      ini.Set(kSettingsSection, k.Key, s.*k.Text);
    else if (k.Flag)
      ini.Set(kSettingsSection, k.Key, s.*k.Flag ? "ON" : "OFF");
    else
      ini.Set(kSettingsSection, k.Key, std::to_string(s.*k.Number));
  }
}

TSettings ReadSettings(const std::string& path) {
  std::string text;
  // An empty path and any read failure give the defaults, and the caller is not told which it was.
  if (path.empty() || !ReadWholeFile(path, text).Ok()) return TSettings{};
  return SettingsFromIni(TIniFile::Parse(text));
}

TFileStatus WriteSettings(const std::string& path, const TSettings& settings) {
  if (path.empty()) return {ENOENT};
  std::string text;
  TFileStatus read = ReadWholeFile(path, text);
  // A file that cannot be read is not replaced: what it holds would be lost.
  if (read.TooLarge) return read;
  // ENOENT is the first save: text is empty and the file is built from nothing.
  if (read.Error != 0 && read.Error != ENOENT) return read;
  // Must come before ReplaceFile, which creates its temporary file in that directory, and after
  // the checks above, so that a refused write makes no directories.
  if (int error = MakeParentDirectories(path)) return {error};
  TIniFile ini = TIniFile::Parse(text);
  SettingsToIni(settings, ini);
  return ReplaceFile(path, ini.Text());
}

std::string SettingsFileLocation(std::string_view programDirectory, bool portableCopy,
                                 const char* xdgConfigHome, const char* home) {
  // The directory must end in '/', as ProgramDirectory returns it, because the file name is added
  // directly.
  if (!programDirectory.empty() && portableCopy)
    return std::string(programDirectory) + std::string(kSettingsFileName);
  std::string config;
  // A relative or empty value is passed over. With only home "/home/u" the directory becomes
  // "/home/u/.config/korax/".
  if (xdgConfigHome && xdgConfigHome[0] == '/') {
    config = xdgConfigHome;
  } else if (home && home[0] == '/') {
    config = home;
    if (config.back() != '/') config += '/';
    config += ".config";
  } else {
    // Without a usable directory the path is empty, which ReadSettings answers with defaults and
    // WriteSettings with ENOENT.
    return {};
  }
  if (config.back() != '/') config += '/';
  return config + "korax/" + std::string(kSettingsFileName);
}

std::string ProgramDirectory() {
  std::vector<char> buf(4096);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  // readlink writes no closing NUL, so the length has to come from n.
  std::string path(buf.data(), static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

// Directories the package manager owns: the program never keeps its settings there.
constexpr std::string_view kSystemDirectories[] = {"/usr/", "/bin/", "/sbin/", "/etc/", "/lib/", "/lib64/"};

}  // namespace

bool HasPortableSettings(std::string_view programDirectory) {
  if (programDirectory.empty() || programDirectory.front() != '/') return false;
  // The closing slash in each entry keeps "/usrdata/" from matching "/usr/".
  for (std::string_view system : kSystemDirectories)
    if (programDirectory.starts_with(system)) return false;
  const std::string path = std::string(programDirectory) + std::string(kSettingsFileName);
  struct stat st;
  // The file itself is the switch: a copy counts as portable only once a regular settings file, or
  // a link to one, lies beside the program.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string SettingsFileName() {
  const std::string dir = ProgramDirectory();
  return SettingsFileLocation(dir, HasPortableSettings(dir), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::string AbsoluteSourceName(std::string_view typed, std::string_view currentDirectory) {
  // Leading "./" parts are dropped but "../" stays: in "/w", "./a.asm" becomes "/w/a.asm" and
  // "../a.asm" becomes "/w/../a.asm". With no current directory the name stays relative.
  if (typed.empty() || typed.front() == '/' || currentDirectory.empty()) return std::string(typed);
  while (typed.starts_with("./")) typed.remove_prefix(2);
  std::string name(currentDirectory);
  if (name.back() != '/') name += '/';
  return name + std::string(typed);
}

}  // namespace korax::desktop
