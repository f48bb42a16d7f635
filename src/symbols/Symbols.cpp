// The symbol table: a hash index of symbols and a list put in name order (byte order) for
// the walks, each symbol with its list of cross-reference entries; macro-local lookup.
#include "symbols/Symbols.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

#include "Assembly.h"
#include "base/NameHash.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ToolBox.h"

namespace korax {

namespace {

[[gnu::always_inline]] inline std::string_view CutName(std::string_view name) {
  return name.substr(0, std::min(name.size(), static_cast<size_t>(kMaxName)));
}

// "_" + the decimal expansion number (its prefix, kept for each depth) + name, cut to
// kMaxName characters, built without allocating since every symbol use in an operand may
// ask for it twice.
class QualifiedName {
 public:
  QualifiedName(const SymbolState::TExpansionPrefix& prefix, std::string_view name) {
    static_assert(sizeof prefix.Text <= kMaxName, "the prefix always fits");
    std::memcpy(text_, prefix.Text, sizeof prefix.Text);
    length_ = prefix.Size;
    const size_t n = std::min(name.size(), sizeof text_ - length_);
    std::memcpy(text_ + length_, name.data(), n);
    length_ += n;
  }
  std::string_view View() const { return std::string_view(text_, length_); }

 private:
  char text_[kMaxName];
  size_t length_ = 0;
};

// Byte order: characters compare as unsigned bytes, and a name that is a prefix of
// another comes first.
int CompareNames(std::string_view key, const std::string& name) {
  const size_t n = key.size() < name.size() ? key.size() : name.size();
  if (int c = std::memcmp(key.data(), name.data(), n)) return c;
  return key.size() < name.size() ? -1 : (key.size() > name.size() ? 1 : 0);
}

// Names of the form "_" digit..., the only ones the macro-local rule can find.
bool HasLocalForm(std::string_view name) {
  return name.size() >= 2 && name[0] == '_' && name[1] >= '0' && name[1] <= '9';
}

// Whether a local-form name starts with "_0", the top level's prefix (expansion numbers from
// 1 on never start with 0): only such a name is the top level's form of some name.
bool IsTopLevelForm(std::string_view name) { return name[1] == '0'; }

// The part of a local-form name after the "_" and its digits.
std::string_view LocalEnding(std::string_view name) {
  size_t i = 1;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  return name.substr(i);
}

constexpr size_t kInitialEndingSlots = 16;

// The slot of the ending name (hash is HashName(name)) in the ending table: its entry, or the
// free slot where it would go. The table is not empty and has a free slot.
TLocalEnding& EndingSlot(std::vector<TLocalEnding>& table, std::string_view name, uint32_t hash) {
  const size_t mask = table.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    TLocalEnding& e = table[i];
    if (e.Name.empty() || (e.Hash == hash && SameName(e.Name, name))) return e;
  }
}

// How many local forms end in the ending name; hash is HashName(name).
int32_t LocalEndingCount(const SymbolState& t, std::string_view name, uint32_t hash) {
  if (t.LocalEndings.empty() || name.empty()) return 0;
  const size_t mask = t.LocalEndings.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TLocalEnding& e = t.LocalEndings[i];
    if (e.Name.empty()) return 0;
    if (e.Hash == hash && SameName(e.Name, name)) return e.Count;
  }
}

// Room for one more ending: the table doubles when half of it would be used.
void ReserveEnding(SymbolState& t) {
  if (!t.LocalEndings.empty() && 2 * (t.LocalEndingsUsed + 1) <= t.LocalEndings.size()) return;
  std::vector<TLocalEnding> grown(t.LocalEndings.empty() ? kInitialEndingSlots : 2 * t.LocalEndings.size());
  for (TLocalEnding& e : t.LocalEndings)
    if (!e.Name.empty()) EndingSlot(grown, e.Name, e.Hash) = std::move(e);
  t.LocalEndings = std::move(grown);
}

void CountLocalForm(SymbolState& t, std::string_view name, int32_t change) {
  t.LocalForms += change;
  if (IsTopLevelForm(name)) t.TopLevelForms += change;
  const std::string_view ending = LocalEnding(name);
  const uint32_t hash = HashName(ending);
  t.EndingFilter[hash & (SymbolState::kEndingFilterSize - 1)] += change;
  if (ending.empty()) return;  // no name ends in nothing: a lookup never asks for it
  if (change > 0) ReserveEnding(t);
  if (t.LocalEndings.empty()) return;
  TLocalEnding& e = EndingSlot(t.LocalEndings, ending, hash);
  if (e.Name.empty()) {
    if (change <= 0) return;
    e.Name.assign(ending);
    e.Hash = hash;
    ++t.LocalEndingsUsed;
  }
  e.Count = e.Count + change > 0 ? e.Count + change : 0;
}

