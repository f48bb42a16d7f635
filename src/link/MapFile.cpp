// The map file.
#include "link/MapFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/Version.h"
#include "link/Memory.h"

namespace korax {

namespace {

// IsLabelSymbol accepts these three storage classes and no other.
inline constexpr uint8_t kGlobalClass = 2;
inline constexpr uint8_t kDataLocalClass = 3;
inline constexpr uint8_t kCodeLocalClass = 6;

// The attribute makes the compiler check the arguments against the format as it does for printf. A
// blank line is written with "%s" and an empty string, since GCC can warn about an empty format.
void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* format, ...) {
  // At most 511 characters of a line are kept; vsnprintf cuts the rest and still ends the text
  // with a null.
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  out += buf;
  out += '\n';
}

const char* CoreName(TCoreFamily core) {
  switch (core) {
    case cfCore12: return "12-bit core";
    case cfCore14: return "14-bit core";
    case cfCore16Basic:
    case cfCore16: return "16-bit core";
    case cfCore16Enhanced: return "enhanced 16-bit core";
    case cfMemory8: return "memory device, 8-bit words";
    case cfMemory16: return "memory device, 16-bit words";
    default: return "no core";
  }
}

// UTC calendar date and time of seconds since 1970-01-01, independent of the locale and
// the time zone of the machine.
std::string UtcText(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division truncates toward zero, so a time before 1970 leaves a negative rest. For -1 the
  // correction gives day -1 and 86399 seconds, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from a day count (proleptic Gregorian calendar).
  days += 719468;
  // Days now count from 0000-03-01, which puts the leap day at the end of a year. An era is 400
  // years or 146097 days; subtracting 146096 first makes the division round down for negative
  // counts.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  // Takes out the leap days before dividing by 365, which gives the year of the era, 0 to 399. For
  // 1970-01-01, days is 719468, era 4, doe 135080 and yoe 369.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and each five months from March hold 153 days. In the same
  // example doy is 306, so mp is 10, the day 1 and the month January.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so they need one more: 369 + 1600
  // + 1 is 1970.
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buf[128];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return buf;
}

// The order of the tests matters, since a section may carry several flags. Overlay is tested
// before access, so a section with both is ACCESS_OVR and not UDATA_ACS; code wins over
// everything.
const char* DirectiveName(uint32_t flags) {
  if ((flags & kSecCode) != 0) return "CODE";
  if ((flags & kSecOverlay) != 0) return (flags & kSecAccess) != 0 ? "ACCESS_OVR" : "UDATA_OVR";
  if ((flags & kSecAccess) != 0) return (flags & kSecInitData) != 0 ? "IDATA_ACS" : "UDATA_ACS";
  if ((flags & kSecShared) != 0) return "UDATA_SHR";
  return (flags & kSecInitData) != 0 ? "IDATA" : "UDATA";
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The linker's own symbols have object -1 and are shown as "(linker)".
std::string ObjectName(const TLink& link, int32_t object) {
  if (object < 0 || object >= static_cast<int32_t>(link.Objects.size())) return "(linker)";
  return link.Objects[object].Path;
}

std::string SectionName(const TLink& link, int32_t section) {
  if (section < 0 || section >= static_cast<int32_t>(link.Sections.size())) return "?";
  return link.Sections[section].Name;
}

bool InCode(const TLink& link, const TLinkSymbol& s) {
  return s.Section >= 0 && s.Section < static_cast<int32_t>(link.Sections.size()) && link.Sections[s.Section].IsCode();
}

const char* CodeUnitName(const TLink& link) { return UnitsPerWord(link) > 1 ? "bytes" : "words"; }

// Units of one output section, the extent completed to whole words as the placer did.
uint32_t OccupiedUnits(const TLink& link, const TOutputSection& o) {
  // On byte-addressed cores an extent of 5 counts as 6, while on word cores the unit is 1 and the
  // extent stays as it is.
  uint32_t n = o.Extent;
  const uint32_t unit = UnitsPerWord(link);
  if (o.Code && unit > 1 && n % unit != 0) n += unit - n % unit;
  return n;
}

// Addresses of [first, last] that the ranges cover, each counted once.
uint64_t Covered(std::vector<std::pair<uint64_t, uint64_t>> ranges, uint64_t first, uint64_t last) {
  // Sorting lets one pass handle overlaps, because next only moves up. For ranges 0-3 and 2-5
  // within 1-9, the first adds 1 to 3 and the second only 4 and 5, five in all. The 64-bit type
  // keeps l + 1 from wrapping at the top of a 32-bit space.
  std::sort(ranges.begin(), ranges.end());
  uint64_t count = 0, next = first;  // next: the lowest address not yet counted
  for (auto [f, l] : ranges) {
    f = std::max(f, next);
    l = std::min(l, last);
    // A range outside the window, or already counted in full, adds nothing and leaves next alone.
    if (f > l) continue;
    count += l - f + 1;
    next = l + 1;
  }
  return count;
}

// Used: taken by sections; free: neither taken nor reserved.
void Regions(std::string& out, const TLink& link) {
  Line(out, "Memory regions");
  Line(out, "  %-12s %-6s %-8s %-8s %8s %8s %8s", "name", "kind", "first", "last", "size", "used", "free");
  for (const TRegion& r : link.Regions) {
    const bool code = r.Kind == rkCode;
    // Holds ranges of this region's own space only, since program and data addresses overlap in
    // number.
    std::vector<std::pair<uint64_t, uint64_t>> sections;
    for (const TOutputSection& o : link.Outputs) {
      const uint32_t n = OccupiedUnits(link, o);
      // An empty section must be left out here, because n - 1 would give it a last address that
      // does not exist.
      if (o.Code == code && n > 0) sections.push_back({o.Address, uint64_t{o.Address} + n - 1});
    }
    // Used is measured before the reserves join the list, taken after it. In a region 0x00-0xFF
    // with a section at 0x00-0x3F and a reserve at 0x30-0x4F, used is 64, taken 80 and free 176,
    // as the overlap counts once.
    const uint64_t used = Covered(sections, r.First, r.Last);
    for (const TReserve& v : link.Reserves)
      if (v.Code == code) sections.push_back({v.First, v.Last});
    const uint64_t size = uint64_t{r.Last} - r.First + 1;
    const uint64_t taken = Covered(sections, r.First, r.Last);
    Line(out, "  %-12s %-6s 0x%06X 0x%06X %8llu %8llu %8llu%s", r.Name.c_str(), RegionKindName(r.Kind), r.First,
         r.Last, static_cast<unsigned long long>(size), static_cast<unsigned long long>(used),
         static_cast<unsigned long long>(size - taken), r.FromFile ? "  (placement file)" : "");
  }
  for (const TReserve& r : link.Reserves)
    Line(out, "  %-12s %-6s 0x%06X 0x%06X %8llu", "(reserved)", r.Code ? "code" : "data", r.First, r.Last,
         static_cast<unsigned long long>(uint64_t{r.Last} - r.First + 1));
  Line(out, "%s", "");
}

void Outputs(std::string& out, const TLink& link, bool code) {
  Line(out, code ? "Program memory sections (address units: %s)" : "Data memory sections (address units: %s)",
       code ? CodeUnitName(link) : "registers");
  Line(out, "  %-8s %-8s %8s %8s  %-10s %-6s  %s", "start", "end", "size", "bytes", "kind", "flags", "name (notes) / input sections");
  bool any = false;
  for (const TOutputSection& o : link.Outputs) {
    if (o.Code != code) continue;
    any = true;
    // For data the bytes column repeats the extent. For code it is the largest input size, because
    // the members of an overlay share one address and do not add up.
    uint32_t bytes = o.Extent;
    bool fill = false;
    if (code) {
      bytes = 0;
      for (int32_t i : o.Inputs) {
        bytes = std::max(bytes, link.Sections[i].Size);
        // An odd byte count leaves the last word half filled where a word takes two units, and the
        // note tells the reader so.
        if (UnitsPerWord(link) > 1 && link.Sections[i].Size % 2 != 0) fill = true;
      }
    }
    std::vector<const char*> notes;
    bool absolute = false;
    for (int32_t i : o.Inputs) absolute = absolute || link.Sections[i].IsAbsolute();
    if (absolute) notes.push_back("absolute");
    if (code && o.Address == 0 && o.Extent > 0) notes.push_back("reset");
    if ((o.Flags & kSecOverlay) != 0) notes.push_back("overlay");
    if (fill) notes.push_back("fill 0xFF");
    if (o.Inputs.size() == 1 && link.Sections[o.Inputs.front()].Object < 0) notes.push_back("made by the linker");
    std::string noteText;
    for (const char* n : notes) noteText += (noteText.empty() ? " (" : ", ") + std::string(n);
    if (!noteText.empty()) noteText += ")";
    char end[16];
    // An empty section has no last address; the subtraction would name the unit before it, or wrap
    // at address 0.
    if (o.Extent == 0) std::snprintf(end, sizeof end, "%s", "(empty)");
    else std::snprintf(end, sizeof end, "0x%06X", o.Address + o.Extent - 1);
    Line(out, "  0x%06X %-8s %8u %8u  %-10s 0x%04X  %s%s", o.Address, end, o.Extent, bytes, DirectiveName(o.Flags),
         o.Flags, o.Name.c_str(), noteText.c_str());
    for (int32_t i : o.Inputs) {
      const TInputSection& s = link.Sections[i];
      Line(out, "  %-8s %-8s %8u %8s  %-10s %-6s    %s", "", "", s.Extent, "", "", "", SectionLabel(link, i).c_str());
    }
  }
  if (!any) Line(out, "  (none)");
  Line(out, "%s", "");
}

void Cinit(std::string& out, const TLink& link) {
  // A link without initialised data has no .cinit section, and the whole part is left out.
  if (link.Cinit.Section < 0) return;
  const TInputSection& table = link.Sections[link.Cinit.Section];
  Line(out, "Initialised data (.cinit at 0x%06X, %u entries)", table.Final,
       static_cast<unsigned>(link.Cinit.Entries.size()));
  Line(out, "  %-8s %-8s %8s  %s", "rom", "ram", "size", "section");
  // On these two cores the byte offset is halved into words, since a program word holds two data
  // bytes. With the table at 0x0100, an offset of 10 is shown as 0x0105; on the other cores the
  // offset is added unchanged.
  const bool paired = link.Device.Core == cfCore16 || link.Device.Core == cfCore16Basic;
  for (const TCinitEntry& e : link.Cinit.Entries) {
    const TInputSection& s = link.Sections[e.Section];
    const uint32_t rom = table.Final + (paired ? e.DataOffset / 2 : e.DataOffset);
    Line(out, "  0x%06X 0x%06X %8u  %s", rom, s.Final, s.Size, SectionLabel(link, e.Section).c_str());
  }
  Line(out, "%s", "");
}

// One row of the symbol tables. The value and the space are worked out once, so both sort orders
// use the same figures; Index points into link.Symbols and is valid while that vector does not
// change.
struct TMapSymbol {
  int32_t Index;
  uint32_t Value;
  bool Code;
};

void SymbolLine(std::string& out, const TLink& link, const TMapSymbol& m) {
  const TLinkSymbol& s = link.Symbols[m.Index];
  Line(out, "  %-24s 0x%06X %-4s %-6s %-16s %s", s.Name.c_str(), m.Value, m.Code ? "code" : "data",
       s.Global ? "global" : "local", SectionName(link, s.Section).c_str(), ObjectName(link, s.Object).c_str());
}

void Symbols(std::string& out, const TLink& link) {
  std::vector<TMapSymbol> symbols;
  for (int32_t i = 0; i < static_cast<int32_t>(link.Symbols.size()); ++i) {
    const TLinkSymbol& s = link.Symbols[i];
    // Leaves out references, section symbols and "$" labels, so each symbol that remains has a
    // section and a final value.
    if (!IsLabelSymbol(s) || IsDollarLabel(s.Name, SectionName(link, s.Section))) continue;
    symbols.push_back({i, SymbolFinalValue(link, s), InCode(link, s)});
  }
  auto byName = symbols;
  // Locals of different objects may share a name; the stable sort keeps them in the order of
  // link.Symbols.
  std::stable_sort(byName.begin(), byName.end(), [&](const TMapSymbol& a, const TMapSymbol& b) {
    return link.Symbols[a.Index].Name < link.Symbols[b.Index].Name;
  });
  // The column widths must agree with those in SymbolLine, or the headings no longer stand over
  // their columns.
  const char* header = "  %-24s %-8s %-4s %-6s %-16s %s";
  Line(out, "Symbols by name");
  Line(out, header, "name", "value", "", "scope", "section", "object");
  for (const TMapSymbol& m : byName) SymbolLine(out, link, m);
  if (byName.empty()) Line(out, "  (none)");
  Line(out, "%s", "");
  auto byAddress = symbols;
  // Program and data addresses are separate spaces, so all code symbols come first. Within a space
  // the value decides, then the name.
  std::stable_sort(byAddress.begin(), byAddress.end(), [&](const TMapSymbol& a, const TMapSymbol& b) {
    if (a.Code != b.Code) return a.Code;
    if (a.Value != b.Value) return a.Value < b.Value;
    return link.Symbols[a.Index].Name < link.Symbols[b.Index].Name;
  });
  Line(out, "Symbols by address");
  Line(out, header, "name", "value", "", "scope", "section", "object");
  for (const TMapSymbol& m : byAddress) SymbolLine(out, link, m);
  if (byAddress.empty()) Line(out, "  (none)");
  Line(out, "%s", "");
}

void Unused(std::string& out, const TLink& link) {
  std::vector<int32_t> unused;
  for (int32_t i = 0; i < static_cast<int32_t>(link.Symbols.size()); ++i) {
    const TLinkSymbol& s = link.Symbols[i];
    // Lists a reference only if it comes from an object, no relocation uses it, and it was
    // resolved neither to a global nor to a section through an operator name.
    if (s.Section < 0 && s.Object >= 0 && !s.Used && s.Definition < 0 && s.OperatorSection < 0) unused.push_back(i);
  }
  if (unused.empty()) return;
  std::stable_sort(unused.begin(), unused.end(),
                   [&](int32_t a, int32_t b) { return link.Symbols[a].Name < link.Symbols[b].Name; });
  Line(out, "Unresolved externals no relocation uses");
  for (int32_t i : unused)
    Line(out, "  %-24s %s", link.Symbols[i].Name.c_str(), ObjectName(link, link.Symbols[i].Object).c_str());
  Line(out, "%s", "");
}

void LeftOut(std::string& out, const TLink& link) {
  // Runs the selection afresh from link, so the map needs nothing handed over from the writing of
  // the debug file.
  const TCodSymbols cod = SelectCodSymbols(link);
  if (cod.LeftOut.empty()) return;
  Line(out, "Local labels left out of the debug file (a label of that name is already there)");
  for (int32_t i : cod.LeftOut) {
    const TLinkSymbol& s = link.Symbols[i];
    Line(out, "  %-24s 0x%06X %-16s %s", s.Name.c_str(), SymbolFinalValue(link, s), SectionName(link, s.Section).c_str(),
         ObjectName(link, s.Object).c_str());
  }
  Line(out, "%s", "");
}

}  // namespace

bool IsLabelSymbol(const TLinkSymbol& s) {
  return s.Section >= 0 && !s.SectionSymbol &&
         (s.Class == kGlobalClass || s.Class == kDataLocalClass || s.Class == kCodeLocalClass);
}

// The size test leaves room for at least one digit and keeps the index after the section name in
// range. With section ".code", "_.code_1F" is such a label and "_.code_1G" is not.
bool IsDollarLabel(std::string_view name, std::string_view sectionName) {
  if (name.size() < sectionName.size() + 3 || name[0] != '_' || name.substr(1, sectionName.size()) != sectionName ||
      name[1 + sectionName.size()] != '_')
    return false;
  std::string_view digits = name.substr(sectionName.size() + 2);
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), IsHexDigit);
}

