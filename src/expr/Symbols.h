// The symbol table: labels, constants, variables and the names of substitutions, macros,
// externals and sections, in a height-balanced tree ordered by name in byte order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korax {

// Describes symbols as tree nodes reached from SymbolState's Root, each with a chain of the places
// that mention it. All links are raw pointers, so destroying a node frees neither its children nor
// its references.
struct Assembly;

struct TSymbolRef {
  // Eight bits wide: file numbers above 255 do not fit.
  uint8_t FileNumber = 0;
  char Mark = '.';  // '*' definition, '.' use
  int32_t Line = 0;
  TSymbolRef* Next = nullptr;
};

struct TSymbol {
  int8_t Balance = 0;
  uint8_t Kind = 0;
  int32_t Value = 0;
  TSymbol* Left = nullptr;
  TSymbol* Right = nullptr;
  std::string Name;
  int32_t SectionId = 0;
  int32_t ObjectSymbol = 0;
  TSymbolRef* References = nullptr;
  // The tail of the chain that starts at References, which allows adding at the end without a
  // walk.
  TSymbolRef* LastReference = nullptr;
};

struct SymbolState {
  TSymbol* Root = nullptr;
  int32_t Count = 0;
};

TSymbol* FindSymbolExact(Assembly& a, std::string_view name);
// Takes the name as a modifiable string, so the caller's text may change; FindSymbolExact gets a
// view and cannot alter it.
TSymbol* FindSymbol(Assembly& a, std::string& name);
void DefineSymbol(Assembly& a, std::string_view name, uint8_t kind, int32_t value);
void DefineLabelHere(Assembly& a, std::string_view name);
int32_t SymbolValue(Assembly& a, std::string& name);
uint8_t SymbolKind(Assembly& a, std::string_view name);
void SymbolPlacement(Assembly& a, std::string& name, int32_t& sectionId, int32_t& objectSymbol);
bool IsSymbolDefined(Assembly& a, std::string_view name);
void DeleteSymbol(Assembly& a, std::string_view name);
void PurgeForPass2(Assembly& a);
void PurgeLocalLabels(Assembly& a);
void QualifyLocalLabels(Assembly& a, std::string& text);
void RecordReference(Assembly& a, std::string_view name, char mark);
void ForEachSymbol(Assembly& a, const std::function<void(TSymbol&)>& action);
void ListSymbolTable(Assembly& a);
void FreeSymbolTable(Assembly& a);

}  // namespace korax
