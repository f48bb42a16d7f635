// The code image and debug file, read back block by block: directories, code blocks,
// range tables, segments, line records, debugger commands, symbols and source names.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "Assembly.h"
#include "TestSupport.h"
#include "output/CodFile.h"
#include "output/HexDump.h"
#include "source/Reader.h"
#include "symbols/Symbols.h"

namespace korax {
namespace {

using Bytes = std::vector<uint8_t>;

uint16_t At16(const Bytes& b, size_t off) { return static_cast<uint16_t>(b[off] | (b[off + 1] << 8)); }

// An image in a scratch file, with a device set up by hand.
class CodImage : public ::testing::Test {
 protected:
  test::RecordingFrontEnd ui;
  Assembly a{&ui};
  std::string path;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path = ::testing::TempDir() + "cod_" + name + "_" + std::to_string(::getpid()) + ".COD";
    OpenCodeImage(a, path);
    ASSERT_TRUE(a.cod.file.IsOpen());
    test::StartPass2(a);
    Device(cfCore14, 1, 0x1FFF);
  }
  void TearDown() override {
    CloseCodeImage(a);
    std::remove(path.c_str());
  }

  void Device(TCoreFamily core, uint8_t addressesPerWord, int32_t maxRom) {
    a.target.CurrentCore = core;
    a.target.AddressesPerWord = addressesPerWord;
    a.device.MaxRomAddress = maxRom;
  }

  // Stores a word at a location-counter (byte) address.
  void WordAt(int32_t lc, uint16_t value) {
    a.target.LocationCounter = lc;
    StoreCodeWord(a, value);
  }

  // The completion steps, in the order the assembly runs them.
  void Complete() { test::CompleteCodeImage(a); }

