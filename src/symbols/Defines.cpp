// The #DEFINE table: entering, finding and removing named texts.
#include "symbols/Defines.h"

#include <algorithm>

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

constexpr size_t kInitialSlots = 64;
constexpr size_t kNoSlot = static_cast<size_t>(-1);

// The slot holding the text of that name, or kNoSlot.
[[gnu::always_inline]] inline size_t FindSlot(const TDefineTable& t, std::string_view name, uint32_t hash) {
  if (t.Slots.empty()) return kNoSlot;
  const uint64_t head = DefineNameHead(name);
  const size_t mask = t.Slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TDefineSlot& slot = t.Slots[i];
    if (!slot.Define) return kNoSlot;
    if (slot.Hash == hash && slot.Head == head && SameDefineName(slot.Define->Name, name)) return i;
  }
}

// Puts a text in the first free slot from its home.
void PlaceSlot(std::vector<TDefineSlot>& slots, TDefineSlot&& from) {
  const size_t mask = slots.size() - 1;
  size_t i = from.Hash & mask;
  while (slots[i].Define) i = (i + 1) & mask;
  slots[i] = std::move(from);
}

// Enters a text not yet in the table, doubling the slots first when it would be more than
// half full.
void InsertSlot(TDefineTable& t, std::unique_ptr<TTextDefine> def) {
  if (2 * (t.Count + 1) > t.Slots.size()) {
    std::vector<TDefineSlot> old(std::max(kInitialSlots, 2 * t.Slots.size()));
    old.swap(t.Slots);
    t.Mask = t.Slots.size() - 1;
    for (TDefineSlot& slot : old)
      if (slot.Define) PlaceSlot(t.Slots, std::move(slot));
  }
  TDefineSlot slot;
  slot.Hash = HashDefineName(def->Name);
  slot.Length = static_cast<uint32_t>(def->Name.size());
  slot.Head = DefineNameHead(def->Name);
  slot.Define = std::move(def);
  PlaceSlot(t.Slots, std::move(slot));
  t.Count += 1;
}

// Empties the slot, then moves back each later text of the run whose home is not between
// the hole and itself, so that no probe meets a free slot before its text.
void RemoveSlot(TDefineTable& t, size_t hole) {
  const size_t mask = t.Slots.size() - 1;
  t.Slots[hole].Define.reset();
  for (size_t j = (hole + 1) & mask; t.Slots[j].Define; j = (j + 1) & mask) {
    const size_t home = t.Slots[j].Hash & mask;
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    t.Slots[hole] = std::move(t.Slots[j]);
    hole = j;
  }
  t.Count -= 1;
}

// Counts a name (cut to 32 characters) in (change 1) or out (change -1) of the tallies of
// first bytes and lengths.
void Tally(DefineState& d, std::string_view key, int change) {
  if (key.empty()) {
    d.EmptyNames += static_cast<uint32_t>(change);
    return;
  }
  constexpr size_t kLengths = static_cast<size_t>(kMaxName) + 1;
  if (d.PairCounts.empty()) d.PairCounts.assign(256 * kLengths, 0);
  const unsigned char first = static_cast<unsigned char>(key[0]);
  uint32_t& count = d.PairCounts[first * kLengths + key.size()];
  count += static_cast<uint32_t>(change);
  const uint64_t bit = uint64_t{1} << key.size();
  if (count != 0) d.FirstAndLength[first] |= bit;
  else d.FirstAndLength[first] &= ~bit;
}

}  // namespace

TTextDefine* FindDefineByHash(DefineState& d, std::string_view key) {
  const size_t slot = FindSlot(d.Table, key, HashDefineName(key));
  if (slot == kNoSlot) return nullptr;
  TTextDefine* def = d.Table.Slots[slot].Define.get();
  d.LastFound = def;
  d.LastGeneration = d.Generation;
  return def;
}

TTextDefine* FindDefine(Assembly& a, std::string_view name) {
  if (!MayBeDefined(a.defines, name)) return nullptr;  // no name to hash
  return FindPossibleDefine(a.defines, name);
}

void DefineText(Assembly& a, std::string_view name, std::string_view params, std::string_view body,
                bool registerSymbol) {
  std::string key = Cut(name, kMaxName);
  if (FindDefine(a, key)) {
    ReportError(a, TError::e115DuplicateLabel, "\"" + key + "\" or redefining symbol that cannot be redefined");
    return;
  }
  auto def = std::make_unique<TTextDefine>();
  def->Name = key;
  def->Body = Cut(body, kMaxLine);
  def->Params = SplitNames(params);
  if (registerSymbol) DefineSymbol(a, key, def->Params.empty() ? skDefine : skDefineWithParams, 1);
  Tally(a.defines, key, 1);
  a.defines.Generation += 1;
  InsertSlot(a.defines.Table, std::move(def));
}

void UndefineText(Assembly& a, std::string_view name) {
  const std::string_view cut = CutName(name);
  const size_t slot = FindSlot(a.defines.Table, cut, HashDefineName(cut));
  if (slot == kNoSlot) {
    ReportWarning(a, TWarning::w201UndefinedSymbol, name);
    return;
  }
  const std::string key = a.defines.Table.Slots[slot].Define->Name;
  Tally(a.defines, key, -1);
  a.defines.Generation += 1;
  RemoveSlot(a.defines.Table, slot);
  DeleteSymbol(a, key);
}

void DiscardDefines(Assembly& a) {
  a.defines.Table.Slots.clear();
  a.defines.Table.Mask = 0;
  a.defines.Table.Count = 0;
  a.defines.Generation += 1;
  a.defines.FirstAndLength.fill(0);
  a.defines.PairCounts.clear();
  a.defines.EmptyNames = 0;
}

}  // namespace korax
