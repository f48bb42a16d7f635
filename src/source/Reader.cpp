// The source reader and statement dispatcher: every line of every file, macro body and loop
// body comes through ReadSourceLine and ProcessStatement. Also INCLUDE, END and assignments.
#include "source/Reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Assembly.h"
#include "base/ByteScan.h"
#include "directives/Directiv.h"
#include "output/Lister.h"
#include "platform/Paths.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ReservedWords.h"
#include "primitives/RunOutputs.h"
#include "primitives/SourceFiles.h"
#include "primitives/ToolBox.h"
#include "source/Conditionals.h"
#include "source/Macros.h"
#include "source/Substitute.h"
#include "symbols/Evaluator.h"
#include "symbols/Symbols.h"
#include "target/CoreOps.h"

namespace korax {

namespace {

inline std::string_view CutView(std::string_view text, int n) {
  return text.substr(0, std::min(text.size(), static_cast<size_t>(n)));
}

// The first blank-delimited word of text and, after it, the second.
std::string_view FirstWord(std::string_view text, std::string_view* rest = nullptr) {
  size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  size_t e = b;
  while (e < text.size() && !IsBlank(text[e])) ++e;
  if (rest) *rest = text.substr(e);
  return text.substr(b, e - b);
}

bool IsAnyOf(std::string_view word, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys)
    if (SameNoCase(word, k)) return true;
  return false;
}

uint16_t CurrentListAddress(const Assembly& a) {
  return static_cast<uint16_t>(a.target.CurrentCore == cfCore16Enhanced ? a.target.LocationCounter
                                                                  : a.target.LocationCounter / 2);
}

// A listing named CON goes to the console, which also carries no progress display.
bool ListingToConsole(const Assembly& a) {
  return SameNoCase(a.options.ListFileName, "CON") || SameNoCase(a.options.ListFileName, "CON:");
}

std::string_view BaseName(std::string_view path) {
  // From the end back to the last '/', '\\' or ':' (a path is mostly short past it).
  size_t start = path.size();
  while (start > 0) {
    const char c = path[start - 1];
    if (c == '/' || c == '\\' || c == ':') break;
    --start;
  }
  return path.substr(start);
}

void ShowProgress(Assembly& a, const TSourceFile& f) {
  if (ListingToConsole(a)) return;
  const TProgressRange range = ProgressRange(f.CurrentLine, f.TotalLines);
  const int percent = static_cast<int>(range.Percent);
  if (a.source.ShownFile != &f) {
    a.source.ShownFile = &f;
    a.ui.SetCurrentFile(BaseName(f.Name));
  }
  if (a.source.ShownPercent != percent) {
    a.source.ShownPercent = percent;
    a.ui.SetProgress(percent);
  }
  ReaderState& r = a.reader;
  r.ProgressPercent = percent;
  r.ProgressTotal = f.TotalLines;
  r.ProgressFrom = range.From;
  r.ProgressUntil = range.Until;
}

// Whether the progress display already shows the line just counted in f as it should.
[[gnu::always_inline]] inline bool ProgressShown(const Assembly& a, const TSourceFile& f) {
  const ReaderState& r = a.reader;
  return a.source.ShownFile == &f && a.source.ShownPercent == r.ProgressPercent && f.TotalLines == r.ProgressTotal &&
         f.CurrentLine - r.ProgressFrom < r.ProgressUntil - r.ProgressFrom;
}

// Whether cutting the line to kMaxLine columns (tabs expanded) loses a character of its
// statement part; blanks before the comment do not count, nor does the comment.
bool CutLosesStatement(std::string_view raw, int tabSize) {
  std::string_view statement = raw.substr(0, static_cast<size_t>(FindCommentStart(raw) - 1));
  while (!statement.empty() && IsBlank(statement.back())) statement.remove_suffix(1);
  if (tabSize < 1) tabSize = 1;
  size_t columns = 0;
  for (char c : statement) {
    columns += c == '\t' ? static_cast<size_t>(tabSize) - columns % static_cast<size_t>(tabSize) : 1;
    if (columns > static_cast<size_t>(kMaxLine)) return true;
  }
  return false;
}

// What one scan of a line read from a file finds. The scan stops at the first tab, quote or
// ';' (it does not see what follows), or at the end of the line.
struct TLineScan {
  size_t Stop = 0;    // 0-based position where the scan stopped (the line's length at its end)
  char StopChar = 0;  // '\t', '\'', '"' or ';'; 0 at the end of the line
  bool Hash = false;  // a '#' before Stop
  bool Tabs = false;  // a tab anywhere in the line
  // The 1-based comment start of the line as TakeFileLine leaves it, or 0 when only
  // FindCommentStart can tell. A ';' before any quote and tab starts the comment, and
  // neither the cut at kMaxLine nor tab expansion moves it (both change only what follows).
  int Comment = 0;
  // The line as read when TakeFileLine left it as it is, not yet copied (InPlace).
  std::string_view Raw;
  bool InPlace = false;
};

// Whether a tab lies in raw from position `from` on (raw is followed by kScanBlock readable bytes).
bool TabFrom(std::string_view raw, size_t from) {
  const size_t n = raw.size();
  for (size_t at = from; at < n; at += kScanBlock) {
    uint32_t hits = BlockMatches<'\t'>(raw.data() + at);
    if (n - at < kScanBlock) hits &= FirstBits(n - at);
    if (hits != 0) return true;
  }
  return false;
}

// The bytes a line from a file is scanned for (see TLineScan).
using TLineMarks = ByteSet<'\t', '\'', '"', ';', '#'>;

// The scan of a line as the file reader hands it out, from `from`, its first byte of
// TLineMarks (the reader found it): a block at a time, the padding after the
// reader's text makes reading a block past the line's end safe.
TLineScan ScanFileLine(std::string_view raw, size_t from) {
  TLineScan scan;
  const size_t n = raw.size();
  for (size_t at = from; at < n; at += kScanBlock) {
    uint32_t hits = BlockMatches(TLineMarks{}, raw.data() + at);
    if (n - at < kScanBlock) hits &= FirstBits(n - at);
    while (hits != 0) {
      const size_t i = at + static_cast<size_t>(std::countr_zero(hits));
      hits &= hits - 1;
      const char c = raw[i];
      if (c == '#') {
        scan.Hash = true;
        continue;
      }
      scan.Stop = i;
      scan.StopChar = c;
      scan.Tabs = c == '\t' || TabFrom(raw, i + 1);
      if (c == ';' && i <= static_cast<size_t>(kMaxLine)) scan.Comment = static_cast<int>(i) + 1;
      return scan;
    }
  }
  scan.Stop = n;
  if (n <= static_cast<size_t>(kMaxLine)) scan.Comment = static_cast<int>(n) + 1;
  return scan;
}

// Bookkeeping for a line just read from a file: counts, progress, listing fields.
[[gnu::always_inline]] inline void CountFileLine(Assembly& a, TSourceFile& f) {
  f.CurrentLine += 1;
  // Pass 1 shows no progress (the pass starts with nothing shown).
  if (!a.FirstPass && !ProgressShown(a, f)) ShowProgress(a, f);
  a.cursor.ListLineFlags = kLineSource;
  a.cursor.ListLineNumber = f.CurrentLine;
  a.cursor.ListLineAddress = CurrentListAddress(a);
  a.cursor.ListFileNumber = f.FileNumber;
  a.cursor.ListFileSymbolIndex = f.ObjectSymbolIndex;
}

// A line just read from a file: its bookkeeping, its scan, tabs expanded.
void TakeFileLine(Assembly& a, TSourceFile& f, std::string_view raw, size_t mark, std::string& line, TLineScan& scan) {
  CountFileLine(a, f);
  // Lines are cut at kMaxLine; a cut into the statement is reported when it is processed.
  scan = ScanFileLine(raw, mark);
  const bool tabs = scan.Tabs;
  if (!tabs && raw.size() <= static_cast<size_t>(kMaxLine)) {
    // The common line: short, without tabs. It is copied only when something changes it.
    scan.Raw = raw;
    scan.InPlace = true;
  } else {
    const bool longLine = raw.size() > static_cast<size_t>(kMaxLine) ||
                          (tabs && raw.size() * static_cast<size_t>(std::max(a.source.TabSize, 1)) > static_cast<size_t>(kMaxLine));
    a.reader.StatementCut = longLine && CutLosesStatement(raw, a.source.TabSize);
    ExpandTabsInto(raw.substr(0, std::min(raw.size(), static_cast<size_t>(kMaxLine))), a.source.TabSize, line);
  }
}

// Removes the innermost include file's SourceKinds entry. Only conditional levels can lie
// above it (any other line source would have been read instead of the file); they stay
// open, so a conditional may end in the including file.
void RemoveIncludeEntry(Assembly& a) {
  for (int32_t i = a.source.SourceKindDepth; i >= 1; --i) {
    if (a.source.SourceKinds[i] != lsIncludeFile) continue;
    for (int32_t j = i; j < a.source.SourceKindDepth; ++j) a.source.SourceKinds[j] = a.source.SourceKinds[j + 1];
    a.source.SourceKindDepth -= 1;
    return;
  }
}

// Pass 1: the facts of the lines of the file read at `depth`, whose reading ends, are kept
// for pass 2 under its file number.
void KeepLineFactsOf(Assembly& a, int32_t depth) {
  ReaderState& r = a.reader;
  std::vector<uint8_t>& read = r.FactsRead[static_cast<size_t>(depth)];
  const TSourceFile* f = a.source.SourceFiles[static_cast<size_t>(depth)];
  if (f && !read.empty() && r.KeepLineFacts) {
    if (r.FactsOfFile.size() <= f->FileNumber) r.FactsOfFile.resize(f->FileNumber + size_t{1});
    r.FactsOfFile[f->FileNumber] = {static_cast<uint32_t>(r.Facts.size()), static_cast<uint32_t>(read.size()),
                                    f->File.Loads()};
    // The first file's facts become the run's as they are, without a copy.
    if (r.Facts.empty())
      r.Facts.swap(read);
    else
      r.Facts.insert(r.Facts.end(), read.begin(), read.end());
  }
  read.clear();
}

// Pass 2: the facts of the file just opened at `depth`, when pass 1 read them from the text
// the file holds now.
void TakeLineFactsOf(Assembly& a, int32_t depth, const TSourceFile& f) {
  ReaderState& r = a.reader;
  const size_t d = static_cast<size_t>(depth);
  r.DepthFactCount[d] = 0;
  r.DepthFacts[d] = nullptr;
  if (!r.KeepLineFacts || r.FactsMixed || f.FileNumber >= r.FactsOfFile.size()) return;
  const TLineFactsSpan& span = r.FactsOfFile[f.FileNumber];
  if (span.Count == 0 || span.Loads != f.File.Loads()) return;
  r.DepthFacts[d] = r.Facts.data() + span.At;
  r.DepthFactCount[d] = span.Count;
}

void CloseIncludeFile(Assembly& a) {
  if (a.FirstPass) KeepLineFactsOf(a, a.source.IncludeDepth);
  if (TSourceFile* f = a.source.SourceFiles[a.source.IncludeDepth]) {
    f->TotalLines = f->CurrentLine;
    f->File.Close();
    if (a.FirstPass && a.options.ObjectMode) AddEofSymbol(a);
  }
  a.source.SourceFiles[a.source.IncludeDepth] = nullptr;
  a.source.IncludeDepth -= 1;
  RemoveIncludeEntry(a);
}

// A line source that reported its end without leaving the stack is dropped here, so that
// the reader always makes progress.
void DropLineSource(Assembly& a, TSourceKind kind) {
  UnwindSourceKinds(a, kind);
  if (a.source.SourceKindDepth > 0 && a.source.SourceKinds[a.source.SourceKindDepth] == kind) {
    a.source.SourceKindDepth -= 1;
    if (kind == lsMacroExpansion && a.expansion.MacroDepth > 0) a.expansion.MacroDepth -= 1;
    if (kind == lsWhileLoop && a.loops.WhileDepth > 0) a.loops.WhileDepth -= 1;
  }
}

// CurrentLineSource inlined: the innermost line source, conditional levels aside.
[[gnu::always_inline]] inline TSourceKind LineSourceHere(const Assembly& a) {
  for (int32_t i = a.source.SourceKindDepth; i > 0; --i)
    if (a.source.SourceKinds[i] != lsConditional) return a.source.SourceKinds[i];
  return a.source.SourceKinds[0];
}

[[gnu::always_inline]] inline bool IsFileSource(TSourceKind k) { return k != lsMacroExpansion && k != lsWhileLoop; }

// The next raw line from the innermost line source, `kind` (CurrentLineSource); false at the
// end of the main file. `scan` tells what a line from a file was found to hold (its Comment
// is 0 for other lines).
[[gnu::always_inline]] inline bool FetchRawLine(Assembly& a, std::string& line, TLineScan& scan, TSourceKind kind) {
  a.reader.StatementCut = false;
  scan.Comment = 0;
  for (bool first = true;; first = false) {
    const TSourceKind k = first ? kind : CurrentLineSource(a);
    if (!IsFileSource(k)) {
      const int32_t depth = a.source.SourceKindDepth;
      const bool got = k == lsMacroExpansion ? NextMacroLine(a, line) : NextLoopLine(a, line);
      if (got) {
        if (line.size() > static_cast<size_t>(kMaxLine)) line.resize(kMaxLine);
        return true;
      }
      if (a.source.SourceKindDepth >= depth) DropLineSource(a, k);
      continue;
    }
    std::string_view raw;
    size_t mark = 0;
    if (a.source.IncludeDepth > 0) {
      TSourceFile* f = a.source.SourceFiles[a.source.IncludeDepth];
      if (f && f->File.ReadLineMarked(TLineMarks{}, raw, mark)) {
        TakeFileLine(a, *f, raw, mark, line, scan);
        return true;
      }
      CloseIncludeFile(a);
      continue;
    }
    TSourceFile* main = a.source.SourceFiles[0];
    if (main && main->File.ReadLineMarked(TLineMarks{}, raw, mark)) {
      TakeFileLine(a, *main, raw, mark, line, scan);
      return true;
    }
    if (main) main->TotalLines = main->CurrentLine;
    return false;
  }
}

bool IsIdentifierStart(char c) { return IsLabelStart(c); }

// The directory part of a path, with its separator; empty when there is none.
std::string DirectoryOf(std::string_view path) {
  size_t slash = path.find_last_of("/\\:");
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// Whether `path` names an existing file; `resolved` is then the path it opens under and
// `identity` what it is.
bool Exists(Assembly& a, const std::string& path, std::string& resolved, FileIdentity& identity) {
  resolved = a.source.Identifier.Resolve(path);
  if (resolved.empty()) return false;
  identity = a.source.Identifier.Identify(resolved);
  return true;
}

// Whether a name has a directory part (a '/', '\\' or ':').
bool HasDirectoryPart(std::string_view name) {
  for (const char c : name)
    if (c == '/' || c == '\\' || c == ':') return true;
  return false;
}

// The directory of the main source file (DirectoryOf its name as opened), worked out once
// for each name it has.
const std::string& MainSourceDirectory(Assembly& a) {
  SourceState& s = a.source;
  const TSourceFile* main = s.SourceFiles[0];
  const std::string_view source = main ? std::string_view(main->OpenName) : std::string_view(a.options.SourceFileName);
  if (!s.MainDirectoryKnown || s.MainDirectorySource != source) {
    s.MainDirectorySource.assign(source);
    s.MainDirectory = DirectoryOf(source);
    s.MainDirectoryKnown = true;
  }
  return s.MainDirectory;
}

// The main source's directory, then the program's.
bool SearchBesideSources(Assembly& a, const std::string& name, std::string& found, std::string& resolved,
                         FileIdentity& identity) {
  const std::string& mainDirectory = MainSourceDirectory(a);
  if (!mainDirectory.empty()) {
    std::string beside = mainDirectory + name;
    if (Exists(a, beside, resolved, identity)) {
      found = std::move(beside);
      return true;
    }
  }
  std::string beside = a.source.Identifier.ProgramDirectory() + name;
  if (Exists(a, beside, resolved, identity)) {
    found = std::move(beside);
    return true;
  }
  return false;
}

// Finds an include file: as written (a name with a directory only there), then beside the
// main source, then beside the program; a relative name not found there is looked for in
// each directory named with /i, in command-line order. The found path replaces the name;
// `resolved` is the path it opens under (left empty when that is the found path itself),
// `identity` what it is. `openPath` is set when a
// shorter path than `resolved` opens the same file: the name's component as found, from
// the working directory.
bool SearchInclude(Assembly& a, const std::string& name, std::string& found, std::string& resolved,
                   FileIdentity& identity, std::string& openPath) {
  const bool hasDirectory = HasDirectoryPart(name);
  if (Exists(a, name, resolved, identity)) {
    // A bare name found in the current directory: both paths from there (the resolved
    // one is the name's single component as found on disk). The identity taken of that
    // component is the one of the longer path when the directory is known absolutely.
    if (!hasDirectory) {
      const std::string& here = a.source.Identifier.WorkingDirectory();
      found.reserve(here.size() + name.size());
      found.assign(here).append(name);
      openPath = resolved;
      // Found as written (the common case): the resolved path is the found one, left empty.
      if (resolved == name)
        resolved.clear();
      else
        resolved.insert(0, here);
      if (here.empty() || here.front() != '/') identity = a.source.Identifier.Identify(resolved.empty() ? found : resolved);
    }
    return true;
  }
  if (!hasDirectory && SearchBesideSources(a, name, found, resolved, identity)) return true;
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  for (const std::string& directory : a.options.IncludeDirectories) {
    if (Exists(a, directory + name, resolved, identity)) {
      found = directory + name;
      return true;
    }
  }
  return false;
}

inline bool StartsAssignmentOperator(std::string_view text, size_t i, int& length) {
  const char c = text[i];
  // Letters, digits, '_' and the rest at or above '@' other than '^' and '|' start none.
  if ((c >= '@' && c != '^' && c != '|') || (c >= '0' && c <= '9')) return false;
  if (c == '=') {
    length = 1;
    return true;
  }
  const char next = i + 1 < text.size() ? text[i + 1] : '\0';
  if ((c == '+' || c == '-') && next == c) {
    length = 2;
    return true;
  }
  if (next == '=' && (c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == '&' ||
                      c == '|' || c == '^')) {
    length = 2;
    return true;
  }
  if ((c == '<' || c == '>') && next == c && i + 2 < text.size() && text[i + 2] == '=') {
    length = 3;
    return true;
  }
  return false;
}

}  // namespace

// ---- Line preparation ----

void ExpandTabsInto(std::string_view line, int tabSize, std::string& out) {
  if (tabSize < 1) tabSize = 1;
  const size_t max = static_cast<size_t>(kMaxLine);
  const size_t tab = line.find('\t');
  out.assign(line.substr(0, std::min({tab, line.size(), max})));
  if (tab == std::string_view::npos) return;
  for (size_t i = tab; i < line.size() && out.size() < max; ++i) {
    const char c = line[i];
    if (c != '\t') {
      out.push_back(c);
      continue;
    }
    const int p = static_cast<int>(out.size()) + 1;  // 1-based column of the tab
    const size_t blanks = static_cast<size_t>(tabSize - (p - 1) % tabSize);
    out.append(std::min(blanks, max - out.size()), ' ');
  }
}

std::string ExpandTabs(std::string_view line, int tabSize) {
  std::string out;
  ExpandTabsInto(line, tabSize, out);
  return out;
}

int FindCommentStart(std::string_view line) {
  const size_t n = line.size();
  if (n == 0) return 1;
  // Most lines hold no quote before their first ';' (or none at all): that ';' starts the
  // comment, found without a test per character.
  auto find = [&line](char c, size_t end) {
    const void* p = std::memchr(line.data(), c, end);
    return p ? static_cast<size_t>(static_cast<const char*>(p) - line.data()) : end;
  };
  const size_t semicolon = find(';', n);
  const size_t quote = std::min(find('\'', semicolon), find('"', semicolon));
  if (quote >= semicolon) return static_cast<int>(semicolon) + 1;
  size_t i = quote;  // 0-based
  while (i < n) {
    const char c = line[i];
    if (c != ';' && c != '\'' && c != '"') {
      ++i;
      continue;
    }
    if (c == ';') return static_cast<int>(i) + 1;
    // The string ends at the next equal quote that no single backslash escapes.
    size_t j = i + 1;
    while (j < n) {
      if (line[j] == c) {
        const bool escaped = j - 1 > i && line[j - 1] == '\\' && !(j - 2 > i && line[j - 2] == '\\');
        if (!escaped) break;
      }
      ++j;
    }
    i = j + 1;
  }
  return static_cast<int>(n) + 1;
}

int UpperToComment(std::string& line) {
  // Most lines hold no quote before their comment: one walk upper-cases the statement and
  // finds the ';'. At the first quote the general rules take the rest of the line.
  char* const text = line.data();
  const size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    const char ch = text[i];
    if (ch == ';') return static_cast<int>(i) + 1;
    if (ch == '\'' || ch == '"') {
      const int c = FindCommentStart(line);
      UpperOutsideQuotesFrom(line, static_cast<int>(i) + 1, c);
      return c;
    }
    text[i] = UpperChar(ch);
  }
  return static_cast<int>(n) + 1;
}

