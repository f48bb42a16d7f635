// The placer. Sections of one overlay name are merged into one group first; then absolute
// groups go to their own addresses, groups a placement file puts "at" an address go there,
// relocatable code follows in input order (first fit from the lowest free address) and
// data by decreasing size (first fit, within one bank); in both, the sections a placement
// file puts "in" a region come before the others. The order of every step depends
// only on the inputs, so the same inputs give the same addresses.
#include "link/Place.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "link/Memory.h"
#include "link/PlaceFile.h"

namespace korax {

namespace {

// Numbers of the assembler's checks the placer repeats at link time.
inline constexpr int kOverwriteError = 118;
inline constexpr int kBeyondRangeWarning = 220;
inline constexpr int kNotContiguousError = 154;
inline constexpr int kOverlayAddressError = 155;
inline constexpr const char* kOverwriteText = "Overwriting previous address contents";
inline constexpr const char* kBeyondRangeText = "Address exceeds maximum range for this processor.";
inline constexpr const char* kNotContiguousText = "Each object file section must be contiguous";
inline constexpr const char* kOverlayAddressText =
    "All overlayed sections of the same name must have the same starting address";

std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%04llX", static_cast<unsigned long long>(v));
  return buf;
}

// Input sections at one address: one section, or every member of one overlay.
struct TGroup {
  std::vector<int32_t> Members;
  uint32_t Extent = 0;    // largest member, units of the space
  uint32_t Occupied = 0;  // what it takes up: the extent completed to whole program words
                          // (the image completes an odd section's last word with 0xFF)
  bool Code = false;
  TRegionKind Kind = rkData;
  std::optional<uint32_t> Absolute;
  int32_t AbsoluteMember = -1;  // the member that fixed the address
  const TPlaceRule* Rule = nullptr;
  bool Placed = false;
  uint32_t Address = 0;
};

struct TUse {
  uint64_t Last;
  size_t Group;
};

class TPlacer {
 public:
  explicit TPlacer(TLink& link) : link_(link), device_(DefaultRegions(link.Device)) {}

  bool Run() {
    const int errorsBefore = link_.Errors;
    link_.Outputs.clear();
    for (TInputSection& s : link_.Sections) {
      s.Placed = false;
      s.Final = 0;
      s.Output = -1;
      s.Region = -1;
    }
    for (size_t r = 0; r < link_.Regions.size(); ++r)
      free_.push_back({{link_.Regions[r].First, link_.Regions[r].Last}});
    if (!MakeGroups()) return false;
    for (const TReserve& r : link_.Reserves) Take(r.Code, r.First, r.Last);
    PlaceAbsolute();
    PlaceAt();
    PlaceCode();
    PlaceData();
    MakeOutputs();
    CheckResetAddress();
    return link_.Errors == errorsBefore;
  }

 private:
  // ---- groups ----

  bool MakeGroups() {
    const int errorsBefore = link_.Errors;
    std::unordered_map<std::string, size_t> overlays;
    std::unordered_map<std::string, int32_t> plainNames;  // first non-overlay section of a name
    for (int32_t i = 0; i < static_cast<int32_t>(link_.Sections.size()); ++i) {
      const TInputSection& s = link_.Sections[i];
      if (!s.IsOverlay()) {
        plainNames.emplace(s.Name, i);
        groups_.push_back({});
        groups_.back().Members.push_back(i);
        continue;
      }
      auto [it, added] = overlays.emplace(s.Name, groups_.size());
      if (added) {
        groups_.push_back({});
      } else {
        const TInputSection& first = link_.Sections[groups_[it->second].Members.front()];
        if ((first.Flags & ~kSecAbsolute) != (s.Flags & ~kSecAbsolute)) {
          NotContiguous(s.Name, groups_[it->second].Members.front(), i);
          continue;
        }
      }
      groups_[it->second].Members.push_back(i);
    }
    for (const TGroup& g : groups_) {  // in input order, so that the messages are too
      const TInputSection& first = link_.Sections[g.Members.front()];
      if (!first.IsOverlay()) continue;
      auto plain = plainNames.find(first.Name);
      if (plain != plainNames.end()) NotContiguous(first.Name, g.Members.front(), plain->second);
    }
    for (TGroup& g : groups_) Describe(g);
    return link_.Errors == errorsBefore;
  }

