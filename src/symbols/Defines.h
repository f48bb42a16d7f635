// The #DEFINE table: named texts, with or without parameters, found by name. Text
// substitution reads it; the symbol-table listing shows the texts.
#pragma once

#include <array>
#include <cstdint>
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
};

// The substitution table: every word of a statement may be looked up in it, so it is hashed.
struct DefineState {
  std::unordered_map<std::string, TTextDefine, TNameHash, std::equal_to<>> Table;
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
void UndefineText(Assembly& a, std::string_view name);
void DiscardDefines(Assembly& a);

}  // namespace korax
