// Numbered errors, warnings and messages, their text tables and the error file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace korax {

struct Assembly;

// Row counts; the last row of each table is the catch-all for an out-of-range row number.
inline constexpr int kErrorRows = 74;    // errors 101..174
inline constexpr int kWarningRows = 30;  // warnings 201..230
inline constexpr int kMessageRows = 19;  // messages 301..319

// A row of a constant text table: the printed number and its fixed text.
struct TDiagnosticRow {
  uint16_t Number;
  std::string_view Text;
};

// A row of a run's table: the text and whether the row may be reported.
struct TDiagnosticEntry {
  bool Enabled = true;
  std::string_view Text;
};

struct DiagnosticsState {
  std::array<TDiagnosticEntry, kErrorRows + 1> ErrorTexts{};      // rows 1..74
  std::array<TDiagnosticEntry, kWarningRows + 1> WarningTexts{};  // rows 1..30
  std::array<TDiagnosticEntry, kMessageRows + 1> MessageTexts{};  // rows 1..19
  std::string ErrorFileName;
  bool ErrorFileOpen = false;
  TextWriter errorFile;
};

// The constant text tables, row n at index n - 1.
extern const std::array<TDiagnosticRow, kErrorRows> kErrorTexts;
extern const std::array<TDiagnosticRow, kWarningRows> kWarningTexts;
extern const std::array<TDiagnosticRow, kMessageRows> kMessageTexts;

void BuildDiagnosticTables(Assembly& a);
// Text of a row; the catch-all row for an out-of-range n.
std::string_view ErrorText(int n);
std::string_view WarningText(int n);
std::string_view MessageText(int n);

void ReportError(Assembly& a, int n, std::string_view detail = {});
void ReportWarning(Assembly& a, int n, std::string_view detail = {});
void ReportMessage(Assembly& a, int n, std::string_view detail = {});
void EnableAllDiagnostics(Assembly& a);
void DisableDiagnostic(Assembly& a, uint16_t code);
void EnableDiagnostic(Assembly& a, uint16_t code);
void OpenErrorFile(Assembly& a, std::string_view name);
void CloseErrorFile(Assembly& a);

}  // namespace korax
