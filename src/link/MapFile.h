// The map file: objects, regions, output sections, .cinit entries and symbols.
#pragma once

#include <string>

#include "link/LinkState.h"

namespace korax {

std::string MapFileText(const TLink& link);

}  // namespace korax
