// Golden-file tests: whole assemblies compared byte for byte with expected output files.
//
// Conventions of tests/golden:
//  - Each NAME.asm is one case. The case runs in a fresh temporary directory
//    (/tmp/kxg-XXXXXX, short so that source paths stay well below the 62-character limit
//    of the debug file) into which the input files of tests/golden are copied, with
//    SOURCE_DATE_EPOCH=946684800 (2000-01-01 00:00:00 UTC) and the temporary directory as
//    the current directory.
//  - The command line is "korax NAME.asm" followed by the switches of an optional first
//    source line of the form "; korax-args: /pKX14 /aINHX8M".
//  - Expected outputs are exactly the files NAME.ERR, NAME.LST, NAME.HEX, NAME.HXL,
//    NAME.HXH, NAME.ASC, NAME.XRF and NAME.COD (extension in upper case). Every other file
//    (NAME.asm, include files) is input. Each expected file is compared with the file of
//    that name produced by the run. A hex file (.HEX, .HXL, .HXH, .ASC) that is not
//    expected must not be produced; an error, listing, cross-reference or debug file that
//    is not expected is not compared.
//  - Outputs name the source with its full path. Before comparing, every occurrence of the
//    temporary directory followed by '/' (as written and upper-cased) is replaced by
//    "<DIR>/". In the debug file (.COD) the names are length-prefixed strings in fixed
//    slots: the prefix is replaced there too, the length byte lowered to match and the
//    freed bytes at the end of the string set to zero, so offsets stay where they were.
//    An S-record header line (S0, which carries the source name in hex) is checked for
//    its count and checksum and then compared as "S0 " followed by the decoded, replaced
//    name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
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

namespace fs = std::filesystem;

