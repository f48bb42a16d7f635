// Text substitution: macro parameters, #DEFINE texts and the #v(expression) construct.
#pragma once

#include <string>
#include <string_view>

namespace korax {

struct Assembly;

struct TTextDefine {
  std::string Name;
  std::string Params;
  std::string Body;
  TTextDefine* Left = nullptr;
  TTextDefine* Right = nullptr;
};

struct DefineState {
  TTextDefine* Root = nullptr;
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
