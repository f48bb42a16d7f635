// Text services of the language server.
#include "lsp/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "lsp/Server.h"

namespace korax::lsp {

namespace {

// The cast to unsigned char comes first because std::toupper is undefined for negative values,
// which bytes of 0x80 and up become where char is signed.
char UpperChar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Compares byte by byte with case folded, since the assembler's keywords are matched here in
// either case. Unequal lengths are settled first, so the loop can index both views with one
// counter.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

// The length of the statement before its comment (';' outside quotes).
size_t StatementLength(std::string_view line) {
  // A quote flips the state, so in DB "a;b" ; c the semicolon at byte 5 is passed over and the
  // result is 9. A quote left open keeps the rest of the line in the statement.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) return i;
  }
  return line.size();
}

// UTF-8 lead byte: how many bytes its character has, and how many UTF-16 units.
int Utf8Length(unsigned char c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

// Both views point at string literals, so a text handed out by Describe stays valid for the life
// of the program. Names are stored in upper case, and '#' sorts before the letters, which is why
// the directives with '#' lead the table.
struct Description {
  std::string_view name, text;
};
// Kept in name order for the binary search.
constexpr std::array kDescriptions = {
    Description{"#DEFINE", "Defines a text substitution, with or without parameters."},
    Description{"#INCLUDE", "Reads another source file in place of this line."},
    Description{"#UNDEFINE", "Removes a text substitution."},
    Description{"ADDLW", "Adds a literal to W."},
    Description{"ADDWF", "Adds W to a register; the result goes to W or the register."},
    Description{"ANDLW", "ANDs a literal with W."},
    Description{"ANDWF", "ANDs W with a register; the result goes to W or the register."},
    Description{"BANKISEL", "Selects the bank of indirect addressing for a register."},
    Description{"BANKSEL", "Selects the bank of a register."},
    Description{"BCF", "Clears a bit of a register."},
    Description{"BRA", "Branches relative to the next instruction."},
    Description{"BSF", "Sets a bit of a register."},
    Description{"BTFSC", "Tests a bit of a register and skips the next instruction when it is clear."},
    Description{"BTFSS", "Tests a bit of a register and skips the next instruction when it is set."},
    Description{"CALL", "Calls a subroutine."},
    Description{"CBLOCK", "Starts a block of consecutively numbered constants."},
    Description{"CLRF", "Clears a register."},
    Description{"CLRW", "Clears W."},
    Description{"CLRWDT", "Clears the watchdog timer."},
    Description{"CODE", "Starts a section of program code (object mode)."},
    Description{"COMF", "Complements a register; the result goes to W or the register."},
    Description{"CONSTANT", "Defines constants that cannot be redefined."},
    Description{"DA", "Stores strings packed two 7-bit characters a word."},
    Description{"DATA", "Places numbers or text in program memory."},
    Description{"DB", "Places bytes in program memory."},
    Description{"DE", "Places bytes in data EEPROM."},
    Description{"DECF", "Decrements a register; the result goes to W or the register."},
    Description{"DECFSZ", "Decrements a register and skips the next instruction when the result is zero."},
    Description{"DT", "Places a table of RETLW instructions, one a byte."},
    Description{"DW", "Places words in program memory."},
    Description{"ELSE", "Starts the alternative of an IF block."},
    Description{"END", "Ends the source."},
    Description{"ENDC", "Ends a CBLOCK block."},
    Description{"ENDIF", "Ends an IF block."},
    Description{"ENDM", "Ends a macro definition."},
    Description{"ENDW", "Ends a WHILE loop."},
    Description{"EQU", "Gives the label a constant value."},
    Description{"ERROR", "Reports an error with the given text."},
    Description{"EXITM", "Leaves the macro expansion early."},
    Description{"EXTERN", "Declares symbols defined in another object file."},
    Description{"GLOBAL", "Exports symbols of this object file."},
    Description{"GOTO", "Jumps to an address."},
    Description{"IF", "Assembles the following lines when the expression is not zero."},
    Description{"IFDEF", "Assembles the following lines when the name is defined."},
    Description{"IFNDEF", "Assembles the following lines when the name is not defined."},
    Description{"INCF", "Increments a register; the result goes to W or the register."},
    Description{"INCFSZ", "Increments a register and skips the next instruction when the result is zero."},
    Description{"INCLUDE", "Reads another source file in place of this line."},
    Description{"IORLW", "ORs a literal with W."},
    Description{"IORWF", "ORs W with a register; the result goes to W or the register."},
    Description{"LIST", "Sets listing and assembly options (device, radix, hex format...)."},
    Description{"LOCAL", "Declares names local to a macro expansion."},
    Description{"MACRO", "Starts a macro definition with its parameters."},
    Description{"MESSG", "Reports a message with the given text."},
    Description{"MOVF", "Moves a register to W or to itself (testing it for zero)."},
    Description{"MOVLW", "Moves a literal to W."},
    Description{"MOVWF", "Moves W to a register."},
    Description{"NOLIST", "Turns the listing off."},
    Description{"NOP", "Does nothing for one cycle."},
    Description{"ORG", "Sets the address of the code that follows."},
    Description{"PAGESEL", "Selects the program-memory page of an address."},
    Description{"PROCESSOR", "Selects the device, and with it the instruction core."},
    Description{"RADIX", "Sets the default radix of numbers."},
    Description{"RES", "Reserves memory words."},
    Description{"RETFIE", "Returns from an interrupt."},
    Description{"RETLW", "Returns from a subroutine with a literal in W."},
    Description{"RETURN", "Returns from a subroutine."},
    Description{"RLF", "Rotates a register left through carry."},
    Description{"RRF", "Rotates a register right through carry."},
    Description{"SET", "Gives the label a value that may be changed later."},
    Description{"SLEEP", "Enters the low-power sleep mode."},
    Description{"SUBLW", "Subtracts W from a literal."},
    Description{"SUBWF", "Subtracts W from a register; the result goes to W or the register."},
    Description{"SWAPF", "Swaps the nibbles of a register."},
    Description{"TRIS", "Loads the TRIS register of a port from W."},
    Description{"UDATA", "Starts a section of uninitialised data (object mode)."},
    Description{"VARIABLE", "Defines variables that may be changed later."},
    Description{"WHILE", "Repeats the following lines while the expression is not zero."},
    Description{"XORLW", "Exclusive-ORs a literal with W."},
    Description{"XORWF", "Exclusive-ORs W with a register; the result goes to W or the register."},
};

}  // namespace

// Accepts LF, CRLF and lone CR as line ends, the same set OffsetOf steps over, so line numbers
// agree between the two. The result has at least one element: empty text gives one empty line, and
// "a\r\n" gives "a" and "".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.emplace_back(text.substr(start, i - start));
      // Steps over the LF of a CRLF pair, which would otherwise count as a second, empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  lines.emplace_back(text.substr(start));
  return lines;
}

