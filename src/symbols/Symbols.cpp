// The symbol table: an AVL tree of symbols ordered by name in byte order, each with its
// list of cross-reference entries; macro-local lookup; the listing's symbol-table section.
#include "symbols/Symbols.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "Assembly.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ToolBox.h"

namespace korax {

namespace {

std::string_view CutName(std::string_view name) {
  return name.substr(0, std::min(name.size(), static_cast<size_t>(kMaxName)));
}

// "_" + the decimal expansion number + name, cut to kMaxName characters, built without
// allocating since every symbol use in an operand may ask for it twice.
class QualifiedName {
 public:
  QualifiedName(int32_t expansion, std::string_view name) {
    char digits[12];
    auto end = std::to_chars(digits, digits + sizeof digits, expansion).ptr;
    Append("_");
    Append(std::string_view(digits, static_cast<size_t>(end - digits)));
    Append(name);
  }
  std::string_view View() const { return std::string_view(text_, length_); }

 private:
  void Append(std::string_view part) {
    size_t n = std::min(part.size(), sizeof text_ - length_);
    std::copy_n(part.data(), n, text_ + length_);
    length_ += n;
  }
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

// The part of a local-form name after the "_" and its digits.
std::string_view LocalEnding(std::string_view name) {
  size_t i = 1;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  return name.substr(i);
}

void CountLocalForm(SymbolState& t, std::string_view name, int32_t change) {
  t.LocalForms += change;
  const std::string_view ending = LocalEnding(name);
  auto it = t.LocalEndings.find(ending);
  if (it == t.LocalEndings.end()) it = t.LocalEndings.emplace(std::string(ending), 0).first;
  it->second += change;
  if (it->second <= 0) t.LocalEndings.erase(it);
}

// The bytes of the name eight at a time, then the rest: a short name costs one multiply.
inline uint32_t HashName(std::string_view name) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const size_t n = name.size();
  uint64_t h = uint64_t{n} * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, name.data() + i, sizeof eight);
    h = (h ^ eight) * kMultiplier;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  for (; i < n; ++i) tail = (tail << 8) | static_cast<unsigned char>(name[i]);
  h = (h ^ tail) * kMultiplier;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

constexpr size_t kInitialSlots = 256;

// Counts every name comparison in `comparisons`, the measure of lookup work.
TSymbol* Lookup(SymbolState& t, std::string_view key) {
  if (t.Slots.empty()) return nullptr;
  const uint32_t hash = HashName(key);
  const size_t mask = t.Slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TSymbolSlot& slot = t.Slots[i];
    if (!slot.Symbol) return nullptr;
    if (slot.Hash != hash) continue;
    ++t.Comparisons;
    const std::string& name = slot.Symbol->Name;
    if (name.size() == key.size() && std::memcmp(name.data(), key.data(), key.size()) == 0) return slot.Symbol;
  }
}

// Puts s in the first free slot from its hash's home; IndexReserve has made room.
void IndexPlace(SymbolState& t, uint32_t hash, TSymbol* s) {
  const size_t mask = t.Slots.size() - 1;
  size_t i = hash & mask;
  while (t.Slots[i].Symbol) i = (i + 1) & mask;
  t.Slots[i] = TSymbolSlot{hash, s};
}

void IndexAdd(SymbolState& t, TSymbol* s) { IndexPlace(t, s->Hash, s); }

// Makes room for one more symbol: the slots double when more than half of them would be used.
void IndexReserve(SymbolState& t) {
  if (2 * (static_cast<size_t>(t.Count) + 1) <= t.Slots.size()) return;
  std::vector<TSymbolSlot> old(std::max(kInitialSlots, 2 * t.Slots.size()));
  old.swap(t.Slots);
  for (const TSymbolSlot& slot : old)
    if (slot.Symbol) IndexPlace(t, slot.Hash, slot.Symbol);
}

// Empties s's slot, then moves back each later symbol of the run whose home is not between
// the hole and itself, so that no probe meets an empty slot before its symbol.
void IndexRemove(SymbolState& t, TSymbol* s) {
  if (t.Slots.empty()) return;
  const size_t mask = t.Slots.size() - 1;
  size_t hole = s->Hash & mask;
  while (t.Slots[hole].Symbol != s) {
    if (!t.Slots[hole].Symbol) return;
    hole = (hole + 1) & mask;
  }
  for (size_t j = (hole + 1) & mask; t.Slots[j].Symbol; j = (j + 1) & mask) {
    const size_t home = t.Slots[j].Hash & mask;
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    t.Slots[hole] = t.Slots[j];
    hole = j;
  }
  t.Slots[hole] = TSymbolSlot{};
}

// Rotations keep Balance = height(Right) - height(Left) correct for any balances.
void RotateLeft(TSymbol*& p) {
  TSymbol* r = p->Right;
  p->Right = r->Left;
  r->Left = p;
  p->Balance = static_cast<int8_t>(p->Balance - 1 - std::max<int>(r->Balance, 0));
  r->Balance = static_cast<int8_t>(r->Balance - 1 + std::min<int>(p->Balance, 0));
  p = r;
}

void RotateRight(TSymbol*& p) {
  TSymbol* l = p->Left;
  p->Left = l->Right;
  l->Right = p;
  p->Balance = static_cast<int8_t>(p->Balance + 1 - std::min<int>(l->Balance, 0));
  l->Balance = static_cast<int8_t>(l->Balance + 1 + std::max<int>(p->Balance, 0));
  p = l;
}

// Restores a node whose Balance reached -2 or +2.
void Rebalance(TSymbol*& p) {
  if (p->Balance < -1) {
    if (p->Left->Balance > 0) RotateLeft(p->Left);
    RotateRight(p);
  } else if (p->Balance > 1) {
    if (p->Right->Balance < 0) RotateRight(p->Right);
    RotateLeft(p);
  }
}

// Inserts s (its name not yet in the tree); returns whether the subtree grew.
bool Insert(TSymbol*& p, TSymbol* s) {
  if (!p) {
    p = s;
    return true;
  }
  if (CompareNames(s->Name, p->Name) < 0) {
    if (!Insert(p->Left, s)) return false;
    p->Balance = static_cast<int8_t>(p->Balance - 1);
  } else {
    if (!Insert(p->Right, s)) return false;
    p->Balance = static_cast<int8_t>(p->Balance + 1);
  }
  if (p->Balance == 0) return false;
  if (p->Balance == -1 || p->Balance == 1) return true;
  Rebalance(p);  // after an insertion this restores the previous height
  return false;
}

// After the left subtree of p became lower; returns whether p's subtree became lower.
bool LeftShrunk(TSymbol*& p) {
  p->Balance = static_cast<int8_t>(p->Balance + 1);
  if (p->Balance == 1) return false;
  if (p->Balance == 0) return true;
  int rightBalance = p->Right->Balance;
  Rebalance(p);
  return rightBalance != 0;
}

bool RightShrunk(TSymbol*& p) {
  p->Balance = static_cast<int8_t>(p->Balance - 1);
  if (p->Balance == -1) return false;
  if (p->Balance == 0) return true;
  int leftBalance = p->Left->Balance;
  Rebalance(p);
  return leftBalance != 0;
}

// Detaches the leftmost node of p into out; returns whether p's subtree became lower.
bool DetachMin(TSymbol*& p, TSymbol*& out) {
  if (!p->Left) {
    out = p;
    p = p->Right;
    return true;
  }
  return DetachMin(p->Left, out) && LeftShrunk(p);
}

// Detaches the node named key into out (null when there is none); returns whether the
// subtree became lower.
bool Detach(TSymbol*& p, std::string_view key, TSymbol*& out) {
  if (!p) return false;
  int c = CompareNames(key, p->Name);
  if (c < 0) return Detach(p->Left, key, out) && LeftShrunk(p);
  if (c > 0) return Detach(p->Right, key, out) && RightShrunk(p);
  out = p;
  if (!p->Left || !p->Right) {
    p = p->Left ? p->Left : p->Right;
    return true;
  }
  TSymbol* successor = nullptr;
  bool shrunk = DetachMin(p->Right, successor);
  successor->Left = p->Left;
  successor->Right = p->Right;
  successor->Balance = p->Balance;
  p = successor;
  return shrunk && RightShrunk(p);
}

void FreeSymbol(SymbolState& t, TSymbol* s) {
  if (HasLocalForm(s->Name)) CountLocalForm(t, s->Name, -1);
  for (TSymbolRef* r = s->References; r;) {
    TSymbolRef* next = r->Next;
    delete r;
    r = next;
  }
  delete s;
}

// The symbols in ascending name order.
std::vector<TSymbol*> InOrder(TSymbol* root, size_t count) {
  std::vector<TSymbol*> out, stack;
  out.reserve(count);
  for (TSymbol* p = root; p || !stack.empty();) {
    if (p) {
      stack.push_back(p);
      p = p->Left;
    } else {
      p = stack.back();
      stack.pop_back();
      out.push_back(p);
      p = p->Right;
    }
  }
  return out;
}

// A balanced tree of v[lo, hi), already in ascending order.
TSymbol* Build(const std::vector<TSymbol*>& v, size_t lo, size_t hi, int& height) {
  if (lo >= hi) {
    height = 0;
    return nullptr;
  }
  size_t mid = lo + (hi - lo) / 2;
  int leftHeight = 0, rightHeight = 0;
  TSymbol* s = v[mid];
  s->Left = Build(v, lo, mid, leftHeight);
  s->Right = Build(v, mid + 1, hi, rightHeight);
  s->Balance = static_cast<int8_t>(rightHeight - leftHeight);
  height = 1 + std::max(leftHeight, rightHeight);
  return s;
}

// Removes, in one walk, every symbol for which drop holds, and rebuilds the tree from
// the rest; linear in the size of the table.
template <typename Predicate>
void RemoveWhere(Assembly& a, Predicate drop) {
  SymbolState& t = a.symbols;
  std::vector<TSymbol*> all = InOrder(t.Root, static_cast<size_t>(t.Count));
  std::vector<TSymbol*> kept;
  kept.reserve(all.size());
  for (TSymbol* s : all) {
    if (drop(*s))
      FreeSymbol(t, s);
    else
      kept.push_back(s);
  }
  int height = 0;
  t.Root = Build(kept, 0, kept.size(), height);
  t.Count = static_cast<int32_t>(kept.size());
  std::fill(t.Slots.begin(), t.Slots.end(), TSymbolSlot{});
  for (TSymbol* s : kept) IndexAdd(t, s);
}

bool IsStandardSectionName(std::string_view name) {
  return name == ".text" || name == ".idata" || name == ".udata" || name == ".udata_shared";
}

// A label's address: the word address on the word-addressed cores.
int32_t LabelAddress(const Assembly& a) {
  if (a.target.AddressesPerWord == 1) return static_cast<int32_t>(static_cast<uint32_t>(a.target.LocationCounter) >> 1);
  return a.target.LocationCounter;
}

// Cross-reference entries are kept in pass 2, for a cross-reference file or a run's results.
bool ReferencesWanted(const Assembly& a) {
  return !a.FirstPass && (!a.options.XrefFileName.empty() || a.results);
}

// The number of decimal digits of n (n >= 0).
size_t Digits(int32_t n) {
  size_t d = 1;
  for (; n >= 10; n /= 10) ++d;
  return d;
}

// One entry per line: a later use on the same line adds nothing.
void AddReference(Assembly& a, TSymbol& symbol, char mark) {
  if (!ReferencesWanted(a)) return;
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

}  // namespace

TSymbol* FindSymbolExact(Assembly& a, std::string_view name) {
  return Lookup(a.symbols, CutName(name));
}

TSymbol* FindSymbol(Assembly& a, std::string& name) {
  if (a.symbols.LocalForms == 0) return FindSymbolExact(a, name);  // nothing local to find
  // A qualified name that the cut leaves whole ends in the name itself (which starts with
  // no digit): when no local form ends so, neither qualified name is there.
  const bool whole = !name.empty() && !(name[0] >= '0' && name[0] <= '9') &&
                     name.size() + 11 <= static_cast<size_t>(kMaxName);
  if (whole && a.symbols.LocalEndings.find(std::string_view(name)) == a.symbols.LocalEndings.end())
    return FindSymbolExact(a, name);
  if (a.expansion.MacroDepth > 0) {
    QualifiedName local(ExpansionId(a, a.expansion.MacroDepth), name);
    if (TSymbol* s = Lookup(a.symbols, local.View())) {
      name.assign(local.View());
      return s;
    }
  }
  QualifiedName topLevel(0, name);
  if (TSymbol* s = Lookup(a.symbols, topLevel.View())) {
    name.assign(topLevel.View());
    return s;
  }
  return FindSymbolExact(a, name);
}

int32_t ExpansionId(const Assembly& a, int depth) {
  if (depth < 0 || depth > kMaxMacroDepth) return 0;
  return a.symbols.ExpansionIds[depth];
}

void SetExpansionId(Assembly& a, int depth, int32_t id) {
  if (depth >= 0 && depth <= kMaxMacroDepth) a.symbols.ExpansionIds[depth] = id;
}

void DefineSymbol(Assembly& a, std::string_view name, TSymbolKind kind, int32_t value) {
  const bool strict = kind != skDefineWithParams && kind != skDefine;
  if (!IsValidLabel(a, name, strict) && !(kind == skSection && IsStandardSectionName(name))) {
    ReportError(a, TError::e121IllegalLabel, name);
    return;
  }
  std::string key(CutName(name));
  TSymbol* node = FindSymbol(a, key);

  // Object mode: pass 1 gives labels and externals their object-file entries; a section
  // name takes the entry its section directive wrote for the current section. Pass 2
  // refuses a label outside every section.
  const TSection* section = CurrentSectionRecord(a);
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
      ReportError(a, TError::e115DuplicateLabel, "\"" + key + "\" or redefining symbol that cannot be redefined");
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
    auto* s = new TSymbol;
    s->Name = key;
    s->Kind = kind;
    s->Value = value;
    s->Serial = a.symbols.NextSerial++;
    s->Hash = HashName(key);
    if (a.options.ObjectMode && a.FirstPass && objectKind) {
      s->SectionId = sectionNumber;
      s->ObjectSymbol = objectSymbol;
    }
    Insert(a.symbols.Root, s);
    IndexReserve(a.symbols);
    IndexAdd(a.symbols, s);
    a.symbols.Count += 1;
    if (HasLocalForm(key)) CountLocalForm(a.symbols, key, 1);
  }
  RecordReference(a, key, kDefinitionMark);
}

