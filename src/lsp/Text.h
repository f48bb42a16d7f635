// Text services of the language server: lines, words, columns in UTF-16 units, the fields
// of a statement and the few source structures it finds by reading the text itself.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korax::lsp {

std::vector<std::string> SplitLines(std::string_view text);
// The byte offset in text of an LSP position (line, UTF-16 column), clamped to the text.
size_t OffsetOf(std::string_view text, int line, int character);
// UTF-16 column of a byte offset in a line, and back (clamped to the line).
int Utf16Column(std::string_view line, size_t byte);
size_t ByteColumn(std::string_view line, int character);

bool IsNameChar(char c);
// The name the byte offset lies in or just after: [from, to), empty when none.
std::pair<size_t, size_t> WordAt(std::string_view line, size_t byte);
// The next whole-word occurrence of name at or after from, case ignored; npos when none.
size_t FindWord(std::string_view text, std::string_view name, size_t from);
std::string TrimText(std::string_view text);
// The blank- or comma-separated fields of a statement before its comment, upper case kept.
std::vector<std::string> StatementFields(std::string_view line);

// Where a diagnostic's range lies: the word its message names when the line holds it,
// else the statement without its comment.
std::pair<size_t, size_t> DiagnosticColumns(std::string_view line, std::string_view message);

// The MACRO line of the macro body that line lies in; false outside any macro.
bool FindMacroHeader(const std::vector<std::string>& lines, int line, int& header);
// The byte column of a parameter of a MACRO line, npos when the word is none of them.
size_t ParameterColumn(std::string_view header, std::string_view word);

struct CblockBlock {
  int first = 0, last = 0;
  std::vector<std::pair<int, std::string>> names;
};
std::vector<CblockBlock> FindCblocks(const std::vector<std::string>& lines);

// The name of an INCLUDE statement: [from, to) in the line.
std::pair<size_t, size_t> IncludeNameColumns(std::string_view line);

// An absolute path with "." and ".." resolved.
std::string NormalPath(std::string_view path);

// One line about a mnemonic or directive (upper case), empty when there is none.
std::string_view Describe(std::string_view upperName);

}  // namespace korax::lsp