size_t OffsetOf(std::string_view text, int line, int character) {
  size_t at = 0;
  for (int l = 0; l < line; ++l) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) return text.size();  // past the last line: its end
    at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  size_t end = text.find_first_of("\r\n", at);
  if (end == std::string_view::npos) end = text.size();
  // Only the line's own bytes are passed on, so a character beyond its end lands on the line end
  // and not in the next line.
  return at + ByteColumn(text.substr(at, end - at), character);
}

// The protocol counts columns in UTF-16 units while the rest of this code uses bytes; ByteColumn
// is the way back. A character of four UTF-8 bytes is a surrogate pair and counts 2, a shorter one
// counts 1. A byte position inside a character counts that character whole.
int Utf16Column(std::string_view line, size_t byte) {
  byte = std::min(byte, line.size());
  int units = 0;
  for (size_t i = 0; i < byte;) {
    const int n = Utf8Length(static_cast<unsigned char>(line[i]));
    units += n == 4 ? 2 : 1;
    i += static_cast<size_t>(n);
  }
  return units;
}

size_t ByteColumn(std::string_view line, int character) {
  size_t i = 0;
  // The loop moves by whole characters, so a column that falls between the two halves of a
  // surrogate pair ends after the character: for a four-byte character, character 1 gives byte 4.
  for (int units = 0; i < line.size() && units < character;) {
    const int n = Utf8Length(static_cast<unsigned char>(line[i]));
    units += n == 4 ? 2 : 1;
    i += static_cast<size_t>(n);
  }
  // A sequence cut short at the end of the line can push i past it; the clamp keeps the result
  // usable as a substr position.
  return std::min(i, line.size());
}

// WordAt and FindWord both take their word limits from this set. '#' and '.' are in it although
// they are not valid everywhere in a name; WordAt trims them afterwards and FindWord makes an
// exception for a leading '#'.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '?' || c == '#' || c == '.';
}