void DefineLabelHere(Assembly& a, std::string_view name) {
  DefineSymbol(a, name, skAddress, LabelAddress(a));
}

int32_t SymbolValue(Assembly& a, std::string& name) {
  TSymbol* s = UseSymbol(a, name);
  return s ? s->Value : 0;
}

TSymbol* UseSymbol(Assembly& a, std::string& name) {
  TSymbol* s = FindSymbol(a, name);
  if (!s) {
    ReportError(a, TError::e113UndefinedSymbol, name);
    return nullptr;
  }
  AddReference(a, *s, kUseMark);
  return s;
}

TSymbol* UseSymbolUnqualified(Assembly& a, std::string_view name, std::string& scratch) {
  TSymbol* s = FindSymbolExact(a, name);
  if (!s) {
    scratch.assign(CutName(name));
    ReportError(a, TError::e113UndefinedSymbol, scratch);
    return nullptr;
  }
  if (!a.FirstPass) AddReference(a, *s, kUseMark);  // pass 1 records no references
  return s;
}

TSymbolKind SymbolKind(Assembly& a, std::string_view name) {
  std::string copy(name);
  TSymbol* s = FindSymbol(a, copy);
  return s ? s->Kind : skUndefined;
}

void SymbolPlacement(Assembly& a, std::string& name, int32_t& sectionId, int32_t& objectSymbol) {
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
  std::string key(CutName(name));
  if (!FindSymbol(a, key)) return;
  TSymbol* removed = nullptr;
  Detach(a.symbols.Root, key, removed);
  if (removed) {
    IndexRemove(a.symbols, removed);
    FreeSymbol(a.symbols, removed);
    a.symbols.Count -= 1;
  }
}