bool FirstWordIs(std::string_view text, std::string_view word) {
  return SameNoCase(FirstWord(text), word);
}

namespace {

// Prepares the line just fetched into `line`: the line as listed in `line`, the code in
// `statement`. `from`, when fromKnown, is what SubstitutionStart said of the statement.
[[gnu::always_inline]] inline void PrepareFetchedLine(Assembly& a, std::string& line, std::string& statement, const TLineScan& scan,
                        size_t from, bool fromKnown) {
  // A line from a file with no '#' before its comment, read where no #DEFINE and no macro
  // parameter can replace a piece of it, is its own listed copy: the statement is the
  // line before the comment without the blanks that end it.
  const bool unchanged = scan.Comment != 0 && !scan.Hash && !a.macros.DeliveredLine && a.defines.Table.empty() &&
                         a.expansion.MacroDepth <= 0;
  int c = scan.Comment;  // 1-based
  if (c == 0) {
    c = a.options.CaseSensitive ? FindCommentStart(line) : UpperToComment(line);
  } else if (!a.options.CaseSensitive) {
    // No quote before the comment: all of the statement is upper-cased.
    char* const text = line.data();
    for (int i = 0; i < c - 1; ++i) text[i] = UpperChar(text[i]);
  }

  if (unchanged) {
    size_t end = static_cast<size_t>(c - 1);
    while (end > 0 && IsBlank(line[end - 1])) --end;
    statement.clear();
    statement.append(line.data(), end);
    return;
  }

  statement.clear();
  statement.append(line, 0, static_cast<size_t>(c - 1));

  // The listed copy of the code: the comment pulled back toward the column where it started.
  auto takeListed = [&](std::string& listed) {
    int comment = static_cast<int>(listed.size()) + 1;  // 1-based
    listed.append(line, static_cast<size_t>(c - 1));
    while (comment > c && comment >= 3 && listed[comment - 2] == ' ' && listed[comment - 3] == ' ') {
      listed.erase(static_cast<size_t>(comment - 2), 1);
      comment -= 1;
    }
    if (listed.size() > static_cast<size_t>(kMaxLine)) listed.resize(kMaxLine);
    line = std::move(listed);
  };

  // A macro body line that only its own parameters change takes the short way. Its listed
  // copy is made only for a listing (it can report no error of its own then).
  if (a.macros.DeliveredLine) {
    const bool listedWanted = !a.FirstPass && a.options.ListFileWanted && !a.loops.CollectingWhile;
    std::string listed;
    const TBodyLineResult r = SubstituteBodyLine(a, statement, listedWanted ? &listed : nullptr);
    if (r != TBodyLineResult::kFullPath) {
      while (!statement.empty() && IsBlank(statement.back())) statement.pop_back();
      if (r == TBodyLineResult::kChanged && listedWanted) takeListed(listed);
      return;
    }
  }

  // When no piece of it can be substituted, the statement is the line before its comment,
  // and the listed copy is the line itself.
  // A comment the reader's scan found has every '#' before it counted in scan.Hash.
  const bool hashFree = scan.Comment != 0 && !scan.Hash;
  if (!fromKnown) from = SubstitutionStart(a, statement, hashFree);  // the first piece that may change
  if (from == std::string_view::npos) {
    while (!statement.empty() && IsBlank(statement.back())) statement.pop_back();
    return;
  }

  // Only a first word starting with '#', 'D', 'I' or 'U' can be one of these directives.
  size_t lead = 0;
  while (lead + 8 <= statement.size() && std::memcmp(statement.data() + lead, "        ", 8) == 0) lead += 8;
  while (lead < statement.size() && statement[lead] == ' ') ++lead;
  bool maybeDirective = false;
  if (lead < statement.size()) {
    switch (statement[lead]) {
      case '#': case 'D': case 'I': case 'U': case 'd': case 'i': case 'u': case '\t':
        maybeDirective = true;
        break;
      default:
        break;
    }
  }
  std::string_view rest;
  const std::string_view first = maybeDirective ? FirstWord(statement, &rest) : std::string_view();
  const bool ifdefLine = maybeDirective && IsAnyOf(first, {"IFDEF", "#IFDEF", "IFNDEF", "#IFNDEF"});
  const bool defineLine =
      maybeDirective && !ifdefLine && IsAnyOf(first, {"UNDEFINE", "#UNDEFINE", "DEFINE", "#DEFINE"});

  if (ifdefLine) {
    // The tested name keeps its own text unless it is a parameter of the running macro.
    if (IsCurrentParameter(a, FirstWord(rest))) SubstituteStatement(a, statement, kMaxLine + 1, true, from);
  } else if (defineLine) {
    SubstituteStatement(a, statement, kMaxLine, false, from);
  } else if (!a.macros.DefiningMacro) {
    SubstituteStatement(a, statement, kMaxLine + 1, true, from);
  }
  while (!statement.empty() && IsBlank(statement.back())) statement.pop_back();

  if (!a.FirstPass && !ifdefLine && !defineLine && !a.macros.DefiningMacro && !a.loops.CollectingWhile) {
    // The listed copy shows macro parameters replaced.
    const int limit = c < kMaxLine ? c : kMaxLine;
    const std::string_view code = std::string_view(line).substr(0, static_cast<size_t>(c - 1));
    // The listed copy replaces macro parameters only: outside an expansion, with no '#v',
    // it is the code as it stands, and the line is its own listed copy.
    const bool asRead = a.expansion.MacroDepth <= 0 && (hashFree || code.find('#') == std::string_view::npos);
    if (asRead && line.size() <= static_cast<size_t>(kMaxLine)) return;
    std::string listed = asRead ? Cut(code, kMaxLine) : SubstituteText(a, code, limit, true);
    takeListed(listed);
  }
}

}  // namespace

