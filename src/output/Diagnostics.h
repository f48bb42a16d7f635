// Numbered errors, warnings and messages, their text tables and the error file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace korax {

struct Assembly;

struct TDiagnosticEntry {
  bool Enabled;
  std::string_view Text;
};

struct DiagnosticsState {
  std::array<bool, 75> ErrorEnabled{};    // rows 1..74
  std::array<bool, 31> WarningEnabled{};  // rows 1..30
  std::array<bool, 20> MessageEnabled{};  // rows 1..19
  bool ErrorFileOpen = false;
  TextWriter errorFile;
};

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
