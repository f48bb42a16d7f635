// Switches start with '-' only, so that an argument starting with '/' is a path. A letter
// means what it means in korax; the linker's own options are long options.
#include "link/LinkOptions.h"

#include <cctype>
#include <fstream>
#include <string_view>

namespace korax {

namespace {

// The hex formats by name, as korax /a reads them.
struct THexName {
  std::string_view Name;
  uint8_t Code;
};
// Names stand in upper case because Argument compares them with an upper-cased value. Two names
// may share a code, as INTEL and INHX8M do.
constexpr THexName kHexNames[] = {
    {"INTEL", 2}, {"INHX16", 5}, {"INHX8M", 2}, {"INHX32", 1}, {"INHX8S", 3}, {"ASCII", 9}, {"S1", 6},
};

// An @list file nests at most this deep.
constexpr int kMaxListDepth = 8;
// A list file longer than this is not a list of objects.
constexpr std::streamoff kMaxListBytes = 1 << 20;

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The value of "-x<value>" or "-x=<value>".
std::string_view LetterValue(std::string_view argument) {
  // The argument must have at least two characters, or substr throws; Argument checks this first.
  // Only one '=' is dropped, so "-o==x" gives "=x". The result points into the argument and lives
  // no longer than it.
  std::string_view value = argument.substr(2);
  if (!value.empty() && value.front() == '=') value.remove_prefix(1);
  return value;
}

// Argument sorts one argument and hands it to ReadList or LongOption where needed; ReadList calls
// Argument again for each line, so a list file can hold whatever the command line can. Options and
// error belong to the caller and are changed in place, which means that a failed parse leaves the
// options read so far.
struct TParser {
  TLinkOptions& options;
  std::string& error;

  // Returns false so that a caller can report and leave in one statement.
  bool Fail(std::string text) {
    error = std::move(text);
    return false;
  }

