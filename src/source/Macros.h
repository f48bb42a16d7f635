// Macros: recording, expansion with arguments, EXITM and LOCAL labels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/NewTypes.h"

namespace korax {

struct Assembly;
struct TSourceLine;


// A piece of a body line's statement that substitution looks up: a run of label characters,
// a quoted string, or a run of anything else between blanks.
struct TBodyPiece {
  uint8_t Start = 0, End = 0;  // 0-based, End just past it
  int16_t Param = -1;          // the first parameter of the line's macro it names; -1 for none
};

// How substitution treats a body line's statement, worked out when it is first expanded.
struct TBodyLinePlan {
  std::string Statement;           // the statement the plan was made for
  bool Seen = false;               // expanded once already
  bool Made = false;
  bool Kept = false;               // made by TakeBodyLine for the line's text as it stands
  bool Simple = false;             // no '#', not an IFDEF/IFNDEF/DEFINE/UNDEFINE line, short
  bool NamesParameter = false;     // some piece names a parameter
  std::vector<TBodyPiece> Pieces;  // every piece, in order
  std::vector<TBodyPiece> Named;   // the pieces that name a parameter, in order
};

struct TMacroLine {
  std::string Text;
  uint32_t LineNumber = 0;
  // Found when a Kept plan is made: the 1-based column where the comment starts, and the
  // length of the statement without the blanks that end it.
  uint16_t Comment = 0, StatementEnd = 0;
  TBodyLinePlan Plan;
};

struct TMacro {
  std::string Name;
  uint32_t FileNumber = 0;        // defining file
  int32_t FileSymbolIndex = 0;    // its object-file symbol index
  std::vector<std::string> Params;
  std::vector<std::string> Args;  // bound by the latest call; empty between calls
  // For each argument: no '#' and no piece that names a parameter of an expansion open
  // when it was bound, so that substituting it again leaves it as it is (unless it names
  // a #DEFINE).
  std::vector<uint8_t> ArgsPlain;
  std::vector<TMacroLine> Body;
};

struct TMacroFrame {
  TMacro* Macro = nullptr;
  size_t NextLine = 0;  // index of the next body line to deliver
};

inline constexpr size_t kMacroNameBits = 512;  // as many as reserved-word slots

struct MacroState {
  // Hashed: every label in column 1 is asked whether it names a macro.
  std::unordered_map<std::string, std::unique_ptr<TMacro>, TNameHash, std::equal_to<>> Table;
  // One bit for each slot number (ReservedWordSlot of the upper-cased head and the length)
  // of a macro name defined since the table was last emptied: a word whose bit is clear
  // names no macro, and the statement parser asks the table only when it is set.
  std::array<uint64_t, kMacroNameBits / 64> NameBits{};
  // The macro FindMacro found last: a run of calls of one macro compares one name. The table
  // loses macros only by being emptied, which clears this too.
  TMacro* LastFound = nullptr;
  // The argument split's character table of the latest call from outside every expansion,
  // when only the called macro's own parameters are open, and the macro it was made for: a
  // run of calls of one macro makes it once (a macro's parameters never change). Macros are
  // freed only by emptying the table, which clears this.
  const TMacro* TopLevelSplitOf = nullptr;
  std::array<uint8_t, 256> TopLevelSplit{};
  bool TopLevelSplitMarksAll = false;  // some parameter name is empty
  std::array<TMacroFrame, kMaxMacroDepth + 1> MacroStack{};  // entries 1..16
  bool DefiningMacro = false;
  TMacro* MacroBeingDefined = nullptr;
  bool MacroEndSeen = false;
  TMacroLine* DeliveredLine = nullptr;  // the body line NextMacroLine gave last, until it is prepared
  std::string Scratch;                  // SubstituteBodyLine builds its statement here
  std::vector<std::string_view> ArgumentParts;  // ExpandMacro's split of its operands
  std::vector<uint8_t> ArgumentMarks;           // for each part: it may not be plain
};

// What SubstituteBodyLine did with a body line's statement.
enum class TBodyLineResult : uint8_t {
  kFullPath,   // nothing: the full substitution must run
  kUnchanged,  // nothing can change it (statement and line stay as they are)
  kChanged,    // parameters replaced in statement (and in the listed code when asked)
};

// No macro being defined or expanded, as each pass starts.
void ResetMacrosForPass(Assembly& a);

void HandleMacro(Assembly& a, std::string_view label, std::string_view operands);
void RecordMacroLine(Assembly& a, std::string_view line);
void HandleEndm(Assembly& a, std::string_view label, std::string_view operands);
void HandleExitm(Assembly& a, std::string_view label, std::string_view operands);
void HandleLocal(Assembly& a, std::string_view label, std::string_view operands);
TMacro* FindMacro(Assembly& a, std::string_view name);
// found: the macro named `name` when the caller has looked it up already.
void ExpandMacro(Assembly& a, std::string_view name, std::string_view operands, TMacro* found = nullptr);
bool NextMacroLine(Assembly& a, std::string& line);
// The next line of the innermost expansion, taken the short way when the full path (NextMacroLine
// and the reader's preparation with SubstituteBodyLine) would only replace the line's own
// parameters, with the case kept: source receives the line and its statement as that path
// makes them, seen in the body's text where nothing changes them. False, with nothing taken
// and nothing changed, whenever the full path must deliver the line.
bool TakeBodyLine(Assembly& a, TSourceLine& source);
// Ends the innermost expansion when it has given all its lines and is the innermost line
// source, as NextMacroLine does then; false, with nothing changed, otherwise.
bool EndFinishedExpansion(Assembly& a);
void EndExpansion(Assembly& a);
// The argument bound to a parameter of the innermost expansion; false when word is none.
bool FindParameter(Assembly& a, std::string_view word, std::string& argument);
bool IsCurrentParameter(Assembly& a, std::string_view word);
// The short way for the body line NextMacroLine has just given, when replacing parameters of
// its own expansion by arguments that need no further substitution is all substitution would do
// and no substitution error can arise: statement holds the line's statement (upper-cased as
// the reader made it) and receives it substituted; listed, when given, receives the listed
// copy's substituted code (parameters replaced, columns kept). Anything else is kFullPath,
// with nothing changed.
TBodyLineResult SubstituteBodyLine(Assembly& a, std::string& statement, std::string* listed);
void DiscardMacros(Assembly& a);

}  // namespace korax
