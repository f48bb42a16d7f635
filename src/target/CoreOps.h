// Instruction and pseudo-instruction tables of every core, their lookup and dispatch,
// and the encoders that turn operand text into program words.
#pragma once

#include <cstdint>
#include <string_view>

namespace korax {

struct Assembly;

using TEncoder = void (*)(Assembly& a, uint16_t opcode, std::string_view operands);

struct TOpcodeInfo {
  std::string_view Name;
  uint32_t Opcode;
  TEncoder Encoder;
  uint8_t OperandForm;  // 0 required, 1 none, 2 optional
  bool ExtendedOnly;
};

struct TPseudoInfo {
  std::string_view Name;
  int32_t Prefix;  // -1 none
  int32_t Opcode;  // -1 when the encoder builds its words itself
  TEncoder Encoder;
  bool HasOperand;
};

// The tables installed by SetInstructionSet.
struct InstructionSetState {
  const TOpcodeInfo* Opcodes = nullptr;
  int OpcodeCount = 0;
  const TPseudoInfo* Pseudos = nullptr;
  int PseudoCount = 0;
};

// Tables per core (row counts are the tables' sizes).
void InstallInstructionTables(Assembly& a, uint8_t core);

int FindMnemonic(const Assembly& a, std::string_view name);  // 1-based row, 0 absent
int FindPseudoOp(const Assembly& a, std::string_view name);
const TOpcodeInfo& OpcodeRow(const Assembly& a, int row);
const TPseudoInfo& PseudoRow(const Assembly& a, int row);
void DispatchInstruction(Assembly& a, int row, std::string_view operands);
void DispatchPseudo(Assembly& a, int row, std::string_view operands);
int ParseDestination(Assembly& a, std::string_view text);

}  // namespace korax