  Bytes FileBytes() const {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  Bytes Block(int n) const {
    std::ifstream in(path, std::ios::binary);
    in.seekg(512 * n);
    Bytes b(512, 0);
    if (!in.read(reinterpret_cast<char*>(b.data()), 512)) return Bytes(512, 0xEE);  // missing
    return b;
  }
  // The entries of a range block up to and including the first {0, 0} after a run.
  static std::vector<std::pair<int, int>> Ranges(const Bytes& b) {
    std::vector<std::pair<int, int>> r;
    for (int i = 0; i < 128; ++i) {
      r.emplace_back(At16(b, 4 * i), At16(b, 4 * i + 2));
      if (r.back().second == 0) break;
    }
    return r;
  }
};

using RangeList = std::vector<std::pair<int, int>>;

TEST_F(CodImage, EmptyProgramGivesDirectoryAndSingleRangeEntry) {
  a.startTime.day = 21;
  a.startTime.month = 12;
  a.startTime.year = 1998;
  a.startTime.hour = 14;
  a.startTime.minute = 35;
  CloseCodeImage(a);
  OpenCodeImage(a, path);  // picks up the date and time set above
  SetCodSourceName(a, "/WORK/MAIN.ASM");
  SetCodProcessor(a, "KX16C84");
  Complete();

  Bytes all = FileBytes();
  ASSERT_EQ(all.size(), 1024u);  // block 0 directory, block 1 range table
  Bytes d = Block(0);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(At16(d, 2 * i), 0) << "chunk " << i;
  EXPECT_EQ(d[256], 14);
  EXPECT_EQ(std::string(d.begin() + 257, d.begin() + 271), "/WORK/MAIN.ASM");
  EXPECT_EQ(d[320], 7);
  EXPECT_EQ(std::string(d.begin() + 321, d.begin() + 328), "21Dec98");
  EXPECT_EQ(At16(d, 328), 1435);
  EXPECT_EQ(d[330], 19);
  EXPECT_EQ(std::string(d.begin() + 331, d.begin() + 350), "03.90 Released     ");
  EXPECT_EQ(d[350], 5);
  EXPECT_EQ(std::string(d.begin() + 351, d.begin() + 356), "KORAX");
  EXPECT_EQ(d[438], 4);
  EXPECT_EQ(At16(d, 439), 0);  // HighAddress
  EXPECT_EQ(At16(d, 441), 0);  // NextDirectory
  EXPECT_EQ(At16(d, 443), 1);  // RangesStart
  EXPECT_EQ(At16(d, 445), 1);  // RangesEnd
  EXPECT_EQ(d[453], 7);
  EXPECT_EQ(std::string(d.begin() + 454, d.begin() + 461), "KX16C84");
  // Tables without records start at the next free block and end at 0.
  for (int off : {426, 430, 434, 462}) {
    EXPECT_EQ(At16(d, off), 2) << off;
    EXPECT_EQ(At16(d, off + 2), 0) << off;
  }
  EXPECT_EQ(At16(d, 466), 0);  // no debugger commands
  EXPECT_EQ(At16(d, 468), 0);
  EXPECT_EQ(d[470], 0);
  // Unlisted bytes are zero.
  for (int i = 356; i < 426; ++i) ASSERT_EQ(d[i], 0) << i;
  for (int i = 471; i < 512; ++i) ASSERT_EQ(d[i], 0) << i;

  Bytes r = Block(1);
  for (uint8_t byte : r) ASSERT_EQ(byte, 0);  // one entry {0, 0}, the rest zero
}

struct ByteOrderCase {
  TCoreFamily core;
  uint8_t addressesPerWord;
  Bytes stored;  // bytes at offsets 4.. of the code block
  int32_t nextLocation;
  RangeList ranges;
};

class CodByteOrder : public CodImage, public ::testing::WithParamInterface<ByteOrderCase> {};

TEST_P(CodByteOrder, StoresWordBytesInCoreOrder) {
  const ByteOrderCase& c = GetParam();
  Device(c.core, c.addressesPerWord, 0xFFFF);
  WordAt(4, 0x2805);
  EXPECT_EQ(a.target.LocationCounter, c.nextLocation);
  Complete();
  Bytes d = Block(0);
  EXPECT_EQ(At16(d, 0), 1);  // chunk 0 got the first free block
  Bytes code = Block(1);
  for (int i = 0; i < 512; ++i) {
    uint8_t expected = i >= 4 && i < 4 + static_cast<int>(c.stored.size()) ? c.stored[i - 4] : 0;
    ASSERT_EQ(code[i], expected) << "offset " << i;
  }
  EXPECT_EQ(At16(d, 443), 2);
  EXPECT_EQ(Ranges(Block(2)), c.ranges);
}

INSTANTIATE_TEST_SUITE_P(
    Cores, CodByteOrder,
    ::testing::Values(ByteOrderCase{cfCore14, 1, {0x05, 0x28}, 6, {{4, 5}, {0, 0}}},
                      ByteOrderCase{cfCore16Enhanced, 2, {0x05, 0x28}, 6, {{4, 5}, {0, 0}}},
                      ByteOrderCase{cfMemory16, 0, {0x28, 0x05}, 6, {{4, 5}, {0, 0}}},
                      ByteOrderCase{cfMemory8, 0, {0x05}, 5, {{4, 4}, {0, 0}}}),
    [](const ::testing::TestParamInfo<ByteOrderCase>& info) -> std::string {
      switch (info.param.core) {
        case cfCore14: return "Core14";
        case cfCore16Enhanced: return "Core16Enhanced";
        case cfMemory16: return "Memory16";
        case cfMemory8: return "Memory8";
        default: return "Core" + std::to_string(info.index);
      }
    });

TEST(CodImageOpen, UncreatableFileAbortsWithMessageBox) {
  test::RecordingFrontEnd ui;
  Assembly a(&ui);
  const std::string name = ::testing::TempDir() + "cod_no_such_dir_" + std::to_string(::getpid()) + "/X.COD";
  OpenCodeImage(a, name);
  EXPECT_TRUE(a.Aborted);
  ASSERT_EQ(ui.errorBoxes.size(), 1u);
  EXPECT_EQ(ui.errorBoxes[0], "Couldn't open code file \"" + name + "\".");
  DeleteCodeImage(a);  // nothing was created, so nothing is removed
}

TEST_F(CodImage, ClearsNoCodeFlagWhenStoring) {
  a.cursor.ListLineFlags = 0x90;
  WordAt(0, 0x3FFF);
  EXPECT_EQ(a.cursor.ListLineFlags, 0x80);
}

TEST_F(CodImage, FirstPassStoresNothingButAdvances) {
  test::StartPass1(a);
  WordAt(0, 0x2805);
  EXPECT_EQ(a.target.LocationCounter, 2);
  test::StartPass2(a);
  Complete();
  EXPECT_EQ(At16(Block(0), 0), 0);  // no code block
  EXPECT_EQ(FileBytes().size(), 1024u);
}

TEST_F(CodImage, TwoSegmentsAreLinkedInAddressOrder) {
  Device(cfCore16Enhanced, 2, 0x1FFFFF);
  WordAt(0x0000, 0x1234);
  WordAt(0x10000, 0xABCD);
  EXPECT_TRUE(ui.Numbers().empty());
  Complete();

  // Blocks: 1 segment-0 code, 2 its ranges (written on leaving it), 3 segment-1 directory,
  // 4 its code, 5 its ranges; the tables follow from 6.
  Bytes d0 = Block(0);
  EXPECT_EQ(At16(d0, 439), 0);
  EXPECT_EQ(At16(d0, 441), 3);  // NextDirectory
  EXPECT_EQ(At16(d0, 0), 1);
  EXPECT_EQ(At16(d0, 443), 2);
  EXPECT_EQ(At16(d0, 445), 2);
  EXPECT_EQ(At16(d0, 426), 6);
  Bytes d1 = Block(3);
  EXPECT_EQ(At16(d1, 439), 1);
  EXPECT_EQ(At16(d1, 441), 0);
  EXPECT_EQ(At16(d1, 0), 4);
  EXPECT_EQ(At16(d1, 443), 5);
  EXPECT_EQ(At16(d1, 445), 5);
  EXPECT_EQ(At16(d1, 426), 0);  // table fields are filled in block 0 only
  EXPECT_EQ(std::string(d1.begin() + 351, d1.begin() + 356), "KORAX");
  Bytes code0 = Block(1);
  EXPECT_EQ(code0[0], 0x34);
  EXPECT_EQ(code0[1], 0x12);
  Bytes code1 = Block(4);
  EXPECT_EQ(code1[0], 0xCD);
  EXPECT_EQ(code1[1], 0xAB);
  EXPECT_EQ(Ranges(Block(2)), (RangeList{{0, 1}, {0, 0}}));
  EXPECT_EQ(Ranges(Block(5)), (RangeList{{0, 1}, {0, 0}}));
}

TEST_F(CodImage, ReturningToSegmentRestoresItsUsedMap) {
  Device(cfCore16Enhanced, 2, 0x1FFFFF);
  WordAt(0x0000, 0x1111);
  WordAt(0x10000, 0x2222);
  WordAt(0x0002, 0x3333);  // back in segment 0
  EXPECT_TRUE(ui.Numbers().empty());
  WordAt(0x0000, 0x4444);  // a second write to bytes 0 and 1 of segment 0
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{118, 118}));
  Complete();
  Bytes d0 = Block(0);
  // Segment 0's range table is rewritten in place.
  EXPECT_EQ(Ranges(Block(At16(d0, 443))), (RangeList{{0, 3}, {0, 0}}));
  Bytes code0 = Block(At16(d0, 0));
  EXPECT_EQ(code0[0], 0x44);
  EXPECT_EQ(code0[1], 0x44);
  EXPECT_EQ(code0[2], 0x33);
}

