// Placeholder placer until the real one lands: absolute sections at their address, the
// others first fit in input order.
#include "link/Place.h"

#include <algorithm>

namespace korax {

bool PlaceSections(TLink& link) {
  link.Outputs.clear();
  std::vector<std::pair<uint32_t, uint32_t>> usedCode, usedData;
  auto overlaps = [](const std::vector<std::pair<uint32_t, uint32_t>>& used, uint32_t a, uint32_t n) {
    for (auto [f, l] : used)
      if (n > 0 && a <= l && a + n - 1 >= f) return true;
    return false;
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < static_cast<int32_t>(link.Sections.size()); ++i) {
      TInputSection& s = link.Sections[i];
      if (s.IsAbsolute() != (pass == 0)) continue;
      auto& used = s.IsCode() ? usedCode : usedData;
      if (s.IsAbsolute()) {
        s.Final = s.Address;
      } else {
        bool found = false;
        for (const TRegion& r : link.Regions) {
          bool wanted = s.IsCode() ? r.Kind == rkCode : (s.IsAccess() ? r.Kind == rkAccess : r.Kind == rkData);
          if (!wanted) continue;
          for (uint32_t a = r.First; a + s.Extent <= r.Last + 1; ++a) {
            if (!overlaps(used, a, s.Extent)) { s.Final = a; found = true; break; }
          }
          if (found) break;
        }
        if (!found) {
          LinkError(link, "no room for section " + SectionLabel(link, i));
          continue;
        }
      }
      s.Placed = true;
      if (s.Extent > 0) used.push_back({s.Final, s.Final + s.Extent - 1});
      s.Output = static_cast<int32_t>(link.Outputs.size());
      link.Outputs.push_back({s.Name, s.Flags, s.IsCode(), s.Final, s.Extent, {i}});
    }
  }
  return link.Errors == 0;
}

}  // namespace korax
