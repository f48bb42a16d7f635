// libFuzzer target of the linker: each input is an object file, linked on its own and then
// beside a second copy of itself (its globals then clash, its sections must be placed
// twice), through every step after reading: device, memory, .cinit, resolution,
// placement, relocation and the image. Nothing is written to disk; any crash, hang or
// read past the end is a find.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/CodeImage.h"
#include "link/Inputs.h"
#include "link/Linker.h"
#include "link/LinkState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  for (int copies = 1; copies <= 2; ++copies) {
    korax::TLink link;
    link.Options.Objects.assign(static_cast<size_t>(copies), "fuzz.O");
    bool read = true;
    for (int k = 0; k < copies && read; ++k) read = korax::AddObject(link, "fuzz.O", bytes);
    if (!read) return 0;
    korax::TCodeImage image;
    korax::LinkLoadedObjects(link, image);
  }
  return 0;
}