  // The depth limit also ends a list that names itself: it is read at depths 0 to 8 and refused at
  // 9. Paths are opened as written, not relative to the list that holds them.
  bool ReadList(std::string_view path, int depth) {
    if (depth > kMaxListDepth) return Fail("list file " + std::string(path) + " is nested too deeply");
    std::ifstream in{std::string(path), std::ios::binary};
    if (!in) return Fail("cannot read list file " + std::string(path));
    in.seekg(0, std::ios::end);
    if (in.tellg() > kMaxListBytes) return Fail("list file " + std::string(path) + " is too large");
    // The seek to the end was only for measuring; without going back, no line would be read.
    in.seekg(0);
    std::string line;
    while (std::getline(in, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
      // Blanks are trimmed at both ends only, and the file is read in binary, so a carriage return
      // has to be trimmed too. What remains is one argument, in which a path may contain spaces
      // without quotes.
      size_t start = 0;
      while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
      // A '#' starts a comment only as the first character after the blanks; further on it is part
      // of the argument.
      if (start == line.size() || line[start] == '#') continue;
      // A --help in a list does not stop the reading: the lines after it are still parsed, and an
      // error in one of them wins.
      if (!Argument(line.substr(start), depth + 1)) return false;
    }
    return true;
  }

  // Splits at the first '=', so a value may itself contain one. Names are case-sensitive, unlike
  // switch letters. An option that takes no value fails its test when given one, so "--help=x"
  // ends as an unknown option.
  bool LongOption(std::string_view argument, TLinkCommand& command) {
    const size_t eq = argument.find('=');
    const std::string_view name = argument.substr(0, eq);
    const bool hasValue = eq != std::string_view::npos;
    const std::string value(hasValue ? argument.substr(eq + 1) : std::string_view());
    auto needsValue = [&]() {
      if (!hasValue || value.empty()) return Fail(std::string(name) + " needs a value: " + std::string(name) + "=...");
      return true;
    };
    if (name == "--help" && !hasValue) { command = TLinkCommand::Help; return true; }
    if (name == "--version" && !hasValue) { command = TLinkCommand::Version; return true; }
    if (name == "--place") { if (!needsValue()) return false; options.PlaceFile = value; return true; }
    if (name == "--cod-processor") { if (!needsValue()) return false; options.CodProcessor = Upper(value); return true; }
    if (name == "--map") {
      // "--map" alone is accepted, but "--map=" is an error.
      if (hasValue && !needsValue()) return false;
      options.WriteMap = true;
      // Without a value this clears a name given earlier. The last of --map and --no-map decides
      // whether a map is written.
      options.MapFile = value;
      return true;
    }
    if (name == "--cod") {
      if (hasValue && !needsValue()) return false;
      options.WriteCod = true;
      options.CodFile = value;
      return true;
    }
    if (name == "--no-map" && !hasValue) { options.WriteMap = false; return true; }
    if (name == "--no-cod" && !hasValue) { options.WriteCod = false; return true; }
    return Fail("unknown option " + std::string(argument));
  }

  // Stays at Link until LongOption sees --help or --version; ParseLinkArguments checks it after
  // each argument.
  TLinkCommand command = TLinkCommand::Link;

  // The order of the tests matters: "--" must be recognised before the single '-', or a long
  // option would be read as a switch with the letter '-'. An argument with neither '@' nor '-' in
  // front is an object path, kept in the order given.
  bool Argument(std::string_view argument, int depth) {
    if (argument.empty()) return Fail("empty argument");
    if (argument[0] == '@') return ReadList(argument.substr(1), depth);
    if (argument.size() >= 2 && argument[0] == '-' && argument[1] == '-') return LongOption(argument, command);
    if (argument[0] != '-') {
      options.Objects.emplace_back(argument);
      return true;
    }
    if (argument.size() < 2) return Fail("missing switch letter after '-'");
    // Switch letters work in either case, so -O is -o.
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
    const std::string_view value = LetterValue(argument);
    switch (letter) {
      case 'o':
        if (value.empty()) return Fail("-o needs a file name");
        options.HexFile = value;
        return true;
      case 'a': {
        const std::string name = Upper(value);
        for (const THexName& row : kHexNames)
          if (name == row.Name) {
            options.HexFormat = row.Code;
            return true;
          }
        return Fail("unknown hex format " + std::string(value) + " (INHX32, INHX8M, INTEL, INHX8S, INHX16, S1, ASCII)");
      }
      case 'p':
        if (value.empty()) return Fail("-p needs a device name");
        // IdentifyDevice later normalises this name and looks it up, so an unknown device is not
        // noticed here.
        options.Device = Upper(value);
        return true;
      case 'w':
        // Exactly one digit is accepted: "-w1" and "-w=1" both give 1, "-w" and "-w10" fail.
        if (value.size() != 1 || value[0] < '0' || value[0] > '2') return Fail("-w takes 0, 1 or 2");
        options.WarningLevel = value[0] - '0';
        return true;
      case 'q':
        if (value.empty() || value == "+") options.Quiet = true;
        else if (value == "-") options.Quiet = false;
        else return Fail("unknown switch " + std::string(argument));
        return true;
      default: return Fail("unknown switch " + std::string(argument));
    }
  }
};

}  // namespace

// Stops at the first error and at --help or --version, so neither of those needs an object file,
// and arguments after them are not looked at. An option given twice keeps its last value, while
// objects add up.
TLinkCommand ParseLinkArguments(const std::vector<std::string>& arguments, TLinkOptions& options,
                                std::string& error) {
  TParser parser{options, error};
  for (const std::string& argument : arguments) {
    if (!parser.Argument(argument, 0)) return TLinkCommand::Error;
    if (parser.command != TLinkCommand::Link) return parser.command;
  }
  // Checked only after the loop because the objects may all come from list files.
  if (options.Objects.empty()) {
    error = "no object files (brexlo [options] file.O... [@listfile]; brexlo --help)";
    return TLinkCommand::Error;
  }
  return TLinkCommand::Link;
}

// The switches and hex format names are written out here, and the names again in the error for -a,
// so a new row in kHexNames has to be added in both places.
std::string LinkUsageText() {
  return "usage: brexlo [options] file.O... [@listfile]\n"
         "Links object files made by korax /o into a hex file, a debug file and a map.\n"
         "Switches start with '-'; an argument starting with '/' is a path.\n"
         "  -o<file>, -o=<file>    hex file (default: first object's base name)\n"
         "  -a<format>             hex file format: INHX32 (default), INHX8M, INTEL, INHX8S, INHX16, S1, ASCII\n"
         "  -p<device>             device (default: the objects')\n"
         "  -w<n>                  warning level: 0 all, 1 warnings and errors, 2 errors only\n"
         "  -q                     quiet: no outcome line and no counts\n"
         "  --place=<file>         placement file: region, reserve and place statements\n"
         "  --map[=<file>]         map file (default on, <base>.MAP)\n"
         "  --no-map               no map file\n"
         "  --cod[=<file>]         debug file (default on, <base>.COD)\n"
         "  --no-cod               no debug file\n"
         "  --cod-processor=<name> processor name written into the debug file\n"
         "  @<listfile>            more arguments, one a line\n"
         "  --help                 show this text\n"
         "  --version              show the product name and version\n";
}

}  // namespace korax
