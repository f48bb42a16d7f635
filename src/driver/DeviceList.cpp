// The device table as front ends see it: korax --list-devices and the nearest names offered
// for a processor name that is not in the table. Only this file reads the table's rows here.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/KoraxRun.h"
#include "formats/DeviceTable.h"
#include "primitives/ToolBox.h"

namespace korax {

namespace {

// Names farther than this from every device get no hint: they are not a typing slip.
constexpr size_t kMaxHintDistance = 3;
// Only this much of a typed name is compared, so that any input costs bounded work.
constexpr size_t kMaxComparedName = 32;

std::string_view CoreText(TCoreFamily core) {
  switch (core) {
    case cfCore12: return "12";
    case cfCore14: return "14";
    case cfCore16: return "16";
    case cfCore16Enhanced: return "16E";
    default: return "?";
  }
}

// The Levenshtein distance of two short names.
size_t EditDistance(std::string_view x, std::string_view y) {
  std::vector<size_t> row(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= y.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

}  // namespace

std::vector<TDeviceSummary> DeviceSummaries() {
  std::vector<TDeviceSummary> devices;
  for (const TProcessorInfo& row : ProcessorTable()) {
    devices.push_back({row.Name, CoreText(row.Core), row.MaxRom + 1, row.RamBanks,
                       row.EepromLast > 0 ? row.EepromLast + 1 : 0, row.HasExtended});
  }
  return devices;
}

std::string DeviceSummaryLine(const TDeviceSummary& d) {
  char line[96];
  std::snprintf(line, sizeof line, "%-8.*s %-3.*s %6d %2d %4d %s", static_cast<int>(d.Name.size()), d.Name.data(),
                static_cast<int>(d.Core.size()), d.Core.data(), static_cast<int>(d.ProgramSize),
                static_cast<int>(d.RamBanks), static_cast<int>(d.EepromBytes), d.Extended ? "yes" : "no");
  return line;
}

std::vector<std::string> NearestProcessorNames(std::string_view typed) {
  std::string name = UpperText(typed.substr(0, kMaxComparedName));
  if (name.size() > kFamilyPrefix.size() && name.starts_with(kFamilyPrefix)) name.erase(0, kFamilyPrefix.size());
  if (name.empty()) return {};
  struct Candidate {
    size_t distance;
    std::string_view name;
  };
  std::vector<Candidate> candidates;
  for (const TProcessorInfo& row : ProcessorTable()) {
    const size_t distance = EditDistance(name, row.Name);
    if (distance <= kMaxHintDistance && distance < std::max(name.size(), row.Name.size()))
      candidates.push_back({distance, row.Name});
  }
  // Nearest first; names equally near in name order, so that the hint does not follow the table.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
    return x.distance != y.distance ? x.distance < y.distance : x.name < y.name;
  });
  std::vector<std::string> names;
  for (const Candidate& c : candidates) {
    if (names.size() == kMaxNearestNames) break;
    names.emplace_back(c.name);
  }
  return names;
}

}  // namespace korax
