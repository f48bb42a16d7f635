// The selected target of a run: the core, the counter where code goes, and what the
// device selection sets. Written by the processor selection and the location directives,
// read by every encoder and writer, so it lies below them all.
#pragma once

#include <cstdint>
#include <string>

#include "base/NewTypes.h"
#include "formats/DeviceTable.h"

namespace korax {

struct TargetState {
  uint8_t Radix = kRadixHex;
  TCoreFamily CurrentCore = cfNone;
  uint8_t ExtendedMode = 0;  // 0 not specified, 1 on, 2 off
  uint8_t AddressesPerWord = 1;
  int32_t LocationCounter = 0;
};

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

}  // namespace korax
