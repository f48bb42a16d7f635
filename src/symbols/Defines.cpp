// The #DEFINE table: entering, finding and removing named texts.
#include "symbols/Defines.h"

#include "Assembly.h"
#include "primitives/Diagnostics.h"
#include "primitives/ToolBox.h"
#include "symbols/Symbols.h"

namespace korax {

namespace {

std::string_view CutName(std::string_view name) {
  return name.size() > static_cast<size_t>(kMaxName) ? name.substr(0, kMaxName) : name;
}

// Names separated by commas, each trimmed and cut to 32 characters; the list ends at the
// first empty name.
std::vector<std::string> SplitNames(std::string_view text) {
  std::vector<std::string> names;
  if (text.empty()) return names;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string name = Cut(TrimBlanks(text.substr(start, comma - start)), kMaxName);
    if (name.empty()) break;
    names.push_back(std::move(name));
    if (comma == text.size()) break;
    start = comma + 1;
  }
  return names;
}

// Counts a name in (change 1) or out (change -1) of the first-byte and length tallies.
void Tally(DefineState& d, std::string_view key, int change) {
  d.Lengths[key.size()] += static_cast<uint32_t>(change);
  if (!key.empty()) d.FirstBytes[static_cast<unsigned char>(key[0])] += static_cast<uint32_t>(change);
}

}  // namespace

TTextDefine* FindDefine(Assembly& a, std::string_view name) {
  DefineState& d = a.defines;
  if (!MayBeDefined(d, name)) return nullptr;  // no name to hash
  const std::string_view key = CutName(name);
  if (d.LastGeneration == d.Generation && SameDefineName(key, d.LastFound->Name)) return d.LastFound;
  auto it = d.Table.find(TDefineLookup{key, HashDefineName(key)});
  if (it == d.Table.end()) return nullptr;
  d.LastFound = &it->second;
  d.LastGeneration = d.Generation;
  return &it->second;
}

void DefineText(Assembly& a, std::string_view name, std::string_view params, std::string_view body,
                bool registerSymbol) {
  std::string key = Cut(name, kMaxName);
  if (FindDefine(a, key)) {
    ReportError(a, TError::e115DuplicateLabel, "\"" + key + "\" or redefining symbol that cannot be redefined");
    return;
  }
  TTextDefine def;
  def.Name = key;
  def.Body = Cut(body, kMaxLine);
  def.Params = SplitNames(params);
  if (registerSymbol) DefineSymbol(a, key, def.Params.empty() ? skDefine : skDefineWithParams, 1);
  Tally(a.defines, key, 1);
  a.defines.Generation += 1;
  const size_t hash = HashDefineName(key);
  a.defines.Table.emplace(TDefineKey{std::move(key), hash}, std::move(def));
}

void UndefineText(Assembly& a, std::string_view name) {
  const std::string_view cut = CutName(name);
  auto it = a.defines.Table.find(TDefineLookup{cut, HashDefineName(cut)});
  if (it == a.defines.Table.end()) {
    ReportWarning(a, TWarning::w201UndefinedSymbol, name);
    return;
  }
  const std::string key = it->first.Name;
  Tally(a.defines, key, -1);
  a.defines.Generation += 1;
  a.defines.Table.erase(it);
  DeleteSymbol(a, key);
}

void DiscardDefines(Assembly& a) {
  a.defines.Table.clear();
  a.defines.Generation += 1;
  a.defines.FirstBytes.fill(0);
  a.defines.Lengths.fill(0);
}

}  // namespace korax
