// Conditional assembly levels, WHILE loops (collected once, replayed as a line source), and
// the SourceKinds stack operations that keep every depth counter in step with the stack.
#include "source/Conditionals.h"

#include <utility>

#include "Assembly.h"
#include "output/Lister.h"
#include "primitives/Diagnostics.h"
#include "primitives/ToolBox.h"
#include "source/Macros.h"
#include "source/Reader.h"
#include "symbols/Evaluator.h"
#include "symbols/Symbols.h"

namespace korax {

namespace {

bool IsWhileLine(std::string_view statement) {
  return FirstWordIs(statement, "WHILE") || FirstWordIs(statement, ".WHILE");
}

bool IsEndwLine(std::string_view statement) {
  return FirstWordIs(statement, "ENDW") || FirstWordIs(statement, ".ENDW");
}

uint16_t CurrentListAddress(const Assembly& a) {
  return static_cast<uint16_t>(a.target.CurrentCore == cfCore16Enhanced ? a.target.LocationCounter
                                                                  : a.target.LocationCounter / 2);
}

// Pops the topmost entry and ends what it stands for. Never called for an include-file
// entry: include files are closed only by the reader.
void PopEntry(Assembly& a) {
  const uint8_t top = a.source.SourceKinds[a.source.SourceKindDepth];
  switch (top) {
    case lsWhileLoop:
      a.source.SourceKindDepth -= 1;
      if (a.loops.WhileDepth > 0) {
        a.loops.Loops[a.loops.WhileDepth] = TWhileLoop{};
        a.loops.WhileDepth -= 1;
      }
      break;
    case lsConditional:
      a.source.SourceKindDepth -= 1;
      if (a.conds.IfDepth > 0) a.conds.IfDepth -= 1;
      break;
    default: {
      // A macro expansion: end it, so that its arguments are released as well.
      const int32_t before = a.source.SourceKindDepth;
      EndExpansion(a);
      if (a.source.SourceKindDepth == before) a.source.SourceKindDepth -= 1;
      break;
    }
  }
}

// Moves the nearest entry of `kind` below the top to the top of the stack.
void RaiseEntry(Assembly& a, TSourceKind kind) {
  for (int32_t i = a.source.SourceKindDepth - 1; i >= 1; --i) {
    if (a.source.SourceKinds[i] != kind) continue;
    for (int32_t j = i; j < a.source.SourceKindDepth; ++j) a.source.SourceKinds[j] = a.source.SourceKinds[j + 1];
    a.source.SourceKinds[a.source.SourceKindDepth] = kind;
    return;
  }
}

void OpenLevel(Assembly& a, bool active) {
  if (!PushSourceEntry(a, lsConditional)) {
    ReportError(a, TError::e142IfsTooDeep);
    return;
  }
  a.conds.IfDepth += 1;
  a.conds.ElseAllowed[a.conds.IfDepth] = true;
  a.conds.IfActive[a.conds.IfDepth] = active;
}

// Closes the innermost loop: the blocks its body left open are closed with it.
void CloseInnermostLoop(Assembly& a) {
  if (a.loops.WhileDepth > 0) {
    a.loops.Loops[a.loops.WhileDepth] = TWhileLoop{};
    a.loops.WhileDepth -= 1;
  }
  if (TopSourceKind(a) != lsWhileLoop) UnwindSourceKinds(a, lsWhileLoop);
  if (a.source.SourceKindDepth > 0 && TopSourceKind(a) == lsWhileLoop) a.source.SourceKindDepth -= 1;
}

}  // namespace

bool PushSourceEntry(Assembly& a, TSourceKind kind) {
  if (a.source.SourceKindDepth < 0) a.source.SourceKindDepth = 0;
  if (a.source.SourceKindDepth >= kMaxSourceKinds) return false;
  a.source.SourceKindDepth += 1;
  a.source.SourceKinds[a.source.SourceKindDepth] = kind;
  return true;
}

uint8_t TopSourceKind(const Assembly& a) {
  return a.source.SourceKindDepth > 0 ? a.source.SourceKinds[a.source.SourceKindDepth] : a.source.SourceKinds[0];
}

TSourceKind CurrentLineSource(const Assembly& a) {
  for (int32_t i = a.source.SourceKindDepth; i > 0; --i)
    if (a.source.SourceKinds[i] != lsConditional) return a.source.SourceKinds[i];
  return a.source.SourceKinds[0];
}

void UnwindSourceKinds(Assembly& a, TSourceKind kind) {
  while (a.source.SourceKindDepth > 0) {
    const TSourceKind top = a.source.SourceKinds[a.source.SourceKindDepth];
    if (top == kind) return;
    if (top == lsIncludeFile) {
      // The include file keeps being read; only the block asked for goes.
      RaiseEntry(a, kind);
      return;
    }
    PopEntry(a);
  }
}

void ResetBlocksForPass(Assembly& a) {
  a.conds.IfDepth = 0;
  a.loops.WhileDepth = 0;
  a.loops.CollectingWhile = false;
  a.source.SourceKindDepth = 0;
}

bool AssemblyActive(const Assembly& a) { return a.source.EndSeen || LevelsActive(a.conds); }

bool IsConditionalKeyword(std::string_view mnemonic) {
  if (!mnemonic.empty() && (mnemonic.front() == '#' || mnemonic.front() == '.'))
    mnemonic.remove_prefix(1);
  for (std::string_view k : {"IF", "IFDEF", "IFNDEF", "ELSE", "ENDIF", "FI", "END"})
    if (SameNoCase(mnemonic, k)) return true;
  return false;
}

void HandleIf(Assembly& a, std::string_view, std::string_view operands) {
  if (a.conds.IfDepth >= kMaxIfDepth) {
    ReportError(a, TError::e142IfsTooDeep);
    return;
  }
  // In a skipped region the expression is not evaluated and the level starts false.
  int32_t value = 0;
  if (AssemblyActive(a)) value = EvaluateExpression(a, operands).Value;
  OpenLevel(a, value != 0);
}

namespace {

// IFDEF and IFNDEF: a level that is active when the name's being defined is `wanted`.
void OpenDefinedLevel(Assembly& a, std::string_view name, bool wanted) {
  if (!IsValidLabel(a, name, false)) {
    ReportError(a, TError::e121IllegalLabel, name);
    return;
  }
  if (a.conds.IfDepth >= kMaxIfDepth) {
    ReportError(a, TError::e142IfsTooDeep);
    return;
  }
  bool active = false;
  if (AssemblyActive(a)) active = IsSymbolDefined(a, name) == wanted;
  OpenLevel(a, active);
}

}  // namespace

void HandleIfdef(Assembly& a, std::string_view, std::string_view operands) {
  OpenDefinedLevel(a, operands, true);
}

void HandleIfndef(Assembly& a, std::string_view, std::string_view operands) {
  OpenDefinedLevel(a, operands, false);
}

void HandleElse(Assembly& a, std::string_view, std::string_view) {
  if (a.conds.IfDepth > 0 && a.conds.IfDepth <= kMaxIfDepth && a.conds.ElseAllowed[a.conds.IfDepth]) {
    a.conds.ElseAllowed[a.conds.IfDepth] = false;
    a.conds.IfActive[a.conds.IfDepth] = !a.conds.IfActive[a.conds.IfDepth];
  } else {
    ReportError(a, TError::e125IllegalCondition);
  }
}

void HandleEndif(Assembly& a, std::string_view, std::string_view) {
  if (a.conds.IfDepth <= 0) {
    ReportError(a, TError::e125IllegalCondition, "ENDIF");
    return;
  }
  a.conds.IfDepth -= 1;
  if (TopSourceKind(a) != lsConditional) {
    ReportError(a, TError::e143IllegalNesting, "ENDIF");
    UnwindSourceKinds(a, lsConditional);
  }
  if (a.source.SourceKindDepth > 0 && TopSourceKind(a) == lsConditional) a.source.SourceKindDepth -= 1;
}

void HandleWhile(Assembly& a, std::string_view, std::string_view operands) {
  if (a.loops.WhileDepth >= kMaxWhileDepth) {
    ReportError(a, TError::e141WhilesTooDeep);
    return;
  }
  a.loops.CollectingWhile = true;
  const uint32_t savedLine = a.cursor.ListLineNumber;
  const uint32_t savedFile = a.cursor.ListFileNumber;
  const uint8_t savedFlags = a.cursor.ListLineFlags;
  const uint16_t savedAddress = a.cursor.ListLineAddress;
  const int32_t savedSymbolIndex = a.cursor.ListFileSymbolIndex;

  // Collected apart: reading the body may close an outer loop (see NextLoopLine), so the
  // index is fixed only when the loop opens.
  TWhileLoop loop;
  loop.WhileLine = a.cursor.ListLineNumber;
  loop.Condition = Cut(operands, kMaxLine);
  loop.FileNumber = a.cursor.ListFileNumber;

  std::string line, statement;
  int nest = 1;
  int count = 0;
  bool closed = false;
  do {
    ReadSourceLine(a, line, statement);
    if (a.source.SourceExhausted || a.Aborted) break;
    loop.Body.push_back(line);
    count += 1;
    if (IsWhileLine(statement)) {
      nest += 1;
    } else if (IsEndwLine(statement)) {
      nest -= 1;
      closed = nest == 0;
    }
  } while (!closed && count <= kMaxWhileLines);

  if (!a.Aborted) {
    if (closed) {
      loop.EndLine = std::move(loop.Body.back());
      loop.Body.pop_back();
      count -= 1;
    } else if (count > kMaxWhileLines) {
      ReportError(a, TError::e139WhileTooLong);
      loop.Condition.assign(1, '0');  // assign from a literal trips a false -Wrestrict in GCC 12
      // Skip to the matching ENDW; a WHILE read here does not nest.
      std::string last = line;
      while (nest > 0) {
        ReadSourceLine(a, line, statement);
        if (a.source.SourceExhausted || a.Aborted) break;
        last = line;
        if (IsEndwLine(statement)) nest -= 1;
      }
      loop.EndLine = std::move(last);
    }
    if (a.source.SourceExhausted) {
      ReportError(a, TError::e129Expected, "ENDW");
    } else if (!a.Aborted && a.loops.WhileDepth < kMaxWhileDepth && PushSourceEntry(a, lsWhileLoop)) {
      loop.BodyCount = count;
      a.loops.WhileDepth += 1;
      a.loops.Loops[a.loops.WhileDepth] = std::move(loop);
    }
  }

  a.cursor.ListLineNumber = savedLine;
  a.cursor.ListFileNumber = savedFile;
  a.cursor.ListLineFlags = savedFlags;
  a.cursor.ListLineAddress = savedAddress;
  a.cursor.ListFileSymbolIndex = savedSymbolIndex;
  a.loops.CollectingWhile = false;
}

bool NextLoopLine(Assembly& a, std::string& line) {
  if (a.loops.WhileDepth <= 0 || a.loops.WhileDepth > kMaxWhileDepth) {
    // A loop entry without a loop: drop it.
    a.loops.WhileDepth = 0;
    UnwindSourceKinds(a, lsWhileLoop);
    if (a.source.SourceKindDepth > 0 && TopSourceKind(a) == lsWhileLoop) a.source.SourceKindDepth -= 1;
    return false;
  }
  TWhileLoop& loop = a.loops.Loops[a.loops.WhileDepth];
  if (loop.EndDelivered) {
    // The end line went out but its ENDW was not executed (it was skipped, recorded into
    // a macro or taken by a CBLOCK): the loop cannot close itself, so close it here.
    ReportError(a, TError::e143IllegalNesting, "ENDW");
    CloseInnermostLoop(a);
    return false;
  }
  for (;;) {
    if (loop.Position < 0) {
      a.cursor.ListLineNumber = loop.WhileLine;
      loop.Position = 0;
      loop.Delivered = 0;
      const int32_t value = EvaluateExpression(a, loop.Condition).Value;
      if (value != 0) {
        loop.Iterations += 1;
        if (loop.Iterations > kMaxWhileIterations) ReportError(a, TError::e140WhileNotEnding);
      }
      if (value == 0 || loop.Iterations > kMaxWhileIterations) {
        line = loop.EndLine;
        loop.Delivered = loop.BodyCount + 1;
        loop.EndDelivered = true;
        break;
      }
    }
    if (loop.Body.empty()) {
      loop.Position = -1;  // nothing to deliver: the next iteration starts at once
      continue;
    }
    line = loop.Body[static_cast<size_t>(loop.Position)];
    loop.Delivered += 1;
    loop.Position += 1;
    if (loop.Position >= static_cast<int32_t>(loop.Body.size())) loop.Position = -1;
    break;
  }
  a.cursor.ListLineFlags = kLineSource;
  a.cursor.ListLineNumber = loop.WhileLine + static_cast<uint32_t>(loop.Delivered);
  a.cursor.ListLineAddress = CurrentListAddress(a);
  a.cursor.ListFileNumber = loop.FileNumber;
  return true;
}

void HandleEndw(Assembly& a, std::string_view, std::string_view) {
  if (a.loops.WhileDepth <= 0) {
    ReportError(a, TError::e125IllegalCondition, "ENDW");
    return;
  }
  TWhileLoop& loop = a.loops.Loops[a.loops.WhileDepth];
  if (loop.Iterations == 0) {
    // The condition was false at once: the body still appears in the listing.
    a.cursor.ListObjectField.clear();
    for (size_t i = 0; i < loop.Body.size(); ++i) {
      a.cursor.ListLineNumber = loop.WhileLine + static_cast<uint32_t>(i + 1);
      ListSourceLine(a, loop.Body[i]);
    }
    a.cursor.ListLineNumber = loop.WhileLine + static_cast<uint32_t>(loop.BodyCount + 1);
  }
  loop = TWhileLoop{};
  a.loops.WhileDepth -= 1;
  if (TopSourceKind(a) != lsWhileLoop) {
    ReportError(a, TError::e143IllegalNesting, "ENDW");
    UnwindSourceKinds(a, lsWhileLoop);
  }
  if (a.source.SourceKindDepth > 0 && TopSourceKind(a) == lsWhileLoop) a.source.SourceKindDepth -= 1;
}

}  // namespace korax