TEST_F(CodImage, SecondWriteToWordReportsBothBytesWithWordAddress) {
  WordAt(0x20, 0x0001);
  WordAt(0x20, 0x0002);
  ASSERT_EQ(ui.Numbers(), (std::vector<int>{118, 118}));
  for (const auto& d : ui.diagnostics) EXPECT_NE(d.text.find("(0010)"), std::string::npos) << d.text;
  Complete();
  Bytes code = Block(1);
  EXPECT_EQ(code[0x20], 0x02);  // the new word replaces the old
}

// The second write of an address reports it as the user writes addresses: words, bytes on
// the enhanced core; the same low bits in another segment are another address.
TEST_F(CodImage, SecondWriteReportsTheAddressOnEveryCore) {
  struct Case {
    TCoreFamily core;
    uint8_t addressesPerWord;
    uint32_t first, second;  // byte addresses of the two words
    std::string detail;      // empty: no error
  } const cases[] = {
      {cfCore14, 1, 0x0020, 0x0020, "0010"},  // word address 0x0010
      {cfCore12, 1, 0x1FFE, 0x1FFE, "0FFF"},
      {cfCore16Enhanced, 2, 0x1234, 0x1234, "1234"},  // byte address
      {cfCore16Enhanced, 2, 0x0010, 0x30010, ""},
      {cfCore16Enhanced, 2, 0x0010, 0x0012, ""},  // the neighbour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    ui.diagnostics.clear();
    a.cod.Image.Clear();
    a.cod.Layout = TCodLayout{};
    Device(c.core, c.addressesPerWord, 0x7FFFFF);
    WordAt(static_cast<int32_t>(c.first), 0x0001);
    WordAt(static_cast<int32_t>(c.second), 0x0002);
    if (c.detail.empty()) {
      EXPECT_TRUE(ui.Numbers().empty());
      continue;
    }
    // One error per byte written again.
    ASSERT_EQ(ui.Numbers(), (std::vector<int>{118, 118}));
    EXPECT_EQ(ui.diagnostics[0].text, "Overwriting previous address contents (" + c.detail + ")");
  }
}

