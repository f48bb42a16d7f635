// RunInProcess: the given texts stand for their files, the run makes no file even when
// its switches ask for every output, and its results hold what pass 2 found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "base/KoraxRun.h"

namespace korax {
namespace {

namespace fs = std::filesystem;

struct Recorder : SilentFrontEnd {
  struct Report {
    std::string path;
    int line, number;
  };
  std::vector<Report> reports;
  void Diagnostic(std::string_view path, int line, std::string_view, int number, std::string_view) override {
    reports.push_back({std::string(path), line, number});
  }
};

class InProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("korax-inprocess");
    ASSERT_FALSE(dir_.empty());
    // On disk: a main source and an include file that both hold errors.
    std::ofstream(dir_ / "main.asm") << " PROCESSOR K14302\n INCLUDE \"defs.inc\"\n MOVLW NOWHERE\n END\n";
    std::ofstream(dir_ / "defs.inc") << "VALUE EQU UNDEFINED\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(InProcess, ReadsTheGivenTextsAndMakesNoFile) {
  TRunRequest request;
  // Every output asked for: listing, error file, cross-reference file, a hex format.
  request.CommandLine = "korax /l /e /x+ /aINHX8M /q";
  request.SourceName = (dir_ / "main.asm").string();
  request.Documents = {{(dir_ / "main.asm").string(), " PROCESSOR K14302\n INCLUDE \"defs.inc\"\nstart MOVLW VALUE\n GOTO start\n END\n"},
                       {(dir_ / "defs.inc").string(), "VALUE EQU 0x12\n"}};
  Recorder ui;
  TRunResults results;
  const TRunOutcome outcome = RunInProcess(ui, request, results);
  EXPECT_TRUE(outcome.Finished);
  EXPECT_EQ(outcome.Result, 0);
  EXPECT_TRUE(ui.reports.empty()) << ui.reports.size() << " diagnostics, the first on line " << ui.reports[0].line;
  EXPECT_EQ(Names(), (std::vector<std::string>{"defs.inc", "main.asm"}));

  ASSERT_EQ(results.Files.size(), 2u);
  EXPECT_EQ(fs::path(results.Files[1]).filename(), "defs.inc");
  EXPECT_EQ(results.Core, cfCore14);
  // VALUE: defined on line 1 of the include, used on line 3 of the main source.
  auto value = std::find_if(results.Symbols.begin(), results.Symbols.end(),
                            [](const TRunSymbol& s) { return s.Name == "VALUE"; });
  ASSERT_NE(value, results.Symbols.end());
  EXPECT_EQ(value->Kind, skConstant);
  EXPECT_EQ(value->Value, 0x12);
  ASSERT_EQ(value->References.size(), 2u);
  EXPECT_TRUE(value->References[0].Definition);
  EXPECT_EQ(value->References[0].Line, 1u);
  EXPECT_FALSE(value->References[1].Definition);
  EXPECT_EQ(value->References[1].Line, 3u);
  // MOVLW 0x12 is 0x3012 at address 0; GOTO 0 is 0x2800 at address 1.
  ASSERT_EQ(results.Lines.size(), 2u);
  EXPECT_EQ(results.Lines[0].Line, 3u);
  EXPECT_EQ(results.Lines[0].Words, std::vector<uint16_t>{0x3012});
  EXPECT_EQ(results.Lines[1].Address, 1);
  EXPECT_EQ(results.Lines[1].Words, std::vector<uint16_t>{0x2800});
  ASSERT_EQ(results.Includes.size(), 1u);
  EXPECT_EQ(results.Includes[0].Line, 2u);
}

TEST_F(InProcess, FilesWithoutATextAreReadFromDisk) {
  TRunRequest request;
  request.CommandLine = "korax /q";
  request.SourceName = (dir_ / "main.asm").string();
  Recorder ui;
  TRunResults results;
  RunInProcess(ui, request, results);
  // Error 113 twice: UNDEFINED in the include's line 1, NOWHERE in the main source's line 3.
  ASSERT_EQ(ui.reports.size(), 2u);
  EXPECT_EQ(fs::path(ui.reports[0].path).filename(), "defs.inc");
  EXPECT_EQ(ui.reports[0].line, 1);
  EXPECT_EQ(ui.reports[1].line, 3);
  EXPECT_EQ(ui.reports[1].number, 113);
  EXPECT_EQ(Names(), (std::vector<std::string>{"defs.inc", "main.asm"}));
}

}  // namespace
}  // namespace korax
