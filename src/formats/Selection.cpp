/*
 * Encodes the instructions that select a RAM bank or program page for an address, and tells how
 * many words such a selection takes. The functions ending in Words need the address; those ending
 * in Placeholders work from the core and the bank or page count alone, so space can be counted
 * before the address is known. Both sides must agree on the number of words, so a change to one
 * needs the same change in its partner. No state is kept between calls.
 */
#include "formats/Selection.h"

namespace korax {

namespace {

bool Is16BitCore(TCoreFamily core) { return core == cfCore16Basic || core == cfCore16; }

TSelectionWords Words(uint16_t first) { return {{first, 0}, 1}; }
TSelectionWords Words(uint16_t first, uint16_t second) { return {{first, second}, 2}; }

}  // namespace

int32_t ProgramPages(TCoreFamily core, int32_t maxRomAddress) {
  // The highest address is one less than the word count: 0x7FF gives 2048 words, which is 4 pages
  // on cfCore12 and 1 on cfCore14. The division rounds down, so a memory smaller than a page gives
  // 0.
  const int32_t words = maxRomAddress + 1;
  switch (core) {
    case cfCore12: return words / 512;
    case cfCore14: return words / 2048;
    case cfCore16Basic:
    case cfCore16: return words / 8192;
    case cfCore16Enhanced: return 1;
    default: return 0;
  }
}

TSelectionWords BankSelectWords(TCoreFamily core, int32_t address, int ramBanks) {
  const uint16_t bank = static_cast<uint16_t>((address / 0x100) & 0xF);
  switch (core) {
    case cfCore12:
      return Words((address & 0x20) ? 0x5A4 : 0x4A4,   // BSF/BCF FSR,5
                   (address & 0x40) ? 0x5C4 : 0x4C4);  // BSF/BCF FSR,6
    case cfCore14:
      if (ramBanks >= 3)
        return Words((address & 0x80) ? 0x1683 : 0x1283,   // BSF/BCF STATUS,RP0
                     (address & 0x100) ? 0x1703 : 0x1303); // RP1
      return Words((address & 0x80) ? 0x1683 : 0x1283);
    case cfCore16Basic: return Words(0xB800 + bank);  // MOVLB
    case cfCore16:
      // The second-lowest hex digit decides: 0x234 has 3 there and gives 0xBA20, while 0x215 has 1
      // and gives 0xB802.
      if (((address / 0x10) & 0xF) > 1) return Words(0xBA00 + bank * 0x10);  // MOVLR
      return Words(0xB800 + bank);                                           // MOVLB
    case cfCore16Enhanced: return Words(0x0100 + bank);  // MOVLB
    default: return {};
  }
}

TSelectionWords IndirectBankWords(TCoreFamily core, int32_t address, int) {
  const uint16_t bank = static_cast<uint16_t>((address / 0x100) & 0xF);
  switch (core) {
    case cfCore14: return Words((address & 0x100) ? 0x1783 : 0x1383);  // BSF/BCF STATUS,IRP
    case cfCore16Basic: return Words(0xB800 + bank);
    case cfCore16:
      if (((address / 0x10) & 0xF) < 2) return Words(0xB800 + bank);
      return Words(0xBA00 + bank * 0x10);
    default: return {};
  }
}

TSelectionWords PageSelectWords(TCoreFamily core, int32_t t, int32_t pages) {
  switch (core) {
    case cfCore12:
      // Both bits are written, set or cleared, as the earlier page is unknown here: 0x400 gives
      // 0x4A3, 0x5C3.
      if (pages > 2) return Words((t & 0x200) ? 0x5A3 : 0x4A3, (t & 0x400) ? 0x5C3 : 0x4C3);  // BSF/BCF 3,5 / 3,6
      return Words((t & 0x200) ? 0x5A3 : 0x4A3);
    case cfCore14:
      if (pages > 2) return Words((t & 0x800) ? 0x158A : 0x118A, (t & 0x1000) ? 0x160A : 0x120A);  // PCLATH 3 / 4
      return Words((t & 0x800) ? 0x158A : 0x118A);
    case cfCore16Basic:
    case cfCore16:
      // Overwrites W on the way: target 0x2345 gives 0xB023, 0x0103.
      return Words(static_cast<uint16_t>(0xB000 + ((t / 0x100) & 0xFF)),  // MOVLW high byte
                   0x0103);                                              // MOVWF PCLATH
    default: return {};
  }
}

TSelectionWords PageSelectViaWWords(TCoreFamily core, int32_t t, int32_t pages) {
  if (core == cfCore14)
    return Words(static_cast<uint16_t>(0x3000 + ((t / 0x100) & 0xFF)),  // MOVLW high byte
                 0x008A);                                              // MOVWF PCLATH
  return PageSelectWords(core, t, pages);
}

int BankSelectPlaceholders(TCoreFamily core, int ramBanks) {
  if (ramBanks <= 1) return 0;
  if (core == cfCore12 || (core == cfCore14 && ramBanks > 2)) return 2;
  return 1;
}

int IndirectBankPlaceholders(TCoreFamily core, int ramBanks) {
  if (core == cfCore12 || core == cfCore16Enhanced || (core == cfCore14 && ramBanks < 3)) return 0;
  return 1;
}

int PageSelectPlaceholders(TCoreFamily core, int32_t pages) {
  if (pages <= 1) return 0;
  // The condition groups as (16-bit core or more than two pages), then 2 or 1.
  return Is16BitCore(core) || pages > 2 ? 2 : 1;
}

int PageSelectViaWPlaceholders(TCoreFamily core, int32_t pages) {
  if (core == cfCore12) return pages <= 1 ? 0 : (pages <= 2 ? 1 : 2);
  return 2;
}

bool IsAccessAddress(int32_t address, bool extendedMode, uint8_t accessSplit, int32_t accessSfrStart) {
  // Extended mode takes the addresses below 0x60 out of the low range: with a split of 0x7F, 0x20
  // counts only in normal mode, 0x65 in both.
  if (extendedMode) return (address >= 0x60 && address <= accessSplit) || address >= accessSfrStart;
  return address <= accessSplit || address >= accessSfrStart;
}

}  // namespace korax
