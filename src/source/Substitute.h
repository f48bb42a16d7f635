// Text substitution: macro parameters, #DEFINE texts and the #v(expression) construct.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/NewTypes.h"

namespace korax {

struct Assembly;
struct TTextDefine;

// The #DEFINE names the short way (SubstituteWholeWords) takes in one statement; a statement
// naming more takes the full path.
inline constexpr size_t kMaxQuickDefines = 64;

// What the short way makes of a statement: the result, the texts it names in order (their
// references are recorded when the result is taken) and what the full levels would count.
// SubstitutionStart leaves the one for the statement it looked at here, valid for the same
// text while the #DEFINE table stays at Generation.
struct TShortWayResult {
  uint64_t Generation = 0;  // 0: none
  const char* Source = nullptr;  // where the text SubstitutionStart was given lies
  size_t TextSize = 0;
  size_t Lead = 0;  // where the text's first piece starts
  size_t ResultSize = 0;
  size_t Count = 0;
  int32_t Bodies = 0;  // bodies copied in: a level each
  uint64_t BodyCharacters = 0;
  // After Text: a blank, a NUL, and room to read eight bytes or copy 16 at a time.
  static constexpr size_t kTextStops = 16;
  std::array<char, kMaxLine + kTextStops> Text;  // a copy of the text, then a blank and a NUL
  std::array<char, kMaxLine + kTextStops> Result;  // then room for copies a block at a time
  std::array<TTextDefine*, kMaxQuickDefines> Found;
};

// The bounds that keep one statement's substitution finite: argument lists substituted
// inside argument lists, and the number of levels run since the outermost SubstituteText
// call began.
struct SubstitutionState {
  int32_t Nesting = 0;        // SubstituteText calls running, the outermost one included
  int32_t LevelsRun = 0;      // substitution levels run for the current statement
  bool LevelsExhausted = false;
  uint64_t CharactersScanned = 0;  // characters read by substitution levels: a measure of work done
  std::string Statement;  // SubstituteStatement's result, whose buffer the statements take turns in
  TShortWayResult Prepared;  // the short way's result for the statement SubstitutionStart saw last
};

// `from`, when given, is SubstitutionStart's answer for the same text: the pieces before it
// are passed over without looking them up again.
std::string SubstituteText(Assembly& a, std::string_view text, int limit, bool evaluate, size_t from = 0);
// SubstituteText for a statement read, in place.
void SubstituteStatement(Assembly& a, std::string& statement, int limit, bool evaluate, size_t from);
// The usual statement in one copy: outside an expansion and without a #v(...) construct,
// each piece from `from` on that names a #DEFINE text is a text without parameters whose
// body is the name itself or holds nothing more to substitute. Then the result is what SubstituteText(text,
// whole text, evaluated, from) gives, with the same references and level counts, and true;
// otherwise false with nothing recorded (result is then undefined).
bool SubstituteWholeWords(Assembly& a, std::string_view text, size_t from, std::string& result);
// Whether SubstituteText could change the text at all: a '#', or a piece of it that names
// a #DEFINE text or a parameter of a running expansion. When not, the text is its own
// substitution, without a diagnostic, and the reader skips the work.
bool SubstitutionCanChange(Assembly& a, std::string_view text);
// The 0-based index of the first piece of the text that SubstituteText could change (0 for
// a text holding '#'); npos when SubstitutionCanChange is false. With hashFree the caller
// knows the text holds no '#' (the reader's scan of the line saw none), and it is not searched.
// A text without '#' outside an expansion is scanned once for both: where the short way
// applies, its result is kept for SubstituteStatement (and TakePreparedStatement) of the
// same text.
size_t SubstitutionStart(Assembly& a, std::string_view text, bool hashFree = false);
// The statement SubstitutionStart was just given, when it took the short way and its first
// word is none of IFDEF, IFNDEF, DEFINE and UNDEFINE (which keep the names they are given):
// `statement` receives what SubstituteStatement(text, whole text, evaluated) gives, without
// the blanks that end it, with the same references and level counts, and true. Otherwise
// false with nothing recorded. `text` must be the very view SubstitutionStart was given.
bool TakePreparedStatement(Assembly& a, std::string_view text, std::string& statement);
// What SubstituteReadStatement hands over: the statement, made in Room, when Taken.
struct TReadStatement {
  std::string_view Statement;
  bool Taken = false;
  // A line, then room for copies a block at a time.
  std::array<char, kMaxLine + TShortWayResult::kTextStops> Room;
};
// SubstitutionStart(a, text, true) for a text without '#' and then, where its answer is not
// npos and no macro is being defined, TakePreparedStatement(a, text, statement), in one
// call: the reader's file lines, each followed by at least 16 bytes that may be read (as
// TextReader hands out a line) of which the first is neither a blank nor a name's character
// (another text is scanned in a copy). out.Taken receives what TakePreparedStatement answers
// (false when it is not called), out.Statement the statement handed over.
size_t SubstituteReadStatement(Assembly& a, std::string_view text, TReadStatement& out);
// The same, the statement handed over copied into `statement`.
size_t SubstituteReadStatement(Assembly& a, std::string_view text, std::string& statement, bool& taken);
void HandleDefine(Assembly& a, std::string_view label, std::string_view operands);
void HandleUndefine(Assembly& a, std::string_view label, std::string_view operands);

}  // namespace korax
