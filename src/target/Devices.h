// The device table and device selection (PROCESSOR, /p and the LIST options P and PE).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korax {

struct Assembly;

struct TProcessorInfo {
  std::string_view Name;  // upper case, without the family prefix, at most 8 characters
  bool Listed;
  uint32_t TypeCode;
  uint8_t Core;  // TCoreFamily
  int32_t MaxRom;
  int32_t MaxRam;
  uint8_t RamBanks;
  int32_t EepromLast;
  uint8_t AccessSplit;
  bool HasExtended;
  bool ConfigWithAddress;
};

// What the current selection sets; read by the encoders, directives and output writers.
struct DeviceState {
  const TProcessorInfo* Selected = nullptr;
  std::string DeviceName;  // normalised name of the selected row
  int32_t DeviceMaxRom = 0;
  int32_t MaxRomAddress = 0;
  int32_t MaxRam = 0;
  uint8_t RamBanks = 0;
  uint8_t AccessSplit = 0;
  int32_t AccessSfrStart = 0;
  int32_t EepromBase = 0;
  int32_t EepromLast = 0;
  bool HasExtended = false;
  bool ConfigWithAddress = false;
  bool LfsrNotice = false;
  bool GenericEnhanced = false;
  bool GenericSelected = false;
  int ObjectWordWidth = 0;
};

std::span<const TProcessorInfo> ProcessorTable();
// 1 selected, 0 no such device, -1 a device of another core is already selected.
int SelectProcessor(Assembly& a, std::string& name, int maxLen);
void SetInstructionSet(Assembly& a, uint8_t core);
void HandleProcessor(Assembly& a, std::string_view label, std::string_view operands);

}  // namespace korax