constexpr size_t kInitialSlots = 256;

// The record numbered record (TSymbol::Record, from 1).
inline TSymbol* RecordAt(const SymbolState& t, uint32_t record) {
  const size_t n = record - 1;
  return &t.SymbolBlocks[n / SymbolState::kSymbolBlock][n % SymbolState::kSymbolBlock];
}

inline TSymbolSlot& RecentSlot(SymbolState& t, uint32_t hash) { return t.Recent[hash % SymbolState::kRecentSlots]; }

// Starts loading the index's slot for hash, for a lookup a little later.
inline void PrefetchSlot(const SymbolState& t, uint32_t hash) {
  if (!t.Slots.empty()) __builtin_prefetch(&t.Slots[hash & (t.Slots.size() - 1)]);
}

// The symbol named key in the index; counts every name comparison in `comparisons`, the
// measure of lookup work. hash is HashName(key).
[[gnu::noinline]] TSymbol* IndexFind(SymbolState& t, std::string_view key, uint32_t hash) {
  if (t.Slots.empty()) return nullptr;
  const size_t mask = t.Slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TSymbolSlot slot = t.Slots[i];
    if (!slot.Record) return nullptr;
    if (slot.Hash != hash) continue;
    ++t.Comparisons;
    TSymbol* s = RecordAt(t, slot.Record);
    if (SameName(s->Name, key)) return s;
  }
}

// The symbol named key: the recent table first, then the index, whose find goes into the
// recent table.
[[gnu::always_inline]] inline TSymbol* LookupHashed(SymbolState& t, std::string_view key, uint32_t hash) {
  TSymbolSlot& recent = RecentSlot(t, hash);
  if (recent.Hash == hash && recent.Record) {
    ++t.Comparisons;
    TSymbol* s = RecordAt(t, recent.Record);
    if (SameName(s->Name, key)) return s;
  }
  TSymbol* s = IndexFind(t, key, hash);
  if (s) recent = TSymbolSlot{hash, s->Record};
  return s;
}

TSymbol* Lookup(SymbolState& t, std::string_view key) { return LookupHashed(t, key, HashName(key)); }

// Puts record in the first free slot from its hash's home; IndexReserve has made room.
void IndexPlace(SymbolState& t, uint32_t hash, uint32_t record) {
  const size_t mask = t.Slots.size() - 1;
  size_t i = hash & mask;
  while (t.Slots[i].Record) i = (i + 1) & mask;
  t.Slots[i] = TSymbolSlot{hash, record};
}

void IndexAdd(SymbolState& t, const TSymbol* s) { IndexPlace(t, s->Hash, s->Record); }

// Makes room for one more symbol: the slots double when more than half of them would be used.
void IndexReserve(SymbolState& t) {
  if (2 * (static_cast<size_t>(t.Count) + 1) <= t.Slots.size()) return;
  std::vector<TSymbolSlot> old(std::max(kInitialSlots, 2 * t.Slots.size()));
  old.swap(t.Slots);
  for (const TSymbolSlot& slot : old)
    if (slot.Record) IndexPlace(t, slot.Hash, slot.Record);
}

// Empties s's slot, then moves back each later symbol of the run whose home is not between
// the hole and itself, so that no probe meets an empty slot before its symbol.
void IndexRemove(SymbolState& t, TSymbol* s) {
  TSymbolSlot& recent = RecentSlot(t, s->Hash);
  if (recent.Record == s->Record) recent = TSymbolSlot{};
  if (t.Slots.empty()) return;
  const size_t mask = t.Slots.size() - 1;
  size_t hole = s->Hash & mask;
  while (t.Slots[hole].Record != s->Record) {
    if (!t.Slots[hole].Record) return;
    hole = (hole + 1) & mask;
  }
  for (size_t j = (hole + 1) & mask; t.Slots[j].Record; j = (j + 1) & mask) {
    const size_t home = t.Slots[j].Hash & mask;
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    t.Slots[hole] = t.Slots[j];
    hole = j;
  }
  t.Slots[hole] = TSymbolSlot{};
}

