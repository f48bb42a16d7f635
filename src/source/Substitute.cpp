// Text substitution: macro parameters, #DEFINE texts (with and without parameter lists)
// and the #v(expression) construct, rescanned up to seven levels deep.
#include "source/Substitute.h"

#include "Assembly.h"
#include "expr/Evaluator.h"
#include "expr/Symbols.h"
#include "expr/ToolBox.h"
#include "output/Diagnostics.h"
#include "source/Macros.h"

namespace korax {

namespace {

constexpr int kWholeText = 201;  // a limit that scans the whole text
constexpr int kMaxLevels = 8;    // the eighth nested level is refused

struct SubstitutionContext {
  int depth = 0;
  int limit = kWholeText;
  bool overflow = false;
  bool evaluate = true;
};

bool IsWordChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '#' || c == '.' || c == '?' || c == '@' || (c >= 128 && c <= 254);
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// 0-based index just past the quoted string starting at index i (the end of the text when
// the string is not closed).
size_t PastQuote(std::string_view text, size_t i) {
  size_t close = static_cast<size_t>(FindClosingQuote(text, static_cast<int>(i) + 1));  // 1-based
  return close > text.size() ? text.size() : close;
}

// 0-based index of the ')' matching the '(' at index open, counting nested parentheses
// and skipping quoted strings; npos when there is none.
size_t MatchingParen(std::string_view text, size_t open) {
  int level = 0;
  size_t i = open;
  while (i < text.size()) {
    char c = text[i];
    if (IsQuote(c)) {
      i = PastQuote(text, i);
      continue;
    }
    if (c == '(') ++level;
    if (c == ')' && --level == 0) return i;
    ++i;
  }
  return std::string_view::npos;
}

// Arguments separated by commas outside quoted strings, each trimmed; none for an empty text.
std::vector<std::string> SplitAtCommas(std::string_view text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    if (IsQuote(text[i])) {
      i = PastQuote(text, i);
      continue;
    }
    if (text[i] == ',') {
      parts.push_back(TrimBlanks(text.substr(start, i - start)));
      start = i + 1;
    }
    ++i;
  }
  parts.push_back(TrimBlanks(text.substr(start)));
  return parts;
}

// Replaces every counting occurrence of each parameter in the body by its argument, parameter
// by parameter, each search seeing the body as changed by the earlier ones.
std::string BindParameters(std::string body, std::string_view argumentText,
                           const std::vector<std::string>& params) {
  std::vector<std::string> args = SplitAtCommas(argumentText);
  for (size_t k = 0; k < params.size() && k < args.size(); ++k) {
    const std::string& name = params[k];
    if (name.empty()) continue;
    size_t pos = 0;
    while ((pos = body.find(name, pos)) != std::string::npos) {
      size_t end = pos + name.size();
      bool before = pos == 0 || !IsWordChar(body[pos - 1]);
      bool after = end >= body.size() || !IsWordChar(body[end]) ||
                   (end + 3 <= body.size() && UpperText(body.substr(end, 3)) == "#V(");
      if (before && after) {
        body.replace(pos, name.size(), args[k]);
        pos += args[k].size();
      } else {
        pos += 1;
      }
    }
  }
  return body;
}

std::string SubstituteLevel(Assembly& a, SubstitutionContext& ctx, std::string_view text,
                            bool parameterOnly);

// A nested level that scans its whole text, whatever the caller's limit.
std::string NestedLevel(Assembly& a, SubstitutionContext& ctx, std::string_view text, bool parameterOnly) {
  int saved = ctx.limit;
  ctx.limit = kWholeText;
  std::string r = SubstituteLevel(a, ctx, text, parameterOnly);
  ctx.limit = saved;
  return r;
}

// Full-mode replacement of one word; may consume a parenthesised argument list at p (0-based).
std::string ReplaceWord(Assembly& a, const std::string& word, std::string_view text, size_t& p) {
  std::string argument;
  if (FindParameter(a, word, argument)) return argument;
  TTextDefine* def = FindDefine(a, word);
  if (!def) return word;
  RecordReference(a, def->Name, '.');
  if (def->Params.empty()) return def->Body;

  while (p < text.size() && text[p] == ' ') ++p;
  std::string_view argumentText;
  if (p < text.size() && text[p] == '(') {
    size_t close = MatchingParen(text, p);
    if (close == std::string_view::npos) {
      ReportError(a, 9);
      argumentText = text.substr(p + 1);
      p = text.size();
    } else {
      argumentText = text.substr(p + 1, close - p - 1);
      p = close + 1;
    }
  } else {
    argumentText = text.substr(p);
    p = text.size();
  }
  std::string substituted = SubstituteText(a, argumentText, kWholeText, true);
  size_t argCount = SplitAtCommas(substituted).size();
  if (def->Params.size() < argCount) {
    ReportError(a, 27);
    return def->Body;
  }
  if (argCount < def->Params.size()) {
    ReportError(a, 28);
    return def->Body;
  }
  return BindParameters(def->Body, substituted, def->Params);
}

std::string SubstituteLevel(Assembly& a, SubstitutionContext& ctx, std::string_view input,
                            bool parameterOnly) {
  std::string_view text = input.substr(0, input.size() > kMaxLine ? kMaxLine : input.size());
  ctx.depth += 1;
  if (ctx.depth >= kMaxLevels) {
    ReportError(a, 6);
    ctx.depth -= 1;
    return {};
  }
  if (ctx.overflow) {
    ctx.depth -= 1;
    return {};
  }
  std::string result;
  size_t p = 0;  // 0-based: the spec position p is p + 1 here
  bool blankFollows = false;

  auto handleBlanks = [&]() {
    if (blankFollows && ctx.depth == 1 && ctx.limit != kWholeText) {
      // Keep the next character in the column it had in the input (listing copy, #DEFINE).
      if (result.size() < p) result.append(p - result.size(), ' ');
    }
    while (p < text.size() && text[p] == ' ') {
      result.push_back(' ');
      ++p;
    }
  };

  handleBlanks();
  while (p < text.size() && static_cast<int>(p) + 1 < ctx.limit) {
    size_t start = p;
    char c = text[p];
    if (IsWordChar(c)) {
      while (p < text.size() && IsWordChar(text[p])) ++p;
    } else if (IsQuote(c)) {
      p = PastQuote(text, p);
    } else {
      while (p < text.size() && text[p] != ' ' && !IsQuote(text[p]) && !IsWordChar(text[p])) ++p;
    }
    std::string word(text.substr(start, p - start));

    size_t hashV = word.size() >= 2 ? UpperText(word).find("#V") : std::string::npos;
    if (hashV != std::string::npos && hashV == word.size() - 2 && p < text.size() && text[p] == '(') {
      size_t close = MatchingParen(text, p);
      if (close == std::string_view::npos) {
        ReportError(a, 9);
        close = p;
      }
      std::string_view inner = close > p ? text.substr(p + 1, close - p - 1) : std::string_view();
      std::string innerText = NestedLevel(a, ctx, inner, false);
      std::string prefix = NestedLevel(a, ctx, std::string_view(word).substr(0, word.size() - 2), parameterOnly);
      if (ctx.evaluate)
        word = prefix + IntToDecimal(EvaluateExpression(a, innerText, false));
      else
        word = prefix + "#v(" + innerText + ")";
      p = close + 1;
      blankFollows = p < text.size() && text[p] == ' ';
    } else {
      blankFollows = p < text.size() && text[p] == ' ';
    }

    std::string replacement;
    if (parameterOnly) {
      if (!FindParameter(a, word, replacement)) replacement = word;
    } else {
      replacement = ReplaceWord(a, word, text, p);
    }
    if (replacement != word) replacement = NestedLevel(a, ctx, replacement, parameterOnly);

    if (result.size() + replacement.size() > static_cast<size_t>(kMaxLine)) ctx.overflow = true;
    result += replacement;
    if (result.size() > static_cast<size_t>(kMaxLine)) result.resize(kMaxLine);
    handleBlanks();
  }
  ctx.depth -= 1;
  return result;
}

}  // namespace

