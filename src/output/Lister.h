// The paged listing file: headers, object-code column, wrapping, memory map and summary.
#pragma once

#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace korax {

struct Assembly;

struct ListingState {
  bool ListingFileOpen = false;
  TextWriter file;
  std::string ListHeading1 = "LOC  OBJECT CODE     LINE SOURCE TEXT";
  std::string ListHeading2 = "  VALUE";
};

void OpenListingFile(Assembly& a, std::string_view name);
void CloseListingFile(Assembly& a);
bool StartListingPage(Assembly& a, int linesNeeded);
void ListLine(Assembly& a, std::string_view text);
void ListBlankLine(Assembly& a);
void ListSourceLine(Assembly& a, std::string_view sourceText);
void SetListingAddress(Assembly& a);
void SetListingHeadings(Assembly& a, std::string_view first, std::string_view second);
void WriteListingRaw(Assembly& a, std::string_view text);
std::string LineNumberText(const Assembly& a);
void ListMemoryMap(Assembly& a);
void WriteListingSummary(Assembly& a);

}  // namespace korax
