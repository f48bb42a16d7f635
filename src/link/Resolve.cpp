// Globals by exact name, references bound to them, section-operator names bound to the
// sections they name; locals and section symbols stay within their object.
#include "link/Resolve.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_map>

namespace korax {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative char values, which
// bytes above 0x7F give where char is signed.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A negative object index marks something that no input object supplied; it gets the fixed name
// instead of an index into Objects.
std::string ObjectName(const TLink& link, int32_t object) {
  return object < 0 ? std::string("brexlo") : link.Objects[object].Path;
}

// Where a defined symbol comes from: "a.O (a.asm:12)" when its line is known.
std::string DefinitionSite(const TLink& link, const TLinkSymbol& s) {
  std::string text = ObjectName(link, s.Object);
  if (s.Section >= 0) {
    const TInputSection& section = link.Sections[s.Section];
    // The value counts in label units from the section's base in its object, while
    // SourcePositionOf expects a byte offset for code. With Value 0x105, ObjectBase 0x100 and two
    // bytes per unit, that is 5 units and offset 10, which SourcePositionOf divides back to 5.
    const uint32_t units = s.Value - section.ObjectBase;
    const uint32_t offset = section.IsCode() ? units * static_cast<uint32_t>(link.CodeBytesPerUnit) : units;
    const TSourcePosition at = SourcePositionOf(link, s.Section, offset);
    if (!at.Path.empty()) text += " (" + at.Path + ":" + std::to_string(at.Line) + ")";
  }
  return text;
}

}  // namespace

// An empty position is the answer for every failure: a bad section index, a section without lines
// or object, an offset before the first line entry, or a file index past the names. Callers test
// Path, never Line.
TSourcePosition SourcePositionOf(const TLink& link, int32_t section, uint32_t offset) {
  if (section < 0 || section >= static_cast<int32_t>(link.Sections.size())) return {};
  const TInputSection& s = link.Sections[section];
  if (s.Lines.empty() || s.Object < 0) return {};
  const uint32_t units = s.IsCode() ? offset / static_cast<uint32_t>(link.CodeBytesPerUnit) : offset;
  const uint32_t address = s.ObjectBase + units;
  // Line entries come in address order: the last one at or before the address.
  auto it = std::upper_bound(s.Lines.begin(), s.Lines.end(), address,
                             [](uint32_t a, const TLinkLine& l) { return a < l.Address; });
  // upper_bound gives the first entry beyond the address, so the wanted one is just before it.
  // With entries at 0x10 and 0x14, address 0x12 finds 0x14 and steps back to 0x10; at begin there
  // is nothing to step back to.
  if (it == s.Lines.begin()) return {};
  --it;
  const TInputObject& object = link.Objects[s.Object];
  if (it->FileSymbol >= object.FileNames.size()) return {};
  return {object.FileNames[it->FileSymbol], it->Line};
}

std::string SiteText(const TLink& link, int32_t section, uint32_t offset) {
  const TSourcePosition at = SourcePositionOf(link, section, offset);
  if (!at.Path.empty()) return at.Path + ":" + std::to_string(at.Line);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "+0x%04X", offset);
  return SectionLabel(link, section) + buffer;
}

