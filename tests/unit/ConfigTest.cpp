// Configuration and ID words on every core, the RAM and ROM limit directives and RADIX.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "directives/Config.h"
#include "symbols/Mapper.h"
#include "target/Devices.h"

namespace korax {
namespace {

using Handler = void (*)(Assembly&, std::string_view, std::string_view);

// Tests the configuration, ID, memory limit and RADIX directives by calling their handlers
// directly, without a source file. A Fixture selects the device, or none, enters pass 2 and gives
// access to the emitted words and messages; its Run clears the listing field and flags so that
// assertions see one statement. TwoPasses builds on it for the enhanced core, where pass 1 decides
// how pass 2 pairs bytes. Tables whose rows must not affect one another make a new Fixture per
// row, while the tests of marked address ranges keep one because later checks depend on earlier
// statements.
struct Fixture {
  test::RecordingFrontEnd frontEnd;
  Assembly a{&frontEnd};
  // Refers into frontEnd, which must therefore be declared above it. A copied Fixture would still
  // refer to the words of the one it was copied from.
  std::vector<uint16_t>& words = frontEnd.words;

  // The device is selected before pass 2 starts; an empty name leaves the Assembly without a
  // processor, as the tests for a missing device need.
  explicit Fixture(std::string_view device = {}) {
    if (!device.empty()) {
      std::string name(device);
      EXPECT_EQ(SelectProcessor(a, name, 32), 1) << device;
    }
    test::StartPass2(a);
  }

  // One statement as the dispatcher runs it: a fresh object-code column and flags.
  void Run(Handler h, std::string_view operands) {
    a.cursor.ListObjectField.clear();
    // Bit 0x10 is clear in this starting value, so a test that finds it set knows the handler set
    // it.
    a.cursor.ListLineFlags = 0x80;
    h(a, "", operands);
  }

  std::vector<int> Numbers() const { return frontEnd.Numbers(); }
  // Gives an empty string when nothing was reported, so a comparison fails in the normal way and
  // back() is not called on an empty vector.
  std::string LastText() const {
    return frontEnd.diagnostics.empty() ? std::string() : frontEnd.diagnostics.back().text;
  }
};

using Words = std::vector<uint16_t>;

// ---- __CONFIG on the word-addressed cores and the memory devices ----

TEST(ConfigWord, PlacedAtTheCoresConfigurationAddress) {
  // One operand goes to the core's own address; two operands give address and value. On K14523 the
  // addresses 0x2007 and 0x2008 are accepted, while their neighbours 0x2006 and 0x2009 give 126
  // and no word. The memory device lists the current address with one blank behind it instead of
  // three.
  struct Case {
    std::string_view device;
    std::string_view operands;
    Words words;
    std::string field;  // listing address and the word
    std::vector<int> diagnostics;
  } const cases[] = {
      {"K12101", "0xFFA", {0xFFA}, "0FFF   0FFA ", {}},
      {"K14101", "0x3FF1", {0x3FF1}, "2007   3FF1 ", {}},
      {"K14523", "0x2007, 0x3F72", {0x3F72}, "2007   3F72 ", {}},  // address form
      {"K14523", "0x2008, 0x3FFF", {0x3FFF}, "2008   3FFF ", {}},
      {"K14523", "0x2009, 0", {}, "", {126}},
      {"K14523", "0x2006, 0", {}, "", {126}},
      {"K16101", "0xFFFF", {0xFFFF}, "FE00   FFFF ", {}},
      {"K16201", "0x00FF", {0x00FF}, "FE00   00FF ", {}},
      {"MEMDEV16", "0x1234", {0x1234}, "0020 1234 ", {}},  // at the current address
  };
  for (const Case& c : cases) {
    Fixture f(c.device);
    // A value unlike the configuration addresses, so a counter that is not put back shows up
    // below. It is also the address expected in the MEMDEV16 row.
    f.a.target.LocationCounter = 0x20;
    f.Run(HandleConfig, c.operands);
    EXPECT_EQ(f.words, c.words) << c.device << " " << c.operands;
    EXPECT_EQ(f.Numbers(), c.diagnostics) << c.device << " " << c.operands;
    if (!c.words.empty()) {
      EXPECT_EQ(f.a.cursor.ListObjectField, c.field) << c.device << " " << c.operands;
    }
    EXPECT_EQ(f.a.target.LocationCounter, 0x20) << "location counter restored";
    // Checked for the rejected addresses too: the mark does not depend on a word having been
    // emitted.
    EXPECT_TRUE(f.a.cursor.ListLineFlags & 0x10) << "no-code mark";
    EXPECT_FALSE(f.a.cod.ConfigWordWrite);
  }
}

TEST(ConfigWord, InvalidAddressNamesTheRule) {
  Fixture f("K14523");
  f.Run(HandleConfig, "0x2009, 0");
  EXPECT_EQ(f.LastText(), "Argument out of range (not a valid config register address)");
}

TEST(ConfigWord, NeedsADevice) {
  Fixture f;
  // Both directives report 131 without a device and emit nothing.
  f.Run(HandleConfig, "0x3FF1");
  f.Run(HandleIdlocs, "0x1234");
  EXPECT_EQ(f.Numbers(), (std::vector<int>{131, 131}));
  EXPECT_TRUE(f.words.empty());
}

TEST(ConfigWord, SixteenBitCoresNeedAFormatWithHighAddresses) {
  struct Case {
    uint8_t format;
    // Formats 2 and 6 are refused with 133. The directive itself makes this check, so no word has
    // gone out when the message appears.
    bool accepted;
  } const cases[] = {{1, true}, {2, false}, {3, true}, {4, true}, {5, true}, {6, false}, {9, true}};
  for (const Case& c : cases) {
    Fixture f("KX16");
    // Set after the Fixture is built, so that neither device selection nor the start of the pass
    // can replace it.
    f.a.hex.HexFormat = c.format;
    f.Run(HandleConfig, "0x1234");
    EXPECT_EQ(f.words, c.accepted ? Words{0x1234} : Words{}) << int(c.format);
    EXPECT_EQ(f.Numbers(), c.accepted ? std::vector<int>{} : std::vector<int>{133}) << int(c.format);
  }
  // The 14-bit core's word lies below 64 K: any format will do.
  Fixture f("K14101");
  f.a.hex.HexFormat = 2;
  f.Run(HandleConfig, "0x3FF1");
  EXPECT_EQ(f.words, Words{0x3FF1});
}

// ---- __CONFIG and __IDLOCS on the enhanced core: bytes paired across the passes ----

struct Statement {
  Handler handler;
  std::string_view operands;
};

// Runs the statements in pass 1 and in pass 2; returns the words of pass 2 with the
// object-code column of the statement that emitted them.
struct TwoPasses {
  Fixture f{"K16E101"};
  std::vector<std::string> fields;

