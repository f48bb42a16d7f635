// The placer on small hand-built links: absolute sections, code in input order with the
// page and word rules, data by decreasing size within one bank, shared and access RAM,
// overlays, placement rules. Expected addresses are worked out from the default regions.
#include <gtest/gtest.h>

#include <string>

#include "../link/PlaceFixture.h"
#include "link/Memory.h"
#include "link/Place.h"
#include "link/PlaceFile.h"

namespace korax {
namespace {

using test::AddObject;
using test::AddSection;
using test::DiagnosticTexts;
using test::UseDevice;

// These short names are the flag words passed to AddSection. The messages expected in OverlayRules
// show their numeric form: plain uninitialised data is 0x0080, the overlay bit makes it 0x4080,
// and the access bit on top of that makes it 0xC080.
constexpr uint32_t kCode = kSecCode;
constexpr uint32_t kUdata = kSecUninitData;
constexpr uint32_t kIdata = kSecInitData;
constexpr uint32_t kShr = kSecUninitData | kSecShared;
constexpr uint32_t kAcs = kSecUninitData | kSecAccess;
constexpr uint32_t kOvr = kSecUninitData | kSecOverlay;
constexpr uint32_t kAccessOvr = kSecUninitData | kSecOverlay | kSecAccess;

// Each test gets a fresh link and fills it in a fixed order: Device first, then AddSection for
// each section, then any placement text, then Place. The int32_t returned by AddSection is an
// index into link.Sections, so it stays usable as more sections are added and after placement.
class LinkPlace : public ::testing::Test {
 protected:
  // Must run before any AddSection call, because it selects the device, builds the memory regions
  // for it and creates the two objects whose indices a and b the tests pass on. A test that
  // assigns a new TLink has to call it again: the old regions and objects are gone with the old
  // link.
  void Device(const char* name, bool extended = false) {
    UseDevice(link, name, extended);
    BuildDefaultMemory(link);
    a = AddObject(link, "a.O");
    b = AddObject(link, "b.O");
  }
  bool Place() { return PlaceSections(link); }
  // Errors and warnings are read separately, so a test can require a warning and at the same time
  // prove that no error came with it.
  std::string Errors() const { return DiagnosticTexts(link, lsError); }
  std::string Warnings() const { return DiagnosticTexts(link, lsWarning); }
  uint32_t Final(int32_t s) const { return link.Sections[s].Final; }

