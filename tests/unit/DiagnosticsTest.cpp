// Numbered diagnostics: texts, the reporting rules, the error-file and listing lines, and
// the switches behind ERRORLEVEL.
#include "output/Diagnostics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "output/CodFile.h"
#include "output/Lister.h"

namespace korax {
namespace {

using test::RecordingFrontEnd;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DiagnosticsTables, RowsReadLikeTheTables) {
  const struct {
    std::string_view (*text)(int);
    int row;
    std::string_view expected;
  } cases[] = {
      {ErrorText, 1, "ERROR:"},
      {ErrorText, 13, "Symbol not previously defined"},
      {ErrorText, 42, "IFs nested too deep"},
      {ErrorText, 48, "Expanded source line exceeded 200 characters."},
      {ErrorText, 73, "Source file path exceeds 62 characters"},
      {ErrorText, 74, "UNKNOWN ERROR"},
      {ErrorText, 75, "UNKNOWN ERROR"},
      {WarningText, 2, "Argument out of range.  Least significant bits used."},
      {WarningText, 10, "Extra \",\""},
      {WarningText, 29, "Extended mode is not in effect -- overriden by command line"},
      {WarningText, 30, "UNKNOWN WARNING"},
      {WarningText, 31, "UNKNOWN WARNING"},
      {MessageText, 1, "MESSAGE:"},
      {MessageText, 16, "W Register modified. "},
      {MessageText, 18, "Superseding current maximum ROM and ROM map."},
      {MessageText, 19, "UNKNOWN MESSAGE"},
      {MessageText, 20, "UNKNOWN MESSAGE"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text(c.row), c.expected) << c.row;
  EXPECT_EQ(WarningText(10).size(), 9u);

  for (const auto& row : kErrorTexts) EXPECT_LE(row.Text.size(), 75u) << row.Number;
  for (const auto& row : kWarningTexts) EXPECT_LE(row.Text.size(), 75u) << row.Number;
  for (const auto& row : kMessageTexts) EXPECT_LE(row.Text.size(), 75u) << row.Number;
}

// A pass-2 assembly whose current line is line 25 of a main file, with the error file and
// the listing written into a temporary directory.
class DiagnosticsOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("korax-diag");
    ASSERT_FALSE(dir_.empty());
    auto file = std::make_unique<TSourceFile>();
    file->FileNumber = 0;
    file->Name = "C:\\WORK\\MAIN.ASM";
    file->OpenName = "work/main.asm";
    a.SourceFiles[0] = file.get();
    a.source.LastFile = file.get();
    a.source.FirstFile = std::move(file);
    a.FirstPass = false;
    a.ListFileNumber = 0;
    a.ListLineNumber = 25;
    a.ListLineFlags = 0x90;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void OpenOutputs() {
    OpenErrorFile(a, (dir_ / "MAIN.ERR").string());
    OpenListingFile(a, (dir_ / "MAIN.LST").string());
    CreateLineInfoFile(a);
    ASSERT_FALSE(a.Aborted);
  }
  std::string ErrorFile() {
    CloseErrorFile(a);
    return ReadFile(dir_ / "MAIN.ERR");
  }
  std::string Listing() {
    CloseListingFile(a);
    return ReadFile(dir_ / "MAIN.LST");
  }

  std::filesystem::path dir_;
  RecordingFrontEnd fe;
  Assembly a{&fe};
};

TEST_F(DiagnosticsOutput, LinesOfEachKind) {
  OpenOutputs();
  ReportError(a, 13, "COUNT");
  ReportWarning(a, 7);
  ReportMessage(a, 2, "x");
  EXPECT_EQ(ErrorFile(),
            "Error[113]   C:\\WORK\\MAIN.ASM 25 : Symbol not previously defined (COUNT)\r\n"
            "Warning[207] C:\\WORK\\MAIN.ASM 25 : Found label after column 1.\r\n"
            "Message[302] C:\\WORK\\MAIN.ASM 25 : Register in operand not in bank 0.  "
            "Ensure that bank bits are correct. (x)\r\n");
  EXPECT_EQ(Listing(),
            "Error[113]  : Symbol not previously defined (COUNT)\r\n"
            "Warning[207]: Found label after column 1.\r\n"
            "Message[302]: Register in operand not in bank 0.  Ensure that bank bits are correct. (x)\r\n");

  ASSERT_EQ(fe.diagnostics.size(), 3u);
  const auto& d = fe.diagnostics[0];
  EXPECT_EQ(d.kind, "error");
  EXPECT_EQ(d.number, 113);
  EXPECT_EQ(d.text, "Symbol not previously defined (COUNT)");
  EXPECT_EQ(d.path, "work/main.asm");
  EXPECT_EQ(d.line, 25);
  EXPECT_EQ(fe.diagnostics[1].kind, "warning");
  EXPECT_EQ(fe.diagnostics[2].kind, "message");
  EXPECT_EQ(a.ErrorCount, 1);
  EXPECT_EQ(a.WarningCount, 1);
  EXPECT_EQ(a.MessageCount, 1);
}

TEST_F(DiagnosticsOutput, ListingLinesCarryDiagnosticFlags) {
  OpenOutputs();
  ReportError(a, 22);
  EXPECT_EQ(a.ListLineFlags, 0x90);  // restored after the line
  ASSERT_EQ(a.cod.LineCount, 1);
  EXPECT_EQ(a.cod.LineBuffer[1], 0x12);
  EXPECT_EQ(a.cod.LineBuffer[2], 25);
}

TEST_F(DiagnosticsOutput, ErrorAndListingFilesNamedConAreNotWritten) {
  for (const char* name : {"CON", "con", "CON:", "Con:", ""}) {
    OpenErrorFile(a, name);
    EXPECT_FALSE(a.diag.ErrorFileOpen) << name;
  }
  OpenListingFile(a, "con:");
  EXPECT_FALSE(a.listing.ListingFileOpen);
  ReportError(a, 13);
  EXPECT_EQ(a.ErrorCount, 1);
  CloseErrorFile(a);
  CloseListingFile(a);
  EXPECT_FALSE(a.Aborted);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(DiagnosticsOutput, ErrorFileThatCannotBeCreatedAborts) {
  const std::string name = (dir_ / "missing" / "MAIN.ERR").string();
  OpenErrorFile(a, name);
  EXPECT_TRUE(a.Aborted);
  EXPECT_FALSE(a.diag.ErrorFileOpen);
  EXPECT_EQ(fe.errorBoxes, std::vector<std::string>{"Couldn't open error file \"" + name + "\"."});
}

TEST_F(DiagnosticsOutput, LongDetailsAreCutAt255) {
  OpenOutputs();
  a.ListLineWidth = 0;  // no wrapping
  ReportError(a, 13, std::string(300, 'x'));
  ASSERT_EQ(fe.diagnostics.size(), 1u);
  const std::string& text = fe.diagnostics[0].text;
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 31), "Symbol not previously defined (");
  EXPECT_EQ(text.back(), 'x');
  // The listing line is cut to 255 characters as a whole.
  EXPECT_EQ(Listing(), "Error[113]  : " + text.substr(0, 255 - 14) + "\r\n");
}

