// Bank and page selection as words: what BANKSEL, BANKISEL, PAGESEL, PAGESELW and the page
// words of LCALL/LGOTO assemble to for a known address, and how many words they take. The
// assembler encodes constant operands with them and the linker fills the placeholders of
// relocatable ones, so both modes agree by construction.
#pragma once

#include <array>
#include <cstdint>

#include "base/NewTypes.h"

namespace korax {

// At most two words for any selection.
inline constexpr int kMaxSelectionWords = 2;
// A page count for which page selection sets both page bits (LCALL and LGOTO outside
// object mode always set both).
inline constexpr int32_t kBothPageBits = 4;

struct TSelectionWords {
  std::array<uint16_t, kMaxSelectionWords> Word{};
  int Count = 0;
};

// Program pages of a device as PAGESEL counts them: (MaxRom + 1) / page size; 1 on the
// enhanced core, 0 on the memory devices.
int32_t ProgramPages(TCoreFamily core, int32_t maxRomAddress);

// BANKSEL of register address `address`; nothing when the device has one bank.
TSelectionWords BankSelectWords(TCoreFamily core, int32_t address, int ramBanks);
// BANKISEL: the 14-bit core with three banks or more and the 16-bit cores.
TSelectionWords IndirectBankWords(TCoreFamily core, int32_t address, int ramBanks);
// PAGESEL of program address `target` (12-, 14- and 16-bit cores).
TSelectionWords PageSelectWords(TCoreFamily core, int32_t target, int32_t pages);
// PAGESELW: as PAGESEL except on the 14-bit core (MOVLW high byte, MOVWF PCLATH).
TSelectionWords PageSelectViaWWords(TCoreFamily core, int32_t target, int32_t pages);

// Words the object file holds for a relocatable operand of each (the linker fills them).
int BankSelectPlaceholders(TCoreFamily core, int ramBanks);
int IndirectBankPlaceholders(TCoreFamily core, int ramBanks);
int PageSelectPlaceholders(TCoreFamily core, int32_t pages);
int PageSelectViaWPlaceholders(TCoreFamily core, int32_t pages);

// Whether the enhanced core reaches `address` through the access bank.
bool IsAccessAddress(int32_t address, bool extendedMode, uint8_t accessSplit, int32_t accessSfrStart);

}  // namespace korax
