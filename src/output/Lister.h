// The paged listing file: headers, object-code column, wrapping, memory map and summary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace korax {

struct Assembly;

inline constexpr int32_t kDefaultPageLength = 59;  // lines per page
inline constexpr int32_t kDefaultLineWidth = 132;  // characters per line

struct ListingState {
  // Listing control (LIST, NOLIST, TITLE, SUBTITLE, EXPAND), set again for each pass.
  bool ListingOn = true;
  bool ListWrap = true;
  bool FixedFormat = true;
  int32_t ListPageLength = kDefaultPageLength;
  int32_t ListLineWidth = kDefaultLineWidth;
  std::string ListTitle, ListSubtitle;
  bool ListMacroExpansion = true;
  bool ListSymbolTableWanted = true;  // LIST ST; not reset between passes

  bool ListingFileOpen = false;
  TextWriter file;
  int32_t PageNumber = 0;  // the first page is 1
  int32_t PageLine = 0;    // lines on the current page
  std::string ListHeading1 = "LOC  OBJECT CODE     LINE SOURCE TEXT";
  std::string ListHeading2 = "  VALUE";
  bool MemoryMapWanted = true;  // LIST option MM; not reset between passes
  // The page header line up to its page number: the same on every page of a run, made
  // when the listing opens and its first page starts.
  std::string PageHeaderHead;
  // Reused from line to line, so that listing a line allocates nothing.
  std::string LineText;  // a source line's pieces
  std::string WrapText;  // a continuation line of a wrapped one
  // The digits and a blank of the line number listed last, their count, and that number.
  char Digits[16] = {'0', '0', '0', '0', '0', ' '};
  uint8_t DigitsSize = 5;
  uint32_t DigitsNumber = 0;
};

// The first line of a page header; the cross-reference file uses the same line.
std::string PageHeaderLine(const Assembly& a, int32_t pageNumber);

// Listing control as each pass starts it.
void ResetListingForPass(Assembly& a);
void OpenListingFile(Assembly& a, std::string_view name);
void CloseListingFile(Assembly& a);
bool StartListingPage(Assembly& a, int linesNeeded);
// One physical line: a new page when this one is full, the text, its line record.
void WriteListingLine(Assembly& a, std::string_view text);
// One logical line, wrapped or cut at the line width.
void ListLine(Assembly& a, std::string_view text);
void ListBlankLine(Assembly& a);
void ListSourceLine(Assembly& a, std::string_view sourceText);
void SetListingAddress(Assembly& a);
void SetListingHeadings(Assembly& a, std::string_view first, std::string_view second);
void WriteListingRaw(Assembly& a, std::string_view text);
std::string LineNumberText(const Assembly& a);
// Whether statements fill the object-code column: only the pass that writes a listing
// shows it.
bool ObjectFieldWanted(const Assembly& a);
// The object-code column of a statement that shows a value: two blanks and eight digits.
void ShowValueInObjectField(Assembly& a, int32_t value);
// The symbol table in name order: values, or the texts of substitutions and macros.
void ListSymbolTable(Assembly& a);
void ListMemoryMap(Assembly& a);
void WriteListingSummary(Assembly& a);

}  // namespace korax
