// Macros: the macro table, recording of bodies, expansion with bound arguments,
// EXITM, LOCAL symbols and the parameter lookup used by text substitution.
#include "source/Macros.h"

#include <algorithm>
#include <cstring>

#include "Assembly.h"
#include "base/NameHash.h"
#include "directives/DataDirectives.h"
#include "primitives/Diagnostics.h"
#include "primitives/SourceFiles.h"
#include "primitives/ToolBox.h"
#include "source/Conditionals.h"
#include "source/Reader.h"
#include "symbols/Defines.h"
#include "symbols/Evaluator.h"
#include "symbols/Symbols.h"

namespace korax {

namespace {

// The depth of the innermost expansion, within the stack's bounds.
int InnerDepth(const Assembly& a) {
  return a.expansion.MacroDepth < 0 ? 0 : (a.expansion.MacroDepth > kMaxMacroDepth ? kMaxMacroDepth : a.expansion.MacroDepth);
}

// Index (0-based) just past the quoted string that starts at index i.
size_t SkipQuote(std::string_view text, size_t i) {
  int close = FindClosingQuote(text, static_cast<int>(i) + 1);  // 1-based
  return static_cast<size_t>(close);  // 1-based position of the quote == 0-based index after it
}

// What the argument split looks for in a character (see SplitArguments).
enum : uint8_t { kSplitQuote = 1, kSplitComma = 2, kSplitMark = 4 };

// Splits an operand text at commas outside quoted strings (parentheses do not group); the
// parts are views of text. classes gives each byte's kSplit bits; marks receives for each
// part whether it holds a quote or a character with kSplitMark.
void SplitArguments(std::string_view text, const uint8_t* classes, std::vector<std::string_view>& parts,
                    std::vector<uint8_t>& marks) {
  parts.clear();
  marks.clear();
  if (text.empty()) return;
  size_t start = 0, i = 0;
  uint8_t mark = 0;
  while (i < text.size()) {
    const uint8_t k = classes[static_cast<unsigned char>(text[i])];
    if (k == 0) {
      ++i;
      continue;
    }
    if (k & kSplitQuote) {
      mark = 1;
      i = SkipQuote(text, i);
      continue;
    }
    if (k & kSplitComma) {
      parts.push_back(text.substr(start, i - start));
      marks.push_back(mark);
      mark = 0;
      start = i + 1;
    } else {
      mark = 1;
    }
    ++i;
  }
  parts.push_back(text.substr(start < text.size() ? start : text.size()));
  marks.push_back(mark);
}

std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether text starts with the word (given in upper case), in any case, followed by a blank
// or the end.
bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size() || (text.size() > word.size() && text[word.size()] != ' ')) return false;
  return SameNoCase(text.substr(0, word.size()), word);
}

// 0-based index just past the piece of text starting at index p, as text substitution cuts
// pieces: a run of label characters, a quoted string (to the end of the text when it is not
// closed), or a run of anything else up to a blank, a quote or a label character.
size_t PieceEnd(std::string_view text, size_t p) {
  const char c = text[p];
  if (IsLabelChar(c)) {
    while (p < text.size() && IsLabelChar(text[p])) ++p;
  } else if (IsQuote(c)) {
    p = std::min(SkipQuote(text, p), text.size());
  } else {
    while (p < text.size() && text[p] != ' ' && !IsQuote(text[p]) && !IsLabelChar(text[p])) ++p;
  }
  return p;
}

// Calls f(start, end) for each piece of text, the blanks between them skipped.
template <typename F>
void ForEachPiece(std::string_view text, F&& f) {
  size_t p = 0;
  while (p < text.size()) {
    if (text[p] == ' ') {
      ++p;
      continue;
    }
    const size_t start = p;
    p = PieceEnd(text, p);
    f(start, p);
  }
}

// Whether word is the name of a parameter of an expansion at depth 1..depth, whether or not
// its arguments are bound.
bool NamesParameterUpTo(const Assembly& a, int depth, std::string_view word) {
  for (int d = depth; d >= 1; --d) {
    if (const TMacro* m = a.macros.MacroStack[d].Macro)
      for (const std::string& p : m->Params)
        if (p.size() == word.size() && std::string_view(p) == word) return true;
  }
  return false;
}