namespace {

// A line seen in its file's text (InPlace) some piece of whose statement, from `from` on,
// may be substituted: copied and prepared the full way.
void PrepareCopiedLine(Assembly& a, TSourceLine& source, const TLineScan& scan, size_t from, bool fromKnown) {
  source.LineText.clear();
  source.LineText.append(scan.Raw);
  PrepareFetchedLine(a, source.LineText, source.StatementText, scan, from, fromKnown);
  source.Line = source.LineText;
  source.Statement = source.StatementText;
}

// A line seen in its file's text whose statement `code` (the part before its comment, with
// no '#') has a piece from `from` on that may be substituted: the statement substituted on
// the way when SubstitutionStart took the short way (outside a macro definition, which
// keeps its lines as they are; the line is then its own listed copy), else the line copied
// and prepared the full way.
[[gnu::always_inline]] inline void PrepareSubstitutedLine(Assembly& a, TSourceLine& source, const TLineScan& scan,
                                                         std::string_view code, size_t from) {
  if (!a.macros.DefiningMacro && TakePreparedStatement(a, code, source.StatementText)) {
    source.Line = scan.Raw;
    source.Statement = source.StatementText;
    return;
  }
  PrepareCopiedLine(a, source, scan, from, true);
}

// A line fetched into source.LineText (or, InPlace, seen in its file's text) made ready.
[[gnu::always_inline]] inline void PrepareSourceLine(Assembly& a, TSourceLine& source, const TLineScan& scan) {
  // A line from a file none of whose pieces can be substituted is seen where it was read:
  // the statement is the line before its comment without the blanks that end it. What
  // SubstitutionStart said is kept for the full path otherwise.
  if (scan.InPlace) {
    size_t from = 0;
    bool fromKnown = false;
    if (scan.Comment != 0 && !a.macros.DeliveredLine && a.options.CaseSensitive) {
      const std::string_view code = scan.Raw.substr(0, static_cast<size_t>(scan.Comment - 1));
      from = !scan.Hash && a.defines.Table.empty() && a.expansion.MacroDepth <= 0 ? std::string_view::npos
                                                                                   : SubstitutionStart(a, code, !scan.Hash);
      fromKnown = true;
      if (from == std::string_view::npos) {
        size_t end = code.size();
        while (end > 0 && IsBlank(code[end - 1])) --end;
        source.Line = scan.Raw;
        source.Statement = code.substr(0, end);
        return;
      }
      PrepareSubstitutedLine(a, source, scan, code, from);
      return;
    }
    PrepareCopiedLine(a, source, scan, from, fromKnown);
    return;
  }
  PrepareFetchedLine(a, source.LineText, source.StatementText, scan, 0, false);
  source.Line = source.LineText;
  source.Statement = source.StatementText;
}

// A file line that the quick read does not take: scanned again and prepared the full way.
[[gnu::noinline]] void ReadOtherFileLine(Assembly& a, TSourceFile& f, std::string_view raw, size_t mark,
                                         TSourceLine& source) {
  TLineScan scan;
  TakeFileLine(a, f, raw, mark, source.LineText, scan);
  PrepareSourceLine(a, source, scan);
}

// A line fetched from the innermost line source, `kind`, and prepared the full way.
[[gnu::noinline]] void ReadFetchedLine(Assembly& a, TSourceLine& source, TSourceKind kind) {
  TLineScan scan;
  if (!FetchRawLine(a, source.LineText, scan, kind)) {
    source.LineText.clear();
    source.StatementText.clear();
    source.Line = source.Statement = std::string_view();
    a.source.SourceExhausted = true;
    return;
  }
  PrepareSourceLine(a, source, scan);
}

// Any other line: from a macro expansion or a loop (the innermost line source, `kind`), or
// the first after a file's end.
[[gnu::noinline]] void ReadOtherLine(Assembly& a, TSourceLine& source, TSourceKind kind) {
  if (kind == lsMacroExpansion) {
    if (TakeBodyLine(a, source)) return;
    // An expansion that has given its last line ends here, and the next line is read from
    // the source it was called in, as the full path would go on.
    if (EndFinishedExpansion(a)) {
      ReadSourceLine(a, source);
      return;
    }
  }
  ReadFetchedLine(a, source, kind);
}

// ReadSourceLine itself, inlined into the line loop.
[[gnu::always_inline]] inline void ReadSourceLineHere(Assembly& a, TSourceLine& source) {
  // The common line first: read from a file where nothing substitutes and the case is kept,
  // short, without a tab, and without a quote or '#' before its comment. It is its own listed
  // copy, and its statement is the part before the comment without the blanks that end it,
  // as the full path below makes them.
  source.Fact = 0;
  source.FactLine = 0;
  const TSourceKind kind = LineSourceHere(a);
  if (IsFileSource(kind) && !a.macros.DeliveredLine && a.options.CaseSensitive) {
    TSourceFile* f = a.source.SourceFiles[a.source.IncludeDepth];
    std::string_view raw;
    size_t mark = 0;
    if (f && f->File.ReadLineMarked(TLineMarks{}, raw, mark)) {
      a.reader.StatementCut = false;
      if (raw.size() <= static_cast<size_t>(kMaxLine) &&
          (mark == raw.size() || (raw[mark] == ';' && !TabFrom(raw, mark + 1)))) {
        CountFileLine(a, *f);
        if (!a.defines.Table.empty() || a.expansion.MacroDepth > 0) {
          // A #DEFINE or a macro parameter may name a piece of the statement.
          const size_t from = SubstituteReadStatement(a, raw.substr(0, mark), source.Substituted);
          if (from != std::string_view::npos) {
            // Substituted on the way, as PrepareSourceLine takes it.
            if (source.Substituted.Taken) {
              source.Line = raw;
              source.Statement = source.Substituted.Statement;
              return;
            }
            // The scan TakeFileLine makes of this line, copied and prepared the full way.
            TLineScan scan;
            scan.Stop = mark;
            scan.StopChar = mark == raw.size() ? '\0' : ';';
            scan.Comment = static_cast<int>(mark) + 1;
            scan.Raw = raw;
            scan.InPlace = true;
            PrepareCopiedLine(a, source, scan, from, true);
            return;
          }
        }
        // No tab in the line: only spaces end the statement.
        size_t end = mark;
        while (end > 0 && raw[end - 1] == ' ') --end;
        source.Line = raw;
        source.Statement = raw.substr(0, end);
        // The statement is the file's text: its fact, found in pass 1 or to be found now.
        const size_t depth = static_cast<size_t>(a.source.IncludeDepth);
        if (a.FirstPass) {
          if (a.reader.KeepLineFacts) source.FactLine = f->CurrentLine;
        } else if (f->CurrentLine <= a.reader.DepthFactCount[depth]) {
          source.Fact = a.reader.DepthFacts[depth][f->CurrentLine - 1];
        }
        return;
      }
      ReadOtherFileLine(a, *f, raw, mark, source);
      return;
    }
    // The end of the file: the full path closes it and goes on with the next source.
  }
  ReadOtherLine(a, source, kind);
}

}  // namespace

