// The reserved words: FNV-1a hashing of the upper-cased word with linear probing over
// fixed slots.
#include "primitives/ReservedWords.h"

#include <vector>

#include "Assembly.h"

namespace korax {

namespace {

constexpr size_t kMask = ReservedWordState::kSlots - 1;

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

size_t HashWord(std::string_view word) {
  uint32_t h = 2166136261u;
  for (char c : word) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h & kMask;
}

// The entry of word (upper case), or the empty slot where it would go.
TReservedWord& Probe(ReservedWordState& set, std::string_view word) {
  size_t i = HashWord(word);
  while (!set.Slots[i].Word.empty() && set.Slots[i].Word != word) i = (i + 1) & kMask;
  return set.Slots[i];
}

// The entry of word, created when it is new; null for an empty word or a full table.
TReservedWord* Enter(ReservedWordState& set, std::string_view word) {
  if (word.empty() || word.size() > ReservedWordState::kLongestWord) return nullptr;
  TReservedWord& slot = Probe(set, word);
  if (slot.Word.empty()) {
    if (set.Count + 1 >= ReservedWordState::kSlots / 2) return nullptr;  // the tables are far smaller
    slot.Word = word;
    ++set.Count;
  }
  return &slot;
}

}  // namespace

void ReserveDirective(Assembly& a, std::string_view word, int row) {
  if (TReservedWord* w = Enter(a.reserved, word)) w->Directive = static_cast<uint16_t>(row);
}

void ReserveOpcode(Assembly& a, std::string_view word, int row, bool extendedOnly) {
  if (TReservedWord* w = Enter(a.reserved, word)) {
    w->Opcode = static_cast<uint16_t>(row);
    w->ExtendedOnly = extendedOnly;
  }
}

void ReservePseudo(Assembly& a, std::string_view word, int row) {
  if (TReservedWord* w = Enter(a.reserved, word)) w->Pseudo = static_cast<uint16_t>(row);
}

void ClearInstructionWords(Assembly& a) {
  std::vector<TReservedWord> directives;
  for (const TReservedWord& w : a.reserved.Slots)
    if (w.Directive != 0) directives.push_back({w.Word, 0, 0, w.Directive, false});
  a.reserved.Slots = {};
  a.reserved.Count = 0;
  for (const TReservedWord& w : directives) ReserveDirective(a, w.Word, w.Directive);
}

const TReservedWord* FindReservedWord(const Assembly& a, std::string_view word) {
  if (word.empty() || word.size() > ReservedWordState::kLongestWord) return nullptr;
  char buffer[ReservedWordState::kLongestWord];
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < word.size(); ++i) {
    buffer[i] = UpperChar(word[i]);
    h = (h ^ static_cast<unsigned char>(buffer[i])) * 16777619u;
  }
  const std::string_view key(buffer, word.size());
  for (size_t i = h & kMask; !a.reserved.Slots[i].Word.empty(); i = (i + 1) & kMask)
    if (a.reserved.Slots[i].Word == key) return &a.reserved.Slots[i];
  return nullptr;
}

bool IsReservedWord(const Assembly& a, std::string_view key) {
  const TReservedWord* w = FindReservedWord(a, key);
  if (!w || w->Word != key) return false;  // only the upper-case form is a key
  return w->Directive != 0 || w->Pseudo != 0 || (w->Opcode != 0 && (!w->ExtendedOnly || a.target.ExtendedMode == 1));
}

}  // namespace korax
