// Macros: the macro table, recording of bodies, expansion with bound arguments,
// EXITM, LOCAL symbols and the parameter lookup used by text substitution.
#include "source/Macros.h"

#include "Assembly.h"
#include "directives/DataDirectives.h"
#include "primitives/Diagnostics.h"
#include "primitives/SourceFiles.h"
#include "primitives/ToolBox.h"
#include "source/Conditionals.h"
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

// Splits an operand text at commas outside quoted strings (parentheses do not group).
std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      i = SkipQuote(text, i);
      continue;
    }
    if (c == ',') {
      parts.push_back(std::string(text.substr(start, i - start)));
      start = i + 1;
    }
    ++i;
  }
  parts.push_back(std::string(text.substr(start < text.size() ? start : text.size())));
  return parts;
}

}  // namespace

TMacro* FindMacro(Assembly& a, std::string_view name) {
  auto it = a.macros.Table.find(name.substr(0, kMaxName));
  return it == a.macros.Table.end() ? nullptr : it->second.get();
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
  a.macros.MacroBeingDefined->Body.push_back({Cut(line, kMaxLine), f ? f->CurrentLine : uint32_t{0}});
}

void HandleEndm(Assembly& a, std::string_view, std::string_view) {
  if (!a.macros.MacroEndSeen) ReportError(a, TError::e145UnmatchedEndm);
  a.macros.DefiningMacro = false;
  a.macros.MacroBeingDefined = nullptr;
  a.macros.MacroEndSeen = false;
}

void ExpandMacro(Assembly& a, std::string_view name, std::string_view operands) {
  TMacro* macro = FindMacro(a, name);
  if (!macro) return;
  if (a.expansion.MacroDepth >= kMaxMacroDepth) {
    ReportError(a, TError::e137MacrosTooDeep);
    return;
  }
  if (operands.size() >= 5 && UpperText(operands.substr(0, 5)) == "MACRO" &&
      (operands.size() == 5 || operands[5] == ' ')) {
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
  std::string_view text = operands.substr(0, operands.size() > kMaxLine ? kMaxLine : operands.size());
  std::vector<std::string> parts = SplitArguments(text);
  size_t params = macro->Params.size();
  if (params < parts.size()) {
    ReportError(a, TError::e127TooManyArguments);
  } else if (parts.size() < params) {
    ReportError(a, TError::e128MissingArgument);
  } else {
    for (std::string& part : parts) {
      std::string arg = TrimBlanks(part);
      QualifyLocalLabels(a, arg);
      macro->Args.push_back(std::move(arg));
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
  const TMacroLine& body = frame.Macro->Body[frame.NextLine++];
  line = body.Text;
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
  return true;
}

void EndExpansion(Assembly& a) {
  if (a.expansion.MacroDepth <= 0) return;
  TMacroFrame& frame = a.macros.MacroStack[InnerDepth(a)];
  if (frame.Macro) frame.Macro->Args.clear();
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
}

void DiscardMacros(Assembly& a) {
  for (auto& frame : a.macros.MacroStack) frame = {};
  a.macros.Table.clear();
  a.macros.MacroBeingDefined = nullptr;
}

}  // namespace korax