enum Kind { kErr, kWarn, kMsg };

struct SuppressionCase {
  const char* what;
  Kind kind;
  int n;
  bool firstPass = false;
  int level = 0;
  bool disabled = false;
  bool inactive = false;  // inside a false conditional block
  bool endSeen = false;
  // Expected:
  std::vector<int> shown = {};
  int32_t counted = 0, suppressed = 0;
};

TEST(DiagnosticsRules, WhatIsReportedCountedOrSuppressed) {
  const SuppressionCase cases[] = {
      {"error in pass 1", kErr, 13, true, 0, false, false, false, {}, 0, 0},
      {"error", kErr, 13, false, 0, false, false, false, {113}, 1, 0},
      {"error at level 2", kErr, 13, false, 2, false, false, false, {113}, 1, 0},
      {"error row disabled", kErr, 13, false, 0, true, false, false, {113}, 1, 0},
      {"error in false block", kErr, 13, false, 0, false, true, false, {}, 0, 0},
      {"error 142 in false block", kErr, 42, false, 0, false, true, false, {142}, 1, 0},
      {"error 142 in pass 1", kErr, 42, true, 0, false, true, false, {}, 0, 0},
      {"error after END in false block", kErr, 13, false, 0, false, true, true, {113}, 1, 0},
      {"warning in pass 1", kWarn, 7, true, 0, false, false, false, {}, 0, 1},
      {"warning", kWarn, 7, false, 0, false, false, false, {207}, 1, 0},
      {"warning at level 1", kWarn, 7, false, 1, false, false, false, {207}, 1, 0},
      {"warning at level 2", kWarn, 7, false, 2, false, false, false, {}, 0, 1},
      {"warning disabled", kWarn, 7, false, 0, true, false, false, {}, 0, 1},
      {"warning in false block", kWarn, 7, false, 0, false, true, false, {}, 0, 0},
      {"message", kMsg, 2, false, 0, false, false, false, {302}, 1, 0},
      {"message at level 1", kMsg, 2, false, 1, false, false, false, {}, 0, 1},
      {"message in pass 1", kMsg, 2, true, 0, false, false, false, {}, 0, 1},
      {"message disabled", kMsg, 2, false, 0, true, false, false, {}, 0, 1},
      {"message 308 at level 2", kMsg, 8, false, 2, false, false, false, {308}, 1, 0},
      {"message 308 disabled", kMsg, 8, false, 2, true, false, false, {}, 0, 1},
      {"message in false block", kMsg, 2, false, 0, false, true, false, {}, 0, 0},
  };
  for (const SuppressionCase& c : cases) {
    RecordingFrontEnd fe;
    Assembly a(&fe);
    a.FirstPass = c.firstPass;
    a.ErrorLevel = c.level;
    a.EndSeen = c.endSeen;
    if (c.inactive) {
      a.IfDepth = 2;
      a.IfActive[1] = true;
      a.IfActive[2] = false;
    }
    int32_t counted = 0, suppressed = 0;
    switch (c.kind) {
      case kErr:
        if (c.disabled) a.diag.ErrorTexts[c.n].Enabled = false;
        ReportError(a, c.n);
        counted = a.ErrorCount;
        break;
      case kWarn:
        if (c.disabled) a.diag.WarningTexts[c.n].Enabled = false;
        ReportWarning(a, c.n);
        counted = a.WarningCount;
        suppressed = a.WarningsSuppressed;
        break;
      case kMsg:
        if (c.disabled) a.diag.MessageTexts[c.n].Enabled = false;
        ReportMessage(a, c.n);
        counted = a.MessageCount;
        suppressed = a.MessagesSuppressed;
        break;
    }
    EXPECT_EQ(fe.Numbers(), c.shown) << c.what;
    EXPECT_EQ(counted, c.counted) << c.what;
    EXPECT_EQ(suppressed, c.suppressed) << c.what;
  }
}

