// Device configuration directives: __CONFIG/__FUSES, __IDLOCS, __MAXRAM, __BADRAM,
// __MAXROM, __BADROM and RADIX.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace korax {

struct Assembly;

// Configuration or ID bytes of the enhanced core, indexed by the address's low 4 bits.
// Pass 1 records every byte; pass 2 places them in little-endian pairs, each pair once
// both of its bytes have been met again (or no byte is left to come).
struct TConfigBytes {
  std::array<uint8_t, 16> Values = [] {
    std::array<uint8_t, 16> v{};
    v.fill(0xFF);
    return v;
  }();
  std::array<bool, 16> Pending{};  // recorded in pass 1, not yet placed in pass 2
  int32_t Count = 0;               // pending bytes
  bool SectionOpened = false;      // object mode: the section was entered in pass 2
};

// Lives for the whole run: pass 1 fills the records, pass 2 places the words.
struct ConfigState {
  bool ConfigSeen = false, ConfigInterrupted = false;
  bool IdlocsSeen = false, IdlocsInterrupted = false;
  TConfigBytes ConfigBytes;
  TConfigBytes IdBytes;
  int32_t LastConfigIndex = -1;  // even index of the last pair placed
  int32_t LastIdIndex = -1;
};

// Handlers of the directive table; __FUSES shares HandleConfig.
void HandleConfig(Assembly& a, std::string_view label, std::string_view operands);
void HandleIdlocs(Assembly& a, std::string_view label, std::string_view operands);
void HandleMaxRam(Assembly& a, std::string_view label, std::string_view operands);
void HandleBadRam(Assembly& a, std::string_view label, std::string_view operands);
void HandleMaxRom(Assembly& a, std::string_view label, std::string_view operands);
void HandleBadRom(Assembly& a, std::string_view label, std::string_view operands);
void HandleRadix(Assembly& a, std::string_view label, std::string_view operands);

}  // namespace korax