// The passes depend on each other: the last loop needs the complete Globals, the section names,
// and the Used flags and sites gathered from the relocations. A reference that no relocation uses
// can stay unbound without an error.
bool ResolveSymbols(TLink& link) {
  const int errorsBefore = link.Errors;
  link.Globals.clear();
  // Definitions.
  for (int32_t i = 0; i < static_cast<int32_t>(link.Symbols.size()); ++i) {
    TLinkSymbol& s = link.Symbols[i];
    if (!s.Global) continue;
    auto [it, inserted] = link.Globals.emplace(s.Name, i);
    // emplace leaves the first definition in place, so after the error further references still
    // bind to that one.
    if (!inserted) {
      const TLinkSymbol& first = link.Symbols[it->second];
      LinkError(link, "symbol " + s.Name + " is defined in " + DefinitionSite(link, first) + " and in " +
                          DefinitionSite(link, s));
    }
  }
  // Section names, for the section operators: the first input section of each name and
  // how many non-overlay sections carry it.
  struct TNamed {
    int32_t First = -1;
    int Count = 0;
  };
  std::unordered_map<std::string, TNamed> sectionNames;
  for (int32_t i = 0; i < static_cast<int32_t>(link.Sections.size()); ++i) {
    TNamed& n = sectionNames[link.Sections[i].Name];
    if (n.First < 0) n.First = i;
    // First takes a section of either sort, but overlays are not counted: three overlay sections
    // of one name give Count 0 and are no conflict, while two ordinary ones give 2 and are refused
    // below.
    if (!link.Sections[i].IsOverlay()) ++n.Count;
  }
  // Which references the relocations use, and where.
  std::vector<std::vector<std::pair<int32_t, uint32_t>>> sites(link.Symbols.size());
  for (int32_t si = 0; si < static_cast<int32_t>(link.Sections.size()); ++si) {
    const TInputSection& section = link.Sections[si];
    if (section.Object < 0) continue;
    const TInputObject& object = link.Objects[section.Object];
    for (const TLinkRelocation& r : section.Relocations) {
      // A relocation whose symbol index is outside the object's table, or maps to no link symbol,
      // is passed over here; RelocationSymbol answers it with Known false.
      if (r.Symbol >= object.SymbolIndex.size()) continue;
      const int32_t sym = object.SymbolIndex[r.Symbol];
      if (sym < 0) continue;
      // Used is set for each relocation, also once the list of sites is full, since the cap only
      // limits the length of the message.
      link.Symbols[sym].Used = true;
      if (sites[sym].size() < static_cast<size_t>(kMaxUnresolvedSites)) sites[sym].push_back({si, r.Address});
    }
  }
  // References.
  std::unordered_map<std::string, int32_t> lowerGlobals;
  bool lowerBuilt = false;
  for (int32_t i = 0; i < static_cast<int32_t>(link.Symbols.size()); ++i) {
    TLinkSymbol& s = link.Symbols[i];
    if (s.Section >= 0 || s.Class != 2) continue;
    auto global = link.Globals.find(s.Name);
    // A lone "." is no operator, as there would be no section name after the dot.
    const bool isOperator = s.Name.size() > 1 && s.Name[0] == '.';
    if (isOperator) {
      auto named = sectionNames.find(s.Name.substr(1));
      if (named != sectionNames.end()) {
        // A name that fits both a section and a global is bound to neither. The error appears only
        // if a relocation uses it.
        if (global != link.Globals.end()) {
          if (s.Used)
            LinkError(link, "section operator on " + named->first + " in " + ObjectName(link, s.Object) +
                                " is ambiguous: " + DefinitionSite(link, link.Symbols[global->second]) +
                                " defines the global " + s.Name);
          continue;
        }
        if (named->second.Count > 1) {
          if (s.Used)
            LinkError(link, "section operator on " + named->first + " in " + ObjectName(link, s.Object) + ", which " +
                                std::to_string(named->second.Count) + " sections define");
          continue;
        }
        // Only the input section's index is kept, because addresses are not known yet.
        // RelocationSymbol goes from it to the output section after placement.
        s.OperatorSection = named->second.First;
        continue;
      }
    }
    // An operator name without a matching section also comes here, so a global that really starts
    // with a dot can still satisfy it.
    if (global != link.Globals.end()) {
      s.Definition = global->second;
      continue;
    }
    if (!s.Used) continue;
    std::string text = isOperator ? "no section named " + s.Name.substr(1) + " for the section operator of "
                                  : "undefined symbol " + s.Name + " referenced by ";
    text += ObjectName(link, s.Object);
    if (!sites[i].empty()) {
      text += " at";
      for (size_t k = 0; k < sites[i].size(); ++k)
        text += (k == 0 ? " " : ", ") + SiteText(link, sites[i][k].first, sites[i][k].second);
    }
    // The lower-case table serves only the hint in the message, so it is built at the first
    // unresolved name and then reused.
    if (!lowerBuilt) {
      for (const auto& [name, index] : link.Globals) lowerGlobals.emplace(Lower(name), index);
      lowerBuilt = true;
    }
    auto similar = lowerGlobals.find(Lower(s.Name));
    if (similar != lowerGlobals.end()) {
      const TLinkSymbol& d = link.Symbols[similar->second];
      text += " (" + ObjectName(link, d.Object) + " defines " + d.Name + "; assembled with /c-?)";
    }
    LinkError(link, text);
  }
  // Comparing with the count at entry makes the result speak for this pass alone, whatever errors
  // came before.
  return link.Errors == errorsBefore;
}

// Known stays false whenever no final value exists: a bad index, an unbound reference, or a
// section that was not placed.
TRelocSymbol RelocationSymbol(const TLink& link, int32_t object, uint32_t symbolIndex) {
  TRelocSymbol out;
  if (object < 0 || object >= static_cast<int32_t>(link.Objects.size())) return out;
  const TInputObject& o = link.Objects[object];
  if (symbolIndex >= o.SymbolIndex.size() || o.SymbolIndex[symbolIndex] < 0) return out;
  const TLinkSymbol* s = &link.Symbols[o.SymbolIndex[symbolIndex]];
  if (s->OperatorSection >= 0) {
    const TInputSection& named = link.Sections[s->OperatorSection];
    if (named.Output < 0) return out;
    const TOutputSection& section = link.Outputs[named.Output];
    out.Known = true;
    out.Start = section.Address;
    out.Size = section.Extent;
    // Widened before adding, so a section that reaches the top of the 32-bit range does not wrap.
    // Address 0x100 with Extent 0x20 gives 0x120.
    out.End = static_cast<int64_t>(section.Address) + section.Extent;
    out.InCode = section.Code;
    return out;
  }
  // A reference has no section of its own, so its definition takes its place; a symbol with a
  // section is used directly.
  if (s->Section < 0 && s->Definition >= 0) s = &link.Symbols[s->Definition];
  if (s->Section < 0) return out;
  const TInputSection& section = link.Sections[s->Section];
  if (!section.Placed) return out;
  out.Known = true;
  // The offset within the object's section is moved to the final address: Value 0x24 with
  // ObjectBase 0x20 and Final 0x800 gives 0x804.
  out.Start = static_cast<int64_t>(s->Value) - section.ObjectBase + section.Final;
  out.InCode = section.IsCode();
  return out;
}

}  // namespace korax
