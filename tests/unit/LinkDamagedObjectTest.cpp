// Damaged objects: a valid object with one field changed at a time, or cut short at each
// record boundary, is refused with one message naming the file, exit status 1 and no
// outputs; never a crash or a read past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SourceRunner.h"
#include "TestSupport.h"
#include "base/KoraxRun.h"
#include "base/LinkRun.h"

namespace korax {
namespace {

namespace fs = std::filesystem;

// These tests assemble one small valid object, damage a copy of it and expect the linker to refuse
// the copy. SetUp keeps the good bytes in valid_, LayoutOf finds where the records lie, and each
// test passes an altered or shortened copy to ExpectRefused, which writes bad.O and links it
// alone. The external call in the source gives the object relocations and symbols to damage. It
// also leaves ext undefined, so a link of bad.O fails even if the damage goes unnoticed; only the
// message prefix shows that the reader caught it.
constexpr const char* kSource =
    "\tPROCESSOR K14302\n"
    "\tEXTERN ext\n"
    "\tGLOBAL entry\n"
    "c\tCODE\n"
    "entry\tCALL ext\n"
    "\tMOVLW LOW ext\n"
    "\tGOTO entry\n"
    "\tEND\n";

// Reads four bytes, low byte first: 34 12 00 00 gives 0x1234. The casts to uint8_t stop a negative
// char from spreading its sign, and the top byte is widened to uint32_t before its shift so that
// it cannot run into an int's sign bit. The offset is not checked.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8) |
         (static_cast<uint8_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
// Overwrites in place, low byte first, so the object keeps its length and its other records stay
// where they were: 0x1235 is stored as 35 12.
void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// Record positions of the valid object.
struct TLayout {
  // 20 bytes of file header and 16 of optional header come first, so this offset holds for the
  // valid object only.
  size_t Section = 36;   // the one section header
  size_t Relocations = 0, Lines = 0, Symbols = 0, Strings = 0;
  uint32_t SymbolCount = 0;
};

// Must be given the undamaged bytes, since it follows the offsets stored in them without checks.
// The string table has no offset of its own: it follows the 18-byte symbol entries, so 10 symbols
// at 200 put it at 200 + 180 = 380.
TLayout LayoutOf(const std::string& b) {
  TLayout l;
  l.Relocations = U32(b, l.Section + 24);
  l.Lines = U32(b, l.Section + 28);
  l.Symbols = U32(b, 8);
  l.SymbolCount = U32(b, 12);
  l.Strings = l.Symbols + 18u * l.SymbolCount;
  return l;
}

struct TMutation {
  const char* Name;
  void (*Apply)(std::string& b, const TLayout& l);
};

// Each row breaks one rule and leaves the rest valid. ContentsPastTheEnd uses the file size
// itself, the first offset with no byte behind it, while RelocationsPastTheEnd starts 4 bytes
// before the end, where an entry begins but does not fit. RelocationPastTheSection points to 0x100
// in a section of three instructions.
const TMutation kMutations[] = {
    {"FileMagic", [](std::string& b, const TLayout&) { Put16(b, 0, 0x1235); }},
    {"OptionalMagic", [](std::string& b, const TLayout&) { Put16(b, 20, 0x5679); }},
    {"OptionalHeaderSize17", [](std::string& b, const TLayout&) { Put16(b, 16, 17); }},
    {"SectionCountHuge", [](std::string& b, const TLayout&) { Put16(b, 2, 0xFFFF); }},
    {"SymbolTablePastTheEnd", [](std::string& b, const TLayout&) { Put32(b, 8, 0xFFFFFFF0u); }},
    {"SymbolCountHuge", [](std::string& b, const TLayout&) { Put32(b, 12, 0x7FFFFFFFu); }},
    {"SectionSize4GB", [](std::string& b, const TLayout& l) { Put32(b, l.Section + 16, 0xFFFFFFFFu); }},
    {"ContentsPastTheEnd", [](std::string& b, const TLayout& l) { Put32(b, l.Section + 20, static_cast<uint32_t>(b.size())); }},
    {"RelocationsPastTheEnd", [](std::string& b, const TLayout& l) { Put32(b, l.Section + 24, static_cast<uint32_t>(b.size() - 4)); }},
    {"RelocationCountHuge", [](std::string& b, const TLayout& l) { Put16(b, l.Section + 32, 0xFFFF); }},
    {"LineCountHuge", [](std::string& b, const TLayout& l) { Put16(b, l.Section + 34, 0xFFFF); }},
    {"RelocationType0", [](std::string& b, const TLayout& l) { Put16(b, l.Relocations + 10, 0); }},
    {"RelocationType7", [](std::string& b, const TLayout& l) { Put16(b, l.Relocations + 10, 7); }},
    {"RelocationType34", [](std::string& b, const TLayout& l) { Put16(b, l.Relocations + 10, 34); }},
    {"RelocationPastTheSection", [](std::string& b, const TLayout& l) { Put32(b, l.Relocations, 0x100); }},
    {"RelocationSymbolOutOfRange", [](std::string& b, const TLayout& l) { Put32(b, l.Relocations + 4, l.SymbolCount + 5); }},
    {"RelocationToAnAuxiliaryEntry", [](std::string& b, const TLayout& l) { Put32(b, l.Relocations + 4, 1); }},
    {"LineFileNotAFileSymbol", [](std::string& b, const TLayout& l) { Put32(b, l.Lines, l.SymbolCount - 1); }},
    {"TwoAuxiliaryEntries", [](std::string& b, const TLayout& l) { b[l.Symbols + 17] = 2; }},
    {"StringTableSizeHuge", [](std::string& b, const TLayout& l) { Put32(b, l.Strings, 0x7FFFFFFFu); }},
    {"SymbolSectionOutOfRange", [](std::string& b, const TLayout& l) {
       // The last primary symbol entry names section 9 of an object with one.
       for (size_t k = l.SymbolCount; k-- > 0;) {
         const size_t at = l.Symbols + 18 * k;
         // A count of 1 in the entry before means that this one is its auxiliary record, whose
         // bytes 12 and 13 are no section number.
         if (k > 0 && static_cast<uint8_t>(b[l.Symbols + 18 * (k - 1) + 17]) == 1) continue;  // an aux entry
         // Read as signed, so that zero and negative section numbers are passed over and just a
         // symbol defined in a real section is changed.
         if (static_cast<int16_t>(U16(b, at + 12)) >= 1) {
           Put16(b, at + 12, 9);
           return;
         }
       }
     }},
};

class DamagedObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ScopedCurrentDirectory cd(dir_.Path());
    dir_.Write("ok.asm", kSource);
    test::RecordingFrontEnd ui;
    ASSERT_TRUE(RunAssembly(ui, "korax ok.asm /o /q", "").Successful());
    valid_ = test::ReadFile(dir_.Path() / "ok.O");
    // LayoutOf reads up to offset 67 unchecked, so a truncated object has to stop the test here.
    ASSERT_GT(valid_.size(), 100u);
  }

