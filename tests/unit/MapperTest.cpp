// The program map with its overwrite check, the RAM map and the ROM limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "target/Mapper.h"

namespace korax {
namespace {

struct Fixture {
  test::RecordingFrontEnd frontEnd;
  Assembly a{&frontEnd};
  explicit Fixture(TCoreFamily core = cfCore14) {
    test::StartPass2(a);
    a.CurrentCore = core;
    ClearProgramMap(a);
  }
  std::vector<int> Numbers() const { return frontEnd.Numbers(); }
};

// A word occupies two byte addresses of the code image, as the code image marks them.
void MarkWord(Assembly& a, uint32_t byteAddress) {
  MarkProgramUsed(a, byteAddress);
  MarkProgramUsed(a, byteAddress + 1);
}

TEST(MapperProgram, SecondWriteReportsTheAddress) {
  struct Case {
    TCoreFamily core;
    uint32_t first, second;  // byte addresses of the two words
    std::string detail;
  } const cases[] = {
      {cfCore14, 0x0020, 0x0020, "0010"},          // word address 0x0010
      {cfCore12, 0x1FFE, 0x1FFE, "0FFF"},
      {cfCore16Enhanced, 0x1234, 0x1234, "1234"},  // byte address
      {cfCore14, 0x0020, 0x10020, "8010"},         // same bit, the word address's low 16 bits
      {cfCore16Enhanced, 0x0010, 0x30010, "0010"},
  };
  for (const Case& c : cases) {
    Fixture f(c.core);
    MarkWord(f.a, c.first);
    EXPECT_TRUE(f.Numbers().empty());
    MarkWord(f.a, c.second);
    // One error per byte written again.
    ASSERT_EQ(f.Numbers(), (std::vector<int>{118, 118})) << c.detail;
    EXPECT_EQ(f.frontEnd.diagnostics[0].text, "Overwriting previous address contents (" + c.detail + ")");
    EXPECT_TRUE(IsProgramUsed(f.a, static_cast<uint16_t>(c.second)));
  }
}

TEST(MapperProgram, NeighboursAndClearing) {
  Fixture f;
  MarkWord(f.a, 0x20);
  MarkWord(f.a, 0x22);
  EXPECT_TRUE(f.Numbers().empty());
  EXPECT_FALSE(IsProgramUsed(f.a, 0x1F));
  EXPECT_TRUE(IsProgramUsed(f.a, 0x20));
  EXPECT_TRUE(IsProgramUsed(f.a, 0x23));
  EXPECT_FALSE(IsProgramUsed(f.a, 0x24));
  ClearProgramMap(f.a);
  EXPECT_FALSE(IsProgramUsed(f.a, 0x20));
  MarkWord(f.a, 0x20);
  EXPECT_TRUE(f.Numbers().empty());
}

TEST(MapperProgram, Groups) {
  Fixture f;
  for (uint32_t b = 0x100; b < 0x108; ++b) MarkProgramUsed(f.a, b);
  MarkProgramUsed(f.a, 0x10C);
  EXPECT_TRUE(ProgramGroupFull(f.a, 0x100));
  EXPECT_TRUE(ProgramGroupFull(f.a, 0x107));
  EXPECT_FALSE(ProgramGroupEmpty(f.a, 0x103));
  EXPECT_FALSE(ProgramGroupFull(f.a, 0x108));
  EXPECT_FALSE(ProgramGroupEmpty(f.a, 0x10F));
  EXPECT_TRUE(ProgramGroupEmpty(f.a, 0x110));
  EXPECT_TRUE(ProgramGroupEmpty(f.a, 0xFFFF));
}

TEST(MapperProgram, AnyUsedLooksAtWholeBytes) {
  struct Case {
    uint32_t used;  // the one marked address
    uint16_t start, count;
    bool expected;
  } const cases[] = {
      {0x10F, 0x100, 0x10, true},    // bytes 0x20, 0x21
      {0x110, 0x100, 0x10, false},
      {0x0FF, 0x100, 0x10, false},
      {0x107, 0x100, 4, true},       // fewer than 8: the first byte still counts
      {0x107, 0x104, 0, true},       // the byte of start, not just the address
      {0x108, 0x100, 4, false},
      {0xFFFF, 0xFF00, 0x100, true}, // up to the segment's end
  };
  for (const Case& c : cases) {
    Fixture f;
    MarkProgramUsed(f.a, c.used);
    EXPECT_EQ(AnyProgramUsed(f.a, c.start, c.count), c.expected)
        << std::hex << c.used << " " << c.start << " " << c.count;
  }
}

TEST(MapperRam, WithoutMaxRamEverythingPasses) {
  Fixture f;
  f.a.MaxRamLimit = 0x1FF;
  FillRamMap(f.a);
  MarkBadRam(f.a, 0x25);
  f.a.MaxRamLimit = -1;  // a new pass before its __MAXRAM
  for (int32_t r : {0x25, 0x200, 0xFFF, 0x10025, -1}) CheckRamAddress(f.a, r);
  EXPECT_TRUE(f.Numbers().empty());
}

TEST(MapperRam, LimitAndBadRange) {
  struct Case {
    int32_t address;
    bool warns;
  } const cases[] = {
      {0x1F, false}, {0x20, true},    {0x25, true},     {0x2F, true},  {0x30, false},
      {0x1FF, false}, {0x200, true},  {0x10025, true},  {0x10030, false}, {0xFFFF, true},
  };
  Fixture f;
  f.a.MaxRamLimit = 0x1FF;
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
  f.a.MaxRamLimit = 0x7F;
  FillRamMap(f.a);
  MarkBadRam(f.a, 0x10);
  f.a.MaxRamLimit = -1;
  FillRamMap(f.a);  // leaves the mark
  f.a.MaxRamLimit = 0x7F;
  CheckRamAddress(f.a, 0x10);
  EXPECT_EQ(f.Numbers(), std::vector<int>{219});
}

TEST(MapperRom, LimitAndBadRanges) {
  Fixture f;
  for (int32_t pc : {0x400, -5, 0x7FFFFFFF}) CheckRomAddress(f.a, pc);
  EXPECT_TRUE(f.Numbers().empty()) << "no limit, no ranges";

  f.a.MaxRomLimit = 0x3FF;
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
  CheckRomAddress(f.a, 0x150);
  EXPECT_TRUE(f.Numbers().empty());
}

}  // namespace
}  // namespace korax
