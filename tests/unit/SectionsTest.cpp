// Bank and page selection code outside object mode, and the directives that need an
// object file.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "directives/Directiv.h"
#include "directives/Sections.h"
#include "target/Devices.h"

namespace korax {
namespace {

using Handler = void (*)(Assembly&, std::string_view, std::string_view);
using Words = std::vector<uint16_t>;

// Holds an assembly set up for one device and calls a directive handler on it directly, without a
// source file. The front end comes first because the assembly is built on its address, and words
// is an alias for what that front end recorded. Each test case makes a new Fixture, so words and
// diagnostics start empty.
struct Fixture {
  test::RecordingFrontEnd frontEnd;
  Assembly a{&frontEnd};
  Words& words = frontEnd.words;

  explicit Fixture(std::string_view device) {
    std::string name(device);
    EXPECT_EQ(SelectProcessor(a, name, 32), 1) << device;
    // Handlers are called as in the pass after the first.
    a.FirstPass = false;
  }
  void Run(Handler h, std::string_view operands) {
    // Cleared so that the field holds only what this handler lists.
    a.cursor.ListObjectField.clear();
    h(a, "", operands);
  }
};

// The number of words follows the device's banks or pages. Banksel 0x1A0 is bank 3 (0x1A0 >> 7),
// so KX14 sets two bits with 0x1683 and 0x1703, while K14304 with two banks needs only the first.
TEST(SelectionDirectives, EmitTheBankAndPageBitsOfTheDevice) {
  struct Case {
    std::string_view device;  // KX14: 8 K words, 4 banks; K14401: 4 K, 4 banks;
    Handler handler;          // K14304: 2 K, 2 banks; K12303: 2 K, 4 banks;
    // Pagesel 0x0A00 on KX14 is page 1 (0x0A00 >> 11): 0x158A sets the low page bit and 0x120A
    // clears the high one. K14401 has two pages and gets the first word alone.
    std::string_view operand; // K12101: one page, one bank
    Words words;
    // A diagnostic does not always mean that nothing is emitted: 312 comes with no words, whereas
    // 126, 316 and 317 accompany the words listed.
    std::vector<int> diagnostics;
  } const cases[] = {
      {"KX14", HandleBanksel, "0x1A0", {0x1683, 0x1703}, {}},
      {"KX14", HandleBanksel, "0x020", {0x1283, 0x1303}, {}},
      {"K14304", HandleBanksel, "0x1A0", {0x1683}, {}},
      {"K12303", HandleBanksel, "0x50", {0x4A4, 0x5C4}, {}},  // FSR bits 5 and 6
      {"K12101", HandleBanksel, "0x10", {}, {312}},
      {"KX16E", HandleBanksel, "0x2F0", {0x0102}, {}},
      {"KX16", HandleBanksel, "0x320", {0xBA30}, {}},  // MOVLR 3
      {"KX16", HandleBanksel, "0x210", {0xB802}, {}},  // MOVLB 2
      {"KX14", HandleBankisel, "0x1A0", {0x1783}, {}},
      {"KX14", HandleBankisel, "0x0A0", {0x1383}, {}},
      {"K14304", HandleBankisel, "0x1A0", {}, {312}},
      {"K12303", HandleBankisel, "0x50", {}, {312}},
      {"KX14", HandlePagesel, "0x0A00", {0x158A, 0x120A}, {}},
      {"K14401", HandlePagesel, "0x0A00", {0x158A}, {}},
      {"K14401", HandlePagesel, "0x1800", {0x158A}, {126}},  // masked to 0x800
      {"K12303", HandlePagesel, "0x600", {0x5A3, 0x5C3}, {}},
      {"K12101", HandlePagesel, "0x100", {}, {312}},
      {"KX16E", HandlePagesel, "0x100", {}, {312}},
      {"KX16", HandlePagesel, "0x1234", {0xB012, 0x0103}, {316}},
      {"KX14", HandlePageselw, "0x0A00", {0x300A, 0x008A}, {}},
      {"K12303", HandlePageselw, "0x200", {0x5A3, 0x4C3}, {317}},
      {"K12101", HandlePageselw, "0x100", {}, {312}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::string(c.operand));
    Fixture f(c.device);
    f.Run(c.handler, c.operand);
    EXPECT_EQ(f.words, c.words);
    EXPECT_EQ(f.frontEnd.Numbers(), c.diagnostics);
  }
}

TEST(SelectionDirectives, ListTheAddressBeforeTheirWords) {
  Fixture f("KX14");
  // The counter is in bytes and the listing shows words, so 2 * 0x10 must appear as 0010.
  f.a.target.LocationCounter = 2 * 0x10;
  f.Run(HandleBanksel, "0x1A0");
  EXPECT_EQ(f.a.cursor.ListObjectField, "0010   1683 1703 ");
}

// Outside object mode the section directives report 149 and emit nothing. Packed code on KX14
// reports 160 first, and on K12303 the initialised data directives are rejected with 123 instead.
TEST(SectionDirectives, NeedAnObjectFile) {
  struct Case {
    std::string_view device;
    Handler handler;
    std::vector<int> diagnostics;
    // Empty means that the text is not compared. Both K12303 cases expect the name IDATA, even
    // from HandleIdataAcs.
    std::string detail;  // of the first diagnostic
  } const cases[] = {
      {"KX14", HandleCode, {149}, ""},
      {"KX14", HandleUdata, {149}, ""},
      {"KX14", HandleUdataShr, {149}, ""},
      {"KX14", HandleExtern, {149}, ""},
      {"KX14", HandleGlobal, {149}, ""},
      {"KX14", HandleIdata, {149}, ""},
      {"KX14", HandleCodePack, {160, 149}, ""},
      {"KX16E", HandleCodePack, {149}, ""},
      {"K12303", HandleIdata, {123}, "Illegal directive (IDATA)"},
      {"K12303", HandleIdataAcs, {123}, "Illegal directive (IDATA)"},
  };
  for (const Case& c : cases) {
    Fixture f(c.device);
    f.Run(c.handler, "");
    EXPECT_EQ(f.frontEnd.Numbers(), c.diagnostics);
    EXPECT_TRUE(f.words.empty());
    // The check on the numbers above does not end the test, so an empty list must be ruled out
    // before indexing.
    if (!c.detail.empty() && !f.frontEnd.diagnostics.empty()) {
      EXPECT_EQ(f.frontEnd.diagnostics[0].text, c.detail);
    }
  }
}

// All cases share number 129 and differ in text. A command that is too long is quoted back, a
// missing one is not, and "a," and "a" both count as a missing string.
TEST(Bcdirect, RefusesABadCommandOrAMissingText) {
  struct Case {
    std::string_view operand;
    std::string text;
  } const cases[] = {
      {"ab, \"go\"", "Expected (single character rather than ab)"},
      {", \"go\"", "Expected (single character)"},
      {"a,", "Expected (string)"},
      {"a", "Expected (string)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operand));
    Fixture f("KX14");
    f.Run(HandleBcdirect, c.operand);
    ASSERT_EQ(f.frontEnd.Numbers(), std::vector<int>{129});
    EXPECT_EQ(f.frontEnd.diagnostics[0].text, c.text);
  }
}

// Mixed spellings such as BANKISEL and Pagesel show that the lookup ignores case; 0 means not
// found.
TEST(SelectionDirectives, AreFoundInTheDirectiveTable) {
  for (std::string_view name : {"banksel", "BANKISEL", "Pagesel", "PAGESELW", "CODE", "UDATA_OVR",
                                "ACCESS_OVR", "EXTERN", "GLOBAL", "BCDIRECT", "IDATA_ACS"})
    EXPECT_NE(LookupDirective(name), 0) << name;
}

}  // namespace
}  // namespace korax