void PurgeForPass2(Assembly& a) {
  RemoveWhere(a, [](const TSymbol& s) {
    return s.Kind != skAddress && s.Kind != skConstant && s.Kind != skExternal && s.Kind != skSection;
  });
}

// A name starts with "_" + the decimal form of some n in 0..ExpansionCounter exactly when
// its first digit is at most ExpansionCounter: longer digit prefixes give larger numbers.
void PurgeLocalLabels(Assembly& a) {
  const int32_t last = a.expansion.ExpansionCounter;
  if (last < 0) return;
  RemoveWhere(a, [last](const TSymbol& s) {
    return s.Name.size() >= 2 && s.Name[0] == '_' && s.Name[1] >= '0' && s.Name[1] <= '9' &&
           s.Name[1] - '0' <= last;
  });
}

void QualifyLocalLabels(Assembly& a, std::string& text) {
  const int32_t expansion = ExpansionId(a, a.expansion.MacroDepth - 1);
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
    const QualifiedName cut(expansion, word);
    const bool whole = cut.View().size() == word.size() + 1 + Digits(expansion);
    const bool possible = expansion < 0 || (a.symbols.LocalForms > 0 &&
                          (!whole || a.symbols.LocalEndings.find(word) != a.symbols.LocalEndings.end()));
    if (possible && Lookup(a.symbols, cut.View())) {
      // The whole qualified word goes into the text; lookups cut it to kMaxName themselves.
      std::string qualified = "_";
      qualified += IntToDecimal(expansion);
      qualified += word;
      RecordReference(a, qualified, kUseMark);
      text.replace(i, word.size(), qualified);
      if (text.size() > static_cast<size_t>(kMaxLine)) {
        ReportError(a, TError::e148ExpandedLineTooLong);
        text.resize(kMaxLine);
      }
      i += qualified.size();
    } else {
      RecordReference(a, word, kUseMark);
      i = end;
    }
  }
}

void RecordReference(Assembly& a, std::string_view name, char mark) {
  if (!ReferencesWanted(a)) return;
  if (TSymbol* s = FindSymbolExact(a, name)) AddReference(a, *s, mark);
}

void ForEachSymbol(Assembly& a, const std::function<void(TSymbol&)>& action) {
  for (TSymbol* s : InOrder(a.symbols.Root, static_cast<size_t>(a.symbols.Count))) action(*s);
}

void FreeSymbolTable(Assembly& a) {
  SymbolState& t = a.symbols;
  std::vector<TSymbol*> stack;
  if (t.Root) stack.push_back(t.Root);
  while (!stack.empty()) {
    TSymbol* s = stack.back();
    stack.pop_back();
    if (s->Left) stack.push_back(s->Left);
    if (s->Right) stack.push_back(s->Right);
    FreeSymbol(t, s);
  }
  t.Root = nullptr;
  t.Count = 0;
  t.Slots.clear();
  t.ReferenceKeys.clear();
  t.LocalForms = 0;
  t.LocalEndings.clear();
}

}  // namespace korax