// Whether substituting the argument again, while the expansions up to the innermost are
// open, leaves it as it is: no '#' and no piece naming a parameter (#DEFINEs aside).
// classes: the split's table, kSplitMark on the first character of every parameter name up
// to the innermost expansion (a piece naming one starts with one of them); markAll: a name
// is empty, so any character may start one.
bool IsPlainArgument(const Assembly& a, std::string_view arg, const uint8_t* classes, bool markAll) {
  if (arg.find('#') != std::string_view::npos) return false;
  if (!markAll && std::none_of(arg.begin(), arg.end(), [&](char c) {
        return (classes[static_cast<unsigned char>(c)] & kSplitMark) != 0;
      }))
    return true;
  bool plain = true;
  const int depth = InnerDepth(a);
  ForEachPiece(arg, [&](size_t start, size_t end) {
    if (plain && NamesParameterUpTo(a, depth, arg.substr(start, end - start))) plain = false;
  });
  return plain;
}

bool NamesDefine(Assembly& a, std::string_view text) {
  bool found = false;
  ForEachPiece(text, [&](size_t start, size_t end) {
    if (!found && FindDefine(a, text.substr(start, end - start))) found = true;
  });
  return found;
}

// Whether the statement's first word is one whose operand substitution treats apart.
bool StartsWithDefineOrIfdef(std::string_view statement) {
  size_t b = 0;
  while (b < statement.size() && IsBlank(statement[b])) ++b;
  size_t e = b;
  while (e < statement.size() && !IsBlank(statement[e])) ++e;
  const std::string_view word = statement.substr(b, e - b);
  return SameNoCase(word, "IFDEF") || SameNoCase(word, "IFNDEF") || SameNoCase(word, "DEFINE") ||
         SameNoCase(word, "UNDEFINE");
}

// kept: statement is the body line's text before its comment, as it stands, and the line's
// Comment and StatementEnd are set.
void MakePlan(TBodyLinePlan& plan, std::string_view statement, const std::vector<std::string>& params, bool kept) {
  plan.Statement.assign(statement);
  plan.Made = true;
  plan.Kept = kept;
  plan.Simple = false;
  plan.NamesParameter = false;
  plan.Pieces.clear();
  plan.Named.clear();
  // The listed copy scans the whole statement only while its comment starts before the
  // last column; '#' may start #v(...) or be part of a name.
  if (statement.size() + 2 > static_cast<size_t>(kMaxLine)) return;
  if (statement.find('#') != std::string_view::npos || StartsWithDefineOrIfdef(statement)) return;
  ForEachPiece(statement, [&](size_t start, size_t end) {
    const std::string_view word = statement.substr(start, end - start);
    TBodyPiece piece;
    piece.Start = static_cast<uint8_t>(start);
    piece.End = static_cast<uint8_t>(end);
    for (size_t i = 0; i < params.size(); ++i) {
      if (params[i] == word) {
        piece.Param = static_cast<int16_t>(i);
        plan.NamesParameter = true;
        plan.Named.push_back(piece);
        break;
      }
    }
    plan.Pieces.push_back(piece);
  });
  plan.Simple = true;
}

// Moves the frame past its next body line and points the listing's cursor at that line.
void DeliverBodyLine(Assembly& a, TMacroFrame& frame) {
  const TMacroLine& body = frame.Macro->Body[frame.NextLine++];
  a.cursor.ListLineFlags = kLineSource;
  a.cursor.ListLineNumber = body.LineNumber;
  if (a.options.ObjectMode) {
    TSourceFile* f = a.source.SourceFiles[a.source.IncludeDepth];
    a.cursor.ListFileNumber = f ? f->FileNumber : 0;
  } else {
    a.cursor.ListFileNumber = frame.Macro->FileNumber;
  }
  a.cursor.ListLineAddress = static_cast<uint16_t>(a.target.CurrentCore == cfCore16Enhanced ? a.target.LocationCounter
                                                                              : a.target.LocationCounter / 2);
  a.cursor.ListFileSymbolIndex = frame.Macro->FileSymbolIndex;
}

