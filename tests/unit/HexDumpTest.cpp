// The hex writer, from code stored in the image to the lines of each format.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "Assembly.h"
#include "TestSupport.h"
#include "output/CodFile.h"
#include "output/HexDump.h"

namespace korax {
namespace {

using Lines = std::vector<std::string>;

// Locations count bytes on both kinds of core, so neighbouring words lie two apart: on the 14-bit
// core, location 2 is word address 1 and location 0x0C is word address 6.
struct StoredWord {
  int32_t location;  // location-counter (byte) address
  uint16_t value;
};

// Fixture for the writer tests. SetUp opens a code image and starts pass 2; a test then calls
// Store, Complete and Write in that order, and compares what Read returns with the expected lines.
// Complete has to come between the other two because the writer works from the finished image.
class HexImage : public ::testing::Test {
 protected:
  // Declared before the Assembly that is given its address, so it is constructed first and
  // destroyed last.
  test::RecordingFrontEnd ui;
  Assembly a{&ui};
  std::string base;
  // A name may be listed twice or belong to a file that was never made; TearDown ignores the
  // result of std::remove.
  std::vector<std::string> made;  // files to remove afterwards

  // A failed assertion in here skips the test body, but TearDown still runs.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized tests have slashes in their suite and test names, as in "Cases/HexFormats" and
    // "WritesRecords/Inhx8m". Left in, they would point into directories that do not exist.
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps test processes running at the same time from writing to one another's
    // files.
    base = ::testing::TempDir() + "hex_" + name + "_" + std::to_string(::getpid());
    OpenCodeImage(a, base + ".COD");
    // Listed before the check below, so the file is removed even when that check fails.
    made.push_back(base + ".COD");
    ASSERT_TRUE(a.cod.file.IsOpen());
    test::StartPass2(a);
    Device(cfCore14, 1, 0x1FFF);
  }
  void TearDown() override {
    // The image is closed first, then its files are removed.
    CloseCodeImage(a);
    for (const std::string& f : made) std::remove(f.c_str());
  }

  // The default from SetUp is a 14-bit core with one address per word; tests that need byte
  // addresses or code above 0xFFFF call this again before Store with two addresses per word and a
  // limit of 0x1FFFFF.
  void Device(TCoreFamily core, uint8_t addressesPerWord, int32_t maxRom) {
    a.target.CurrentCore = core;
    a.target.AddressesPerWord = addressesPerWord;
    a.device.MaxRomAddress = maxRom;
  }

  void Store(const std::vector<StoredWord>& words) {
    for (const StoredWord& w : words) {
      // The location is set anew for every word, so a list can leave gaps or jump to another
      // segment without relying on how the counter advances.
      a.target.LocationCounter = w.location;
      StoreCodeWord(a, w.value);
    }
  }

  void Complete() {
    test::CompleteCodeImage(a);
  }

  // Writes the hex file in `format` to base + suffix and returns true on success.
  bool Write(uint8_t format, const std::string& suffix = "") {
    a.hex.HexFormat = format;
    a.options.HexFileName = base + suffix;
    bool ok = WriteHexFile(a);
    // Names are collected even when the write failed, so a partly written file is removed too.
    for (const std::string& name : HexFileNames(a)) made.push_back(name);
    return ok;
  }

