// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "target/CoreOps.h"

#include "Assembly.h"

namespace korax {

void InstallInstructionTables(Assembly& a, uint8_t core) {}
int FindMnemonic(const Assembly& a, std::string_view name) { return {}; }
int FindPseudoOp(const Assembly& a, std::string_view name) { return {}; }
const TOpcodeInfo& OpcodeRow(const Assembly& a, int row) { static const TOpcodeInfo kNone{}; return kNone; }
const TPseudoInfo& PseudoRow(const Assembly& a, int row) { static const TPseudoInfo kNone{}; return kNone; }
void DispatchInstruction(Assembly& a, int row, std::string_view operands) {}
void DispatchPseudo(Assembly& a, int row, std::string_view operands) {}
int ParseDestination(Assembly& a, std::string_view text) { return {}; }

}  // namespace korax