void ReadSourceLine(Assembly& a, TSourceLine& source) { ReadSourceLineHere(a, source); }

void ReadSourceLine(Assembly& a, std::string& line, std::string& statement) {
  TSourceLine source;
  source.LineText.swap(line);
  source.StatementText.swap(statement);
  ReadSourceLine(a, source);
  // Views into the file's text are copied.
  if (source.Line.data() != source.LineText.data()) source.LineText.assign(source.Line);
  if (source.Statement.data() != source.StatementText.data()) source.StatementText.assign(source.Statement);
  line.swap(source.LineText);
  statement.swap(source.StatementText);
}

// ---- Statement parsing ----

namespace {

// The index of the first character at or after i that is not a blank. Statements are
// mostly spaced with runs of spaces: eight characters are tested at once, the first that
// is not a space found from the bits that differ; a tab is passed one by one.
[[gnu::always_inline]] inline size_t SkipBlanks(std::string_view text, size_t i) {
  constexpr uint64_t kEightSpaces = 0x2020202020202020ULL;
  const size_t n = text.size();
  while (i + 8 <= n) {
    uint64_t eight;
    std::memcpy(&eight, text.data() + i, sizeof eight);
    const uint64_t differ = eight ^ kEightSpaces;
    if (differ != 0) {
      if constexpr (std::endian::native == std::endian::little)
        i += static_cast<size_t>(std::countr_zero(differ)) / 8;
      else
        i += static_cast<size_t>(std::countl_zero(differ)) / 8;
      if (text[i] != '\t') return i;
      break;
    }
    i += 8;
  }
  while (i < n && IsBlank(text[i])) ++i;
  return i;
}

// The same for an operand field, in a text of eight characters or more: the field's first
// eight characters (or the text's last eight, shifted so that the field starts the word)
// are compared at once, without a branch on the field's length, which varies from line
// to line. A tab, and more than seven blanks, take the walk above.
[[gnu::always_inline]] inline size_t SkipBlanksInField(std::string_view text, size_t from) {
  const size_t n = text.size();
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 8 && from < n) {
      constexpr uint64_t kEightSpaces = 0x2020202020202020ULL;
      // 0 for a field of eight characters or more; a shorter one is read from n - 8 and
      // its bytes shifted down, the zero bytes above it ending the blanks.
      const size_t shortBy = 8 - std::min<size_t>(n - from, 8);
      uint64_t eight;
      std::memcpy(&eight, text.data() + (from - shortBy), sizeof eight);
      eight >>= shortBy * 8;
      const uint64_t differ = eight ^ kEightSpaces;
      if (differ != 0) {
        const size_t i = from + static_cast<size_t>(std::countr_zero(differ)) / 8;  // at most n
        if (i >= n || text[i] != '\t') return i;
      }
    }
  }
  return SkipBlanks(text, from);
}