  // One Fixture serves both passes, because what pass 1 notes about the bytes must still be there
  // in pass 2. The statements run in the same order both times.
  explicit TwoPasses(std::initializer_list<Statement> statements) {
    // The Fixture constructor has already entered pass 2, so pass 1 has to be started explicitly.
    test::StartPass1(f.a);
    for (const Statement& s : statements) f.Run(s.handler, s.operands);
    EXPECT_TRUE(f.words.empty()) << "pass 1 emits nothing";
    test::StartPass2(f.a);
    for (const Statement& s : statements) {
      f.Run(s.handler, s.operands);
      // Run empties this field first, so a statement that is still waiting for its partner byte
      // adds nothing here.
      if (!f.a.cursor.ListObjectField.empty()) fields.push_back(f.a.cursor.ListObjectField);
    }
  }
};

TEST(ConfigEnhanced, PairPlacedWhenTheSecondByteArrives) {
  // The odd address holds the high byte and the even address the low byte: 0x22 and 0x11 make
  // 0x2211, listed at the even address 300000 whichever byte came first.
  TwoPasses t({{HandleConfig, "0x300001, 0x22"}, {HandleConfig, "0x300000, 0x11"}});
  EXPECT_EQ(t.f.words, Words{0x2211});
  EXPECT_EQ(t.fields, std::vector<std::string>{"300000 2211 "});
  EXPECT_TRUE(t.f.Numbers().empty());
}

TEST(ConfigEnhanced, LoneByteKeepsItsPartnersErasedValue) {
  // 0x300003 is odd, so 0x0E is the high byte. Its missing partner at 0x300002 counts as 0xFF,
  // which gives 0x0EFF.
  TwoPasses t({{HandleConfig, "0x300003, 0x0E"}});
  EXPECT_EQ(t.f.words, Words{0x0EFF});
  EXPECT_EQ(t.fields, std::vector<std::string>{"300002 0EFF "});
}

TEST(ConfigEnhanced, SeveralPairs) {
  // Words come out in order of completion, not of address. Pass 1 has seen which addresses have
  // partners, so 0x300000 waits for 0x300001, while 0x300008 goes out at once with 0xFF as its
  // high byte.
  TwoPasses t({{HandleConfig, "0x300000, 0x01"},
               {HandleConfig, "0x300002, 0x03"},
               {HandleConfig, "0x300003, 0x04"},
               {HandleConfig, "0x300001, 0x02"},
               {HandleConfig, "0x300008, 0x81"}});
  // The pair 2/3 completes first; the pair 0/1 when its odd byte arrives; the last byte
  // has no partner in the source.
  EXPECT_EQ(t.f.words, (Words{0x0403, 0x0201, 0xFF81}));
  EXPECT_EQ(t.fields, (std::vector<std::string>{"300002 0403 ", "300000 0201 ", "300008 FF81 "}));
}

TEST(ConfigEnhanced, LocationCounterRestored) {
  Fixture f("K16E101");
  // Runs the passes by hand instead of through TwoPasses, so that the counter can be set
  // beforehand.
  f.a.target.LocationCounter = 0x124;
  test::StartPass1(f.a);
  f.Run(HandleConfig, "0x300001, 0x22");
  test::StartPass2(f.a);
  f.Run(HandleConfig, "0x300001, 0x22");
  EXPECT_EQ(f.words, Words{0x22FF});
  EXPECT_EQ(f.a.target.LocationCounter, 0x124);
  EXPECT_TRUE(f.a.cursor.ListLineFlags & 0x10);
}

TEST(ConfigEnhanced, AddressOutsideTheConfigurationSpace) {
  // 0x2FFFFF lies just below 0x300000, the lowest address accepted above. No pass 1 is run here:
  // the address is checked in pass 2 on its own.
  for (std::string_view operands : {"0x2FFFFF, 0x11", "0x400000, 0x11", "0x12, 0x11"}) {
    Fixture f("K16E101");
    f.Run(HandleConfig, operands);
    EXPECT_EQ(f.Numbers(), std::vector<int>{126}) << operands;
    EXPECT_EQ(f.LastText(), "Argument out of range (not a valid config register address)");
    EXPECT_TRUE(f.words.empty());
  }
}

TEST(ConfigEnhanced, IdBytes) {
  // 0x12 and 0x34 pair to 0x3412. The low byte of 0x1FF becomes the high byte at 0x200007, and
  // with an erased partner the word at 0x200006 is 0xFFFF.
  TwoPasses t({{HandleIdlocs, "0x200000, 0x12"},
               {HandleIdlocs, "0x200001, 0x34"},
               {HandleIdlocs, "0x200007, 0x1FF"}});
  EXPECT_EQ(t.f.words, (Words{0x3412, 0xFFFF}));
  // Two fields for three statements: the first one waits for its partner and lists nothing.
  EXPECT_EQ(t.fields, (std::vector<std::string>{"200000 3412 ", "200006 FFFF "}));
  // 0x1FF is kept as its low byte, with the message naming it.
  EXPECT_EQ(t.f.Numbers(), std::vector<int>{304});
  EXPECT_EQ(t.f.LastText(), "ID Locations value too large.  Last four hex digits used. (00FF)");
}

TEST(ConfigEnhanced, IdAddressOutsideTheIdLocations) {
  // 0x200008 and 0x1FFFFF lie one above and one below the addresses 0x200007 and 0x200000 accepted
  // in the previous test.
  for (std::string_view operands : {"0x200008, 1", "0x1FFFFF, 1", "0x300000, 1"}) {
    Fixture f("K16E101");
    f.Run(HandleIdlocs, operands);
    EXPECT_EQ(f.Numbers(), std::vector<int>{126}) << operands;
    EXPECT_EQ(f.LastText(), "Argument out of range (not a valid ID location)");
    EXPECT_TRUE(f.words.empty());
  }
}

// ---- __IDLOCS on the word-addressed cores ----

TEST(ConfigIdlocs, OneDigitPerWord) {
  // The value is split into four hex digits, highest first, one to a word: 0x1234 gives 1, 2, 3,
  // 4. A longer value keeps its last four digits and gives 304, so 0x12345 gives 2, 3, 4, 5, and
  // -1 gives four times 0xF. The 16-bit cores refuse the directive with 123.
  struct Case {
    std::string_view device;
    std::string_view operands;
    Words words;
    std::string field;
    std::vector<int> diagnostics;
  } const cases[] = {
      {"K12101", "0x1234", {1, 2, 3, 4}, "0200   0001 0002 0003 0004 ", {}},  // after 0x1FF
      {"K12101", "0x12345", {2, 3, 4, 5}, "0200   0002 0003 0004 0005 ", {304}},
      {"KX12", "0xABCD", {0xA, 0xB, 0xC, 0xD}, "0800   000A 000B 000C 000D ", {}},
      {"K14101", "0xF00F", {0xF, 0, 0, 0xF}, "2000   000F 0000 0000 000F ", {}},
      {"K14101", "-1", {0xF, 0xF, 0xF, 0xF}, "2000   000F 000F 000F 000F ", {304}},
      {"K16101", "0x1234", {}, "", {123}},
      {"K16201", "0x1234", {}, "", {123}},
  };
  for (const Case& c : cases) {
    Fixture f(c.device);
    f.a.target.LocationCounter = 0x40;
    f.Run(HandleIdlocs, c.operands);
    EXPECT_EQ(f.words, c.words) << c.device << " " << c.operands;
    EXPECT_EQ(f.Numbers(), c.diagnostics) << c.device << " " << c.operands;
    if (!c.words.empty()) {
      EXPECT_EQ(f.a.cursor.ListObjectField, c.field) << c.device << " " << c.operands;
    }
    EXPECT_EQ(f.a.target.LocationCounter, 0x40);
  }
}

TEST(ConfigIdlocs, DiagnosticDetails) {
  Fixture f("K12101");
  f.Run(HandleIdlocs, "0x12345");
  // The text quotes the digits that were used, not the operand as written.
  EXPECT_EQ(f.LastText(), "ID Locations value too large.  Last four hex digits used. (2345)");
  Fixture g("K16101");
  g.Run(HandleIdlocs, "0x1234");
  EXPECT_EQ(g.LastText(), "Illegal directive (Not valid for this processor)");
}

TEST(ConfigIdlocs, TwelveBitAddressFollowsMaxRom) {
  Fixture f("K12101");
  // -1 stands for no __MAXROM so far, the same value the rejected rows of the MaxRamBounds test
  // leave for RAM.
  f.a.maps.MaxRomLimit = -1;
  f.Run(HandleMaxRom, "0x3FF");
  f.Run(HandleIdlocs, "0x1234");
  // The ID words follow the new limit: 0x3FF + 1 = 0x400, where the device's own limit put them at
  // 0x200. Taking the first four characters is harmless on an empty field; the comparison then
  // fails.
  EXPECT_EQ(f.a.cursor.ListObjectField.substr(0, 4), "0400");
}

// ---- __MAXRAM and __BADRAM ----

TEST(ConfigRam, MaxRamBounds) {
  // The lower bound is inclusive and the upper one exclusive: 0x2F is 47 and 0x1000 is 4096. A
  // rejected value leaves the limit at -1, and a negative operand fails the lower bound.
  struct Case {
    std::string_view operand;
    std::vector<int> diagnostics;
    std::string text;  // of the last diagnostic
    int32_t limit;     // MaxRamLimit afterwards
  } const cases[] = {
      {"0x2E", {126}, "Argument out of range (must be greater than or equal to 47)", -1},
      {"0x2F", {}, "", 0x2F},
      {"0xFFF", {}, "", 0xFFF},
      {"0x1000", {126}, "Argument out of range (must be less than 4096)", -1},
      {"-1", {126}, "Argument out of range (must be greater than or equal to 47)", -1},
  };
  for (const Case& c : cases) {
    Fixture f("K14101");  // bank-0 limit 0x2F
    f.Run(HandleMaxRam, c.operand);
    EXPECT_EQ(f.Numbers(), c.diagnostics) << c.operand;
    if (!c.text.empty()) {
      EXPECT_EQ(f.LastText(), c.text) << c.operand;
    }
    EXPECT_EQ(f.a.maps.MaxRamLimit, c.limit) << c.operand;
  }
}

TEST(ConfigRam, MaxRamListsItsValueAndSupersedes) {
  Fixture f("K14101");
  f.Run(HandleMaxRam, "0x1FF");
  EXPECT_EQ(f.a.cursor.ListObjectField, "  000001FF");
  f.Run(HandleBadRam, "0x20-0x2F");
  f.Run(HandleMaxRam, "0x17F");
  // The 310 comes from replacing an earlier limit; the first __MAXRAM and the __BADRAM between
  // them are silent.
  EXPECT_EQ(f.Numbers(), std::vector<int>{310});
  EXPECT_EQ(f.a.maps.MaxRamLimit, 0x17F);
  // The new limit brings back a full map.
  f.frontEnd.diagnostics.clear();
  // 0x25 lies in the range marked bad under the old limit, so silence here means that the marks
  // are gone.
  CheckRamAddress(f.a, 0x25);
  EXPECT_TRUE(f.Numbers().empty());
}

TEST(ConfigRam, BadRamMarksRegisters) {
  Fixture f("K14101");
  f.Run(HandleMaxRam, "0x1FF");
  // Blanks around the comma and the dash are accepted, and both ends of a range belong to it. The
  // table below tests addresses on either side of the edges.
  f.Run(HandleBadRam, "0x20-0x2F, 0x40 ,0x70 - 0x71");
  EXPECT_TRUE(f.Numbers().empty());
  struct Case {
    int32_t address;
    bool warns;
  } const cases[] = {{0x1F, false}, {0x20, true},  {0x25, true},  {0x2F, true},  {0x30, false},
                     {0x40, true},  {0x41, false}, {0x70, true},  {0x71, true},  {0x72, false},
                     {0x200, true}, {0x10025, true}};
  for (const Case& c : cases) {
    // The marked map has to survive from row to row, so the messages alone are cleared.
    f.frontEnd.diagnostics.clear();
    CheckRamAddress(f.a, c.address);
    EXPECT_EQ(f.Numbers(), c.warns ? std::vector<int>{219} : std::vector<int>{}) << std::hex << c.address;
  }
}

TEST(ConfigRam, BadRamErrors) {
  // 0x200 is one above the limit of 0x1FF. Empty list items and ranges lacking an end give 128,
  // and a single message must be the whole result of a row.
  struct Case {
    bool maxRamFirst;
    std::string_view operands;
    std::vector<int> diagnostics;
    std::string text;
  } const cases[] = {
      {false, "0x20", {126}, "Argument out of range (__MAXRAM must be used first)"},
      {true, "0x200", {126}, "Argument out of range (greater than maximum RAM)"},
      {true, "0x20-0x200", {126}, "Argument out of range (greater than maximum RAM)"},
      {true, "0x30-0x20", {126}, "Argument out of range (first address greater than last)"},
      {true, ",0x20", {128}, "Missing argument(s)"},
      {true, "0x20,", {128}, "Missing argument(s)"},
      {true, "0x20,,0x21", {128}, "Missing argument(s)"},
      {true, "0x20-", {128}, "Missing argument(s)"},
      {true, "-0x21", {128}, "Missing argument(s)"},
  };
  for (const Case& c : cases) {
    Fixture f("K14101");
    if (c.maxRamFirst) f.Run(HandleMaxRam, "0x1FF");
    f.Run(HandleBadRam, c.operands);
    EXPECT_EQ(f.Numbers(), c.diagnostics) << c.operands;
    EXPECT_EQ(f.LastText(), c.text) << c.operands;
  }
}

TEST(ConfigRam, MissingHighEndMarksTheLowAddress) {
  Fixture f("K14101");
  f.Run(HandleMaxRam, "0x1FF");
  // The range without an end is reported, but its low address is marked and the list goes on to
  // 0x22. 0x21 stays usable, hence two warnings for three addresses.
  f.Run(HandleBadRam, "0x20-, 0x22");
  f.frontEnd.diagnostics.clear();
  for (int32_t r : {0x20, 0x21, 0x22}) CheckRamAddress(f.a, r);
  EXPECT_EQ(f.Numbers(), (std::vector<int>{219, 219}));
}

// ---- __MAXROM and __BADROM ----

TEST(ConfigRom, MaxRomBounds) {
  // The device has a top address of 0x1FF, or 511, which is the lowest limit accepted; 0x200000,
  // or 2097152, is the first one refused. A refused value leaves MaxRomAddress at the device's own
  // figure.
  struct Case {
    std::string_view operand;
    std::vector<int> diagnostics;
    std::string text;
    int32_t maxRomAddress;
  } const cases[] = {
      {"0x1FE", {126}, "Argument out of range (must be greater than or equal to 511)", 0x1FF},
      {"0x1FF", {}, "", 0x1FF},
      {"0x1FFFFF", {}, "", 0x1FFFFF},
      {"0x200000", {126}, "Argument out of range (must be less than 2097152)", 0x1FF},
  };
  for (const Case& c : cases) {
    Fixture f("K14101");  // 0x1FF words
    f.Run(HandleMaxRom, c.operand);
    EXPECT_EQ(f.Numbers(), c.diagnostics) << c.operand;
    if (!c.text.empty()) {
      EXPECT_EQ(f.LastText(), c.text) << c.operand;
    }
    EXPECT_EQ(f.a.device.MaxRomAddress, c.maxRomAddress) << c.operand;
    // The device's own limit stays as it was even when the directive raises MaxRomAddress.
    EXPECT_EQ(f.a.device.DeviceMaxRom, 0x1FF);
  }
}

TEST(ConfigRom, MaxRomAndBadRom) {
  Fixture f("K14101");
  f.Run(HandleBadRom, "0x100");
  EXPECT_EQ(f.LastText(), "Argument out of range (__MAXROM must be used first)");
  f.frontEnd.diagnostics.clear();

  f.Run(HandleMaxRom, "0x3FF");
  EXPECT_EQ(f.a.cursor.ListObjectField, "  000003FF");
  EXPECT_EQ(f.a.maps.MaxRomLimit, 0x3FF);
  EXPECT_EQ(f.a.device.MaxRomAddress, 0x3FF);
  // The items are judged one by one: the first range is marked although the two after it are
  // refused, one for exceeding 0x3FF and one for being reversed.
  f.Run(HandleBadRom, "0x100-0x10F, 0x400, 0x20-0x10");
  ASSERT_EQ(f.Numbers(), (std::vector<int>{126, 126}));
  EXPECT_EQ(f.frontEnd.diagnostics[0].text, "Argument out of range (greater than maximum ROM)");
  EXPECT_EQ(f.frontEnd.diagnostics[1].text, "Argument out of range (first address greater than last)");

  // 0x10 and 0x20 stay silent because the reversed range marked nothing. 0x400 warns without being
  // marked, as it lies above the limit.
  struct Case {
    int32_t address;
    bool warns;
  } const cases[] = {{0xFF, false}, {0x100, true}, {0x10F, true}, {0x110, false},
                     {0x3FF, false}, {0x400, true}, {0x10, false}, {0x20, false}};
  for (const Case& c : cases) {
    f.frontEnd.diagnostics.clear();
    CheckRomAddress(f.a, c.address);
    EXPECT_EQ(f.Numbers(), c.warns ? std::vector<int>{228} : std::vector<int>{}) << std::hex << c.address;
  }

  // A second __MAXROM supersedes the limit and forgets the ranges.
  f.frontEnd.diagnostics.clear();
  f.Run(HandleMaxRom, "0x7FF");
  EXPECT_EQ(f.Numbers(), std::vector<int>{318});
  f.frontEnd.diagnostics.clear();
  // 0x100 was marked and 0x400 was above the old limit. Both are silent now, which covers the
  // forgotten ranges and the raised limit.
  CheckRomAddress(f.a, 0x100);
  CheckRomAddress(f.a, 0x400);
  EXPECT_TRUE(f.Numbers().empty());
}

// ---- RADIX ----

TEST(ConfigRadix, Keywords) {
  // Long and short keywords are accepted in either case. An unknown word gives 218 and selects
  // hexadecimal; DECIMALS shows that a longer word does not pass for DECIMAL.
  struct Case {
    std::string_view operand;
    uint8_t radix;
    std::vector<int> diagnostics;
  } const cases[] = {
      {"OCTAL", kRadixOctal, {}}, {"oct", kRadixOctal, {}}, {"D", kRadixDecimal, {}},
      {"dec", kRadixDecimal, {}}, {"HEXADECIMAL", kRadixHex, {}},
      {"BIN", kRadixHex, {218}},  {"DECIMALS", kRadixHex, {218}},
  };
  for (const Case& c : cases) {
    // Built without a device, so RADIX must work before a processor has been chosen.
    Fixture f;
    f.a.target.Radix = c.radix == kRadixHex ? kRadixDecimal : kRadixHex;  // start elsewhere
    f.Run(HandleRadix, c.operand);
    EXPECT_EQ(f.a.target.Radix, c.radix) << c.operand;
    EXPECT_EQ(f.Numbers(), c.diagnostics) << c.operand;
  }
}

TEST(ConfigRadix, CommandLineWins) {
  Fixture f;
  f.a.options.RadixFromCommandLine = true;
  f.a.target.Radix = kRadixDecimal;
  f.Run(HandleRadix, "HEX");
  // BIN would give 218 on its own. The 216 here shows that the command line setting is considered
  // before the keyword.
  f.Run(HandleRadix, "BIN");
  EXPECT_EQ(f.a.target.Radix, kRadixDecimal);
  EXPECT_EQ(f.Numbers(), (std::vector<int>{216, 216}));
}

}  // namespace
}  // namespace korax
