// The source reader and statement dispatcher: fetches lines from the innermost line source,
// prepares them, splits statements and hands them to their handlers. Also INCLUDE, END and
// the assignment statements.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/NewTypes.h"
#include "source/Substitute.h"

namespace korax {

struct Assembly;
struct TIncludeIdentity;
struct TMacro;
struct TOpcodeInfo;

// Where pass 1's line facts of one file lie in ReaderState::Facts, and the load of the
// file's text (TextReader::Loads) they were read from.
struct TLineFactsSpan {
  uint32_t At = 0;
  uint32_t Count = 0;
  uint32_t Loads = 0;
};

struct ReaderState {
  bool StatementCut = false;  // the line just read lost part of its statement to the length limit
  // The progress display's percentage stays ProgressPercent for the lines of the file shown
  // from ProgressFrom up to (not including) ProgressUntil while its total is ProgressTotal:
  // no line of them needs the percentage worked out again.
  int ProgressPercent = -1;
  uint32_t ProgressFrom = 0, ProgressUntil = 0, ProgressTotal = 0;
  // Statements processed in this run since the front end's PumpMessages was last called.
  uint32_t StatementsSincePump = 0;

  // Line facts: what pass 1's parse found of a file line that depends on its text alone,
  // one byte a line (see kFactLabelFirst in Reader.cpp), so that pass 2 parses the same text
  // without looking its words up again. They hold only while the file's text is the one
  // they were read from, and the instruction tables and extended mode those of pass 1.
  bool KeepLineFacts = true;  // tests turn it off to compare with the full parse
  std::vector<uint8_t> Facts;  // the facts of every file, one file after another
  std::vector<TLineFactsSpan> FactsOfFile;  // by file number
  // Pass 1: the facts of the file read at each include depth.
  std::array<std::vector<uint8_t>, kMaxIncludeDepth + 1> FactsRead{};
  // Pass 2: the facts of the file read at each include depth (none when Count is 0).
  std::array<const uint8_t*, kMaxIncludeDepth + 1> DepthFacts{};
  std::array<uint32_t, kMaxIncludeDepth + 1> DepthFactCount{};
  // The instruction table and extended mode under which pass 1 found its facts (the mode
  // kNoFactsMode before the first); FactsMixed when they changed while it did, which leaves
  // every fact unused.
  static constexpr uint8_t kNoFactsMode = 0xFF;
  const TOpcodeInfo* FactsOpcodes = nullptr;
  uint8_t FactsExtendedMode = kNoFactsMode;
  bool FactsMixed = false;
};

// A line as ReadSourceLine prepares it: Line is listed, Statement (the code before the
// comment, without the blanks that end it) is processed. A line that nothing changes is
// seen in the text of its file (valid until the next line is read), any other in the
// strings here.
struct TSourceLine {
  std::string_view Line, Statement;
  std::string LineText, StatementText;
  TReadStatement Substituted;  // a file line's statement substituted on the way
  // A file line whose statement is its text before the comment: in pass 2 the fact pass 1
  // found of it (0 for none), in pass 1 its line number when the fact its parse finds is
  // kept (0 otherwise).
  uint8_t Fact = 0;
  uint32_t FactLine = 0;
};

void ReadSourceLine(Assembly& a, TSourceLine& source);
// The same line, always copied into the two strings.
void ReadSourceLine(Assembly& a, std::string& line, std::string& statement);
void ProcessStatement(Assembly& a, const std::string_view& line, const std::string_view& statement);
// Reads and processes lines until the sources end, END is read or the run stops (an abort,
// or the front end asking for it after a statement): the line loop of each pass.
void ProcessSourceLines(Assembly& a);
void AssignSymbol(Assembly& a, std::string_view name, std::string_view op, std::string_view operands);
void HandleInclude(Assembly& a, std::string_view label, std::string_view operands);
// The search for an include file named `name` (as written, its extension supplied), done
// once per name and run; the result stays in the run's source state for every later
// INCLUDE of that name, in either pass.
const TIncludeIdentity& IdentifyIncludeFile(Assembly& a, std::string_view name);
void HandleEnd(Assembly& a, std::string_view label, std::string_view operands);

// ---- Line preparation and statement parsing (positions count from 1) ----

// Each tab becomes blanks up to the next column that is a multiple of tabSize plus one.
// The result is cut at kMaxLine characters.
std::string ExpandTabs(std::string_view line, int tabSize);
void ExpandTabsInto(std::string_view line, int tabSize, std::string& out);
// Position of the ';' that starts the comment, or length + 1. Quoted strings hide it.
int FindCommentStart(std::string_view line);
// The same position for a line read case-blind (/c-): the text before the comment is upper-cased
// in place outside quoted strings, as UpperOutsideQuotes does.
int UpperToComment(std::string& line);
// Whether the first blank-delimited word of text, upper-cased, is `word` (given in upper case).
bool FirstWordIs(std::string_view text, std::string_view word);

enum TTokenKind : uint8_t { tkEnd, tkOperator, tkIdentifier, tkIllegal };
struct TToken {
  TTokenKind Kind = tkEnd;
  int Start = 0;   // 1-based position of the first character
  int Length = 0;  // 1 for an illegal character
};
// Skips blanks from pos and takes the next token; pos ends just after it.
TToken ScanToken(std::string_view text, int& pos);

// The fields are views into the statement text given to ParseStatement.
struct TStatement {
  bool Ok = true;
  std::string_view Label, Mnemonic, Operands;
  uint8_t Kind = 0;  // TStatementKind
  int Index = 0;     // table row of the directive, instruction or pseudo-instruction
  TMacro* Macro = nullptr;  // the macro a macro call names
};
TStatement ParseStatement(Assembly& a, std::string_view statement);

// The value an assignment operator gives, in 32-bit wrapping arithmetic. A zero divisor
// of "/=" or "%=" sets divideByZero and gives 0.
int32_t CombineAssignment(std::string_view op, int32_t current, int32_t value, bool& divideByZero);

}  // namespace korax