  TLink link;
  int32_t a = 0, b = 0;
};

// Absolute sections claim their words before any relocatable one is placed, whatever the input
// order. With 0x0000-0x0001 and 0x0004-0x0006 taken, "main" goes to 0x0007-0x000B, "math" drops
// back into the gap at 0x0002-0x0003, and "more" finds everything below 0x000C occupied.
TEST_F(LinkPlace, CodeInInputOrderAfterAbsoluteSections) {
  Device("K14302");
  int32_t reset = AddSection(link, a, ".org_0", kCode, 2, 0x0000);
  int32_t main = AddSection(link, a, ".code", kCode, 5);
  int32_t isr = AddSection(link, b, "isr", kCode, 3, 0x0004);
  int32_t math = AddSection(link, b, "math", kCode, 2);
  int32_t more = AddSection(link, b, "more", kCode, 1);
  ASSERT_TRUE(Place()) << Errors();
  EXPECT_EQ(Final(reset), 0x0000u);
  EXPECT_EQ(Final(isr), 0x0004u);
  EXPECT_EQ(Final(main), 0x0007u);  // 0x0002-0x0003 is too small for 5 words
  EXPECT_EQ(Final(math), 0x0002u);  // first fit from the lowest free address
  EXPECT_EQ(Final(more), 0x000Cu);
  // Output sections by address, each with its input section.
  ASSERT_EQ(link.Outputs.size(), 5u);
  // Outputs are ordered by address and not by input, so "math", fourth to be added, is second
  // here, between the sections at 0x0000 and 0x0004.
  EXPECT_EQ(link.Outputs[1].Name, "math");
  EXPECT_EQ(link.Outputs[1].Address, 0x0002u);
  EXPECT_EQ(link.Sections[math].Output, 1);
  EXPECT_EQ(link.Sections[math].Region, 0);
  EXPECT_TRUE(Warnings().empty()) << Warnings();
}

TEST_F(LinkPlace, AbsoluteSections) {
  struct {
    const char* what;
    // A four-word section at address n covers n to n+3. Starts of 0x0000 and 0x0004 therefore just
    // touch, while 0x0000 and 0x0002 share words 0x0002-0x0003.
    int64_t first, second;  // addresses of two 4-word absolute sections
    const char* error;      // substring of the expected error, "" none
    const char* warning;
  } const cases[] = {
      {"apart", 0x0000, 0x0004, "", ""},
      {"overlapping", 0x0000, 0x0002,
       "[118] Overwriting previous address contents (a.O(one) at 0x0000-0x0003, b.O(two) at 0x0002-0x0005)", ""},
      {"same start", 0x0000, 0x0000, "[118] Overwriting previous address contents", ""},
      {"beyond program memory", 0x0000, 0x0900, "",
       "[220] Address exceeds maximum range for this processor. (b.O(two) at 0x0900-0x0903)"},
      {"configuration word", 0x0000, 0x2007, "", "[220]"},  // 0x2007-0x200A runs past the window
      {"ID locations", 0x0000, 0x2000, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The diagnostics are read from the link, so without a new one the messages and sections of
    // earlier cases would leak into this one.
    link = TLink();
    Device("K14302");
    AddSection(link, a, "one", kCode, 4, c.first);
    AddSection(link, b, "two", kCode, 4, c.second);
    // The result is not checked here since the table mixes outcomes. The diagnostics decide: an
    // empty string in the table demands that no message of that severity exists, so the
    // out-of-range rows also prove that the range problem is a warning and not an error.
    Place();
    if (*c.error) EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
    else EXPECT_EQ(Errors(), "");
    if (*c.warning) EXPECT_NE(Warnings().find(c.warning), std::string::npos) << Warnings();
    else EXPECT_EQ(Warnings(), "");
  }
}

// "big" covers 0x0000-0x00FF and encloses both others. In address order the neighbour of "later"
// is "small", which ends at 0x0011 and does not touch it, so a check of neighbouring pairs alone
// would miss the overlap of "later" with "big". The furthest end seen so far has to count.
TEST_F(LinkPlace, OverlapFoundAcrossASmallerSectionBetween) {
  Device("K14302");
  AddSection(link, a, "big", kCode, 0x100, 0x0000);
  AddSection(link, b, "small", kCode, 2, 0x0010);
  AddSection(link, b, "later", kCode, 2, 0x0080);
  Place();
  EXPECT_NE(Errors().find("b.O(small)"), std::string::npos) << Errors();
  EXPECT_NE(Errors().find("b.O(later)"), std::string::npos) << Errors();
}

TEST_F(LinkPlace, ResetAddress) {
  struct {
    const char* what;
    int64_t address;  // of the only code section; -1 relocatable
    bool warned;
  } const cases[] = {{"relocatable code lands at 0", -1, false},
                     {"absolute code at 0", 0, false},
                     {"nothing at 0", 0x10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    link = TLink();
    Device("K14302");
    AddSection(link, a, "main", kCode, 4, c.address);
    AddSection(link, a, "vars", kUdata, 1);
    // Placement must succeed in the third case too: leaving the reset address uncovered gives a
    // warning and does not fail the link.
    ASSERT_TRUE(Place()) << Errors();
    EXPECT_EQ(Warnings().find("no section covers the reset address 0") != std::string::npos, c.warned) << Warnings();
  }
}

// A section that fits in a page may not straddle a page boundary. "small" at 0x07F0 would end at
// 0x080F, so it moves to 0x0800-0x081F, and the sixteen words left behind stay available, which
// "tiny" fills exactly. "huge" cannot avoid a boundary, so it takes the lowest free address,
// 0x0820, with no page alignment and only a warning.
TEST_F(LinkPlace, PageRules) {
  Device("KX14");  // four pages of 0x800 words
  int32_t first = AddSection(link, a, "first", kCode, 0x7F0);
  int32_t small = AddSection(link, a, "small", kCode, 0x20);  // would cross 0x0800 at 0x07F0
  int32_t tiny = AddSection(link, a, "tiny", kCode, 0x10);    // fits the rest of page 0
  int32_t huge = AddSection(link, b, "huge", kCode, 0x900);   // larger than a page
  ASSERT_TRUE(Place()) << Errors();
  EXPECT_EQ(Final(first), 0x0000u);
  EXPECT_EQ(Final(small), 0x0800u);
  EXPECT_EQ(Final(tiny), 0x07F0u);
  EXPECT_EQ(Final(huge), 0x0820u);
  EXPECT_NE(Warnings().find("b.O(huge) (0x0900 words) is larger than a page (0x0800 words)"), std::string::npos)
      << Warnings();
}

// On this core code sizes and addresses count bytes, while instructions are two-byte words. An odd
// size therefore occupies one byte more: "packed" uses 0x0000-0x0003, and the one-byte "fixed"
// uses 0x0100-0x0101, which lets "after" start at 0x0102 without a clash.
TEST_F(LinkPlace, EnhancedCodeStartsEvenAfterAnOddSize) {
  Device("K16E101");
  int32_t packed = AddSection(link, a, "packed", kCode, 3);  // CODE_PACK, 3 bytes
  int32_t next = AddSection(link, a, "next", kCode, 4);
  int32_t fixed = AddSection(link, b, "fixed", kCode, 1, 0x0100);
  int32_t after = AddSection(link, b, "after", kCode, 2, 0x0102);
  int32_t odd = AddSection(link, b, "odd", kCode, 2);
  ASSERT_TRUE(Place()) << Errors();
  EXPECT_EQ(Final(packed), 0x0000u);
  EXPECT_EQ(Final(next), 0x0004u);  // the last word of "packed" is taken whole
  EXPECT_EQ(Final(fixed), 0x0100u);
  EXPECT_EQ(Final(after), 0x0102u);
  EXPECT_EQ(Final(odd), 0x0008u);
  // Rounding up affects only the space that is reserved; the section keeps its real size of three
  // bytes.
  EXPECT_EQ(link.Sections[packed].Size, 3u);
}

// By its size "one" ends at 0x0102, so the raw byte ranges do not meet. Completing its last word
// extends it to 0x0103, where "two" starts, and that is reported as an overlap.
TEST_F(LinkPlace, EnhancedAbsoluteSectionsOverlapInTheCompletedWord) {
  Device("K16E101");
  AddSection(link, a, "one", kCode, 3, 0x0100);
  AddSection(link, b, "two", kCode, 2, 0x0103);
  EXPECT_FALSE(Place());
  EXPECT_NE(Errors().find("[118]"), std::string::npos) << Errors();
}

// The order of placement is s40, s30, s20, t20, with initialised and uninitialised data competing
// for the same banks. s30 takes 0xA0-0xCF and leaves exactly 0x20 registers at 0xD0-0xEF, so s20
// fits to the last register and t20 has to open the next bank. No section is split between banks.
TEST_F(LinkPlace, DataByDecreasingSizeWithinOneBank) {
  Device("K14302");  // gpr0 0x20-0x6F, gpr1 0xA0-0xEF, ...
  int32_t s20 = AddSection(link, a, "s20", kUdata, 0x20);
  int32_t s40 = AddSection(link, a, "s40", kUdata, 0x40);
  int32_t s30 = AddSection(link, b, "s30", kIdata, 0x30);
  int32_t t20 = AddSection(link, b, "t20", kUdata, 0x20);
  ASSERT_TRUE(Place()) << Errors();
  EXPECT_EQ(Final(s40), 0x20u);  // gpr0 keeps 0x60-0x6F
  EXPECT_EQ(Final(s30), 0xA0u);  // 0x30 does not fit 0x10
  EXPECT_EQ(Final(s20), 0xD0u);  // ties in input order
  EXPECT_EQ(Final(t20), 0x120u);
}

TEST_F(LinkPlace, DataErrors) {
  struct {
    const char* what;
    const char* device;
    bool extended;
    // The first pair describes a.O(one) and the second b.O(two), which is how the messages name
    // them. In the case of full shared RAM, the first section uses up all 0x10 registers and a
    // single further one is refused: shared data does not spill over into the ordinary banks.
    uint32_t flags1, size1, flags2, size2;
    const char* error;  // "" when both fit
  } const cases[] = {
      {"larger than a bank", "K14302", false, kUdata, 0x90, kUdata, 1,
       "section a.O(one) (0x0090 registers) is larger than a bank (0x0080 registers)"},
      {"RAM full", "K14101", false, kUdata, 0x0C, kUdata, 0x08,
       "no room for section b.O(two) (0x0008 registers) in data memory"},
      {"no shared RAM", "K14101", false, kShr, 2, kUdata, 2,
       "UDATA_SHR section a.O(one) needs shared RAM: declare a `shared` region"},
      {"shared RAM", "K14302", false, kShr, 0x10, kUdata, 2, ""},
      {"shared RAM full", "K14302", false, kShr, 0x10, kShr, 1,
       "no room for section b.O(two) (0x0001 registers) in shared RAM"},
      {"access RAM", "K16E101", false, kAcs, 0x80, kUdata, 0x80, ""},
      {"access in extended mode", "K16E150", true, kAcs, 1, kUdata, 1,
       "UDATA_ACS section a.O(one) needs access RAM: there is none in extended mode"},
      {"access on the 14-bit core", "K14302", false, kUdata, 1, kSecInitData | kSecAccess, 1,
       "IDATA_ACS section b.O(two) needs access RAM: only the enhanced core has access RAM"},
      {"access without extended mode on a device that has it", "K16E150", false, kAcs, 0x60, kUdata, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    link = TLink();
    Device(c.device, c.extended);
    AddSection(link, a, "one", c.flags1, c.size1);
    AddSection(link, b, "two", c.flags2, c.size2);
    const bool ok = Place();
    if (*c.error) {
      EXPECT_FALSE(ok);
      EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
    } else {
      EXPECT_TRUE(ok) << Errors();
    }
  }
}

// Each section would fit on its own. After the first takes 0x180 of the 0x200 words only 0x80
// remain, so the error names the second section.
TEST_F(LinkPlace, CodeLargerThanProgramMemory) {
  Device("K14101");  // 0x200 words
  AddSection(link, a, "big", kCode, 0x180);
  AddSection(link, b, "more", kCode, 0x100);
  EXPECT_FALSE(Place());
  EXPECT_NE(Errors().find("no room for section b.O(more) (0x0100 words) in program memory"), std::string::npos)
      << Errors();
}

// Overlay sections of the same name become one output section as long as its largest member, here
// 6 registers and not 4 + 6. "big" covers 0x20-0x4F, so the group starts at 0x50.
TEST_F(LinkPlace, OverlaysShareOneAddress) {
  Device("K14302");
  int32_t big = AddSection(link, a, "big", kUdata, 0x30);
  int32_t t1 = AddSection(link, a, "temp", kOvr, 4);
  int32_t t2 = AddSection(link, b, "temp", kOvr, 6);
  ASSERT_TRUE(Place()) << Errors();
  EXPECT_EQ(Final(big), 0x20u);
  EXPECT_EQ(Final(t1), 0x50u);
  EXPECT_EQ(Final(t2), 0x50u);
  ASSERT_EQ(link.Outputs.size(), 2u);
  const TOutputSection& o = link.Outputs[link.Sections[t1].Output];
  EXPECT_EQ(o.Extent, 6u);
  EXPECT_EQ(o.Inputs.size(), 2u);
  EXPECT_EQ(link.Sections[t2].Output, link.Sections[t1].Output);
}

TEST_F(LinkPlace, OverlayRules) {
  struct {
    const char* what;
    uint32_t flags1;
    // A value of -1 leaves the member relocatable. In the first case the member of a.O has no
    // address and still ends up at 0x40, because the absolute member from the later object decides
    // for the whole group.
    int64_t address1;
    uint32_t flags2;
    int64_t address2;
    const char* error;
    // Not read in the cases that expect an error, where it is just 0.
    uint32_t expected;  // address of both when no error
  } const cases[] = {
      {"an absolute member fixes the address", kOvr, -1, kOvr, 0x40, "", 0x40},
      {"both absolute alike", kOvr, 0x30, kOvr, 0x30, "", 0x30},
      {"two absolute addresses", kOvr, 0x30, kOvr, 0x40,
       "[155] All overlayed sections of the same name must have the same starting address (section temp: a.O(temp) "
       "at 0x0030, b.O(temp) at 0x0040)",
       0},
      {"other flags", kOvr, -1, kAccessOvr, -1,
       "[154] Each object file section must be contiguous (section temp: a.O(temp) flags 0x4080, b.O(temp) flags "
       "0xC080)",
       0},
      {"a non-overlay section of the name", kOvr, -1, kUdata, -1,
       "[154] Each object file section must be contiguous (section temp: a.O(temp) flags 0x4080, b.O(temp) flags "
       "0x0080)",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    link = TLink();
    Device("K16E101");
    int32_t s1 = AddSection(link, a, "temp", c.flags1, 4, c.address1);
    int32_t s2 = AddSection(link, b, "temp", c.flags2, 2, c.address2);
    const bool ok = Place();
    if (*c.error) {
      EXPECT_FALSE(ok);
      EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
    } else {
      ASSERT_TRUE(ok) << Errors();
      EXPECT_EQ(Final(s1), c.expected);
      EXPECT_EQ(Final(s2), c.expected);
    }
  }
}

// Checks that rules override the normal search. "isr" gets an exact address that lies in neither
// code region, and the pattern tab* sends "tables" to 0x0000-0x0002. The one word left in "low" is
// too small for "main", which starts at 0x0005. The prefix b.O: limits the last rule to one
// object, so the section of the same name in a.O is placed as usual.
TEST_F(LinkPlace, PlacementRules) {
  Device("K14302");
  int32_t main = AddSection(link, a, "main", kCode, 4);
  int32_t isr = AddSection(link, a, "isr", kCode, 1);
  int32_t table = AddSection(link, b, "tables", kCode, 3);
  int32_t vars = AddSection(link, b, "vars", kUdata, 2);
  int32_t other = AddSection(link, a, "vars", kUdata, 2);
  ASSERT_TRUE(ApplyPlacementText(link, "p.place",
                                 "region rom code 0x0005-0x07FF\n"
                                 "region low code 0x0000-0x0003\n"
                                 "region gpr1 data 0x0A0-0x0EF\n"
                                 "region gpr0 data 0x020-0x06F\n"
                                 "place isr at 0x0004\n"
                                 "place tab* in low\n"
                                 "place b.O:vars in gpr1\n"))
      << Errors();
  ASSERT_TRUE(Place()) << Errors();
  EXPECT_EQ(Final(isr), 0x0004u);
  EXPECT_EQ(Final(table), 0x0000u);
  EXPECT_EQ(Final(main), 0x0005u);
  EXPECT_EQ(Final(vars), 0xA0u);
  EXPECT_EQ(Final(other), 0x20u);  // gpr0 comes first by address
}

// A rule can name a region that the device setup created, with no region line in the text. Without
// the rule, the larger "other" would still come first at 0x20-0x27 and "vars" would follow at
// 0x28.
TEST_F(LinkPlace, PlaceInADefaultRegion) {
  Device("K14302");
  int32_t vars = AddSection(link, a, "vars", kUdata, 4);
  int32_t other = AddSection(link, b, "other", kUdata, 8);
  ASSERT_TRUE(ApplyPlacementText(link, "p.place", "place vars in gpr2\n")) << Errors();
  ASSERT_TRUE(Place()) << Errors();
  EXPECT_EQ(Final(vars), 0x120u);  // bank 2 from 0x120
  EXPECT_EQ(Final(other), 0x20u);
}

TEST_F(LinkPlace, PlacementRuleConflicts) {
  Device("K14302");
  AddSection(link, a, "fixed", kCode, 4, 0x0010);
  AddSection(link, b, "isr", kCode, 2);
  // The text itself is accepted. The clash over 0x0012-0x0013 shows up only in Place, when the
  // requested address meets the absolute section.
  ASSERT_TRUE(ApplyPlacementText(link, "p.place", "place isr at 0x0012\n"));
  EXPECT_FALSE(Place());
  EXPECT_NE(Errors().find("section b.O(isr) placed at 0x0012-0x0013 overlaps a.O(fixed) at 0x0010-0x0013"),
            std::string::npos)
      << Errors();
}

// Builds the same link twice from scratch and compares the addresses section by section, so
// placement may not depend on anything that varies between runs, such as pointer values or hash
// order.
TEST_F(LinkPlace, SameInputsSameAddresses) {
  auto run = [](TLink& l) {
    UseDevice(l, "K14302");
    BuildDefaultMemory(l);
    int32_t o = AddObject(l, "a.O");
    // Sizes run from 1 to 5, four sections of each, 60 registers in all, which fit in the first
    // bank. The larger sizes use the first 56, so d0, d5 and d10 land at 0x58, 0x59 and 0x5A. The
    // data sections are added before the code, so index i in Sections is d followed by i.
    for (int i = 0; i < 20; ++i) AddSection(l, o, "d" + std::to_string(i), kUdata, 1 + i % 5);
    for (int i = 0; i < 20; ++i) AddSection(l, o, "c" + std::to_string(i), kCode, 1 + i % 7);
    PlaceSections(l);
  };
  TLink one, two;
  run(one);
  run(two);
  ASSERT_EQ(one.Sections.size(), two.Sections.size());
  for (size_t i = 0; i < one.Sections.size(); ++i) EXPECT_EQ(one.Sections[i].Final, two.Sections[i].Final);
  // Data of equal size keeps input order: d0, d5, d10, d15 (size 1) in ascending addresses.
  EXPECT_LT(one.Sections[0].Final, one.Sections[5].Final);
  EXPECT_LT(one.Sections[5].Final, one.Sections[10].Final);
}

}  // namespace
}  // namespace korax
