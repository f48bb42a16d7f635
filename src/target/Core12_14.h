// Instruction and pseudo-instruction tables of the 12-bit and 14-bit cores and the
// encoders only these two cores use.
#pragma once

#include <span>

#include "target/CoreOps.h"

namespace korax {

std::span<const TOpcodeInfo> Core12Table();        // 33 rows
std::span<const TOpcodeInfo> Core14Table();        // 37 rows
std::span<const TPseudoInfo> Core12PseudoTable();  // 30 rows
std::span<const TPseudoInfo> Core14PseudoTable();  // 30 rows

void EncodeTris(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeGoto12(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeCall12(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeBranch14(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeLongBranch(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeNegate(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeReturnSubst(Assembly& a, uint16_t opcode, std::string_view operands);
void EncodeSetLat(Assembly& a, uint16_t opcode, std::string_view operands);
// The words an encoder above emits outside object mode, whatever its operands; 0 for an
// encoder of another core.
int Core12_14EncoderWords(TEncoder encoder);

}  // namespace korax
