// Helpers shared by the unit tests: a front end that records what it is shown.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Assembly.h"
#include "driver/AsmInit.h"
#include "driver/Korax.h"
#include "output/CodFile.h"
#include "symbols/Symbols.h"

namespace korax::test {

// A new unique directory below the system's temporary directory; empty when none could be
// made. The caller removes it.
inline std::filesystem::path MakeTempDir(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

// A test run in a new temporary directory, the current one while it runs; removed after.
class InTempDirectory : public ::testing::Test {
 protected:
  explicit InTempDirectory(std::string_view prefix) : prefix_(prefix) {}
  void SetUp() override {
    dir_ = MakeTempDir(prefix_);
    ASSERT_FALSE(dir_.empty());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  // Writes the bytes to p, making its directories first.
  static void Write(const std::filesystem::path& p, const std::string& bytes) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::filesystem::path dir_, old_;

 private:
  std::string prefix_;
};

// The debug file's completion steps in the order an assembly runs them (listing aside).
inline void CompleteCodeImage(Assembly& a) {
  FinishCodeImage(a);
  MarkExtendedMode(a);
  CollectCodRecords(a);
  CloseCodeImage(a);
}

// Pass 2, where diagnostics are reported and code is stored; pass 1, where they are not.
inline void StartPass2(Assembly& a) { a.FirstPass = false; }
inline void StartPass1(Assembly& a) { a.FirstPass = true; }

// A fixed start time, as SOURCE_DATE_EPOCH would give it (month 1..12).
inline void SetStartTime(Assembly& a, int year, int month, int day, int hour, int minute, int second = 0) {
  a.startTime.year = year;
  a.startTime.month = month;
  a.startTime.day = day;
  a.startTime.hour = hour;
  a.startTime.minute = minute;
  a.startTime.second = second;
}

// The whole content of a file, as bytes.
// The names of the files below dir, relative to it and sorted, hidden ones (temporary
// files) included: every entry but directories, or the regular files alone.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& dir, bool regularOnly = false) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (regularOnly ? e.is_regular_file() : !e.is_directory())
      names.push_back(std::filesystem::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RecordedDiagnostic {
  std::string kind;  // "error", "warning", "message"
  int number = 0;
  std::string text;
  std::string path;
  int line = 0;
};

// A program word emitted in pass 2 with the operands it was made from.
struct EmittedWord {
  uint16_t word = 0;
  TOperand operand, second;
};

class RecordingFrontEnd final : public FrontEnd {
 public:
  std::vector<std::string> errorBoxes, warningBoxes, operations;
  std::vector<RecordedDiagnostic> diagnostics;
  int statistics[6] = {};
  bool finished = false;
  std::vector<uint16_t> words;        // every word emitted in pass 2, in order
  std::vector<EmittedWord> emitted;   // the same words with their operands

  void ShowErrorBox(std::string_view text) override { errorBoxes.emplace_back(text); }
  void ShowWarningBox(std::string_view text) override { warningBoxes.emplace_back(text); }
  void SetOperation(std::string_view text) override { operations.emplace_back(text); }
  void SetCurrentFile(std::string_view) override {}
  void SetProgress(int) override {}
  void SetBarColour(uint32_t) override {}
  void ShowStatistics(int32_t e, int32_t w, int32_t ws, int32_t m, int32_t ms, int32_t l) override {
    int v[6] = {e, w, ws, m, ms, l};
    for (int i = 0; i < 6; ++i) statistics[i] = v[i];
  }
  void Finish() override { finished = true; }
  void WordEmitted(uint16_t word, const TOperand& operand, const TOperand& second) override {
    words.push_back(word);
    emitted.push_back({word, operand, second});
  }
  bool PumpMessages() override { return false; }
  void Diagnostic(std::string_view path, int line, std::string_view kind, int number,
                  std::string_view text) override {
    diagnostics.push_back({std::string(kind), number, std::string(text), std::string(path), line});
  }

  // The numbers of all recorded diagnostics, in order, e.g. {113, 302}.
  std::vector<int> Numbers() const {
    std::vector<int> n;
    for (const auto& d : diagnostics) n.push_back(d.number);
    return n;
  }
};

// A source of the golden and example directories, and the switches its first line names
// ("; korax-args: ...").
struct SampleSource {
  std::filesystem::path name;
  std::string switches;
};
// Copies every file of the directories `from` into `into` (the first of a name wins) and gives
// their sources, sorted by name.
inline std::vector<SampleSource> CopySampleSources(const std::filesystem::path& into,
                                                   std::initializer_list<const char*> from) {
  std::vector<SampleSource> sources;
  for (const char* where : from) {
    for (const auto& e : std::filesystem::directory_iterator(where)) {
      const std::filesystem::path name = e.path().filename();
      if (!e.is_regular_file() || std::filesystem::exists(into / name)) continue;
      std::filesystem::copy_file(e.path(), into / name);
      if (name.extension() == ".asm") sources.push_back({name, {}});
    }
  }
  std::sort(sources.begin(), sources.end(), [](const SampleSource& x, const SampleSource& y) { return x.name < y.name; });
  const std::string marker = "; korax-args:";
  for (SampleSource& s : sources) {
    const std::string text = ReadFile(into / s.name);
    if (text.compare(0, marker.size(), marker) == 0)
      s.switches = text.substr(marker.size(), text.find_first_of("\r\n") - marker.size());
  }
  return sources;
}

// What a run of a source gave, pass by pass: the symbols and the location counter pass 1
// left, the words stored, every diagnostic ("kind number line N: text") and the error count.
struct PassRecord {
  std::map<std::string, std::pair<int, int32_t>> symbolsAfterPass1;  // name: kind, value
  int32_t locationAfterPass1 = 0;
  std::vector<uint16_t> words;
  std::vector<std::string> diagnostics;
  int32_t result = 0;
};

// Assembles `file` of the current directory with the given switches, pass by pass, the
// assembly set up by `configure` first.
template <typename Configure>
PassRecord AssembleByPasses(const std::string& file, const std::string& switches, Configure&& configure) {
  RecordingFrontEnd ui;
  Assembly a(&ui);
  configure(a);
  PassRecord r;
  ParseCommandLine(a, "korax /q " + switches + " " + file, "");
  RunPass1(a);
  ForEachSymbol(a, [&](TSymbol& s) { r.symbolsAfterPass1[s.Name] = {s.Kind, s.Value}; });
  r.locationAfterPass1 = a.target.LocationCounter;
  RunPass2(a);
  BuildFiles(a);
  r.result = a.diag.ErrorCount;
  r.words = ui.words;
  for (const auto& d : ui.diagnostics)
    r.diagnostics.push_back(d.kind + " " + std::to_string(d.number) + " line " + std::to_string(d.line) + ": " + d.text);
  return r;
}

// Expects two runs to agree in everything PassRecord holds.
inline void ExpectSameRecords(const PassRecord& x, const PassRecord& y, const std::string& what) {
  EXPECT_EQ(x.symbolsAfterPass1, y.symbolsAfterPass1) << what;
  EXPECT_EQ(x.locationAfterPass1, y.locationAfterPass1) << what;
  EXPECT_EQ(x.words, y.words) << what;
  EXPECT_EQ(x.diagnostics, y.diagnostics) << what;
  EXPECT_EQ(x.result, y.result) << what;
}

}  // namespace korax::test