// Whether a body line's plan takes the bound arguments as the full substitution would: no
// other piece of `statement` names a parameter of an enclosing expansion (depth is the
// innermost) or a #DEFINE, and no argument put in needs substituting again. growth: the most
// that replacing the parameters lengthens the statement; length: its length once they are.
[[gnu::always_inline]] inline bool PlanTakesArguments(Assembly& a, const TBodyLinePlan& plan, const TMacro& m,
                                                      std::string_view statement, int depth, size_t& growth,
                                                      size_t& length) {
  const bool defines = !a.defines.Table.empty();
  if (depth > 1 || defines) {
    for (const TBodyPiece& piece : plan.Pieces) {
      if (piece.Param >= 0) continue;
      const std::string_view word = statement.substr(piece.Start, static_cast<size_t>(piece.End - piece.Start));
      if (depth > 1 && NamesParameterUpTo(a, depth - 1, word)) return false;
      if (defines && FindDefine(a, word)) return false;
    }
  }
  growth = 0;
  length = statement.size();
  for (const TBodyPiece& piece : plan.Named) {
    const size_t k = static_cast<size_t>(piece.Param);
    const std::string& arg = m.Args[k];
    if (!m.ArgsPlain[k] || (defines && NamesDefine(a, arg))) return false;
    const size_t name = static_cast<size_t>(piece.End - piece.Start);
    if (arg.size() > name) growth += arg.size() - name;
    length = length + arg.size() - name;
  }
  return true;
}

// The listed copy of `statement` with its parameters replaced, into listed: each run of
// blanks after a piece starts in its input column when the text before it has become shorter.
void ListReplaced(std::string_view statement, const TBodyLinePlan& plan, const TMacro& m, std::string& listed) {
  listed.clear();
  auto copy = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (statement[i] == ' ' && i > 0 && statement[i - 1] != ' ' && listed.size() < i)
        listed.append(i - listed.size(), ' ');
      listed.push_back(statement[i]);
    }
  };
  size_t p = 0;
  for (const TBodyPiece& piece : plan.Named) {
    copy(p, piece.Start);
    listed.append(m.Args[static_cast<size_t>(piece.Param)]);
    p = piece.End;
  }
  copy(p, statement.size());
}

}  // namespace

TMacro* FindMacro(Assembly& a, std::string_view name) {
  const std::string_view key(name.data(), std::min(name.size(), static_cast<size_t>(kMaxName)));
  if (TMacro* last = a.macros.LastFound; last && SameName(last->Name, key)) return last;
  auto it = a.macros.Table.find(key);
  if (it == a.macros.Table.end()) return nullptr;
  a.macros.LastFound = it->second.get();
  return a.macros.LastFound;
}

void HandleMacro(Assembly& a, std::string_view label, std::string_view operands) {
  if (label.empty()) {
    ReportError(a, TError::e135MacroNameMissing);
    return;
  }
  std::string name = Cut(label, kMaxName);
  if (FindMacro(a, name)) {
    ReportError(a, TError::e136DuplicateMacro, name);
    return;
  }
  auto macro = std::make_unique<TMacro>();
  macro->Name = name;
  if (TSourceFile* f = a.source.SourceFiles[a.source.IncludeDepth]) {
    macro->FileNumber = f->FileNumber;
    macro->FileSymbolIndex = f->ObjectSymbolIndex;
  }
  // Parameter names: split at every comma, the list ending at the first empty name.
  for (size_t start = 0; !operands.empty();) {
    size_t comma = operands.find(',', start);
    if (comma == std::string_view::npos) comma = operands.size();
    std::string param = Cut(TrimBlanks(operands.substr(start, comma - start)), kMaxName);
    if (param.empty()) break;
    macro->Params.push_back(std::move(param));
    if (comma == operands.size()) break;
    start = comma + 1;
  }
  a.macros.MacroBeingDefined = macro.get();
  a.macros.DefiningMacro = true;
  a.macros.Table.emplace(name, std::move(macro));
  const size_t bit = ReservedWordSlot(PackNameHead(name), name.size()) % kMacroNameBits;
  a.macros.NameBits[bit / 64] |= uint64_t{1} << (bit % 64);
  DefineSymbol(a, name, skMacro, 1);
}