// Name order for the walks: an entry per symbol, sorted only when a walk needs it.
void OrderAdd(SymbolState& t, TSymbol* s) {
  s->Position = static_cast<uint32_t>(t.Ordered.size());
  t.Ordered.push_back(s);
}

// Drops the null entries, keeping the order of the rest; linear.
void OrderCompact(SymbolState& t) {
  if (t.RemovedCount == 0) return;
  size_t kept = 0, sortedKept = 0;
  for (size_t i = 0; i < t.Ordered.size(); ++i) {
    TSymbol* s = t.Ordered[i];
    if (!s) continue;
    if (i < t.SortedCount) ++sortedKept;
    s->Position = static_cast<uint32_t>(kept);
    t.Ordered[kept++] = s;
  }
  t.Ordered.resize(kept);
  t.SortedCount = sortedKept;
  t.RemovedCount = 0;
}

// A removed symbol's entry becomes null; the list is compacted once half of it is null, so
// that removals stay linear in all.
void OrderRemove(SymbolState& t, TSymbol* s) {
  t.Ordered[s->Position] = nullptr;
  t.RemovedCount += 1;
  if (2 * t.RemovedCount > t.Ordered.size()) OrderCompact(t);
}

// Entries by key, and by the whole name where keys are the same. A large part goes
// through a radix sort in place, the highest key byte first: its entries are put in
// buckets by that byte (a byte that every entry shares is passed over) and each bucket
// sorted by the next byte; a small bucket, or one whose keys are all the same, is sorted
// by comparing.
using TKeyedSymbol = std::pair<uint64_t, TSymbol*>;

void SortKeyedFrom(TKeyedSymbol* first, TKeyedSymbol* last, int byte) {
  constexpr ptrdiff_t kRadixFrom = 64;
  const ptrdiff_t n = last - first;
  if (n < kRadixFrom || byte < 0) {
    std::sort(first, last, [](const TKeyedSymbol& x, const TKeyedSymbol& y) {
      if (x.first != y.first) return x.first < y.first;
      return CompareNames(x.second->Name, y.second->Name) < 0;
    });
    return;
  }
  const int shift = 8 * byte;
  const auto digit = [shift](const TKeyedSymbol& e) { return static_cast<size_t>((e.first >> shift) & 0xFF); };
  std::array<ptrdiff_t, 256> count{};
  for (const TKeyedSymbol* e = first; e != last; ++e) ++count[digit(*e)];
  if (count[digit(*first)] == n) {
    SortKeyedFrom(first, last, byte - 1);
    return;
  }
  std::array<ptrdiff_t, 256> next{}, end{};
  ptrdiff_t sum = 0;
  for (size_t b = 0; b < 256; ++b) {
    next[b] = sum;
    sum += count[b];
    end[b] = sum;
  }
  // Each entry is moved to its bucket's next free place; the one found there moves on.
  for (size_t b = 0; b < 256; ++b) {
    while (next[b] < end[b]) {
      TKeyedSymbol e = first[next[b]];
      for (size_t d = digit(e); d != b; d = digit(e)) std::swap(e, first[next[d]++]);
      first[next[b]++] = e;
    }
  }
  ptrdiff_t start = 0;
  for (size_t b = 0; b < 256; ++b) {
    if (end[b] - start > 1) SortKeyedFrom(first + start, first + end[b], byte - 1);
    start = end[b];
  }
}

void SortKeyed(std::vector<TKeyedSymbol>& keyed) {
  if (!keyed.empty()) SortKeyedFrom(keyed.data(), keyed.data() + keyed.size(), 7);
}