  void NotContiguous(const std::string& name, int32_t a, int32_t b) {
    const int32_t first = std::min(a, b), second = std::max(a, b);
    LinkSourceDiagnostic(link_, lsError, kNotContiguousError, {}, 0,
                         std::string(kNotContiguousText) + " (section " + name + ": " + SectionLabel(link_, first) +
                             " flags " + Hex(link_.Sections[first].Flags) + ", " + SectionLabel(link_, second) +
                             " flags " + Hex(link_.Sections[second].Flags) + ")");
  }

  void Describe(TGroup& g) {
    const TInputSection& first = link_.Sections[g.Members.front()];
    g.Code = first.IsCode();
    g.Kind = SectionRegionKind(first);
    for (int32_t m : g.Members) {
      const TInputSection& s = link_.Sections[m];
      g.Extent = std::max(g.Extent, s.Extent);
      if (!s.IsAbsolute()) continue;
      if (!g.Absolute) {
        g.Absolute = s.Address;
        g.AbsoluteMember = m;
      } else if (*g.Absolute != s.Address) {
        LinkSourceDiagnostic(link_, lsError, kOverlayAddressError, {}, 0,
                             std::string(kOverlayAddressText) + " (section " + s.Name + ": " +
                                 SectionLabel(link_, g.AbsoluteMember) + " at " + Hex(*g.Absolute) + ", " +
                                 SectionLabel(link_, m) + " at " + Hex(s.Address) + ")");
      }
    }
    g.Occupied = g.Extent;
    const uint32_t unit = UnitsPerWord(link_);
    if (g.Code && unit > 1 && g.Occupied % unit != 0 && g.Occupied <= UINT32_MAX - unit)
      g.Occupied += unit - g.Occupied % unit;
    if (!g.Absolute) {
      for (const TPlaceRule& rule : link_.PlaceRules)
        if (PlacePatternMatches(link_, rule.Section, g.Members.front())) {
          g.Rule = &rule;
          break;
        }
    }
  }

  std::string Label(const TGroup& g) const {
    std::string text = SectionLabel(link_, g.Members.front());
    if (g.Members.size() > 1) text += " and " + std::to_string(g.Members.size() - 1) + " more";
    return text;
  }

  std::string SizeText(const TGroup& g) const {
    return Hex(g.Extent) + (g.Code ? (UnitsPerWord(link_) > 1 ? " bytes" : " words") : " registers");
  }

  // ---- space bookkeeping ----

  // Removes [first, last] from the free ranges of every region of the space.
  void Take(bool code, uint64_t first, uint64_t last) {
    for (size_t r = 0; r < link_.Regions.size(); ++r) {
      if ((link_.Regions[r].Kind == rkCode) != code) continue;
      std::vector<std::pair<uint32_t, uint32_t>> kept;
      for (auto [f, l] : free_[r]) {
        if (last < f || first > l) {
          kept.push_back({f, l});
          continue;
        }
        if (f < first) kept.push_back({f, static_cast<uint32_t>(first - 1)});
        if (l > last) kept.push_back({static_cast<uint32_t>(last + 1), l});
      }
      free_[r] = std::move(kept);
    }
  }

  // The group already occupying part of [first, last] in the space, if any.
  std::optional<size_t> Occupant(bool code, uint64_t first, uint64_t last) const {
    const auto& used = code ? usedCode_ : usedData_;
    auto it = used.upper_bound(first);
    if (it != used.end() && it->first <= last) return it->second.Group;
    if (it != used.begin()) {
      --it;
      if (it->second.Last >= first) return it->second.Group;
    }
    return std::nullopt;
  }

  void Occupy(size_t gi, uint32_t address) {
    TGroup& g = groups_[gi];
    g.Placed = true;
    g.Address = address;
    if (g.Occupied == 0) return;
    const uint64_t last = uint64_t{address} + g.Occupied - 1;
    (g.Code ? usedCode_ : usedData_)[address] = {last, gi};
    Take(g.Code, address, last);
  }

