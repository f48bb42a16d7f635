// Text and number primitives shared by every module: digit strings, hex formatting,
// label characters, field scanners, range checks, keywords, files and paths.
#include "primitives/ToolBox.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "Assembly.h"
#include "primitives/Diagnostics.h"
#include "primitives/ReservedWords.h"

namespace korax {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Digit value of c in the given radix, or -1 when c is not one of its digits.
int DigitValue(char c, int radix) {
  int d = -1;
  if (c >= '0' && c <= '9') {
    d = c - '0';
  } else if (radix == 16) {
    char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (u >= 'A' && u <= 'F') d = u - 'A' + 10;
  }
  return d >= 0 && d < radix ? d : -1;
}

// Shared by the four digit parsers: a bad character is error 107 and is skipped.
int32_t ParseDigits(Assembly& a, std::string_view digits, int radix, std::string_view radixWord) {
  uint32_t value = 0;  // unsigned, so that the wrap-around is defined
  for (char c : digits) {
    int d = DigitValue(c, radix);
    if (d < 0) {
      std::string detail(1, c);
      detail += radixWord;
      ReportError(a, TError::e107IllegalDigit, detail);
      continue;
    }
    value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
  }
  return static_cast<int32_t>(value);
}

// Character at 1-based position p; p must lie in 1..length.
char At(std::string_view text, int p) { return text[static_cast<size_t>(p - 1)]; }

int Length(std::string_view text) { return static_cast<int>(text.size()); }

// The characters of text from 1-based position `from` up to and including `to`,
// clipped to the text.
std::string_view Slice(std::string_view text, int from, int to) {
  if (from < 1) from = 1;
  if (to > Length(text)) to = Length(text);
  if (to < from) return {};
  return text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

// Names that an operator of the expression language owns; never valid as labels.
constexpr std::string_view kReservedNames[] = {
    "UPPER",       "HIGH",        "SCNSZ_LOW",    "SCNSZ_HIGH",    "SCNSZ_UPPER",
    "SCNEND_LOW",  "SCNEND_HIGH", "SCNEND_UPPER", "SCNSTART_LOW",  "SCNSTART_HIGH",
    "SCNSTART_UPPER", "PAGE",     "BANK",
};

// Those names that fit in a packed head (at most eight characters), packed as a label's head
// is: one upper-case character a byte from the lowest, zero-padded, so that a name of at most
// eight characters is one of them exactly when its head is.
constexpr size_t kHeadNameChars = 8;
constexpr size_t kShortReservedCount = static_cast<size_t>(
    std::count_if(std::begin(kReservedNames), std::end(kReservedNames),
                  [](std::string_view r) { return r.size() <= kHeadNameChars; }));
constexpr std::array<uint64_t, kShortReservedCount> kShortReservedHeads = [] {
  std::array<uint64_t, kShortReservedCount> heads{};
  size_t n = 0;
  for (std::string_view r : kReservedNames) {
    if (r.size() > kHeadNameChars) continue;
    uint64_t head = 0;
    for (size_t i = 0; i < r.size(); ++i) head |= uint64_t{static_cast<unsigned char>(r[i])} << (8 * i);
    heads[n++] = head;
  }
  return heads;
}();
static_assert(std::all_of(std::begin(kReservedNames), std::end(kReservedNames),
                          [](std::string_view r) { return r.size() <= kHeadNameChars || r[0] == 'S'; }),
              "the longer operator names start with S");

struct THexFormatKeyword {
  std::string_view Keyword;
  uint8_t Code;
};

constexpr THexFormatKeyword kHexFormats[] = {
    {"INTEL", 2}, {"INHX16", 5}, {"INHX8M", 2}, {"INHX32", 1},
    {"INHX8S", 3}, {"ASCII", 9}, {"S1", 6},
};

struct TEscapeLetter {
  char Letter;
  int32_t Value;
};

constexpr TEscapeLetter kEscapes[] = {
    {'"', 34}, {'\'', 39}, {'?', 63}, {'\\', 92}, {'0', 0}, {'B', 8},
    {'N', 10}, {'R', 13},  {'T', 9},  {'V', 11},  {'A', 7}, {'F', 12},
};

}  // namespace

// ---- Number conversion ----

int32_t ParseBinary(Assembly& a, std::string_view digits) { return ParseDigits(a, digits, 2, " in binary"); }
int32_t ParseDecimal(Assembly& a, std::string_view digits) { return ParseDigits(a, digits, 10, " in decimal"); }
int32_t ParseHex(Assembly& a, std::string_view digits) { return ParseDigits(a, digits, 16, " in hexidecimal"); }
int32_t ParseOctal(Assembly& a, std::string_view digits) { return ParseDigits(a, digits, 8, " in octal"); }

int32_t EscapeValue(Assembly& a, char letter) {
  char key = UpperChar(letter);
  for (const TEscapeLetter& row : kEscapes)
    if (row.Letter == key) return row.Value;
  ReportError(a, TError::e107IllegalDigit, std::string(1, letter));
  return 0;
}

// ---- Formatting ----

std::string ByteToHex(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  return {kHexDigits[(v >> 4) & 0xF], kHexDigits[v & 0xF]};
}

std::string WordToHex(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  return {kHexDigits[(v >> 12) & 0xF], kHexDigits[(v >> 8) & 0xF], kHexDigits[(v >> 4) & 0xF],
          kHexDigits[v & 0xF]};
}

std::string LongToHex(int32_t value) {
  return WordToHex(static_cast<int32_t>(static_cast<uint32_t>(value) >> 16)) + WordToHex(value);
}

void AppendHex(std::string& out, int32_t value, int digits) {
  // Digits into a local buffer, then one append (the listing calls this for every word).
  char text[8];
  const uint32_t v = static_cast<uint32_t>(value);
  const int n = std::clamp(digits, 0, 8);
  switch (n) {
    case 2: PutHexDigits<2>(text, v); break;
    case 4: PutHexDigits<4>(text, v); break;
    case 8: PutHexDigits<8>(text, v); break;
    default: PutHex(text, v, n); break;
  }
  out.append(text, static_cast<size_t>(n));
}

std::string IntToDecimal(int32_t value) { return std::to_string(value); }

std::string ValueToOctal(int32_t value) {
  // Values up to 65535 (negative ones too) show bits 0..14, larger ones bits 0..29.
  int digits = value <= 65535 ? 5 : 10;
  uint32_t v = static_cast<uint32_t>(value);
  std::string s;
  for (int k = digits - 1; k >= 0; --k) s += static_cast<char>('0' + ((v >> (3 * k)) & 7));
  return s;
}

std::string ValueInRadix(const Assembly& a, int32_t value) {
  switch (a.target.Radix) {
    case kRadixHex: return WordToHex(value);
    case kRadixOctal: return ValueToOctal(value);
    default: return IntToDecimal(value);
  }
}

// ---- Names and text ----

bool IsValidLabel(const Assembly& a, std::string_view name, bool strict) {
  const unsigned char* chars = reinterpret_cast<const unsigned char*>(name.data());
  if (name.empty() || kLabelClasses.Class[chars[0]] != 1) return false;
  // Reserved words are compared by the name cut to 32 characters, case-blind. Every
  // defined symbol passes here: one table read per character both tests it and folds it
  // into the packed head (the first eight characters upper-cased), which settles the
  // comparisons with the short reserved names at once.
  const size_t size = name.size();
  const size_t headChars = std::min(size, ReservedWordState::kHeadChars);
  uint64_t head = 0;
  for (size_t i = 0; i < headChars; ++i) {
    const uint64_t folded = kFoldedLabelChars.Folded[chars[i]];
    if (folded == 0) return false;
    head |= folded << (8 * i);
  }
  for (size_t i = headChars; i < size; ++i)
    if (kLabelClasses.Class[chars[i]] == 0) return false;
  const std::string_view key = name.substr(0, std::min(size, static_cast<size_t>(kMaxName)));
  constexpr uint64_t kLowHead = uint64_t{'L'} | uint64_t{'O'} << 8 | uint64_t{'W'} << 16;
  if (strict && key.size() == 3 && head == kLowHead) return false;
  static_assert(ReservedWordState::kHeadChars == kHeadNameChars, "a head holds the short operator names");
  if (key.size() <= kHeadNameChars) {
    for (uint64_t reserved : kShortReservedHeads)
      if (head == reserved) return false;
  } else if ((head & 0xFF) == 'S') {
    // Every longer operator name starts with S.
    for (std::string_view reserved : kReservedNames)
      if (reserved.size() == key.size() && SameNoCase(key, reserved)) return false;
  }
  // The reserved words are compared case-blind: the head is upper-cased already, and
  // the probe folds the characters after it.
  return !strict || !Reserves(FindPackedReservedWord(a.reserved, key, head), a.target.ExtendedMode);
}

std::string UpperText(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = UpperChar(c);
  return s;
}

std::string UpperOutsideQuotes(std::string_view text, int bound) {
  std::string s(text);
  UpperOutsideQuotesFrom(s, 1, bound);
  return s;
}

void UpperOutsideQuotesFrom(std::string& s, int from, int bound) {
  const int len = Length(s);
  int i = from;  // 1-based
  while (i < bound && i <= len) {
    char c = At(s, i);
    if (IsQuote(c)) {
      int j = i + 1;
      while (j <= len && At(s, j) != c) ++j;
      i = j + 1;  // over the closing quote (or past the end)
    } else {
      s[static_cast<size_t>(i - 1)] = UpperChar(c);
      ++i;
    }
  }
}

std::string TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string TrimTrailingBlanks(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && IsBlank(text[e - 1])) --e;
  return std::string(text.substr(0, e));
}