std::string SubstituteText(Assembly& a, std::string_view text, int limit, bool evaluate) {
  // Nothing can change a text without '#' while no substitution and no expansion exists.
  if (a.defines.Table.empty() && a.MacroDepth == 0 && text.find('#') == std::string_view::npos)
    return Cut(text, kMaxLine);

  SubstitutionContext ctx;
  ctx.limit = limit;
  ctx.evaluate = evaluate;
  bool withLimit = limit < kWholeText;
  size_t scanned = withLimit ? static_cast<size_t>(limit > 0 ? limit - 1 : 0) : text.size();
  if (scanned > text.size()) scanned = text.size();
  std::string result = SubstituteLevel(a, ctx, text.substr(0, scanned), withLimit);
  if (withLimit) result += text.substr(scanned);
  if (ctx.overflow) ReportError(a, 48);
  return Cut(result, kMaxLine);
}

TTextDefine* FindDefine(Assembly& a, std::string_view name) {
  auto it = a.defines.Table.find(name.substr(0, name.size() > kMaxName ? kMaxName : name.size()));
  return it == a.defines.Table.end() ? nullptr : &it->second;
}

void DefineText(Assembly& a, std::string_view name, std::string_view params, std::string_view body,
                bool registerSymbol) {
  std::string key = Cut(name, kMaxName);
  if (FindDefine(a, key)) {
    ReportError(a, 15, "\"" + key + "\" or redefining symbol that cannot be redefined");
    return;
  }
  TTextDefine def;
  def.Name = key;
  def.Body = Cut(body, kMaxLine);
  if (!params.empty()) {
    int pos = 1;
    while (pos <= static_cast<int>(params.size())) {
      std::string item = Cut(TrimBlanks(NextField(params, pos, ",")), kMaxName);
      if (item.empty()) break;
      def.Params.push_back(item);
    }
  }
  bool withParams = !def.Params.empty();
  if (registerSymbol) DefineSymbol(a, key, withParams ? skDefineWithParams : skDefine, 1);
  a.defines.Table.emplace(key, std::move(def));
}

