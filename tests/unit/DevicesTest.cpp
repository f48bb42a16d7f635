// The device table against the rules its rows must keep, and device selection through
// SelectProcessor and the PROCESSOR directive.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "symbols/Symbols.h"
#include "target/CoreOps.h"
#include "target/Devices.h"

namespace korax {
namespace {

// ---- The table ----

int CountRows(bool (*pred)(const TProcessorInfo&)) {
  // The parameter is a plain function pointer, so a lambda passed to this function must capture
  // nothing.
  int n = 0;
  for (const TProcessorInfo& r : ProcessorTable())
    if (pred(r)) ++n;
  return n;
}

TEST(DevicesTable, RowCountsPerCore) {
  // The rows per core below add up to this total: 47 + 129 + 1 + 11 + 1 + 1 + 111 = 301. Adding a
  // device means changing both its core's count and the total.
  EXPECT_EQ(ProcessorTable().size(), 301u);
  struct {
    TCoreFamily core;
    int rows;
  } const cases[] = {{cfCore12, 47},  {cfCore14, 129},   {cfCore16Basic, 1},     {cfCore16, 11},
                     {cfMemory8, 1},  {cfMemory16, 1},   {cfCore16Enhanced, 111}};
  for (const auto& c : cases) {
    int n = 0;
    for (const TProcessorInfo& r : ProcessorTable())
      if (r.Core == c.core) ++n;
    EXPECT_EQ(n, c.rows) << "core " << int(c.core);
  }
  // Together with the next check this puts all 65 extended-mode rows on the enhanced core.
  EXPECT_EQ(CountRows([](const TProcessorInfo& r) { return r.HasExtended; }), 65);
  EXPECT_EQ(CountRows([](const TProcessorInfo& r) { return r.HasExtended && r.Core != cfCore16Enhanced; }),
            0);
}

TEST(DevicesTable, ListedFlags) {
  // 288 listed rows and the 10 + 2 + 1 unlisted ones below make up all 301, so the remaining cores
  // have no unlisted row.
  EXPECT_EQ(CountRows([](const TProcessorInfo& r) { return r.Listed; }), 288);
  EXPECT_EQ(CountRows([](const TProcessorInfo& r) { return !r.Listed && r.Core == cfCore16Enhanced; }), 10);
  EXPECT_EQ(CountRows([](const TProcessorInfo& r) { return !r.Listed && r.Core == cfCore12; }), 2);
  EXPECT_EQ(CountRows([](const TProcessorInfo& r) { return !r.Listed && r.Core == cfCore14; }), 1);
}

TEST(DevicesTable, ConfigWithAddressRows) {
  // The three counts together pin the flag down: set on every enhanced row, on six cfCore14 rows,
  // and on no row of another core.
  EXPECT_EQ(CountRows([](const TProcessorInfo& r) { return r.Core == cfCore16Enhanced && !r.ConfigWithAddress; }),
            0);
  EXPECT_EQ(CountRows([](const TProcessorInfo& r) { return r.Core == cfCore14 && r.ConfigWithAddress; }), 6);
  EXPECT_EQ(CountRows([](const TProcessorInfo& r) {
              return r.ConfigWithAddress && r.Core != cfCore14 && r.Core != cfCore16Enhanced;
            }),
            0);
}

TEST(DevicesTable, NamesAreUniqueShortAndUpperCase) {
  std::set<std::string_view> seen;
  for (const TProcessorInfo& r : ProcessorTable()) {
    // insert gives false in second when the name is already in the set, which is how a duplicate
    // shows.
    EXPECT_TRUE(seen.insert(r.Name).second) << r.Name;
    EXPECT_GE(r.Name.size(), 1u);
    // The debug file's device name is cut to 8 characters, so a longer name would not fit there
    // whole. MEMDEV16 uses all 8.
    EXPECT_LE(r.Name.size(), 8u) << r.Name;
    for (char c : r.Name) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << r.Name;
    // A final X would make the name look like a generic family row.
    EXPECT_NE(r.Name.back(), 'X') << r.Name;
    // Selection takes a leading family prefix off the typed name, so a row whose own name began
    // with it would be looked up without it.
    EXPECT_FALSE(r.Name.starts_with(kFamilyPrefix)) << r.Name;
  }
}

TEST(DevicesTable, GivenRowsInFull) {
  struct Row {
    std::string_view name;
    TCoreFamily core;
    // Both limits are last addresses, not sizes: 0x7FF means 2048 words.
    int32_t maxRom, maxRam;
    uint8_t banks;
    int32_t eeprom;
    uint8_t split;
    bool extended, withAddress;
  };
  const Row rows[] = {
      {"KX12", cfCore12, 0x7FF, 0x1F, 4, 0, 0, false, false},
      {"KX14", cfCore14, 0x1FFF, 0x7F, 4, 0, 0, false, false},
      {"KX16", cfCore16, 0xFFFF, 0xFF, 9, 0, 0, false, false},
      {"KX16E", cfCore16Enhanced, 0x1FFFFF, 0xFF, 16, 0, 0x5F, true, true},
      {"MEMDEV8", cfMemory8, 0x7F, 0, 0, 0, 0, false, false},
      {"MEMDEV16", cfMemory16, 0x7F, 0, 0, 0, 0, false, false},
  };
  for (const Row& w : rows) {
    const TProcessorInfo* r = FindProcessor(w.name);
    // Fatal, because the pointer is used right below and again after the loop for the two memory
    // devices.
    ASSERT_NE(r, nullptr) << w.name;
    EXPECT_TRUE(r->Listed) << w.name;
    EXPECT_EQ(r->Core, w.core) << w.name;
    EXPECT_EQ(r->MaxRom, w.maxRom) << w.name;
    EXPECT_EQ(r->MaxRam, w.maxRam) << w.name;
    EXPECT_EQ(r->RamBanks, w.banks) << w.name;
    EXPECT_EQ(r->EepromLast, w.eeprom) << w.name;
    EXPECT_EQ(r->AccessSplit, w.split) << w.name;
    EXPECT_EQ(r->HasExtended, w.extended) << w.name;
    EXPECT_EQ(r->ConfigWithAddress, w.withAddress) << w.name;
  }
  EXPECT_EQ(FindProcessor("MEMDEV8")->TypeCode, 0x1FFFu);
  EXPECT_EQ(FindProcessor("MEMDEV16")->TypeCode, 0x1FFFu);
}

// A failure reports only false and not the value, so callers name the row through SCOPED_TRACE or
// the message.
bool OneOf(int32_t v, std::initializer_list<int32_t> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

TEST(DevicesTable, LimitsWithinEachCoresValues) {
  for (const TProcessorInfo& r : ProcessorTable()) {
    // These rows break the ranges below on purpose: KX16E ends at 0x1FFFFF, above the 0x1FFFF
    // allowed to concrete enhanced devices, and the memory devices have no RAM banks.
    if (IsGenericDevice(r.Name) || r.Core == cfMemory8 || r.Core == cfMemory16) continue;
    SCOPED_TRACE(std::string(r.Name));
    EXPECT_LE(r.TypeCode, 0xFFFFu);
    // 0 means no data EEPROM. The other values are last addresses, so 0x3F stands for 64
    // locations.
    EXPECT_TRUE(OneOf(r.EepromLast, {0, 0x3F, 0x7F, 0xFF, 0x3FF, 0xFFF}));
    switch (r.Core) {
      case cfCore12:
        EXPECT_TRUE(OneOf(r.MaxRom, {0x1FF, 0x3FF, 0x7FF}));
        EXPECT_EQ(r.MaxRam, 0x1F);
        EXPECT_TRUE(OneOf(r.RamBanks, {1, 2, 4, 8}));
        EXPECT_EQ(r.AccessSplit, 0);
        break;
      case cfCore14:
        EXPECT_TRUE(OneOf(r.MaxRom, {0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF}));
        EXPECT_TRUE(OneOf(r.MaxRam, {0x2F, 0x4F, 0x6F, 0x7F}));
        EXPECT_TRUE(OneOf(r.RamBanks, {2, 4}));
        EXPECT_EQ(r.AccessSplit, 0);
        break;
      case cfCore16Basic:
      case cfCore16:
        EXPECT_TRUE(OneOf(r.MaxRom, {0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF}));
        EXPECT_EQ(r.MaxRam, 0xFF);
        EXPECT_TRUE(OneOf(r.RamBanks, {4, 8, 9}));
        EXPECT_EQ(r.AccessSplit, 0);
        break;
      case cfCore16Enhanced:
        EXPECT_GE(r.MaxRom, 0x3FFF);
        EXPECT_LE(r.MaxRom, 0x1FFFF);
        EXPECT_EQ(r.MaxRam, 0xFF);
        EXPECT_EQ(r.RamBanks, 16);
        // Extended-mode devices have the lower split. Selection shows the same difference in
        // AccessSfrStart: 0xF60 goes with 0x5F and 0xF80 with 0x7F.
        EXPECT_EQ(r.AccessSplit, r.HasExtended ? 0x5F : 0x7F);
        break;
      // The memory cores were skipped above, so this is reached only by a core that has no limits
      // written here yet.
      default: ADD_FAILURE() << "unexpected core " << int(r.Core);
    }
  }
}

TEST(DevicesTable, DataEepromOnSomeRowsOfEachCore) {
  for (TCoreFamily core : {cfCore12, cfCore14, cfCore16Enhanced}) {
    // The conditional in the loop yields one of these two variables itself, so the ++ behind it
    // counts on the chosen one.
    int with = 0, without = 0;
    for (const TProcessorInfo& r : ProcessorTable())
      if (r.Core == core) (r.EepromLast ? with : without)++;
    EXPECT_GT(with, 0) << int(core);
    EXPECT_GT(without, 0) << int(core);
  }
  // The two 16-bit cores are counted together, and only the presence of data EEPROM is required. A
  // row without it is not asked for.
  EXPECT_GT(CountRows([](const TProcessorInfo& r) {
              return (r.Core == cfCore16 || r.Core == cfCore16Basic) && r.EepromLast != 0;
            }),
            0);
}

TEST(DevicesTable, GenericRowsRepeatAConcreteDevicesCode) {
  for (std::string_view g : {"KX12", "KX14", "KX16", "KX16E"}) {
    const TProcessorInfo* generic = FindProcessor(g);
    ASSERT_NE(generic, nullptr);
    EXPECT_TRUE(IsGenericDevice(g));
    // The generic row is left out by address, so FindProcessor must return a pointer into the
    // table itself. With a copy, the row would count as its own twin and the result would be 2.
    int twins = 0;
    for (const TProcessorInfo& r : ProcessorTable())
      if (&r != generic && r.TypeCode == generic->TypeCode && r.Core == generic->Core) ++twins;
    EXPECT_EQ(twins, 1) << g;
  }
  EXPECT_FALSE(IsGenericDevice("MEMDEV8"));
  // Only the exact names are generic. One that merely starts with KX16E is not.
  EXPECT_FALSE(IsGenericDevice("KX16EX"));
}

TEST(DevicesTable, SpecialTypeCodes) {
  // Each LFSR notice code names one early enhanced device; KX16E shares the last one.
  for (uint32_t code : kLfsrNoticeCodes) {
    int rows = 0;
    for (const TProcessorInfo& r : ProcessorTable())
      if (r.TypeCode == code) {
        EXPECT_EQ(r.Core, cfCore16Enhanced) << r.Name;
        ++rows;
      }
    // At least one and not exactly one, because the last code belongs to both KX16E and the
    // concrete device it repeats.
    EXPECT_GE(rows, 1) << code;
  }
  // This makes the order of kLfsrNoticeCodes matter: KX16E's code has to stay last.
  EXPECT_EQ(FindProcessor("KX16E")->TypeCode, kLfsrNoticeCodes.back());

  // The object header's replacement code belongs to a concrete extended-mode device.
  int twins = 0;
  for (const TProcessorInfo& r : ProcessorTable())
    if (r.TypeCode == kGenericExtendedTypeCode) {
      EXPECT_TRUE(r.HasExtended) << r.Name;
      EXPECT_FALSE(IsGenericDevice(r.Name));
      ++twins;
    }
  // Exactly one row may carry the code, so the replacement always names the same device.
  EXPECT_EQ(twins, 1);
}

TEST(DevicesTable, CoresAreMixedInTheOrder) {
  auto rows = ProcessorTable();
  std::set<uint8_t> firstCores;
  // Rows of one core do not lie together in the table, so a search must not stop at the first
  // change of core.
  for (size_t i = 0; i < 20; ++i) firstCores.insert(rows[i].Core);
  EXPECT_GE(firstCores.size(), 3u);
}

// ---- Selection ----

struct Fixture {
  // Declared before the assembly, which keeps its address: members are built in this order and
  // destroyed in reverse, so the front end outlives its user.
  test::RecordingFrontEnd frontEnd;
  Assembly a{&frontEnd};
  // Starts in pass 2 because the directive reports nothing in pass 1, which would make every check
  // of the diagnostics empty.
  Fixture() { test::StartPass2(a); }

  std::vector<int> Numbers() const { return frontEnd.Numbers(); }
  std::string LastText() const {
    // back() on an empty vector is undefined, so a test without diagnostics gets an empty string
    // to compare.
    return frontEnd.diagnostics.empty() ? std::string() : frontEnd.diagnostics.back().text;
  }
  bool Defined(std::string_view name) { return FindSymbolExact(a, name) != nullptr; }
};

TEST(DevicesSelect, NormalisesTheNameInPlace) {
  struct Case {
    std::string input;
    int maxLen;
    int result;
    std::string normalised;
  } const cases[] = {
      {"yovk14101", 32, 1, "K14101"},
      {"K14101", 32, 1, "K14101"},
      {"YOV", 32, 0, "YOV"},              // the prefix alone is kept
      {"YOVYOVK14101", 32, 0, "YOVK14101"},  // removed once only
      {"k14101xyz", 6, 1, "K14101"},       // cut before the lookup
      {"NOSUCH", 32, 0, "NOSUCH"},
      {"", 32, 0, ""},
  };
  for (const Case& c : cases) {
    // A fresh assembly for each case, since a core selected earlier would affect the next
    // selection.
    Fixture f;
    // SelectProcessor rewrites its argument, so it gets a copy of the constant table entry. For
    // k14101xyz with a limit of 6, the name is first cut to k14101, then put in upper case and
    // found.
    std::string name = c.input;
    EXPECT_EQ(SelectProcessor(f.a, name, c.maxLen), c.result) << c.input;
    EXPECT_EQ(name, c.normalised) << c.input;
    // A failed lookup leaves the core unset, so the caller can still select another device.
    EXPECT_EQ(f.a.target.CurrentCore, c.result == 1 ? cfCore14 : cfNone) << c.input;
    // An unknown name is shown only by the result 0. The diagnostic comes from HandleProcessor,
    // not from here.
    EXPECT_TRUE(f.Numbers().empty()) << c.input;
  }
}

TEST(DevicesSelect, SetsTheLimitsOfTheRow) {
  Fixture f;
  std::string name = "K14523";  // 0x1FFF words, 0x7F, 4 banks, EEPROM, address form
  ASSERT_EQ(SelectProcessor(f.a, name, 32), 1);
  const DeviceState& d = f.a.device;
  EXPECT_EQ(f.a.target.CurrentCore, cfCore14);
  EXPECT_EQ(d.MaxRomAddress, 0x1FFF);
  EXPECT_EQ(d.DeviceMaxRom, 0x1FFF);
  EXPECT_EQ(d.MaxRam, 0x7F);
  EXPECT_EQ(d.RamBanks, 4);
  EXPECT_EQ(d.EepromBase, 0x2100);
  EXPECT_EQ(d.EepromLast, 0);
  EXPECT_TRUE(d.ConfigWithAddress);
  EXPECT_FALSE(d.HasExtended);
  EXPECT_FALSE(d.GenericSelected);
  EXPECT_EQ(d.ObjectWordWidth, 14);
  EXPECT_EQ(f.a.target.AddressesPerWord, 1);
  EXPECT_EQ(d.CodDeviceName, "K14523");
  // The instruction names come in with the device, so a lookup works right after selection.
  EXPECT_NE(FindMnemonic(f.a, "MOVLW"), 0);
  EXPECT_TRUE(f.Defined("__K14523"));
  const TSymbol* s = FindSymbolExact(f.a, "__K14523");
  ASSERT_NE(s, nullptr);
  // The device symbol is an ordinary variable with the value 1, named with two underscores before
  // the normalised name.
  EXPECT_EQ(s->Kind, skVariable);
  EXPECT_EQ(s->Value, 1);
}

TEST(DevicesSelect, CoreDependentState) {
  struct Case {
    std::string_view name;
    TCoreFamily core;
    uint8_t addressesPerWord;
    int32_t eepromBase;
    int objectWidth;
    int32_t accessSfrStart;  // checked on the enhanced core only
    bool lfsr, generic, genericEnhanced, extended;
  } const cases[] = {
      {"KX12", cfCore12, 1, 0x2100, 12, 0, false, true, false, false},
      {"K12101", cfCore12, 1, 0x2100, 12, 0, false, false, false, false},
      {"KX14", cfCore14, 1, 0x2100, 14, 0, false, true, false, false},
      {"K16201", cfCore16Basic, 1, 0x2100, 16, 0, false, false, false, false},
      {"KX16", cfCore16, 1, 0x2100, 16, 0, false, true, false, false},
      {"MEMDEV8", cfMemory8, 0, 0x2100, 8, 0, false, false, false, false},
      {"MEMDEV16", cfMemory16, 0, 0x2100, 16, 0, false, false, false, false},
      {"K16E101", cfCore16Enhanced, 2, 0xF00000, 8, 0xF80, true, false, false, false},
      {"K16E150", cfCore16Enhanced, 2, 0xF00000, 8, 0xF60, false, false, false, true},
      {"KX16E", cfCore16Enhanced, 2, 0xF00000, 8, 0xF60, true, true, true, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::string name(c.name);
    ASSERT_EQ(SelectProcessor(f.a, name, 32), 1) << c.name;
    const DeviceState& d = f.a.device;
    EXPECT_EQ(f.a.target.CurrentCore, c.core) << c.name;
    // The enhanced core counts two addresses for each instruction word and its object data is 8
    // bits wide. The memory devices have 0 here, so code that divides by this value must treat
    // them apart.
    EXPECT_EQ(f.a.target.AddressesPerWord, c.addressesPerWord) << c.name;
    EXPECT_EQ(d.EepromBase, c.eepromBase) << c.name;
    EXPECT_EQ(d.ObjectWordWidth, c.objectWidth) << c.name;
    if (c.core == cfCore16Enhanced) {
      // The start follows from the row's split as 0xF00 + split + 1: K16E101 gives 0xF00 + 0x7F +
      // 1 = 0xF80, and K16E150 gives 0xF00 + 0x5F + 1 = 0xF60.
      EXPECT_EQ(d.AccessSfrStart, c.accessSfrStart) << c.name;
    }
    EXPECT_EQ(d.LfsrNotice, c.lfsr) << c.name;
    EXPECT_EQ(d.GenericSelected, c.generic) << c.name;
    // Set for KX16E alone, while GenericSelected is set for all four KX names.
    EXPECT_EQ(d.GenericEnhanced, c.genericEnhanced) << c.name;
    EXPECT_EQ(d.HasExtended, c.extended) << c.name;
  }
}

TEST(DevicesSelect, KX12GivesItsProgramLimit) {
  Fixture f;
  std::string name = "kx12";
  ASSERT_EQ(SelectProcessor(f.a, name, 32), 1);
  EXPECT_EQ(f.a.device.MaxRomAddress, 0x7FF);
}

TEST(DevicesSelect, MemoryDeviceHasNoInstructions) {
  Fixture f;
  std::string name = "KX14";
  ASSERT_EQ(SelectProcessor(f.a, name, 32), 1);
  // Without this check, the missing MOVLW below would prove nothing, as it might never have been
  // there.
  ASSERT_NE(FindMnemonic(f.a, "MOVLW"), 0);
  // Clears the core so that the second device, which has another core, starts from a clean
  // selection.
  f.a.target.CurrentCore = cfNone;  // as at the start of a pass
  name = "MEMDEV8";
  ASSERT_EQ(SelectProcessor(f.a, name, 32), 1);
  // The names loaded for KX14 must be gone, not merely hidden behind new ones. The
  // pseudo-operations are checked as well.
  EXPECT_EQ(FindMnemonic(f.a, "MOVLW"), 0);
  EXPECT_EQ(FindMnemonic(f.a, "NOP"), 0);
  EXPECT_EQ(FindPseudoOp(f.a, "CLRC"), 0);
}

// ---- The PROCESSOR directive ----

TEST(DevicesDirective, LowerCaseWithPrefixDefinesTheUpperCaseSymbol) {
  Fixture f;
  HandleProcessor(f.a, "", "yovkx16e");
  EXPECT_EQ(f.a.target.CurrentCore, cfCore16Enhanced);
  // The symbol comes from the normalised name, so neither the typed case nor the prefix gets into
  // it.
  EXPECT_TRUE(f.Defined("__KX16E"));
  EXPECT_FALSE(f.Defined("__YOVKX16E"));
  EXPECT_TRUE(f.Numbers().empty());
}

TEST(DevicesDirective, UnknownNamesReportTheNormalisedName) {
  struct Case {
    std::string operand;
    std::string detail;
  } const cases[] = {
      {"YOV", "YOV"},
      {"yovyovK14101", "YOVK14101"},
      {"k99999", "K99999"},
      {std::string(200, 'q'), std::string(200, 'Q')},
      {std::string(230, 'q'), std::string(200, 'Q')},  // the operand is cut to 200
  };
  for (const Case& c : cases) {
    Fixture f;
    HandleProcessor(f.a, "", c.operand);
    // Exactly one diagnostic, number 132, is expected for each name.
    EXPECT_EQ(f.Numbers(), std::vector<int>{132}) << c.operand;
    EXPECT_EQ(f.a.target.CurrentCore, cfNone);
    std::string text = f.LastText();
    std::string wanted = "Unknown processor (" + c.detail + ")";
    // The diagnostic line itself is cut at 255 characters.
    EXPECT_EQ(text, wanted.substr(0, 255)) << c.operand;
    // The debug file is told the name before the lookup, cut to 8 characters.
    EXPECT_EQ(f.a.device.CodDeviceName, c.detail.substr(0, 8));
  }
}

TEST(DevicesDirective, SecondSelection) {
  struct Case {
    std::string_view first, second;
    std::vector<int> diagnostics;
    std::string_view selected;  // the device whose limits apply afterwards
  } const cases[] = {
      {"K14101", "K14101", {223}, "K14101"},
      {"K14101", "K14401", {223}, "K14401"},       // same core: the second device wins
      {"K14101", "K16E101", {223, 130}, "K14101"},  // other core: the first stays
      {"K14101", "NOSUCH", {223, 132}, "K14101"},
  };
  for (const Case& c : cases) {
    Fixture f;
    HandleProcessor(f.a, "", c.first);
    HandleProcessor(f.a, "", c.second);
    // Every second directive gives 223, even for the same device. 130 follows when the core
    // differs, and 132 when the name is unknown.
    EXPECT_EQ(f.Numbers(), c.diagnostics) << c.second;
    // The expected limits come from the table row of the device that should be in force, so no
    // numbers are repeated here.
    const TProcessorInfo* row = FindProcessor(c.selected);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(f.a.target.CurrentCore, row->Core) << c.second;
    EXPECT_EQ(f.a.device.MaxRomAddress, row->MaxRom) << c.second;
    EXPECT_EQ(f.a.device.MaxRam, row->MaxRam) << c.second;
    // The first device's symbol stays defined even when a second device takes over the limits.
    EXPECT_TRUE(f.Defined("__" + std::string(c.first)));
    // The second symbol is defined only if that device was taken, so source that tests for it does
    // not see a refused device.
    EXPECT_EQ(f.Defined("__" + std::string(c.second)), c.selected == c.second) << c.second;
  }
}

TEST(DevicesDirective, CommandLineDeviceWins) {
  struct Case {
    std::string_view operand;
    std::vector<int> diagnostics;
  } const cases[] = {
      {"K16E150", {}},
      {"yovk16e15", {}},  // a part of the command line's name
      {"16E1", {}},
      {"K14101", {215}},
      {"K16E1500", {215}},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::string name = "YOVK16E150";
    // Selected directly and then flagged by hand, which gives the state of a device named on the
    // command line.
    ASSERT_EQ(SelectProcessor(f.a, name, 32), 1);
    f.a.options.ProcessorFromCommandLine = true;
    HandleProcessor(f.a, "", c.operand);
    // The operand is accepted when, without its prefix and in upper case, it is part of K16E150,
    // even from the middle as with 16E1. K16E1500 is longer than that name, so it gives 215.
    EXPECT_EQ(f.Numbers(), c.diagnostics) << c.operand;
    // Compares row addresses: whether or not 215 is reported, the directive leaves the command
    // line's device in place.
    EXPECT_EQ(f.a.device.Selected, FindProcessor("K16E150")) << c.operand;
    EXPECT_EQ(f.a.device.CodDeviceName, "K16E150");
  }
}

TEST(DevicesDirective, NothingIsReportedInPassOne) {
  Fixture f;
  // Replaces the pass 2 start made by the fixture's constructor.
  test::StartPass1(f.a);
  HandleProcessor(f.a, "", "K14101");
  HandleProcessor(f.a, "", "K16E101");
  // In pass 2 the second and third directives would give 223 with 130, and 223 with 132.
  HandleProcessor(f.a, "", "NOSUCH");
  EXPECT_TRUE(f.Numbers().empty());
  // The rule that another core is refused still holds in pass 1. Only the message is left out.
  EXPECT_EQ(f.a.target.CurrentCore, cfCore14);
}

}  // namespace
}  // namespace korax
