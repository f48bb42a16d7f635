// The link's steps after the objects are read: device, memory model, placement file,
// .cinit, resolution, placement, relocation and the image. RunLink reads the objects
// first and writes the outputs after; the fuzz target links objects made from bytes.
#pragma once

#include "formats/CodeImage.h"
#include "link/LinkState.h"

namespace korax {

// False after an error (reported into link).
bool LinkLoadedObjects(TLink& link, TCodeImage& image);

}  // namespace korax
