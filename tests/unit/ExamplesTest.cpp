// Whole assemblies of the programs in examples/ and of the realistic 14-bit program
// tests/golden/board14.asm.
//
// The expected hex files in tests/golden/examples were worked out by hand: every
// instruction encoded from the instruction tables of its core and the device limits, the
// INHX32 records laid out in 16-byte chunks and their checksums summed by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "driver/Korax.h"
#include "output/CodFile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEpoch = "946684800";  // 2000-01-01 00:00:00 UTC

std::optional<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh directory under /tmp (short, so source paths stay well inside the debug file's
// name slots), removed again with everything in it.
class TempDir {
 public:
  TempDir() {
    char templ[] = "/tmp/kxe-XXXXXX";
    if (::mkdtemp(templ) != nullptr) path_ = templ;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs "korax NAME.asm" in dir with a fixed SOURCE_DATE_EPOCH; the return value of the run.
int32_t AssembleIn(const fs::path& dir, const std::string& name,
                   korax::test::RecordingFrontEnd& frontEnd, int& failed) {
  std::optional<std::string> oldEpoch;
  if (const char* e = std::getenv("SOURCE_DATE_EPOCH")) oldEpoch = e;
  ::setenv("SOURCE_DATE_EPOCH", kEpoch, 1);
  fs::path oldDir = fs::current_path();
  fs::current_path(dir);
  int32_t result;
  {
    korax::Assembly a(&frontEnd);
    result = korax::Assemble(a, "korax " + name + ".asm", "");
    failed = a.diag.Failed;
  }
  std::error_code ec;
  fs::current_path(oldDir, ec);
  if (oldEpoch) ::setenv("SOURCE_DATE_EPOCH", oldEpoch->c_str(), 1);
  else ::unsetenv("SOURCE_DATE_EPOCH");
  return result;
}

std::string Describe(const korax::test::RecordingFrontEnd& f) {
  std::ostringstream s;
  for (const auto& d : f.diagnostics)
    s << "\n  " << d.kind << " " << d.number << " line " << d.line << ": " << d.text;
  for (const auto& b : f.errorBoxes) s << "\n  error box: " << b;
  for (const auto& b : f.warningBoxes) s << "\n  warning box: " << b;
  return s.str();
}

class Examples : public ::testing::TestWithParam<std::string> {};

TEST_P(Examples, AssembleCleanlyToTheHandWorkedHexFile) {
  const std::string name = GetParam();
  TempDir work;
  ASSERT_FALSE(work.path().empty()) << "cannot create a temporary directory";
  fs::copy_file(fs::path(KORAX_EXAMPLES_DIR) / (name + ".asm"), work.path() / (name + ".asm"));

  korax::test::RecordingFrontEnd frontEnd;
  int failed = 0;
  int32_t result = AssembleIn(work.path(), name, frontEnd, failed);

  EXPECT_EQ(result, 0) << Describe(frontEnd);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(frontEnd.diagnostics.empty()) << Describe(frontEnd);
  EXPECT_TRUE(frontEnd.errorBoxes.empty() && frontEnd.warningBoxes.empty()) << Describe(frontEnd);

  auto expected = ReadFile(fs::path(KORAX_GOLDEN_DIR) / "examples" / (name + ".HEX"));
  ASSERT_TRUE(expected) << "no expected hex file for " << name;
  auto actual = ReadFile(work.path() / (name + ".HEX"));
  ASSERT_TRUE(actual) << name << ".HEX was not produced";
  EXPECT_EQ(*actual, *expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, Examples,
                         ::testing::Values("counter14", "blink12", "table16e"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

uint16_t Word(const std::string& data, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(data[at]) |
                               static_cast<unsigned char>(data[at + 1]) << 8);
}

struct LineRecord {
  int file, flags, line, address;
};

// The physical lines of a listing: each line ends with CR LF; the form feed that opens a
// later page stands at the start of that page's first header line. A form feed after the
// last line end (the end of the file) is no line.
std::vector<std::string> ListingLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Counting rule checked here: the debug file holds one line record per physical line of
// the listing, in listing order, except that the six header lines of page 1 share a single
// record (flags 0xFF, address 6). The header of every later page has six records of its
// own (flags 0x02), one per line. So the number of records is the number of CR LF ended
// lines of the listing minus 5.
TEST(ExampleDebugFile, LineTableHasOneRecordPerListingLine) {
  TempDir work;
  ASSERT_FALSE(work.path().empty()) << "cannot create a temporary directory";
  fs::copy_file(fs::path(KORAX_GOLDEN_DIR) / "board14.asm", work.path() / "board14.asm");

  korax::test::RecordingFrontEnd frontEnd;
  int failed = 0;
  int32_t result = AssembleIn(work.path(), "board14", frontEnd, failed);
  ASSERT_EQ(result, 0) << Describe(frontEnd);

  auto cod = ReadFile(work.path() / "board14.COD");
  auto lst = ReadFile(work.path() / "board14.LST");
  ASSERT_TRUE(cod && lst);
  ASSERT_EQ(cod->size() % korax::kCodBlockSize, 0u);
  ASSERT_GE(cod->size(), static_cast<size_t>(korax::kCodBlockSize));

  // Line table start and end fields of the directory in block 0.
  const size_t start = Word(*cod, 434);
  const size_t end = Word(*cod, 436);
  ASSERT_GT(start, 0u);
  ASSERT_GE(end, start);
  ASSERT_LE((end + 1) * korax::kCodBlockSize, cod->size());

  // Records: 85 of 6 bytes per block, two zero bytes after them; only the last block may
  // end in unused (all-zero) record slots.
  std::vector<LineRecord> records;
  for (size_t block = start; block <= end; ++block) {
    const size_t base = block * korax::kCodBlockSize;
    EXPECT_EQ((*cod)[base + 510], '\0');
    EXPECT_EQ((*cod)[base + 511], '\0');
    bool unused = false;
    for (int i = 0; i < korax::kCodLinesPerBlock; ++i) {
      const size_t at = base + 6 * static_cast<size_t>(i);
      bool zero = cod->compare(at, 6, std::string(6, '\0')) == 0;
      if (zero) {
        unused = true;
        continue;
      }
      ASSERT_FALSE(unused) << "record after an unused slot in block " << block;
      records.push_back({static_cast<unsigned char>((*cod)[at]),
                         static_cast<unsigned char>((*cod)[at + 1]), Word(*cod, at + 2),
                         Word(*cod, at + 4)});
    }
    if (block < end) {
      EXPECT_FALSE(unused) << "block " << block << " is not full";
    }
  }

  const std::vector<std::string> lines = ListingLines(*lst);
  ASSERT_GT(lines.size(), 6u);
  ASSERT_EQ(records.size(), lines.size() - 5);

  EXPECT_EQ(records[0].flags, 0xFF);
  EXPECT_EQ(records[0].address, 6);

  // Walk the lines after the first page header alongside their records.
  int laterPageHeaders = 0;
  int codeLines = 0;
  for (size_t i = 6; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const LineRecord& r = records[i - 5];
    SCOPED_TRACE("listing line " + std::to_string(i + 1) + ": " + line);
    if (!line.empty() && line[0] == '\f') {
      ++laterPageHeaders;
      ASSERT_LE(i + 6, lines.size());
      for (size_t k = 0; k < 6; ++k) EXPECT_EQ(records[i - 5 + k].flags, 0x02);
      i += 5;
      continue;
    }
    // The first physical line of a source line: its line number is listed in columns
    // 23 to 27; when it generated code, its word address in columns 1 to 4.
    if ((r.flags & 0x80) != 0 && r.file == 0) {
      ASSERT_GE(line.size(), 27u);
      EXPECT_EQ(std::stoi(line.substr(22, 5)), r.line);
      if ((r.flags & 0x10) == 0) {
        ++codeLines;
        EXPECT_EQ(std::stoi(line.substr(0, 4), nullptr, 16), r.address);
      }
    }
  }
  EXPECT_GT(laterPageHeaders, 0) << "the listing should run over more than one page";
  EXPECT_GT(codeLines, 0) << "no listed line generated code";
}

}  // namespace