void UndefineText(Assembly& a, std::string_view name) {
  auto it = a.defines.Table.find(name.substr(0, name.size() > kMaxName ? kMaxName : name.size()));
  if (it == a.defines.Table.end()) {
    ReportWarning(a, 1, name);
    return;
  }
  std::string key = it->first;
  a.defines.Table.erase(it);
  DeleteSymbol(a, key);
}

void HandleDefine(Assembly& a, std::string_view, std::string_view operands) {
  size_t end = operands.find_first_of(" (");
  std::string name = Cut(operands.substr(0, end), kMaxName);
  std::string params;
  size_t rest = end == std::string_view::npos ? operands.size() : end;
  if (end != std::string_view::npos && operands[end] == '(') {
    size_t close = operands.find(')', end + 1);
    if (close == std::string_view::npos) {
      ReportError(a, 9);
      return;
    }
    params = std::string(operands.substr(end + 1, close - end - 1));
    rest = close + 1;
  }
  bool hadParams = end != std::string_view::npos && operands[end] == '(';
  std::string body = TrimBlanks(operands.substr(rest));
  if (hadParams && body.empty()) {
    ReportError(a, 28);
    return;
  }
  DefineText(a, name, params, body, true);
}

void HandleUndefine(Assembly& a, std::string_view, std::string_view operands) {
  RecordReference(a, operands, '.');
  UndefineText(a, operands);
}

void DiscardDefines(Assembly& a) { a.defines.Table.clear(); }

}  // namespace korax
