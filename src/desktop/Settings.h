// The main window's saved settings: the keys of section KORAXWIN of QUIBEL.INI, read into
// and written from one record, and where that file lives.
#pragma once

#include <string>
#include <string_view>

#include "desktop/IniFile.h"

namespace korax::desktop {

inline constexpr std::string_view kSettingsFileName = "QUIBEL.INI";
inline constexpr std::string_view kSettingsSection = "KORAXWIN";
// Values are read into a buffer of 250 characters that holds the terminating NUL too.
inline constexpr size_t kMaxSettingsValue = 249;

// The state of the main window's controls, each member under its key's name. The member
// initialisers are the defaults used for a missing key.
struct TSettings {
  std::string SourceFile;
  int Radix = 0;  // item index of the radio group DefaultRadix
  int WarningLevel = 0;
  int HexOutput = 0;
  bool ErrorFile = true;
  bool ListFile = true;
  bool XrefFile = false;  // the check box CrossReferenceFile
  bool ObjectFile = false;
  bool CaseSensitive = true;
  bool EnhancedMode = false;
  int MacroExpansion = 0;
  std::string Processor = "Default";
  int TabSize = 8;
  std::string ExtraOptions;
  int Top = -1;  // -1: the window is centered on the screen
  int Left = -1;

  bool operator==(const TSettings&) const = default;
};

// One key of the section: its name, the member it feeds and, for a number, the values the
// control can hold (a number outside them takes the default).
struct TSettingsKey {
  std::string_view Key;
  std::string TSettings::*Text;
  int TSettings::*Number;
  bool TSettings::*Flag;
  int Low, High;
};

// The keys in the order they are read and written.
inline constexpr int kSettingsKeyCount = 16;
extern const TSettingsKey kSettingsKeys[kSettingsKeyCount];

// The settings held in a file's section; defaults for every key the section lacks.
TSettings SettingsFromIni(const TIniFile& ini);
// Writes every key of the table, in order, into the section.
void SettingsToIni(const TSettings& settings, TIniFile& ini);

// Reads the settings file. A missing, unreadable or oversized file gives the defaults.
TSettings ReadSettings(const std::string& path);

// Writes the settings into the file, keeping everything else in it, and puts the file in
// place whole (ReplaceFile); the directory is made when it is missing.
TFileStatus WriteSettings(const std::string& path, const TSettings& settings);

// Where the settings file lives: QUIBEL.INI in the program's directory when a portable
// copy is there (see HasPortableSettings), otherwise $XDG_CONFIG_HOME/korax/QUIBEL.INI,
// where XDG_CONFIG_HOME is taken only when it is an absolute path and is HOME/.config
// otherwise. Empty when there is no such place (no usable HOME either). programDirectory
// ends with '/'.
std::string SettingsFileLocation(std::string_view programDirectory, bool portableCopy,
                                 const char* xdgConfigHome, const char* home);

// True when programDirectory holds a QUIBEL.INI of its own, a portable copy of the program,
// and is no system directory (below /usr, /bin, /sbin, /etc, /lib or /opt): a settings
// file is never made there, and one left in a system directory is not taken.
bool HasPortableSettings(std::string_view programDirectory);

// The directory of the running program, ending with '/'; empty when it cannot be found.
std::string ProgramDirectory();

// A source name as the settings keep it: absolute, so that a start from another directory
// opens the same file. A relative name is taken from currentDirectory; an empty name stays
// empty.
std::string AbsoluteSourceName(std::string_view typed, std::string_view currentDirectory);

// SettingsFileLocation for this process: the program's directory and the environment.
std::string SettingsFileName();

}  // namespace korax::desktop