// Words a byte apart share one byte: that byte alone is reported and replaced, inside a
// 64-byte run of the used set, across two runs and across two chunks, in either order.
TEST_F(CodImage, HalfOverlappingWordsReportTheSharedByteOnly) {
  struct Case {
    uint32_t first, second;  // byte addresses of the two words
    std::string detail;      // the shared byte
    uint8_t bytes[3];        // the image from the lower address on
  } const cases[] = {
      {0x0100, 0x0101, "0101", {0x11, 0x33, 0x22}},
      {0x013E, 0x013F, "013F", {0x11, 0x33, 0x22}},  // the second word's bytes in two runs
      {0x01FE, 0x01FF, "01FF", {0x11, 0x33, 0x22}},  // and in two chunks
      {0x0101, 0x0100, "0101", {0x33, 0x22, 0x11}},
      {0x013F, 0x013E, "013F", {0x33, 0x22, 0x11}},
      {0x01FF, 0x01FE, "01FF", {0x33, 0x22, 0x11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    ui.diagnostics.clear();
    a.cod.Image.Clear();
    a.cod.Layout = TCodLayout{};
    Device(cfCore16Enhanced, 2, 0x7FFFFF);  // the low byte at the lower address
    WordAt(static_cast<int32_t>(c.first), 0x1111);
    WordAt(static_cast<int32_t>(c.second), 0x2233);
    ASSERT_EQ(ui.Numbers(), std::vector<int>{118});
    EXPECT_EQ(ui.diagnostics[0].text, "Overwriting previous address contents (" + c.detail + ")");
    const uint32_t low = std::min(c.first, c.second);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(a.cod.Image.IsUsed(low + i)) << i;
      EXPECT_EQ(a.cod.Image.ByteAt(low + i), c.bytes[i]) << i;
    }
    EXPECT_FALSE(a.cod.Image.IsUsed(low + 3));
  }
}

TEST_F(CodImage, AChunkWrittenAgainAfterOthersKeepsEveryWrite) {
  // Three chunks in turn, then the first again: its block holds both writes.
  WordAt(0x000, 0x0101);
  WordAt(0x200, 0x0202);
  WordAt(0x400, 0x0303);
  WordAt(0x002, 0x0404);
  WordAt(0x202, 0x0505);
  Complete();
  Bytes d = Block(0);
  ASSERT_EQ(At16(d, 0), 1);
  ASSERT_EQ(At16(d, 2), 2);
  ASSERT_EQ(At16(d, 4), 3);
  EXPECT_EQ(Block(1)[0], 0x01);
  EXPECT_EQ(Block(1)[2], 0x04);
  EXPECT_EQ(Block(2)[0], 0x02);
  EXPECT_EQ(Block(2)[2], 0x05);
  EXPECT_EQ(Block(3)[0], 0x03);
  EXPECT_EQ(Ranges(Block(At16(d, 443))), (RangeList{{0, 3}, {0x200, 0x203}, {0x400, 0x401}, {0, 0}}));
}

TEST_F(CodImage, RunReachingTopOfSegmentHasNoTerminator) {
  WordAt(0xFFFE, 0x3FFF);
  Complete();
  Bytes r = Block(At16(Block(0), 443));
  EXPECT_EQ(At16(r, 0), 0xFFFE);
  EXPECT_EQ(At16(r, 2), 0xFFFF);
  for (int i = 4; i < 512; ++i) ASSERT_EQ(r[i], 0);
}

TEST_F(CodImage, LongRangeTableSpansConsecutiveBlocks) {
  Device(cfCore16Enhanced, 2, 0xFFFF);
  for (int k = 0; k < 200; ++k) WordAt(4 * k, 0x1234);  // 200 runs of two bytes
  Complete();
  Bytes d = Block(0);
  int start = At16(d, 443), end = At16(d, 445);
  ASSERT_EQ(end, start + 1);
  Bytes first = Block(start), second = Block(end);
  EXPECT_EQ(At16(first, 0), 0);
  EXPECT_EQ(At16(first, 2), 1);
  EXPECT_EQ(At16(first, 4 * 127), 4 * 127);
  EXPECT_EQ(At16(first, 4 * 127 + 2), 4 * 127 + 1);
  EXPECT_EQ(At16(second, 0), 4 * 128);
  EXPECT_EQ(At16(second, 4 * 71), 4 * 199);
  EXPECT_EQ(At16(second, 4 * 72), 0);  // the terminator
  EXPECT_EQ(At16(second, 4 * 72 + 2), 0);

  // The image's runs, which the hex writer and the memory map read, are the same.
  const std::vector<TAddressRange> runs = a.cod.Image.UsedRanges();
  ASSERT_EQ(runs.size(), 200u);
  for (uint32_t k = 0; k < 200; ++k) EXPECT_EQ(runs[k], (TAddressRange{4 * k, 4 * k + 1})) << k;
}

TEST_F(CodImage, RewrittenRangeTableThatGrowsReportsFragmentation) {
  Device(cfCore16Enhanced, 2, 0x1FFFFF);
  WordAt(0, 0x1111);        // segment 0: one run, a one-block table when it is left
  WordAt(0x10000, 0x2222);
  for (int k = 1; k <= 130; ++k) WordAt(4 * k, 0x3333);  // 131 runs: two blocks needed
  EXPECT_TRUE(ui.Numbers().empty());
  Complete();
  EXPECT_EQ(ui.Numbers(), std::vector<int>{119});
  Bytes d0 = Block(0);
  EXPECT_EQ(At16(d0, 443), At16(d0, 445));
  Bytes r = Block(At16(d0, 443));
  EXPECT_EQ(At16(r, 4 * 127), 4 * 127);  // the first 128 runs are kept
  EXPECT_EQ(At16(r, 4 * 127 + 2), 4 * 127 + 1);
}

TEST_F(CodImage, MoreThanSixtyFourSegmentsRunOutOfMemory) {
  Device(cfCore16Enhanced, 2, 0x7FFFFF);
  for (int seg = 1; seg <= 63; ++seg) WordAt(seg << 16, 0x1000);
  EXPECT_TRUE(ui.Numbers().empty());  // segment 0 and 63 others fill the list
  WordAt(64 << 16, 0x1000);
  EXPECT_EQ(ui.Numbers(), std::vector<int>{102});
  Complete();
  // Following NextDirectory from block 0 visits the 64 listed segments only.
  int block = 0, count = 0, lastHigh = -1;
  for (; count < 100; ++count) {
    Bytes d = Block(block);
    EXPECT_GT(At16(d, 439), lastHigh);
    lastHigh = At16(d, 439);
    block = At16(d, 441);
    if (block == 0) break;
  }
  EXPECT_EQ(count + 1, 64);
  EXPECT_EQ(lastHigh, 63);
}

struct AddressCase {
  int32_t lc;
  uint8_t format;
  bool refused;  // error 133
};

class CodHexFormatLimit : public CodImage, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(CodHexFormatLimit, AddressesTheFormatCannotExpressAreRefused) {
  const AddressCase& c = GetParam();
  Device(cfCore16Enhanced, 2, 0x7FFFFF);
  a.hex.HexFormat = c.format;
  WordAt(c.lc, 0x1234);
  if (c.refused) {
    EXPECT_EQ(ui.Numbers(), std::vector<int>{133});
    EXPECT_EQ(a.target.LocationCounter, c.lc);
    EXPECT_EQ(a.cod.Layout.Segments().size(), 1u);  // no segment was entered
    EXPECT_TRUE(a.cod.Image.Empty());
  } else {
    EXPECT_TRUE(ui.Numbers().empty());
    EXPECT_EQ(a.target.LocationCounter, c.lc + 2);
    EXPECT_EQ(a.cod.Layout.Segments().back().High, c.lc >> 16);
    EXPECT_TRUE(a.cod.Image.IsUsed(static_cast<uint32_t>(c.lc)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CodHexFormatLimit,
    ::testing::Values(AddressCase{0xFFFE, hfInhx8m, false}, AddressCase{0x10000, hfInhx8m, true},
                      AddressCase{0x10000, hfS1, true}, AddressCase{0x10000, hfInhx8sLow, false},
                      AddressCase{0x10000, hfInhx16, false}, AddressCase{0x1FFFE, hfInhx16, false},
                      AddressCase{0x20000, hfInhx16, true}, AddressCase{0x20000, hfInhx8sLow, true},
                      AddressCase{0x20000, hfInhx8sHigh, true}, AddressCase{0x20000, hfInhx32, false},
                      AddressCase{0x20000, hfAscii, false}));

TEST_F(CodImage, AddressBeyondTwoSegmentsWrapsToZeroOnWordCores) {
  a.device.MaxRomAddress = 0x1FFF;
  WordAt(0x20000, 0x2805);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{220, 117}));
  EXPECT_EQ(a.target.LocationCounter, 2);  // stored at 0
  Complete();
  EXPECT_EQ(Block(1)[0], 0x05);
  EXPECT_EQ(Block(1)[1], 0x28);
}

struct RomLimitCase {
  int32_t wordAddress;
  bool config;
  bool warning220;
};

class CodRomLimit : public CodImage, public ::testing::WithParamInterface<RomLimitCase> {};

TEST_P(CodRomLimit, WarnsBeyondMaximumOutsideEepromAndConfiguration) {
  const RomLimitCase& c = GetParam();
  Device(cfCore14, 1, 0x7FF);
  a.device.EepromBase = 0x2100;
  a.device.EepromLast = 0x3F;
  a.cod.ConfigWordWrite = c.config;
  WordAt(2 * c.wordAddress, 0x0000);
  EXPECT_EQ(ui.Numbers(), c.warning220 ? std::vector<int>{220} : std::vector<int>{});
  EXPECT_EQ(a.target.LocationCounter, 2 * c.wordAddress + 2);  // stored either way
}

INSTANTIATE_TEST_SUITE_P(Addresses, CodRomLimit,
                         ::testing::Values(RomLimitCase{0x7FF, false, false}, RomLimitCase{0x800, false, true},
                                           RomLimitCase{0x2007, true, false}, RomLimitCase{0x2007, false, true},
                                           RomLimitCase{0x20FF, false, true}, RomLimitCase{0x2100, false, false},
                                           RomLimitCase{0x213F, false, false},
                                           RomLimitCase{0x2140, false, true}));

TEST_F(CodImage, LineRecordsFillBlocksOfEightyFive) {
  CreateLineInfoFile(a);
  test::StartPass1(a);
  RecordListingLine(a);  // pass 1 records nothing
  test::StartPass2(a);
  for (int i = 1; i <= 86; ++i) {
    a.cursor.ListFileNumber = static_cast<uint8_t>(i % 3);
    a.cursor.ListLineFlags = 0x90;
    a.cursor.ListLineNumber = static_cast<uint16_t>(i);
    a.cursor.ListLineAddress = static_cast<uint16_t>(0x1200 + i);
    RecordListingLine(a);
  }
  Complete();
  Bytes d = Block(0);
  int start = At16(d, 434), end = At16(d, 436);
  ASSERT_EQ(start, 2);
  ASSERT_EQ(end, 3);
  Bytes first = Block(start);
  // Record 1: file 1, flags 0x90, line 1, address 0x1201.
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 6), (Bytes{1, 0x90, 1, 0, 0x01, 0x12}));
  // Record 85 (the last of the block): file 1, line 85, address 0x1255.
  EXPECT_EQ(Bytes(first.begin() + 504, first.begin() + 510), (Bytes{1, 0x90, 85, 0, 0x55, 0x12}));
  EXPECT_EQ(first[510], 0);
  EXPECT_EQ(first[511], 0);
  Bytes second = Block(end);
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 6), (Bytes{2, 0x90, 86, 0, 0x56, 0x12}));
  for (int i = 6; i < 512; ++i) ASSERT_EQ(second[i], 0);
}

