// The #DEFINE table: named texts, with or without parameters, found by name. Text
// substitution reads it; the symbol-table listing shows the texts.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "base/NewTypes.h"

namespace korax {

struct Assembly;

struct TTextDefine {
  std::string Name;                 // at most 32 characters
  std::vector<std::string> Params;  // empty for a plain substitution
  std::string Body;                 // at most 200 characters
  // Whether a substitution level outside an expansion leaves the body as it is, found at
  // table generation BodyCheckedAt (0: not yet); a nested level then passes it over.
  uint64_t BodyCheckedAt = 0;
  bool BodyStays = false;
};

// A name's length and first eight bytes (as LoadShort reads fewer) as a slot keeps them:
// they tell a name of up to eight characters from every other one.
inline uint64_t DefineNameHead(std::string_view name) {
  return name.size() >= 8 ? Load8(name.data()) : LoadShort(name.data(), name.size());
}

// The hash of a substitution name whose head is known: every word of a statement that
// passes the tallies below is hashed, so a name of up to eight characters is mixed from its
// head and length alone, with one multiply; a longer one takes the rest eight bytes a step.
inline uint32_t HashDefineName(std::string_view name, uint64_t head) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const size_t n = name.size();
  if (n <= 8) {
    // The head's high bytes folded into its low ones, one multiply, and its high half folded
    // into the low one that the slot index takes: every byte reaches the index.
    const uint64_t x = head ^ n;
    const uint64_t h = (x ^ (x >> 29)) * kMultiplier;
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
  uint64_t h = (head ^ (uint64_t{n} * kMultiplier)) * kMultiplier;
  h ^= h >> 29;
  size_t i = 8;
  for (; i + 8 <= n; i += 8) {
    h = (h ^ Load8(name.data() + i)) * kMultiplier;
    h ^= h >> 29;
  }
  h = (h ^ LoadShort(name.data() + i, n - i)) * kMultiplier;
  h ^= h >> 29;
  h *= kMultiplier;
  return static_cast<uint32_t>(h ^ (h >> 32));
}
inline uint32_t HashDefineName(std::string_view name) { return HashDefineName(name, DefineNameHead(name)); }

// Whether two names are equal, compared eight bytes a step.
inline bool SameDefineName(std::string_view x, std::string_view y) { return SameName(x, y); }

// The substitution table: every word of a statement may be looked up in it, so it is an
// open-addressing index of (hash, length, head, text) slots with linear probing, at most
// half full: a name of up to eight characters is found without reading its text's record.
// Each text lives in its own allocation: a pointer to it stays valid until it is removed.
struct TDefineSlot {
  uint32_t Hash = 0;
  uint32_t Length = 0;
  uint64_t Head = 0;
  std::unique_ptr<TTextDefine> Define;  // null: the slot is free
};
struct TDefineTable {
  std::vector<TDefineSlot> Slots;  // a power of two in size, or none
  size_t Mask = 0;                 // the number of slots less one, while there are any
  size_t Count = 0;
  bool empty() const { return Count == 0; }
};

struct DefineState {
  TDefineTable Table;
  // Counts the changes of the table: a body found to stay as it is stays so while this
  // has not moved.
  uint64_t Generation = 1;
  // The text last found, at generation LastGeneration: the reader asks whether a statement
  // can change and then substitutes it, finding the same word twice.
  TTextDefine* LastFound = nullptr;
  uint64_t LastGeneration = 0;
  // For each first byte, bit n set while some name of n characters starts with it: a word
  // whose first byte and length (as cut to a name) no name shares is found to be none
  // without hashing it. PairCounts counts the names of each (first byte, length) pair, so
  // that a bit goes when the last of its names goes; EmptyNames counts the empty name.
  std::array<uint64_t, 256> FirstAndLength{};
  std::vector<uint32_t> PairCounts;  // 256 * (kMaxName + 1) once a name is entered
  uint32_t EmptyNames = 0;
};

// Enters a text; a name already defined is error 115. With registerSymbol the name also
// becomes a symbol, so that IFDEF finds it.
void DefineText(Assembly& a, std::string_view name, std::string_view params, std::string_view body,
                bool registerSymbol);
TTextDefine* FindDefine(Assembly& a, std::string_view name);
static_assert(kMaxName < 64, "a name's length is a bit of a 64-bit mask");
// False when no name has both the word's first byte and its length (as cut to a name): the
// word is then no substitution, found without hashing it.
[[gnu::always_inline]] inline bool MayBeDefinedAs(const DefineState& d, char first, size_t size) {
  const size_t n = size < static_cast<size_t>(kMaxName) ? size : static_cast<size_t>(kMaxName);
  return (d.FirstAndLength[static_cast<unsigned char>(first)] >> n) & 1;
}
inline bool MayBeDefined(const DefineState& d, std::string_view word) {
  return word.empty() ? d.EmptyNames != 0 : MayBeDefinedAs(d, word[0], word.size());
}
// The text named by a name already cut to 32 characters, looked up by its hash; it is
// remembered as the text last found.
TTextDefine* FindDefineByHash(DefineState& d, std::string_view key);
// The same lookup in line, for a word that passed MayBeDefined, without remembering it.
[[gnu::always_inline]] inline TTextDefine* LookUpDefine(const DefineState& d, std::string_view word) {
  const std::string_view key = word.size() > static_cast<size_t>(kMaxName) ? word.substr(0, kMaxName) : word;
  if (d.Table.Count == 0) return nullptr;
  const TDefineSlot* const slots = d.Table.Slots.data();
  const uint64_t head = DefineNameHead(key);
  const uint32_t hash = HashDefineName(key, head);
  const size_t mask = d.Table.Mask;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TDefineSlot& slot = slots[i];
    if (!slot.Define) return nullptr;
    if (slot.Hash == hash && slot.Head == head && slot.Length == key.size() &&
        (key.size() <= 8 || SameBytes(slot.Define->Name.data() + 8, key.data() + 8, key.size() - 8)))
      return slot.Define.get();
  }
}
// FindDefine for a word that passed MayBeDefined: the text last found is tried first, here,
// as the reader finds the same word twice in a row.
inline TTextDefine* FindPossibleDefine(DefineState& d, std::string_view word) {
  const std::string_view key = word.size() > static_cast<size_t>(kMaxName) ? word.substr(0, kMaxName) : word;
  if (d.LastGeneration == d.Generation && SameDefineName(key, d.LastFound->Name)) return d.LastFound;
  return FindDefineByHash(d, key);
}
void UndefineText(Assembly& a, std::string_view name);
void DiscardDefines(Assembly& a);

}  // namespace korax