  // The lines of a file; every line must end with CR LF.
  Lines Read(const std::string& name) {
    // Binary mode keeps the CR LF pairs as they are in the file. A file that cannot be opened
    // reads as no lines at all, which then differs from a non-empty expectation.
    std::ifstream in(name, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    Lines lines;
    size_t pos = 0;
    while (pos < all.size()) {
      size_t end = all.find("\r\n", pos);
      if (end == std::string::npos) {
        // ADD_FAILURE rather than an ASSERT macro, because those need a function returning void.
        // The unterminated rest is left out of the result.
        ADD_FAILURE() << "line without CR LF at the end of " << name;
        break;
      }
      // An empty line is kept as an empty string; the ASCII dump tests count on that for their
      // line indexes.
      lines.push_back(all.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }
};

struct HexCase {
  const char* name;
  TCoreFamily core;
  std::vector<StoredWord> words;
  uint8_t format;
  // Lines without their CR LF, which Read has checked and removed.
  Lines expected;
};

class HexFormats : public HexImage, public ::testing::WithParamInterface<HexCase> {};

TEST_P(HexFormats, WritesRecords) {
  const HexCase& c = GetParam();
  if (c.core == cfCore16Enhanced)
    Device(cfCore16Enhanced, 2, 0x1FFFFF);
  else
    Device(c.core, 1, 0x1FFF);
  // Write sets the format again, but here it is already in place while the words are being stored.
  a.hex.HexFormat = c.format;
  Store(c.words);
  // The words must be accepted without any diagnostic before the records are worth comparing.
  ASSERT_TRUE(ui.Numbers().empty());
  // Given before the image is completed. All cases get the same name, though it shows up just in
  // the S0 record of the S1 cases.
  SetCodSourceName(a, "A.ASM");
  Complete();
  ASSERT_TRUE(Write(c.format, ".HEX"));
  EXPECT_EQ(Read(base + ".HEX"), c.expected);
}

// The words 0x2805 and 0x3FFF at word addresses 0 and 1 of the 14-bit core.
const std::vector<StoredWord> kTwoWords = {{0, 0x2805}, {2, 0x3FFF}};
// Ten words 0x3000..0x3009 at word addresses 6..15: 20 bytes from byte address 0x000C.
const std::vector<StoredWord> kTwentyBytes = {{0x0C, 0x3000}, {0x0E, 0x3001}, {0x10, 0x3002},
                                              {0x12, 0x3003}, {0x14, 0x3004}, {0x16, 0x3005},
                                              {0x18, 0x3006}, {0x1A, 0x3007}, {0x1C, 0x3008},
                                              {0x1E, 0x3009}};

// Checksums can be redone by hand. Inhx8m: 04+05+28+FF+3F = 16F, and the two's complement of 6F is
// 91. S1 counts address, data and checksum bytes, here 2+4+1 = 07; 07+05+28+FF+3F = 172, and the
// one's complement of 72 is 8D. These formats put the low byte of a word first. INHX16 puts the
// high byte first and counts in words, so the same two words have count 02.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexFormats,
    ::testing::Values(
        HexCase{"Inhx8m", cfCore14, kTwoWords, hfInhx8m, {":040000000528FF3F91", ":00000001FF"}},
        HexCase{"Inhx32", cfCore14, kTwoWords, hfInhx32,
                {":020000040000FA", ":040000000528FF3F91", ":00000001FF"}},
        HexCase{"Inhx16", cfCore14, kTwoWords, hfInhx16, {":0200000028053FFF93", ":00000001FF"}},
        // S0 carries the source name "A.ASM": count 08, checksum ~(08+41+2E+41+53+4D) = A7.
        HexCase{"S1", cfCore14, kTwoWords, hfS1,
                {"S0080000412E41534DA7", "S10700000528FF3F8D", "S9030000FC"}},
        // The run is cut at the 16-byte chunk boundary.
        HexCase{"RunSplitAtChunk", cfCore14, kTwentyBytes, hfInhx8m,
                {":04000C00003001308F", ":100010000230033004300530063007300830093034", ":00000001FF"}},
        // Two runs in one chunk give two records, nothing for the gap.
        HexCase{"GapInChunk", cfCore14, {{0x00, 0x0102}, {0x06, 0x0304}}, hfInhx8m,
                {":020000000201FB", ":020006000403F1", ":00000001FF"}},
        HexCase{"TwoSegments", cfCore16Enhanced, {{0x0000, 0x1234}, {0x10000, 0xABCD}}, hfInhx32,
                {":020000040000FA", ":020000003412B8", ":020000040001F9", ":02000000CDAB86",
                 ":00000001FF"}},
        // INHX16 has no address records: segment 1 continues at word 0x8000.
        HexCase{"Inhx16SecondSegment", cfCore16Enhanced, {{0x0000, 0x1234}, {0x10000, 0xABCD}},
                hfInhx16, {":010000001234B9", ":01800000ABCD07", ":00000001FF"}},
        // A run up to the top of segment 0 and on into segment 1 is split at the boundary.
        HexCase{"Inhx32AcrossSegmentTop", cfCore16Enhanced, {{0xFFFE, 0x1111}, {0x10000, 0x2222}},
                hfInhx32,
                {":020000040000FA", ":02FFFE001111DF", ":020000040001F9", ":020000002222BA",
                 ":00000001FF"}},
        // Code in segment 1 only: segment 0 gives its address record and nothing else.
        HexCase{"Inhx32SecondSegmentOnly", cfCore16Enhanced, {{0x1FFF0, 0x5678}, {0x1FFF2, 0x9ABC}},
                hfInhx32,
                {":020000040000FA", ":020000040001F9", ":04FFF0007856BC9AE9", ":00000001FF"}},
        // Word 0x100 of the 14-bit core is byte address 0x0200.
        HexCase{"S1ByteAddress", cfCore14, {{0x200, 0x1234}}, hfS1,
                {"S0080000412E41534DA7", "S10502003412B2", "S9030000FC"}},
        HexCase{"EmptyInhx8m", cfCore14, {}, hfInhx8m, {":00000001FF"}},
        HexCase{"EmptyInhx32", cfCore14, {}, hfInhx32, {":020000040000FA", ":00000001FF"}},
        HexCase{"EmptyS1", cfCore14, {}, hfS1, {"S0080000412E41534DA7", "S9030000FC"}}),
    [](const ::testing::TestParamInfo<HexCase>& info) { return std::string(info.param.name); });

// The low bytes 05 and FF go to one file and the high bytes 28 and 3F to the other. Count and
// address are per word, so both files have the same record layout.
TEST_F(HexImage, Inhx8sWritesLowAndHighFiles) {
  Store(kTwoWords);
  Complete();
  ASSERT_TRUE(Write(hfInhx8sLow));  // no extension: ".HXL" is added, then ".HXH" follows
  made.push_back(base + ".HXL");
  EXPECT_EQ(Read(base + ".HXL"), (Lines{":0200000005FFFA", ":00000001FF"}));
  EXPECT_EQ(Read(base + ".HXH"), (Lines{":02000000283F97", ":00000001FF"}));
}

TEST_F(HexImage, Inhx8sRecordsCoverThirtyTwoByteChunks) {
  // Twenty words 0x3400..0x3413 from word 0: 40 bytes, cut at the 32-byte chunk boundary.
  std::vector<StoredWord> words;
  // At k = 16 the location is 32, the start of the second chunk. That gives a record of 0x10 bytes
  // at address 0000 and one of 4 bytes at address 0010.
  for (int k = 0; k < 20; ++k) words.push_back({2 * k, static_cast<uint16_t>(0x3400 + k)});
  Store(words);
  Complete();
  ASSERT_TRUE(Write(hfInhx8sLow));
  made.push_back(base + ".HXL");
  EXPECT_EQ(Read(base + ".HXL"), (Lines{":10000000000102030405060708090A0B0C0D0E0F78",
                                        ":0400100010111213A6", ":00000001FF"}));
  EXPECT_EQ(Read(base + ".HXH"), (Lines{":1000000034343434343434343434343434343434B0",
                                        ":04001000343434341C", ":00000001FF"}));
}

// An explicit ".HEX" extension turns the pair of files into a single one, and the high bytes are
// not written anywhere.
TEST_F(HexImage, Inhx8sWithHexExtensionWritesLowBytesOnly) {
  Store(kTwoWords);
  Complete();
  ASSERT_TRUE(Write(hfInhx8sLow, ".HEX"));
  EXPECT_EQ(Read(base + ".HEX"), (Lines{":0200000005FFFA", ":00000001FF"}));
  std::ifstream high(base + ".HXH");
  EXPECT_FALSE(high.good());
}

TEST_F(HexImage, Inhx8sWordAddressesIncludeSegment) {
  Device(cfCore16Enhanced, 2, 0x1FFFFF);
  a.hex.HexFormat = hfInhx8sLow;
  Store({{0x0000, 0x1234}, {0x10000, 0xABCD}});
  ASSERT_TRUE(ui.Numbers().empty());
  Complete();
  ASSERT_TRUE(Write(hfInhx8sLow, ".hxl"));  // the extension test ignores case
  made.push_back(base + ".hxl");
  // Byte 0x10000 is word 0x8000.
  EXPECT_EQ(Read(base + ".hxl"), (Lines{":0100000034CB", ":01800000CDB2", ":00000001FF"}));
  // The name of the high file differs from the low one in its last letter alone, so ".hxl" becomes
  // ".hxH" and the lower-case "hx" stays.
  EXPECT_EQ(Read(base + ".hxH"), (Lines{":0100000012ED", ":01800000ABD4", ":00000001FF"}));
}

TEST_F(HexImage, NameEndingInPeriodGetsNoExtension) {
  Store(kTwoWords);
  Complete();
  ASSERT_TRUE(Write(hfInhx8m, "."));
  // The trailing period counts as an extension that is already there, so ".HEX" is not added.
  EXPECT_EQ(a.options.HexFileName, base + ".");
  EXPECT_EQ(Read(base + "."), (Lines{":040000000528FF3F91", ":00000001FF"}));
}

TEST_F(HexImage, AsciiDumpOfOneWord) {
  test::SetStartTime(a, 1998, 12, 21, 14, 5);
  // The image from SetUp is closed and opened again so that it is begun with the start time set
  // above.
  CloseCodeImage(a);
  OpenCodeImage(a, base + ".COD");
  test::StartPass2(a);
  SetCodSourceName(a, "/WORK/MAIN.ASM");
  Store({{0, 0x2805}});
  Complete();
  ASSERT_TRUE(Write(hfAscii));
  made.push_back(base + ".ASC");
  std::string data = "0000 0000  05 28 00 00 00 00 00 00 00 00 00 00 00 00 00 00  "
                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   "
                     " (" + std::string(30, ' ');
  // Hour 14 is shown as 2 p.m. and the year by its last two digits. In the character column 0x05
  // gives a blank and 0x28 gives "(", followed by 30 blanks for the zero bytes.
  EXPECT_EQ(Read(base + ".ASC"), (Lines{"", "Source File : /WORK/MAIN.ASM", "Date        : 21-Dec-98",
                                        "Time        : 2:05 p.m.", "Version     : 03.90 Released     ",
                                        "Notice      : ", "Page Number : 1", "", data, ""}));
}

TEST_F(HexImage, AsciiDumpShowsPrintableCharactersAndMorningTime) {
  a.startTime.hour = 9;
  a.startTime.minute = 30;
  CloseCodeImage(a);
  OpenCodeImage(a, base + ".COD");
  test::StartPass2(a);
  Device(cfCore16Enhanced, 2, 0x1FFFFF);
  Store({{0x10020, 0x4241}, {0x10022, 0xC3A0}});  // "AB", then 0xA0 and 0xC3 with bit 7 set
  Complete();
  ASSERT_TRUE(Write(hfAscii));
  made.push_back(base + ".ASC");
  Lines lines = Read(base + ".ASC");
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[3], "Time        : 9:30 a.m.");
  // The address is printed as segment and offset, so 0x10020 becomes "0001 0020". Characters are
  // shown with bit 7 cleared: 0xC3 appears as 0x43, "C", and 0xA0 as 0x20, a blank.
  EXPECT_EQ(lines[8], "0001 0020  41 42 A0 C3 00 00 00 00 00 00 00 00 00 00 00 00  "
                      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00   "
                      "AB C" + std::string(28, ' '));
}

TEST_F(HexImage, AsciiDumpStartsNewPageAfterFortyNineLines) {
  std::vector<StoredWord> words;
  // The stored value is zero, yet every chunk gets its line: a line depends on a word having been
  // stored, not on its value.
  for (int k = 0; k < 50; ++k) words.push_back({32 * k, 0x0000});  // one word per 32-byte chunk
  Store(words);
  Complete();
  ASSERT_TRUE(Write(hfAscii));
  made.push_back(base + ".ASC");
  Lines lines = Read(base + ".ASC");
  // 8 header lines, 49 data lines, form feed, 8 header lines, 1 data line, end line.
  ASSERT_EQ(lines.size(), 68u);
  EXPECT_EQ(lines[6], "Page Number : 1");
  EXPECT_EQ(lines[56].substr(0, 11), "0000 0600  ");
  EXPECT_EQ(lines[57], "\f");
  EXPECT_EQ(lines[58], "");
  EXPECT_EQ(lines[64], "Page Number : 2");
  EXPECT_EQ(lines[66].substr(0, 11), "0000 0620  ");
  EXPECT_EQ(lines[67], "");
}

TEST_F(HexImage, UnwritableHexFileFailsWithMessageBox) {
  Store(kTwoWords);
  Complete();
  a.hex.HexFormat = hfInhx8m;
  // The directory does not exist, so opening the file must fail. The expected message shows that
  // ".HEX" has been added to the name by then.
  a.options.HexFileName = base + "_missing_dir/OUT";
  EXPECT_FALSE(WriteHexFile(a));
  EXPECT_TRUE(a.Aborted);
  ASSERT_EQ(ui.errorBoxes.size(), 1u);
  EXPECT_EQ(ui.errorBoxes[0], "Couldn't open hex file \"" + base + "_missing_dir/OUT.HEX\".");
}

TEST_F(HexImage, IsMadeFromTheImageWhateverBecameOfTheDebugFile) {
  Store(kTwoWords);
  Complete();
  // With the debug file gone from disk, the records can come from nothing but the image in memory.
  std::remove((base + ".COD").c_str());
  EXPECT_TRUE(Write(hfInhx8m));
  EXPECT_EQ(Read(base + ".HEX"), (Lines{":040000000528FF3F91", ":00000001FF"}));
  EXPECT_TRUE(ui.errorBoxes.empty());
}

TEST_F(HexImage, DebugFileThatCouldNotBeWrittenMakesNoHexFile) {
  Store(kTwoWords);
  // Set by hand before the image is completed, to act as a failed write of the debug file. The
  // writer must then return false and leave no hex file behind.
  a.cod.WriteFailed = true;
  Complete();
  EXPECT_FALSE(Write(hfInhx8m));
  std::ifstream hex(base + ".HEX");
  EXPECT_FALSE(hex.good());
}

// Uses a new Assembly without the fixture, whose Write helper would overwrite the default being
// checked.
TEST(HexState, DefaultFormatIsInhx32) {
  Assembly a;
  EXPECT_EQ(a.hex.HexFormat, hfInhx32);
}

}  // namespace
}  // namespace korax