void RecordMacroLine(Assembly& a, std::string_view line) {
  size_t semi = line.find(';');
  std::string head = Cut(TrimBlanks(line.substr(0, semi)), kMaxName);
  if (head.size() >= 4 && UpperText(head.substr(0, 4)) == "ENDM" && (head.size() == 4 || head[4] == ' ')) {
    a.macros.DefiningMacro = false;
    a.macros.MacroBeingDefined = nullptr;
    a.macros.MacroEndSeen = true;
    return;
  }
  if (!a.macros.MacroBeingDefined) return;
  TSourceFile* f = a.source.SourceFiles[a.source.IncludeDepth];
  TMacroLine body;
  body.Text = Cut(line, kMaxLine);
  body.LineNumber = f ? f->CurrentLine : uint32_t{0};
  a.macros.MacroBeingDefined->Body.push_back(std::move(body));
}

void HandleEndm(Assembly& a, std::string_view, std::string_view) {
  if (!a.macros.MacroEndSeen) ReportError(a, TError::e145UnmatchedEndm);
  a.macros.DefiningMacro = false;
  a.macros.MacroBeingDefined = nullptr;
  a.macros.MacroEndSeen = false;
}

void ExpandMacro(Assembly& a, std::string_view name, std::string_view operands, TMacro* found) {
  TMacro* macro = found ? found : FindMacro(a, name);
  if (!macro) return;
  if (a.expansion.MacroDepth >= kMaxMacroDepth) {
    ReportError(a, TError::e137MacrosTooDeep);
    return;
  }
  if (StartsWithWord(operands, "MACRO")) {
    ReportError(a, TError::e136DuplicateMacro, macro->Name);
    return;
  }
  // The line-source stack has room for every block the limits allow; a full stack (only
  // after blocks left open across files) refuses the call as too deep.
  if (a.source.SourceKindDepth >= kMaxSourceKinds) {
    ReportError(a, TError::e137MacrosTooDeep);
    return;
  }
  a.expansion.MacroCallLine = true;
  a.expansion.MacroDepth = InnerDepth(a) + 1;
  a.expansion.ExpansionCounter += 1;
  SetExpansionId(a, a.expansion.MacroDepth, a.expansion.ExpansionCounter);
  a.macros.MacroStack[a.expansion.MacroDepth] = {macro, 0};

  // Bind the arguments.
  macro->Args.clear();
  macro->ArgsPlain.clear();
  std::string_view text = operands.substr(0, operands.size() > kMaxLine ? kMaxLine : operands.size());
  // A part holding no quote, no '#' and no first character of a parameter name of the open
  // expansions is plain once bound, unless qualifying its local names changes it.
  std::array<uint8_t, 256> nested;
  bool markAll = false;
  const auto makeTable = [&](std::array<uint8_t, 256>& table) {
    table.fill(0);
    table[static_cast<unsigned char>('"')] = table[static_cast<unsigned char>('\'')] = kSplitQuote;
    table[static_cast<unsigned char>(',')] = kSplitComma;
    table[static_cast<unsigned char>('#')] |= kSplitMark;
    for (int d = InnerDepth(a); d >= 1; --d) {
      if (const TMacro* m = a.macros.MacroStack[d].Macro)
        for (const std::string& p : m->Params) {
          if (p.empty())
            markAll = true;
          else
            table[static_cast<unsigned char>(p[0])] |= kSplitMark;
        }
    }
  };
  const uint8_t* classes = nullptr;
  if (InnerDepth(a) == 1) {
    // Only this macro's own parameters are open: the table of its last such call holds.
    MacroState& m = a.macros;
    if (m.TopLevelSplitOf != macro) {
      makeTable(m.TopLevelSplit);
      m.TopLevelSplitMarksAll = markAll;
      m.TopLevelSplitOf = macro;
    }
    classes = m.TopLevelSplit.data();
    markAll = m.TopLevelSplitMarksAll;
  } else {
    makeTable(nested);
    classes = nested.data();
  }
  std::vector<std::string_view>& parts = a.macros.ArgumentParts;
  std::vector<uint8_t>& marks = a.macros.ArgumentMarks;
  SplitArguments(text, classes, parts, marks);
  size_t params = macro->Params.size();
  if (params < parts.size()) {
    ReportError(a, TError::e127TooManyArguments);
  } else if (parts.size() < params) {
    ReportError(a, TError::e128MissingArgument);
  } else {
    for (size_t n = 0; n < parts.size(); ++n) {
      std::string& arg = macro->Args.emplace_back(TrimmedView(parts[n]));
      const bool changed = QualifyLocalLabels(a, arg);
      const bool plain = (!markAll && !marks[n] && !changed) || IsPlainArgument(a, arg, classes, markAll);
      macro->ArgsPlain.push_back(plain);
    }
  }
  PushSourceEntry(a, lsMacroExpansion);  // room checked above
  RecordReference(a, macro->Name, '.');
}

