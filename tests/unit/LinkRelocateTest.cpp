// The relocation table on plain words: a placeholder as the assembler writes it for a
// relocatable operand, the final value and place, and the words and diagnostics expected,
// worked out by hand from the encodings of the instructions.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "link/Relocate.h"
#include "primitives/Diagnostics.h"

namespace korax {
namespace {

TRelocTarget Target(TCoreFamily core, int32_t maxRom, int32_t maxRam, int banks, bool extended = false) {
  TLinkDevice d;
  d.Core = core;
  d.MaxRom = maxRom;
  d.MaxRam = maxRam;
  d.RamBanks = banks;
  d.Extended = extended;
  d.AccessSplit = 0x5F;
  if (core == cfCore16Enhanced) d.AccessSplit = 0x7F;
  return RelocTargetOf(d);
}

const TRelocTarget k12 = Target(cfCore12, 0x7FF, 0x1F, 4);        // 4 pages, 4 banks
const TRelocTarget k14 = Target(cfCore14, 0x1FFF, 0x7F, 4);       // 8 K words, 4 banks
const TRelocTarget k14small = Target(cfCore14, 0x0FFF, 0x7F, 2);  // 4 K words, 2 banks
const TRelocTarget k16 = Target(cfCore16, 0x3FFF, 0xFF, 16);
const TRelocTarget kEnh = Target(cfCore16Enhanced, 0x7FFF, 0xFF, 16);
const TRelocTarget kEnhExt = Target(cfCore16Enhanced, 0x7FFF, 0xFF, 16, true);

struct TCase {
  const char* Name;
  const TRelocTarget* Core;
  uint16_t Type;
  std::vector<uint16_t> Words;  // placeholder words, low byte first in the contents
  int64_t Value;
  uint32_t Place;
  std::vector<uint16_t> Expected;
  std::vector<int> Numbers;  // diagnostics in order
};

std::vector<uint8_t> Bytes(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> out;
  for (uint16_t w : words) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  return out;
}

const TCase kCases[] = {
    // Enhanced core: GOTO and CALL are byte addresses, halved into the two words.
    {"enhanced GOTO odd target", &kEnh, rkGoto, {0xEF00}, 0x1235, 0, {0xEF1A}, {226}},
    {"enhanced GOTO second word", &kEnh, rkLongTargetHigh, {0xF000}, 0x1235, 2, {0xF009}, {}},
    {"enhanced CALL fast", &kEnh, rkCall, {0xED00}, 0x0100, 0, {0xED80}, {}},
    {"enhanced CALL beyond ROM", &kEnh, rkCall, {0xEC00}, 0x8000, 0, {0xEC00}, {126}},
    {"LFSR first word", &kEnh, rkLfsrHigh, {0xEE20}, 0x1AB, 0, {0xEE21}, {}},
    {"LFSR second word", &kEnh, rkLfsrLow, {0xF000}, 0x1AB, 2, {0xF0AB}, {}},
    {"LFSR beyond 4095", &kEnh, rkLfsrHigh, {0xEE20}, 0x1000, 0, {0xEE20}, {126}},
    // BRA to itself: offset -1; BZ to the next word: offset 0.
    {"BRA to itself", &kEnh, rkRelativeBranch, {0xD000}, 0x0100, 0x0100, {0xD7FF}, {}},
    {"BZ to the next word", &kEnh, rkConditionalBranch, {0xE000}, 0x0102, 0x0100, {0xE000}, {}},
    {"BRA reach -1024", &kEnh, rkRelativeBranch, {0xD000}, 0x1000 - 2046, 0x1000, {0xD400}, {}},
    {"BRA reach 1023", &kEnh, rkRelativeBranch, {0xD000}, 0x1000 + 2048, 0x1000, {0xD3FF}, {}},
    {"BRA one past the reach", &kEnh, rkRelativeBranch, {0xD000}, 0x1000 + 2050, 0x1000, {0xD000}, {126}},
    {"BC reach -128", &kEnh, rkConditionalBranch, {0xE200}, 0x1000 - 254, 0x1000, {0xE280}, {}},
    {"BC one past -128", &kEnh, rkConditionalBranch, {0xE200}, 0x1000 - 256, 0x1000, {0xE200 | 0x7F}, {126}},
    // Access bit: banked unless the register lies in the access bank.
    {"access 0x20", &kEnh, rkAccessBit, {0x5020}, 0x20, 0, {0x5020}, {}},
    {"banked 0x120", &kEnh, rkAccessBit, {0x5020}, 0x120, 0, {0x5120}, {}},
    {"access SFR 0xF81", &kEnh, rkAccessBit, {0x5081}, 0xF81, 0, {0x5081}, {}},
    {"extended: 0x20 banked", &kEnhExt, rkAccessBit, {0x5020}, 0x20, 0, {0x5120}, {}},
    {"extended: 0x60 access", &kEnhExt, rkAccessBit, {0x5060}, 0x60, 0, {0x5060}, {}},
    {"register field enhanced", &kEnh, rkRegister, {0x5000}, 0x1A5, 0, {0x50A5}, {}},
    {"MOVLB", &kEnh, rkMovlb, {0x0100}, 5, 0, {0x0105}, {}},
    {"MOVLB beyond 15", &kEnh, rkMovlb, {0x0100}, 0x13, 0, {0x0103}, {202}},
    {"MOVFF source", &kEnh, rkMoveSource, {0xC000}, 0x010, 0, {0xC010}, {}},
    {"MOVFF destination PCL", &kEnh, rkMoveDestination, {0xF000}, 0xFF9, 2, {0xFFF9}, {172}},
    {"BANKSEL enhanced", &kEnh, rkBankSelect, {0x0100}, 0x2F0, 0, {0x0102}, {}},
    // 14-bit core.
    {"CALL 14-bit", &k14, rkCall, {0x2000}, 0x0123, 0x0010, {0x2123}, {}},
    {"GOTO 14-bit other page", &k14, rkGoto, {0x2800}, 0x0923, 0x0010, {0x2923 & 0x3FFF}, {306}},
    {"GOTO 14-bit MaxRom", &k14, rkGoto, {0x2800}, 0x1FFF, 0x1800, {0x2FFF}, {}},
    {"GOTO 14-bit beyond ROM", &k14, rkGoto, {0x2800}, 0x2000, 0, {0x2800}, {126}},
    {"BANKSEL 0x1A0, 4 banks", &k14, rkBankSelect, {0, 0}, 0x1A0, 0, {0x1683, 0x1703}, {}},
    {"BANKSEL 0x020, 4 banks", &k14, rkBankSelect, {0, 0}, 0x020, 0, {0x1283, 0x1303}, {}},
    {"BANKSEL 0x1A0, 2 banks", &k14small, rkBankSelect, {0}, 0x1A0, 0, {0x1683}, {}},
    {"BANKISEL 0x1A0", &k14, rkIndirectBank, {0}, 0x1A0, 0, {0x1783}, {}},
    {"PAGESEL 0x0A00, 8 K", &k14, rkPageSelect, {0, 0}, 0x0A00, 0, {0x158A, 0x120A}, {}},
    {"PAGESEL 0x0A00, 4 K", &k14small, rkPageSelect, {0}, 0x0A00, 0, {0x158A}, {}},
    {"PAGESEL beyond ROM", &k14, rkPageSelect, {0, 0}, 0x2000, 0, {0x118A, 0x120A}, {126}},
    {"PAGESELW 0x0A00", &k14, rkPageSelect16, {0, 0}, 0x0A00, 0, {0x300A, 0x008A}, {}},
    {"register 14-bit bank 1", &k14, rkRegister, {0x0080}, 0xA0, 0, {0x00A0}, {}},
    {"TRIS 14-bit", &k14, rkTris14, {0x0060}, 6, 0, {0x0066}, {}},
    {"TRIS 14-bit out of range", &k14, rkTris14, {0x0060}, 8, 0, {0x0060}, {126}},
    {"literal LOW", &k14, rkLowByte, {0x3000}, 0x1234, 0, {0x3034}, {}},
    {"literal HIGH", &k14, rkHighByte, {0x3000}, 0x1234, 0, {0x3012}, {}},
    {"HIGH beyond 0xFFFF", &k14, rkHighByte, {0x3000}, 0x12345, 0, {0x3023}, {311}},
    {"HIGH of a negative value", &k14, rkHighByte, {0x3000}, -2, 0, {0x30FF}, {311}},
    {"DW word", &k14, rkDataWord, {0x0000}, 0x1234, 0, {0x1234}, {}},
    {"DW word too large", &k14, rkDataWord, {0x0000}, 0x4001, 0, {0x0001}, {303}},
    {"DT word", &k14, rkDataWord, {0x3400}, 0x41, 0, {0x3441}, {}},
    {"DT word out of range", &k14, rkDataWord, {0x3400}, 0x141, 0, {0x3441}, {202}},
    // 12-bit core: the CALL field has 8 bits, the callee must lie in a page's low half.
    {"CALL 12-bit", &k12, rkCall, {0x900}, 0x0042, 0x0010, {0x942}, {}},
    {"CALL 12-bit upper half", &k12, rkCall, {0x900}, 0x0142, 0x0010, {0x942}, {120}},
    {"GOTO 12-bit other page", &k12, rkGoto, {0xA00}, 0x0242, 0x0010, {0xA42}, {306}},
    {"BANKSEL 12-bit 0x70", &k12, rkBankSelect, {0, 0}, 0x70, 0, {0x5A4, 0x5C4}, {}},
    {"PAGESEL 12-bit 0x600", &k12, rkPageSelect, {0, 0}, 0x600, 0, {0x5A3, 0x5C3}, {}},
    {"TRIS 12-bit", &k12, rkTris12, {0x000}, 9, 0, {0x009}, {}},
    {"register 12-bit", &k12, rkRegister, {0x020}, 0x3A, 0, {0x03A}, {}},
    // 16-bit core: CALL and GOTO stay within their 8 K page.
    {"CALL 16-bit", &k16, rkCall, {0xE000}, 0x1234, 0x0100, {0xF234}, {}},
    {"CALL 16-bit other page", &k16, rkCall, {0xE000}, 0x2000, 0x0100, {0xE000}, {126}},
    {"PAGESEL 16-bit", &k16, rkPageSelect16, {0, 0}, 0x1234, 0, {0xB012, 0x0103}, {}},
    {"BANKSEL 16-bit MOVLR", &k16, rkBankSelect, {0}, 0x320, 0, {0xBA30}, {}},
    {"BANKSEL 16-bit MOVLB", &k16, rkBankSelect, {0}, 0x310, 0, {0xB803}, {}},
    {"MOVFP peripheral", &k16, rkPeripheral, {0x6020}, 0x05, 0, {0x6520}, {}},
    {"MOVLR", &k16, rkMovlr, {0xBA00}, 3, 0, {0xBA30}, {}},
};

class RelocationTable : public ::testing::TestWithParam<TCase> {};

TEST_P(RelocationTable, PatchesAsTheAbsoluteEncoder) {
  const TCase& c = GetParam();
  std::vector<uint8_t> bytes = Bytes(c.Words);
  TPatch p;
  p.Type = c.Type;
  p.Value = c.Value;
  p.Place = c.Place;
  p.Bytes = bytes.data();
  p.Available = bytes.size();
  std::vector<TRelocNote> notes;
  std::string bad;
  ASSERT_TRUE(ApplyRelocation(*c.Core, p, notes, bad)) << bad;
  EXPECT_EQ(bytes, Bytes(c.Expected));
  std::vector<int> numbers;
  for (const TRelocNote& n : notes) numbers.push_back(n.Number);
  EXPECT_EQ(numbers, c.Numbers);
}

INSTANTIATE_TEST_SUITE_P(Cases, RelocationTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                           std::string name;
                           for (const char* p = info.param.Name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Entries the assembler never writes make the object bad instead of patching.
TEST(RelocationTable, RefusesWhatTheAssemblerNeverWrites) {
  struct TBad {
    const TRelocTarget* Core;
    uint16_t Type;
    std::vector<uint16_t> Words;
  };
  const TBad cases[] = {
      {&k14, 0, {0}},
      {&k14, 7, {0}},
      {&k14, 34, {0}},
      {&k14, rkCall, {0x2001}},         // field not empty
      {&k14, rkBankSelect, {0}},        // one placeholder where 4 banks need two
      {&k14, rkBankSelect, {0, 0x12}},  // the second placeholder not empty
      {&k14, rkLowByte, {0x3001}},
      {&kEnh, rkAccessBit, {0x5120}},
  };
  for (const TBad& c : cases) {
    std::vector<uint8_t> bytes = Bytes(c.Words);
    TPatch p;
    p.Type = c.Type;
    p.Value = 0x20;
    p.Bytes = bytes.data();
    p.Available = bytes.size();
    std::vector<TRelocNote> notes;
    std::string bad;
    EXPECT_FALSE(ApplyRelocation(*c.Core, p, notes, bad)) << "type " << c.Type;
    EXPECT_FALSE(bad.empty());
  }
}

// A data word in an IDATA section: two bytes, low first; a byte of a DB pair in code.
TEST(RelocationTable, DataBytes) {
  std::vector<uint8_t> data = {0, 0, 0};
  TPatch p;
  p.Type = rkDataWord;
  p.Value = 0x1234;
  p.Code = false;
  p.Bytes = data.data();
  p.Available = data.size();
  std::vector<TRelocNote> notes;
  std::string bad;
  ASSERT_TRUE(ApplyRelocation(k14, p, notes, bad));
  EXPECT_EQ(data, (std::vector<uint8_t>{0x34, 0x12, 0}));

  // DB HIGH x, LOW x on the 14-bit core: the first byte is the high half of the word.
  std::vector<uint8_t> word = {0, 0};
  TPatch high;
  high.Type = rkHighByte;
  high.Value = 0x2A3B;
  high.OddAddress = true;
  high.Bytes = word.data() + 1;
  high.Available = 1;
  ASSERT_TRUE(ApplyRelocation(k14, high, notes, bad));
  TPatch low = high;
  low.Type = rkLowByte;
  low.OddAddress = false;
  low.Bytes = word.data();
  low.Available = 2;
  ASSERT_TRUE(ApplyRelocation(k14, low, notes, bad));
  EXPECT_EQ(word, (std::vector<uint8_t>{0x3B, 0x2A}));
  EXPECT_TRUE(notes.empty());
}

// The linker repeats the assembler's checks with the same texts.
TEST(RelocationTable, TextsAreTheAssemblers) {
  for (int n : {120, 126, 172}) EXPECT_EQ(RelocNoteText(n), ErrorText(n - 100)) << n;
  for (int n : {202, 226}) EXPECT_EQ(RelocNoteText(n), WarningText(n - 200)) << n;
  for (int n : {302, 303, 306, 311}) EXPECT_EQ(RelocNoteText(n), MessageText(n - 300)) << n;
}

}  // namespace
}  // namespace korax
