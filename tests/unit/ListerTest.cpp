// The listing: line numbers, addresses, page headers and paging, wrapping, the object
// field split, the macro-line rules, the memory map and the summary.
#include "output/Lister.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "output/CodFile.h"

namespace korax {
namespace {

using test::RecordingFrontEnd;

std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

TEST(ListerFields, LineNumberText) {
  Assembly a;
  const struct {
    uint32_t line;
    const char* text;
  } cases[] = {{0, "00000"},         {12, "00012"},          {9999, "09999"},
               {65535, "65535"},     {70001, "70001"},       {99999, "99999"},
               {100000, "100000"},   {4294967295u, "4294967295"}};  // wider, never wrapped
  for (const auto& c : cases) {
    a.cursor.ListLineNumber = c.line;
    EXPECT_EQ(LineNumberText(a), c.text);
  }
}

// AddressesPerWord picks the form. With 1 the byte counter is halved, so 6 shows as 0003 and
// 0x1FFFE as FFFF; with 0 or 2 it is shown as it stands, in four or six digits. The trailing
// blanks belong to the field, as the object code follows them.
TEST(ListerFields, ListingAddressByAddressingKind) {
  const struct {
    uint8_t perWord;
    int32_t lc;
    const char* field;
  } cases[] = {
      {1, 6, "0003   "},          // word address, three blanks
      {1, 0x1FFFE, "FFFF   "},
      {0, 0x1234, "1234 "},        // byte address
      {2, 0x12345, "012345 "},     // segment and byte address
      {2, 0xABCDEF, "ABCDEF "},
  };
  for (const auto& c : cases) {
    Assembly a;
    test::StartPass2(a);
    a.target.AddressesPerWord = c.perWord;
    a.target.LocationCounter = c.lc;
    a.cursor.ListObjectField = "old";
    SetListingAddress(a);
    EXPECT_EQ(a.cursor.ListObjectField, c.field) << c.lc;
  }
}

// Filling the field takes both conditions, the second pass and a wanted listing file. In the first
// two rows one of them is missing and the old text must survive.
TEST(ListerFields, OnlyThePassThatListsFillsTheObjectField) {
  struct Case {
    bool firstPass, listing;
    const char* field;
  };
  const Case cases[] = {{true, true, "old"}, {false, false, "old"}, {false, true, "0003   "}};
  for (const Case& c : cases) {
    Assembly a;
    a.FirstPass = c.firstPass;
    a.options.ListFileWanted = c.listing;
    a.target.AddressesPerWord = 1;
    a.target.LocationCounter = 6;
    a.cursor.ListObjectField = "old";
    SetListingAddress(a);
    EXPECT_EQ(a.cursor.ListObjectField, c.field) << c.firstPass << c.listing;
  }
}

TEST(ListerHeader, PageHeaderLayout) {
  Assembly a;
  a.options.SourceFileName = "C:\\WORK\\MAIN.ASM";
  a.startTime.year = 2000;
  a.startTime.month = 1;
  a.startTime.day = 5;
  a.startTime.hour = 9;
  a.startTime.minute = 5;
  a.startTime.second = 3;
  // The directory goes, and the name is right-aligned in 32 places: 24 blanks and the 8 characters
  // of MAIN.ASM. Month, day and hour have no leading zero, minutes and seconds have two digits,
  // and the page number takes two places.
  EXPECT_EQ(PageHeaderLine(a, 3), "KORAX 03.90 Released" + Spaces(7) + Spaces(2) + Spaces(24) + "MAIN.ASM" +
                                       Spaces(3) + "1-5-2000" + Spaces(2) + "9:05:03" + Spaces(9) + "PAGE " +
                                       " 3");

  // A POSIX path, a lower-case name and a name longer than the field.
  a.options.SourceFileName = "/home/u/src/" + std::string(40, 'p') + ".asm";
  a.startTime.month = 12;
  a.startTime.day = 31;
  a.startTime.hour = 23;
  a.startTime.minute = 59;
  a.startTime.second = 58;
  // The name has 40 + 4 = 44 characters; the first 32 are kept, in upper case. The date is not
  // padded, so a longer one moves the time and page number to the right.
  EXPECT_EQ(PageHeaderLine(a, 12), "KORAX 03.90 Released" + Spaces(9) + std::string(32, 'P') + Spaces(3) +
                                        "12-31-2000" + Spaces(2) + "23:59:58" + Spaces(9) + "PAGE 12");
}

// A pass-2 assembly writing its listing into a temporary directory, with the line table.
class ListerOutput : public ::testing::Test {
 protected:
  // Fixes the name, time, line number 12 and flags 0x90 that the expected headers and records are
  // built on. A fatal failure here makes gtest skip the test body.
  void SetUp() override {
    dir_ = test::MakeTempDir("korax-list");
    ASSERT_FALSE(dir_.empty());
    test::StartPass2(a);
    a.options.SourceFileName = "/w/T.ASM";
    a.startTime.year = 2024;
    a.startTime.month = 2;
    a.startTime.day = 29;
    a.startTime.hour = 7;
    a.startTime.minute = 0;
    a.startTime.second = 9;
    a.cursor.ListLineFlags = 0x90;
    a.cursor.ListLineNumber = 12;
    OpenListingFile(a, (dir_ / "T.LST").string());
    CreateLineInfoFile(a);
    ASSERT_FALSE(a.Aborted);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Closes the listing before reading it, so call it once, after the last line has been written.
  // Binary mode keeps the CR LF pairs as they are on disk.
  std::string Listing() {
    CloseListingFile(a);
    std::ifstream in(dir_ / "T.LST", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Flags of the line records written so far (all within the first table block).
  std::vector<int> RecordFlags() const {
    std::vector<int> flags;
    for (const TCodLineRecord& r : a.cod.Inputs.Lines) flags.push_back(r.Flags);
    return flags;
  }
  // Has six line ends, the number of lines a header takes from the page. It reads the titles when
  // called, so they must still be those the page was written with. Tests add the form feed between
  // pages themselves.
  std::string Header(int page) const {
    return PageHeaderLine(a, page) + "\r\n" + a.listing.ListTitle + "\r\n" + a.listing.ListSubtitle + "\r\n" +
           "LOC  OBJECT CODE     LINE SOURCE TEXT\r\n  VALUE\r\n\r\n";
  }

  std::filesystem::path dir_;
  RecordingFrontEnd fe;
  Assembly a{&fe};
};

// The first header enters the line table as one record with flags 0xFF for its six lines, the
// later header as six records with flags 2. The flags of the source line waiting to be listed must
// come through unchanged.
TEST_F(ListerOutput, FirstPageHeaderIsOneLineRecord) {
  a.listing.ListTitle = "Title";
  EXPECT_TRUE(StartListingPage(a, 0));
  EXPECT_EQ(a.listing.PageLine, 6);
  EXPECT_EQ(a.cursor.ListLineAddress, 6);
  EXPECT_EQ(a.cursor.ListLineFlags, 0x90);
  EXPECT_TRUE(StartListingPage(a, 0));
  EXPECT_EQ(RecordFlags(), (std::vector<int>{0xFF, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(Listing(), Header(1) + "\f" + Header(2));
}

TEST_F(ListerOutput, PagesHoldTheirLength) {
  StartListingPage(a, 0);
  // A page has 59 lines and the header takes 6, which leaves 53, so L54 must open page 2.
  for (int i = 1; i <= 54; ++i) ListLine(a, "L" + std::to_string(i));
  std::string expected = Header(1);
  for (int i = 1; i <= 53; ++i) expected += "L" + std::to_string(i) + "\r\n";
  expected += "\f" + Header(2) + "L54\r\n";
  EXPECT_EQ(Listing(), expected);
  EXPECT_EQ(a.listing.PageNumber, 2);
}

TEST_F(ListerOutput, PageLengthZeroNeverBreaks) {
  a.listing.ListPageLength = 0;
  StartListingPage(a, 0);
  for (int i = 0; i < 300; ++i) ListLine(a, "x");
  EXPECT_FALSE(StartListingPage(a, 5));
  const std::string listing = Listing();
  EXPECT_EQ(listing.find('\f'), std::string::npos);
  EXPECT_EQ(a.listing.PageNumber, 1);
}

// 264 has the low byte 8; less the 6 header lines, two lines fit and c goes to page 2. Paging by
// the full 264 would leave the three lines on one page.
TEST_F(ListerOutput, OnlyTheLowByteOfThePageLengthCounts) {
  a.listing.ListPageLength = 256 + 8;  // 8 lines a page
  StartListingPage(a, 0);
  ListLine(a, "a");
  ListLine(a, "b");
  ListLine(a, "c");
  EXPECT_EQ(Listing(), Header(1) + "a\r\nb\r\n\f" + Header(2) + "c\r\n");
}

// At width 132 the first piece takes 132 characters. Continuations are indented by 28 and hold
// 104, so the remaining 168 split into 104 and 64. Only the first piece is recorded with flags
// 0x90, the others with 0x10.
TEST_F(ListerOutput, LongLinesWrapOrAreCut) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  ListLine(a, text);
  a.listing.ListWrap = false;
  // Set again because wrapping has left the flags at 0x10, and the cut line is to be recorded as a
  // first piece.
  a.cursor.ListLineFlags = 0x90;
  ListLine(a, text);
  EXPECT_EQ(Listing(), text.substr(0, 132) + "\r\n" + Spaces(28) + text.substr(132, 104) + "\r\n" + Spaces(28) +
                           text.substr(236, 64) + "\r\n" + text.substr(0, 132) + "\r\n");
  EXPECT_EQ(RecordFlags(), (std::vector<int>{0x90, 0x10, 0x10, 0x90}));
}

TEST_F(ListerOutput, NarrowestWidthDropsWhatCannotWrap) {
  // The indent of a continuation is also 28, so 28 - 28 leaves it no room, and the other 72
  // characters are dropped although wrapping is on.
  a.listing.ListLineWidth = 28;
  ListLine(a, std::string(100, 'w'));
  a.listing.ListLineWidth = 0;  // no limit
  ListLine(a, std::string(140, 'z'));
  EXPECT_EQ(Listing(), std::string(28, 'w') + "\r\n" + std::string(140, 'z') + "\r\n");
}

TEST_F(ListerOutput, NothingInPassOneOrWithListingOff) {
  test::StartPass1(a);
  EXPECT_FALSE(StartListingPage(a, 0));
  ListLine(a, "pass one");
  ListSourceLine(a, "pass one");
  WriteListingRaw(a, "raw");
  test::StartPass2(a);
  a.listing.ListingOn = false;
  EXPECT_FALSE(StartListingPage(a, 0));
  ListSourceLine(a, "nolist");
  EXPECT_EQ(Listing(), "");
  EXPECT_TRUE(a.cod.Inputs.Lines.empty());
}

// The object column is 22 wide: 7 for the address and 3 words of 5 characters. Eight words
// therefore take three lines with 3, 3 and 2 words. Continuations leave the address blank and
// carry neither line number nor source text.
TEST_F(ListerOutput, ObjectFieldSplitsOverLines) {
  a.cursor.ListObjectField = "0003   2805 ";
  ListSourceLine(a, "  goto start");
  a.cursor.ListLineNumber = 13;
  a.cursor.ListLineFlags = 0x90;
  a.cursor.ListObjectField = "0000   3031 3233 3435 3637 3839 3A3B 3C3D 3E3F ";
  ListSourceLine(a, "  dw 1,2,3,4,5,6,7,8");
  a.cursor.ListObjectField = "";
  a.cursor.ListLineNumber = 14;
  ListSourceLine(a, "; comment");
  EXPECT_EQ(Listing(), "0003   2805" + Spaces(11) + "00012 " + "  goto start\r\n" +
                           "0000   3031 3233 3435 00013   dw 1,2,3,4,5,6,7,8\r\n" +
                           "       3637 3839 3A3B \r\n" +
                           "       3C3D 3E3F \r\n" +
                           Spaces(22) + "00014 ; comment\r\n");
  EXPECT_EQ(RecordFlags(), (std::vector<int>{0x90, 0x90, 0x10, 0x10, 0x10}));
}

// Line numbers as they come: in sequence across every carry, jumping back (an included
// file's lines) and past five digits.
TEST_F(ListerOutput, LineNumbersInSequenceAndAfterJumps) {
  // 9 to 10, 99 to 100 and 9999 to 10000 carry into a new place, 10001 to 5 jumps back, 99999 to
  // 100000 widens the number, and 1000000 to 7 has to go back from seven digits to five.
  const uint32_t numbers[] = {9,     10,     11,     99,      100,     9999,    10000, 10001, 5, 6, 99998, 99999,
                              100000, 100001, 199999, 200000, 999999, 1000000, 7,     8};
  const char* shown[] = {"00009",  "00010",  "00011",  "00099",  "00100",  "09999",   "10000",
                         "10001",  "00005",  "00006",  "99998",  "99999",  "100000",  "100001",
                         "199999", "200000", "999999", "1000000", "00007", "00008"};
  a.listing.ListPageLength = 0;
  std::string expected;
  for (size_t i = 0; i < std::size(numbers); ++i) {
    a.cursor.ListLineNumber = numbers[i];
    ListSourceLine(a, "x");
    expected += Spaces(22) + shown[i] + " x\r\n";
  }
  EXPECT_EQ(Listing(), expected);
}

// The object-code column of every length, each one after a longer one: what the longer
// one left beyond the end is blanks.
TEST_F(ListerOutput, ObjectFieldOfEveryLengthIsPaddedWithBlanks) {
  const std::string field = "0123456789ABCDEFGHIJKL";  // 22 characters
  a.listing.ListPageLength = 0;
  std::string expected;
  // n is unsigned, so it is tested before the decrement: the body runs for 22 down to 0, and the
  // value that wraps at the end is not used.
  for (size_t n = field.size() + 1; n-- > 0;) {
    a.cursor.ListObjectField = std::string_view(field).substr(0, n);
    ListSourceLine(a, "y");
    expected += field.substr(0, n) + Spaces(static_cast<int>(22 - n)) + "00012 y\r\n";
  }
  EXPECT_EQ(Listing(), expected);
}

// The line that calls a macro is listed with its number even under NOEXPAND, though the depth is
// already 1. At depth 2 the call flag no longer helps: the line shows only if expansions are
// listed, with an M in place of the number.
TEST_F(ListerOutput, MacroLines) {
  const struct {
    int depth;
    bool expand, callLine, exitm;
    const char* line;  // nullptr: not listed
  } cases[] = {
      {0, false, false, false, "00012 src"},
      {1, false, true, false, "00012 src"},   // the line that calls the macro
      {1, false, false, false, nullptr},      // NOEXPAND hides the expansion
      {1, true, false, false, "    M src"},   // EXPAND shows it
      {1, true, false, true, "    M src"},    // EXITM line
      {2, false, true, false, nullptr},       // a call inside an expansion
      {2, true, true, false, "    M src"},
  };
  std::string expected;
  for (const auto& c : cases) {
    a.expansion.MacroDepth = c.depth;
    a.listing.ListMacroExpansion = c.expand;
    a.expansion.MacroCallLine = c.callLine;
    a.expansion.ExitmLine = c.exitm;
    a.cursor.ListObjectField = "";
    ListSourceLine(a, "src");
    if (c.line) expected += Spaces(22) + c.line + "\r\n";
  }
  EXPECT_EQ(Listing(), expected);
}

TEST_F(ListerOutput, Summary) {
  a.diag.ErrorCount = 3;
  a.diag.WarningCount = 1;
  a.diag.WarningsSuppressed = 2;
  a.diag.MessageCount = 0;
  a.diag.MessagesSuppressed = 12345;
  WriteListingSummary(a);
  EXPECT_EQ(Listing(),
            "\r\n"
            "Errors   :     3\r\n"
            "Warnings :     1 reported,     2 suppressed\r\n"
            "Messages :     0 reported, 12345 suppressed\r\n"
            "\r\n"
            "\f");
}

TEST_F(ListerOutput, SummaryStartsAPageWhenFewLinesAreLeft) {
  StartListingPage(a, 0);
  for (int i = 0; i < 50; ++i) ListLine(a, "x");  // 56 of 59 lines used
  WriteListingSummary(a);
  const std::string listing = Listing();
  // The blank line still fits on page 1 (57 used); the 4 summary lines do not.
  const size_t ff = listing.find('\f');
  ASSERT_NE(ff, std::string::npos);
  EXPECT_EQ(listing.substr(ff - 4, 4), "\r\n\r\n");
  EXPECT_EQ(listing.substr(ff + 1, 5), "KORAX");
  EXPECT_NE(listing.find("\r\n\r\nErrors   :     0\r\n"), std::string::npos);  // after the header's blank line
}

// The memory map reads the code image back, so it needs a real one.
class ListerMemoryMap : public ListerOutput {
 protected:
  // Takes a word address, while the location counter counts bytes on the cores used with it, hence
  // the factor 2.
  void Emit(int32_t wordAddress, uint16_t word) {
    a.target.LocationCounter = 2 * wordAddress;
    StoreCodeWord(a, word);
  }
  // Call it after the last stored code and before ListMemoryMap, which reads the image back.
  void CompleteImage() { FinishCodeImage(a); }
  // 0x7FF is the last word address, so the device has 2048 words, the total from which the free
  // count is worked out.
  void SetUpCore14() {
    a.target.CurrentCore = cfCore14;
    a.target.AddressesPerWord = 1;
    a.device.MaxRomAddress = 0x7FF;
    OpenCodeImage(a, (dir_ / "T.COD").string());
    ASSERT_FALSE(a.Aborted);
  }
};

// A map line covers 64 words in groups of 16, and word 0x7FF lands at 0x7FF - 0x7C0 = 63, the last
// column. Neither 0x0000 nor 0x3FFF is taken for unused, and lines with no code are left out.
TEST_F(ListerMemoryMap, WordsOnTheFourteenBitCore) {
  SetUpCore14();
  Emit(0, 0x2805);
  Emit(1, 0x0000);
  Emit(2, 0x3FFF);
  Emit(0x40, 0x0008);
  Emit(0x7FF, 0x0064);
  CompleteImage();
  ListMemoryMap(a);
  const std::string none = " ----------------";
  EXPECT_EQ(Listing(), "\r\n\r\nMEMORY USAGE MAP ('X' = Used,  '-' = Unused)\r\n\r\n"
                       "0000 : XXX-------------" + none + none + none + "\r\n" +
                       "0040 : X---------------" + none + none + none + "\r\n" +
                       "07C0 :" + none + none + none + " ---------------X\r\n" +
                       "\r\nAll other memory blocks unused.\r\n\r\n"
                       "Program Memory Words Used:     5\r\n"
                       "Program Memory Words Free:  2043\r\n"
                       "\r\n");
}

TEST_F(ListerMemoryMap, AWordIsMarkedByItsFirstByte) {
  SetUpCore14();
  // Word 0 holds only its second byte, word 1 only its first, word 63 (the last of the
  // line) both; word 64 opens the next line with its second byte alone.
  for (int32_t byteAddress : {1, 2, 126, 127, 129}) {
    a.target.LocationCounter = byteAddress;
    StoreCodeByte(a, 0x11);
  }
  CompleteImage();
  ListMemoryMap(a);
  const std::string none = " ----------------";
  EXPECT_EQ(Listing(), "\r\n\r\nMEMORY USAGE MAP ('X' = Used,  '-' = Unused)\r\n\r\n"
                       "0000 : -X--------------" + none + none + " ---------------X\r\n" +
                       "0040 :" + none + none + none + none + "\r\n" +
                       "\r\nAll other memory blocks unused.\r\n\r\n"
                       "Program Memory Words Used:     2\r\n"
                       "Program Memory Words Free:  2046\r\n"
                       "\r\n");
}

TEST_F(ListerMemoryMap, SourceWithoutCode) {
  SetUpCore14();
  CompleteImage();
  ListMemoryMap(a);
  EXPECT_EQ(Listing(), "\r\n\r\nMEMORY USAGE MAP ('X' = Used,  '-' = Unused)\r\n\r\n"
                       "\r\nAll other memory blocks unused.\r\n\r\n"
                       "Program Memory Words Used:     0\r\n"
                       "Program Memory Words Free:  2048\r\n"
                       "\r\n");
}

TEST_F(ListerMemoryMap, WordsBeyondProgramMemoryAreNotCounted) {
  SetUpCore14();
  // Set after SetUpCore14, which would overwrite this limit and the core below. The device now has
  // two words, so word 2 gets its X in the map but stays out of the count.
  a.device.MaxRomAddress = 0x1;
  a.target.CurrentCore = cfCore16;  // no free line on the 16-bit cores
  Emit(0, 1);
  Emit(1, 2);
  Emit(2, 3);
  CompleteImage();
  ListMemoryMap(a);
  const std::string listing = Listing();
  EXPECT_NE(listing.find("0000 : XXX-------------"), std::string::npos);
  EXPECT_NE(listing.find("Program Memory Words Used:     2\r\n\r\n"), std::string::npos);
  EXPECT_EQ(listing.find("Free"), std::string::npos);
}

// Here the map counts bytes: the word at 2 marks columns 2 and 3. Three words make 6 bytes, and
// 0x20000 - 6 = 131066 are free.
TEST_F(ListerMemoryMap, BytesOnTheEnhancedCoreInEverySegment) {
  a.target.CurrentCore = cfCore16Enhanced;
  a.target.AddressesPerWord = 2;
  a.device.MaxRomAddress = 0x1FFFF;
  OpenCodeImage(a, (dir_ / "T.COD").string());
  ASSERT_FALSE(a.Aborted);
  a.target.LocationCounter = 0x0002;
  StoreCodeWord(a, 0x0E05);
  a.target.LocationCounter = 0x10040;  // second segment: its label shows only the low 16 bits
  StoreCodeWord(a, 0xEF00);
  // The counter is not set again: StoreCodeWord has moved it on to 0x10042, so the two words fill
  // columns 0 to 3 of their line.
  StoreCodeWord(a, 0xF000);
  CompleteImage();
  ListMemoryMap(a);
  const std::string none = " ----------------";
  EXPECT_EQ(Listing(), "\r\n\r\nMEMORY USAGE MAP ('X' = Used,  '-' = Unused)\r\n\r\n"
                       "0000 : --XX------------" + none + none + none + "\r\n" +
                       "0040 : XXXX------------" + none + none + none + "\r\n" +
                       "\r\nAll other memory blocks unused.\r\n\r\n"
                       "Program Memory Bytes Used:     6\r\n"
                       "Program Memory Bytes Free: 131066\r\n"
                       "\r\n");
}

TEST_F(ListerMemoryMap, BytesOfAMemoryDevice) {
  a.target.CurrentCore = cfMemory8;
  a.target.AddressesPerWord = 0;
  a.device.MaxRomAddress = 0xFF;
  OpenCodeImage(a, (dir_ / "T.COD").string());
  ASSERT_FALSE(a.Aborted);
  for (int32_t address : {0x3F, 0x40}) {  // the last byte of one map line, the first of the next
    a.target.LocationCounter = address;
    // On this core one call stores one byte, so the two calls make 2 used and 256 - 2 = 254 free.
    StoreCodeWord(a, 0x55);
  }
  CompleteImage();
  ListMemoryMap(a);
  const std::string none = " ----------------";
  EXPECT_EQ(Listing(), "\r\n\r\nMEMORY USAGE MAP ('X' = Used,  '-' = Unused)\r\n\r\n"
                       "0000 :" + none + none + none + " ---------------X\r\n" +
                       "0040 : X---------------" + none + none + none + "\r\n" +
                       "\r\nAll other memory blocks unused.\r\n\r\n"
                       "Memory Bytes Used:     2\r\n"
                       "Memory Bytes Free:   254\r\n"
                       "\r\n");
}

TEST_F(ListerMemoryMap, NotWantedMeansNothing) {
  SetUpCore14();
  CompleteImage();
  // The image is complete, so the switch alone keeps the map out.
  a.listing.MemoryMapWanted = false;
  ListMemoryMap(a);
  EXPECT_EQ(Listing(), "");
}

}  // namespace
}  // namespace korax
