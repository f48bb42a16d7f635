// Publishing a diagnostic: the one place that knows how a reported error, warning or
// message looks on the console, in the error file and in the listing. Whether a diagnostic
// is reported at all (the pass, false conditionals, the warning level) is the assembler's
// decision; a program without an Assembly (the linker) implements DiagSink and prints in
// the same style.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace korax {

enum class TDiagKind : uint8_t { Error, Warning, Message };

struct TDiagnostic {
  std::string_view Path;  // the source as opened; empty when none
  int32_t Line = 0;
  TDiagKind Kind = TDiagKind::Error;
  int Number = 0;         // 101..
  std::string_view Text;
};

class DiagSink {
 public:
  virtual ~DiagSink() = default;
  virtual void Publish(const TDiagnostic& d) = 0;
};

// Numbers: errors from 100 + row, warnings 200 + row, messages 300 + row.
int DiagnosticBase(TDiagKind kind);
// "error", "warning", "message"
std::string_view DiagnosticKindName(TDiagKind kind);
// "file:line: error[126]: text", as the console shows it.
std::string ConsoleLine(const TDiagnostic& d);
// "Error[126]   file line : text", as the error file holds it (file as it is named there).
std::string ErrorFileLine(TDiagKind kind, int number, std::string_view file, int32_t line, std::string_view text);
// "Error[126]  : text", as the listing shows it (not yet cut to the line width).
std::string ListingDiagnosticLine(TDiagKind kind, int number, std::string_view text);

// A sink that prints ConsoleLine to a stdio stream.
class ConsoleDiagSink : public DiagSink {
 public:
  explicit ConsoleDiagSink(std::FILE* stream) : stream_(stream) {}
  void Publish(const TDiagnostic& d) override;

 private:
  std::FILE* stream_;
};

}  // namespace korax