// Puts every entry in ascending name order: the unsorted tail is sorted and merged into
// the sorted part. Names in the table are distinct, so the order is the same however
// the symbols came in.
void OrderSort(SymbolState& t) {
  OrderCompact(t);
  if (t.SortedCount == t.Ordered.size()) return;
  // The tail is sorted by the first eight bytes of each name as one big-endian number (a
  // shorter name padded with zero bytes, which no name contains, so that it comes first),
  // then by the whole name where those are the same.
  std::vector<std::pair<uint64_t, TSymbol*>> keyed;
  keyed.reserve(t.Ordered.size() - t.SortedCount);
  for (size_t i = t.SortedCount; i < t.Ordered.size(); ++i) {
    const std::string& name = t.Ordered[i]->Name;
    uint64_t key = 0;
    if (std::endian::native == std::endian::little) {
      // The name's bytes go into the low end in memory order; the swap puts its first byte
      // highest and the zero bytes of a short name lowest.
      std::memcpy(&key, name.data(), std::min(name.size(), sizeof key));
      key = __builtin_bswap64(key);
    } else {
      for (size_t j = 0; j < 8; ++j) key = (key << 8) | (j < name.size() ? static_cast<unsigned char>(name[j]) : 0u);
    }
    keyed.emplace_back(key, t.Ordered[i]);
  }
  SortKeyed(keyed);
  for (size_t i = 0; i < keyed.size(); ++i) t.Ordered[t.SortedCount + i] = keyed[i].second;
  const auto less = [](const TSymbol* x, const TSymbol* y) { return CompareNames(x->Name, y->Name) < 0; };
  std::inplace_merge(t.Ordered.begin(), t.Ordered.begin() + static_cast<std::ptrdiff_t>(t.SortedCount),
                     t.Ordered.end(), less);
  for (size_t i = 0; i < t.Ordered.size(); ++i) t.Ordered[i]->Position = static_cast<uint32_t>(i);
  t.SortedCount = t.Ordered.size();
}

// FreeSymbol without counting the name out of the local forms.
void FreeSymbolRecord(SymbolState& t, TSymbol* s) {
  for (TSymbolRef* r = s->References; r;) {
    TSymbolRef* next = r->Next;
    delete r;
    r = next;
  }
  t.FreeRecords.push_back(s);
}

void FreeSymbol(SymbolState& t, TSymbol* s) {
  if (HasLocalForm(s->Name)) CountLocalForm(t, s->Name, -1);
  FreeSymbolRecord(t, s);
}

// A record for a new symbol, reset to its defaults.
TSymbol* NewSymbolRecord(SymbolState& t) {
  if (!t.FreeRecords.empty()) {
    TSymbol* s = t.FreeRecords.back();
    t.FreeRecords.pop_back();
    const uint32_t record = s->Record;
    *s = TSymbol{};
    s->Record = record;
    return s;
  }
  if (t.BlockUsed == SymbolState::kSymbolBlock) {
    t.SymbolBlocks.push_back(std::make_unique<TSymbol[]>(SymbolState::kSymbolBlock));
    t.BlockUsed = 0;
  }
  TSymbol* s = &t.SymbolBlocks.back()[t.BlockUsed++];
  s->Record = static_cast<uint32_t>((t.SymbolBlocks.size() - 1) * SymbolState::kSymbolBlock + t.BlockUsed);
  return s;
}

// Removes, in one walk, every symbol for which drop holds, each from the index as it goes
// (the index of the rest is not touched, which a large table's cache would feel); linear
// in the size of the table.
// countEach false: the caller counts the local forms left afterwards (RecountLocalForms).
template <typename Predicate>
void RemoveWhere(Assembly& a, Predicate drop, bool countEach = true) {
  SymbolState& t = a.symbols;
  size_t dropped = 0;
  for (TSymbol*& s : t.Ordered) {
    if (s && drop(*s)) {
      IndexRemove(t, s);
      if (countEach)
        FreeSymbol(t, s);
      else
        FreeSymbolRecord(t, s);
      s = nullptr;
      ++dropped;
    }
  }
  t.Count -= static_cast<int32_t>(dropped);
  t.RemovedCount += dropped;
  if (2 * t.RemovedCount > t.Ordered.size()) OrderCompact(t);
}

bool IsStandardSectionName(std::string_view name) {
  return name == ".text" || name == ".idata" || name == ".udata" || name == ".udata_shared";
}

// A label's address: the word address on the word-addressed cores.
int32_t LabelAddress(const Assembly& a) {
  if (a.target.AddressesPerWord == 1) return static_cast<int32_t>(static_cast<uint32_t>(a.target.LocationCounter) >> 1);
  return a.target.LocationCounter;
}

// One entry per line: a later use on the same line adds nothing.
void AddReferenceEntry(Assembly& a, TSymbol& symbol, char mark) {
  TSymbol* s = &symbol;
  const TReferenceKey key{s->Serial, a.cursor.ListFileNumber, a.cursor.ListLineNumber};
  if (!a.symbols.ReferenceKeys.insert(key).second) return;  // this line already has its entry
  auto* r = new TSymbolRef;
  r->FileNumber = a.cursor.ListFileNumber;
  r->Mark = mark;
  r->Line = a.cursor.ListLineNumber;
  if (s->LastReference)
    s->LastReference->Next = r;
  else
    s->References = r;
  s->LastReference = r;
}

