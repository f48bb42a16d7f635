// The paged listing file: headers, object-code column, wrapping, memory map and summary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace korax {

struct Assembly;

struct ListingState {
  bool ListingFileOpen = false;
  TextWriter file;
  int32_t PageNumber = 0;  // the first page is 1
  int32_t PageLine = 0;    // lines on the current page
  std::string ListHeading1 = "LOC  OBJECT CODE     LINE SOURCE TEXT";
  std::string ListHeading2 = "  VALUE";
  bool MemoryMapWanted = true;  // LIST option MM; not reset between passes
};

// The first line of a page header; the cross-reference file uses the same line.
std::string PageHeaderLine(const Assembly& a, int32_t pageNumber);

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
// The symbol table in name order: values, or the texts of substitutions and macros.
void ListSymbolTable(Assembly& a);
void ListMemoryMap(Assembly& a);
void WriteListingSummary(Assembly& a);

}  // namespace korax