// Returns the half-open byte range of the name touching the position, growing it both ways, so a
// cursor just behind the last letter still finds the name. An empty range means there is none.
std::pair<size_t, size_t> WordAt(std::string_view line, size_t byte) {
  byte = std::min(byte, line.size());
  if (byte > StatementLength(line)) return {byte, byte};  // inside the comment: no name
  size_t from = byte, to = byte;
  while (from > 0 && IsNameChar(line[from - 1])) --from;
  while (to < line.size() && IsNameChar(line[to])) ++to;
  // '#' only opens a directive name; '.' only belongs to a name it does not start.
  while (from < to && line[from] == '.') ++from;
  // Splits a run at its first inner '#' and keeps the side the cursor is on. In x#v, byte 0 gives
  // the range 0 to 1, and byte 2 gives 1 to 3 with the '#' included. The search starts after from
  // because a '#' there already opens the name.
  for (size_t i = from + 1; i < to; ++i)
    if (line[i] == '#') {
      if (i <= byte) from = i; else to = i;
      break;
    }
  return {from, to};
}

// Finds the name as a whole word in either case, from the given offset on, and returns npos when
// there is none. Comments are searched too, so a caller that wants the statement alone cuts the
// text first, as ParameterColumn does.
size_t FindWord(std::string_view text, std::string_view name, size_t from) {
  if (name.empty()) return std::string_view::npos;
  for (size_t i = from; i + name.size() <= text.size(); ++i) {
    if (!SameText(text.substr(i, name.size()), name)) continue;
    // '#' is a name character, so without the last test INCLUDE would not be found inside
    // #INCLUDE. IncludeNameColumns depends on this to handle both spellings with one search.
    const bool startOk = i == 0 || !IsNameChar(text[i - 1]) || text[i - 1] == '#';
    const bool endOk = i + name.size() == text.size() || !IsNameChar(text[i + name.size()]);
    if (startOk && endOk) return i;
  }
  return std::string_view::npos;
}

std::string TrimText(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Splits the statement at blanks, commas, colons and equals signs, and drops these separators:
// "loop: MOVLW 5 ; x" gives loop, MOVLW and 5. Quotes do not hold a field together, so a string
// with blanks becomes several. Fields keep their case, so callers compare them with SameText.
std::vector<std::string> StatementFields(std::string_view line) {
  std::vector<std::string> fields;
  const std::string_view s = line.substr(0, StatementLength(line));
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',' || s[i] == ':' || s[i] == '=')) ++i;
    const size_t start = i;
    while (i < s.size() && !(s[i] == ' ' || s[i] == '\t' || s[i] == ',' || s[i] == ':' || s[i] == '=')) ++i;
    if (i > start) fields.emplace_back(s.substr(start, i - start));
  }
  return fields;
}

// Picks the bytes of the line to underline for a message. With a message ending in (foo) and the
// line "  MOVWF foo ; foo", the statement is searched from the left and the range is 8 to 11.
std::pair<size_t, size_t> DiagnosticColumns(std::string_view line, std::string_view message) {
  const size_t length = StatementLength(line);
  // A name the message quotes or puts in parentheses, when the statement holds it.
  for (const auto& [open, close] : {std::pair{'(', ')'}, std::pair{'"', '"'}}) {
    // The last parenthesis is taken but the first quote, since both quote marks are the same
    // character and a search from the back would hit the closing one.
    const size_t from = open == '"' ? message.find('"') : message.rfind('(');
    if (from == std::string_view::npos) continue;
    const size_t to = message.find(close, from + 1);
    if (to == std::string_view::npos) continue;
    const std::string_view named = message.substr(from + 1, to - from - 1);
    if (named.empty()) continue;
    // The bound is the statement's length, not the line's, so a name that appears only in the
    // comment is not marked. When nothing matches, the next kind of delimiter is tried, then the
    // fallback below.
    for (size_t at = 0; at + named.size() <= length; ++at)
      if (SameText(line.substr(at, named.size()), named)) return {at, at + named.size()};
  }
  // Fallback: the whole statement without its outer blanks. A line holding only blanks or a
  // comment gives an empty range.
  size_t first = 0;
  while (first < length && (line[first] == ' ' || line[first] == '\t')) ++first;
  size_t last = length;
  while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t')) --last;
  return {first, last};
}

// Walks upwards from the line; the first MACRO or ENDM met decides. An ENDM above means the line
// lies after a finished macro. header is written only when the result is true.
bool FindMacroHeader(const std::vector<std::string>& lines, int line, int& header) {
  // The size is cast before 1 is subtracted, so an empty list starts at -1 and the loop does not
  // run.
  for (int l = std::min<int>(line, static_cast<int>(lines.size()) - 1); l >= 0; --l) {
    const std::vector<std::string> f = StatementFields(lines[static_cast<size_t>(l)]);
    // Two fields are looked at because a label may stand before the keyword, as the macro's name
    // does in "wait MACRO count".
    for (size_t i = 0; i < f.size() && i < 2; ++i) {
      // An ENDM on the asked line itself does not end the search, so that line still belongs to
      // its macro.
      if (SameText(f[i], "ENDM") && l != line) return false;
      if (SameText(f[i], "MACRO")) {
        header = l;
        return true;
      }
    }
  }
  return false;
}