// Most runs want no entries: the test is made before any call.
inline void AddReference(Assembly& a, TSymbol& symbol, char mark) {
  if (ReferencesWanted(a)) AddReferenceEntry(a, symbol, mark);
}

// The kinds of symbol that the second pass starts with.
bool KeptForPass2(uint8_t kind) {
  return kind == skAddress || kind == skConstant || kind == skExternal || kind == skSection;
}

// The symbol at SymbolState::NextDefinition when it is named key (hash is HashName(key)).
TSymbol* PredictedDefinition(SymbolState& t, std::string_view key, uint32_t hash) {
  if (t.NextDefinition >= t.Ordered.size()) return nullptr;
  TSymbol* s = t.Ordered[t.NextDefinition];
  if (!s || s->Hash != hash) return nullptr;
  ++t.Comparisons;
  return SameName(s->Name, key) ? s : nullptr;
}

// A name that a qualified name cut to kMaxName leaves whole at its end (it starts with no
// digit, so the qualifier's digits end before it); such a name is its own key.
bool IsWholeEnding(std::string_view name) {
  return !name.empty() && !(name[0] >= '0' && name[0] <= '9') && name.size() + 11 <= static_cast<size_t>(kMaxName);
}

// Whether no local form ends in the whole-ending name (hash is HashName(name)): then neither
// of its qualified names is in the table.
bool NoLocalEndsIn(const SymbolState& t, std::string_view name, uint32_t hash) {
  return t.EndingFilter[hash & (SymbolState::kEndingFilterSize - 1)] == 0 || LocalEndingCount(t, name, hash) <= 0;
}

// Whether FindSymbol looks key (at most kMaxName characters) up as it stands and nothing
// else. hash is HashName(key).
bool FindsOnlyExact(const SymbolState& t, std::string_view key, uint32_t hash) {
  return t.LocalForms == 0 || (IsWholeEnding(key) && NoLocalEndsIn(t, key, hash));
}

// FindSymbol for a name that may be a local form's ending: the name qualified by the
// running expansion, then by the top level, then the name itself. The symbol found is named
// by the form that found it.
TSymbol* FindQualified(Assembly& a, std::string_view name) {
  const SymbolState::TExpansionPrefix topPrefix;  // expansion 0, the top level
  const int depth = a.expansion.MacroDepth;
  if (depth > 0) {
    QualifiedName local(depth <= kMaxMacroDepth ? a.symbols.ExpansionPrefixes[depth] : topPrefix, name);
    if (TSymbol* s = Lookup(a.symbols, local.View())) return s;
  }
  if (a.symbols.TopLevelForms > 0) {
    QualifiedName topLevel(topPrefix, name);
    if (TSymbol* s = Lookup(a.symbols, topLevel.View())) return s;
  }
  return Lookup(a.symbols, CutName(name));
}

}  // namespace

// Cross-reference entries are kept in pass 2, for a cross-reference file or a run's results.
bool ReferencesWanted(const Assembly& a) {
  return !a.FirstPass && (!a.options.XrefFileName.empty() || a.results);
}

TSymbol* FindSymbolExact(Assembly& a, std::string_view name) {
  return Lookup(a.symbols, CutName(name));
}

TSymbol* FindSymbol(Assembly& a, std::string_view name) {
  SymbolState& t = a.symbols;
  if (t.LocalForms == 0) return FindSymbolExact(a, name);  // nothing local to find
  if (IsWholeEnding(name)) {
    const uint32_t hash = HashName(name);
    if (NoLocalEndsIn(t, name, hash)) return LookupHashed(t, name, hash);
  }
  return FindQualified(a, name);
}

int32_t ExpansionId(const Assembly& a, int depth) {
  if (depth < 0 || depth > kMaxMacroDepth) return 0;
  return a.symbols.ExpansionIds[depth];
}