namespace {

constexpr const char* kEpoch = "946684800";
constexpr std::string_view kArgsMarker = "; korax-args:";
constexpr std::string_view kPlaceholder = "<DIR>/";

constexpr std::string_view kOutputExtensions[] = {".ERR", ".LST", ".HEX", ".HXL",
                                                   ".HXH", ".ASC", ".XRF", ".COD"};

bool IsOutputExtension(const std::string& ext) {
  return std::find(std::begin(kOutputExtensions), std::end(kOutputExtensions), ext) !=
         std::end(kOutputExtensions);
}

bool IsHexExtension(const std::string& ext) {
  return ext == ".HEX" || ext == ".HXL" || ext == ".HXH" || ext == ".ASC";
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::optional<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> GoldenCases() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(KORAX_GOLDEN_DIR, ec)) {
    if (!e.is_regular_file()) continue;
    fs::path p = e.path();
    if (p.extension() == ".asm") names.push_back(p.stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The switches of a first line "; korax-args: ...", or empty.
std::string CaseArguments(const std::string& source) {
  std::string first = source.substr(0, source.find_first_of("\r\n"));
  if (first.compare(0, kArgsMarker.size(), kArgsMarker) != 0) return {};
  std::string args = first.substr(kArgsMarker.size());
  size_t b = args.find_first_not_of(" \t");
  size_t e = args.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : args.substr(b, e - b + 1);
}

void ReplaceAll(std::string& text, const std::string& from, std::string_view to) {
  if (from.empty()) return;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

// Replaces the directory inside length-prefixed strings without moving anything after them.
void ReplaceInRecords(std::string& data, const std::string& dir) {
  if (dir.size() < kPlaceholder.size()) return;
  size_t shrink = dir.size() - kPlaceholder.size();
  for (size_t pos = data.find(dir); pos != std::string::npos; pos = data.find(dir, pos + 1)) {
    size_t end = data.size();  // end of the string that holds the match
    if (pos > 0) {
      unsigned len = static_cast<unsigned char>(data[pos - 1]);
      if (len >= dir.size() && pos + len <= data.size()) {
        data[pos - 1] = static_cast<char>(len - shrink);
        end = pos + len;
      }
    }
    if (end == data.size()) end = pos + dir.size();
    std::string rest = data.substr(pos + dir.size(), end - pos - dir.size());
    std::string replaced = std::string(kPlaceholder) + rest + std::string(shrink, '\0');
    data.replace(pos, end - pos, replaced);
  }
}

int HexByte(const std::string& s, size_t at) {
  if (at + 2 > s.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + 2; ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    if (c >= '0' && c <= '9') v = v * 16 + (c - '0');
    else if (c >= 'A' && c <= 'F') v = v * 16 + (c - 'A' + 10);
    else return -1;
  }
  return v;
}

// An S0 record as "S0 " + its decoded text; "S0 <bad record>" when count or checksum are wrong.
std::string DecodeS0(const std::string& line) {
  int count = HexByte(line, 2);
  if (count < 3 || line.size() != 4 + 2 * static_cast<size_t>(count)) return "S0 <bad record>";
  int sum = count;
  std::string text;
  for (int i = 0; i < count; ++i) {
    int b = HexByte(line, 4 + 2 * i);
    if (b < 0) return "S0 <bad record>";
    if (i < count - 1) sum += b;
    if (i >= 2 && i < count - 1) text.push_back(static_cast<char>(b));
    if (i == count - 1 && ((~sum) & 0xFF) != b) return "S0 <bad record>";
  }
  return "S0 " + text;
}

std::string Normalise(std::string data, const std::string& ext, const std::string& dir) {
  std::string upperDir = Upper(dir);
  if (ext == ".COD") {
    ReplaceInRecords(data, upperDir);
    if (upperDir != dir) ReplaceInRecords(data, dir);
    return data;
  }
  ReplaceAll(data, upperDir, kPlaceholder);
  if (upperDir != dir) ReplaceAll(data, dir, kPlaceholder);
  if (ext == ".HEX" && data.compare(0, 2, "S0") == 0) {
    size_t eol = data.find_first_of("\r\n");
    std::string s0 = DecodeS0(data.substr(0, eol));
    ReplaceAll(s0, upperDir, kPlaceholder);
    if (upperDir != dir) ReplaceAll(s0, dir, kPlaceholder);
    data.replace(0, eol == std::string::npos ? data.size() : eol, s0);
  }
  return data;
}

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Empty when equal; otherwise a description of the first difference.
std::string FirstDifference(const std::string& expected, const std::string& actual, bool binary) {
  if (expected == actual) return {};
  size_t n = std::min(expected.size(), actual.size());
  size_t i = 0;
  while (i < n && expected[i] == actual[i]) ++i;
  std::ostringstream msg;
  if (binary) {
    msg << "first difference at byte offset " << i << " (0x" << std::hex << i << std::dec << "): ";
    auto byteAt = [](const std::string& s, size_t k) {
      if (k >= s.size()) return std::string("end of file");
      char buf[8];
      std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned char>(s[k]));
      return std::string(buf);
    };
    msg << "expected " << byteAt(expected, i) << ", got " << byteAt(actual, i)
        << "; sizes " << expected.size() << " and " << actual.size();
    return msg.str();
  }
  size_t lineStart = expected.rfind('\n', i == 0 ? 0 : i - 1);
  lineStart = (lineStart == std::string::npos || i == 0) ? 0 : lineStart + 1;
  size_t lineNo = 1 + static_cast<size_t>(std::count(expected.begin(), expected.begin() + lineStart, '\n'));
  auto lineOf = [lineStart](const std::string& s) {
    if (lineStart >= s.size()) return std::string("<end of file>");
    size_t e = s.find('\n', lineStart);
    return Printable(s.substr(lineStart, e == std::string::npos ? std::string::npos : e - lineStart + 1));
  };
  msg << "first difference in line " << lineNo << ", column " << (i - lineStart + 1) << ":\n"
      << "  expected: " << lineOf(expected) << "\n"
      << "  actual:   " << lineOf(actual);
  return msg.str();
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ScopedDirectory {
 public:
  explicit ScopedDirectory(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedDirectory() {
    std::error_code ec;
    fs::current_path(old_, ec);
  }

 private:
  fs::path old_;
};

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputsMatch) {
  const std::string name = GetParam();
  const fs::path golden = KORAX_GOLDEN_DIR;

  char templ[] = "/tmp/kxg-XXXXXX";
  ASSERT_NE(::mkdtemp(templ), nullptr) << "cannot create a temporary directory";
  const fs::path work = templ;
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } cleanup{work};

  // Inputs only: the expected outputs of any case must not look like produced files.
  for (const auto& e : fs::directory_iterator(golden)) {
    if (e.is_regular_file() && !IsOutputExtension(Upper(e.path().extension().string())))
      fs::copy_file(e.path(), work / e.path().filename());
  }

  auto source = ReadFile(golden / (name + ".asm"));
  ASSERT_TRUE(source) << "cannot read " << name << ".asm";
  std::string commandLine = "korax " + name + ".asm";
  std::string args = CaseArguments(*source);
  if (!args.empty()) commandLine += " " + args;

  korax::test::RecordingFrontEnd frontEnd;
  {
    ScopedEnv epoch("SOURCE_DATE_EPOCH", kEpoch);
    ScopedDirectory inWork(work);
    korax::Assembly a(&frontEnd);
    korax::Assemble(a, commandLine, "");
  }

  std::ostringstream boxes;
  for (const auto& b : frontEnd.errorBoxes) boxes << "\n  error box: " << b;
  for (const auto& b : frontEnd.warningBoxes) boxes << "\n  warning box: " << b;
  SCOPED_TRACE("command line: " + commandLine + boxes.str());

  const std::string dir = work.string() + "/";
  for (std::string_view extView : kOutputExtensions) {
    const std::string ext(extView);
    fs::path expectedPath = golden / (name + ext);
    fs::path actualPath = work / (name + ext);
    auto expected = ReadFile(expectedPath);
    auto actual = ReadFile(actualPath);
    if (!expected) {
      if (IsHexExtension(ext)) {
        EXPECT_FALSE(actual) << name + ext << " was produced but is not expected";
      }
      continue;
    }
    if (!actual) {
      ADD_FAILURE() << name + ext << " is expected but was not produced";
      continue;
    }
    std::string diff = FirstDifference(Normalise(*expected, ext, dir), Normalise(*actual, ext, dir),
                                       ext == ".COD");
    EXPECT_TRUE(diff.empty()) << name + ext << " differs: " << diff;
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string s;
  for (char c : info.param) s.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return s;
}

INSTANTIATE_TEST_SUITE_P(Files, Golden, ::testing::ValuesIn(GoldenCases()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

}  // namespace
