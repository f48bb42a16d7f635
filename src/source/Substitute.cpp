// Text substitution: macro parameters, #DEFINE texts (with and without parameter lists)
// and the #v(expression) construct, rescanned up to seven levels deep.
#include "source/Substitute.h"

#include <array>
#include <bit>
#include <cstring>

#include "Assembly.h"
#include "primitives/Diagnostics.h"
#include "primitives/ToolBox.h"
#include "source/Macros.h"
#include "symbols/Defines.h"
#include "symbols/Evaluator.h"
#include "symbols/Symbols.h"

namespace korax {

namespace {

constexpr int kWholeText = 201;  // a limit that scans the whole text
constexpr int kMaxLevels = 8;    // the eighth nested level is refused
constexpr size_t kLineLimit = static_cast<size_t>(kMaxLine);
// Each level counts its depth alone, and a substitution with parameters substitutes its
// argument list in a fresh context, so texts that call themselves can recurse without end
// or branch exponentially. These bounds stop them with error 106; no sensible statement
// comes near them.
constexpr int32_t kMaxNesting = 100;   // argument lists inside argument lists; a 200-character
                                       // line cannot nest more than 66 by itself
constexpr int32_t kMaxLevelsRun = 4096;  // levels per statement
constexpr size_t kNone = std::string_view::npos;

// Shared by every nested level of one SubstituteText call.
struct SubstitutionContext {
  int depth = 0;
  int limit = kWholeText;  // 1-based position where the top level stops scanning
  bool overflow = false;
  bool evaluate = true;
};

std::string_view CutView(std::string_view text, size_t n) {
  return text.size() > n ? text.substr(0, n) : text;
}

// 0-based index of the first character at or after p that is not a blank. Statements are
// mostly indented by runs of blanks: eight are tested at a time.
size_t PastBlanks(std::string_view text, size_t p) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
    while (p + 8 <= text.size()) {
      uint64_t eight;
      std::memcpy(&eight, text.data() + p, sizeof eight);
      const uint64_t differ = eight ^ kEightBlanks;
      if (differ != 0) return p + static_cast<size_t>(std::countr_zero(differ) / 8);
      p += 8;
    }
  }
  while (p < text.size() && text[p] == ' ') ++p;
  return p;
}

// 0-based index just past the quoted string starting at index i (the end of the text when
// the string is not closed).
size_t PastQuote(std::string_view text, size_t i) {
  size_t close = static_cast<size_t>(FindClosingQuote(text, static_cast<int>(i) + 1));  // 1-based
  return close > text.size() ? text.size() : close;
}

