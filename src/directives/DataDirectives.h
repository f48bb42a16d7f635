// Location, data and symbol directives: ORG, RES, FILL, DB, DW, DATA, DA, DE, DT,
// CBLOCK/ENDC, EQU, SET, CONSTANT and VARIABLE.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/NewTypes.h"

namespace korax {

struct Assembly;

void HandleOrg(Assembly& a, std::string_view label, std::string_view operands);
void HandleRes(Assembly& a, std::string_view label, std::string_view operands);
void HandleFill(Assembly& a, std::string_view label, std::string_view operands);
void HandleDb(Assembly& a, std::string_view label, std::string_view operands);
void HandleDw(Assembly& a, std::string_view label, std::string_view operands);  // also DATA
void HandleDa(Assembly& a, std::string_view label, std::string_view operands);
void HandleDe(Assembly& a, std::string_view label, std::string_view operands);
void HandleDt(Assembly& a, std::string_view label, std::string_view operands);
void HandleCblock(Assembly& a, std::string_view label, std::string_view operands);
void HandleEndc(Assembly& a, std::string_view label, std::string_view operands);
void HandleEqu(Assembly& a, std::string_view label, std::string_view operands);
void HandleSet(Assembly& a, std::string_view label, std::string_view operands);  // also .SET
void HandleConstant(Assembly& a, std::string_view label, std::string_view operands);
void HandleVariable(Assembly& a, std::string_view label, std::string_view operands);

// A statement line inside a CBLOCK block: names with optional increments, or ENDC.
void CblockBodyLine(Assembly& a, std::string_view statement);

// The list engine of CONSTANT, VARIABLE and LOCAL (and of EXTERN and GLOBAL in object mode).
void DefineSymbolList(Assembly& a, std::string_view operands, TSymbolKind kind);

}  // namespace korax
