// Device selection (PROCESSOR, /p and the LIST options P and PE).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "NewTypes.h"
#include "formats/DeviceTable.h"

namespace korax {

struct Assembly;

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

// name is normalised in place: upper case, at most maxLen characters, prefix removed.
// 1 selected, 0 no such device, -1 a device of another core is already selected.
int SelectProcessor(Assembly& a, std::string& name, int maxLen);
void SetInstructionSet(Assembly& a, TCoreFamily core);
void HandleProcessor(Assembly& a, std::string_view label, std::string_view operands);

}  // namespace korax
