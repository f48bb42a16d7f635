// The placer: every input section gets its final address, overlays are merged, and
// link.Outputs lists the output sections.
#pragma once

#include "link/LinkState.h"

namespace korax {

// Absolute sections first, then relocatable code in input order, then data by decreasing
// size. False after an error (reported).
bool PlaceSections(TLink& link);

}  // namespace korax
