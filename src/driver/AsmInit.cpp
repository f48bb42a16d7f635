// Command-line switches, the names of the output files and the opening of the run's files.
#include "driver/AsmInit.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "Assembly.h"
#include "base/KoraxRun.h"
#include "output/CodFile.h"
#include "output/DepFile.h"
#include "output/HexDump.h"
#include "output/Lister.h"
#include "platform/Paths.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/OpenFiles.h"
#include "primitives/RunOutputs.h"
#include "primitives/SourceFiles.h"
#include "primitives/ToolBox.h"
#include "source/Reader.h"
#include "source/Substitute.h"
#include "symbols/Defines.h"
#include "target/Devices.h"

namespace korax {

namespace {

constexpr int32_t kMaxDefines = 5;

// What one command line remembers while its switches are applied.
struct ParseState {
  bool extendedReversed = false;  // a /y switch undid the setting of an earlier one
};

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// The characters of the token from (1-based) position 3 on: what follows the switch letter.
std::string_view SwitchRest(std::string_view token) {
  return token.size() > 2 ? token.substr(2) : std::string_view();
}

// SwitchRest without one '=' directly after the switch letter.
std::string_view SwitchValue(std::string_view token) {
  std::string_view rest = SwitchRest(token);
  if (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
  return rest;
}

void ReportParameterError(Assembly& a, std::string_view token) {
  ShowErrorBox(a, "Error in parameter \"" + std::string(token) + "\".");
  a.Aborted = true;
}

// A processor switch naming no device: the message, then the nearest names of the table.
void ReportUnknownProcessor(Assembly& a, std::string_view token, std::string_view name) {
  std::string text = "Error in parameter \"" + std::string(token) + "\".";
  const std::vector<std::string> nearest = NearestProcessorNames(name);
  for (size_t i = 0; i < nearest.size(); ++i) {
    text += i == 0 ? "  Nearest devices: " : ", ";
    text += nearest[i];
  }
  if (!nearest.empty()) text += " (korax --list-devices lists them all).";
  ShowErrorBox(a, text);
  a.Aborted = true;
}

// A switch starts with '/', or with '-' and one more character; "--" starts a long option.
bool IsSwitch(std::string_view token) {
  return token[0] == '/' || (token.size() >= 2 && token[0] == '-' && token[1] != '-');
}

// The include-directory switch given alone, with its directory as the next argument.
bool IsSeparatedIncludeSwitch(std::string_view token) {
  return token == "/i" || token == "/I" || token == "-i" || token == "-I" || token == "--include-dir";
}

// A switch alone or followed by '+' is on, followed by '-' off; anything else is refused.
bool ParseToggle(Assembly& a, std::string_view token, bool& flag) {
  if (token.size() == 2 || (token.size() == 3 && token[2] == '+')) {
    flag = true;
    return true;
  }
  if (token.size() == 3 && token[2] == '-') {
    flag = false;
    return true;
  }
  ReportParameterError(a, token);
  return false;
}

// /e, /l, /o and /x: a toggle, or a file name after an optional '=' and within optional quotes.
void ParseFileSwitch(Assembly& a, std::string_view token, bool& wanted, std::string& name) {
  if (token.size() <= 3) {
    ParseToggle(a, token, wanted);
    return;
  }
  wanted = true;
  std::string_view rest = SwitchValue(token);
  if (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
  if (!rest.empty() && rest.back() == '"') rest.remove_suffix(1);
  name = std::string(rest);
}

// A whole decimal number of at most int32 size; false for anything else.
bool ParseDecimalNumber(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) return false;
  }
  value = static_cast<int32_t>(v);
  return true;
}

void ParseDefineSwitch(Assembly& a, std::string_view rawToken) {
  TCommandLineOptions& o = a.options.CommandLineOptions;
  if (o.DefineCount >= kMaxDefines) {
    a.Aborted = true;
    return;
  }
  std::string token(rawToken);
  if (!a.options.CaseSensitive) token = UpperOutsideQuotes(token, static_cast<int>(token.size()) + 1);
  int pos = 3;
  std::string name = NextField(token, pos, "=");
  size_t eq = token.find('=', 2);
  std::string value = eq == std::string::npos ? std::string() : token.substr(eq + 1);
  if ((eq != std::string::npos && value.empty()) || !IsValidLabel(a, name, false)) {
    ReportParameterError(a, rawToken);
    return;
  }
  o.DefineCount += 1;
  o.DefineNames[o.DefineCount] = Cut(name, kMaxName);
  o.DefineValues[o.DefineCount] = Cut(value, kMaxLine);
  DefineText(a, o.DefineNames[o.DefineCount], "", o.DefineValues[o.DefineCount], true);
}

std::string_view Unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// /i<dir>: a directory searched for include files after the usual places. One that does
// not exist is only worth a warning; one named again adds nothing.
void ParseIncludeDirectory(Assembly& a, std::string_view token, std::string_view value) {
  const std::string_view rest = Unquoted(value);
  if (rest.empty()) {
    ReportParameterError(a, token);
    return;
  }
  std::string directory = NativePath(rest);
  if (!DirectoryExists(directory)) {
    ShowWarningBox(a, "Include directory \"" + std::string(rest) + "\" " +
                          (IdentifyFile(directory).Exists ? "is not a directory" : "not found") + "; ignored.");
    return;
  }
  if (directory.back() != '/') directory += '/';
  std::vector<std::string>& list = a.options.IncludeDirectories;
  if (std::find(list.begin(), list.end(), directory) == list.end()) list.push_back(std::move(directory));
}

void ParseOption(Assembly& a, std::string_view token, ParseState& state) {
  if (token.size() < 2) {
    ReportParameterError(a, token);
    return;
  }
  switch (std::toupper(static_cast<unsigned char>(token[1]))) {
    case 'A': {
      if (ParseHexFormat(UpperText(TrimBlanks(SwitchValue(token))), a.hex.HexFormat)) {
        a.options.HexFormatFromCommandLine = true;
        a.options.HexFileName.clear();
      } else {
        ReportParameterError(a, token);
      }
      break;
    }
    case 'C':
      ParseToggle(a, token, a.options.CaseSensitive);
      break;
    case 'D':
      ParseDefineSwitch(a, token);
      break;
    case 'E':
      ParseFileSwitch(a, token, a.options.ErrorFileWanted, a.options.ErrorFileName);
      break;
    case 'L':
      ParseFileSwitch(a, token, a.options.ListFileWanted, a.options.ListFileName);
      break;
    case 'M':
      ParseToggle(a, token, a.listing.ListMacroExpansion);
      a.options.MacroExpansionFromCommandLine = true;
      break;
    case 'O':
      ParseFileSwitch(a, token, a.options.ObjectMode, a.options.ObjectFileName);
      break;
    case 'P': {
      std::string name(SwitchValue(token));
      const int selected = SelectProcessor(a, name, kMaxName);
      if (selected == 1) {
        a.options.ProcessorFromCommandLine = true;
        a.options.CommandLineOptions.ProcessorName = Cut(SwitchValue(token), kMaxName);
      } else if (selected == 0) {
        ReportUnknownProcessor(a, token, SwitchValue(token));
      } else {
        ReportParameterError(a, token);
      }
      break;
    }
    case 'Q':
      ParseToggle(a, token, a.options.QuietMode);
      break;
    case 'R':
      if (ParseRadix(a, SwitchRest(token))) {
        a.options.RadixFromCommandLine = true;
        a.options.DefaultRadix = a.target.Radix;
      } else {
        ReportParameterError(a, token);
      }
      break;
    case 'T': {
      int32_t n = 0;
      if (ParseDecimalNumber(SwitchValue(token), n) && n > 0)
        a.source.TabSize = n;
      else
        ReportParameterError(a, token);
      break;
    }
    case 'W': {
      std::string_view rest = SwitchValue(token);
      // The level takes the leading digits even when something follows them.
      size_t digits = 0;
      while (digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
      int32_t n = 0;
      if (digits > 0 && ParseDecimalNumber(rest.substr(0, digits), n)) a.diag.ErrorLevel = n;
      if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '2') {
        a.options.CommandLineErrorLevel = n;
        a.options.ErrorLevelFromCommandLine = true;
      } else {
        ReportParameterError(a, token);
      }
      break;
    }
    case 'I':
      ParseIncludeDirectory(a, token, SwitchValue(token));
      break;
    case 'X':
      ParseFileSwitch(a, token, a.options.XrefFileWanted, a.options.XrefFileName);
      break;
    case 'Y': {
      bool on = false;
      if (ParseToggle(a, token, on)) {
        uint8_t mode = on ? 1 : 2;
        if ((a.target.ExtendedMode == 2 && mode == 1) || (a.target.ExtendedMode == 1 && mode == 2))
          state.extendedReversed = true;
        a.target.ExtendedMode = mode;
      }
      break;
    }
    default:
      ReportParameterError(a, token);
      break;
  }
}

// The long forms: --include-dir=<dir> (the same as /i) and --deps=<file>.
void ParseLongOption(Assembly& a, std::string_view token) {
  const size_t eq = token.find('=');
  const std::string_view name = token.substr(0, eq);
  const std::string_view value = eq == std::string_view::npos ? std::string_view() : token.substr(eq + 1);
  if (name == "--include-dir" && eq != std::string_view::npos) {
    ParseIncludeDirectory(a, token, value);
  } else if (name == "--deps" && !Unquoted(value).empty()) {
    a.options.DepsFileName = std::string(Unquoted(value));
  } else if (name == "--cod-processor" && !Unquoted(value).empty() &&
             Unquoted(value).size() <= static_cast<size_t>(kMaxDeviceName)) {
    a.options.CodProcessorName = std::string(Unquoted(value));
    SetCodProcessor(a, a.options.CodProcessorName);
  } else {
    ReportParameterError(a, token);
  }
}

// Extensions of the files a run writes; a source may not have one of them.
constexpr std::string_view kOutputExtensions[] = {".ERR", ".XRF", ".LST", ".HEX",
                                                  ".O",   ".HXH", ".HXL", ".COD"};

bool IsOutputExtension(std::string_view ext) {
  std::string upper = UpperText(ext);
  for (std::string_view e : kOutputExtensions)
    if (upper == e) return true;
  return false;
}

}  // namespace

std::string NextCommandToken(std::string_view text, int& position) {
  // position is 1-based; past the end gives an empty token.
  const int length = static_cast<int>(text.size());
  if (position < 1) position = 1;
  while (position <= length && IsSeparator(text[position - 1])) ++position;
  if (position > length) return {};
  const int start = position;
  bool quoted = false;
  while (position <= length) {
    char c = text[position - 1];
    if (quoted) {
      ++position;
      if (c == '"') break;  // the closing quote belongs to the token
    } else {
      if (IsSeparator(c)) break;
      if (c == '"') quoted = true;
      ++position;
    }
  }
  return std::string(text.substr(start - 1, position - start));
}

void ParseCommandLine(Assembly& a, std::string_view commandLine, std::string_view sourceName) {
  // A long source path is no reason to stop: the debug file stores what fits its slots
  // and reports error 173 only when nothing does.
  a.options.SourceFileName.clear();
  int position = 1;
  NextCommandToken(commandLine, position);  // the program's own name
  a.options.SourceFileName = std::string(sourceName);

  ParseState state;
  // The front end's name wins over one on the command line (the desktop program's Extra
  // Options); two names on the command line are a mistake.
  bool sourceOnCommandLine = false;
  std::string secondSource;
  for (;;) {
    std::string token = NextCommandToken(commandLine, position);
    if (token.empty()) break;  // only past the end
    if (UpperText(token.substr(0, 4)) == "ENV:") continue;
    if (IsSeparatedIncludeSwitch(token)) {
      // "-i DIR", "--include-dir DIR": the next token is the directory.
      const std::string directory = NextCommandToken(commandLine, position);
      if (directory.empty())
        ReportParameterError(a, token);
      else
        ParseIncludeDirectory(a, token, directory);
    } else if (token.rfind("--", 0) == 0) {
      ParseLongOption(a, token);
    } else if (IsSwitch(token)) {
      ParseOption(a, token, state);
    } else if (!sourceOnCommandLine) {
      sourceOnCommandLine = true;
      if (a.options.SourceFileName.empty()) a.options.SourceFileName = token;
    } else if (secondSource.empty()) {
      secondSource = token;
    }
  }
  a.ui.SetQuietMode(a.options.QuietMode);
  if (!secondSource.empty()) {
    // One run assembles one source: a second name is a mistake, and nothing is made.
    ShowErrorBox(a, "Parameter Error.  More than one source file specified: \"" + std::string(Unquoted(secondSource)) +
                        "\".");
    a.Aborted = true;
    return;
  }

  std::string& name = a.options.SourceFileName;
  if (!name.empty() && name.front() == '"') name.erase(0, 1);
  if (!name.empty() && name.back() == '"') name.pop_back();

  if (state.extendedReversed) {
    ShowWarningBox(a, a.target.ExtendedMode == 1
                          ? "Warning: extended mode is in effect -- previous setting overriden"
                          : "Warning: extended mode is not in effect -- previous setting overriden");
  }
  if (a.target.ExtendedMode == 1 && a.target.CurrentCore != cfNone && !a.device.HasExtended) {
    ShowErrorBox(a, "Error: extended mode not available for this device");
    a.Aborted = true;
    a.target.ExtendedMode = 0;
  }

  if (name.empty())
    ShowErrorBox(a, "Parameter Error.  No source file specified.");
  else
    DeriveOutputNames(a);

  size_t hxh = a.options.HexFileName.find("/HXH");
  if (hxh != std::string::npos) a.options.HexFileName.erase(hxh);

  OpenRunFiles(a);
  const TSourceFile* main = a.source.SourceFiles[0];
  SetCodSourceName(a, main ? std::string_view(main->Name) : std::string_view(a.options.SourceFileName));
}

void DeriveOutputNames(Assembly& a) {
  std::string dir, base, ext;
  SplitPath(a.options.SourceFileName, dir, base, ext);
  if (!ext.empty()) a.options.SourceExtension = ext;
  if (IsOutputExtension(ext)) {
    ShowErrorBox(a, "Illegal source file name \"" + a.options.SourceFileName + "\".");
    a.Aborted = true;
  }
  const std::string stem = dir + base;
  if (a.options.ErrorFileWanted && a.options.ErrorFileName.empty()) a.options.ErrorFileName = stem + ".ERR";
  if (a.options.XrefFileWanted && a.options.XrefFileName.empty()) a.options.XrefFileName = stem + ".XRF";
  if (a.options.ListFileWanted && a.options.ListFileName.empty()) a.options.ListFileName = stem + ".LST";
  if (a.hex.HexFormat != 0 && a.options.HexFileName.empty()) a.options.HexFileName = stem;
  if (a.options.ObjectMode && a.options.ObjectFileName.empty()) a.options.ObjectFileName = stem + ".O";
}

void OpenRunFiles(Assembly& a) {
  std::string dir, base, ext;
  SplitPath(a.options.SourceFileName, dir, base, ext);
  a.options.SourceExtension = ext.empty() ? std::string(".ASM") : ext;
  if (dir.empty() && base.empty()) {
    // No file to name the outputs after: nothing is opened or created.
    if (!a.options.SourceFileName.empty())
      ShowErrorBox(a, "Illegal source file name \"" + a.options.SourceFileName + "\": it has no name before its extension.");
    a.Aborted = true;
    return;
  }
  // A source named like an output (refused above) would be overwritten by that output:
  // nothing is opened or created for it.
  if (IsOutputExtension(ext)) {
    a.Aborted = true;
    return;
  }
  // The file-name part is kept whole: "prog.rev.asm" is that file, not "prog.asm".
  std::string fileName = a.options.SourceFileName.substr(dir.size());
  a.deps.MainSourceRelative = dir.empty();
  if (dir.empty()) dir = CurrentDirectory();
  a.options.SourceFileName = dir + fileName + (ext.empty() ? a.options.SourceExtension : std::string());

  TSourceFile* main = CreateMainSourceFile(a, a.options.SourceFileName);
  if (!main || !main->File.IsOpen()) {
    // Nothing else is created for a source that cannot be read.
    ReportOpenFailure(a, a.options.SourceFileName, "source file");
    return;
  }
  if (a.options.NoOutputs) {
    // A run inside a program reads only: no output has a name, none is opened.
    a.options.ErrorFileName.clear();
    a.options.ListFileName.clear();
    a.options.XrefFileName.clear();
    a.options.HexFileName.clear();
    a.options.ObjectFileName.clear();
    a.options.DepsFileName.clear();
    a.options.ListFileWanted = a.options.XrefFileWanted = a.options.CodFileWanted = false;
    a.listing.ListingOn = false;
    return;
  }

  // An output named like the source itself (/lprog.asm) or like another output
  // (/l=prog.COD) would destroy it: refused before anything is created.
  const std::string codName = dir + base + ".COD";
  const FileIdentity source = IdentifyFile(main->File.OpenedPath());
  const std::string objectName = a.options.ObjectMode ? a.options.ObjectFileName : std::string();
  const struct {
    std::string_view description;
    const std::string& name;
  } outputs[] = {{"code file", codName},
                 {"error file", a.options.ErrorFileName},
                 {"listing file", a.options.ListFileName},
                 {"cross-reference file", a.options.XrefFileName},
                 {"dependency file", a.options.DepsFileName},
                 {"object file", objectName}};
  for (const auto& o : outputs)
    if (!AddRunOutput(a, o.description, o.name, source)) return;
  for (const std::string& name : HexFileNames(a))
    if (!AddRunOutput(a, "hex file", name, source)) return;

  // A rule make could not read is refused before any file is made.
  if (!a.options.DepsFileName.empty()) {
    // The source, then the targets as CollectDependencies takes them.
    std::vector<std::string> named = {
        DependencyName(main->OpenName, a.deps.MainSourceRelative ? CurrentDirectory() : "")};
    const std::vector<std::string> hexNames = HexFileNames(a);
    if (a.options.ObjectMode)
      named.push_back(objectName);
    else if (hexNames.empty())
      named.push_back(codName);
    named.insert(named.end(), hexNames.begin(), hexNames.end());
    for (const std::string& file : named) {
      if (!CheckDependencyName(a, file)) {
        a.Aborted = true;
        return;
      }
    }
  }

  // After a file that cannot be created the run is over: no further files are made.
  const bool abortedBefore = a.Aborted;
  auto failed = [&] { return a.Aborted && !abortedBefore; };
  OpenCodeImage(a, codName);
  if (failed()) return;
  if (!a.options.ErrorFileName.empty()) OpenErrorFile(a, a.options.ErrorFileName);
  if (failed()) return;
  if (!a.options.ListFileName.empty())
    OpenListingFile(a, a.options.ListFileName);
  else
    a.listing.ListingOn = false;
  if (failed()) return;
  // An object file is made only in object mode: a name given with /o and then switched
  // off by a later /o- does not leave an empty file behind.
  if (a.options.ObjectMode && !a.options.ObjectFileName.empty()) {
    OpenObjectFile(a, a.options.ObjectFileName);
    if (failed()) return;
    AddFileSymbol(a, *main);
  }
}

}  // namespace korax
