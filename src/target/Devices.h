// The device table and device selection (PROCESSOR, /p and the LIST options P and PE).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "NewTypes.h"

namespace korax {

struct Assembly;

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

// What the current selection sets; read by the encoders, directives and output writers.
struct DeviceState {
  const TProcessorInfo* Selected = nullptr;
  std::string DeviceName;     // normalised name of the selected row
  std::string CodDeviceName;  // the last name handed to the debug file, at most 8 characters
  int32_t DeviceMaxRom = 0;
  int32_t MaxRomAddress = 0;
  int32_t MaxRam = 0;
  uint8_t RamBanks = 0;
  uint8_t AccessSplit = 0x7F;
  int32_t AccessSfrStart = 0;
  int32_t EepromBase = 0;
  int32_t EepromLast = 0;
  bool HasExtended = false;
  bool ConfigWithAddress = false;
  bool LfsrNotice = false;
  bool GenericEnhanced = false;
  bool GenericSelected = false;  // one of the four generic family rows is selected
  int ObjectWordWidth = 0;
};

std::span<const TProcessorInfo> ProcessorTable();
std::span<const TCoreInfo> CoreTable();
// The row of the table with exactly this name, or nullptr.
const TProcessorInfo* FindProcessor(std::string_view name);
// True for the four generic family rows (KX12, KX14, KX16, KX16E).
bool IsGenericDevice(std::string_view name);

// name is normalised in place: upper case, at most maxLen characters, prefix removed.
// 1 selected, 0 no such device, -1 a device of another core is already selected.
int SelectProcessor(Assembly& a, std::string& name, int maxLen);
void SetInstructionSet(Assembly& a, TCoreFamily core);
void HandleProcessor(Assembly& a, std::string_view label, std::string_view operands);

}  // namespace korax