// The operands after a mnemonic that ends at `end`: the rest of the text without its
// blanks at either end.
[[gnu::always_inline]] inline std::string_view OperandsAfter(std::string_view text, size_t end) {
  const size_t begin = SkipBlanksInField(text, end);
  size_t last = text.size();
  while (last > begin && IsBlank(text[last - 1])) --last;
  return std::string_view(text.data() + begin, last - begin);
}

// The operands after a mnemonic: rest without its blanks at either end.
[[gnu::always_inline]] inline std::string_view TrimmedRest(std::string_view rest) {
  rest.remove_prefix(SkipBlanks(rest, 0));
  while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  return rest;
}

// A token as the statement parser takes it: its characters are [Begin, End) of the text,
// counted from 0; Begin is the end of the text for tkEnd.
struct TTokenSpan {
  TTokenKind Kind = tkEnd;
  size_t Begin = 0;
  size_t End = 0;
};

// The scanner itself, inlined into the statement parser: a token returned from a call is
// stored piecewise and read back whole, which stalls on every statement. The blanks from
// `from` on are skipped. For a name, head receives its first characters upper-cased and
// packed as the reserved words keep theirs.
[[gnu::always_inline]] inline TTokenSpan ScanTokenHere(std::string_view text, size_t from, uint64_t& head) {
  const size_t n = text.size();
  TTokenSpan t;
  const size_t begin = SkipBlanks(text, from);
  t.Begin = t.End = begin;
  if (begin >= n) return t;
  // No character that starts a name starts an assignment operator: names are tried first.
  if (!IsIdentifierStart(text[begin])) {
    int length = 0;
    if (StartsAssignmentOperator(text, begin, length)) {
      t.Kind = tkOperator;
      t.End = begin + static_cast<size_t>(length);
      return t;
    }
    t.Kind = tkIllegal;
    t.End = begin + 1;
    return t;
  }
  const unsigned char* chars = reinterpret_cast<const unsigned char*>(text.data());
  static_assert(ReservedWordState::kHeadChars == 8, "the head is packed eight characters at most");
  uint64_t packed = kFoldedLabelChars.Folded[chars[begin]];
  size_t e = begin + 1;
  if (begin + 8 <= n) {
    // The whole head lies within the text: its eight characters are folded at once, and
    // the first that is no name's (folded to 0) ends the name, found without a branch
    // per character (a name's length varies from line to line and defeats prediction).
    const unsigned char* c = chars + begin;
    const uint8_t* folded = kFoldedLabelChars.Folded;
    const uint64_t eight = uint64_t{folded[c[0]]} | uint64_t{folded[c[1]]} << 8 | uint64_t{folded[c[2]]} << 16 |
                           uint64_t{folded[c[3]]} << 24 | uint64_t{folded[c[4]]} << 32 |
                           uint64_t{folded[c[5]]} << 40 | uint64_t{folded[c[6]]} << 48 |
                           uint64_t{folded[c[7]]} << 56;
    // The lowest 0 byte sets the lowest bit here (a borrow reaches only the bytes above it).
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const uint64_t zeros = (eight - kOnes) & ~eight & kHighs;
    if (zeros != 0) {
      const unsigned bits = static_cast<unsigned>(std::countr_zero(zeros)) & ~7u;  // 8 per character, 8..56
      packed = eight & ((uint64_t{1} << bits) - 1);
      e = begin + bits / 8;
      goto packedName;
    }
    packed = eight;
    e = begin + 8;
  } else {
    unsigned shift = 8;
    for (; e < n; ++e, shift += 8) {
      const uint64_t folded = kFoldedLabelChars.Folded[chars[e]];
      if (folded == 0) goto packedName;
      packed |= folded << shift;
    }
  }
  while (e < n && kFoldedLabelChars.Folded[chars[e]] != 0) ++e;
packedName:
  head = packed;
  t.Kind = tkIdentifier;
  t.End = e;
  return t;
}

// The characters [begin, end) of text, taken without the bounds checks of substr (the
// scanner's positions lie within the text).
[[gnu::always_inline]] inline std::string_view Piece(std::string_view text, size_t begin, size_t end) {
  return std::string_view(text.data() + begin, end - begin);
}

// Whether a word (its head packed by the scanner) may name a macro: false when no macro
// name has its slot number, and the macro table is not asked.
[[gnu::always_inline]] inline bool MayNameMacro(const Assembly& a, uint64_t head, size_t length) {
  if (a.macros.Table.empty()) return false;
  const size_t bit = ReservedWordSlot(head, std::min(length, static_cast<size_t>(kMaxName))) % kMacroNameBits;
  return (a.macros.NameBits[bit / 64] >> (bit % 64) & 1) != 0;
}

// A macro call when word names a macro (fills st); kept out of line, away from the
// instructions' path.
[[gnu::noinline]] bool ClassifyMacroCall(Assembly& a, std::string_view word, std::string_view rest, bool column1,
                                         TStatement& st) {
  st.Macro = FindMacro(a, word.substr(0, std::min(word.size(), static_cast<size_t>(kMaxName))));
  if (!st.Macro) return false;
  if (column1) ReportWarning(a, TWarning::w206MacroCallInColumn1, word);
  st.Kind = stMacroCall;
  st.Mnemonic = CutView(word, kMaxName);
  st.Operands = CutView(TrimmedRest(rest), kMaxLine);
  return true;
}