size_t ParameterColumn(std::string_view header, std::string_view word) {
  const size_t macro = FindWord(header, "MACRO", 0);
  if (macro == std::string_view::npos) return std::string_view::npos;
  // Starting behind the five letters of MACRO keeps the macro's own name from matching as a
  // parameter. In "wait MACRO count", MACRO is at 5, the search starts at 10 and count is found at
  // 11. Cutting only the tail of the header leaves the result a column of the full line.
  const size_t at = FindWord(header.substr(0, StatementLength(header)), word, macro + 5);
  return at;
}

std::vector<CblockBlock> FindCblocks(const std::vector<std::string>& lines) {
  std::vector<CblockBlock> blocks;
  bool inside = false;
  for (int l = 0; l < static_cast<int>(lines.size()); ++l) {
    const std::vector<std::string> f = StatementFields(lines[static_cast<size_t>(l)]);
    if (f.empty()) continue;
    if (!inside) {
      if (SameText(f[0], "CBLOCK") || (f.size() > 1 && SameText(f[1], "CBLOCK"))) {
        // The last line starts out equal to the first and is set properly at ENDC or after the
        // loop. The CBLOCK line itself adds no names.
        blocks.push_back({l, l, {}});
        inside = true;
      }
      continue;
    }
    if (SameText(f[0], "ENDC")) {
      blocks.back().last = l;
      inside = false;
      continue;
    }
    // The first character tells names from numbers: "a:2" arrives as the fields a and 2, and the
    // size is dropped.
    for (const std::string& name : f)
      if (!name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        blocks.back().names.emplace_back(l, name);
  }
  // A block with no ENDC, common while the text is still being typed, reaches to the last line.
  if (inside) blocks.back().last = static_cast<int>(lines.size()) - 1;
  return blocks;
}

// Gives the byte range of the file name without its delimiters. For "#include <p.inc>" the word is
// found at 1, the name with brackets spans 9 to 16, and the result is 10 to 15.
std::pair<size_t, size_t> IncludeNameColumns(std::string_view line) {
  size_t at = FindWord(line, "INCLUDE", 0);
  if (at == std::string_view::npos) return {0, StatementLength(line)};
  at += 7;
  const size_t length = StatementLength(line);
  while (at < length && (line[at] == ' ' || line[at] == '\t')) ++at;
  size_t end = length;
  while (end > at && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  // The length test keeps a lone opening delimiter from being stripped twice, which would put the
  // end before the start.
  if (end - at >= 2 && (line[at] == '"' || line[at] == '<')) {
    ++at;
    --end;
  }
  return {at, end};
}

// Gives a file one spelling, which matters because the server's maps are keyed by path. The work
// is on the text alone: the file need not exist and symbolic links are not followed.
// "/a/./b/../c/" becomes "/a/c".
std::string NormalPath(std::string_view path) {
  namespace fs = std::filesystem;
  if (path.empty()) return {};
  fs::path p{std::string(path)};
  std::error_code ec;
  // With the error code, a failure to get the current directory does not throw; the path then
  // stays relative.
  if (p.is_relative()) p = fs::current_path(ec) / p;
  std::string s = p.lexically_normal().string();
  // lexically_normal keeps a trailing slash, which would make a second key for the same path. The
  // size test spares the root "/".
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Expects the name already in upper case, as no folding is done here. lower_bound gives the first
// entry not below the name, so equality must still be checked; an unknown name gives an empty
// view.
std::string_view Describe(std::string_view upperName) {
  auto it = std::lower_bound(kDescriptions.begin(), kDescriptions.end(), upperName,
                             [](const Description& d, std::string_view n) { return d.name < n; });
  return it != kDescriptions.end() && it->name == upperName ? it->text : std::string_view();
}

std::string PathFromUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return {};
  std::string_view rest = uri.substr(kScheme.size());
  if (rest.empty() || rest[0] != '/') {
    const size_t slash = rest.find('/');  // a host part: only the local one is ours
    if (slash == std::string_view::npos) return {};
    rest = rest.substr(slash);
  }
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits behind it is kept as it stands. Testing the digits
    // first also keeps std::stoi from throwing.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      path += static_cast<char>(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // "%00" decodes to a NUL, at which system calls taking C strings would end the path early, so
  // such a URI is refused.
  if (path.find('\0') != std::string::npos) return {};
  // Normalising comes after decoding, so dots and slashes written as escapes are folded as well.
  return NormalPath(path);
}

std::string UriFromPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The loop variable must be unsigned: with a negative char, c >> 4 would index before the start
  // of kHex.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

}  // namespace korax::lsp
