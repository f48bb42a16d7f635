// The RAM map and the ROM limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "symbols/Mapper.h"

namespace korax {
namespace {

// Checks which RAM and ROM addresses are refused, by setting the limits in an Assembly's maps
// directly, marking bad addresses and reading back the diagnostic numbers: 219 for RAM, 228 for
// ROM. Each test builds its own Fixture, and since diagnostics accumulate in its front end, they
// are cleared before a check that follows a warning.
struct Fixture {
  // Must stay declared before a, which is built with its address and destroyed first.
  test::RecordingFrontEnd frontEnd;
  Assembly a{&frontEnd};
  explicit Fixture(TCoreFamily core = cfCore14) {
    test::StartPass2(a);
    a.target.CurrentCore = core;
  }
  std::vector<int> Numbers() const { return frontEnd.Numbers(); }
};

TEST(MapperRam, WithoutMaxRamEverythingPasses) {
  Fixture f;
  f.a.maps.MaxRamLimit = 0x1FF;
  FillRamMap(f.a);
  MarkBadRam(f.a, 0x25);
  f.a.maps.MaxRamLimit = -1;  // a new pass before its __MAXRAM
  for (int32_t r : {0x25, 0x200, 0xFFF, 0x10025, -1}) CheckRamAddress(f.a, r);
  EXPECT_TRUE(f.Numbers().empty());
}

TEST(MapperRam, LimitAndBadRange) {
  struct Case {
    // Only the low 16 bits count: 0x10025 is judged as the marked 0x25, 0x10030 as the valid 0x30.
    int32_t address;
    bool warns;
  } const cases[] = {
      {0x1F, false}, {0x20, true},    {0x25, true},     {0x2F, true},  {0x30, false},
      {0x1FF, false}, {0x200, true},  {0x10025, true},  {0x10030, false}, {0xFFFF, true},
  };
  Fixture f;
  f.a.maps.MaxRamLimit = 0x1FF;
  FillRamMap(f.a);
  for (uint16_t r = 0x20; r <= 0x2F; ++r) MarkBadRam(f.a, r);
  for (const Case& c : cases) {
    f.frontEnd.diagnostics.clear();
    CheckRamAddress(f.a, c.address);
    EXPECT_EQ(f.Numbers(), c.warns ? std::vector<int>{219} : std::vector<int>{}) << std::hex << c.address;
  }
  // Filling again makes every address valid.
  FillRamMap(f.a);
  f.frontEnd.diagnostics.clear();
  CheckRamAddress(f.a, 0x25);
  EXPECT_TRUE(f.Numbers().empty());
}

TEST(MapperRam, FillDoesNothingWithoutALimit) {
  Fixture f;
  f.a.maps.MaxRamLimit = 0x7F;
  FillRamMap(f.a);
  MarkBadRam(f.a, 0x10);
  f.a.maps.MaxRamLimit = -1;
  FillRamMap(f.a);  // leaves the mark
  // The limit returns without a new fill; 0x10 lies below 0x7F, so the 219 can come only from the
  // old mark.
  f.a.maps.MaxRamLimit = 0x7F;
  CheckRamAddress(f.a, 0x10);
  EXPECT_EQ(f.Numbers(), std::vector<int>{219});
}

TEST(MapperRom, LimitAndBadRanges) {
  Fixture f;
  for (int32_t pc : {0x400, -5, 0x7FFFFFFF}) CheckRomAddress(f.a, pc);
  EXPECT_TRUE(f.Numbers().empty()) << "no limit, no ranges";

  f.a.maps.MaxRomLimit = 0x3FF;
  // Both ends belong to a range: 0x100 and 0x2FF warn, 0x0FF and 0x300 pass.
  AddBadRomRange(f.a, 0x100, 0x1FF);
  AddBadRomRange(f.a, 0x180, 0x2FF);  // overlaps: still one warning per address
  struct Case {
    int32_t address;
    bool warns;
  } const cases[] = {
      {0x0FF, false}, {0x100, true}, {0x1C0, true}, {0x2FF, true},
      {0x300, false}, {0x3FF, false}, {0x400, true},
  };
  for (const Case& c : cases) {
    f.frontEnd.diagnostics.clear();
    CheckRomAddress(f.a, c.address);
    EXPECT_EQ(f.Numbers(), c.warns ? std::vector<int>{228} : std::vector<int>{}) << std::hex << c.address;
  }

  ClearBadRomRanges(f.a);
  f.frontEnd.diagnostics.clear();
  // 0x150 lay in the first range and is under the limit, so silence shows the range is gone.
  CheckRomAddress(f.a, 0x150);
  EXPECT_TRUE(f.Numbers().empty());
}

}  // namespace
}  // namespace korax