// ---- Line facts ----
//
// A line fact is one byte: 0 for none; else the statement is, when kFactLabelFirst is set, a
// label in column 1 (shorter than kMaxName, not a reserved word, named by no macro, with
// an optional ':') and then, when the row bits are not 0, the mnemonic; without it the
// mnemonic comes first, after column 1. The row bits are the instruction's row (up to
// kFactOpcodeRows) or kFactOpcodeRows plus the pseudo-instruction's row. The mnemonic is
// its row's name as written, followed by its operands (or by nothing, for a row without
// them), and the parse reported nothing. All of that follows from the statement's text
// and, for the words, from the instruction tables and the extended mode: with the same
// text and the same tables, and no macro to name the label, the parse finds it again.
inline constexpr uint8_t kFactLabelFirst = 0x80;
inline constexpr uint8_t kFactRow = 0x7F;
inline constexpr unsigned kFactOpcodeRows = InstructionSetState::kMaxRows;
static_assert(kFactOpcodeRows < kFactRow, "the row bits hold every instruction row and some pseudo rows");

// Classifies the name token (its head packed by the scanner) as an instruction, a
// pseudo-instruction, a directive or a macro call and fills st; false when it is none of
// them. One lookup gives the word's rows in every table; an instruction wins over a
// pseudo-instruction, which wins over a directive, which wins over a macro. factRow is set
// to the row bits of the word's line fact, 0 when it can have none.
template <bool Facts>
[[gnu::always_inline]] inline bool ClassifyMnemonic(Assembly& a, std::string_view statement, const TTokenSpan& token,
                                                    uint64_t head, TStatement& st, unsigned& factRow) {
  const std::string_view word = Piece(statement, token.Begin, token.End);
  const std::string_view rest = Piece(statement, token.End, statement.size());
  const bool column1 = token.Begin == 0 && a.listing.FixedFormat;
  bool separate = false, required = false;
  int row = 0;
  const TReservedWord* reserved = FindPackedReservedWord(a.reserved, word, head);
  if (reserved && reserved->Opcode != 0 && (!reserved->ExtendedOnly || a.target.ExtendedMode == 1)) {
    row = reserved->Opcode;
    if (column1) ReportWarning(a, TWarning::w203OpcodeInColumn1, word);
    const uint8_t form = reserved->OpcodeForm;  // the row's, without a second table read
    st.Kind = stInstruction;
    separate = form != 1;
    required = form == 0;
    if constexpr (Facts)
      factRow = !reserved->ExtendedOnly && static_cast<unsigned>(row) <= kFactOpcodeRows ? static_cast<unsigned>(row) : 0;
  } else if (reserved && reserved->Pseudo != 0) {
    row = reserved->Pseudo;
    if (column1) ReportWarning(a, TWarning::w204PseudoInColumn1, word);
    st.Kind = stPseudo;
    separate = required = a.isa.Pseudos[row - 1].HasOperand;
    if constexpr (Facts)
      factRow = static_cast<unsigned>(row) <= kFactRow - kFactOpcodeRows ? kFactOpcodeRows + static_cast<unsigned>(row) : 0;
  } else if (reserved && reserved->Directive != 0) {
    row = reserved->Directive;
    if (column1 && word.front() != '#') ReportWarning(a, TWarning::w205DirectiveInColumn1, word);
    const uint8_t form = DirectiveRow(row).OperandForm;
    st.Kind = stDirective;
    separate = form != 1;
    required = form == 0;
  } else {
    return MayNameMacro(a, head, word.size()) && ClassifyMacroCall(a, word, rest, column1, st);
  }
  st.Index = row;
  st.Mnemonic = CutView(word, kMaxName);
  if (separate) {
    st.Operands = CutView(OperandsAfter(statement, token.End), kMaxLine);
    if (st.Operands.empty() && required) {
      ReportError(a, TError::e128MissingArgument);
      st.Ok = false;
      if constexpr (Facts) factRow = 0;
    }
  } else if (!TrimmedRest(rest).empty()) {
    ReportWarning(a, TWarning::w211ExtraneousArguments);
    if constexpr (Facts) factRow = 0;
  }
  return true;
}

// The statement parser, inlined into the dispatcher: st (as constructed) is filled, and
// with Facts, `fact` is what a line fact of the statement would be (0 when it can have none).
template <bool Facts>
[[gnu::always_inline]] inline void ParseStatementInto(Assembly& a, std::string_view statement, TStatement& st,
                                                      unsigned& fact) {
  fact = 0;
  uint64_t head = 0;
  TTokenSpan t = ScanTokenHere(statement, 0, head);
  if (t.Kind == tkIllegal) {
    ReportError(a, TError::e108IllegalCharacter, Piece(statement, t.Begin, t.End));
    st.Ok = false;
    return;
  }
  if (t.Kind == tkOperator) {
    ReportError(a, TError::e111MissingSymbol);
    st.Ok = false;
    return;
  }
  if (t.Kind == tkEnd) return;
  unsigned row = 0;
  if (ClassifyMnemonic<Facts>(a, statement, t, head, st, row)) {
    if constexpr (Facts)
      if (t.Begin != 0) fact = row;  // column 1 may be warned about
    return;
  }

  // Not a mnemonic: the label.
  const std::string_view label = Piece(statement, t.Begin, t.End);
  if (t.Begin != 0 && a.listing.FixedFormat) ReportWarning(a, TWarning::w207LabelAfterColumn1, label);
  if (label.size() > static_cast<size_t>(kMaxName)) ReportWarning(a, TWarning::w208LabelTruncated, label);
  const bool labelFact = t.Begin == 0 && label.size() < static_cast<size_t>(kMaxName);
  st.Label = CutView(label, kMaxName);
  size_t next = t.End;
  if (next < statement.size() && statement[next] == ':') ++next;

  t = ScanTokenHere(statement, next, head);
  if (t.Kind == tkIllegal) {
    if (AssemblyActive(a)) {
      ReportError(a, TError::e108IllegalCharacter, Piece(statement, t.Begin, t.End));
      st.Ok = false;
    }
    return;
  }
  if (t.Kind == tkEnd) {
    if constexpr (Facts)
      if (labelFact && next == statement.size()) fact = kFactLabelFirst;
    return;
  }
  if (t.Kind == tkOperator) {
    st.Mnemonic = Piece(statement, t.Begin, t.End);
    st.Kind = stAssignment;
    if (st.Mnemonic != "++" && st.Mnemonic != "--") {
      st.Operands = CutView(TrimmedRest(Piece(statement, t.End, statement.size())), kMaxLine);
      if (st.Operands.empty()) {
        ReportError(a, TError::e128MissingArgument);
        st.Ok = false;
      }
    }
    return;
  }
  if (!ClassifyMnemonic<Facts>(a, statement, t, head, st, row)) {
    ReportError(a, TError::e122IllegalOpcode, Piece(statement, t.Begin, t.End));
    st.Ok = false;
  } else if (Facts && labelFact && row != 0) {
    fact = kFactLabelFirst | row;
  }
}

// The tables or the mode of a fact differ from those of the facts before it: the first
// fact sets them, any other leaves every fact unused. False when the fact is not to be kept.
[[gnu::noinline]] bool NoteFactsContext(Assembly& a) {
  ReaderState& r = a.reader;
  if (r.FactsExtendedMode != ReaderState::kNoFactsMode) {
    r.FactsMixed = true;
    return false;
  }
  r.FactsOpcodes = a.isa.Opcodes;
  r.FactsExtendedMode = a.target.ExtendedMode;
  return true;
}

// Facts of lines without one before the line `line` (from 1) of a file.
[[gnu::noinline]] void PadFacts(std::vector<uint8_t>& read, uint32_t line) { read.resize(line - 1); }

// Whether the tables and the mode are those of the facts (the pseudo-instruction table is
// installed with the instruction table, the one of its core).
[[gnu::always_inline]] inline bool InFactsContext(const Assembly& a) {
  return a.reader.FactsOpcodes == a.isa.Opcodes && a.reader.FactsExtendedMode == a.target.ExtendedMode;
}

// Pass 1: keeps the fact found of the statement of line `line` (from 1) just read from the
// file at the current include depth (the text of the line before its comment).
[[gnu::always_inline]] inline void KeepLineFact(Assembly& a, unsigned fact, uint32_t line) {
  if (!InFactsContext(a) && !NoteFactsContext(a)) return;
  std::vector<uint8_t>& read = a.reader.FactsRead[static_cast<size_t>(a.source.IncludeDepth)];
  if (read.size() + 1 != line) PadFacts(read, line);
  read.push_back(static_cast<uint8_t>(fact));
}