TEST_F(CodImage, LineRecordsKeepTheLowBitsOfLargeFileAndLineNumbers) {
  CreateLineInfoFile(a);
  a.cursor.ListFileNumber = 300;     // 0x12C
  a.cursor.ListLineNumber = 70001;   // 0x11171
  a.cursor.ListLineFlags = 0x90;
  a.cursor.ListLineAddress = 0x0010;
  RecordListingLine(a);
  Complete();
  Bytes first = Block(At16(Block(0), 434));
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 6), (Bytes{0x2C, 0x90, 0x71, 0x11, 0x10, 0x00}));
}

TEST_F(CodImage, DebuggerCommandsArePackedWithAddressMostSignificantFirst) {
  a.target.LocationCounter = 0x2468;  // word address 0x1234
  WriteDebugMessage(a, 'a', "go");
  std::string longText(250, 'x');
  WriteDebugMessage(a, 'b', longText);  // 8 + 256 bytes: still fits the first block
  WriteDebugMessage(a, 'c', longText);  // 264 + 256 > 511: starts the second block
  Complete();
  Bytes d = Block(0);
  int start = At16(d, 466), end = At16(d, 468);
  ASSERT_NE(start, 0);
  ASSERT_EQ(end, start + 1);
  Bytes first = Block(start);
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 8), (Bytes{0, 0, 0x12, 0x34, 'a', 2, 'g', 'o'}));
  EXPECT_EQ(Bytes(first.begin() + 8, first.begin() + 14), (Bytes{0, 0, 0x12, 0x34, 'b', 250}));
  EXPECT_EQ(first[263], 'x');
  for (int i = 264; i < 512; ++i) ASSERT_EQ(first[i], 0);
  Bytes second = Block(end);
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 6), (Bytes{0, 0, 0x12, 0x34, 'c', 250}));
}

