// The expression evaluator. The text is first built into a small tree and then evaluated.
// The tree builder compares a new operator only with the root of the tree built so far,
// and the right operand of a tighter-binding or unary operator is one term; sources rely
// on the values this gives, so the rule is kept as it is rather than replaced by a
// conventional precedence parser. The commonest operands (a number, a symbol, a symbol
// plus or minus a number) are evaluated without a tree, to the same value and with the
// same diagnostics.
//
// Text positions count from 1, as in the ToolBox scanners: the character at position p
// is text[p - 1].
#include "symbols/Evaluator.h"

#include <array>
#include <cstring>

#include "Assembly.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ToolBox.h"
#include "symbols/Symbols.h"

namespace korax {

namespace {

// One row per TOperator, in its order.
struct TOperatorRow {
  std::string_view Name;       // as written; keywords in upper case
  int32_t Precedence;          // binary operators; -1 for the others
  bool Keyword;                // a word operator (HIGH, SCNEND_LOW, ...)
  bool Section;                // a section operator, allowed only in object files
  TRelocationKind Relocation;  // keywords: the kind of an operand with this operator at its root
};

constexpr TOperatorRow kOperators[] = {
    {"", -1, false, false, rkNone},
    {"*", 7, false, false, rkNone},
    {"/", 7, false, false, rkNone},
    {"%", 7, false, false, rkNone},
    {"+", 6, false, false, rkNone},
    {"-", 6, false, false, rkNone},
    {"<<", 5, false, false, rkNone},
    {">>", 5, false, false, rkNone},
    {">=", 4, false, false, rkNone},
    {">", 4, false, false, rkNone},
    {"<", 4, false, false, rkNone},
    {"<=", 4, false, false, rkNone},
    {"==", 4, false, false, rkNone},
    {"!=", 4, false, false, rkNone},
    {"&", 3, false, false, rkNone},
    {"^", 2, false, false, rkNone},
    {"|", 2, false, false, rkNone},
    {"&&", 1, false, false, rkNone},
    {"||", 0, false, false, rkNone},
    {"(", -1, false, false, rkNone},
    {")", -1, false, false, rkNone},
    {"!", -1, false, false, rkNone},
    {"~", -1, false, false, rkNone},
    {"UPPER", -1, true, false, rkUpperByte},
    {"HIGH", -1, true, false, rkHighByte},
    {"LOW", -1, true, false, rkLowByte},
    {"SCNSZ_LOW", -1, true, true, rkSectionSizeLow},
    {"SCNSZ_HIGH", -1, true, true, rkSectionSizeHigh},
    {"SCNSZ_UPPER", -1, true, true, rkSectionSizeUpper},
    {"SCNEND_LOW", -1, true, true, rkSectionEndLow},
    {"SCNEND_HIGH", -1, true, true, rkSectionEndHigh},
    {"SCNEND_UPPER", -1, true, true, rkSectionEndUpper},
    {"SCNSTART_LOW", -1, true, true, rkLowByte},
    {"SCNSTART_HIGH", -1, true, true, rkHighByte},
    {"SCNSTART_UPPER", -1, true, true, rkUpperByte},
    {"PAGE", -1, true, false, rkNone},  // PAGE and BANK have no relocation of their own
    {"BANK", -1, true, false, rkNone},
};
static_assert(sizeof kOperators / sizeof kOperators[0] == opBank + 1, "one row per operator");

constexpr const TOperatorRow& Row(TOperator op) { return kOperators[op]; }

constexpr uint8_t kOperand = 0, kBinary = 1, kUnary = 2;
constexpr int kNone = -1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) {
  char u = UpperChar(c);
  return IsDigit(c) || (u >= 'A' && u <= 'F');
}

// The characters of a name of 3 to 5 characters, the first in the lowest byte, with the
// lower-case bit of each cleared: for a keyword of letters only, the keyword's packed name
// matches exactly the words that are it in any case.
constexpr uint64_t PackFolded(std::string_view name) {
  uint64_t v = 0;
  for (size_t i = name.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(name[i]);
  return v & 0xDFDFDFDFDFull;
}

// PackFolded of a word of 3 to 5 characters, in a few reads.
inline uint64_t PackFoldedWord(std::string_view word) {
  const auto byte = [&word](size_t i) { return uint64_t{static_cast<unsigned char>(word[i])}; };
  uint64_t v = 0;
  if (word.size() == 3) {
    v = byte(0) | byte(1) << 8 | byte(2) << 16;
  } else {
    uint32_t four;
    std::memcpy(&four, word.data(), sizeof four);
    v = four;
    if (word.size() == 5) v |= byte(4) << 32;
  }
  return v & 0xDFDFDFDFDFull;
}

// The section keyword operator whose name equals word (9 to 14 characters) in upper case,
// or opNone.
[[gnu::noinline]] TOperator FindSectionKeyword(std::string_view word) {
  for (int op = opScnszLow; op <= opScnstartUpper; ++op) {
    const std::string_view name = kOperators[op].Name;
    if (name.size() != word.size()) continue;
    bool same = true;
    for (size_t i = 0; i < word.size() && same; ++i) same = UpperChar(word[i]) == name[i];
    if (same) return static_cast<TOperator>(op);
  }
  return opNone;
}

// The keyword operator whose name equals word in upper case, or opNone. Every symbol in
// an operand is asked, so most words are turned away by their length: the short keywords
// are one comparison of packed characters, the section keywords start with S.
[[gnu::always_inline]] inline TOperator FindOperatorKeyword(std::string_view word) {
  constexpr uint64_t kLow = PackFolded("LOW"), kHigh = PackFolded("HIGH"), kPage = PackFolded("PAGE"),
                     kBank = PackFolded("BANK"), kUpper = PackFolded("UPPER");
  switch (word.size()) {
    case 3: return PackFoldedWord(word) == kLow ? opLow : opNone;
    case 4: {
      const uint64_t v = PackFoldedWord(word);
      return v == kHigh ? opHigh : v == kPage ? opPage : v == kBank ? opBank : opNone;
    }
    case 5: return PackFoldedWord(word) == kUpper ? opUpper : opNone;
    case 9: case 10: case 11: case 12: case 13: case 14:
      return UpperChar(word[0]) == 'S' ? FindSectionKeyword(word) : opNone;
    default: return opNone;
  }
}

// Characters first..last (1-based, inclusive) of text; empty when first > last.
inline std::string_view Span(std::string_view text, int first, int last) {
  if (first > last) return {};
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
int32_t S(uint32_t v) { return static_cast<int32_t>(v); }

enum TTokenKind : uint8_t { tkNone, tkOperand, tkBinary, tkUnary };

struct TToken {
  TTokenKind Kind = tkNone;
  TOperator Op = opNone;  // operators
  int Leaf = kNone;       // operand: its node
};

// Whether c, after a run of decimal digits, makes the number more than that run: a hex
// digit, a radix suffix (H, O, Q) or the X of a 0x prefix.
inline bool ContinuesNumber(char c) {
  const char u = UpperChar(c);
  return (u >= 'A' && u <= 'F') || u == 'H' || u == 'O' || u == 'Q' || u == 'X';
}

// The position just after the number that starts at position at (a digit): "0x" and hex
// digits, or a run of hex digits with an optional H, O or Q suffix.
int NumberEnd(std::string_view text, int at) {
  const int len = static_cast<int>(text.size());
  int p = at;
  if (at + 2 <= len && UpperChar(text[at]) == 'X') {
    p = at + 2;
    while (p <= len && IsHexDigit(text[p - 1])) ++p;
    return p;
  }
  while (p <= len && IsHexDigit(text[p - 1])) ++p;
  const char next = p <= len ? UpperChar(text[p - 1]) : '\0';
  return next == 'H' || next == 'O' || next == 'Q' ? p + 1 : p;
}

// The index just after the symbol name that starts at index i (0-based), or 0 when the
// text there is no plain symbol name (a number, a quoted or prefixed constant, a keyword).
[[gnu::always_inline]] inline size_t SymbolEnd(std::string_view text, size_t i) {
  const char* const t = text.data();
  const size_t len = text.size();
  const char c = t[i];
  if (!IsLabelStart(c) || c == '.') return 0;
  if (i + 1 < len && t[i + 1] == '\'') {
    const char u = UpperChar(c);
    if (u == 'A' || u == 'B' || u == 'D' || u == 'H' || u == 'O' || u == 'Q') return 0;
  }
  size_t end = i + 1;
  while (end < len && IsLabelChar(t[end])) ++end;
  if (FindOperatorKeyword(std::string_view(t + i, end - i)) != opNone) return 0;
  return end;
}

class TreeBuilder {
 public:
  explicit TreeBuilder(Assembly& a) : a_(a) {}

  int ParseExpression(std::string_view text, int& position, bool& ok);
  int32_t EvaluateTree(int node);
  TRelocationKind RootKind(int root, TRelocationKind requested);

  // Object mode: label differences and constants fold; what is left is absolute, or
  // one of the relocatable forms, or too complex.
  void FoldLabelDifferences(int node);
  void FoldConstants(int node);
  bool IsAbsolute(int node);
  bool RequestRelocation(int root, TOperand& operand);
  int32_t ValueOf(int node) { return node == kNone ? 0 : Node(node).Value; }

  // Numbers and symbols joined by plus and minus signs (up to kMaxSimpleTerms of them),
  // evaluated without a tree; false, with nothing done, for every other text. The tree
  // groups such a chain to the left, which is the order the terms are added in here.
  // firstEnd, when not 0, is where the name that starts the text ends (SymbolEnd's answer).
  bool EvaluateSimple(std::string_view text, int32_t& value, size_t firstEnd);
  // The first look at an operand outside object mode: a text that is one symbol or one run
  // of decimal digits in the decimal or hex radix is valued (kWhole); a text that starts
  // with a name and goes on gives that name's end (kChain: EvaluateSimple may take it); a
  // text that no simple shape can be is kTree.
  enum TFirstLook : uint8_t { kWhole, kChain, kTree };
  [[gnu::always_inline]] inline TFirstLook LookFirst(std::string_view text, int32_t& value, size_t& firstEnd);
  // The shapes of one or two terms in object mode, where a label, an external or a section
  // makes the operand relocatable: the result the folded tree gives (error 151 where it does).
  // EvaluateSingleObject takes the text that ScanSingle takes, EvaluateSimpleObject the
  // others of those shapes (it is asked only after EvaluateSingleObject declined).
  [[gnu::always_inline]] inline bool EvaluateSingleObject(std::string_view text, TRelocationKind relocation,
                                                          TOperand& operand);
  bool EvaluateSimpleObject(std::string_view text, TRelocationKind relocation, TOperand& operand);

 private:
  TExprNode& Node(int i) { return a_.expr.Nodes[static_cast<size_t>(i)]; }
  int NewNode(uint8_t kind);
  bool IsOpenBinary(int root) { return root != kNone && Node(root).Kind == kBinary && Node(root).Right == kNone; }

  // The terms of a simple operand, each evaluated (a symbol looked up); entries past count
  // are not set.
  static constexpr int kMaxSimpleTerms = 8;
  struct SimpleTerms {
    int count = 0;
    char op = 0;  // between the first two terms
    char ops[kMaxSimpleTerms];  // ops[k], '+' or '-', comes before term k (from k = 1)
    bool numbers[kMaxSimpleTerms];
    int32_t values[kMaxSimpleTerms];
    const TSymbol* symbols[kMaxSimpleTerms];  // null for a number or an undefined name
  };
  bool ScanSimple(std::string_view text, int maxTerms, SimpleTerms& terms, size_t firstEnd = 0);
  // ScanSimple for the commonest operands, a text that is one symbol or one run of decimal
  // digits in the decimal or hex radix: its value, and its symbol (null for a number or an
  // undefined name); false, with nothing done, for every other text.
  [[gnu::always_inline]] inline bool ScanSingle(std::string_view text, int32_t& value, const TSymbol*& symbol);

  void InsertGroup(std::string_view text, int& position, bool& ok, int& root);
  void InsertOperand(int leaf, bool& ok, int& root);
  void InsertBinary(TOperator op, std::string_view text, int& position, bool& ok, int& root);
  void InsertUnary(TOperator op, std::string_view text, int& position, bool& ok, int& root);
  std::string_view ExtractTerm(std::string_view text, int& position, bool& ok);
  int ParseTerm(std::string_view text, int& position, bool& ok);
  TToken NextToken(std::string_view text, int& position, bool& ok, int root);
  TToken ScanOperand(std::string_view text, int& position);
  std::string_view QuotedContent(std::string_view text, int quote, int& position);
  int32_t NumberValue(std::string_view text, int at, int& position);
  int Constant(int32_t value);
  // A symbol named in an operand: looked up once, its use recorded, error 113 when it is
  // undefined and warning 225 when it is not a kind an operand may name.
  [[gnu::always_inline]] inline const TSymbol* UseOperandSymbol(std::string_view word);
  const TSymbol* UseOperandSymbolInFull(std::string_view word);
  int SymbolOperand(std::string_view word);
  int LocationOperand();
  void MakeConstant(TExprNode& n, int32_t value);

  Assembly& a_;
};

int TreeBuilder::NewNode(uint8_t kind) {
  EvaluatorState& pool = a_.expr;
  if (pool.NodesInUse == static_cast<int32_t>(pool.Nodes.size())) pool.Nodes.emplace_back();
  TExprNode& n = pool.Nodes[static_cast<size_t>(pool.NodesInUse)];
  n = TExprNode{};
  n.Kind = kind;
  return pool.NodesInUse++;
}

int TreeBuilder::ParseExpression(std::string_view text, int& position, bool& ok) {
  int root = kNone;
  if (a_.expr.SectionOperandContext) {
    if (!IsValidLabel(a_, text, true)) ReportError(a_, TError::e162SectionNameExpected, text);
    DefineSymbol(a_, "." + std::string(text), skExternal, 0);
  }
  for (;;) {
    TToken t = NextToken(text, position, ok, root);
    if (t.Kind == tkNone || !ok) break;
    switch (t.Kind) {
      case tkBinary:
        if (t.Op == opOpenParen) {
          InsertGroup(text, position, ok, root);
        } else if (t.Op == opCloseParen) {
          ReportError(a_, TError::e110UnmatchedClose);
          ok = false;
        } else {
          InsertBinary(t.Op, text, position, ok, root);
        }
        break;
      case tkUnary:
        if (Row(t.Op).Section) {
          a_.expr.SectionOperandContext = true;
          if (!a_.options.ObjectMode) ReportError(a_, TError::e147NotInObjectMode, Row(t.Op).Name);
          InsertUnary(t.Op, text, position, ok, root);
          a_.expr.SectionOperandContext = false;
        } else {
          InsertUnary(t.Op, text, position, ok, root);
        }
        break;
      case tkOperand:
        InsertOperand(t.Leaf, ok, root);
        break;
      case tkNone:
        break;
    }
  }
  if (IsOpenBinary(root)) {
    ReportError(a_, TError::e128MissingArgument);
    ok = false;
  }
  return root;
}

// A parenthesised group: its inner text is parsed with the same ok flag, so an error
// inside stops the whole parse.
void TreeBuilder::InsertGroup(std::string_view text, int& position, bool& ok, int& root) {
  --position;  // back onto the '('
  std::string_view term = ExtractTerm(text, position, ok);
  std::string_view inner = term.size() >= 2 ? term.substr(1, term.size() - 2) : std::string_view{};
  int innerPosition = 1;
  int sub = ParseExpression(inner, innerPosition, ok);
  if (sub == kNone) {
    ReportError(a_, TError::e124IllegalArgument);
    ok = false;
    return;
  }
  if (Node(sub).Kind != kOperand) Node(sub).Precedence = 9;
  if (root == kNone) {
    root = sub;
  } else if (IsOpenBinary(root)) {
    Node(root).Right = sub;
  } else {
    ReportError(a_, TError::e112MissingOperator);
    ok = false;
  }
}

void TreeBuilder::InsertOperand(int leaf, bool& ok, int& root) {
  if (root == kNone) {
    root = leaf;
  } else if (IsOpenBinary(root)) {
    Node(root).Right = leaf;
  } else {
    ReportError(a_, TError::e112MissingOperator);
    ok = false;
  }
}

void TreeBuilder::InsertBinary(TOperator op, std::string_view text, int& position, bool& ok,
                               int& root) {
  if (root == kNone || IsOpenBinary(root)) {
    ReportError(a_, TError::e128MissingArgument);
    ok = false;
    return;
  }
  int n = NewNode(kBinary);
  Node(n).Op = op;
  Node(n).Precedence = Row(op).Precedence;
  if (Node(root).Kind == kOperand || Node(root).Precedence >= Node(n).Precedence) {
    Node(n).Left = root;  // equal precedence groups to the left
    root = n;
    return;
  }
  // The new operator binds tighter than the root: it takes the root's right operand as
  // its left one, and one term as its right one.
  Node(n).Left = Node(root).Right;
  Node(root).Right = n;
  Node(n).Right = ParseTerm(text, position, ok);
}

void TreeBuilder::InsertUnary(TOperator op, std::string_view text, int& position, bool& ok,
                              int& root) {
  if (root != kNone && Node(root).Kind != kBinary) {
    ReportError(a_, TError::e128MissingArgument);
    ok = false;
    return;
  }
  if (root != kNone && Node(root).Right != kNone) {
    ReportError(a_, TError::e112MissingOperator);
    ok = false;
    return;
  }
  int n = NewNode(kUnary);
  Node(n).Op = op;
  Node(n).Precedence = 8;
  if (root == kNone) {
    root = n;
  } else {
    Node(root).Right = n;
  }
  Node(n).Right = ParseTerm(text, position, ok);
}

// The right operand of an operator: the next term, parsed as an expression of its own
// (an error inside it stops only that term's parse).
int TreeBuilder::ParseTerm(std::string_view text, int& position, bool& ok) {
  std::string_view term = ExtractTerm(text, position, ok);
  int termPosition = 1;
  bool termOk = true;
  int sub = ParseExpression(term, termPosition, termOk);
  if (sub == kNone) {
    ReportError(a_, TError::e128MissingArgument);
    ok = false;
  }
  return sub;
}

// One term: a (possibly negated) parenthesised group, or a run of label characters led by
// any one character, optionally followed by a quoted part.
std::string_view TreeBuilder::ExtractTerm(std::string_view text, int& position, bool& ok) {
  const int len = static_cast<int>(text.size());
  SkipSpaces(text, position);
  int start = position;
  if (position <= len && text[position - 1] == '-') ++position;
  if (position > len) return {};
  if (text[position - 1] == '(') {
    int end = FindMatchingParen(text, position);
    if (end > len) {
      ReportError(a_, TError::e109UnmatchedOpen);
      ok = false;
    }
    position = end + 1;
    return Span(text, start, end > len ? len : end);
  }
  if (text[position - 1] != '\'') ++position;
  while (position <= len && IsLabelChar(text[position - 1])) ++position;
  if (position <= len && text[position - 1] == '\'') {
    size_t next = text.find('\'', static_cast<size_t>(position));  // 0-based search after it
    position = next == std::string_view::npos ? len + 1 : static_cast<int>(next) + 2;
  }
  return Span(text, start, position - 1);
}

TToken TreeBuilder::NextToken(std::string_view text, int& position, bool& ok, int root) {
  const int len = static_cast<int>(text.size());
  SkipSpaces(text, position);
  if (position > len) return {};
  const int at = position;
  const char c1 = text[at - 1];
  const char c2 = at < len ? text[at] : ' ';
  TToken scanned = ScanOperand(text, position);
  if (scanned.Kind != tkNone) return scanned;

  TOperator two = opNone;
  switch (c1) {
    case '<': two = c2 == '<' ? opShiftLeft : c2 == '=' ? opLessEqual : opNone; break;
    case '>': two = c2 == '>' ? opShiftRight : c2 == '=' ? opGreaterEqual : opNone; break;
    case '&': two = c2 == '&' ? opLogicalAnd : opNone; break;
    case '|': two = c2 == '|' ? opLogicalOr : opNone; break;
    case '=': two = c2 == '=' ? opEqual : opNone; break;
    case '!': two = c2 == '=' ? opNotEqual : opNone; break;
    default: break;
  }
  if (two != opNone) {
    position += 2;
    return {tkBinary, two, kNone};
  }
  TOperator one = opNone;
  switch (c1) {
    case '*': one = opMultiply; break;
    case '/': one = opDivide; break;
    case '%': one = opModulo; break;
    case '&': one = opBitAnd; break;
    case '|': one = opBitOr; break;
    case '^': one = opBitXor; break;
    case '(': one = opOpenParen; break;
    case ')': one = opCloseParen; break;
    case '<': one = opLess; break;
    case '>': one = opGreater; break;
    case '!':
      position += 1;
      return {tkUnary, opNot, kNone};
    case '~':
      position += 1;
      return {tkUnary, opComplement, kNone};
    case '$':
      position += 1;
      return {tkOperand, opNone, LocationOperand()};
    case '+': case '-': {
      bool binary = at == len || text[at] == ' ' ||
                    (root != kNone && (Node(root).Kind == kOperand || Node(root).Right != kNone));
      position += 1;
      return {binary ? tkBinary : tkUnary, c1 == '+' ? opAdd : opSubtract, kNone};
    }
    default:
      ReportError(a_, TError::e108IllegalCharacter, text.substr(static_cast<size_t>(at - 1), 1));
      ok = false;
      return {};
  }
  position += 1;
  return {tkBinary, one, kNone};
}

int TreeBuilder::Constant(int32_t value) {
  int n = NewNode(kOperand);
  Node(n).Value = value;
  Node(n).SymbolKind = skConstant;
  return n;
}

// The content of the quoted text whose opening quote is at position quote; the position
// moves after the closing quote. An unterminated text takes the rest of the line.
std::string_view TreeBuilder::QuotedContent(std::string_view text, int quote, int& position) {
  const int len = static_cast<int>(text.size());
  int close = FindClosingQuote(text, quote);
  if (close > len) {
    ReportWarning(a_, TWarning::w209MissingQuote);
    position = len + 1;
    return Span(text, quote + 1, len);
  }
  position = close + 1;
  return Span(text, quote + 1, close - 1);
}

// $: the address of the location counter. In object mode it is relocatable like a label:
// a label named after the section and the address stands for it.
int TreeBuilder::LocationOperand() {
  const int32_t lc = a_.target.LocationCounter;
  const int32_t value = a_.target.AddressesPerWord == 1 ? S(U(lc) >> 1) : lc;
  if (!a_.options.ObjectMode) return Constant(value);
  const TSection* section = CurrentSectionRecord(a_);
  if (!section) {
    ReportError(a_, TError::e150LabelOutsideSection);
    return Constant(value);
  }
  // The address part stays whole (a long section name is cut instead, and an address
  // beyond 16 bits gets eight digits), so that two addresses never share one name.
  const std::string address = U(value) > 0xFFFF ? LongToHex(value) : WordToHex(value);
  std::string name =
      "_" + Cut(section->Name, kMaxName - 2 - static_cast<int>(address.size())) + "_" + address;
  DefineSymbol(a_, name, skAddress, value);
  int32_t sectionId = -1, objectSymbol = -1;
  SymbolPlacement(a_, name, sectionId, objectSymbol);
  const int n = NewNode(kOperand);
  TExprNode& node = Node(n);
  node.Value = value;
  node.SymbolKind = skAddress;
  node.SectionId = sectionId;
  node.ObjectSymbol = objectSymbol;
  return n;
}

// Whether an operand may name a symbol of this kind without warning 225.
inline bool OperandKind(uint8_t kind) {
  return kind == skAddress || kind == skConstant || (kind >= skLocal && kind <= skSection);
}

// The common case inline: no local form, and the symbol, of a kind an operand may name,
// in the table of recent symbols. Everything else takes the full path, which looks again.
inline const TSymbol* TreeBuilder::UseOperandSymbol(std::string_view word) {
  if (!a_.expr.SectionOperandContext && a_.symbols.LocalForms == 0) {
    const std::string_view key(word.data(), std::min(word.size(), static_cast<size_t>(kMaxName)));
    TSymbol* s = FindRecentSymbol(a_.symbols, key, HashName(key));
    if (s && OperandKind(s->Kind)) {
      if (!a_.FirstPass) RecordSymbolUse(a_, *s);  // pass 1 records no references
      return s;
    }
  }
  return UseOperandSymbolInFull(word);
}

const TSymbol* TreeBuilder::UseOperandSymbolInFull(std::string_view word) {
  std::string& name = a_.expr.Name;
  if (!a_.expr.SectionOperandContext && a_.symbols.LocalForms == 0) {
    // No local form exists, so the name is looked up as it stands, without a copy.
    const std::string_view key = word.substr(0, std::min(word.size(), static_cast<size_t>(kMaxName)));
    const uint32_t hash = HashName(key);
    TSymbol* s = FindRecentSymbol(a_.symbols, key, hash);
    if (!s)
      s = UseSymbolHashed(a_, key, hash, name);
    else if (!a_.FirstPass)
      RecordSymbolUse(a_, *s);  // pass 1 records no references
    const uint8_t kind = s ? s->Kind : skUndefined;
    if (!OperandKind(kind)) ReportWarning(a_, TWarning::w225InvalidLabelInOperand, key);
    return s;
  }
  // The name cut to kMaxName, after a '.' in a section operand (built in name then).
  std::string_view key = word.substr(0, std::min(word.size(), static_cast<size_t>(kMaxName)));
  if (a_.expr.SectionOperandContext) {
    name.assign(1, '.');
    name.append(word);
    if (name.size() > static_cast<size_t>(kMaxName)) name.resize(kMaxName);
    key = name;
  }
  const TSymbol* s = UseSymbol(a_, key);
  const uint8_t kind = s ? s->Kind : skUndefined;
  // A symbol found is named by the form that found it, perhaps a macro-local one.
  if (!OperandKind(kind)) ReportWarning(a_, TWarning::w225InvalidLabelInOperand, s ? std::string_view(s->Name) : key);
  return s;
}

int TreeBuilder::SymbolOperand(std::string_view word) {
  const TSymbol* s = UseOperandSymbol(word);
  int n = NewNode(kOperand);
  TExprNode& node = Node(n);
  node.Value = s ? s->Value : 0;
  node.SymbolKind = s ? s->Kind : skUndefined;
  node.SectionId = s ? s->SectionId : -1;
  node.ObjectSymbol = s ? s->ObjectSymbol : -1;
  return n;
}

// The value of the number at position at (a digit); the position moves past it.
int32_t TreeBuilder::NumberValue(std::string_view text, int at, int& position) {
  const int len = static_cast<int>(text.size());
  const int p = NumberEnd(text, at);
  position = p;
  if (at + 2 <= len && UpperChar(text[at]) == 'X') return ParseHex(a_, Span(text, at + 2, p - 1));
  // A suffix is the letter just before p: H, O and Q are no hex digits, so the last
  // character of an unsuffixed run is never one of them.
  const char suffix = UpperChar(text[p - 2]);
  if (suffix == 'H') return ParseHex(a_, Span(text, at, p - 2));
  if (suffix == 'O' || suffix == 'Q') return ParseOctal(a_, Span(text, at, p - 2));
  const std::string_view run = Span(text, at, p - 1);
  const char last = UpperChar(run.back());
  if (last == 'B' && a_.target.Radix != kRadixHex) return ParseBinary(a_, run.substr(0, run.size() - 1));
  if (last == 'D' && a_.target.Radix != kRadixHex) return ParseDecimal(a_, run.substr(0, run.size() - 1));
  if (a_.target.Radix == kRadixHex) return ParseHex(a_, run);
  if (a_.target.Radix == kRadixOctal) return ParseOctal(a_, run);
  return ParseDecimal(a_, run);
}

TToken TreeBuilder::ScanOperand(std::string_view text, int& position) {
  const int len = static_cast<int>(text.size());
  const int at = position;
  const char c = text[at - 1];
  auto operand = [](int leaf) { return TToken{tkOperand, opNone, leaf}; };

  if (IsDigit(c)) {
    const int32_t value = NumberValue(text, at, position);
    return operand(Constant(value));
  }

  const bool quoteFollows = at < len && text[at] == '\'';
  if (c == '"' || c == '\'' || ((c == 'A' || c == 'a') && quoteFollows)) {
    int quote = (c == 'A' || c == 'a') ? at + 1 : at;
    std::string_view content = QuotedContent(text, quote, position);
    int32_t value = 0;
    if (!content.empty() && content[0] == '\\') {
      if (content.size() == 2) {
        value = EscapeValue(a_, content[1]);
      } else if (content.size() == 1) {
        ReportError(a_, TError::e108IllegalCharacter, "\\");
      } else if (content[1] >= '0' && content[1] <= '7') {
        value = ParseOctal(a_, content.substr(1, 3));
      } else if (UpperChar(content[1]) == 'X') {
        value = ParseHex(a_, content.substr(2, 2));
      } else {
        ReportError(a_, TError::e108IllegalCharacter, "\\");
      }
    } else {
      if (!content.empty()) value = static_cast<unsigned char>(content[0]);
      if (content.size() != 1) ReportError(a_, TError::e124IllegalArgument, "expected single character");
    }
    return operand(Constant(value));
  }

  const char u = UpperChar(c);
  if ((u == 'B' || u == 'D' || u == 'H' || u == 'O' || u == 'Q') && quoteFollows) {
    std::string_view content = QuotedContent(text, at + 1, position);
    int32_t value = u == 'B'   ? ParseBinary(a_, content)
                    : u == 'D' ? ParseDecimal(a_, content)
                    : u == 'H' ? ParseHex(a_, content)
                               : ParseOctal(a_, content);
    return operand(Constant(value));
  }

  if ((c == '.' && !a_.expr.SectionOperandContext) || c == '\\') {
    int p = at + 1;
    while (p <= len && IsHexDigit(text[p - 1])) ++p;
    std::string_view run = Span(text, at + 1, p - 1);
    int32_t value = 0;
    if (run.empty()) {
      ReportError(a_, TError::e107IllegalDigit);
    } else {
      value = c == '.' ? ParseDecimal(a_, run) : ParseOctal(a_, run);
    }
    position = p;
    return operand(Constant(value));
  }

  if (IsLabelStart(c)) {
    int p = at + 1;
    while (p <= len && IsLabelChar(text[p - 1])) ++p;
    std::string_view word = Span(text, at, p - 1);
    position = p;
    if (const TOperator k = FindOperatorKeyword(word); k != opNone) return {tkUnary, k, kNone};
    return operand(SymbolOperand(word));
  }
  return {};
}

int32_t TreeBuilder::EvaluateTree(int node) {
  if (node == kNone) return 0;
  // No node is created while a tree is evaluated, so these references stay valid.
  const TExprNode& n = Node(node);
  if (n.Kind == kOperand) return n.Value;
  const TOperator op = n.Op;

  if (n.Kind == kUnary) {
    if (Row(op).Section) return 0;  // reported while parsing; no value outside object files
    const uint32_t v = U(EvaluateTree(n.Right));
    switch (op) {
      case opAdd: return S(v);
      case opSubtract: return S(0u - v);
      case opNot: return v == 0 ? 1 : 0;
      case opComplement: return S(~v);
      case opUpper: return S((v >> 16) & 0xFF);
      case opLow: return S(v & 0xFF);
      default:  // HIGH, PAGE and BANK
        if (v >= 0x10000) ReportMessage(a_, TMessage::m311HighOperandTooLarge);
        return S((v >> 8) & 0xFF);
    }
  }

  switch (op) {
    case opDivide:
    case opModulo: {
      const int32_t r = EvaluateTree(n.Right);
      if (r == 0) {
        ReportError(a_, TError::e114DivideByZero);
        return 0;
      }
      const int32_t l = EvaluateTree(n.Left);
      if (r == -1) return op == opDivide ? S(0u - U(l)) : 0;  // the one quotient that overflows
      return op == opDivide ? l / r : l % r;
    }
    case opShiftLeft:
    case opShiftRight: {
      const int32_t count = EvaluateTree(n.Right);
      const uint32_t l = U(EvaluateTree(n.Left));
      const bool left = (op == opShiftLeft) == (count >= 0);
      const uint32_t by = (count >= 0 ? U(count) : 0u - U(count)) & 31u;
      return S(left ? l << by : l >> by);
    }
    case opLogicalAnd:
      if (EvaluateTree(n.Left) == 0) return 0;
      return EvaluateTree(n.Right) != 0 ? 1 : 0;
    case opLogicalOr:
      if (EvaluateTree(n.Left) != 0) return 1;
      return EvaluateTree(n.Right) != 0 ? 1 : 0;
    default:
      break;
  }

  const int32_t l = EvaluateTree(n.Left);
  const int32_t r = EvaluateTree(n.Right);
  switch (op) {
    case opMultiply: return S(U(l) * U(r));
    case opAdd: return S(U(l) + U(r));
    case opSubtract: return S(U(l) - U(r));
    case opBitAnd: return S(U(l) & U(r));
    case opBitXor: return S(U(l) ^ U(r));
    case opBitOr: return S(U(l) | U(r));
    case opLess: return l < r;
    case opLessEqual: return l <= r;
    case opGreater: return l > r;
    case opGreaterEqual: return l >= r;
    case opEqual: return l == r;
    case opNotEqual: return l != r;
    default: return 0;
  }
}

inline bool TreeBuilder::ScanSingle(std::string_view text, int32_t& value, const TSymbol*& symbol) {
  const size_t len = text.size();
  if (len == 0) return false;
  const char* const t = text.data();
  if (IsDigit(t[0])) {
    const int radix = a_.target.Radix;
    if (radix != kRadixDecimal && radix != kRadixHex) return false;
    const uint32_t base = radix == kRadixHex ? 16 : 10;
    uint32_t v = 0;
    size_t end = 0;
    for (; end < len && IsDigit(t[end]); ++end) v = v * base + static_cast<uint32_t>(t[end] - '0');
    if (end != len) return false;
    symbol = nullptr;
    value = S(v);
    return true;
  }
  if (SymbolEnd(text, 0) != len) return false;
  symbol = UseOperandSymbol(text);
  value = symbol ? symbol->Value : 0;
  return true;
}

inline TreeBuilder::TFirstLook TreeBuilder::LookFirst(std::string_view text, int32_t& value, size_t& firstEnd) {
  const size_t len = text.size();
  if (len == 0) return kTree;
  const char* const t = text.data();
  const int radix = a_.target.Radix;
  const bool digitsOnly = radix == kRadixDecimal || radix == kRadixHex;
  const uint32_t base = radix == kRadixHex ? 16 : 10;
  if (IsDigit(t[0])) {
    if (len >= 3 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
      // 0x and hex digits to the end, in any radix: ParseHex's value, which no digit here
      // gives a diagnostic.
      uint32_t v = 0;
      size_t i = 2;
      for (; i < len && IsHexDigit(t[i]); ++i)
        v = v * 16 + static_cast<uint32_t>(IsDigit(t[i]) ? t[i] - '0' : (t[i] | 0x20) - 'a' + 10);
      if (i == len) {
        value = S(v);
        return kWhole;
      }
      return kChain;
    }
    if (!digitsOnly) return kChain;
    uint32_t v = 0;
    size_t end = 0;
    for (; end < len && IsDigit(t[end]); ++end) v = v * base + static_cast<uint32_t>(t[end] - '0');
    if (end != len) return kChain;
    value = S(v);
    return kWhole;
  }
  const size_t end = SymbolEnd(text, 0);
  // No name, and no blank before one, starts a chain: ScanSimple would refuse it.
  if (end == 0) return t[0] != ' ' ? kTree : kChain;
  // The name alone, or the name plus or minus a run of decimal digits that ends the text in
  // the decimal or hex radix, valued as ScanSimple values it.
  bool plus = true;
  uint32_t addend = 0;
  if (end != len) {
    size_t i = end;
    while (i < len && t[i] == ' ') ++i;
    if (i == len || (t[i] != '+' && t[i] != '-') || !digitsOnly) {
      firstEnd = end;
      return kChain;
    }
    plus = t[i] == '+';
    ++i;
    while (i < len && t[i] == ' ') ++i;
    if (i == len || !IsDigit(t[i])) {
      firstEnd = end;
      return kChain;
    }
    for (; i < len && IsDigit(t[i]); ++i) addend = addend * base + static_cast<uint32_t>(t[i] - '0');
    if (i != len) {
      firstEnd = end;
      return kChain;
    }
  }
  const TSymbol* symbol = UseOperandSymbol(std::string_view(t, end));
  const uint32_t u = symbol ? U(symbol->Value) : 0u;
  value = S(plus ? u + addend : u - addend);
  return kWhole;
}

bool TreeBuilder::EvaluateSimple(std::string_view text, int32_t& value, size_t firstEnd) {
  SimpleTerms terms;
  if (!ScanSimple(text, kMaxSimpleTerms, terms, firstEnd)) return false;
  uint32_t sum = U(terms.values[0]);
  for (int k = 1; k < terms.count; ++k) sum = terms.ops[k] == '+' ? sum + U(terms.values[k]) : sum - U(terms.values[k]);
  value = S(sum);
  return true;
}

bool TreeBuilder::EvaluateSingleObject(std::string_view text, TRelocationKind relocation, TOperand& operand) {
  int32_t value;
  const TSymbol* symbol = nullptr;
  if (!ScanSingle(text, value, symbol)) return false;
  operand.Kind = relocation;
  const uint8_t k = symbol ? symbol->Kind : skUndefined;
  if (k != skAddress && k != skExternal && k != skSection) {
    operand.Value = value;
  } else if (relocation == rkNone) {
    ReportError(a_, TError::e151Unresolvable);
  } else {
    operand.Relocatable = true;
    operand.Symbol = symbol->ObjectSymbol;
    operand.Addend = 0;
    operand.Value = 0;
  }
  return true;
}

bool TreeBuilder::EvaluateSimpleObject(std::string_view text, TRelocationKind relocation, TOperand& operand) {
  SimpleTerms terms;
  if (!ScanSimple(text, 2, terms)) return false;
  operand.Kind = relocation;
  auto kind = [&](int i) { return terms.symbols[i] ? terms.symbols[i]->Kind : terms.numbers[i] ? skConstant : skUndefined; };
  auto relocatable = [&](int i) {
    const uint8_t k = kind(i);
    return k == skAddress || k == skExternal || k == skSection;
  };
  const int32_t sum = terms.count == 1 ? terms.values[0]
                      : terms.op == '+' ? S(U(terms.values[0]) + U(terms.values[1]))
                                        : S(U(terms.values[0]) - U(terms.values[1]));
  // The distance between two labels of one section is a constant.
  const bool difference = terms.count == 2 && terms.op == '-' && kind(0) == skAddress && kind(1) == skAddress &&
                          terms.symbols[0]->SectionId == terms.symbols[1]->SectionId;
  if (difference || (!relocatable(0) && (terms.count == 1 || !relocatable(1)))) {
    operand.Value = sum;
    return true;
  }
  // sym, sym + k, k + sym, sym - k
  int symbol = -1;
  int32_t addend = 0;
  if (terms.count == 1) {
    symbol = 0;
  } else if (terms.op == '+' && relocatable(0) != relocatable(1)) {
    symbol = relocatable(0) ? 0 : 1;
    addend = terms.values[1 - symbol];
  } else if (terms.op == '-' && relocatable(0) && !relocatable(1)) {
    symbol = 0;
    addend = S(0u - U(terms.values[1]));
  }
  if (relocation == rkNone || symbol < 0) {
    ReportError(a_, TError::e151Unresolvable);
    return true;
  }
  operand.Relocatable = true;
  operand.Symbol = terms.symbols[symbol]->ObjectSymbol;
  operand.Addend = static_cast<int16_t>(addend);  // relocation entries hold 16 bits
  operand.Value = 0;
  return true;
}

bool TreeBuilder::ScanSimple(std::string_view text, int maxTerms, SimpleTerms& terms, size_t firstEnd) {
  // The shape first, with no side effect: number or symbol, then up to maxTerms - 1 times
  // (+|-) number or symbol, blanks around each part. Anything else is left to the tree.
  // A run of decimal digits that no letter continues is a number in the current radix; in
  // the decimal and hex radixes every one of them is a digit, so its value is taken on the
  // way. Indexes here are 0-based.
  const char* const t = text.data();
  const size_t len = text.size();
  const int radix = a_.target.Radix;
  const bool digitsOnly = radix == kRadixDecimal || radix == kRadixHex;
  const uint32_t base = radix == kRadixHex ? 16 : 10;
  size_t starts[kMaxSimpleTerms], ends[kMaxSimpleTerms];
  bool valued[kMaxSimpleTerms];
  int count = 0;
  size_t i = 0;
  for (;;) {
    while (i < len && t[i] == ' ') ++i;
    if (i == len) return false;
    size_t end = i;
    const bool number = IsDigit(t[i]);
    bool known = false;
    if (number) {
      uint32_t value = 0;
      for (; end < len && IsDigit(t[end]); ++end) value = value * base + static_cast<uint32_t>(t[end] - '0');
      if (digitsOnly && (end == len || !ContinuesNumber(t[end]))) {
        known = true;
        terms.values[count] = S(value);
      } else {
        end = static_cast<size_t>(NumberEnd(text, static_cast<int>(i) + 1) - 1);
      }
    } else {
      end = i == 0 && firstEnd != 0 ? firstEnd : SymbolEnd(text, i);
      if (end == 0) return false;
    }
    starts[count] = i;
    ends[count] = end;
    terms.numbers[count] = number;
    valued[count] = known;
    ++count;
    i = end;
    while (i < len && t[i] == ' ') ++i;
    if (i == len) break;
    if (count == maxTerms) return false;
    const char op = t[i];
    if (op != '+' && op != '-') return false;
    terms.ops[count] = op;
    ++i;
  }

  // Then the other operands in order, each with the diagnostics the tree would give.
  terms.count = count;
  terms.op = count > 1 ? terms.ops[1] : 0;
  for (int k = 0; k < count; ++k) {
    terms.symbols[k] = nullptr;
    if (valued[k]) continue;
    if (terms.numbers[k]) {
      int end = 0;
      terms.values[k] = NumberValue(text, static_cast<int>(starts[k]) + 1, end);
    } else {
      const TSymbol* s = UseOperandSymbol(std::string_view(t + starts[k], ends[k] - starts[k]));
      terms.symbols[k] = s;
      terms.values[k] = s ? s->Value : 0;
    }
  }
  return true;
}

// The kind a relocation of the tree takes: that of a byte-selection or section operator at
// its root, else the caller's.
TRelocationKind TreeBuilder::RootKind(int root, TRelocationKind requested) {
  if (root == kNone || Node(root).Kind != kUnary) return requested;
  const TRelocationKind kind = Row(Node(root).Op).Relocation;
  return kind != rkNone ? kind : requested;
}

void TreeBuilder::MakeConstant(TExprNode& n, int32_t value) {
  n.Kind = kOperand;
  n.Left = n.Right = kNone;
  n.Value = value;
  n.SymbolKind = skConstant;
}

// The distance between two labels of one section is a constant.
void TreeBuilder::FoldLabelDifferences(int node) {
  if (node == kNone || Node(node).Kind == kOperand) return;
  FoldLabelDifferences(Node(node).Left);
  FoldLabelDifferences(Node(node).Right);
  TExprNode& n = Node(node);
  if (n.Kind != kBinary || n.Op != opSubtract || n.Left == kNone || n.Right == kNone) return;
  const TExprNode& l = Node(n.Left);
  const TExprNode& r = Node(n.Right);
  auto isLabel = [](const TExprNode& x) { return x.Kind == kOperand && x.SymbolKind == skAddress; };
  if (isLabel(l) && isLabel(r) && l.SectionId == r.SectionId) MakeConstant(n, S(U(l.Value) - U(r.Value)));
}

// An operand is absolute unless it names a label, an external or a section.
bool TreeBuilder::IsAbsolute(int node) {
  if (node == kNone) return true;
  const TExprNode& n = Node(node);
  if (n.Kind != kOperand) return false;
  return n.SymbolKind != skAddress && n.SymbolKind != skExternal && n.SymbolKind != skSection;
}

// Every operator whose operands are absolute becomes the constant it evaluates to.
void TreeBuilder::FoldConstants(int node) {
  if (node == kNone) return;
  if (Node(node).Kind == kOperand) {
    if (IsAbsolute(node)) MakeConstant(Node(node), Node(node).Value);
    return;
  }
  FoldConstants(Node(node).Left);
  FoldConstants(Node(node).Right);
  if (IsAbsolute(Node(node).Left) && IsAbsolute(Node(node).Right)) {
    const int32_t value = EvaluateTree(node);
    MakeConstant(Node(node), value);
  }
}

// The relocatable forms: sym, +sym, sym + k, k + sym, sym - k, each possibly under one
// byte-selection or section operator (whose kind RootKind has already taken).
bool TreeBuilder::RequestRelocation(int root, TOperand& operand) {
  if (root != kNone && Node(root).Kind == kUnary && Row(Node(root).Op).Relocation != rkNone) root = Node(root).Right;
  if (root == kNone) return false;
  const TExprNode& n = Node(root);
  auto isOperand = [this](int i) { return i != kNone && Node(i).Kind == kOperand; };
  auto isConstant = [this, &isOperand](int i) { return isOperand(i) && Node(i).SymbolKind == skConstant; };
  int symbol = kNone;
  int32_t addend = 0;
  if (n.Kind == kOperand) {
    symbol = root;
  } else if (n.Kind == kUnary && n.Op == opAdd && isOperand(n.Right)) {
    symbol = n.Right;
  } else if (n.Kind == kBinary && n.Op == opAdd && isOperand(n.Left) && isOperand(n.Right)) {
    if (isConstant(n.Left)) {
      symbol = n.Right;
      addend = Node(n.Left).Value;
    } else if (isConstant(n.Right)) {
      symbol = n.Left;
      addend = Node(n.Right).Value;
    }
  } else if (n.Kind == kBinary && n.Op == opSubtract && isOperand(n.Left) && isConstant(n.Right)) {
    symbol = n.Left;
    addend = S(0u - U(Node(n.Right).Value));
  }
  if (symbol == kNone) return false;
  operand.Relocatable = true;
  operand.Symbol = Node(symbol).ObjectSymbol;
  operand.Addend = static_cast<int16_t>(addend);  // relocation entries hold 16 bits
  operand.Value = 0;
  return true;
}

}  // namespace

int32_t OperatorPrecedence(std::string_view op) {
  for (const TOperatorRow& row : kOperators)
    if (row.Precedence >= 0 && row.Name == op) return row.Precedence;
  return -1;
}

namespace {

// A chain of simple terms outside object mode, in a frame of its own.
[[gnu::noinline]] bool EvaluateChain(Assembly& a, std::string_view text, size_t firstEnd, int32_t& value) {
  return TreeBuilder(a).EvaluateSimple(text, value, firstEnd);
}

// The tree of an operand.
[[gnu::noinline]] TOperand EvaluateByTree(Assembly& a, std::string_view text, TRelocationKind relocation) {
  const int32_t poolBase = a.expr.NodesInUse;
  TreeBuilder builder(a);
  TOperand operand;
  int position = 1;
  bool ok = true;
  int tree = builder.ParseExpression(text, position, ok);
  operand.Kind = relocation == rkNone ? rkNone : builder.RootKind(tree, relocation);
  // Outside object mode every symbol has its final value, so the tree is evaluated. Object
  // mode folds label differences and constants instead, and a result that still refers to
  // a relocatable symbol becomes Relocatable with its Symbol and Addend (error 151 when
  // relocation is rkNone or the form is too complex).
  if (ok && !a.options.ObjectMode) {
    operand.Value = builder.EvaluateTree(tree);
  } else if (ok) {
    builder.FoldLabelDifferences(tree);
    builder.FoldConstants(tree);
    if (builder.IsAbsolute(tree))
      operand.Value = builder.ValueOf(tree);
    else if (relocation == rkNone || !builder.RequestRelocation(tree, operand))
      ReportError(a, TError::e151Unresolvable);
  }
  a.expr.NodesInUse = poolBase;
  return operand;
}

// Every operand but a simple one outside object mode and a single term in object mode:
// object mode's other simple shapes, then the tree. The simple shapes come first in a
// frame of their own, which the tree's registers do not weigh on.
[[gnu::noinline]] TOperand EvaluateGeneral(Assembly& a, std::string_view text, TRelocationKind relocation) {
  if (a.options.ObjectMode && !a.expr.SectionOperandContext) {
    TOperand operand;
    if (TreeBuilder(a).EvaluateSimpleObject(text, relocation, operand)) return operand;
  }
  return EvaluateByTree(a, text, relocation);
}

}  // namespace

TOperand EvaluateExpression(Assembly& a, std::string_view text, TRelocationKind relocation) {
  // Operand fields are at most kMaxLine characters; the cut also bounds the nesting depth.
  if (text.size() > static_cast<size_t>(kMaxLine)) text = text.substr(0, kMaxLine);
  // Outside object mode a simple operand needs no tree; its kind is the caller's, as a
  // tree without an operator keyword at its root gives.
  if (!a.options.ObjectMode && !a.expr.SectionOperandContext) {
    TOperand operand;
    operand.Kind = relocation;
    size_t firstEnd = 0;
    const TreeBuilder::TFirstLook look = TreeBuilder(a).LookFirst(text, operand.Value, firstEnd);
    if (look == TreeBuilder::kWhole || (look == TreeBuilder::kChain && EvaluateChain(a, text, firstEnd, operand.Value)))
      return operand;
  } else if (!a.expr.SectionOperandContext) {
    // Object mode's commonest operand, one symbol or number, takes no frame of its own.
    TOperand operand;
    if (TreeBuilder(a).EvaluateSingleObject(text, relocation, operand)) return operand;
  }
  return EvaluateGeneral(a, text, relocation);
}

}  // namespace korax
