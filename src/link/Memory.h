// The default memory model of each core: the program and data regions, the fixed windows
// of program memory (configuration, ID locations, EEPROM), taken from the device.
//
// The model is deliberately conservative: the device table gives only the top of bank 0
// and the number of banks, so the data regions keep to registers every device of the
// core has as general-purpose RAM. A placement file declares more.
//
// Region names, which "place ... in NAME" may use as well: "program"; "gpr0", "gpr1", ...
// (the data area of bank 0, 1, ...); "shared" (RAM seen from every bank); "access" (the
// low access area of the enhanced core outside extended mode).
#pragma once

#include <cstdint>
#include <vector>

#include "link/LinkState.h"

namespace korax {

// Registers per bank and program words per page of the device's core (0: no banks /
// no pages on that core).
uint32_t BankSize(const TLinkDevice& device);
uint32_t PageSize(const TLinkDevice& device);

// The device's own regions, as BuildDefaultMemory sets them. A placement file may replace
// them for placement; they still say which addresses the device has.
std::vector<TRegion> DefaultRegions(const TLinkDevice& device);
std::vector<TFixedWindow> DefaultFixedWindows(const TLinkDevice& device);

// The kind of region a section is placed in: code, access, shared or (other data) data.
TRegionKind SectionRegionKind(const TInputSection& section);
// The name of a region kind as the placement file writes it.
const char* RegionKindName(TRegionKind kind);
// The highest address of the space a region kind belongs to (program or data memory).
uint32_t SpaceLast(const TLinkDevice& device, TRegionKind kind);

// Fills link.Regions and link.FixedWindows from link.Device; replaces what was there.
void BuildDefaultMemory(TLink& link);

}  // namespace korax