TEST_F(CodImage, DebuggerCommandsOfFirstPassAreDropped) {
  test::StartPass1(a);
  WriteDebugMessage(a, 'a', "go");
  test::StartPass2(a);
  Complete();
  EXPECT_EQ(At16(Block(0), 466), 0);
  EXPECT_EQ(At16(Block(0), 468), 0);
}

TEST_F(CodImage, ExtendedModeIsMarkedInBlockZero) {
  a.target.ExtendedMode = 1;
  Complete();
  EXPECT_EQ(Block(0)[470], 1);
}

TEST_F(CodImage, ExtendedModeOffLeavesMarkClear) {
  a.target.ExtendedMode = 2;
  Complete();
  EXPECT_EQ(Block(0)[470], 0);
}

TEST_F(CodImage, ProcessorNameIsCutToEightCharacters) {
  SetCodProcessor(a, "KX18F4520XYZ");
  Complete();
  Bytes d = Block(0);
  EXPECT_EQ(d[453], 8);
  EXPECT_EQ(std::string(d.begin() + 454, d.begin() + 462), "KX18F452");
}

TEST_F(CodImage, SymbolTablesHoldShortAndLongRecordsInNameOrder) {
  DefineSymbol(a, "VAR", skVariable, -1);
  DefineSymbol(a, "ALPHA", skAddress, 0x1234);
  DefineSymbol(a, "A_VERY_LONG_NAME_X", skConstant, 0x12345678);
  DefineSymbol(a, "MAC", skMacro, 0);       // macros and substitutions are left out
  DefineSymbol(a, "SUBST", skDefine, 0);
  ASSERT_TRUE(ui.Numbers().empty());
  Complete();
  Bytes d = Block(0);
  ASSERT_EQ(At16(d, 426), 2);
  ASSERT_EQ(At16(d, 428), 2);
  ASSERT_EQ(At16(d, 462), 3);
  ASSERT_EQ(At16(d, 464), 3);

  Bytes shortTable = Block(2);
  Bytes expectedShort(512, 0);
  auto shortRecord = [&](int i, std::string name, uint8_t kind, uint16_t value) {
    uint8_t* p = &expectedShort[16 * i];
    p[0] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), p + 1);
    p[13] = kind;
    p[14] = static_cast<uint8_t>(value & 0xFF);
    p[15] = static_cast<uint8_t>(value >> 8);
  };
  shortRecord(0, "ALPHA", 46, 0x1234);
  shortRecord(1, "A_VERY_LONG_", 47, 0x5678);  // cut to 12 characters, low 16 bits
  shortRecord(2, "VAR", 139, 0xFFFF);
  EXPECT_EQ(shortTable, expectedShort);

  Bytes longTable = Block(3);
  Bytes expectedLong = {5, 'A', 'L', 'P', 'H', 'A', 46, 0, 0x00, 0x00, 0x12, 0x34,
                        18, 'A', '_', 'V', 'E', 'R', 'Y', '_', 'L', 'O', 'N', 'G', '_', 'N', 'A', 'M', 'E', '_', 'X',
                        47, 0, 0x12, 0x34, 0x56, 0x78,
                        3, 'V', 'A', 'R', 139, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  expectedLong.resize(512, 0);
  EXPECT_EQ(longTable, expectedLong);
}

