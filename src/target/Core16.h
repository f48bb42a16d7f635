// Instruction tables and encoders of the 16-bit cores (basic, full and enhanced), with the
// enhanced core's access-bank and extended-mode operand rules.
#pragma once

#include <span>
#include <string_view>

#include "target/CoreOps.h"

namespace korax {

std::span<const TOpcodeInfo> Core16BasicTable();    // 56 rows
std::span<const TOpcodeInfo> Core16Table();         // 59 rows
std::span<const TOpcodeInfo> Core16EnhancedTable(); // 85 rows, some ExtendedOnly

// Enhanced core: whether a register address lies in the access bank. In extended mode the
// addresses 0x00..0x5F are index offsets, not access addresses.
bool IsAccessAddress(const Assembly& a, int32_t address);
// The access operand "a" of an enhanced-core register instruction: chosen from the register
// address when the text is empty; error 171 for an explicit 0 on an index-offset address.
int ParseAccessBit(Assembly& a, std::string_view text, int32_t registerValue,
                   bool registerRelocatable);
// The fast-register operand "s" of CALL, RETURN and RETFIE: 0 when empty, else 0..1.
int ParseFastBit(Assembly& a, std::string_view text);
// The words an encoder of these tables emits outside object mode, whatever its operands;
// 0 when the count depends on them (MOVFF) or for an encoder of another core.
int Core16EncoderWords(TEncoder encoder);
// Whether the encoder's operands name a section (SCNSTART_LFSR, SCNEND_LFSR), which object
// mode reads as its symbol from pass 1 on.
bool Core16EncoderNamesSection(TEncoder encoder);

}  // namespace korax
