// The #DEFINE table: named texts, with or without parameters, found by name. Text
// substitution reads it; the symbol-table listing shows the texts.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The hash of a substitution name: names are short and every word of a statement that
// passes the tallies below is hashed, so it takes eight bytes a step.
inline size_t HashDefineName(std::string_view name) {
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15ULL;
  uint64_t h = kMix ^ name.size();
  const char* s = name.data();
  size_t n = name.size();
  for (; n >= 8; s += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, s, sizeof w);
    h = (h ^ w) * kMix;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  for (size_t i = 0; i < n; ++i) tail |= static_cast<uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
  h = (h ^ tail) * kMix;
  return static_cast<size_t>(h ^ (h >> 32));
}

// A table key keeps its name's hash, so that walking a bucket never hashes a name again;
// a lookup brings the hash of the word it looks for.
struct TDefineKey {
  std::string Name;
  size_t Hash = 0;
};
struct TDefineLookup {
  std::string_view Name;
  size_t Hash = 0;
};
struct TDefineKeyHash {
  using is_transparent = void;
  size_t operator()(const TDefineKey& k) const noexcept { return k.Hash; }
  size_t operator()(const TDefineLookup& k) const noexcept { return k.Hash; }
};
struct TDefineKeyEqual {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& x, const B& y) const noexcept {
    return x.Hash == y.Hash && std::string_view(x.Name) == std::string_view(y.Name);
  }
};

// The substitution table: every word of a statement may be looked up in it, so it is hashed.
struct DefineState {
  std::unordered_map<TDefineKey, TTextDefine, TDefineKeyHash, TDefineKeyEqual> Table;
  // Counts the changes of the table: a body found to stay as it is stays so while this
  // has not moved.
  uint64_t Generation = 1;
  // How many names start with each byte and how many have each length: a word that shares
  // either with no name is found to be none without hashing it.
  std::array<uint32_t, 256> FirstBytes{};
  std::array<uint32_t, kMaxName + 1> Lengths{};
};

// Enters a text; a name already defined is error 115. With registerSymbol the name also
// becomes a symbol, so that IFDEF finds it.
void DefineText(Assembly& a, std::string_view name, std::string_view params, std::string_view body,
                bool registerSymbol);
TTextDefine* FindDefine(Assembly& a, std::string_view name);
// False when no name shares the word's length (as cut to a name) or its first byte: the
// word is then no substitution, found without hashing it.
inline bool MayBeDefined(const DefineState& d, std::string_view word) {
  const size_t n = word.size() < static_cast<size_t>(kMaxName) ? word.size() : static_cast<size_t>(kMaxName);
  return d.Lengths[n] != 0 && (n == 0 || d.FirstBytes[static_cast<unsigned char>(word[0])] != 0);
}
void UndefineText(Assembly& a, std::string_view name);
void DiscardDefines(Assembly& a);

}  // namespace korax
