// The cross-reference file. Line layout (columns count from 1): the name in 1-33, the
// kind letter in 35, the source file's name in 39-71, then references of six characters
// each from column 72 on, as many as fit within the line width.
#include "output/Xref.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Assembly.h"
#include "output/Lister.h"
#include "primitives/OpenFiles.h"
#include "primitives/RunOutputs.h"
#include "primitives/SourceFiles.h"
#include "primitives/ToolBox.h"
#include "symbols/Symbols.h"

namespace korax {

namespace {

constexpr std::string_view kDescription = "cross reference file";

constexpr int kMinWidth = 80;
constexpr int kNameField = 33;        // symbol name and file name are padded to this
constexpr int kFileColumn = 39;       // where the file name starts
constexpr int kReferenceColumn = 71;  // Column once the file name is written
constexpr int kReferenceWidth = 6;
constexpr int kHeaderLines = 7;
constexpr int kLegendLines = 14;  // a new page unless this many lines are left

struct TKindLetter {
  uint8_t First, Last;  // range of symbol kinds
  char Letter;
};

constexpr TKindLetter kKindLetters[] = {
    {skAddress, skAddress, 'A'},
    {skConstant, skConstant, 'C'},
    {skDefineWithParams, skDefine, 'M'},
    {skLocal, skLocal, 'L'},
    {skVariable, skVariable, 'V'},
    {skExternal, skExternal, 'E'},
    {skSection, skSection, 'S'},
};
constexpr char kOtherLetter = 'X';

constexpr std::string_view kLegend[] = {
    "LABEL TYPES", "-----------", "A  Address ", "C  Constant", "E  External",
    "M  Macro   ", "S  Segment ", "U  Unknown ", "V  Variable", "X  Other   ",
};

// State of one write.
struct XrefWriter {
  Assembly& a;
  TextWriter file;
  int32_t PageNumber = 0;
  int32_t LinesOnPage = 0;
  int32_t Width = kMinWidth;
  int32_t Column = 0;
  bool FileNameWritten = false;  // for the current symbol and source file
  std::string line;              // the line being built
  std::vector<const TSymbolRef*> refs;  // one symbol's references, grouped by file
  std::vector<std::string> fileNames;   // per file number, without directory

  explicit XrefWriter(Assembly& assembly) : a(assembly) {}
};

void PadTo(std::string& s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
}

// The text after the last directory separator, its case kept: the name of a file on disk.
std::string WithoutDirectory(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

void XrefPageHeader(XrefWriter& w, int needed) {
  const int32_t pageLength = w.a.listing.ListPageLength;
  if (needed > 0 && (pageLength == 0 || pageLength - w.LinesOnPage >= needed)) return;
  w.PageNumber += 1;
  if (w.PageNumber > 1) w.file.Write("\f");
  w.file.WriteLine(PageHeaderLine(w.a, w.PageNumber));
  w.file.WriteLine("");
  w.file.WriteLine(std::string(26, ' ') + "KORAX Cross Reference File");
  w.file.WriteLine("");
  w.file.WriteLine("LABEL" + std::string(27, ' ') + " TYPE FILE NAME                  SOURCE FILE REFERENCES");
  w.file.WriteLine("-----" + std::string(27, ' ') + " ---- ---------                  ----------------------");
  w.file.WriteLine("");
  w.LinesOnPage = kHeaderLines;
}

void XrefNewLine(XrefWriter& w) {
  w.file.WriteLine(w.line);
  w.line.clear();
  w.LinesOnPage += 1;
  XrefPageHeader(w, 1);
}

void XrefReference(XrefWriter& w, uint32_t f, const TSymbolRef& r) {
  std::string text = std::to_string(r.Line);
  text += r.Mark;
  if (text.size() < kReferenceWidth) text.insert(0, kReferenceWidth - text.size(), ' ');

  if (!w.FileNameWritten) {
    if (w.Column > kFileColumn) {  // a previous file's references are on this line
      XrefNewLine(w);
      w.line.append(kFileColumn - 1, ' ');
    }
    const size_t start = w.line.size();
    w.line += w.fileNames[f];
    w.line += ' ';
    PadTo(w.line, start + kNameField);
    w.Column = kReferenceColumn;
  }
  if (w.Column > w.Width - kReferenceWidth) {
    XrefNewLine(w);
    w.line.append(kReferenceColumn, ' ');
    w.Column = kReferenceColumn;
  }
  w.line += text;
  w.Column += kReferenceWidth;
  w.FileNameWritten = true;
}

void XrefEntry(XrefWriter& w, const TSymbol& s) {
  w.Column = kFileColumn;
  w.line = s.Name;
  PadTo(w.line, kNameField);
  w.line += ' ';
  w.line += XrefKindLetter(s.Kind);
  w.line += "   ";

  // References in recorded order within each file, files in number order.
  w.refs.clear();
  for (const TSymbolRef* r = s.References; r; r = r->Next)
    if (r->FileNumber <= w.a.source.FileCounter) w.refs.push_back(r);
  std::stable_sort(w.refs.begin(), w.refs.end(),
                   [](const TSymbolRef* x, const TSymbolRef* y) { return x->FileNumber < y->FileNumber; });
  for (size_t i = 0; i < w.refs.size(); ++i) {
    if (i == 0 || w.refs[i]->FileNumber != w.refs[i - 1]->FileNumber) w.FileNameWritten = false;
    XrefReference(w, w.refs[i]->FileNumber, *w.refs[i]);
  }
  XrefNewLine(w);
}

void XrefLegend(XrefWriter& w) {
  XrefPageHeader(w, kLegendLines);
  w.file.WriteLine("");
  w.file.WriteLine("");
  for (std::string_view text : kLegend) w.file.WriteLine(text);
}

}  // namespace

char XrefKindLetter(TSymbolKind kind) {
  for (const TKindLetter& row : kKindLetters)
    if (kind >= row.First && kind <= row.Last) return row.Letter;
  return kOtherLetter;
}

void WriteXrefFile(Assembly& a) {
  if (a.options.XrefFileName.empty()) return;
  if (!MayReplaceWithOutput(a, a.options.XrefFileName)) return;
  XrefWriter w(a);
  if (!OpenTextFile(a, w.file, a.options.XrefFileName, kDescription)) {
    ReportOpenFailure(a, a.options.XrefFileName, kDescription);
    a.Aborted = true;
    a.diag.Failed = 1;  // the exit status shows the missing file even when the source had no errors
    return;
  }
  w.PageNumber = 0;
  w.Width = std::max<int32_t>(a.listing.ListLineWidth, kMinWidth);
  for (uint32_t f = 0; f <= a.source.FileCounter; ++f) {
    const TSourceFile* file = FindSourceFile(a, f);
    w.fileNames.push_back(file ? WithoutDirectory(file->Name) : std::string());
  }

  XrefPageHeader(w, 0);
  ForEachSymbol(a, [&w](TSymbol& s) { XrefEntry(w, s); });
  XrefLegend(w);

  // A cut-off file must not pass for a complete one: say so, and fail the run.
  if (!w.file.Close()) ReportWriteFailure(a, a.options.XrefFileName, kDescription);
}

}  // namespace korax
