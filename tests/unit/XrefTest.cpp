// The cross-reference file: kind letters, the line layout, grouping by source file,
// wrapping at the line width, paging and the legend, and a file that cannot be created.
#include "output/Xref.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "TestSupport.h"
#include "source/Reader.h"
#include "symbols/Symbols.h"

namespace korax {
namespace {

using test::RecordingFrontEnd;

// A negative count would turn into a huge size_t in the cast, so callers must keep n at zero or
// above.
std::string Spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The fixed part of every page header after its first line.
const std::string kHeaderRest =
    "\r\n" + Spaces(26) + "KORAX Cross Reference File\r\n\r\n" + "LABEL" + Spaces(27) +
    " TYPE FILE NAME                  SOURCE FILE REFERENCES\r\n" + "-----" + Spaces(27) +
    " ---- ---------                  ----------------------\r\n\r\n";

const std::string kLegend =
    "\r\n\r\nLABEL TYPES\r\n-----------\r\nA  Address \r\nC  Constant\r\nE  External\r\n"
    "M  Macro   \r\nS  Segment \r\nU  Unknown \r\nV  Variable\r\nX  Other   \r\n";

TEST(XrefKinds, LetterOfEachKind) {
  // The mapped kinds are bracketed by their unmapped neighbours, such as 45 and 48 around 46 and
  // 47, and 0 and 255 cover the ends of the byte range. Whatever has no letter of its own gives
  // 'X'.
  const struct {
    uint8_t kind;
    char letter;
  } cases[] = {
      {46, 'A'},  {47, 'C'},  {62, 'M'},  {63, 'M'},  {64, 'M'},  {137, 'L'}, {139, 'V'},
      {140, 'E'}, {142, 'S'}, {0, 'X'},   {45, 'X'},  {48, 'X'},  {61, 'X'},  {65, 'X'},
      {136, 'X'}, {138, 'X'}, {141, 'X'}, {143, 'X'}, {255, 'X'},
  };
  // The kind is printed through int because a uint8_t would be streamed as a character.
  for (const auto& c : cases) EXPECT_EQ(XrefKindLetter(static_cast<TSymbolKind>(c.kind)), c.letter) << int(c.kind);
}

// An assembly after pass 2 with a main file and two include files, writing into a
// temporary directory.
class XrefFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("korax-xref");
    ASSERT_FALSE(dir_.empty());
    a.options.SourceFileName = "/w/src/main.asm";
    test::SetStartTime(a, 2001, 11, 3, 14, 7, 5);
    a.options.XrefFileName = (dir_ / "MAIN.XRF").string();
    // Zero turns page breaks off; the paging tests set their own length.
    a.listing.ListPageLength = 0;
    a.listing.ListLineWidth = 132;
    AddSourceFile(0, "/W/SRC/MAIN.ASM");
    AddSourceFile(1, "C:\\LIB\\SUB.INC");
    AddSourceFile(2, "TAIL.INC");
    // This holds the highest file number, not the number of files: three files, numbered from 0,
    // give 2.
    a.source.FileCounter = 2;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The first record is owned by FirstFile and later ones by IncludeRecords, while Next and
  // LastFile are plain pointers into them. FileCounter is left alone, so a test that adds a file
  // must raise it as well.
  void AddSourceFile(uint16_t number, const std::string& name) {
    auto f = std::make_unique<TSourceFile>();
    f->FileNumber = number;
    f->Name = KeepSourceName(a, name);
    // Taken before the move, since f is null afterwards.
    TSourceFile* record = f.get();
    if (!a.source.FirstFile) {
      a.source.FirstFile = std::move(f);
    } else {
      a.source.LastFile->Next = record;
      a.source.IncludeRecords.push_back(std::move(f));
    }
    a.source.LastFile = record;
  }

  // Enters a symbol as pass 1 does, without references.
  void Symbol(const std::string& name, TSymbolKind kind) {
    test::StartPass1(a);
    DefineSymbol(a, name, kind, 0);
    test::StartPass2(a);
  }
  // The file and line travel through the cursor, so both must be set before RecordReference is
  // called.
  void Ref(const std::string& name, uint8_t file, uint16_t line, char mark) {
    test::StartPass2(a);
    a.cursor.ListFileNumber = file;
    a.cursor.ListLineNumber = line;
    RecordReference(a, name, mark);
  }