void SkipSpaces(std::string_view text, int& pos) {
  if (pos < 1) pos = 1;
  while (pos <= Length(text) && At(text, pos) == ' ') ++pos;
}

std::string RepeatChar(char c, int n) { return n > 0 ? std::string(static_cast<size_t>(n), c) : std::string(); }

int FindFrom(std::string_view sub, std::string_view text, int start) {
  if (text.empty() || sub.empty()) return 0;
  if (start < 1) start = 1;
  if (start > Length(text)) return 0;
  size_t p = text.find(sub, static_cast<size_t>(start - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int FindLast(std::string_view sub, std::string_view text) {
  if (text.empty() || sub.empty()) return 0;
  size_t p = text.rfind(sub);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

bool IsAssignmentOperator(std::string_view op) {
  constexpr std::string_view kOperators = " = += ++ -= -- *= /= %= &= |= ^= <<= >>= ";
  std::string key = " ";
  key += op;
  key += ' ';
  return kOperators.find(key) != std::string_view::npos;
}

// ---- Scanners (1-based positions) ----

int FindClosingQuote(std::string_view text, int pos) {
  const int len = Length(text);
  if (pos < 1 || pos > len) return len + 1;
  const char q = At(text, pos);
  int i = pos + 1;
  while (i <= len) {
    if (At(text, i) == q) {
      // Escaped when preceded by a backslash that is not itself preceded by one.
      bool escaped = At(text, i - 1) == '\\' && !(i - 2 >= 1 && At(text, i - 2) == '\\');
      if (!escaped) break;
    }
    ++i;
  }
  return i;
}

int FindMatchingParen(std::string_view text, int pos) {
  const int len = Length(text);
  int depth = 1;
  int i = pos;
  do {
    ++i;
    if (i >= 1 && i <= len) {
      char c = At(text, i);
      if (IsQuote(c))
        i = FindClosingQuote(text, i);
      else if (c == '(')
        ++depth;
      else if (c == ')')
        --depth;
    }
  } while (depth != 0 && i <= len);
  return i;
}

namespace {

enum class TSkip { kNone, kParens, kQuotes };

// The field as a view of text: blanks trimmed, cut to kMaxLine characters. Most callers
// name one delimiter, which is then compared directly.
template <TSkip skip>
std::string_view ScanField(std::string_view text, int& pos, std::string_view delimiters) {
  if (pos < 1) pos = 1;
  const int len = Length(text);
  while (pos <= len && text[static_cast<size_t>(pos - 1)] == ' ') ++pos;
  const int start = pos;
  auto isDelimiter = [&delimiters](char c) {
    for (char d : delimiters)
      if (c == d) return true;
    return false;
  };
  const bool single = delimiters.size() == 1;
  const char only = single ? delimiters[0] : '\0';
  // 0-based from here: i is pos - 1.
  const size_t n = text.size();
  size_t i = static_cast<size_t>(pos - 1);
  while (i < n) {
    const char c = text[i];
    if (single ? c == only : isDelimiter(c)) break;
    if (skip == TSkip::kParens && c == '(')
      i = static_cast<size_t>(FindMatchingParen(text, static_cast<int>(i) + 1) - 1);
    else if (skip == TSkip::kQuotes && IsQuote(c))
      i = static_cast<size_t>(FindClosingQuote(text, static_cast<int>(i) + 1) - 1);
    ++i;
  }
  pos = static_cast<int>(i) + 1;
  // The characters from start up to pos - 1, clipped to the text (Slice).
  const size_t to = i < n ? i : n;  // one past the last character, 0-based
  const size_t from = static_cast<size_t>(start - 1);
  std::string_view field = to > from ? text.substr(from, to - from) : std::string_view();
  while (!field.empty() && IsBlank(field.front())) field.remove_prefix(1);
  while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
  if (field.size() > static_cast<size_t>(kMaxLine)) field = field.substr(0, static_cast<size_t>(kMaxLine));
  if (pos <= len) ++pos;  // over the delimiter
  return field;
}

}  // namespace

std::string NextField(std::string_view text, int& pos, std::string_view delimiters) {
  return std::string(ScanField<TSkip::kNone>(text, pos, delimiters));
}

std::string NextFieldSkippingParens(std::string_view text, int& pos, std::string_view delimiters) {
  return std::string(ScanField<TSkip::kParens>(text, pos, delimiters));
}

std::string NextFieldSkippingQuotes(std::string_view text, int& pos, std::string_view delimiters) {
  return std::string(ScanField<TSkip::kQuotes>(text, pos, delimiters));
}

std::string_view NextFieldViewSkippingQuotes(std::string_view text, int& pos, std::string_view delimiters) {
  return ScanField<TSkip::kQuotes>(text, pos, delimiters);
}

void SplitFirstOperand(std::string_view text, int maxFirst, int maxRest, std::string& first,
                       std::string& rest) {
  int pos = 1;
  first = Cut(NextField(text, pos, ","), maxFirst);
  SkipSpaces(text, pos);
  rest = Cut(Slice(text, pos, Length(text)), maxRest);
}

// ---- Range checks ----

int32_t RangeMask(int32_t hi) {
  int64_t mask = 1;
  while (mask < hi) mask = mask * 2 + 1;
  return static_cast<int32_t>(mask);
}

bool InRangeOrMask(int32_t& value, int32_t lo, int32_t hi) {
  if (lo <= value && value <= hi) return true;
  value &= RangeMask(hi);
  return false;
}

void CheckRangeError(Assembly& a, int32_t& value, int32_t lo, int32_t hi) {
  const int32_t old = value;
  if (InRangeOrMask(value, lo, hi)) return;
  ReportError(a, TError::e126OutOfRange,
              ValueInRadix(a, old) + " not between " + ValueInRadix(a, lo) + " and " + ValueInRadix(a, hi));
}

void CheckRangeWarning(Assembly& a, int32_t& value, int32_t lo, int32_t hi) {
  if (!InRangeOrMask(value, lo, hi)) ReportWarning(a, TWarning::w202OutOfRangeBitsUsed);
}

void CheckRangeMessage(Assembly& a, int32_t& value, int32_t lo, int32_t hi) {
  if (!InRangeOrMask(value, lo, hi)) ReportMessage(a, TMessage::m302NotInBank0);
}

// ---- Keywords ----

bool ParseOnOff(Assembly& a, std::string_view text) {
  if (text == "ON") return true;
  if (text == "OFF") return false;
  std::string detail = "\"ON\" or \"OFF\", got \"";
  detail += text;
  detail += '"';
  ReportError(a, TError::e129Expected, detail);
  return true;
}

bool ParseRadix(Assembly& a, std::string_view text) {
  std::string key = UpperText(Cut(text, kMaxText));
  if (key == "D" || key == "DEC" || key == "DECIMAL") {
    a.target.Radix = kRadixDecimal;
  } else if (key == "H" || key == "HEX" || key == "HEXADECIMAL") {
    a.target.Radix = kRadixHex;
  } else if (key == "O" || key == "OCT" || key == "OCTAL") {
    a.target.Radix = kRadixOctal;
  } else {
    return false;
  }
  return true;
}

bool ParseHexFormat(std::string_view text, uint8_t& format) {
  for (const THexFormatKeyword& row : kHexFormats) {
    if (row.Keyword == text) {
      format = row.Code;
      return true;
    }
  }
  return false;
}


}  // namespace korax
