// The placement file: a line-oriented reader and the checks its statements need.
#include "link/PlaceFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "link/Memory.h"

namespace korax {

namespace {

// A placement file larger than this is refused unread: it is a handful of lines.
inline constexpr std::streamoff kMaxPlacementFileBytes = 1 << 20;
// Statements of each kind a file may hold; the placer's work grows with their product
// with the number of sections.
inline constexpr size_t kMaxPlacementRegions = 256;
inline constexpr size_t kMaxPlacementReserves = 256;
inline constexpr size_t kMaxPlacementRules = 1024;

// Pads to four digits and grows to eight for larger values: 0x20 prints as 0x0020, 0x12345 as
// 0x12345. Sixteen bytes hold the longest form and its terminator.
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

std::string Range(uint32_t first, uint32_t last) { return Hex(first) + "-" + Hex(last); }

// '\r' counts as blank because Run splits on '\n' alone; a CR LF line would otherwise carry the
// '\r' into its last word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The views point into the text given to Run, so whatever is kept in link is copied into a
// std::string first.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Trailing blanks leave start at the end of the line; this test keeps them from adding an
    // empty word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// "FIRST-LAST", possibly written as several words ("0x20 - 0x6F").
std::optional<std::pair<uint32_t, uint32_t>> ParseRange(const std::vector<std::string_view>& words, size_t from,
                                                        std::string& text) {
  // Filled before the checks, so that the caller can quote the joined range even when nothing is
  // returned.
  text.clear();
  for (size_t i = from; i < words.size(); ++i) text += words[i];
  // Numbers carry no sign, so the first dash separates the bounds. "0x20 - 0x6F" joins to
  // "0x20-0x6F" and gives 32 and 111; in "1-2-3" the remainder "2-3" is no number and the range is
  // refused, as it is when a bound is missing.
  size_t dash = text.find('-');
  if (dash == std::string::npos) return std::nullopt;
  auto first = ParsePlaceNumber(std::string_view(text).substr(0, dash));
  auto last = ParsePlaceNumber(std::string_view(text).substr(dash + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return std::make_pair(*first, *last);
}

std::optional<TRegionKind> ParseKind(std::string_view w) {
  if (w == "code") return rkCode;
  if (w == "data") return rkData;
  if (w == "shared") return rkShared;
  if (w == "access") return rkAccess;
  return std::nullopt;
}

// Data, shared and access regions lie in one space, so two kinds can collide when both are rkCode
// or neither is.
bool SameSpace(TRegionKind a, TRegionKind b) { return (a == rkCode) == (b == rkCode); }

// file must equal the whole path or its last component: "main.o" matches "obj/main.o", but
// "obj/main.o" does not match "build/obj/main.o".
bool FileMatches(std::string_view path, std::string_view file) {
  if (path == file) return true;
  size_t slash = path.find_last_of("/\\");
  return slash != std::string_view::npos && path.substr(slash + 1) == file;
}

// Index holds while regions are only appended; it goes stale once CheckRegions has rebuilt the
// list.
struct TDeclaredRegion {
  size_t Index;  // in link.Regions
  int Line;
};

// Statements are stored in link as they are read, and the checks that need the whole file come at
// the end of Run. An instance serves a single Run, since the names and counters are not reset.
class TPlacementReader {
 public:
  TPlacementReader(TLink& link, std::string_view path) : link_(link), path_(path) {}

  bool Run(std::string_view text) {
    // link may already hold errors from earlier steps; only new ones make this run fail.
    const int errorsBefore = link_.Errors;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
      // A last line without a newline ends at text.size(), and pos then steps past it. Blank lines
      // are counted too, so the numbers agree with an editor.
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      ++lineNo;
      Statement(text.substr(pos, end - pos), lineNo);
      pos = end + 1;
    }
    // CheckRegions goes first because it drops the replaced defaults, and CheckPlaceRules looks
    // names up in what remains. Both run after statement errors as well, so one run can report
    // several problems.
    CheckRegions();
    CheckPlaceRules();
    return link_.Errors == errorsBefore;
  }

 private:
  // Run judges success by link_.Errors, which is why the statement methods return nothing and
  // report through here.
  void Error(int line, std::string text) { LinkSourceDiagnostic(link_, lsError, 0, path_, line, std::move(text)); }

  void Statement(std::string_view line, int lineNo) {
    // The cut comes before the split, so '#' starts a comment even inside a word and no name can
    // contain it.
    size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> w = Words(line);
    if (w.empty()) return;
    if (w[0] == "region") Region(w, lineNo);
    else if (w[0] == "reserve") Reserve(w, lineNo);
    else if (w[0] == "place") Place(w, lineNo);
    else Error(lineNo, "unknown keyword '" + std::string(w[0]) + "' (region, reserve or place expected)");
  }

  // Range checks shared by region and reserve; false after an error.
  bool CheckRange(const std::vector<std::string_view>& w, size_t from, TRegionKind kind, int lineNo,
                  uint32_t& first, uint32_t& last) {
    std::string text;
    auto range = ParseRange(w, from, text);
    if (!range) {
      Error(lineNo, "bad range '" + text + "' (FIRST-LAST expected, FIRST not above LAST)");
      return false;
    }
    first = range->first;
    last = range->second;
    // ParseRange has made sure that first is not above last, so comparing last alone covers both
    // ends.
    const uint32_t top = SpaceLast(link_.Device, kind);
    if (last > top) {
      Error(lineNo, "bad range " + Range(first, last) + ": " + (kind == rkCode ? "program" : "data") +
                        " memory ends at " + Hex(top));
      return false;
    }
    return true;
  }

  void Region(const std::vector<std::string_view>& w, int lineNo) {
    // The range starts at the fourth word and may be spread over more, so only too few words are
    // an error.
    if (w.size() < 4) {
      Error(lineNo, "region needs a name, a kind (code, data, shared or access) and FIRST-LAST");
      return;
    }
    auto kind = ParseKind(w[2]);
    if (!kind) {
      Error(lineNo, "unknown region kind '" + std::string(w[2]) + "' (code, data, shared or access expected)");
      return;
    }
    uint32_t first = 0, last = 0;
    if (!CheckRange(w, 3, *kind, lineNo, first, last)) return;
    const std::string name(w[1]);
    // names_ holds the regions of this file alone, so a declared region may take the name of a
    // default one.
    auto seen = names_.find(name);
    if (seen != names_.end()) {
      Error(lineNo, "region " + name + " is already declared on line " + std::to_string(seen->second));
      return;
    }
    if (declared_.size() >= kMaxPlacementRegions) {
      Error(lineNo, "too many regions (at most " + std::to_string(kMaxPlacementRegions) + ")");
      return;
    }
    // A bank size of 0 turns the check off, and shared and access regions are exempt. With banks
    // of 0x80, 0x70-0x8F gives quotients 0 and 1 and is refused, while 0x80-0xFF gives 1 and 1 and
    // passes.
    const uint32_t bank = BankSize(link_.Device);
    if (*kind == rkData && bank != 0 && first / bank != last / bank) {
      Error(lineNo, "region " + name + " " + Range(first, last) + " crosses a bank boundary (banks of " +
                        Hex(bank) + " registers)");
      return;
    }
    names_.emplace(name, lineNo);
    // The size before the push_back below is the index the new region will get, so these two lines
    // must keep their order.
    declared_.push_back({link_.Regions.size(), lineNo});
    link_.Regions.push_back({name, *kind, first, last, true});
  }

  void Reserve(const std::vector<std::string_view>& w, int lineNo) {
    if (w.size() < 3) {
      Error(lineNo, "reserve needs a kind (code or data) and FIRST-LAST");
      return;
    }
    if (w[1] != "code" && w[1] != "data") {
      Error(lineNo, "unknown reserve kind '" + std::string(w[1]) + "' (code or data expected)");
      return;
    }
    // A reserve knows just the two spaces, so a range in shared or access memory is reserved as
    // data.
    const TRegionKind kind = w[1] == "code" ? rkCode : rkData;
    uint32_t first = 0, last = 0;
    if (!CheckRange(w, 2, kind, lineNo, first, last)) return;
    if (reserves_ >= kMaxPlacementReserves) {
      Error(lineNo, "too many reserve statements (at most " + std::to_string(kMaxPlacementReserves) + ")");
      return;
    }
    // Counted after the range check, so a refused statement does not use up the limit. Overlapping
    // or repeated reserves are stored as they come.
    ++reserves_;
    link_.Reserves.push_back({kind == rkCode, first, last});
  }

  void Place(const std::vector<std::string_view>& w, int lineNo) {
    // Unlike a range, the address must be a single word, so the word count is exact.
    if (w.size() != 4 || (w[2] != "in" && w[2] != "at")) {
      Error(lineNo, "place needs a section and 'in REGION' or 'at ADDRESS'");
      return;
    }
    if (rules_ >= kMaxPlacementRules) {
      Error(lineNo, "too many place statements (at most " + std::to_string(kMaxPlacementRules) + ")");
      return;
    }
    // Counted before the address is parsed, so a place with a bad address still uses up one of the
    // limit.
    ++rules_;
    TPlaceRule rule;
    rule.Section = std::string(w[1]);
    rule.Line = lineNo;
    if (w[2] == "at") {
      auto address = ParsePlaceNumber(w[3]);
      if (!address) {
        Error(lineNo, "bad address '" + std::string(w[3]) + "'");
        return;
      }
      rule.At = true;
      rule.Address = *address;
    } else {
      // Only the name is kept; it is looked up after the last line, so a place may come before the
      // region it names.
      rule.Region = std::string(w[3]);
    }
    link_.PlaceRules.push_back(std::move(rule));
  }

  // Declared regions replace the defaults of their kind; none may overlap another region
  // of its space. Each overlap is reported at the later file line.
  void CheckRegions() {
    // Indexed by TRegionKind, whose values must therefore stay within 0 to 3.
    bool replaced[4] = {false, false, false, false};
    std::vector<int> lineOf(link_.Regions.size(), 0);
    for (const TDeclaredRegion& d : declared_) {
      replaced[link_.Regions[d.Index].Kind] = true;
      lineOf[d.Index] = d.Line;
    }
    // Built as a new list because the indexes in declared_ refer to the old one; lines runs
    // parallel to kept, with 0 for a default region.
    std::vector<TRegion> kept;
    std::vector<int> lines;
    for (size_t i = 0; i < link_.Regions.size(); ++i) {
      const TRegion& r = link_.Regions[i];
      if (!r.FromFile && replaced[r.Kind]) continue;
      kept.push_back(r);
      lines.push_back(lineOf[i]);
    }
    // By space and start: a region overlaps an earlier one exactly when it starts before
    // the furthest end met so far in its space.
    std::vector<size_t> order(kept.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Code sorts first, so each space forms one unbroken run and a single pass can handle both.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const bool codeA = kept[a].Kind == rkCode, codeB = kept[b].Kind == rkCode;
      if (codeA != codeB) return codeA;
      return kept[a].First < kept[b].First;
    });
    std::vector<std::pair<int, std::string>> overlaps;
    // The region with the furthest end so far in the current space. For 0x20-0x7F, 0x30-0x3F and
    // 0x50-0x5F it stays on the first, so the third is caught too; comparing neighbours would set
    // 0x50 against 0x3F and miss it.
    size_t reach = order.empty() ? 0 : order.front();
    for (size_t k = 1; k < order.size(); ++k) {
      const size_t i = order[k];
      const TRegion& far = kept[reach];
      if (SameSpace(far.Kind, kept[i].Kind) && kept[i].First <= far.Last) {
        // Name the pair from the side of the file region declared later.
        size_t later = i, other = reach;
        // When one of the two is a default region, the file region is named first, since only that
        // one has a line to report.
        if (!kept[i].FromFile || (kept[reach].FromFile && lines[reach] > lines[i])) std::swap(later, other);
        overlaps.push_back({lines[later], "region " + kept[later].Name + " " + Range(kept[later].First, kept[later].Last) +
                                              " overlaps " + (kept[other].FromFile ? "region " : "the default region ") +
                                              kept[other].Name + " " + Range(kept[other].First, kept[other].Last)});
      }
      if (!SameSpace(far.Kind, kept[i].Kind) || kept[i].Last > far.Last) reach = i;
    }
    // The overlaps were found in address order; sorting puts the messages in file order.
    std::stable_sort(overlaps.begin(), overlaps.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, text] : overlaps) Error(line, std::move(text));
    // Done even when overlaps were reported, so that the place rules are checked against the final
    // list.
    link_.Regions = std::move(kept);
  }

