// Placeholder model until the real one lands: all program memory, one data window per
// bank above the special registers.
#include "link/Memory.h"

namespace korax {

void BuildDefaultMemory(TLink& link) {
  link.Regions.clear();
  link.FixedWindows.clear();
  const TLinkDevice& d = link.Device;
  link.Regions.push_back({"program", rkCode, 0, static_cast<uint32_t>(d.MaxRom), false});
  switch (d.Core) {
    case cfCore12:
      link.Regions.push_back({"gpr0", rkData, 0x0A, 0x1F, false});
      break;
    case cfCore14:
      for (int k = 0; k < d.RamBanks; ++k)
        link.Regions.push_back({"gpr" + std::to_string(k), rkData, 0x80u * k + 0x20, 0x80u * k + 0x6F, false});
      break;
    case cfCore16Basic:
    case cfCore16:
      link.Regions.push_back({"gpr0", rkData, 0x20, 0xFF, false});
      break;
    case cfCore16Enhanced:
      link.Regions.push_back({"gpr0", rkData, d.AccessSplit + 1u, 0xFF, false});
      link.Regions.push_back({"access", rkAccess, 0, d.AccessSplit, false});
      break;
    default: break;
  }
}

}  // namespace korax