bool NextMacroLine(Assembly& a, std::string& line) {
  if (a.expansion.MacroDepth <= 0) return false;
  TMacroFrame& frame = a.macros.MacroStack[InnerDepth(a)];
  if (!frame.Macro || frame.NextLine >= frame.Macro->Body.size()) {
    if (a.source.SourceKinds[a.source.SourceKindDepth] != lsMacroExpansion) {
      ReportError(a, TError::e143IllegalNesting, "ENDM");
      UnwindSourceKinds(a, lsMacroExpansion);
    }
    EndExpansion(a);
    return false;
  }
  TMacroLine& body = frame.Macro->Body[frame.NextLine];
  line = body.Text;
  DeliverBodyLine(a, frame);
  a.macros.DeliveredLine = &body;
  return true;
}

bool EndFinishedExpansion(Assembly& a) {
  if (a.expansion.MacroDepth <= 0) return false;
  const TMacroFrame& frame = a.macros.MacroStack[InnerDepth(a)];
  if (!frame.Macro || frame.NextLine < frame.Macro->Body.size()) return false;
  if (a.source.SourceKindDepth <= 0 || a.source.SourceKinds[a.source.SourceKindDepth] != lsMacroExpansion) return false;
  EndExpansion(a);
  return true;
}

void EndExpansion(Assembly& a) {
  if (a.expansion.MacroDepth <= 0) return;
  TMacroFrame& frame = a.macros.MacroStack[InnerDepth(a)];
  if (frame.Macro) {
    frame.Macro->Args.clear();
    frame.Macro->ArgsPlain.clear();
  }
  frame = {};
  a.expansion.MacroDepth = InnerDepth(a) - 1;
  if (a.source.SourceKindDepth > 0) a.source.SourceKindDepth -= 1;
}

void HandleExitm(Assembly& a, std::string_view, std::string_view) {
  if (a.expansion.MacroDepth <= 0) {
    ReportError(a, TError::e146UnmatchedExitm);
    return;
  }
  UnwindSourceKinds(a, lsMacroExpansion);
  EndExpansion(a);
  a.expansion.ExitmLine = true;
}

void HandleLocal(Assembly& a, std::string_view, std::string_view operands) {
  DefineSymbolList(a, operands, skLocal);
}

bool FindParameter(Assembly& a, std::string_view word, std::string& argument) {
  if (word.empty()) return false;  // parameter names are never empty
  for (int d = InnerDepth(a); d >= 1; --d) {
    const TMacro* m = a.macros.MacroStack[d].Macro;
    if (!m) continue;
    size_t n = m->Params.size() < m->Args.size() ? m->Params.size() : m->Args.size();
    for (size_t i = 0; i < n; ++i) {
      const std::string& p = m->Params[i];
      // Most words differ from a parameter in length or first character.
      if (p.size() == word.size() && p[0] == word[0] && std::string_view(p) == word) {
        argument = m->Args[i];
        return true;
      }
    }
  }
  return false;
}

