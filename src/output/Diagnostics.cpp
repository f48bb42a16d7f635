// Placeholder bodies until this module is written.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "output/Diagnostics.h"

#include "Assembly.h"

namespace korax {

// Calls here leave the run's state as it was: the reporting, table and error-file functions take
// their arguments and return, and the text lookups give back an empty view.
void BuildDiagnosticTables(Assembly& a) {}
// The result is a view of size 0 with a null data pointer, whatever n is.
std::string_view ErrorText(int n) { return {}; }
std::string_view WarningText(int n) { return {}; }
std::string_view MessageText(int n) { return {}; }
void ReportError(Assembly& a, int n, std::string_view detail) {}
void ReportWarning(Assembly& a, int n, std::string_view detail) {}
void ReportMessage(Assembly& a, int n, std::string_view detail) {}
void EnableAllDiagnostics(Assembly& a) {}
void DisableDiagnostic(Assembly& a, uint16_t code) {}
void EnableDiagnostic(Assembly& a, uint16_t code) {}
void OpenErrorFile(Assembly& a, std::string_view name) {}
void CloseErrorFile(Assembly& a) {}

}  // namespace korax
