// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "expr/Symbols.h"

#include "Assembly.h"

namespace korax {

// Gives every caller the same neutral answer and touches no state: lookups return null, values and
// kinds are zero, and tests are false. Names and placements passed by reference keep what the
// caller put in them, and definitions, deletions and references leave no trace.
TSymbol* FindSymbolExact(Assembly& a, std::string_view name) { return nullptr; }
TSymbol* FindSymbol(Assembly& a, std::string& name) { return nullptr; }
void DefineSymbol(Assembly& a, std::string_view name, uint8_t kind, int32_t value) {}
void DefineLabelHere(Assembly& a, std::string_view name) {}
int32_t SymbolValue(Assembly& a, std::string& name) { return {}; }
uint8_t SymbolKind(Assembly& a, std::string_view name) { return {}; }
void SymbolPlacement(Assembly& a, std::string& name, int32_t& sectionId, int32_t& objectSymbol) {}
bool IsSymbolDefined(Assembly& a, std::string_view name) { return {}; }
void DeleteSymbol(Assembly& a, std::string_view name) {}
void PurgeForPass2(Assembly& a) {}
void PurgeLocalLabels(Assembly& a) {}
void QualifyLocalLabels(Assembly& a, std::string& text) {}
void RecordReference(Assembly& a, std::string_view name, char mark) {}
// The action is never called, so whatever a caller gathers through it stays empty.
void ForEachSymbol(Assembly& a, const std::function<void(TSymbol&)>& action) {}
void ListSymbolTable(Assembly& a) {}
void FreeSymbolTable(Assembly& a) {}

}  // namespace korax