// 0-based index just past the piece starting at index p: a name, a quoted string, or a
// run of anything else up to a blank, a quote or a name character.
size_t PastPiece(std::string_view text, size_t p) {
  const char c = text[p];
  if (IsLabelChar(c)) {
    while (p < text.size() && IsLabelChar(text[p])) ++p;
  } else if (IsQuote(c)) {
    p = PastQuote(text, p);
  } else {
    while (p < text.size() && text[p] != ' ' && !IsQuote(text[p]) && !IsLabelChar(text[p])) ++p;
  }
  return p;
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

// Calls f(part) for every part of text between commas outside quoted strings, untrimmed;
// nothing for an empty text. Returns the number of parts.
template <typename F>
size_t ForEachArgument(std::string_view text, F&& f) {
  if (text.empty()) return 0;
  size_t count = 0, start = 0, i = 0;
  while (i < text.size()) {
    if (IsQuote(text[i])) {
      i = PastQuote(text, i);
      continue;
    }
    if (text[i] == ',') {
      f(text.substr(start, i - start));
      ++count;
      start = i + 1;
    }
    ++i;
  }
  f(text.substr(start < text.size() ? start : text.size()));
  return count + 1;
}

size_t CountArguments(std::string_view text) {
  return ForEachArgument(text, [](std::string_view) {});
}

// True when the word ends in "#v" (any case) and holds no earlier "#v".
bool EndsInHashV(std::string_view word) {
  if (word.size() < 2 || word[word.size() - 2] != '#' || UpperChar(word.back()) != 'V') return false;
  for (size_t i = 0; i + 1 < word.size(); ++i)
    if (word[i] == '#' && UpperChar(word[i + 1]) == 'V') return i == word.size() - 2;
  return false;
}

// Replaces every counting occurrence of each parameter in the body by its argument, parameter
// by parameter, each search seeing the body as changed by the earlier ones.
std::string BindParameters(std::string body, std::string_view argumentText,
                           const std::vector<std::string>& params) {
  std::vector<std::string> args;
  args.reserve(params.size());
  ForEachArgument(argumentText, [&](std::string_view part) { args.push_back(TrimBlanks(part)); });
  for (size_t k = 0; k < params.size() && k < args.size(); ++k) {
    const std::string& name = params[k];
    if (name.empty()) continue;
    size_t pos = 0;
    while ((pos = body.find(name, pos)) != std::string::npos) {
      const size_t end = pos + name.size();
      const bool before = pos == 0 || !IsLabelChar(body[pos - 1]);
      const bool after = end >= body.size() || !IsLabelChar(body[end]) ||
                         (end + 3 <= body.size() && body[end] == '#' && UpperChar(body[end + 1]) == 'V' &&
                          body[end + 2] == '(');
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

void SubstituteLevel(Assembly& a, SubstitutionContext& ctx, std::string_view input, bool parameterOnly,
                     std::string& result, size_t* stop = nullptr, size_t from = 0);

// A nested level that scans its whole text, whatever the caller's limit.
std::string NestedLevel(Assembly& a, SubstitutionContext& ctx, std::string_view text, bool parameterOnly) {
  const int saved = ctx.limit;
  ctx.limit = kWholeText;
  std::string r;
  SubstituteLevel(a, ctx, text, parameterOnly, r);
  ctx.limit = saved;
  return r;
}

// The bounds a level checks before it runs, with error 106 where one is passed. False
// when the level yields nothing; true when it runs, its depth counted.
bool EnterLevel(Assembly& a, SubstitutionContext& ctx, size_t size) {
  SubstitutionState& s = a.substitution;
  if (s.LevelsExhausted) return false;
  s.CharactersScanned += size;
  if (++s.LevelsRun > kMaxLevelsRun) {
    s.LevelsExhausted = true;
    ReportError(a, TError::e106SubstitutionTooComplex);
    return false;
  }
  ctx.depth += 1;
  if (ctx.depth >= kMaxLevels) {
    ReportError(a, TError::e106SubstitutionTooComplex);
    ctx.depth -= 1;
    return false;
  }
  if (ctx.overflow) {
    ctx.depth -= 1;
    return false;
  }
  return true;
}

// The replacement of a #DEFINE text found for a word. A substitution with parameters takes
// its argument list from the text at p (0-based), which moves past it.
void ReplaceByDefine(Assembly& a, const TTextDefine& def, std::string_view text, size_t& p, std::string& out) {
  RecordReference(a, def.Name, kUseMark);
  if (def.Params.empty()) {
    out = def.Body;
    return;
  }

  while (p < text.size() && text[p] == ' ') ++p;
  std::string_view argumentText;
  if (p < text.size() && text[p] == '(') {
    const size_t close = MatchingParen(text, p);
    if (close == std::string_view::npos) {
      ReportError(a, TError::e109UnmatchedOpen);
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
  // The argument list is substituted on its own, with a fresh depth count.
  const std::string substituted = SubstituteText(a, argumentText, kWholeText, true);
  const size_t argCount = CountArguments(substituted);
  if (def.Params.size() < argCount) {
    ReportError(a, TError::e127TooManyArguments);
    out = def.Body;
  } else if (argCount < def.Params.size()) {
    ReportError(a, TError::e128MissingArgument);
    out = def.Body;
  } else {
    out = BindParameters(def.Body, substituted, def.Params);
  }
}

// Full-mode replacement of one word: a parameter of a running expansion, else a #DEFINE
// text. False when the word stays as it is.
bool ReplaceWord(Assembly& a, std::string_view word, std::string_view text, size_t& p, std::string& out) {
  if (a.expansion.MacroDepth > 0 && FindParameter(a, word, out)) return true;
  const TTextDefine* def = FindDefine(a, word);
  if (!def) return false;
  ReplaceByDefine(a, *def, text, p, out);
  return true;
}

// What a level may do with a piece of its text.
enum class PieceKind { kStays, kHashV, kParameter, kDefine };

struct Piece {
  size_t Start = 0;  // 0-based; the end of the text or the bound for kStays
  size_t End = 0;    // just past the piece
  PieceKind Kind = PieceKind::kStays;
  TTextDefine* Define = nullptr;  // for kDefine
};

// Passes, from index p, the blanks and the pieces that stay as they are: no '#v(' construct,
// no parameter of a running expansion and, unless parameterOnly, no #DEFINE text. Stops at
// the first piece that may change (a parameter's argument goes to `argument`), else at the
// first piece starting at or past `bound` or at the end of the text. lastEnd receives the
// end of the last piece passed (p when none). Each piece is looked up once.
Piece NextChange(Assembly& a, std::string_view text, size_t p, size_t bound, bool parameterOnly,
                 std::string& argument, size_t& lastEnd) {
  const bool expanding = a.expansion.MacroDepth > 0;
  const bool defines = !parameterOnly && !a.defines.Table.empty();
  lastEnd = p;
  for (;;) {
    p = PastBlanks(text, p);
    if (p >= text.size() || p >= bound) return {p, p, PieceKind::kStays, nullptr};
    size_t end = p + 1;
    if (IsLabelChar(text[p])) {  // names are most pieces: their scan is here, not in PastPiece
      while (end < text.size() && IsLabelChar(text[end])) ++end;
    } else {
      end = PastPiece(text, p);
    }
    const std::string_view word = text.substr(p, end - p);
    if (end < text.size() && text[end] == '(' && EndsInHashV(word)) return {p, end, PieceKind::kHashV, nullptr};
    if (expanding && FindParameter(a, word, argument)) return {p, end, PieceKind::kParameter, nullptr};
    if (defines && MayBeDefined(a.defines, word))
      if (TTextDefine* def = FindDefine(a, word)) return {p, end, PieceKind::kDefine, def};
    lastEnd = end;
    p = end;
  }
}

// Whether a full level outside an expansion leaves the body of a plain substitution as it
// is, remembered until the table changes.
bool BodyStays(Assembly& a, TTextDefine& def) {
  if (a.expansion.MacroDepth > 0) return false;  // the body may name a parameter
  if (def.BodyCheckedAt != a.defines.Generation) {
    std::string argument;
    size_t lastEnd = 0;
    def.BodyStays = NextChange(a, def.Body, 0, def.Body.size(), false, argument, lastEnd).Kind == PieceKind::kStays;
    def.BodyCheckedAt = a.defines.Generation;
  }
  return def.BodyStays;
}

// One level of substitution. `stop`, when given, receives the 0-based index where the
// scanning ended (the limit or the end of the text). The pieces before index `from` are
// known to stay as they are.
void SubstituteLevel(Assembly& a, SubstitutionContext& ctx, std::string_view input, bool parameterOnly,
                     std::string& result, size_t* stop, size_t from) {
  const std::string_view text = CutView(input, kLineLimit);
  if (stop) *stop = 0;
  result.clear();
  if (!EnterLevel(a, ctx, text.size())) return;

  result.reserve(text.size());
  size_t p = 0;  // 0-based: position p + 1 counted from 1
  bool blankFollows = false;
  const bool keepColumns = ctx.depth == 1 && ctx.limit != kWholeText;

  auto copyBlanks = [&]() {
    // The listing copy and #DEFINE lines keep the next character in its input column.
    if (blankFollows && keepColumns && result.size() < p) result.append(p - result.size(), ' ');
    const size_t q = PastBlanks(text, p);
    if (q > p) result.append(q - p, ' ');
    p = q;
  };

  std::string built;        // a word rebuilt by #v(...)
  std::string replacement;  // the word's replacement
  const size_t bound = static_cast<size_t>(ctx.limit > 1 ? ctx.limit - 1 : 0);  // no piece starts here or later
  if (from > 0 && from < bound && from < text.size()) {
    result.append(text.substr(0, from));
    p = from;
  } else {
    copyBlanks();
  }
  while (p < text.size() && p < bound) {
    size_t lastEnd = p;
    const Piece next = NextChange(a, text, p, bound, parameterOnly, replacement, lastEnd);
    if (next.Start > p) {
      if (keepColumns && result.size() < p) {
        // After a shorter replacement each blank run goes back to its input column: the
        // pieces that stay go over one by one.
        while (p < next.Start) {
          const size_t start = p;
          p = PastPiece(text, p);
          blankFollows = p < text.size() && text[p] == ' ';
          const std::string_view word = text.substr(start, p - start);
          if (result.size() + word.size() > kLineLimit) ctx.overflow = true;
          result.append(word.substr(0, result.size() < kLineLimit ? kLineLimit - result.size() : 0));
          copyBlanks();
        }
      } else {
        // The pieces that stay, and the blanks between them, go over in one append; the
        // line overflows when the last of those pieces would have.
        if (lastEnd > p && result.size() + (lastEnd - p) > kLineLimit) ctx.overflow = true;
        result.append(text.substr(p, next.Start - p));
        p = next.Start;
      }
    }
    if (next.Kind == PieceKind::kStays) break;  // the end, or the bound

    const size_t start = p;
    p = next.End;
    std::string_view word = text.substr(start, p - start);

    if (next.Kind == PieceKind::kHashV) {
      size_t close = MatchingParen(text, p);
      if (close == std::string_view::npos) {
        ReportError(a, TError::e109UnmatchedOpen);
        close = p;
      }
      const std::string_view inner = close > p ? text.substr(p + 1, close - p - 1) : std::string_view();
      const std::string innerText = NestedLevel(a, ctx, inner, false);
      built = NestedLevel(a, ctx, word.substr(0, word.size() - 2), parameterOnly);
      if (ctx.evaluate) {
        built += IntToDecimal(EvaluateExpression(a, innerText).Value);
      } else {
        built += "#v(";
        built += innerText;
        built += ')';
      }
      word = built;
      p = close + 1;
    }
    blankFollows = p < text.size() && text[p] == ' ';

    std::string_view piece = word;
    if (next.Kind == PieceKind::kDefine && next.Define->Params.empty()) {
      // A plain text: its body, substituted again unless it is the word itself.
      TTextDefine& def = *next.Define;
      RecordReference(a, def.Name, kUseMark);
      if (def.Body == word) {
      } else if (BodyStays(a, def)) {
        // The nested level would give the body back as it is: only its bounds are counted.
        piece = std::string_view();
        if (EnterLevel(a, ctx, def.Body.size())) {
          ctx.depth -= 1;
          piece = def.Body;
        }
      } else {
        replacement = NestedLevel(a, ctx, def.Body, parameterOnly);
        piece = replacement;
      }
    } else {
      bool replaced = true;
      if (next.Kind == PieceKind::kDefine)
        ReplaceByDefine(a, *next.Define, text, p, replacement);
      else if (next.Kind == PieceKind::kHashV)
        replaced = parameterOnly ? a.expansion.MacroDepth > 0 && FindParameter(a, word, replacement)
                                 : ReplaceWord(a, word, text, p, replacement);
      if (replaced) {
        if (replacement != word) replacement = NestedLevel(a, ctx, replacement, parameterOnly);
        piece = replacement;
      }
    }

    if (result.size() + piece.size() > kLineLimit) ctx.overflow = true;
    result.append(piece.substr(0, result.size() < kLineLimit ? kLineLimit - result.size() : 0));
    copyBlanks();
  }
  if (result.size() > kLineLimit) result.resize(kLineLimit);
  if (stop) *stop = p;
  ctx.depth -= 1;
}

// memcpy for the short runs of a statement: up to 32 bytes as two overlapping halves, in
// line, without a library call.
inline void CopyShort(char* to, const char* from, size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 16 && n <= 32) {
    uint64_t head[2], tail[2];
    std::memcpy(head, from, 16);
    std::memcpy(tail, from + n - 16, 16);
    std::memcpy(to, head, 16);
    std::memcpy(to + n - 16, tail, 16);
  } else if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n > 0) {
    // One to three bytes: the first, middle and last are all of them.
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// memcpy of n bytes in blocks of 16: up to 15 bytes more are read and written, so both
// sides must have room for them.
constexpr size_t kCopyBlock = 16;
inline void CopyBlocks(char* to, const char* from, size_t n) {
  for (size_t i = 0; i < n; i += kCopyBlock) std::memcpy(to + i, from + i, kCopyBlock);
}

// 0-based index just past the piece starting at index p (as PastPiece; names inline).
inline size_t PieceEnd(std::string_view text, size_t p) {
  if (!IsLabelChar(text[p])) return PastPiece(text, p);
  size_t end = p + 1;
  while (end < text.size() && IsLabelChar(text[end])) ++end;
  return end;
}

// NextChange's answer for a text without '#' outside an expansion: the first piece that
// names a #DEFINE text, or npos.
[[gnu::noinline]] size_t FirstDefinedPiece(Assembly& a, std::string_view text) {
  DefineState& d = a.defines;
  for (size_t p = PastBlanks(text, 0); p < text.size(); p = PastBlanks(text, p)) {
    const size_t end = PieceEnd(text, p);
    const std::string_view word = text.substr(p, end - p);
    if (MayBeDefined(d, word) && FindPossibleDefine(d, word)) return p;
    p = end;
  }
  return kNone;
}

// The short way's result built piece by piece (see ShortWay), into w (its Result unless
// another place is given for it). With kPaddedText the text is followed by kCopyBlock bytes
// that may be read, and its runs are copied a block at a time.
template <bool kPaddedText = false>
class TShortWayBuilder {
 public:
  TShortWayBuilder(Assembly& a, std::string_view text, TShortWayResult& w, char* out = nullptr)
      : a_(a), text_(text), w_(w), out_(out ? out : w.Result.data()) {}

  // The piece [p, end) of the text, pieces given in order; false when the full path must
  // take the text.
  [[gnu::always_inline]] bool Piece(size_t p, size_t end) {
    DefineState& d = a_.defines;
    const std::string_view word(text_.data() + p, end - p);
    if (!MayBeDefined(d, word)) return true;
    TTextDefine* def = LookUpDefine(d, word);
    if (!def) return true;
    return Take(p, end, def);
  }

  // The piece [p, end), a name found to name `def`.
  [[gnu::always_inline]] bool Take(size_t p, size_t end, TTextDefine* def) {
    if (first_ == kNone) first_ = p;
    if (!def->Params.empty() || count_ == w_.Found.size()) return false;
    w_.Found[count_++] = def;
    const std::string& body = def->Body;
    const size_t size = end - p;
    if (body.size() == size && std::memcmp(body.data(), text_.data() + p, size) == 0) return true;
    const bool stays = def->BodyCheckedAt == a_.defines.Generation ? def->BodyStays : BodyStays(a_, *def);
    if (!stays) return false;
    const size_t before = p - copied_;
    if (length_ + before + body.size() > kLineLimit) return false;
    CopyRun(out_ + length_, text_.data() + copied_, before);
    CopyShort(out_ + length_ + before, body.data(), body.size());
    length_ += before + body.size();
    copied_ = end;
    bodyCharacters_ += body.size();
    bodies_ += 1;
    return true;
  }

  // After the last piece: false when the result would be longer than a line.
  bool Finish() {
    const size_t n = text_.size();
    if (length_ + (n - copied_) > kLineLimit) return false;
    CopyRun(out_ + length_, text_.data() + copied_, n - copied_);
    w_.ResultSize = length_ + (n - copied_);
    w_.Count = count_;
    w_.Bodies = bodies_;
    w_.BodyCharacters = bodyCharacters_;
    return true;
  }

  // The start of the first piece naming a text, npos when none was given.
  size_t First() const { return first_; }

 private:
  static void CopyRun(char* to, const char* from, size_t n) {
    static_assert(TShortWayResult::kTextStops >= kCopyBlock);
    if constexpr (kPaddedText) CopyBlocks(to, from, n);
    else CopyShort(to, from, n);
  }

  Assembly& a_;
  std::string_view text_;
  TShortWayResult& w_;
  char* const out_;
  size_t first_ = kNone;
  size_t count_ = 0;
  uint64_t bodyCharacters_ = 0;
  int32_t bodies_ = 0;
  size_t length_ = 0;  // of the result so far
  size_t copied_ = 0;  // text before this index is in the result
};

// The short way over a text of at most a line from index p on: every piece that names a
// #DEFINE text names one without parameters whose body is the name itself or stays as it
// is, and the result fits in a line. Fills w but its Generation and Text; false when the full
// path must take the text. `first` receives the start of the first piece naming a text (npos
// when none) wherever the scan ended: with kHashFree the text holds no '#', and it ends
// only at such a piece or at the end.
template <bool kHashFree>
bool ShortWay(Assembly& a, std::string_view text, size_t p, TShortWayResult& w, size_t& first) {
  TShortWayBuilder<> build(a, text, w);
  const size_t n = text.size();
  bool taken = true;
  p = PastBlanks(text, p);
  w.Lead = p;
  while (p < n) {
    const size_t end = PieceEnd(text, p);
    // A '#' matters only in a name ending in "#v" before '(': elsewhere it is part of a name.
    if constexpr (!kHashFree) {
      if (end < n && text[end] == '(' && EndsInHashV(text.substr(p, end - p))) {
        taken = false;
        break;
      }
    }
    if (!build.Piece(p, end)) {
      taken = false;
      break;
    }
    // Pieces are mostly followed by the end, another piece, or a single blank: those go
    // over without the scan of a blank run.
    p = end;
    if (p < n && text[p] == ' ') {
      ++p;
      if (p < n && text[p] == ' ') p = PastBlanks(text, p);
    }
  }
  first = build.First();
  return taken && build.Finish();
}

// The bookkeeping of a short way's result taken for a text of n characters that copied in
// `bodies` bodies of `bodyCharacters` characters and named the `count` texts `found`: the
// levels and work the full levels would count, the references they would record.
[[gnu::always_inline]] inline void CountShortWay(Assembly& a, size_t n, int32_t bodies, uint64_t bodyCharacters,
                                                 TTextDefine* const* found, size_t count) {
  SubstitutionState& s = a.substitution;
  // What the full levels count: the statement's level and one level for each body.
  s.LevelsRun = 1 + bodies;
  s.LevelsExhausted = false;
  s.CharactersScanned += n + bodyCharacters;
  if (count != 0 && !a.FirstPass && ReferencesWanted(a))  // (none are recorded in the first pass)
    for (size_t i = 0; i < count; ++i) RecordReference(a, found[i]->Name, kUseMark);
}
[[gnu::always_inline]] inline void CountShortWay(Assembly& a, const TShortWayResult& w, size_t n) {
  CountShortWay(a, n, w.Bodies, w.BodyCharacters, w.Found.data(), w.Count);
}

// The short way's result taken for a text of n characters, into result.
void TakeShortWay(Assembly& a, const TShortWayResult& w, size_t n, std::string& result) {
  result.assign(w.Result.data(), w.ResultSize);  // the buffer is reused from statement to statement
  CountShortWay(a, w, n);
}

// Whether the first word of a text (up to a blank) is one of the directives that keep the
// names they are given: IFDEF, IFNDEF, DEFINE or UNDEFINE, in any case. `lead` is where
// the text's first byte that is not a space lies.
bool KeepsItsNames(std::string_view text, size_t lead) {
  size_t b = lead;
  while (b < text.size() && IsBlank(text[b])) ++b;
  if (b == text.size()) return false;
  const char c = UpperChar(text[b]);
  if (c != 'I' && c != 'D' && c != 'U') return false;
  // The second and third letters tell the four apart from the instructions that start alike
  // (INCF, DECF, IORWF...): IF then D or N, DEF, UND.
  if (b + 2 >= text.size()) return false;
  const char c2 = UpperChar(text[b + 1]), c3 = UpperChar(text[b + 2]);
  if (c == 'I' ? c2 != 'F' || (c3 != 'D' && c3 != 'N') : c == 'D' ? c2 != 'E' || c3 != 'F' : c2 != 'N' || c3 != 'D')
    return false;
  size_t e = b;
  while (e < text.size() && !IsBlank(text[e])) ++e;
  const std::string_view word = text.substr(b, e - b);
  switch (word.size()) {
    case 5: return SameNoCase(word, "IFDEF");
    case 6: return SameNoCase(word, "IFNDEF") || SameNoCase(word, "DEFINE");
    case 8: return SameNoCase(word, "UNDEFINE");
    default: return false;
  }
}

// The first bytes after a statement's spaces that may begin a directive that keeps its
// names: I, D or U in either case, or a tab before one.
inline constexpr struct TDirectiveStarts {
  bool Byte[256] = {};
  constexpr TDirectiveStarts() {
    for (char c : {'I', 'D', 'U', 'i', 'd', 'u', '\t'}) Byte[static_cast<unsigned char>(c)] = true;
  }
} kDirectiveStarts;

// Whether the prepared result may be handed over as the statement of its text: not when
// the text is a directive that keeps its names. `lead` is where the text's first byte that
// is not a space lies.
[[gnu::always_inline]] inline bool MayHandOver(std::string_view text, size_t lead) {
  // The first piece starts after the spaces: only a word from there starting with I, D or U
  // (or after a tab) can be a directive that keeps its names.
  return !(kDirectiveStarts.Byte[static_cast<unsigned char>(text[lead])] && KeepsItsNames(text, lead));
}
[[gnu::always_inline]] inline bool MayHandOver(const TShortWayResult& w, std::string_view text) {
  return MayHandOver(text, w.Lead);
}

// The size of the n characters from r without the blanks that end them.
[[gnu::always_inline]] inline size_t WithoutEndBlanks(const char* r, size_t n) {
  while (n > 0 && IsBlank(r[n - 1])) --n;
  return n;
}

// The prepared result handed over as the statement, as TakePreparedStatement does; false
// when the text is a directive that keeps its names.
[[gnu::always_inline]] inline bool HandOver(Assembly& a, const TShortWayResult& w, std::string_view text,
                                            std::string& statement) {
  if (!MayHandOver(w, text)) return false;
  statement.clear();  // the buffer is reused from line to line: append only copies
  statement.append(w.Result.data(), WithoutEndBlanks(w.Result.data(), w.ResultSize));
  CountShortWay(a, w, text.size());
  return true;
}

// The index of the first byte from p on that is not a space, in a text followed by a byte
// that is none within TShortWayResult::kTextStops bytes: eight are tested at a time.
[[gnu::always_inline]] inline size_t SkipSpaces(const char* t, size_t p) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
    for (;;) {
      uint64_t eight;
      std::memcpy(&eight, t + p, sizeof eight);
      const uint64_t differ = eight ^ kEightBlanks;
      if (differ != 0) return p + static_cast<size_t>(std::countr_zero(differ) / 8);
      p += 8;
    }
  }
  while (t[p] == ' ') ++p;
  return p;
}

// SubstitutionStart for a text of at most a line without '#' outside an expansion: the
// scan that finds the first piece naming a #DEFINE text goes on to make the short way's
// result, kept for SubstituteStatement. Out of line, so that SubstitutionStart, asked for
// every statement, returns early without setting up this loop's frame.
// The text is copied first and followed by a blank and a NUL: the scan of a piece then
// stops at its end without a test of the length (as ShortWay<true> from index 0 finds
// the pieces). The copy stays for SubstituteStatement. With `statement`, the result is
// handed over at once where TakePreparedStatement would hand it over outside a macro
// definition: copied into `room`, `statement` set to it, and `taken` says so.
// With kPaddedText the text is followed by kCopyBlock bytes that may be read.
template <bool kPaddedText>
[[gnu::noinline]] size_t PrepareStatement(Assembly& a, std::string_view text, decltype(TReadStatement::Room)* room,
                                          std::string_view* statement, bool& taken) {
  TShortWayResult& w = a.substitution.Prepared;
  w.Generation = 0;
  const size_t n = text.size();
  char* const t = w.Text.data();
  if constexpr (kPaddedText) CopyBlocks(t, text.data(), n);
  else CopyShort(t, text.data(), n);
  t[n] = ' ';
  t[n + 1] = '\0';
  const std::string_view copy(t, n);
  TShortWayBuilder<true> build(a, copy, w);
  bool whole = true;
  size_t p = SkipSpaces(t, 0);
  w.Lead = p;
  while (p < n) {
    size_t end = p + 1;
    if (IsLabelChar(t[p])) {
      while (IsLabelChar(t[end])) ++end;
    } else if (IsQuote(t[p])) {
      end = PastQuote(copy, p);
    } else {
      while (t[end] != ' ' && !IsQuote(t[end]) && !IsLabelChar(t[end])) ++end;
    }
    if (!build.Piece(p, end)) {
      whole = false;
      break;
    }
    p = SkipSpaces(t, end);
  }
  const size_t first = build.First();
  if (whole && first != kNone && build.Finish()) {
    w.Source = text.data();
    w.TextSize = n;
    w.Generation = a.defines.Generation;
    if (statement && a.substitution.Nesting == 0 && !a.macros.DefiningMacro && MayHandOver(w, copy)) {
      std::memcpy(room->data(), w.Result.data(), w.ResultSize);
      *statement = std::string_view(room->data(), WithoutEndBlanks(room->data(), w.ResultSize));
      CountShortWay(a, w, n);
      taken = true;
    }
  }
  return first;
}

// The index past the blanks at p of a text followed by a byte that is no blank: pieces are
// mostly followed by a single blank or by another piece.
[[gnu::always_inline]] inline size_t PastSpaces(const char* t, size_t p) {
  if (t[p] != ' ') return p;
  return t[p + 1] == ' ' ? SkipSpaces(t, p + 2) : p + 1;
}

// From index p (a piece's start, or n) of a text of n characters that is followed by a byte
// that is neither a blank nor a name's character, over pieces and the blanks after them, to
// the next piece that is a name some #DEFINE text may have (by its first byte and length):
// its start, `end` just past it; n when there is none, kNone at a quote (whose string the
// caller leaves to the scan of a copy).
[[gnu::always_inline]] inline size_t NextPossibleName(const DefineState& d, const char* t, size_t n, size_t p,
                                                      size_t& end) {
  while (p < n) {
    const char c = t[p];
    end = p + 1;
    if (IsLabelChar(c)) {
      while (IsLabelChar(t[end])) ++end;
      // Most words start with a byte that starts no name.
      if (d.FirstAndLength[static_cast<unsigned char>(c)] != 0 && MayBeDefinedAs(d, c, end - p)) return p;
    } else if (IsQuote(c)) {
      return kNone;
    } else {
      while (end < n && t[end] != ' ' && !IsQuote(t[end]) && !IsLabelChar(t[end])) ++end;
    }
    p = PastSpaces(t, end);
  }
  return n;
}

// What TShortWayBuilder<true> makes of a text followed by kCopyBlock bytes that may be read
// whose only name of a #DEFINE text is [p, end), naming `def`: the result at `out`, its
// size, the bodies copied in and their characters; false when the full path must take the
// text. The usual statement names one text, and this keeps no state for more.
struct TOneName {
  size_t Size = 0;
  int32_t Bodies = 0;
  uint64_t BodyCharacters = 0;
};
[[gnu::always_inline]] inline bool OneName(Assembly& a, std::string_view text, char* out, size_t p, size_t end,
                                           TTextDefine* def, TOneName& r) {
  if (!def->Params.empty()) return false;
  const char* const t = text.data();
  const size_t n = text.size();
  const std::string& body = def->Body;
  if (body.size() == end - p && std::memcmp(body.data(), t + p, body.size()) == 0) {
    CopyBlocks(out, t, n);
    r.Size = n;
    r.Bodies = 0;
    r.BodyCharacters = 0;
    return true;
  }
  if (!(def->BodyCheckedAt == a.defines.Generation ? def->BodyStays : BodyStays(a, *def))) return false;
  const size_t size = p + body.size() + (n - end);
  if (size > kLineLimit) return false;
  CopyBlocks(out, t, p);
  CopyShort(out + p, body.data(), body.size());
  CopyBlocks(out + p + body.size(), t + end, n - end);
  r.Size = size;
  r.Bodies = 1;
  r.BodyCharacters = body.size();
  return true;
}

// PrepareStatement<true> for the reader's statement, scanned where it lies, from the first
// name that may be a #DEFINE text's (`p` to `end`, after the spaces that end at `lead`) on:
// the result is made in out.Room, from where it is handed over. A result not handed over is
// kept for SubstituteStatement with a copy of its text, as PrepareStatement keeps it.
[[gnu::always_inline]] inline size_t BuildReadStatement(Assembly& a, std::string_view text, TReadStatement& out,
                                                        size_t lead, size_t p, size_t end) {
  const char* const t = text.data();
  const size_t n = text.size();
  const DefineState& d = a.defines;
  TTextDefine* def = nullptr;
  while (p < n && !(def = LookUpDefine(d, std::string_view(t + p, end - p))))
    p = NextPossibleName(d, t, n, PastSpaces(t, end), end);
  if (p == kNone) [[unlikely]]
    return PrepareStatement<true>(a, text, &out.Room, &out.Statement, out.Taken);
  if (!def) return kNone;
  const size_t first = p, firstEnd = end;
  // The next name of a text, if any.
  TTextDefine* next = nullptr;
  do p = NextPossibleName(d, t, n, PastSpaces(t, end), end);
  while (p < n && !(next = LookUpDefine(d, std::string_view(t + p, end - p))));
  if (p == kNone) [[unlikely]]
    return PrepareStatement<true>(a, text, &out.Room, &out.Statement, out.Taken);
  TShortWayResult& w = a.substitution.Prepared;
  const bool handOver = a.substitution.Nesting == 0 && !a.macros.DefiningMacro;
  if (!next) {
    TOneName r;
    if (!OneName(a, text, out.Room.data(), first, firstEnd, def, r)) return first;
    if (handOver && MayHandOver(text, lead)) {
      out.Statement = std::string_view(out.Room.data(), WithoutEndBlanks(out.Room.data(), r.Size));
      CountShortWay(a, n, r.Bodies, r.BodyCharacters, &def, 1);
      out.Taken = true;
      return first;
    }
    w.ResultSize = r.Size;
    w.Bodies = r.Bodies;
    w.BodyCharacters = r.BodyCharacters;
    w.Found[0] = def;
    w.Count = 1;
  } else {
    TShortWayBuilder<true> build(a, text, w, out.Room.data());
    bool whole = build.Take(first, firstEnd, def) && build.Take(p, end, next);
    while (whole) {
      p = NextPossibleName(d, t, n, PastSpaces(t, end), end);
      if (p == n) break;
      if (p == kNone) [[unlikely]]
    return PrepareStatement<true>(a, text, &out.Room, &out.Statement, out.Taken);
      if (TTextDefine* other = LookUpDefine(d, std::string_view(t + p, end - p))) whole = build.Take(p, end, other);
    }
    if (!whole || !build.Finish()) return first;
    if (handOver && MayHandOver(text, lead)) {
      out.Statement = std::string_view(out.Room.data(), WithoutEndBlanks(out.Room.data(), w.ResultSize));
      CountShortWay(a, w, n);
      out.Taken = true;
      return first;
    }
  }
  w.Lead = lead;
  std::memcpy(w.Text.data(), t, n);
  w.Text[n] = ' ';
  w.Text[n + 1] = '\0';
  std::memcpy(w.Result.data(), out.Room.data(), w.ResultSize);
  w.Source = t;
  w.TextSize = n;
  w.Generation = d.Generation;
  return first;
}

// SubstitutionStart for a text of an expansion. Out of line, so that SubstitutionStart
// needs no frame of its own.
[[gnu::noinline]] size_t FirstChangeInExpansion(Assembly& a, std::string_view text) {
  text = CutView(text, kLineLimit);
  std::string argument;
  size_t lastEnd = 0;
  const Piece first = NextChange(a, text, 0, text.size(), false, argument, lastEnd);
  return first.Kind == PieceKind::kStays ? kNone : first.Start;
}

}  // namespace

namespace {

// SubstitutionStart for a text without '#'.
[[gnu::always_inline]] inline size_t HashFreeStart(Assembly& a, std::string_view text) {
  if (a.defines.Table.empty() && a.expansion.MacroDepth <= 0) return kNone;
  // The pieces SubstituteLevel offers for replacement: runs of label characters, quoted
  // strings, and runs of anything else, between blanks.
  if (a.expansion.MacroDepth > 0) return FirstChangeInExpansion(a, text);
  if (text.size() > kLineLimit) return FirstDefinedPiece(a, CutView(text, kLineLimit));
  bool taken = false;
  return PrepareStatement<false>(a, text, nullptr, nullptr, taken);
}

// SubstitutionStart for a text that may hold '#', out of line: the reader's texts mostly
// come with hashFree.
[[gnu::noinline]] size_t StartLookingForHash(Assembly& a, std::string_view text) {
  if (text.find('#') != std::string_view::npos) return 0;  // #v(...) and names holding '#'
  return HashFreeStart(a, text);
}

}  // namespace

size_t SubstitutionStart(Assembly& a, std::string_view text, bool hashFree) {
  a.substitution.Prepared.Generation = 0;  // what the last text left is not for this one
  return hashFree ? HashFreeStart(a, text) : StartLookingForHash(a, text);
}

namespace {

// The bytes after a text that the reader's scan would take for part of it: a name's
// characters and the blank.
inline constexpr struct TNoTextEnd {
  bool Byte[256] = {};
  constexpr TNoTextEnd() {
    for (int c = 0; c < 256; ++c) Byte[c] = kLabelClasses.Class[c] != 0 || c == ' ';
  }
} kNoTextEnd;

}  // namespace

[[gnu::noinline]] size_t SubstituteReadStatement(Assembly& a, std::string_view text, TReadStatement& out) {
  out.Taken = false;
  a.substitution.Prepared.Generation = 0;
  if (a.expansion.MacroDepth > 0) [[unlikely]]
    return FirstChangeInExpansion(a, text);
  if (a.defines.Table.empty()) [[unlikely]]
    return kNone;
  if (text.size() > kLineLimit) [[unlikely]]
    return FirstDefinedPiece(a, CutView(text, kLineLimit));
  const char* const t = text.data();
  const size_t n = text.size();
  // The scan stops a name and a blank run at the byte after the text: a text followed by
  // another byte (never one of the reader's lines) is scanned in a copy.
  if (kNoTextEnd.Byte[static_cast<unsigned char>(t[n])]) [[unlikely]]
    return PrepareStatement<true>(a, text, &out.Room, &out.Statement, out.Taken);
  const size_t lead = SkipSpaces(t, 0);
  size_t end = 0;
  const size_t p = NextPossibleName(a.defines, t, n, lead, end);
  if (p == n) return kNone;
  return BuildReadStatement(a, text, out, lead, p, end);
}

size_t SubstituteReadStatement(Assembly& a, std::string_view text, std::string& statement, bool& taken) {
  TReadStatement out;
  const size_t from = SubstituteReadStatement(a, text, out);
  taken = out.Taken;
  if (taken) statement.assign(out.Statement);
  return from;
}

bool TakePreparedStatement(Assembly& a, std::string_view text, std::string& statement) {
  SubstitutionState& s = a.substitution;
  TShortWayResult& w = s.Prepared;
  if (w.Generation != a.defines.Generation || w.Source != text.data() || w.TextSize != text.size() ||
      a.expansion.MacroDepth > 0 || s.Nesting != 0)
    return false;
  return HandOver(a, w, text, statement);
}

bool SubstitutionCanChange(Assembly& a, std::string_view text) {
  return SubstitutionStart(a, text) != std::string_view::npos;
}

namespace {

void SubstituteTextInto(Assembly& a, std::string_view text, int limit, bool evaluate, size_t from,
                        std::string& result) {
  result.clear();
  // Nothing can change a text without '#' while no substitution and no expansion exists.
  if (a.defines.Table.empty() && a.expansion.MacroDepth <= 0 && text.find('#') == std::string_view::npos) {
    result.assign(CutView(text, kLineLimit));
    return;
  }

  SubstitutionState& s = a.substitution;
  if (s.Nesting == 0) {
    s.LevelsRun = 0;
    s.LevelsExhausted = false;
  } else if (s.LevelsExhausted) {
    return;
  } else if (s.Nesting >= kMaxNesting) {
    s.LevelsExhausted = true;
    ReportError(a, TError::e106SubstitutionTooComplex);
    return;
  }
  struct NestingGuard {
    int32_t& n;
    explicit NestingGuard(int32_t& count) : n(count) { ++n; }
    ~NestingGuard() { --n; }
  } guard(s.Nesting);

  SubstitutionContext ctx;
  ctx.limit = limit;
  ctx.evaluate = evaluate;
  const bool withLimit = limit < kWholeText;
  size_t stop = 0;
  SubstituteLevel(a, ctx, text, withLimit, result, &stop, from);
  // With a limit, the text from where the scan stopped follows unchanged.
  if (withLimit && stop < text.size() && result.size() < kLineLimit)
    result.append(CutView(text.substr(stop), kLineLimit - result.size()));
  if (ctx.overflow) ReportError(a, TError::e148ExpandedLineTooLong);
}

}  // namespace

std::string SubstituteText(Assembly& a, std::string_view text, int limit, bool evaluate, size_t from) {
  std::string result;
  SubstituteTextInto(a, text, limit, evaluate, from, result);
  return result;
}

bool SubstituteWholeWords(Assembly& a, std::string_view text, size_t from, std::string& result) {
  SubstitutionState& s = a.substitution;
  if (a.expansion.MacroDepth > 0 || s.Nesting != 0 || a.defines.Table.empty() || text.size() > kLineLimit) return false;
  // The full level copies the pieces before `from` as they are, and scans from the start when
  // `from` is not inside the text.
  const size_t p = from > 0 && from < text.size() ? from : 0;
  TShortWayResult w;
  size_t first = kNone;
  if (!ShortWay<false>(a, text, p, w, first)) return false;
  TakeShortWay(a, w, text.size(), result);
  return true;
}

void SubstituteStatement(Assembly& a, std::string& statement, int limit, bool evaluate, size_t from) {
  SubstitutionState& s = a.substitution;
  std::string& result = s.Statement;
  const TShortWayResult& w = s.Prepared;
  if (limit == kWholeText && w.Generation == a.defines.Generation && w.TextSize == statement.size() &&
      a.expansion.MacroDepth <= 0 && s.Nesting == 0 && SameBytes(w.Text.data(), statement.data(), statement.size())) {
    // SubstitutionStart made this statement's short way.
    TakeShortWay(a, w, statement.size(), result);
  } else if (limit != kWholeText || !SubstituteWholeWords(a, statement, from, result)) {
    SubstituteTextInto(a, statement, limit, evaluate, from, result);
  }
  statement.swap(result);
}

void HandleDefine(Assembly& a, std::string_view, std::string_view operands) {
  const size_t end = operands.find_first_of(" (");
  const std::string name = Cut(operands.substr(0, end), kMaxName);
  const bool hadParams = end != std::string_view::npos && operands[end] == '(';
  std::string_view params;
  size_t rest = end == std::string_view::npos ? operands.size() : end;
  if (hadParams) {
    const size_t close = operands.find(')', end + 1);
    if (close == std::string_view::npos) {
      // The parameter list runs to the end; the body is then empty.
      ReportError(a, TError::e109UnmatchedOpen);
      params = operands.substr(end + 1);
      rest = operands.size();
    } else {
      params = operands.substr(end + 1, close - end - 1);
      rest = close + 1;
    }
  }
  std::string_view body = operands.substr(rest);
  while (!body.empty() && (body.front() == ' ' || body.front() == '\t')) body.remove_prefix(1);
  if (hadParams && body.empty()) {
    ReportError(a, TError::e128MissingArgument);
    return;
  }
  DefineText(a, name, params, body, true);
}

void HandleUndefine(Assembly& a, std::string_view, std::string_view operands) {
  RecordReference(a, operands, kUseMark);
  UndefineText(a, operands);
}

}  // namespace korax
