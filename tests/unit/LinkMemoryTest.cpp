// The default memory model of each core, against regions worked out by hand from the
// device rows (MaxRom, MaxRam, RamBanks, EepromLast, AccessSplit) and the fixed addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/LinkState.h"
#include "link/Memory.h"

namespace korax {
namespace {

struct TDev {
  const char* name;
  TCoreFamily core;
  int32_t maxRom, maxRam;
  int banks;
  int32_t eepromLast;
  uint8_t split;
  bool extended;
};

TLinkDevice Device(const TDev& d) {
  TLinkDevice dev;
  dev.Name = d.name;
  dev.Core = d.core;
  dev.MaxRom = d.maxRom;
  dev.MaxRam = d.maxRam;
  dev.RamBanks = d.banks;
  dev.EepromLast = d.eepromLast;
  dev.EepromBase = d.core == cfCore16Enhanced ? 0xF00000 : 0x2100;
  dev.AccessSplit = d.split;
  dev.Extended = d.extended;
  dev.HasExtended = d.extended;
  return dev;
}

std::string Describe(const std::vector<TRegion>& regions, const std::vector<TFixedWindow>& windows) {
  std::string text;
  char buf[80];
  for (const TRegion& r : regions) {
    std::snprintf(buf, sizeof buf, "%s %s %X-%X; ", r.Name.c_str(), RegionKindName(r.Kind), r.First, r.Last);
    text += buf;
  }
  text += "|";
  for (const TFixedWindow& w : windows) {
    std::snprintf(buf, sizeof buf, " %s %X-%X;", w.Name.c_str(), w.First, w.Last);
    text += buf;
  }
  return text;
}

TEST(LinkMemory, DefaultModelPerCore) {
  struct {
    TDev dev;
    const char* expected;
  } const cases[] = {
      // 12-bit, one bank: everything above the special registers of bank 0.
      {{"K12101", cfCore12, 0x1FF, 0x1F, 1, 0, 0, false},
       "program code 0-1FF; gpr0 data A-1F; | config FFF-FFF; idlocs 200-203;"},
      // 12-bit, four banks: the upper half of each bank, the common low half shared.
      {{"KX12", cfCore12, 0x7FF, 0x1F, 4, 0, 0, false},
       "program code 0-7FF; gpr0 data 10-1F; gpr1 data 30-3F; gpr2 data 50-5F; gpr3 data 70-7F; "
       "shared shared A-F; | config FFF-FFF; idlocs 800-803;"},
      // 12-bit with data EEPROM.
      {{"K12105", cfCore12, 0x1FF, 0x1F, 1, 0x3F, 0, false},
       "program code 0-1FF; gpr0 data A-1F; | config FFF-FFF; idlocs 200-203; eeprom 2100-213F;"},
      // 14-bit with the full bank top 0x7F: 0x20-0x6F of each bank, 0x70-0x7F common.
      {{"K14302", cfCore14, 0x7FF, 0x7F, 4, 0, 0, false},
       "program code 0-7FF; gpr0 data 20-6F; gpr1 data A0-EF; gpr2 data 120-16F; gpr3 data 1A0-1EF; "
       "shared shared 70-7F; | config 2007-2008; idlocs 2000-2003;"},
      // 14-bit with a lower bank top: bank 0 only, up to MaxRam; EEPROM window.
      {{"K14301", cfCore14, 0x7FF, 0x6F, 4, 0x7F, 0, false},
       "program code 0-7FF; gpr0 data 20-6F; | config 2007-2008; idlocs 2000-2003; eeprom 2100-217F;"},
      {{"K14101", cfCore14, 0x1FF, 0x2F, 2, 0, 0, false},
       "program code 0-1FF; gpr0 data 20-2F; | config 2007-2008; idlocs 2000-2003;"},
      // 16-bit: bank 0 above the special registers.
      {{"K16101", cfCore16, 0x7FF, 0xFF, 4, 0, 0, false}, "program code 0-7FF; gpr0 data 20-FF; | config FE00-FE00;"},
      {{"K16302", cfCore16, 0x1FFF, 0xFF, 8, 0xFF, 0, false},
       "program code 0-1FFF; gpr0 data 20-FF; | config FE00-FE00; eeprom 2100-21FF;"},
      // Enhanced: bank 0 above the low access area, the access area itself.
      {{"K16E101", cfCore16Enhanced, 0x3FFF, 0xFF, 16, 0, 0x7F, false},
       "program code 0-3FFF; gpr0 data 80-FF; access access 0-7F; | config 300000-3FFFFF; idlocs 200000-200007;"},
      {{"K16E103", cfCore16Enhanced, 0x3FFF, 0xFF, 16, 0xFF, 0x7F, false},
       "program code 0-3FFF; gpr0 data 80-FF; access access 0-7F; | config 300000-3FFFFF; idlocs 200000-200007; "
       "eeprom F00000-F000FF;"},
      // Extended mode: the access area is not free RAM.
      {{"K16E150", cfCore16Enhanced, 0x3FFF, 0xFF, 16, 0, 0x5F, true},
       "program code 0-3FFF; gpr0 data 60-FF; | config 300000-3FFFFF; idlocs 200000-200007;"},
      // Memory devices: program memory only.
      {{"MEMDEV8", cfMemory8, 0x7F, 0, 0, 0, 0, false}, "program code 0-7F; |"},
  };
  for (const auto& c : cases) {
    TLink link;
    link.Device = Device(c.dev);
    BuildDefaultMemory(link);
    EXPECT_EQ(Describe(link.Regions, link.FixedWindows), c.expected) << c.dev.name;
  }
}

TEST(LinkMemory, BankAndPageSizes) {
  struct {
    TCoreFamily core;
    uint32_t bank, page;
  } const cases[] = {{cfCore12, 0x20, 512},  {cfCore14, 0x80, 2048},        {cfCore16, 0x100, 8192},
                     {cfCore16Basic, 0x100, 8192}, {cfCore16Enhanced, 0x100, 0}, {cfMemory16, 0, 0}};
  for (const auto& c : cases) {
    TLinkDevice d;
    d.Core = c.core;
    EXPECT_EQ(BankSize(d), c.bank) << int(c.core);
    EXPECT_EQ(PageSize(d), c.page) << int(c.core);
  }
}

}  // namespace
}  // namespace korax
