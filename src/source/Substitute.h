// Text substitution: macro parameters, #DEFINE texts and the #v(expression) construct.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <string_view>

namespace korax {

struct Assembly;

struct TTextDefine {
  std::string Name;                 // at most 32 characters
  std::vector<std::string> Params;  // empty for a plain substitution
  std::string Body;                 // at most 200 characters
};

// The substitution table, ordered by name in byte order, and the bounds that keep one
// statement's substitution finite: argument lists substituted inside argument lists, and
// the number of levels run since the outermost SubstituteText call began.
struct DefineState {
  std::map<std::string, TTextDefine, std::less<>> Table;
  int32_t Nesting = 0;        // SubstituteText calls running, the outermost one included
  int32_t LevelsRun = 0;      // substitution levels run for the current statement
  bool LevelsExhausted = false;
  uint64_t CharactersScanned = 0;  // characters read by substitution levels: a measure of work done
};

std::string SubstituteText(Assembly& a, std::string_view text, int limit, bool evaluate);
void DefineText(Assembly& a, std::string_view name, std::string_view params, std::string_view body,
                bool registerSymbol);
TTextDefine* FindDefine(Assembly& a, std::string_view name);
void UndefineText(Assembly& a, std::string_view name);
void HandleDefine(Assembly& a, std::string_view label, std::string_view operands);
void HandleUndefine(Assembly& a, std::string_view label, std::string_view operands);
void DiscardDefines(Assembly& a);

}  // namespace korax