// Picks globals in the first pass and locals in the second, so a global keeps its name whatever
// the symbol order. With a global "loop" and two local ones, the global is listed and both locals
// are left out.
TCodSymbols SelectCodSymbols(const TLink& link) {
  TCodSymbols result;
  // The views point into the names in link.Symbols, which must stay unchanged while the set lives.
  std::unordered_set<std::string_view> names;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < static_cast<int32_t>(link.Symbols.size()); ++i) {
      const TLinkSymbol& s = link.Symbols[i];
      if (!IsLabelSymbol(s) || s.Global != (pass == 0)) continue;
      if (IsDollarLabel(s.Name, SectionName(link, s.Section))) continue;
      // A second global of the same name is dropped from both lists, as LeftOut is for locals
      // only.
      if (names.insert(s.Name).second) result.Listed.push_back(i);
      else if (pass == 1) result.LeftOut.push_back(i);
    }
  }
  return result;
}

// Reads the results of placement, so it must run after the sections have their final addresses. It
// changes nothing in link and returns the whole text, which lets WriteLinkOutputs prepare the map
// before it opens a file.
std::string MapFileText(const TLink& link) {
  std::string out;
  Line(out, "BREXLO %s map file", std::string(kVersionString).c_str());
  Line(out, "Device:  %s (%s%s)", link.Device.Name.c_str(), CoreName(link.Device.Core),
       link.Device.Extended ? ", extended mode" : "");
  Line(out, "Objects:");
  for (const TInputObject& o : link.Objects) Line(out, "  %-32s %s", o.Path.c_str(), UtcText(o.Time).c_str());
  Line(out, "%s", "");
  Regions(out, link);
  Outputs(out, link, true);
  Outputs(out, link, false);
  Cinit(out, link);
  Symbols(out, link);
  Unused(out, link);
  LeftOut(out, link);
  return out;
}

}  // namespace korax