void SetExpansionId(Assembly& a, int depth, int32_t id) {
  if (depth < 0 || depth > kMaxMacroDepth) return;
  const int32_t last = a.symbols.ExpansionIds[depth];
  a.symbols.ExpansionIds[depth] = id;
  SymbolState::TExpansionPrefix& prefix = a.symbols.ExpansionPrefixes[depth];
  if (last >= 0 && int64_t{id} == int64_t{last} + 1) {
    // The next number at this depth, as a run of calls gives it: the digits counted on by
    // one in place, carrying over the nines.
    char* digits = prefix.Text + 1;
    size_t k = prefix.Size - 1u;
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k > 0) {
      ++digits[k - 1];
      return;
    }
    if (prefix.Size < sizeof prefix.Text) {  // all nines: one digit more
      digits[0] = '1';
      digits[prefix.Size - 1u] = '0';
      ++prefix.Size;
      return;
    }
  }
  const char* end = std::to_chars(prefix.Text + 1, prefix.Text + sizeof prefix.Text, id).ptr;
  prefix.Size = static_cast<uint8_t>(end - prefix.Text);
}

// DefineSymbol; nameValid: the caller knows name to be a valid label.
// Not inlined into its two callers, which keeps DefineSymbol's code as it was.
[[gnu::noinline]] static void DefineSymbolAs(Assembly& a, std::string_view name, TSymbolKind kind, int32_t value,
                                             bool nameValid) {
  SymbolState& t = a.symbols;
  const std::string_view cut = CutName(name);
  const uint32_t hash = HashName(cut);
  // A second pass most often defines the symbol that follows the last one defined; any
  // other name has its index slot loaded while the name is checked.
  const bool exact = FindsOnlyExact(t, cut, hash);
  TSymbol* predicted = exact ? PredictedDefinition(t, cut, hash) : nullptr;
  if (exact && !predicted) PrefetchSlot(t, hash);
  const bool strict = kind != skDefineWithParams && kind != skDefine;
  if (!nameValid && !IsValidLabel(a, name, strict) && !(kind == skSection && IsStandardSectionName(name))) {
    ReportError(a, TError::e121IllegalLabel, name);
    return;
  }
  // The name as it stands, or the name of the symbol a macro-local lookup found for it (the
  // form that found it).
  std::string_view key = cut;
  TSymbol* node = nullptr;
  if (!exact) {
    node = FindQualified(a, cut);
    if (node) key = node->Name;
  } else if (predicted) {
    node = predicted;
  } else {
    node = LookupHashed(t, key, hash);
  }
  TSymbol* defined = node;

  // Object mode: pass 1 gives labels and externals their object-file entries; a section
  // name takes the entry its section directive wrote for the current section. Pass 2
  // refuses a label outside every section.
  const TSection* section = a.options.ObjectMode ? CurrentSectionRecord(a) : nullptr;  // read in object mode only
  const int32_t sectionNumber = section ? section->Number : 0;
  int32_t objectSymbol = 0;
  const bool objectKind = kind == skAddress || kind == skExternal || kind == skSection;
  if (a.options.ObjectMode) {
    if (a.FirstPass && kind == skSection)
      objectSymbol = section ? section->SymbolIndex : 0;
    else if (a.FirstPass && objectKind && !(a.expr.SectionOperandContext && node))
      objectSymbol = NewObjectSymbol(a, key, kind, value);
    if (!a.FirstPass && kind == skAddress && !section) ReportError(a, TError::e150LabelOutsideSection);
  }

  if (node) {
    const uint8_t c = node->Kind;
    const auto cannotRedefine = [&] {
      ReportError(a, TError::e115DuplicateLabel, "\"" + std::string(key) + "\" or redefining symbol that cannot be redefined");
    };
    if (c == skExternal && kind != skExternal) {
      // An external stays one, also for GLOBAL.
      cannotRedefine();
    } else if (kind == skGlobal) {
      // An address label is made global by the object writer; anything else cannot be.
      // GLOBAL redefines nothing, so its value is not compared with a constant's.
      if (c == skAddress)
        MakeObjectSymbolGlobal(a, node->ObjectSymbol);
      else
        ReportError(a, TError::e156NotAnAddressLabel, name);
    } else if (c == skConstant && value != node->Value) {
      cannotRedefine();
    } else if (c == skAddress) {
      // Kind and value stay; pass 2 defines every label again at the same address.
      if (value != node->Value && !(kind == skLocal && value == 0)) ReportError(a, TError::e116LabelMovedInPass2, key);
    } else {
      // A LOCAL name becoming a label takes the label's object-file entry and section
      // (pass 1 made them just now).
      if (c == skLocal && kind == skAddress && a.options.ObjectMode && a.FirstPass) {
        node->ObjectSymbol = objectSymbol;
        node->SectionId = sectionNumber;
      }
      node->Kind = kind;
      node->Value = value;
    }
  } else if (kind == skGlobal) {
    ReportError(a, TError::e113UndefinedSymbol, name);
  } else {
    TSymbol* s = NewSymbolRecord(t);
    s->Name = key;
    s->Kind = kind;
    s->Value = value;
    s->Serial = t.NextSerial++;
    s->Hash = hash;  // key is cut as name was
    if (a.options.ObjectMode && a.FirstPass && objectKind) {
      s->SectionId = sectionNumber;
      s->ObjectSymbol = objectSymbol;
    }
    OrderAdd(t, s);
    IndexReserve(t);
    IndexAdd(t, s);
    t.Count += 1;
    if (HasLocalForm(key)) CountLocalForm(t, key, 1);
    defined = s;
  }
  if (defined) {
    // Its name is key. The next definition is expected after it when it keeps its place in
    // the second pass (the purge before it removes the other kinds); a use soon after finds
    // it in the recent table.
    if (KeptForPass2(defined->Kind)) t.NextDefinition = defined->Position + 1;
    RecentSlot(t, defined->Hash) = TSymbolSlot{defined->Hash, defined->Record};
    AddReference(a, *defined, kDefinitionMark);
  }
}

