// The default memory model per core.
#include "link/Memory.h"

#include <string>

namespace korax {

namespace {

// Conservative general-purpose RAM of each bank, in register addresses within the bank.
inline constexpr uint32_t kCore12SingleBankFirst = 0x0A;  // 1 bank: above the special registers
inline constexpr uint32_t kCore12BankedFirst = 0x10;      // >1 bank: the banked upper half
inline constexpr uint32_t kCore12BankLast = 0x1F;
inline constexpr uint32_t kCore12SharedFirst = 0x0A;      // >1 bank: the low half is common
inline constexpr uint32_t kCore12SharedLast = 0x0F;
inline constexpr uint32_t kCore14First = 0x20;
inline constexpr uint32_t kCore14FullBankTop = 0x7F;      // MaxRam of the devices with common RAM
inline constexpr uint32_t kCore14BankedLast = 0x6F;
inline constexpr uint32_t kCore14SharedFirst = 0x70;
inline constexpr uint32_t kCore16First = 0x20;
inline constexpr uint32_t kCore16Last = 0xFF;
inline constexpr uint32_t kEnhancedDataLast = 0xFF;

// Fixed windows of program memory.
inline constexpr uint32_t kCore12Config = 0xFFF;
inline constexpr uint32_t kCore12IdWords = 4;
inline constexpr uint32_t kCore14ConfigFirst = 0x2007;
inline constexpr uint32_t kCore14ConfigLast = 0x2008;  // the second word of ConfigWithAddress devices
inline constexpr uint32_t kCore14IdFirst = 0x2000;
inline constexpr uint32_t kCore14IdLast = 0x2003;
inline constexpr uint32_t kCore16Config = 0xFE00;
inline constexpr uint32_t kEnhancedConfigFirst = 0x300000;
inline constexpr uint32_t kEnhancedConfigLast = 0x3FFFFF;
inline constexpr uint32_t kEnhancedIdFirst = 0x200000;
inline constexpr uint32_t kEnhancedIdLast = 0x200007;

// Placement matches a rule's region by exact comparison with this name, so the spelling and the
// zero-based bank number must stay as they are.
std::string BankRegionName(int bank) { return "gpr" + std::to_string(bank); }

}  // namespace

// The placer passes this size to its first-fit search as the boundary a data section may not
// cross, and 0 switches that check off.
uint32_t BankSize(const TLinkDevice& device) {
  switch (device.Core) {
    case cfCore12: return 0x20;
    case cfCore14: return 0x80;
    case cfCore16Basic:
    case cfCore16:
    case cfCore16Enhanced: return 0x100;
    default: return 0;
  }
}

// The enhanced core falls to the default 0, so code placed there is never kept within a page or
// warned about for crossing one.
uint32_t PageSize(const TLinkDevice& device) {
  switch (device.Core) {
    case cfCore12: return 512;
    case cfCore14: return 2048;
    case cfCore16Basic:
    case cfCore16: return 8192;
    default: return 0;
  }
}

// Works from the device alone and returns nothing for cfNone. The placer calls it again for its
// range checks, so an address the device has still counts when link.Regions was replaced.
std::vector<TRegion> DefaultRegions(const TLinkDevice& d) {
  std::vector<TRegion> regions;
  if (d.Core == cfNone) return regions;
  regions.push_back({"program", rkCode, 0, static_cast<uint32_t>(d.MaxRom), false});
  // A bank count below 1 is taken as one bank; SpaceLast does the same, and the two must agree.
  const int banks = d.RamBanks < 1 ? 1 : d.RamBanks;
  switch (d.Core) {
    case cfCore12:
      if (banks == 1) {
        regions.push_back({BankRegionName(0), rkData, kCore12SingleBankFirst, kCore12BankLast, false});
      } else {
        // Bank 1 has base 0x20, so gpr1 covers 0x30-0x3F.
        for (int k = 0; k < banks; ++k) {
          const uint32_t base = BankSize(d) * k;
          regions.push_back({BankRegionName(k), rkData, base + kCore12BankedFirst, base + kCore12BankLast, false});
        }
        // Listed once, at its bank 0 addresses: these registers appear in every bank, and a region
        // per bank would hand out the same storage twice.
        regions.push_back({"shared", rkShared, kCore12SharedFirst, kCore12SharedLast, false});
      }
      break;
    case cfCore14:
      // With two banks this gives gpr0 0x20-0x6F, gpr1 0xA0-0xEF and shared 0x70-0x7F.
      if (static_cast<uint32_t>(d.MaxRam) == kCore14FullBankTop) {
        for (int k = 0; k < banks; ++k) {
          const uint32_t base = BankSize(d) * k;
          regions.push_back({BankRegionName(k), rkData, base + kCore14First, base + kCore14BankedLast, false});
        }
        if (banks >= 2) regions.push_back({"shared", rkShared, kCore14SharedFirst, kCore14FullBankTop, false});
      } else if (static_cast<uint32_t>(d.MaxRam) >= kCore14First) {
        // Any other top describes bank 0 only: 0x4F gives 0x20-0x4F. Below 0x20 there is no data
        // region at all.
        regions.push_back({BankRegionName(0), rkData, kCore14First, static_cast<uint32_t>(d.MaxRam), false});
      }
      break;
    case cfCore16Basic:
    case cfCore16:
      regions.push_back({BankRegionName(0), rkData, kCore16First, kCore16Last, false});
      break;
    case cfCore16Enhanced:
      // AccessSplit is the last address of the access area, so a split of 0x5F gives access
      // 0x00-0x5F and gpr0 0x60-0xFF without overlap.
      regions.push_back({BankRegionName(0), rkData, d.AccessSplit + 1u, kEnhancedDataLast, false});
      // In extended mode the low access area holds the indexed-literal window: none is free.
      if (!d.Extended) regions.push_back({"access", rkAccess, 0, d.AccessSplit, false});
      break;
    default: break;  // memory devices: program memory only
  }
  return regions;
}

// Sections are not allocated from these windows. They only let absolute code lie outside the
// program region without a range warning.
std::vector<TFixedWindow> DefaultFixedWindows(const TLinkDevice& d) {
  std::vector<TFixedWindow> windows;
  const uint32_t maxRom = static_cast<uint32_t>(d.MaxRom);
  switch (d.Core) {
    case cfCore12:
      windows.push_back({"config", kCore12Config, kCore12Config});
      // The ID words follow program memory directly: a MaxRom of 0x1FF puts them at 0x200-0x203.
      windows.push_back({"idlocs", maxRom + 1, maxRom + kCore12IdWords});
      break;
    case cfCore14:
      windows.push_back({"config", kCore14ConfigFirst, kCore14ConfigLast});
      windows.push_back({"idlocs", kCore14IdFirst, kCore14IdLast});
      break;
    case cfCore16Basic:
    case cfCore16:
      windows.push_back({"config", kCore16Config, kCore16Config});
      break;
    case cfCore16Enhanced:
      windows.push_back({"config", kEnhancedConfigFirst, kEnhancedConfigLast});
      windows.push_back({"idlocs", kEnhancedIdFirst, kEnhancedIdLast});
      break;
    default: return windows;
  }
  // EepromLast is an offset from EepromBase, and 0 means no window: base 0x2100 with last 0x7F
  // gives 0x2100-0x217F.
  if (d.EepromLast > 0) {
    const uint32_t base = static_cast<uint32_t>(d.EepromBase);
    windows.push_back({"eeprom", base, base + static_cast<uint32_t>(d.EepromLast)});
  }
  return windows;
}

// The order decides when several flags are set: code wins over access, and access over shared.
TRegionKind SectionRegionKind(const TInputSection& section) {
  if (section.IsCode()) return rkCode;
  if (section.IsAccess()) return rkAccess;
  if (section.IsShared()) return rkShared;
  return rkData;
}

const char* RegionKindName(TRegionKind kind) {
  switch (kind) {
    case rkCode: return "code";
    case rkData: return "data";
    case rkShared: return "shared";
    case rkAccess: return "access";
  }
  return "?";
}

uint32_t SpaceLast(const TLinkDevice& device, TRegionKind kind) {
  if (kind == rkCode) return static_cast<uint32_t>(device.MaxRom);
  const uint32_t banks = device.RamBanks < 1 ? 1 : static_cast<uint32_t>(device.RamBanks);
  const uint32_t size = BankSize(device);
  // Without the zero test the subtraction would wrap to 0xFFFFFFFF on a core that has no banks.
  return size == 0 ? 0 : banks * size - 1;
}

// Needs link.Device filled in first, and must run before a placement file's regions are stored,
// since both assignments discard the earlier contents.
void BuildDefaultMemory(TLink& link) {
  link.Regions = DefaultRegions(link.Device);
  link.FixedWindows = DefaultFixedWindows(link.Device);
}

}  // namespace korax