TEST_F(CodImage, SymbolRecordsThatDoNotFitStartTheNextBlock) {
  for (int i = 0; i < 33; ++i) {
    std::string name = "SYM_" + std::string(1, static_cast<char>('0' + i / 10)) +
                       std::string(1, static_cast<char>('0' + i % 10));
    name.resize(32, 'X');
    DefineSymbol(a, name, skAddress, i);
  }
  Complete();
  Bytes d = Block(0);
  // 32 short records per block.
  EXPECT_EQ(At16(d, 426), 2);
  EXPECT_EQ(At16(d, 428), 3);
  EXPECT_EQ(Block(3)[0], 12);
  EXPECT_EQ(Block(3)[15], 0);  // value 32, high byte
  EXPECT_EQ(Block(3)[14], 32);
  EXPECT_EQ(Block(3)[16], 0);
  // Long records of 39 bytes: 13 fit in 507 bytes, the 14th would pass 512.
  EXPECT_EQ(At16(d, 462), 4);
  EXPECT_EQ(At16(d, 464), 6);
  Bytes first = Block(4);
  EXPECT_EQ(first[12 * 39 + 38], 12);  // value of record 13 (symbol 12), last byte
  for (int i = 507; i < 512; ++i) EXPECT_EQ(first[i], 0) << i;
  Bytes second = Block(5);
  EXPECT_EQ(second[0], 32);
  EXPECT_EQ(std::string(second.begin() + 1, second.begin() + 7), "SYM_13");
  EXPECT_EQ(Block(6)[38], 26);  // symbol 26 opens the third block
}

TEST_F(CodImage, EverySymbolIsRecordedOnceInNameOrderPastTheSymbolTablesOwnBatches) {
  // Three hundred labels, with macros and substitutions among them in name order (left out
  // of the records), more than the writer asks of the symbol table at once.
  auto label = [](int i) {
    std::string name = "S000";
    name[1] = static_cast<char>('0' + i / 100);
    name[2] = static_cast<char>('0' + i / 10 % 10);
    name[3] = static_cast<char>('0' + i % 10);
    return name;
  };
  for (int i = 299; i >= 0; --i) {
    DefineSymbol(a, label(i), skAddress, i);
    if (i % 3 == 0) DefineSymbol(a, label(i) + "M", skMacro, 0);
    if (i % 5 == 0) DefineSymbol(a, label(i) + "D", skDefine, 0);
  }
  Complete();
  Bytes d = Block(0);
  // 32 short records a block: ten blocks; long records of 11 bytes, 46 a block: seven.
  ASSERT_EQ(At16(d, 426), 2);
  ASSERT_EQ(At16(d, 428), 11);
  ASSERT_EQ(At16(d, 462), 12);
  ASSERT_EQ(At16(d, 464), 18);
  for (int k = 0; k < 300; ++k) {
    const Bytes b = Block(2 + k / 32);
    const size_t at = 16 * static_cast<size_t>(k % 32);
    ASSERT_EQ(b[at], 4) << k;
    EXPECT_EQ(std::string(b.begin() + static_cast<std::ptrdiff_t>(at) + 1, b.begin() + static_cast<std::ptrdiff_t>(at) + 5),
              label(k));
    EXPECT_EQ(At16(b, at + 14), k);
  }
  const Bytes lastShort = Block(11);
  EXPECT_EQ(lastShort[16 * 12], 0);  // 300 = 9 * 32 + 12 records
  const Bytes lastLong = Block(18);
  EXPECT_EQ(std::string(lastLong.begin() + 1, lastLong.begin() + 5), label(276));
  EXPECT_EQ(lastLong[24 * 11], 0);  // 300 = 6 * 46 + 24 records
}