void DefineSymbol(Assembly& a, std::string_view name, TSymbolKind kind, int32_t value) {
  DefineSymbolAs(a, name, kind, value, false);
}

void DefineLocalForm(Assembly& a, std::string_view name, int32_t value) {
  DefineSymbolAs(a, name, skLocal, value, true);
}

void DefineLabelHere(Assembly& a, std::string_view name) {
  DefineSymbol(a, name, skAddress, LabelAddress(a));
}

int32_t SymbolValue(Assembly& a, std::string_view name) {
  TSymbol* s = UseSymbol(a, name);
  return s ? s->Value : 0;
}

TSymbol* UseSymbol(Assembly& a, std::string_view name) {
  TSymbol* s = FindSymbol(a, name);
  if (!s) {
    ReportError(a, TError::e113UndefinedSymbol, name);
    return nullptr;
  }
  AddReference(a, *s, kUseMark);
  return s;
}

TSymbol* UseSymbolHashed(Assembly& a, std::string_view key, uint32_t hash, std::string& scratch) {
  // The recent table has been asked: the index is, and its find goes there.
  TSymbol* s = IndexFind(a.symbols, key, hash);
  if (s) RecentSlot(a.symbols, hash) = TSymbolSlot{hash, s->Record};
  if (!s) {
    scratch.assign(key);
    ReportError(a, TError::e113UndefinedSymbol, scratch);
    return nullptr;
  }
  if (!a.FirstPass) AddReference(a, *s, kUseMark);  // pass 1 records no references
  return s;
}

void RecordSymbolUse(Assembly& a, TSymbol& symbol) { AddReference(a, symbol, kUseMark); }

TSymbolKind SymbolKind(Assembly& a, std::string_view name) {
  TSymbol* s = FindSymbol(a, name);
  return s ? s->Kind : skUndefined;
}

void SymbolPlacement(Assembly& a, std::string_view name, int32_t& sectionId, int32_t& objectSymbol) {
  if (TSymbol* s = FindSymbol(a, name)) {
    sectionId = s->SectionId;
    objectSymbol = s->ObjectSymbol;
  } else {
    sectionId = -1;
    objectSymbol = -1;
  }
}

bool IsSymbolDefined(Assembly& a, std::string_view name) {
  RecordReference(a, name, kUseMark);
  return FindSymbolExact(a, name) != nullptr;
}

void DeleteSymbol(Assembly& a, std::string_view name) {
  TSymbol* removed = FindSymbol(a, CutName(name));
  if (!removed) return;
  IndexRemove(a.symbols, removed);
  OrderRemove(a.symbols, removed);
  FreeSymbol(a.symbols, removed);
  a.symbols.Count -= 1;
}

void PurgeForPass2(Assembly& a) {
  RemoveWhere(a, [](const TSymbol& s) { return !KeptForPass2(s.Kind); });
}

