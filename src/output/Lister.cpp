// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "output/Lister.h"

#include "Assembly.h"

namespace korax {

void OpenListingFile(Assembly& a, std::string_view name) {}
void CloseListingFile(Assembly& a) {}
bool StartListingPage(Assembly& a, int linesNeeded) { return {}; }
void ListLine(Assembly& a, std::string_view text) {}
void ListBlankLine(Assembly& a) {}
void ListSourceLine(Assembly& a, std::string_view sourceText) {}
void SetListingAddress(Assembly& a) {}
void SetListingHeadings(Assembly& a, std::string_view first, std::string_view second) {}
void WriteListingRaw(Assembly& a, std::string_view text) {}
std::string LineNumberText(const Assembly& a) { return {}; }
void ListMemoryMap(Assembly& a) {}
void WriteListingSummary(Assembly& a) {}

}  // namespace korax
