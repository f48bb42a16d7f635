// Placeholder map until the real one lands: the output sections by address.
#include "link/MapFile.h"

#include <cstdio>

namespace korax {

std::string MapFileText(const TLink& link) {
  std::string text = "Sections\n";
  char line[160];
  for (const TOutputSection& o : link.Outputs) {
    std::snprintf(line, sizeof line, "%-16s %s 0x%06X 0x%06X\n", o.Name.c_str(), o.Code ? "code" : "data",
                  o.Address, o.Extent);
    text += line;
  }
  return text;
}

}  // namespace korax