struct SourceNameCase {
  std::string name;
  std::string stored;
  bool error173;
};

class CodSourceName : public CodImage, public ::testing::WithParamInterface<SourceNameCase> {};

// The debug file lies in a build directory beside the sources.
constexpr std::string_view kProject = "/home/name/projects/customer-a/door-controller/firmware/";

TEST_P(CodSourceName, APathThatDoesNotFitIsStoredRelativeToTheDebugFile) {
  const SourceNameCase& c = GetParam();
  a.cod.FileName = std::string(kProject) + "build/prog.COD";
  SetCodSourceName(a, c.name);
  EXPECT_EQ(ui.Numbers(), c.error173 ? std::vector<int>{173} : std::vector<int>{});
  EXPECT_EQ(a.cod.Inputs.SourceName, c.stored);
}

std::string Path(size_t length, std::string_view fileName) {
  return "/" + std::string(length - fileName.size() - 2, 'D') + "/" + std::string(fileName);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, CodSourceName,
    ::testing::Values(SourceNameCase{Path(62, "Prog.asm"), Path(62, "Prog.asm"), false},
                      SourceNameCase{Path(63, "Prog.asm"), Path(63, "Prog.asm"), false},
                      // 68 characters: beside the build directory, or in it.
                      SourceNameCase{std::string(kProject) + "src/prog.asm", "../src/prog.asm", false},
                      SourceNameCase{std::string(kProject) + "build/Prog.asm", "Prog.asm", false},
                      SourceNameCase{std::string(kProject) + "build/./inc/../x.inc", "inc/../x.inc", false},
                      // Not even the relative path fits: the file name alone, and error 173.
                      SourceNameCase{Path(64, "Prog.asm"), "Prog.asm", true},
                      SourceNameCase{std::string(kProject) + "build/" + std::string(40, 'S') + "/" +
                                         std::string(30, 'L') + ".inc",
                                     std::string(30, 'L') + ".inc", true}),
    // "Fits62", "Relative70", "TooLong64": what happens to a name of that length.
    [](const ::testing::TestParamInfo<SourceNameCase>& info) {
      const SourceNameCase& c = info.param;
      return std::string(c.error173 ? "TooLong" : c.stored == c.name ? "Fits" : "Relative") +
             std::to_string(c.name.size());
    });

// Source-file records made by hand; the test owns them and detaches them at the end.
class CodSourceFiles : public CodImage {
 protected:
  std::vector<std::unique_ptr<TSourceFile>> files;
  void AddFile(std::string name) {
    auto f = std::make_unique<TSourceFile>();
    f->FileNumber = static_cast<uint16_t>(files.size());
    f->Name = KeepSourceName(a, name);
    if (!files.empty()) files.back()->Next = f.get();
    files.push_back(std::move(f));
    a.source.FirstFile.release();
    a.source.FirstFile.reset(files.front().get());
    a.source.LastFile = files.back().get();
  }
  void TearDown() override {
    a.source.FirstFile.release();
    a.source.LastFile = nullptr;
    CodImage::TearDown();
  }
};

TEST_F(CodSourceFiles, NamesGoToSlotsOfEight) {
  for (int i = 0; i < 9; ++i) AddFile("/SRC/F" + std::to_string(i) + ".INC");
  files[3]->Name = KeepSourceName(a, "/" + std::string(70, 'L') + "/X.INC");  // 77 characters, far from the debug file
  files[5]->Name = KeepSourceName(a, "/" + std::string(70, 'L') + "/" + std::string(70, 'N') + ".inc");
  Complete();
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{173, 173}));
  Bytes d = Block(0);
  int start = At16(d, 430), end = At16(d, 432);
  ASSERT_EQ(end, start + 1);
  Bytes first = Block(start), second = Block(end);
  EXPECT_EQ(first[0], 11);
  EXPECT_EQ(std::string(first.begin() + 1, first.begin() + 12), "/SRC/F0.INC");
  EXPECT_EQ(std::string(first.begin() + 7 * 64 + 1, first.begin() + 7 * 64 + 12), "/SRC/F7.INC");
  EXPECT_EQ(first[3 * 64], 5);  // the file name alone
  EXPECT_EQ(std::string(first.begin() + 3 * 64 + 1, first.begin() + 3 * 64 + 6), "X.INC");
  EXPECT_EQ(first[5 * 64], 63);  // a file name cut to 63 characters
  EXPECT_EQ(std::string(first.begin() + 5 * 64 + 1, first.begin() + 6 * 64), std::string(63, 'N'));
  EXPECT_EQ(std::string(second.begin() + 1, second.begin() + 12), "/SRC/F8.INC");
  for (int i = 64; i < 512; ++i) ASSERT_EQ(second[i], 0);
}

}  // namespace
}  // namespace korax