  // The name counts as a target without an input section of that name, provided some input section
  // holds init data. It must be written in full, without '*'.
  bool IsCinitName(std::string_view pattern) const {
    if (pattern != kCinitSectionName) return false;
    for (const TInputSection& s : link_.Sections)
      if (s.IsInitData()) return true;
    return false;
  }

  void CheckPlaceRules() {
    // Computed afresh, because CheckRegions may have removed default regions that an 'at' address
    // can still use.
    const std::vector<TRegion> device = DefaultRegions(link_.Device);
    for (const TPlaceRule& rule : link_.PlaceRules) {
      std::vector<int32_t> matches;
      for (int32_t i = 0; i < static_cast<int32_t>(link_.Sections.size()); ++i)
        if (PlacePatternMatches(link_, rule.Section, i)) matches.push_back(i);
      // An input section that really bears the name takes precedence over this special case.
      const bool cinit = matches.empty() && IsCinitName(rule.Section);
      if (matches.empty() && !cinit) {
        Error(rule.Line, "place " + rule.Section + ": no object has such a section");
        continue;
      }
      const TRegion* region = nullptr;
      if (!rule.At) {
        // The last match wins. Declared regions stand after the defaults, so a name used by both
        // means the declared one.
        for (const TRegion& r : link_.Regions)
          if (r.Name == rule.Region) region = &r;
        if (region == nullptr) {
          Error(rule.Line, "place " + rule.Section + " in " + rule.Region + ": no such region");
          continue;
        }
      }
      // Tests one section against the rule and returns false after reporting. A null region means
      // an 'at' rule, and a null s means there is no input section to compare.
      auto check = [&](TRegionKind kind, const TInputSection* s, const std::string& label) {
        if (region != nullptr) {
          if (region->Kind != kind) {
            Error(rule.Line, "place " + rule.Section + " in " + rule.Region + ": " + label + " needs a " +
                                 RegionKindName(kind) + " region, " + rule.Region + " is a " +
                                 RegionKindName(region->Kind) + " region");
            return false;
          }
          // An absolute section already has its address, so 'in' can only confirm it.
          if (s != nullptr && s->IsAbsolute() && (s->Address < region->First || s->Address > region->Last)) {
            Error(rule.Line, "place " + rule.Section + " in " + rule.Region + ": " + label + " is absolute at " +
                                 Hex(s->Address));
            return false;
          }
          return true;
        }
        if (s != nullptr && s->IsAbsolute() && s->Address != rule.Address) {
          Error(rule.Line, "place " + rule.Section + " at " + Hex(rule.Address) + ": " + label +
                               " is absolute at " + Hex(s->Address));
          return false;
        }
        // The address may lie in a region of the final list or in a default one of the device,
        // even if the file replaced that default.
        bool inside = false;
        for (const TRegion& r : link_.Regions)
          if (r.Kind == kind && r.First <= rule.Address && rule.Address <= r.Last) inside = true;
        for (const TRegion& r : device)
          if (r.Kind == kind && r.First <= rule.Address && rule.Address <= r.Last) inside = true;
        if (!inside) {
          Error(rule.Line, "place " + rule.Section + " at " + Hex(rule.Address) + ": the address is in no " +
                               RegionKindName(kind) + " region (" + label + ")");
          return false;
        }
        return true;
      };
      if (cinit) {
        check(rkCode, nullptr, std::string(kCinitSectionName));
        continue;
      }
      // Stops at the first section that fails, so a pattern such as "name*" gives one message and
      // not one for each match.
      for (int32_t i : matches)
        if (!check(SectionRegionKind(link_.Sections[i]), &link_.Sections[i], SectionLabel(link_, i))) break;
    }
  }