  bool Within(uint64_t first, uint64_t last, bool code, bool windows) const {
    auto inside = [&](const TRegion& r) {
      return (r.Kind == rkCode) == code && r.First <= first && last <= r.Last;
    };
    for (const TRegion& r : link_.Regions)
      if (inside(r)) return true;
    for (const TRegion& r : device_)
      if (inside(r)) return true;
    if (windows)
      for (const TFixedWindow& w : link_.FixedWindows)
        if (w.First <= first && last <= w.Last) return true;
    return false;
  }

  // ---- the steps ----

  void PlaceAbsolute() {
    // By address, so that each overlap is found against its neighbour.
    std::vector<size_t> order;
    for (size_t i = 0; i < groups_.size(); ++i)
      if (groups_[i].Absolute) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      if (groups_[a].Code != groups_[b].Code) return groups_[a].Code;
      return *groups_[a].Absolute < *groups_[b].Absolute;
    });
    for (size_t gi : order) {
      TGroup& g = groups_[gi];
      const uint32_t address = *g.Absolute;
      bool overlaps = false;
      if (g.Occupied > 0) {
        const uint64_t last = uint64_t{address} + g.Occupied - 1;
        if (auto other = Occupant(g.Code, address, last)) {
          overlaps = true;
          const TGroup& o = groups_[*other];
          LinkSourceDiagnostic(link_, lsError, kOverwriteError, {}, 0,
                               std::string(kOverwriteText) + " (" + Label(o) + " at " + Hex(o.Address) + "-" +
                                   Hex(uint64_t{o.Address} + o.Occupied - 1) + ", " + Label(g) + " at " +
                                   Hex(address) + "-" + Hex(last) + ")");
        }
        if (!Within(address, last, g.Code, g.Code)) {
          const std::string where = SectionLabel(link_, g.AbsoluteMember) + " at " + Hex(address) + "-" + Hex(last);
          if (g.Code)
            LinkSourceDiagnostic(link_, lsWarning, kBeyondRangeWarning, {}, 0,
                                 std::string(kBeyondRangeText) + " (" + where + ")");
          else
            LinkWarning(link_, "section " + where + " lies outside every data region of the device");
        }
      }
      // The used ranges stay disjoint, so that one neighbour decides each later overlap.
      if (overlaps) {
        g.Placed = true;
        g.Address = address;
        Take(g.Code, address, uint64_t{address} + g.Occupied - 1);
        continue;
      }
      Occupy(gi, address);
    }
  }

  void PlaceAt() {
    const uint32_t unit = UnitsPerWord(link_);
    for (size_t gi = 0; gi < groups_.size(); ++gi) {
      TGroup& g = groups_[gi];
      if (g.Absolute || g.Rule == nullptr || !g.Rule->At) continue;
      const uint32_t address = g.Rule->Address;
      if (g.Code && unit > 1 && address % unit != 0) {
        LinkError(link_, "section " + Label(g) + " cannot start at " + Hex(address) +
                             ": code starts at an even address");
        continue;
      }
      if (g.Occupied > 0) {
        const uint64_t last = uint64_t{address} + g.Occupied - 1;
        if (auto other = Occupant(g.Code, address, last)) {
          const TGroup& o = groups_[*other];
          LinkError(link_, "section " + Label(g) + " placed at " + Hex(address) + "-" + Hex(last) + " overlaps " +
                               Label(o) + " at " + Hex(o.Address) + "-" + Hex(uint64_t{o.Address} + o.Occupied - 1));
          continue;
        }
        if (!Within(address, last, g.Code, false)) {
          LinkError(link_, "section " + Label(g) + " placed at " + Hex(address) + "-" + Hex(last) + " runs past " +
                               (g.Code ? "program" : "data") + " memory");
          continue;
        }
      }
      Occupy(gi, address);
    }
  }

  // Region indices of one kind, lowest first; only the named one under "place ... in".
  std::vector<size_t> Candidates(const TGroup& g) const {
    std::vector<size_t> regions;
    for (size_t r = 0; r < link_.Regions.size(); ++r) {
      const TRegion& region = link_.Regions[r];
      if (region.Kind != g.Kind) continue;
      if (g.Rule != nullptr && !g.Rule->At && region.Name != g.Rule->Region) continue;
      regions.push_back(r);
    }
    std::stable_sort(regions.begin(), regions.end(),
                     [&](size_t a, size_t b) { return link_.Regions[a].First < link_.Regions[b].First; });
    return regions;
  }

  // The lowest start in the candidate regions where n units fit, aligned, without
  // crossing a boundary of `boundary` units (a page for code, a bank for data; 0 none).
  // Regions are in address order and so is each one's free list: the first fit found is
  // the lowest.
  std::optional<uint32_t> FirstFit(const std::vector<size_t>& regions, uint32_t n, uint32_t align,
                                   uint32_t boundary) const {
    for (size_t r : regions) {
      for (auto [f, l] : free_[r]) {
        uint64_t a = f;
        if (align > 1 && a % align != 0) a += align - a % align;
        if (n == 0) {
          if (a <= l) return static_cast<uint32_t>(a);
          continue;
        }
        // Crossing a boundary: the next one is the start to try, and n fits after it.
        if (boundary != 0 && a / boundary != (a + n - 1) / boundary) a = (a / boundary + 1) * boundary;
        if (a + n - 1 <= l) return static_cast<uint32_t>(a);
      }
    }
    return std::nullopt;
  }

  void PlaceCode() {
    const uint32_t unit = UnitsPerWord(link_);
    const uint32_t page = PageSize(link_.Device);
    // Sections a placement file puts in a region go first, so that the others cannot take
    // their room; each kind in input order.
    std::vector<size_t> order;
    for (int bound = 1; bound >= 0; --bound)
      for (size_t gi = 0; gi < groups_.size(); ++gi) {
        const TGroup& g = groups_[gi];
        if (g.Code && !g.Placed && !g.Absolute && (g.Rule != nullptr) == (bound == 1) && !(g.Rule && g.Rule->At))
          order.push_back(gi);
      }
    for (size_t gi : order) {
      TGroup& g = groups_[gi];
      const std::vector<size_t> regions = Candidates(g);
      const bool keepPage = page != 0 && g.Occupied <= page;
      std::optional<uint32_t> at = FirstFit(regions, g.Occupied, unit, keepPage ? page : 0);
      if (!at) {
        LinkError(link_, "no room for section " + Label(g) + " (" + SizeText(g) + ") in " +
                             (g.Rule != nullptr ? "region " + g.Rule->Region : std::string("program memory")));
        continue;
      }
      if (page != 0 && !keepPage)
        LinkWarning(link_, "section " + Label(g) + " (" + SizeText(g) + ") is larger than a page (" + Hex(page) +
                               " words) and crosses a page boundary");
      Occupy(gi, *at);
    }
  }

  static const char* DirectiveName(uint32_t flags) {
    if ((flags & kSecOverlay) != 0) return (flags & kSecAccess) != 0 ? "ACCESS_OVR" : "UDATA_OVR";
    if ((flags & kSecAccess) != 0) return (flags & kSecInitData) != 0 ? "IDATA_ACS" : "UDATA_ACS";
    if ((flags & kSecShared) != 0) return "UDATA_SHR";
    return (flags & kSecInitData) != 0 ? "IDATA" : "UDATA";
  }

  void PlaceData() {
    std::vector<size_t> order;
    for (size_t gi = 0; gi < groups_.size(); ++gi) {
      const TGroup& g = groups_[gi];
      if (!g.Code && !g.Placed && !g.Absolute && !(g.Rule != nullptr && g.Rule->At)) order.push_back(gi);
    }
    // Sections bound to a region first (as for code), each kind by decreasing size.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const bool boundA = groups_[a].Rule != nullptr, boundB = groups_[b].Rule != nullptr;
      if (boundA != boundB) return boundA;
      return groups_[a].Extent > groups_[b].Extent;
    });
    const uint32_t bank = BankSize(link_.Device);
    bool hasKind[4] = {false, false, false, false};
    for (const TRegion& r : link_.Regions) hasKind[r.Kind] = true;
    for (size_t gi : order) {
      TGroup& g = groups_[gi];
      const uint32_t flags = link_.Sections[g.Members.front()].Flags;
      if (!hasKind[g.Kind]) {
        if (g.Kind == rkShared) {
          LinkError(link_, std::string(DirectiveName(flags)) + " section " + Label(g) +
                               " needs shared RAM: declare a `shared` region");
        } else if (g.Kind == rkAccess) {
          const bool extended = link_.Device.Core == cfCore16Enhanced && link_.Device.Extended;
          LinkError(link_, std::string(DirectiveName(flags)) + " section " + Label(g) + " needs access RAM: " +
                               (extended ? "there is none in extended mode"
                                         : (link_.Device.Core == cfCore16Enhanced
                                                ? "declare an `access` region"
                                                : "only the enhanced core has access RAM")));
        } else {
          LinkError(link_, "section " + Label(g) + " needs data memory: the device has none");
        }
        continue;
      }
      if (g.Kind == rkData && bank != 0 && g.Extent > bank) {
        LinkError(link_, "section " + Label(g) + " (" + SizeText(g) + ") is larger than a bank (" + Hex(bank) +
                             " registers)");
        continue;
      }
      std::optional<uint32_t> at = FirstFit(Candidates(g), g.Occupied, 1, g.Kind == rkData ? bank : 0);
      if (!at) {
        const char* where = g.Kind == rkShared ? "shared RAM" : g.Kind == rkAccess ? "access RAM" : "data memory";
        LinkError(link_, "no room for section " + Label(g) + " (" + SizeText(g) + ") in " +
                             (g.Rule != nullptr ? "region " + g.Rule->Region : std::string(where)));
        continue;
      }
      Occupy(gi, *at);
    }
  }

  int32_t RegionOf(bool code, uint32_t address) const {
    for (size_t r = 0; r < link_.Regions.size(); ++r) {
      const TRegion& region = link_.Regions[r];
      if ((region.Kind == rkCode) == code && region.First <= address && address <= region.Last)
        return static_cast<int32_t>(r);
    }
    return -1;
  }

  void MakeOutputs() {
    std::vector<size_t> order;
    for (size_t gi = 0; gi < groups_.size(); ++gi)
      if (groups_[gi].Placed) order.push_back(gi);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      if (groups_[a].Code != groups_[b].Code) return groups_[a].Code;
      return groups_[a].Address < groups_[b].Address;
    });
    for (size_t gi : order) {
      const TGroup& g = groups_[gi];
      const TInputSection& first = link_.Sections[g.Members.front()];
      const int32_t output = static_cast<int32_t>(link_.Outputs.size());
      const int32_t region = RegionOf(g.Code, g.Address);
      link_.Outputs.push_back({first.Name, first.Flags, g.Code, g.Address, g.Extent, g.Members});
      for (int32_t m : g.Members) {
        TInputSection& s = link_.Sections[m];
        s.Placed = true;
        s.Final = g.Address;
        s.Output = output;
        s.Region = region;
      }
    }
  }

  // Relocatable code may land at the reset address, but a program with nothing there
  // would start in erased memory.
  void CheckResetAddress() {
    bool anyCode = false;
    for (const TOutputSection& o : link_.Outputs) {
      if (!o.Code) continue;
      anyCode = true;
      if (o.Address == 0 && o.Extent > 0) return;
    }
    if (anyCode) LinkWarning(link_, "no section covers the reset address 0");
  }

  TLink& link_;
  const std::vector<TRegion> device_;
  std::vector<TGroup> groups_;
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> free_;  // per region, in address order
  std::map<uint64_t, TUse> usedCode_, usedData_;
};

}  // namespace

bool PlaceSections(TLink& link) { return TPlacer(link).Run(); }

}  // namespace korax
