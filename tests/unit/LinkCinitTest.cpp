// The .cinit table: its size before placement, its bytes after, stored per core; the
// _cinit symbol and the warning when nothing copies the data. The expected words are laid
// out by hand from the table format: count:16, {rom:24, ram:16, size:16}, data bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../link/PlaceFixture.h"
#include "link/Cinit.h"
#include "link/Memory.h"
#include "link/Place.h"

namespace korax {
namespace {

using test::AddObject;
using test::AddSection;
using test::DiagnosticTexts;
using test::UseDevice;

int32_t AddIdata(TLink& link, int32_t object, const char* name, std::vector<uint8_t> bytes) {
  int32_t s = AddSection(link, object, name, kSecInitData, static_cast<uint32_t>(bytes.size()));
  link.Sections[s].Contents = std::move(bytes);
  return s;
}

void AddReference(TLink& link, int32_t object, const char* name) {
  TLinkSymbol s;
  s.Name = name;
  s.Object = object;
  s.Section = -1;
  s.Class = 2;
  link.Symbols.push_back(s);
}

std::vector<uint16_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> words;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) words.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
  return words;
}

TEST(LinkCinit, Core14RetlwWords) {
  TLink link;
  UseDevice(link, "K14302");
  int32_t a = AddObject(link, "a.O");
  int32_t data = AddIdata(link, a, ".idata", {0x11, 0x22, 0x33});
  AddReference(link, a, "_cinit");
  ASSERT_TRUE(BuildCinit(link));
  ASSERT_GE(link.Cinit.Section, 0);
  TInputSection& table = link.Sections[link.Cinit.Section];
  EXPECT_EQ(table.Name, ".cinit");
  EXPECT_TRUE(table.IsCode());
  EXPECT_EQ(table.Extent, 12u);  // 2 + 7 + 3 bytes, one word each
  EXPECT_EQ(table.Size, 24u);
  ASSERT_GE(link.Cinit.Symbol, 0);
  const TLinkSymbol& sym = link.Symbols[link.Cinit.Symbol];
  EXPECT_EQ(sym.Name, "_cinit");
  EXPECT_TRUE(sym.Global);
  EXPECT_EQ(sym.Section, link.Cinit.Section);
  EXPECT_EQ(DiagnosticTexts(link, lsWarning), "");

  // As if placed: the table at 0x0010, the data at 0x20.
  table.Final = 0x0010;
  link.Sections[data].Final = 0x20;
  FillCinit(link);
  const std::vector<uint16_t> expected = {0x3401, 0x3400,                  // count 1
                                          0x3419, 0x3400, 0x3400,          // rom 0x000019
                                          0x3420, 0x3400,                  // ram 0x0020
                                          0x3403, 0x3400,                  // size 3
                                          0x3411, 0x3422, 0x3433};         // the bytes
  EXPECT_EQ(Words(link.Sections[link.Cinit.Section].Contents), expected);
}

TEST(LinkCinit, Core16TwoBytesPerWordEachEntryFromAWord) {
  TLink link;
  UseDevice(link, "K16101");
  int32_t a = AddObject(link, "a.O");
  int32_t b = AddObject(link, "b.O");
  int32_t one = AddIdata(link, a, "one", {0xAA});
  int32_t two = AddIdata(link, b, "two", {0xB1, 0xB2});
  AddReference(link, b, "_cinit");
  ASSERT_TRUE(BuildCinit(link));
  TInputSection& table = link.Sections[link.Cinit.Section];
  // 2 + 2 × 7 = 16 header bytes, "one" at 16, a pad byte, "two" at 18: 20 bytes, 10 words.
  EXPECT_EQ(table.Extent, 10u);
  EXPECT_EQ(table.Size, 20u);
  table.Final = 0x0100;
  link.Sections[one].Final = 0x20;
  link.Sections[two].Final = 0x30;
  FillCinit(link);
  // Bytes: 02 00 | 08 01 00 20 00 01 00 | 09 01 00 30 00 02 00 | AA 00 | B1 B2, paired low first.
  const std::vector<uint16_t> expected = {0x0002, 0x0108, 0x2000, 0x0100, 0x0900,
                                          0x0001, 0x0030, 0x0002, 0x00AA, 0xB2B1};
  EXPECT_EQ(Words(table.Contents), expected);
}

TEST(LinkCinit, EnhancedPackedBytesPlacedAfterTheCode) {
  TLink link;
  UseDevice(link, "K16E101");
  BuildDefaultMemory(link);
  int32_t a = AddObject(link, "a.O");
  AddSection(link, a, ".code", kSecCode, 6);
  int32_t data = AddIdata(link, a, ".idata", {0x5A, 0xA5});
  AddReference(link, a, "_cinit");
  ASSERT_TRUE(BuildCinit(link));
  EXPECT_EQ(link.Sections[link.Cinit.Section].Size, 11u);  // 2 + 7 + 2 bytes
  ASSERT_TRUE(PlaceSections(link)) << DiagnosticTexts(link, lsError);
  EXPECT_EQ(link.Sections[link.Cinit.Section].Final, 0x0006u);
  EXPECT_EQ(link.Sections[data].Final, 0x80u);
  FillCinit(link);
  // rom = 0x0006 + 9; the image completes the odd table's last word.
  const std::vector<uint8_t> expected = {0x01, 0x00, 0x0F, 0x00, 0x00, 0x80, 0x00, 0x02, 0x00, 0x5A, 0xA5};
  EXPECT_EQ(link.Sections[link.Cinit.Section].Contents, expected);
}

TEST(LinkCinit, NothingWithoutIdata) {
  TLink link;
  UseDevice(link, "K14302");
  int32_t a = AddObject(link, "a.O");
  AddSection(link, a, ".udata", kSecUninitData, 4);
  AddReference(link, a, "_cinit");
  ASSERT_TRUE(BuildCinit(link));
  EXPECT_EQ(link.Cinit.Section, -1);
  EXPECT_EQ(link.Cinit.Symbol, -1);
  EXPECT_EQ(link.Sections.size(), 1u);
}

TEST(LinkCinit, WarningWhenNoObjectRefersToCinit) {
  TLink link;
  UseDevice(link, "K14302");
  int32_t a = AddObject(link, "a.O");
  int32_t b = AddObject(link, "b.O");
  AddIdata(link, a, ".idata", {1});
  AddIdata(link, b, "tab", {2, 3});
  AddReference(link, b, "_cinitx");  // another name does not count
  ASSERT_TRUE(BuildCinit(link));
  EXPECT_EQ(DiagnosticTexts(link, lsWarning),
            "initialised data in a.O(.idata) and 1 more sections is not copied at run time: no object refers to "
            "_cinit\n");
  EXPECT_EQ(link.Errors, 0);
}

}  // namespace
}  // namespace korax
