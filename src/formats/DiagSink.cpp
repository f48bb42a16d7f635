// How a published diagnostic looks.
#include "formats/DiagSink.h"

namespace korax {

namespace {

struct TKindInfo {
  int Base;                 // printed number = Base + row
  std::string_view Opening; // "Error[", ...
  std::string_view FileGap; // after the closing bracket in the error file
  std::string_view ListGap; // after the closing bracket in the listing
  std::string_view Name;    // as the console names the kind
};

// With a three-digit number the error-file prefixes are all 13 characters wide and the
// listing prefixes all 14, so the texts line up.
constexpr TKindInfo kKinds[] = {
    {100, "Error[", "]   ", "]  : ", "error"},
    {200, "Warning[", "] ", "]: ", "warning"},
    {300, "Message[", "] ", "]: ", "message"},
};

const TKindInfo& Info(TDiagKind kind) { return kKinds[static_cast<int>(kind)]; }

}  // namespace

int DiagnosticBase(TDiagKind kind) { return Info(kind).Base; }
std::string_view DiagnosticKindName(TDiagKind kind) { return Info(kind).Name; }

std::string ConsoleLine(const TDiagnostic& d) {
  std::string line(d.Path);
  line += ':';
  line += std::to_string(d.Line);
  line += ": ";
  line += Info(d.Kind).Name;
  line += '[';
  line += std::to_string(d.Number);
  line += "]: ";
  line += d.Text;
  return line;
}

std::string ErrorFileLine(TDiagKind kind, int number, std::string_view file, int32_t line, std::string_view text) {
  const TKindInfo& info = Info(kind);
  std::string out(info.Opening);
  out += std::to_string(number);
  out += info.FileGap;
  out += file;
  out += ' ';
  out += std::to_string(line);
  out += " : ";
  out += text;
  return out;
}

std::string ListingDiagnosticLine(TDiagKind kind, int number, std::string_view text) {
  const TKindInfo& info = Info(kind);
  std::string out(info.Opening);
  out += std::to_string(number);
  out += info.ListGap;
  out += text;
  return out;
}

void ConsoleDiagSink::Publish(const TDiagnostic& d) {
  const std::string line = ConsoleLine(d);
  std::fprintf(stream_, "%s\n", line.c_str());
}

}  // namespace korax
