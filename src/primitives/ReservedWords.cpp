// The reserved words: the first eight characters of a word, upper-cased as they are read,
// are packed into one number, which with the length gives the hash and settles most
// comparisons at once; linear probing over fixed slots. The word itself is never copied:
// the statement parser packs every mnemonic's head while it scans the word.
#include "primitives/ReservedWords.h"

#include <vector>

#include "Assembly.h"

namespace korax {

namespace {

constexpr size_t kMask = ReservedWordState::kSlots - 1;

inline uint64_t PackHead(std::string_view word) { return PackNameHead(word); }

// The entry of word (upper case), or the empty slot where it would go.
TReservedWord& Probe(ReservedWordState& set, std::string_view word) {
  const uint64_t head = PackHead(word);
  size_t i = ReservedWordSlot(head, word.size());
  while (!set.Slots[i].Word.empty() && !(set.Slots[i].Head == head && set.Slots[i].Word == word)) i = (i + 1) & kMask;
  return set.Slots[i];
}

// The entry of word, created when it is new; null for an empty word or a full table.
TReservedWord* Enter(ReservedWordState& set, std::string_view word) {
  if (word.empty() || word.size() > ReservedWordState::kLongestWord) return nullptr;
  TReservedWord& slot = Probe(set, word);
  if (slot.Word.empty()) {
    if (set.Count + 1 >= ReservedWordState::kSlots / 2) return nullptr;  // the tables are far smaller
    slot.Word = word;
    slot.Head = PackHead(word);
    ++set.Count;
  }
  return &slot;
}

}  // namespace

void ReserveDirective(Assembly& a, std::string_view word, int row) {
  if (TReservedWord* w = Enter(a.reserved, word)) w->Directive = static_cast<uint16_t>(row);
}

void ReserveOpcode(Assembly& a, std::string_view word, int row, bool extendedOnly, uint8_t operandForm) {
  if (TReservedWord* w = Enter(a.reserved, word)) {
    w->Opcode = static_cast<uint16_t>(row);
    w->ExtendedOnly = extendedOnly;
    w->OpcodeForm = operandForm;
  }
}

void ReservePseudo(Assembly& a, std::string_view word, int row) {
  if (TReservedWord* w = Enter(a.reserved, word)) w->Pseudo = static_cast<uint16_t>(row);
}

void ClearInstructionWords(Assembly& a) {
  std::vector<TReservedWord> directives;
  for (const TReservedWord& w : a.reserved.Slots)
    if (w.Directive != 0) directives.push_back({w.Head, w.Word, 0, 0, w.Directive, false, 0});
  a.reserved.Slots = {};
  a.reserved.Count = 0;
  for (const TReservedWord& w : directives) ReserveDirective(a, w.Word, w.Directive);
}

const TReservedWord* FindReservedWord(const Assembly& a, std::string_view word) {
  if (word.empty()) return nullptr;
  return FindPackedReservedWord(a.reserved, word, PackHead(word));
}

bool IsReservedWord(const Assembly& a, std::string_view key) {
  if (key.empty()) return false;
  const TReservedWord* w = FindPackedReservedWord(a.reserved, key, PackHead(key));
  if (!w || w->Word != key) return false;  // only the upper-case form is a key
  return Reserves(w, a.target.ExtendedMode);
}

}  // namespace korax
