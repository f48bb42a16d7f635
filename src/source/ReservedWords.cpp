// The reserved-word sets: FNV-1a hashing with linear probing over fixed slots.
#include "source/ReservedWords.h"

#include "Assembly.h"

namespace korax {

namespace {

size_t HashWord(std::string_view word) {
  uint32_t h = 2166136261u;
  for (char c : word) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h & (TWordSet::kSlots - 1);
}

// The slot holding word, or the empty slot where it would go.
TWordSet::Slot& Probe(TWordSet& set, std::string_view word) {
  size_t i = HashWord(word);
  while (!set.Slots[i].Word.empty() && set.Slots[i].Word != word) i = (i + 1) & (TWordSet::kSlots - 1);
  return set.Slots[i];
}

const TWordSet::Slot* Find(const TWordSet& set, std::string_view word) {
  if (word.empty()) return nullptr;
  for (size_t i = HashWord(word); !set.Slots[i].Word.empty(); i = (i + 1) & (TWordSet::kSlots - 1))
    if (set.Slots[i].Word == word) return &set.Slots[i];
  return nullptr;
}

void Insert(TWordSet& set, std::string_view word, bool extendedOnly) {
  if (word.empty()) return;
  TWordSet::Slot& slot = Probe(set, word);
  if (!slot.Word.empty()) {
    // A word in two tables (a pseudo-instruction and an extended-only mnemonic, say) is
    // reserved whenever either row is.
    slot.ExtendedOnly = slot.ExtendedOnly && extendedOnly;
    return;
  }
  if (set.Count + 1 >= TWordSet::kSlots / 2) return;  // the tables are far smaller
  slot = {word, extendedOnly};
  ++set.Count;
}

}  // namespace

void ReserveDirective(Assembly& a, std::string_view word) { Insert(a.reserved.Directives, word, false); }

void ReserveInstruction(Assembly& a, std::string_view word, bool extendedOnly) {
  Insert(a.reserved.Instructions, word, extendedOnly);
}

void ClearInstructionWords(Assembly& a) { a.reserved.Instructions = TWordSet{}; }

bool IsReservedWord(const Assembly& a, std::string_view key) {
  if (Find(a.reserved.Directives, key)) return true;
  const TWordSet::Slot* s = Find(a.reserved.Instructions, key);
  return s && (!s->ExtendedOnly || a.ExtendedMode == 1);
}

}  // namespace korax