TEST(DiagnosticsRules, OutOfRangeRowsUseTheLastRow) {
  RecordingFrontEnd fe;
  Assembly a(&fe);
  a.FirstPass = false;
  ReportError(a, 75);
  ReportError(a, 200, "d");
  ReportWarning(a, 31);
  ReportMessage(a, 99);
  ReportMessage(a, 19);
  EXPECT_EQ(fe.Numbers(), (std::vector<int>{174, 174, 230, 319, 319}));
  EXPECT_EQ(fe.diagnostics[1].text, "UNKNOWN ERROR (d)");
  EXPECT_EQ(fe.diagnostics[2].text, "UNKNOWN WARNING");
  EXPECT_EQ(fe.diagnostics[3].text, "UNKNOWN MESSAGE");
}

TEST(DiagnosticsRules, OnlyMessagesLoseEnclosingQuotes) {
  const struct {
    bool message;
    const char* detail;
    const char* text;
  } cases[] = {
      {true, "'hello'", "MESSAGE: (hello)"},
      {true, "\"hello\"", "MESSAGE: (hello)"},
      {true, "'hello\"", "MESSAGE: ('hello\")"},
      {true, "hello", "MESSAGE: (hello)"},
      {true, "", "MESSAGE:"},
      {true, "''", "MESSAGE:"},
      {false, "'stack overflow'", "ERROR: ('stack overflow')"},
      {false, "stack overflow", "ERROR: (stack overflow)"},
  };
  for (const auto& c : cases) {
    RecordingFrontEnd fe;
    Assembly a(&fe);
    a.FirstPass = false;
    if (c.message)
      ReportMessage(a, 1, c.detail);
    else
      ReportError(a, 1, c.detail);
    ASSERT_EQ(fe.diagnostics.size(), 1u) << c.detail;
    EXPECT_EQ(fe.diagnostics[0].text, c.text) << c.detail;
  }
}