// A name starts with "_" + the decimal form of some n in 0..ExpansionCounter exactly when
// its first digit is at most ExpansionCounter: longer digit prefixes give larger numbers.
// Most or all of the local forms go at once: they are counted again from those left rather
// than out one by one.
void PurgeLocalLabels(Assembly& a) {
  const int32_t last = a.expansion.ExpansionCounter;
  SymbolState& t = a.symbols;
  if (last < 0 || t.LocalForms == 0) return;  // no name has the form
  RemoveWhere(
      a,
      [last](const TSymbol& s) {
        return s.Name.size() >= 2 && s.Name[0] == '_' && s.Name[1] >= '0' && s.Name[1] <= '9' &&
               s.Name[1] - '0' <= last;
      },
      false);
  t.LocalForms = 0;
  t.TopLevelForms = 0;
  t.LocalEndings.clear();
  t.LocalEndingsUsed = 0;
  t.EndingFilter.fill(0);
  for (const TSymbol* s : t.Ordered)
    if (s && HasLocalForm(s->Name)) CountLocalForm(t, s->Name, 1);
}

bool QualifyLocalLabels(Assembly& a, std::string& text) {
  const int depth = a.expansion.MacroDepth - 1;
  const int32_t expansion = ExpansionId(a, depth);
  const bool references = ReferencesWanted(a);
  // With no local form in the table no word is qualified; the words are only recorded. A
  // call from the top level qualifies words only by the top level's forms.
  if (expansion >= 0 && (a.symbols.LocalForms == 0 || (expansion == 0 && a.symbols.TopLevelForms == 0)) &&
      !references)
    return false;
  // "_" and the calling expansion's digits (a depth out of range is the top level's).
  const SymbolState::TExpansionPrefix topPrefix;
  const SymbolState::TExpansionPrefix& prefix =
      depth >= 0 && depth <= kMaxMacroDepth ? a.symbols.ExpansionPrefixes[depth] : topPrefix;
  bool changed = false;
  size_t i = 0;  // 0-based
  while (i < text.size()) {
    const char c = text[i];
    if (!IsLabelStart(c)) {
      if (c == '"' || c == '\'') i = static_cast<size_t>(FindClosingQuote(text, static_cast<int>(i) + 1)) - 1;
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && IsLabelChar(text[end])) ++end;
    const std::string_view word = std::string_view(text).substr(i, end - i);
    // A local form is there only when one ends in the word (a name cut to kMaxName aside).
    const bool whole = prefix.Size + word.size() <= static_cast<size_t>(kMaxName);
    const bool possible = expansion < 0 || (a.symbols.LocalForms > 0 &&
                          (!whole || !NoLocalEndsIn(a.symbols, word, HashName(word))));
    if (possible && Lookup(a.symbols, QualifiedName(prefix, word).View())) {
      // The whole qualified word goes into the text; lookups cut it to kMaxName themselves.
      std::string qualified = "_";
      qualified += IntToDecimal(expansion);
      qualified += word;
      RecordReference(a, qualified, kUseMark);
      text.replace(i, word.size(), qualified);
      changed = true;
      if (text.size() > static_cast<size_t>(kMaxLine)) {
        ReportError(a, TError::e148ExpandedLineTooLong);
        text.resize(kMaxLine);
      }
      i += qualified.size();
    } else {
      if (references) RecordReference(a, word, kUseMark);
      i = end;
    }
  }
  return changed;
}

void RecordReference(Assembly& a, std::string_view name, char mark) {
  if (!ReferencesWanted(a)) return;
  if (TSymbol* s = FindSymbolExact(a, name)) AddReference(a, *s, mark);
}

void ForEachSymbol(Assembly& a, const std::function<void(TSymbol&)>& action) {
  OrderSort(a.symbols);
  const std::vector<TSymbol*>& ordered = a.symbols.Ordered;
  for (size_t i = 0, n = ordered.size(); i < n; ++i) action(*ordered[i]);
}

const std::vector<TSymbol*>& SymbolsInOrder(Assembly& a) {
  OrderSort(a.symbols);
  return a.symbols.Ordered;
}

void FreeSymbolTable(Assembly& a) {
  SymbolState& t = a.symbols;
  for (TSymbol* s : t.Ordered)
    if (s) FreeSymbol(t, s);
  t.Ordered.clear();
  t.SortedCount = 0;
  t.RemovedCount = 0;
  t.FreeRecords.clear();
  t.SymbolBlocks.clear();
  t.BlockUsed = SymbolState::kSymbolBlock;
  t.Count = 0;
  t.Slots.clear();
  t.Recent.fill(TSymbolSlot{});
  t.NextDefinition = 0;
  t.ReferenceKeys.clear();
  t.LocalForms = 0;
  t.TopLevelForms = 0;
  t.LocalEndings.clear();
  t.LocalEndingsUsed = 0;
  t.EndingFilter.fill(0);
}

}  // namespace korax
