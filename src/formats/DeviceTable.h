// The device table: one constant row per device with its core and limits, and the
// lookups by name and by the identity an object file's headers give. Selecting a device
// for an assembly (PROCESSOR, /p) is the assembler's business, in target/Devices.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/NewTypes.h"

namespace korax {

// One device. The rows are constant data searched front to back by name.
struct TProcessorInfo {
  std::string_view Name;  // upper case, without the family prefix, at most 8 characters
  bool Listed;            // offered in the processor list of the main window
  uint32_t TypeCode;      // object-file device type; a generic row repeats a concrete one's
  TCoreFamily Core;
  int32_t MaxRom;         // highest program address: words, bytes on the enhanced core
  int32_t MaxRam;         // highest register address of bank 0
  uint8_t RamBanks;
  int32_t EepromLast;     // data-EEPROM size minus one, 0 when there is none
  uint8_t AccessSplit;    // enhanced core: last address of the low access-RAM area
  bool HasExtended;       // implements extended mode
  bool ConfigWithAddress; // several configuration words: __CONFIG takes an address
};

// What each core selects besides its instruction tables.
struct TCoreInfo {
  TCoreFamily Core;
  uint8_t ObjectWordWidth;
  uint8_t AddressesPerWord;
  int32_t EepromBase;
};

// The family prefix a device name may carry; selection removes it.
inline constexpr std::string_view kFamilyPrefix = "YOV";
inline constexpr int kMaxDeviceName = 8;

// Type codes of the early enhanced-core devices whose LFSR instruction gets messages
// 314 and 315; the last one is shared with the generic row KX16E.
inline constexpr std::array<uint32_t, 4> kLfsrNoticeCodes = {0x8101, 0x8102, 0x8103, 0x8104};

// The object header names this device (K16E550, an extended-mode device) instead of the
// generic enhanced row when extended mode is on.
inline constexpr uint32_t kGenericExtendedTypeCode = 0x8550;

std::span<const TProcessorInfo> ProcessorTable();
std::span<const TCoreInfo> CoreTable();
// The core's row; that of cfNone for a code outside the table.
const TCoreInfo& CoreRow(TCoreFamily core);
// The row with exactly this name, or nullptr.
const TProcessorInfo* FindProcessor(std::string_view name);
// True for the four generic family rows (KX12, KX14, KX16, KX16E).
bool IsGenericDevice(std::string_view name);
bool IsLfsrNoticeCode(uint32_t code);
// The row an object file's headers name: its type code, whether the generic flag is set
// and its program word width. A generic header names the generic row of the code's core
// (also kGenericExtendedTypeCode, the generic enhanced row with extended mode on); a
// concrete one the concrete row of the code. Null when no row fits, or the width is not
// that of the row's core.
const TProcessorInfo* FindProcessorByIdentity(uint32_t typeCode, bool generic, uint32_t programWordWidth);
// Upper case, cut to maxLen (when not negative), one leading family prefix removed when
// more follows it.
void NormaliseDeviceName(std::string& name, int maxLen);

}  // namespace korax