  std::string Written() {
    // Binary mode keeps the CR LF pairs as written, so they can be compared byte for byte.
    std::ifstream in(a.options.XrefFileName, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The lines between the page header and the legend of a one-page file.
  std::string Body() {
    const std::string all = Written();
    const size_t start = all.find(kHeaderRest);
    const size_t end = all.rfind(kLegend);
    // Returning the whole text makes the caller's comparison fail and show what was actually
    // written.
    if (start == std::string::npos || end == std::string::npos) return "no header or legend: " + all;
    return all.substr(start + kHeaderRest.size(), end - start - kHeaderRest.size());
  }

  std::filesystem::path dir_;
  // Declared before the assembly, which is given its address, so that it is constructed first and
  // destroyed last.
  RecordingFrontEnd fe;
  Assembly a{&fe};
};

TEST_F(XrefFile, WholeFileWithoutPageBreaks) {
  Symbol("LOOP", skAddress);
  Ref("LOOP", 0, 12, '*');
  Ref("LOOP", 0, 20, '.');
  Ref("LOOP", 0, 35, '.');
  Ref("LOOP", 1, 4, '.');
  Symbol("MAX", skConstant);

  WriteXrefFile(a);
  EXPECT_FALSE(a.Aborted);
  const std::string header = "KORAX 03.90 Released" + Spaces(7) + Spaces(2) + Spaces(24) + "MAIN.ASM" + Spaces(3) +
                             "11-3-2001  14:07:05" + Spaces(9) + "PAGE  1\r\n";
  // Name and padding fill 33 columns, the kind field 5 and the file name 33, so references start
  // at column 71, counted from 0. Each takes six characters: a line number right-aligned in five,
  // then its mark.
  const std::string loop1 = "LOOP" + Spaces(29) + " A   " + "MAIN.ASM" + Spaces(25) + "   12*" + "   20." +
                            "   35.\r\n";
  // A further file of the same symbol gets its own line, with 38 blanks in place of the name and
  // kind (33 + 5).
  const std::string loop2 = Spaces(38) + "SUB.INC" + Spaces(26) + "    4.\r\n";
  const std::string max = "MAX" + Spaces(30) + " C   \r\n";  // no references: name and kind only
  EXPECT_EQ(Written(), header + kHeaderRest + loop1 + loop2 + max + kLegend);
}

TEST_F(XrefFile, FilesInNumberOrderReferencesInRecordedOrder) {
  Symbol("_1spin", skLocal);
  Ref("_1spin", 2, 7, '.');
  Ref("_1spin", 0, 30, '*');
  Ref("_1spin", 2, 3, '.');
  Ref("_1spin", 0, 10, '.');
  // The largest 16-bit line number fills all five digits, leaving no blank before it.
  Ref("_1spin", 1, 65535, '.');
  Ref("_1spin", 0, 30, '.');  // same line again: no second entry

  WriteXrefFile(a);
  EXPECT_EQ(Body(), "_1spin" + Spaces(27) + " L   " + "MAIN.ASM" + Spaces(25) + "   30*   10.\r\n" +
                        Spaces(38) + "SUB.INC" + Spaces(26) + "65535.\r\n" +
                        Spaces(38) + "TAIL.INC" + Spaces(25) + "    7.    3.\r\n");
}

TEST_F(XrefFile, ReferencesWrapAtTheLineWidth) {
  const struct {
    int32_t listWidth;
    int perLine;  // references on each full line
  } cases[] = {
      {132, 10},  // Column 71 + 6 * 9 = 125 is the last start within 132 - 6
      {255, 30},
      {100, 4},
      {80, 1},
      {60, 1},  // narrower settings count as 80
      {0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listWidth);
    // Each case records the same name and line numbers again. The reference keys are cleared along
    // with the symbols so that nothing recorded for the previous width counts as a repeat.
    FreeSymbolTable(a);
    a.symbols.ReferenceKeys.clear();
    a.listing.ListLineWidth = c.listWidth;
    Symbol("X", skVariable);
    // Enough for two full lines and a single reference on a third: 21 references at width 132 give
    // lines of 10, 10 and 1.
    const int total = 2 * c.perLine + 1;
    for (int i = 1; i <= total; ++i) Ref("X", 0, static_cast<uint16_t>(i), '.');

    std::string expected = "X" + Spaces(32) + " V   " + "MAIN.ASM" + Spaces(25);
    for (int i = 1; i <= total; ++i) {
      // Continuation lines repeat neither symbol nor file name. The i > 1 test is needed because 0
      // % perLine is 0 as well, which would break the line before the first reference.
      if (i > 1 && (i - 1) % c.perLine == 0) expected += "\r\n" + Spaces(71);
      const std::string number = std::to_string(i) + ".";
      expected += Spaces(6 - static_cast<int>(number.size())) + number;
    }
    WriteXrefFile(a);
    EXPECT_EQ(Body(), expected + "\r\n");
  }
}

TEST_F(XrefFile, LongFileNameKeepsOneBlank) {
  // The directory is dropped, but the remaining 44 characters still overflow the 33-column field.
  // The name is not cut; one blank separates it from the first reference.
  AddSourceFile(3, "/D/" + std::string(40, 'N') + ".INC");
  a.source.FileCounter = 3;
  Symbol("Y", skExternal);
  Ref("Y", 3, 9, '.');
  WriteXrefFile(a);
  EXPECT_EQ(Body(), "Y" + Spaces(32) + " E   " + std::string(40, 'N') + ".INC " + "    9.\r\n");
}

TEST_F(XrefFile, PagesBreakAfterPageLengthLines) {
  a.listing.ListPageLength = 10;  // seven header lines and three entry lines per page
  for (const char* name : {"A", "B", "C", "D"}) {
    Symbol(name, skAddress);
    Ref(name, 0, 1, '*');
  }
  WriteXrefFile(a);
  const std::string all = Written();
  // This first line plus the six line ends in kHeaderRest make up the seven header lines that
  // count against the page length.
  auto header = [](int page) {
    return "KORAX 03.90 Released" + Spaces(9) + Spaces(24) + "MAIN.ASM" + Spaces(3) + "11-3-2001  14:07:05" +
           Spaces(9) + "PAGE  " + std::to_string(page) + "\r\n" + kHeaderRest;
  };
  auto line = [](const char* name) { return name + Spaces(32) + " A   MAIN.ASM" + Spaces(25) + "    1*\r\n"; };
  // The legend needs 14 lines, more than a 10-line page has left: it starts a page of its own.
  EXPECT_EQ(all, header(1) + line("A") + line("B") + line("C") + "\f" + header(2) + line("D") + "\f" +
                     header(3) + kLegend);
}

TEST_F(XrefFile, LegendStartsANewPageWhenFewerThanFourteenLinesAreLeft) {
  a.listing.ListPageLength = 59;
  const struct {
    int symbols;
    int formFeeds;
  } cases[] = {
      {38, 0},  // 59 - 7 - 38 = 14 lines left
      {39, 1},  // 13 left
      {51, 1},
      {52, 1},  // the page is full after the last entry: the new page takes the legend
      {53, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbols);
    FreeSymbolTable(a);
    // A symbol without references takes exactly one line, so the symbol count is also the number
    // of entry lines.
    for (int i = 0; i < c.symbols; ++i) Symbol("S" + std::to_string(100 + i), skConstant);
    WriteXrefFile(a);
    const std::string all = Written();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\f'), c.formFeeds);
    EXPECT_EQ(all.substr(all.size() - kLegend.size()), kLegend);
    // The text after the last form feed must hold the complete legend, which shows that it is not
    // split across two pages.
    const size_t lastPage = all.rfind('\f');
    const std::string tail = lastPage == std::string::npos ? all : all.substr(lastPage);
    EXPECT_NE(tail.find(kLegend), std::string::npos);
  }
}

TEST_F(XrefFile, NoPageBreaksWithPageLengthZero) {
  a.listing.ListPageLength = 0;
  for (int i = 0; i < 200; ++i) Symbol("S" + std::to_string(1000 + i), skConstant);
  WriteXrefFile(a);
  const std::string all = Written();
  EXPECT_EQ(std::count(all.begin(), all.end(), '\f'), 0);
  // The first and the last page heading are at the same position, so there is only one.
  EXPECT_EQ(all.find("PAGE  1"), all.rfind("PAGE "));
}

TEST_F(XrefFile, NothingWithoutAName) {
  a.options.XrefFileName.clear();
  Symbol("A", skAddress);
  WriteXrefFile(a);
  EXPECT_FALSE(a.Aborted);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(XrefFile, FileThatCannotBeCreatedAbortsTheRun) {
  // The parent directory does not exist, so opening the file fails.
  a.options.XrefFileName = (dir_ / "missing" / "MAIN.XRF").string();
  Symbol("A", skAddress);
  WriteXrefFile(a);
  EXPECT_TRUE(a.Aborted);
  EXPECT_EQ(a.diag.Failed, 1);
  // Fatal on purpose: the next check indexes the first message.
  ASSERT_EQ(fe.errorBoxes.size(), 1u);
  EXPECT_EQ(fe.errorBoxes[0], "Couldn't open cross reference file \"" + a.options.XrefFileName + "\".");
  EXPECT_FALSE(std::filesystem::exists(a.options.XrefFileName));
}

TEST_F(XrefFile, WriteFailureIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // This Linux device can be opened but refuses data as if the disk were full, which reaches the
  // write error rather than the open error.
  a.options.XrefFileName = "/dev/full";
  Symbol("A", skAddress);
  WriteXrefFile(a);
  EXPECT_EQ(a.diag.Failed, 1);
  EXPECT_EQ(fe.errorBoxes, std::vector<std::string>{"Couldn't write cross reference file \"/dev/full\"."});
}

}  // namespace
}  // namespace korax