// Pass 2: the parse of a statement (the text of its file line before the comment) from
// the fact pass 1 found of it, when the tables and the mode are pass 1's and no macro can
// name its label: st as ParseStatementHere makes it. False when the fact cannot be used.
[[gnu::always_inline]] inline bool ParseByFact(const Assembly& a, std::string_view statement, uint8_t fact,
                                               TStatement& st) {
  if (!InFactsContext(a)) return false;
  size_t at = 0;
  if ((fact & kFactLabelFirst) != 0) {
    if (!a.macros.Table.empty()) return false;
    uint64_t head = 0;
    const TTokenSpan t = ScanTokenHere(statement, 0, head);
    st.Label = Piece(statement, 0, t.End);
    at = t.End;
    if (at < statement.size() && statement[at] == ':') ++at;
    if ((fact & kFactRow) == 0) return true;
    at = SkipBlanks(statement, at);
  } else {
    at = SkipBlanks(statement, 0);
  }
  const unsigned row = fact & kFactRow;
  std::string_view name;
  bool separate = false;
  if (row <= kFactOpcodeRows) {
    if (static_cast<int>(row) > a.isa.OpcodeCount) return false;
    const TOpcodeInfo& info = a.isa.Opcodes[row - 1];
    name = info.Name;
    separate = info.OperandForm != kOperandsNone;
    st.Kind = stInstruction;
    st.Index = static_cast<int>(row);
  } else {
    const int pseudo = static_cast<int>(row - kFactOpcodeRows);
    if (pseudo > a.isa.PseudoCount) return false;
    const TPseudoInfo& info = a.isa.Pseudos[pseudo - 1];
    name = info.Name;
    separate = info.HasOperand;
    st.Kind = stPseudo;
    st.Index = pseudo;
  }
  const size_t end = at + name.size();
  if (end > statement.size()) return false;
  st.Mnemonic = Piece(statement, at, end);
  // The statement ends without a blank (the file line's text before the comment, without
  // the spaces that end it, and no tab in it).
  if (separate) st.Operands = Piece(statement, SkipBlanksInField(statement, end), statement.size());
  return true;
}

}  // namespace

TToken ScanToken(std::string_view text, int& pos) {
  TToken t;
  if (pos < 1) {
    t.Start = pos;  // before the text: nothing is taken
    return t;
  }
  uint64_t head = 0;
  const TTokenSpan span = ScanTokenHere(text, static_cast<size_t>(pos - 1), head);
  t.Kind = span.Kind;
  t.Start = static_cast<int>(span.Begin) + 1;
  t.Length = static_cast<int>(span.End - span.Begin);
  pos = static_cast<int>(span.End) + 1;
  return t;
}

TStatement ParseStatement(Assembly& a, std::string_view statement) {
  TStatement st;
  unsigned fact = 0;
  ParseStatementInto<false>(a, statement, st, fact);
  return st;
}

// ---- Statement execution ----

namespace {

// Whether this pass writes the listing (the test ObjectFieldWanted makes): SetListingAddress
// and ListSourceLine do nothing in pass 1 or without a listing file (LIST cannot turn it on
// then), and the dispatcher does not call them for every line of such a pass.
[[gnu::always_inline]] inline bool ListingPass(const Assembly& a) { return !a.FirstPass && a.options.ListFileWanted; }

// Device words placed by __CONFIG / __IDLOCS must follow one another: a directive that
// emits code interrupts their run, and in object mode one met after an interruption is
// an error.
[[gnu::noinline]] void NoteDeviceWordDirective(Assembly& a, int row) {
  const std::string_view name = DirectiveRow(row).Name;
  const bool emits = EmitsCode(row);
  const bool config = name == "__CONFIG" || name == "__FUSES";
  const bool idlocs = name == "__IDLOCS";
  if (!config && emits && a.config.ConfigSeen) a.config.ConfigInterrupted = true;
  if (config) {
    if (a.options.ObjectMode && a.config.ConfigInterrupted) {
      ReportError(a, TError::e163ConfigNotContiguous);
      a.config.ConfigInterrupted = false;
    } else {
      a.config.ConfigSeen = true;
    }
  }
  if (!idlocs && emits && a.config.IdlocsSeen) a.config.IdlocsInterrupted = true;
  if (idlocs) {
    if (a.options.ObjectMode && a.config.IdlocsInterrupted) {
      ReportError(a, TError::e164IdlocNotContiguous);
      a.config.IdlocsInterrupted = false;
    } else {
      a.config.IdlocsSeen = true;
    }
  }
}

}  // namespace

namespace {

// ProcessStatement itself, inlined into the line loop.
// `fact` and `factLine` are those of TSourceLine.
[[gnu::always_inline]] inline void ProcessStatementHere(Assembly& a, std::string_view line, std::string_view statement,
                                                        uint8_t fact = 0, uint32_t factLine = 0) {
  if (a.reader.StatementCut) {
    // The line is still cut as it always was, but no longer without a word.
    a.reader.StatementCut = false;
    ReportError(a, TError::e175SourceLineTooLong);
  }
  if (a.macros.DefiningMacro) RecordMacroLine(a, line);
  if (a.directives.InCblock) {
    HandleCblockLine(a, statement);
  } else if (!a.macros.DefiningMacro) {
    // Cleared for a statement that fails to parse too: it must not be listed with the
    // object code or the macro-call mark of the statement before it.
    a.cursor.ListObjectField.clear();
    a.expansion.MacroCallLine = false;
    a.expansion.ExitmLine = false;
    TStatement st;
    if (fact == 0 || !ParseByFact(a, statement, fact, st)) {
      unsigned found = 0;
      if (factLine == 0) {
        ParseStatementInto<false>(a, statement, st, found);
      } else {
        ParseStatementInto<true>(a, statement, st, found);
        if (found != 0) KeepLineFact(a, found, factLine);
      }
    }
    if (st.Ok) {
      // Conditional directives run in skipped regions too, so that nesting stays right.
      // Outside every IF level the assembly is active, which spares the call.
      if (a.conds.IfDepth <= 0 || AssemblyActive(a) || IsConditionalKeyword(st.Mnemonic)) {
        switch (st.Kind) {
          case stInstruction:
          case stPseudo:
            // Code between device words placed by __CONFIG / __IDLOCS interrupts their run.
            if (a.config.ConfigSeen) a.config.ConfigInterrupted = true;
            if (a.config.IdlocsSeen) a.config.IdlocsInterrupted = true;
            if (ListingPass(a)) SetListingAddress(a);
            if (!st.Label.empty()) DefineLabelHere(a, st.Label);
            if (st.Kind == stInstruction)
              DispatchInstruction(a, st.Index, st.Operands);
            else
              DispatchPseudo(a, st.Index, st.Operands);
            break;
          case stDirective:
            NoteDeviceWordDirective(a, st.Index);
            DispatchDirective(a, st.Index, st.Label, st.Operands);
            break;
          case stAssignment:
            AssignSymbol(a, st.Label, st.Mnemonic, st.Operands);
            break;
          case stMacroCall:
            if (!st.Label.empty()) DefineLabelHere(a, st.Label);
            ExpandMacro(a, st.Mnemonic, st.Operands, st.Macro);
            break;
          default:
            if (!st.Label.empty()) {
              if (ListingPass(a)) SetListingAddress(a);
              DefineLabelHere(a, st.Label);
            }
            break;
        }
      }
    }
  }
  if (ListingPass(a)) ListSourceLine(a, line);
}

}  // namespace

void ProcessStatement(Assembly& a, const std::string_view& line, const std::string_view& statement) {
  ProcessStatementHere(a, line, statement);
}

namespace {

// Where each pass starts with the line facts: pass 1 finds them anew, pass 2 takes the
// main file's.
void StartLineFacts(Assembly& a) {
  ReaderState& r = a.reader;
  r.DepthFacts.fill(nullptr);
  r.DepthFactCount.fill(0);
  if (a.FirstPass) {
    r.Facts.clear();
    r.FactsOfFile.clear();
    for (std::vector<uint8_t>& read : r.FactsRead) read.clear();
    r.FactsOpcodes = nullptr;
    r.FactsExtendedMode = ReaderState::kNoFactsMode;
    r.FactsMixed = false;
  } else if (const TSourceFile* main = a.source.SourceFiles[0]) {
    TakeLineFactsOf(a, 0, *main);
  }
}

// Pass 1 ends: the facts of the files still read are kept, the buffers they were found in
// given back (the bytes a buffer holds past its facts are never touched).
void EndLineFacts(Assembly& a) {
  ReaderState& r = a.reader;
  for (int32_t depth = std::min<int32_t>(a.source.IncludeDepth, kMaxIncludeDepth); depth >= 0; --depth) KeepLineFactsOf(a, depth);
  for (std::vector<uint8_t>& read : r.FactsRead) std::vector<uint8_t>().swap(read);
}

}  // namespace