  TLink& link_;
  std::string path_;
  std::vector<TDeclaredRegion> declared_;
  std::unordered_map<std::string, int> names_;  // declared region → its line
  size_t reserves_ = 0;
  size_t rules_ = 0;
};

}  // namespace

// "0x1F" gives 31, "017" gives 15 and a lone "0" is decimal. "0x" without digits falls into the
// octal branch, where 'x' is refused.
std::optional<uint32_t> ParsePlaceNumber(std::string_view t) {
  if (t.empty()) return std::nullopt;
  unsigned base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  } else if (t.size() > 1 && t[0] == '0') {
    base = 8;
    t.remove_prefix(1);
  }
  uint64_t v = 0;
  for (char c : t) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    // Digits are read as hexadecimal first and then held against the base, which refuses "1F" in
    // decimal and "08" in octal.
    if (d >= base) return std::nullopt;
    v = v * base + d;
    // Testing after each digit keeps v within 32 bits, so the next multiplication cannot overflow
    // 64 bits.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

bool PlacePatternMatches(const TLink& link, std::string_view pattern, int32_t section) {
  if (section < 0 || section >= static_cast<int32_t>(link.Sections.size())) return false;
  const TInputSection& s = link.Sections[section];
  // The last colon separates file and section, so a path with a drive letter, as in
  // "C:\obj\a.o:name", still splits correctly.
  size_t colon = pattern.rfind(':');
  if (colon != std::string_view::npos) {
    if (s.Object < 0 || s.Object >= static_cast<int32_t>(link.Objects.size())) return false;
    if (!FileMatches(link.Objects[s.Object].Path, pattern.substr(0, colon))) return false;
    pattern = pattern.substr(colon + 1);
  }
  // '*' is a wildcard only at the end. Alone it matches every section, and after "a.o:" every
  // section of that file.
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return std::string_view(s.Name).starts_with(pattern);
  }
  return s.Name == pattern;
}