bool IsCurrentParameter(Assembly& a, std::string_view word) {
  if (a.source.SourceKindDepth <= 0 || a.source.SourceKinds[a.source.SourceKindDepth] != lsMacroExpansion) return false;
  if (a.expansion.MacroDepth <= 0) return false;
  const TMacro* m = a.macros.MacroStack[InnerDepth(a)].Macro;
  if (!m) return false;
  std::string_view w = word.substr(0, word.size() > kMaxLine ? kMaxLine : word.size());
  for (const std::string& p : m->Params)
    if (p == w) return true;
  return false;
}

void ResetMacrosForPass(Assembly& a) {
  MacroState& m = a.macros;
  a.expansion = ExpansionState{};
  m.DefiningMacro = false;
  m.MacroBeingDefined = nullptr;
  m.MacroEndSeen = false;
  m.DeliveredLine = nullptr;
}

void DiscardMacros(Assembly& a) {
  for (auto& frame : a.macros.MacroStack) frame = {};
  a.macros.Table.clear();
  a.macros.LastFound = nullptr;
  a.macros.TopLevelSplitOf = nullptr;
  a.macros.NameBits = {};
  a.macros.MacroBeingDefined = nullptr;
  a.macros.DeliveredLine = nullptr;
}

TBodyLineResult SubstituteBodyLine(Assembly& a, std::string& statement, std::string* listed) {
  TMacroLine* body = a.macros.DeliveredLine;
  a.macros.DeliveredLine = nullptr;
  if (!body || a.macros.DefiningMacro || a.expansion.MacroDepth <= 0) return TBodyLineResult::kFullPath;
  const int depth = InnerDepth(a);
  const TMacro* m = a.macros.MacroStack[depth].Macro;
  if (!m) return TBodyLineResult::kFullPath;
  TBodyLinePlan& plan = body->Plan;
  if (!plan.Made || plan.Statement != statement) {
    // A line expanded once takes the full substitution: the plan pays from the second on.
    if (!plan.Seen) {
      plan.Seen = true;
      return TBodyLineResult::kFullPath;
    }
    MakePlan(plan, statement, m->Params, false);
  }
  if (!plan.Simple) return TBodyLineResult::kFullPath;
  // Arguments are bound to every parameter, or to none after an error.
  if (plan.NamesParameter && (m->Args.size() != m->Params.size() || m->ArgsPlain.size() != m->Args.size()))
    return TBodyLineResult::kFullPath;

  const std::string_view text = statement;
  size_t growth = 0, length = 0;
  if (!PlanTakesArguments(a, plan, *m, text, depth, growth, length)) return TBodyLineResult::kFullPath;
  if (!plan.NamesParameter) return TBodyLineResult::kUnchanged;
  // A result longer than a line is error 148, which the full path reports.
  if (text.size() + growth > static_cast<size_t>(kMaxLine)) return TBodyLineResult::kFullPath;

  if (listed) ListReplaced(text, plan, *m, *listed);
  std::string& out = a.macros.Scratch;
  out.clear();
  size_t p = 0;
  for (const TBodyPiece& piece : plan.Pieces) {
    if (piece.Param < 0) continue;
    out.append(text.substr(p, piece.Start - p));
    out.append(m->Args[static_cast<size_t>(piece.Param)]);
    p = piece.End;
  }
  out.append(text.substr(p));
  statement.swap(out);
  return TBodyLineResult::kChanged;
}

namespace {
bool MakeKeptPlan(TMacroLine& body, const TMacro& m);
void ListBodyLine(std::string_view text, size_t comment, const TBodyLinePlan& plan, const TMacro& m, std::string& listed);
}  // namespace