void ProcessSourceLines(Assembly& a) {
  TSourceLine source;
  source.LineText.reserve(kMaxText + 1);
  source.StatementText.reserve(kMaxText + 1);
  const uint32_t pumpInterval = std::max<uint32_t>(a.ui.PumpInterval(), 1);
  StartLineFacts(a);
  for (;;) {
    ReadSourceLineHere(a, source);
    if (a.Aborted || a.source.SourceExhausted || a.source.EndSeen) break;  // this line is not processed
    ProcessStatementHere(a, source.Line, source.Statement, source.Fact, source.FactLine);
    if (++a.reader.StatementsSincePump >= pumpInterval) {
      a.reader.StatementsSincePump = 0;
      if (a.ui.PumpMessages()) {
        a.UserAbort = true;
        a.Aborted = true;
      }
    }
  }
  if (a.FirstPass) EndLineFacts(a);
}

int32_t CombineAssignment(std::string_view op, int32_t current, int32_t value, bool& divideByZero) {
  divideByZero = false;
  const uint32_t cur = static_cast<uint32_t>(current);
  const uint32_t v = static_cast<uint32_t>(value);
  const uint32_t negated = 0u - v;  // -value without overflow
  uint32_t r = v;
  if (op == "+=") r = cur + v;
  else if (op == "-=") r = cur - v;
  else if (op == "*=") r = cur * v;
  else if (op == "/=" || op == "%=") {
    if (value == 0) {
      divideByZero = true;
      r = 0;
    } else if (current == INT32_MIN && value == -1) {
      r = op == "/=" ? cur : 0;  // the quotient wraps; the remainder is 0
    } else {
      r = static_cast<uint32_t>(op == "/=" ? current / value : current % value);
    }
  } else if (op == "<<=") r = value >= 0 ? cur << (v % 32) : cur >> (negated % 32);
  else if (op == ">>=") r = value >= 0 ? cur >> (v % 32) : cur << (negated % 32);
  else if (op == "&=") r = cur & v;
  else if (op == "|=") r = cur | v;
  else if (op == "^=") r = cur ^ v;
  else if (op == "++") r = cur + 1;
  else if (op == "--") r = cur - 1;
  return static_cast<int32_t>(r);
}

void AssignSymbol(Assembly& a, std::string_view name, std::string_view op, std::string_view operands) {
  TSymbolKind kind = SymbolKind(a, name);
  if (kind == skUndefined) kind = skVariable;
  const int32_t v = EvaluateExpression(a, operands).Value;
  int32_t current = 0;
  if (op != "=") {
    std::string n(name);
    current = SymbolValue(a, n);  // reports an undefined symbol and gives 0
  }
  bool divideByZero = false;
  const int32_t result = CombineAssignment(op, current, v, divideByZero);
  if (divideByZero) ReportError(a, TError::e114DivideByZero);
  DefineSymbol(a, name, kind, result);
  ShowValueInObjectField(a, result);
}

// ---- INCLUDE and END ----

const TIncludeIdentity& IdentifyIncludeFile(Assembly& a, std::string_view name) {
  SourceState& s = a.source;
  const size_t number = s.FileCounter + 1u;  // the file number this include takes when it is read
  // Pass 2 meets the includes in pass 1's order as a rule: the identity that took the
  // number then is tried before a lookup.
  if (!a.FirstPass && number < s.IncludeByNumber.size()) {
    const TIncludeIdentity* id = s.IncludeByNumber[number];
    if (id && id->Written == name) return *id;
  }
  const uint32_t hash = HashSourceName(name);
  TIncludeIdentity* known = FindIncludeIdentity(a, name, hash);
  const bool added = !known;
  TIncludeIdentity& id = added ? AddIncludeIdentity(a, name, hash) : *known;
  if (a.FirstPass) {
    // The number's identity once the include is read; the next include's when it is not.
    if (s.IncludeByNumber.size() <= number) s.IncludeByNumber.resize(number + 1u, nullptr);
    s.IncludeByNumber[number] = &id;
  }
  if (!added) return id;
  std::string path, resolved, openPath;
  id.Found = SearchInclude(a, std::string(name), path, resolved, id.Identity, openPath);
  if (!id.Found) return id;
  id.Path = KeepSourceName(a, path);
  id.SearchedName = KeepAbsoluteName(a, path, id.Path);
  const bool resolvedAsFound = resolved.empty() || resolved == path;
  id.Resolved = resolvedAsFound ? id.Path : KeepSourceName(a, resolved);
  id.Name = resolvedAsFound ? id.SearchedName : KeepAbsoluteName(a, resolved, id.Resolved);
  id.OpenPath = openPath.empty() ? id.Resolved : KeepSourceName(a, openPath);
  id.Records = &RecordsOfPath(a, path);
  if (const TRunOutput* output = IncludedRunOutput(a, id.Identity)) id.OutputDescription = KeepSourceName(a, output->Description);
  return id;
}

void HandleInclude(Assembly& a, std::string_view, std::string_view operands) {
  if (a.source.IncludeDepth >= kMaxIncludeDepth) {
    ReportError(a, TError::e138IncludesTooDeep);
    return;
  }
  // The name as written (up to kMaxLine characters, without its quotes or angle brackets),
  // ".ASM" supplied when it has no extension: a view of the line unless it is supplied.
  std::string_view name = operands.substr(0, std::min(operands.size(), static_cast<size_t>(kMaxLine)));
  if (!name.empty() && ((name.front() == '"' && name.back() == '"') ||
                        (name.front() == '<' && name.back() == '>'))) {
    name = name.size() >= 2 ? name.substr(1, name.size() - 2) : std::string_view();
  }
  std::string supplied;
  if (LacksExtension(name)) {
    supplied.reserve(name.size() + 4);
    supplied.append(name).append(".ASM");
    name = supplied;
  }

  const TIncludeIdentity& include = IdentifyIncludeFile(a, name);
  if (!include.Found) {
    ReportError(a, TError::e105CannotOpenFile, "Include File \"" + std::string(name) + "\" not found");
    return;
  }
  // One of this run's own outputs: reading it would read what the run is writing (or an
  // earlier run's copy), and the output must not replace it.
  if (!include.OutputDescription.empty()) {
    ReportError(a, TError::e105CannotOpenFile,
                "Include File \"" + std::string(name) + "\" is the " + std::string(include.OutputDescription));
    return;
  }
  a.source.IncludeDepth += 1;
  a.source.FileCounter += 1;
  TSourceFile* f = nullptr;
  if (a.FirstPass) {
    f = AddIncludeRecord(a, a.source.FileCounter, include.SearchedName, *include.Records);
  } else {
    f = FindRecordForPass2(a, *include.Records);
    if (!f) {
      a.source.IncludeDepth -= 1;
      ReportError(a, TError::e105CannotOpenFile, "Include File \"" + std::string(include.Path) + "\"");
      return;
    }
  }
  const int64_t knownSize = include.Identity.Regular ? include.Identity.Size : -1;
  if (!OpenSourceText(a, f->File, include.Resolved, include.Resolved, knownSize, include.OpenPath)) {
    ReportError(a, TError::e105CannotOpenFile, "Include File \"" + std::string(f->Name) + "\"");
    a.source.IncludeDepth -= 1;
    return;
  }
  if (!PushSourceEntry(a, lsIncludeFile)) {
    f->File.Close();
    a.source.IncludeDepth -= 1;
    ReportError(a, TError::e138IncludesTooDeep);
    return;
  }
  f->OpenName = include.Resolved;  // the path opened
  f->Name = include.Name;          // the case found on disk
  f->Identity = &include.Identity;
  f->CurrentLine = 0;  // a file read again counts its lines from 1 again
  a.source.SourceFiles[a.source.IncludeDepth] = f;
  if (a.FirstPass)
    a.reader.FactsRead[static_cast<size_t>(a.source.IncludeDepth)].clear();
  else
    TakeLineFactsOf(a, a.source.IncludeDepth, *f);
  if (a.FirstPass && a.options.ObjectMode) AddFileSymbol(a, *f);
  // A run inside a program notes where each include was met (file numbers for now).
  if (a.results && !a.FirstPass && a.source.IncludeDepth > 0)
    if (const TSourceFile* parent = a.source.SourceFiles[a.source.IncludeDepth - 1])
      a.results->Includes.push_back({parent->FileNumber, parent->CurrentLine, f->FileNumber});
}

void HandleEnd(Assembly& a, std::string_view, std::string_view) {
  a.source.EndSeen = true;
  if (a.directives.InCblock) ReportError(a, TError::e129Expected, "ENDC");
  if (a.loops.WhileDepth > 0) ReportError(a, TError::e129Expected, "ENDW");
  if (a.conds.IfDepth > 0) ReportWarning(a, TWarning::w212Expected, "ENDIF");
}

}  // namespace korax