// Each call makes a new reader, so duplicate names and limits are counted per text, while the
// statements add up in link.
bool ApplyPlacementText(TLink& link, std::string_view path, std::string_view text) {
  return TPlacementReader(link, path).Run(text);
}

bool ReadPlacementFile(TLink& link, std::string_view path) {
  std::error_code ec;
  std::ifstream in;
  // The error_code overload keeps a missing path from throwing. Binary mode leaves '\r' in place,
  // which IsBlank allows for.
  if (std::filesystem::is_regular_file(std::filesystem::path(path), ec)) in.open(std::string(path), std::ios::binary);
  if (!in) {
    LinkError(link, "cannot read placement file " + std::string(path));
    return false;
  }
  in.seekg(0, std::ios::end);
  // A path that is not a regular file leaves the stream unopened without a failure state, so the
  // test above lets it through; the seek then fails, tellg gives -1 and the size check reports it.
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxPlacementFileBytes) {
    LinkError(link, "cannot read placement file " + std::string(path) + (size < 0 ? "" : ": larger than 1 MB"));
    return false;
  }
  in.seekg(0, std::ios::beg);
  std::ostringstream text;
  // An empty file is accepted: inserting nothing sets failbit on text alone, and the empty string
  // holds no statements.
  text << in.rdbuf();
  if (in.bad()) {
    LinkError(link, "cannot read placement file " + std::string(path));
    return false;
  }
  return ApplyPlacementText(link, path, text.str());
}

}  // namespace korax