TEST(DiagnosticsSwitches, DisableAndEnableByCode) {
  RecordingFrontEnd fe;
  Assembly a(&fe);
  a.FirstPass = false;

  DisableDiagnostic(a, 302);
  ReportMessage(a, 2);
  EXPECT_TRUE(fe.diagnostics.empty());
  EXPECT_EQ(a.MessagesSuppressed, 1);
  EnableDiagnostic(a, 302);
  ReportMessage(a, 2);
  EXPECT_EQ(fe.Numbers(), std::vector<int>{302});

  DisableDiagnostic(a, 205);
  ReportWarning(a, 5);
  EXPECT_EQ(a.WarningsSuppressed, 1);
  EnableAllDiagnostics(a);
  ReportWarning(a, 5);
  EXPECT_EQ(fe.Numbers(), (std::vector<int>{302, 205}));
}

TEST(DiagnosticsSwitches, CodesThatCannotBeSwitched) {
  const struct {
    bool disable;
    uint16_t code;
    int warning;         // 0: none
    const char* detail;  // composed text of the warning
  } cases[] = {
      {true, 101, 222, "Error messages cannot be disabled."},
      {true, 199, 222, "Error messages cannot be disabled."},
      {true, 230, 221, "Invalid message number (230)"},
      {true, 319, 221, "Invalid message number (319)"},
      {true, 400, 221, "Invalid message number (400)"},
      {true, 200, 221, "Invalid message number (200)"},
      {true, 229, 0, ""},
      {true, 318, 0, ""},
      {false, 101, 0, ""},
      {false, 173, 0, ""},
      {false, 174, 221, "Invalid message number (174)"},
      {false, 100, 221, "Invalid message number (100)"},
      {false, 230, 221, "Invalid message number (230)"},
      {false, 319, 221, "Invalid message number (319)"},
      {false, 65535, 221, "Invalid message number (65535)"},
  };
  for (const auto& c : cases) {
    RecordingFrontEnd fe;
    Assembly a(&fe);
    a.FirstPass = false;
    if (c.disable)
      DisableDiagnostic(a, c.code);
    else
      EnableDiagnostic(a, c.code);
    if (c.warning == 0) {
      EXPECT_TRUE(fe.diagnostics.empty()) << c.code;
    } else {
      ASSERT_EQ(fe.diagnostics.size(), 1u) << c.code;
      EXPECT_EQ(fe.diagnostics[0].number, c.warning) << c.code;
      EXPECT_EQ(fe.diagnostics[0].text, c.detail) << c.code;
    }
  }
}

}  // namespace
}  // namespace korax