bool TakeBodyLine(Assembly& a, TSourceLine& source) {
  if (!a.options.CaseSensitive || a.macros.DefiningMacro || a.expansion.MacroDepth <= 0) return false;
  const int depth = InnerDepth(a);
  TMacroFrame& frame = a.macros.MacroStack[depth];
  const TMacro* m = frame.Macro;
  if (!m || frame.NextLine >= m->Body.size()) return false;
  TMacroLine& body = frame.Macro->Body[frame.NextLine];
  TBodyLinePlan& plan = body.Plan;
  // As SubstituteBodyLine: a line's first expansion takes the full path (a plan is made
  // only once a line has been seen).
  if (!plan.Made || !plan.Kept) {
    if (!plan.Seen || !MakeKeptPlan(body, *m)) return false;
  }
  if (!plan.Simple) return false;
  const std::string_view text = body.Text;
  if (plan.NamesParameter && (m->Args.size() != m->Params.size() || m->ArgsPlain.size() != m->Args.size()))
    return false;

  // The checks of SubstituteBodyLine, and a result that fits in a line.
  const size_t comment = static_cast<size_t>(body.Comment);
  const std::string_view statement = text.substr(0, comment - 1);
  size_t growth = 0, length = 0;
  if (!PlanTakesArguments(a, plan, *m, statement, depth, growth, length)) return false;
  if (statement.size() + growth > static_cast<size_t>(kMaxLine)) return false;

  DeliverBodyLine(a, frame);
  a.macros.DeliveredLine = nullptr;
  a.reader.StatementCut = false;
  if (!plan.NamesParameter) {
    source.Line = text;
    source.Statement = text.substr(0, body.StatementEnd);
    return true;
  }
  // The statement composed in place: the text between the pieces and the arguments.
  std::string& out = source.StatementText;
  out.resize(length);
  char* to = out.data();
  size_t p = 0;
  for (const TBodyPiece& piece : plan.Named) {
    std::memcpy(to, statement.data() + p, piece.Start - p);
    to += piece.Start - p;
    const std::string& arg = m->Args[static_cast<size_t>(piece.Param)];
    std::memcpy(to, arg.data(), arg.size());
    to += arg.size();
    p = piece.End;
  }
  std::memcpy(to, statement.data() + p, statement.size() - p);
  while (length > 0 && IsBlank(out[length - 1])) --length;
  out.resize(length);
  source.Statement = out;
  if (a.FirstPass || !a.options.ListFileWanted || a.loops.CollectingWhile) {
    source.Line = text;
    return true;
  }

  ListBodyLine(text, comment, plan, *m, source.LineText);
  source.Line = source.LineText;
  return true;
}

namespace {

// The plan of a body line made for its text as it stands, with its comment start and the
// end of its statement; false when the line is too long for one.
[[gnu::noinline]] bool MakeKeptPlan(TMacroLine& body, const TMacro& m) {
  const std::string_view text = body.Text;
  if (text.size() > static_cast<size_t>(kMaxLine)) return false;
  const int c = FindCommentStart(text);  // 1-based
  size_t end = static_cast<size_t>(c - 1);
  while (end > 0 && IsBlank(text[end - 1])) --end;
  body.Comment = static_cast<uint16_t>(c);
  body.StatementEnd = static_cast<uint16_t>(end);
  MakePlan(body.Plan, text.substr(0, static_cast<size_t>(c - 1)), m.Params, true);
  return true;
}

// The listed copy of a body line `text` whose comment starts at column `comment`, into
// listed: parameters replaced, each run of blanks after a piece starting in its input column
// when the text before it has become shorter, and the comment pulled back toward the column
// where it started over the spaces before it, one kept.
[[gnu::noinline]] void ListBodyLine(std::string_view text, size_t comment, const TBodyLinePlan& plan, const TMacro& m,
                                    std::string& listed) {
  ListReplaced(text.substr(0, comment - 1), plan, m, listed);
  size_t at = listed.size() + 1;  // 1-based column of the comment
  size_t spaces = 0;
  while (at - spaces > comment && at - spaces >= 3 && listed[at - 2 - spaces] == ' ' && listed[at - 3 - spaces] == ' ')
    ++spaces;
  listed.resize(listed.size() - spaces);
  listed.append(text.substr(comment - 1));
  if (listed.size() > static_cast<size_t>(kMaxLine)) listed.resize(kMaxLine);
}

}  // namespace

}  // namespace korax
