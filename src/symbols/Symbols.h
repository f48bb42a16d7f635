// The symbol table: labels, constants, variables and the names of substitutions, macros,
// externals and sections, in a hash index for lookups by name and a list that is put in
// name order (byte order) when a walk asks for it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/NameHash.h"
#include "base/NewTypes.h"

namespace korax {

struct Assembly;

// One cross-reference entry.
struct TSymbolRef {
  uint32_t FileNumber = 0;
  char Mark = '.';  // '*' definition, '.' use
  uint32_t Line = 0;
  TSymbolRef* Next = nullptr;
};

struct TSymbol {
  // The fields a lookup reads come first.
  uint32_t Hash = 0;    // of Name, as in its slot of the hash index
  TSymbolKind Kind{};  // set when the symbol is defined
  int32_t Value = 0;
  uint32_t Position = 0;  // its entry in SymbolState::Ordered
  std::string Name;  // at most 32 characters; macro-local names qualified
  uint32_t Record = 0;    // 1 + its record's number in SymbolState::SymbolBlocks
  int32_t SectionId = 0;
  int32_t ObjectSymbol = 0;
  uint32_t Serial = 0;  // never reused within a run; keys the cross-reference duplicate check
  TSymbolRef* References = nullptr;  // in the order recorded
  TSymbolRef* LastReference = nullptr;
};

// One slot of the hash index: the name's hash beside the symbol's record number, eight
// bytes, so that a probe that does not match never reads the symbol record and a cache
// line holds eight slots. An empty slot has record 0.
struct TSymbolSlot {
  uint32_t Hash = 0;
  uint32_t Record = 0;  // TSymbol::Record
};

// Which symbol was referenced on which line of which file: one reference entry per line.
struct TReferenceKey {
  uint32_t Serial = 0, FileNumber = 0, Line = 0;
  bool operator==(const TReferenceKey&) const = default;
};
struct TReferenceKeyHash {
  size_t operator()(const TReferenceKey& k) const noexcept {
    uint64_t h = ((uint64_t{k.Serial} << 32) | k.Line) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t{k.FileNumber} * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// One ending of macro-local names in SymbolState::LocalEndings: how many symbols of the
// table end in it. An entry stays when its count falls to 0, so that the next expansion
// finds its slot again; the entries are at most the distinct endings of the run.
struct TLocalEnding {
  uint32_t Hash = 0;  // HashName(Name)
  int32_t Count = 0;
  std::string Name;  // empty: a free slot
};

// The table owns its symbols and their references; FreeSymbolTable releases them.
struct SymbolState {
  // Every symbol once, for the name-ordered walks of the listing and the outputs: entries
  // [0, SortedCount) are in ascending name order, later ones in the order defined; a
  // removed symbol leaves a null entry until the list is compacted. Sorting waits for a
  // walk, so that defining a symbol costs no ordered insertion.
  std::vector<TSymbol*> Ordered;
  size_t SortedCount = 0;
  size_t RemovedCount = 0;  // null entries in Ordered
  // The symbol records, in blocks of kSymbolBlock; a removed symbol's record goes on the
  // free list for the next definition, so that defining a symbol allocates nothing most
  // of the time.
  static constexpr size_t kSymbolBlock = 256;
  std::vector<std::unique_ptr<TSymbol[]>> SymbolBlocks;
  size_t BlockUsed = kSymbolBlock;  // records taken from the last block
  std::vector<TSymbol*> FreeRecords;
  // The hash index: open addressing with linear probing over a power-of-two number of slots,
  // at most half of them used, so that a lookup compares about one name whatever the size of
  // the table.
  std::vector<TSymbolSlot> Slots;
  // The symbols found or defined last, by the low bits of their hash: a label is most often
  // used a few lines after it is defined or used, and this small table stays in the cache
  // where the index's slot of a label of a large table does not. An entry is always a
  // symbol of the table (removing a symbol clears its entry).
  static constexpr size_t kRecentSlots = 256;
  std::array<TSymbolSlot, kRecentSlots> Recent{};
  // The entry of Ordered expected to be defined next: a second pass defines the symbols in
  // the order the first one did, so a definition first compares its name with that one's.
  uint32_t NextDefinition = 0;
  int32_t Count = 0;
  uint32_t NextSerial = 1;
  int32_t LocalForms = 0;  // symbols named "_" digit..., which macro-local lookups can find
  // Of those, the ones that start with the top level's prefix "_0": while there are none, no
  // name is looked up in its top-level form.
  int32_t TopLevelForms = 0;
  // Of those, how many end in each name after the "_" and the digits: a symbol use whose
  // name no local form ends in is looked up once, not under its qualified names first.
  // Open addressing with linear probing over a power-of-two number of slots, at most half
  // of them used, probed with the hash its caller already has.
  std::vector<TLocalEnding> LocalEndings;
  size_t LocalEndingsUsed = 0;
  // The same endings counted by the low bits of their hash: a name whose count is 0 is no
  // ending, which spares most symbol uses the look into LocalEndings.
  static constexpr size_t kEndingFilterSize = 1024;
  std::array<int32_t, kEndingFilterSize> EndingFilter{};
  // (Serial, file number, line) of every recorded reference, so that the one-entry-per-line
  // check does not walk long reference lists.
  std::unordered_set<TReferenceKey, TReferenceKeyHash> ReferenceKeys;
  uint64_t Comparisons = 0;  // name comparisons made by lookups: a measure of work done
  // The number of the expansion running at each macro depth (entry 0 is the top level):
  // it qualifies the macro-local names defined in that expansion.
  std::array<int32_t, kMaxMacroDepth + 1> ExpansionIds{};
  // The same numbers as the prefixes of the names they qualify: "_" and the decimal digits.
  struct TExpansionPrefix {
    char Text[12] = {'_', '0'};
    uint8_t Size = 2;
  };
  std::array<TExpansionPrefix, kMaxMacroDepth + 1> ExpansionPrefixes{};
};

inline constexpr char kDefinitionMark = '*';
inline constexpr char kUseMark = '.';

TSymbol* FindSymbolExact(Assembly& a, std::string_view name);
// The symbol that a use of name means: within an expansion, a macro-local form of it first
// (see FindQualified); the symbol found is named by the form that found it.
TSymbol* FindSymbol(Assembly& a, std::string_view name);
// The expansion number of the expansion running at depth d (0 at the top level).
int32_t ExpansionId(const Assembly& a, int depth);
void SetExpansionId(Assembly& a, int depth, int32_t id);

void DefineSymbol(Assembly& a, std::string_view name, TSymbolKind kind, int32_t value);
// DefineSymbol(name, skLocal, value) for a LOCAL name's qualified form, "_", the expansion's
// digits and label characters only: a valid label (no reserved word or operator name starts
// with "_" and a digit), so it is not checked again.
void DefineLocalForm(Assembly& a, std::string_view name, int32_t value);
void DefineLabelHere(Assembly& a, std::string_view name);
int32_t SymbolValue(Assembly& a, std::string_view name);
// A symbol used in an operand, looked up once: its use is recorded, and a name that is
// not defined is error 113 (null then). The symbol's Name is the form that found it.
TSymbol* UseSymbol(Assembly& a, std::string_view name);
// UseSymbol for a name that no macro-local rule qualifies (LocalForms is 0), a key of at
// most kMaxName characters whose hash (HashName) the caller has, after FindRecentSymbol
// found nothing: the lookup takes the name as it stands, copied into scratch only to
// report it undefined.
TSymbol* UseSymbolHashed(Assembly& a, std::string_view key, uint32_t hash, std::string& scratch);
// Records a use of a symbol found by FindRecentSymbol, as UseSymbolHashed does.
void RecordSymbolUse(Assembly& a, TSymbol& symbol);

// The symbol named key (at most kMaxName characters; hash is HashName(key)) when the table
// of the symbols used or defined last holds it, null otherwise: the common lookup of an
// operand, inline where it is made.
[[gnu::always_inline]] inline TSymbol* FindRecentSymbol(SymbolState& t, std::string_view key, uint32_t hash) {
  const TSymbolSlot slot = t.Recent[hash % SymbolState::kRecentSlots];
  if (slot.Hash != hash || !slot.Record) return nullptr;
  ++t.Comparisons;
  const size_t n = slot.Record - 1;
  TSymbol* s = &t.SymbolBlocks[n / SymbolState::kSymbolBlock][n % SymbolState::kSymbolBlock];
  return SameName(s->Name, key) ? s : nullptr;
}
TSymbolKind SymbolKind(Assembly& a, std::string_view name);
void SymbolPlacement(Assembly& a, std::string_view name, int32_t& sectionId, int32_t& objectSymbol);
bool IsSymbolDefined(Assembly& a, std::string_view name);
void DeleteSymbol(Assembly& a, std::string_view name);
void PurgeForPass2(Assembly& a);
void PurgeLocalLabels(Assembly& a);
// Qualifies the words of a macro argument that name a LOCAL symbol of the calling expansion;
// true when some word was replaced.
bool QualifyLocalLabels(Assembly& a, std::string& text);
void RecordReference(Assembly& a, std::string_view name, char mark);
// Whether uses and definitions are recorded now (RecordReference does nothing otherwise).
bool ReferencesWanted(const Assembly& a);
// Visits every symbol in ascending name order. The action must not add or remove symbols.
void ForEachSymbol(Assembly& a, const std::function<void(TSymbol&)>& action);
// Every symbol in ascending name order (sorted now if need be); the list holds while no
// symbol is added or removed.
const std::vector<TSymbol*>& SymbolsInOrder(Assembly& a);
void FreeSymbolTable(Assembly& a);

}  // namespace korax
