// The reserved words: a hash of the word's length and its first two and last two
// characters, upper-cased as they are read, with linear probing over fixed slots. The
// word itself is never copied: the statement parser asks for every mnemonic.
#include "primitives/ReservedWords.h"

#include <vector>

#include "Assembly.h"

namespace korax {

namespace {

constexpr size_t kMask = ReservedWordState::kSlots - 1;

inline constexpr struct TUpperTable {
  char Upper[256] = {};
  constexpr TUpperTable() {
    for (int c = 0; c < 256; ++c) Upper[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
} kUpperTable;

char UpperChar(char c) { return kUpperTable.Upper[static_cast<unsigned char>(c)]; }

// Of a word that is not empty, in any case: words that differ only in case hash alike.
inline size_t HashWord(std::string_view word) {
  const size_t n = word.size();
  const uint32_t first = static_cast<unsigned char>(UpperChar(word[0]));
  const uint32_t second = static_cast<unsigned char>(UpperChar(word[n > 1 ? 1 : 0]));
  const uint32_t penultimate = static_cast<unsigned char>(UpperChar(word[n > 1 ? n - 2 : 0]));
  const uint32_t last = static_cast<unsigned char>(UpperChar(word[n - 1]));
  uint32_t h = static_cast<uint32_t>(n) * 0x27D4EB2Fu + first * 0x9E3779B1u + second * 0x85EBCA77u +
               penultimate * 0x165667B1u + last * 0xC2B2AE3Du;
  h ^= h >> 15;
  return h & kMask;
}

// Whether word, upper-cased, is key (upper case).
inline bool SameUpper(std::string_view word, std::string_view key) {
  if (word.size() != key.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (UpperChar(word[i]) != key[i]) return false;
  return true;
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
  for (size_t i = HashWord(word); !a.reserved.Slots[i].Word.empty(); i = (i + 1) & kMask)
    if (SameUpper(word, a.reserved.Slots[i].Word)) return &a.reserved.Slots[i];
  return nullptr;
}

bool IsReservedWord(const Assembly& a, std::string_view key) {
  const TReservedWord* w = FindReservedWord(a, key);
  if (!w || w->Word != key) return false;  // only the upper-case form is a key
  return w->Directive != 0 || w->Pseudo != 0 || (w->Opcode != 0 && (!w->ExtendedOnly || a.target.ExtendedMode == 1));
}

}  // namespace korax
