// The default memory model of each core: the program and data regions, the fixed windows
// of program memory (configuration, ID locations, EEPROM), taken from the device.
#pragma once

#include "link/LinkState.h"

namespace korax {

// Fills link.Regions and link.FixedWindows from link.Device; replaces what was there.
void BuildDefaultMemory(TLink& link);

}  // namespace korax