  // Links `bytes` as bad.O; true when refused with one message naming the file and no
  // output made.
  void ExpectRefused(const std::string& bytes, const std::string& what) {
    test::ScopedCurrentDirectory cd(dir_.Path());
    dir_.Write("bad.O", bytes);
    test::RecordingFrontEnd ui;
    const TLinkOutcome outcome = RunLink(ui, {"bad.O"});
    EXPECT_TRUE(outcome.Failed) << what;
    // The ASSERT leaves this helper only, before diagnostics[0] is touched; the caller goes on
    // with its next damaged copy.
    ASSERT_EQ(ui.diagnostics.size(), 1u) << what;
    EXPECT_EQ(ui.diagnostics[0].text.rfind("bad.O: not a valid object file: ", 0), 0u)
        << what << ": " << ui.diagnostics[0].text;
    for (const char* output : {"bad.HEX", "bad.COD", "bad.MAP"}) EXPECT_FALSE(fs::exists(dir_.Path() / output)) << what;
  }

  test::TempDir dir_;
  std::string valid_;
};

// Shows that the undamaged object is accepted, so the refusals in the other tests come from the
// damage. lib.O supplies ext.
TEST_F(DamagedObjects, TheValidObjectLinks) {
  test::ScopedCurrentDirectory cd(dir_.Path());
  dir_.Write("lib.asm", "\tPROCESSOR K14302\n\tGLOBAL ext\nd\tCODE\next\tRETURN\n\tEND\n");
  test::RecordingFrontEnd assembler;
  ASSERT_TRUE(RunAssembly(assembler, "korax lib.asm /o /q", "").Successful());
  test::RecordingFrontEnd ui;
  EXPECT_FALSE(RunLink(ui, {"ok.O", "lib.O"}).Failed);
}

TEST_F(DamagedObjects, OneFieldChanged) {
  const TLayout layout = LayoutOf(valid_);
  for (const TMutation& m : kMutations) {
    std::string bytes = valid_;
    m.Apply(bytes, layout);
    // A mutation that wrote the value already there, or found no symbol to change, would test
    // nothing.
    ASSERT_NE(bytes, valid_) << m.Name;
    ExpectRefused(bytes, m.Name);
  }
}

TEST_F(DamagedObjects, CutShortAtEveryRecordBoundary) {
  const TLayout l = LayoutOf(valid_);
  // 19 and 35 drop the last byte of a header, while 20 and 36 end exactly after one. Strings + 2
  // cuts the string table's four-byte size in half.
  std::vector<size_t> cuts = {0, 1, 19, 20, 35, 36, 75, l.Relocations, l.Lines, l.Symbols, l.Strings,
                              l.Strings + 2, valid_.size() - 1};
  for (size_t k = 1; k < l.SymbolCount; ++k) cuts.push_back(l.Symbols + 18 * k);
  for (size_t cut : cuts) {
    // substr would return the whole, valid object for such a cut.
    if (cut >= valid_.size()) continue;
    ExpectRefused(valid_.substr(0, cut), "cut at " + std::to_string(cut));
  }
}

}  // namespace
}  // namespace korax
