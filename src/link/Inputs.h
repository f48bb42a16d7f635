// The link's inputs: every object file read and checked, its sections and symbols taken
// into the link, and the one device all objects were assembled for.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "link/LinkState.h"

namespace korax {

// Reads every object of link.Options.Objects. An object that cannot be read or is not a
// valid object file is an error naming the file and the reason. False after an error.
bool LoadObjects(TLink& link);
// Adds one object from its bytes (used by LoadObjects and the fuzz target); path names it.
bool AddObject(TLink& link, std::string_view path, std::span<const uint8_t> bytes);

// Every object must carry the same device identity; -p may name another device of the same
// core whose placeholder counts agree. Fills link.Device and the sections' extents. False
// after an error.
bool IdentifyDevice(TLink& link);

}  // namespace korax
