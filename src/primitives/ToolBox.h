// Text and number primitives shared by every module: digit strings, hex formatting,
// label characters, field scanners, range checks and keywords.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/FixedText.h"
#include "base/NewTypes.h"

namespace korax {

struct Assembly;

// Characters: ASCII upper case, the blanks of a line (space, tab), the two quotes.
inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsQuote(char c) { return c == '"' || c == '\''; }
// Whether text is `upper` (given in upper case) in any case.
inline bool SameNoCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (UpperChar(text[i]) != upper[i]) return false;
  return true;
}

// Number conversion of an isolated digit string (no prefix or suffix). 32-bit wrapping;
// each bad digit is error 107 and is skipped.
int32_t ParseBinary(Assembly& a, std::string_view digits);
int32_t ParseDecimal(Assembly& a, std::string_view digits);
int32_t ParseHex(Assembly& a, std::string_view digits);
int32_t ParseOctal(Assembly& a, std::string_view digits);
// Character code of the letter after a backslash; error 107 and 0 for an unknown letter.
int32_t EscapeValue(Assembly& a, char letter);

// Formatting: upper-case digits, zero-padded, no prefix.
std::string ByteToHex(int32_t value);
std::string WordToHex(int32_t value);
std::string LongToHex(int32_t value);
// Appends the low `digits` hex digits of value (1..8), as the functions above write them.
void AppendHex(std::string& out, int32_t value, int digits);
// The two hex digits of every byte value, as the functions above write them.
inline constexpr struct THexPairs {
  char Digits[512] = {};
  constexpr THexPairs() {
    for (int b = 0; b < 256; ++b) {
      Digits[2 * b] = "0123456789ABCDEF"[b >> 4];
      Digits[2 * b + 1] = "0123456789ABCDEF"[b & 0xF];
    }
  }
} kHexPairs;
// Writes the low `Digits` hex digits of value to `out`, two at a time, unrolled.
template <int Digits>
inline void PutHexDigits(char* out, uint32_t value) {
  if constexpr (Digits % 2 == 1) {
    out[0] = kHexPairs.Digits[2 * ((value >> (4 * (Digits - 1))) & 0xF) + 1];
    PutHexDigits<Digits - 1>(out + 1, value);
  } else if constexpr (Digits > 0) {
    std::memcpy(out, &kHexPairs.Digits[2 * ((value >> (4 * (Digits - 2))) & 0xFF)], 2);
    PutHexDigits<Digits - 2>(out + 2, value);
  }
}
// The same for a number of digits (0..8) known only when the program runs.
inline void PutHex(char* out, uint32_t value, int digits) {
  if (digits & 1) {
    --digits;
    *out++ = kHexPairs.Digits[2 * ((value >> (4 * digits)) & 0xF) + 1];
  }
  for (int shift = 4 * digits - 8; shift >= 0; shift -= 8, out += 2)
    std::memcpy(out, &kHexPairs.Digits[2 * ((value >> shift) & 0xFF)], 2);
}
// AppendHex into a fixed text, the digits written where they go.
template <size_t Capacity>
[[gnu::always_inline]] inline void AppendHex(TFixedText<Capacity>& out, int32_t value, int digits) {
  const int n = std::clamp(digits, 0, 8);
  char text[8] = {};
  char* at = out.HasRoom(8) ? out.End() : text;
  const uint32_t v = static_cast<uint32_t>(value);
  switch (n) {
    case 2: PutHexDigits<2>(at, v); break;
    case 4: PutHexDigits<4>(at, v); break;
    case 8: PutHexDigits<8>(at, v); break;
    default: PutHex(at, v, n); break;
  }
  if (at == text)
    out.append(text, static_cast<size_t>(n));
  else
    out.Grow(static_cast<size_t>(n));
}
std::string IntToDecimal(int32_t value);
std::string ValueToOctal(int32_t value);
std::string ValueInRadix(const Assembly& a, int32_t value);

// Names and text. Positions count from 1.

// Character classes of names, one entry per byte: 1 may start a name (letters, '_', '#',
// '.', '?', '@', 0x80..0xFE), 2 may only continue one (the digits). Every character of
// every line is tested, so the test is one table read.
inline constexpr struct TLabelClasses {
  uint8_t Class[256] = {};
  constexpr TLabelClasses() {
    for (int c = 'A'; c <= 'Z'; ++c) Class[c] = Class[c - 'A' + 'a'] = 1;
    for (int c = 0x80; c <= 0xFE; ++c) Class[c] = 1;
    for (char c : {'#', '.', '?', '@', '_'}) Class[static_cast<unsigned char>(c)] = 1;
    for (int c = '0'; c <= '9'; ++c) Class[c] = 2;
  }
} kLabelClasses;
inline bool IsLabelStart(char c) { return kLabelClasses.Class[static_cast<unsigned char>(c)] == 1; }
inline bool IsLabelChar(char c) { return kLabelClasses.Class[static_cast<unsigned char>(c)] != 0; }
// Each character that may be part of a name, upper-cased; 0 for every other character. One
// table read both tests a name's character and folds its case for a packed head.
inline constexpr struct TFoldedLabelChars {
  uint8_t Folded[256] = {};
  constexpr TFoldedLabelChars() {
    for (int c = 1; c < 256; ++c)
      if (kLabelClasses.Class[c] != 0) Folded[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
} kFoldedLabelChars;
// Strict mode also refuses instruction, pseudo-instruction and directive names.
bool IsValidLabel(const Assembly& a, std::string_view name, bool strict);
std::string UpperText(std::string_view text);
std::string UpperOutsideQuotes(std::string_view text, int bound);
// The same in place, from 1-based position `from`, which must lie outside every quote.
void UpperOutsideQuotesFrom(std::string& text, int from, int bound);
std::string TrimBlanks(std::string_view text);
std::string TrimTrailingBlanks(std::string_view text);
void SkipSpaces(std::string_view text, int& pos);
std::string RepeatChar(char c, int n);
int FindFrom(std::string_view sub, std::string_view text, int start);
int FindLast(std::string_view sub, std::string_view text);
bool IsAssignmentOperator(std::string_view op);

// Operand scanners (1-based positions).
int FindClosingQuote(std::string_view text, int pos);
int FindMatchingParen(std::string_view text, int pos);
std::string NextField(std::string_view text, int& pos, std::string_view delimiters);
std::string NextFieldSkippingParens(std::string_view text, int& pos, std::string_view delimiters);
std::string NextFieldSkippingQuotes(std::string_view text, int& pos, std::string_view delimiters);
// The same field as a view of text (valid while text is).
std::string_view NextFieldViewSkippingQuotes(std::string_view text, int& pos, std::string_view delimiters);
void SplitFirstOperand(std::string_view text, int maxFirst, int maxRest, std::string& first,
                       std::string& rest);
// The same split into views of text, for the encoders, which split every operand field:
// in one pass, the blanks before the field, the field up to the comma, the blanks after it,
// then the spaces after the comma. Inline, as the encoders call it once or twice a line.
inline void SplitFirstOperand(std::string_view text, int maxFirst, int maxRest, std::string_view& first,
                              std::string_view& rest) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && IsBlank(*p)) ++p;
  const char* const start = p;
  while (p != end && *p != ',') ++p;
  const char* stop = p;
  while (stop != start && IsBlank(stop[-1])) --stop;
  size_t firstSize = static_cast<size_t>(stop - start);
  size_t firstLimit = static_cast<size_t>(maxFirst);
  if (firstLimit > static_cast<size_t>(kMaxLine)) firstLimit = static_cast<size_t>(kMaxLine);
  if (firstSize > firstLimit) [[unlikely]]
    firstSize = firstLimit;
  first = std::string_view(start, firstSize);
  if (p != end) {
    ++p;  // over the comma
    while (p != end && *p == ' ') ++p;
  }
  size_t restSize = static_cast<size_t>(end - p);
  if (restSize > static_cast<size_t>(maxRest)) [[unlikely]]
    restSize = static_cast<size_t>(maxRest);
  rest = std::string_view(p, restSize);
}

// Range checks; the value may be masked.
int32_t RangeMask(int32_t hi);
bool InRangeOrMask(int32_t& value, int32_t lo, int32_t hi);
void CheckRangeError(Assembly& a, int32_t& value, int32_t lo, int32_t hi);
void CheckRangeWarning(Assembly& a, int32_t& value, int32_t lo, int32_t hi);
void CheckRangeMessage(Assembly& a, int32_t& value, int32_t lo, int32_t hi);

// Keywords.
bool ParseOnOff(Assembly& a, std::string_view text);
bool ParseRadix(Assembly& a, std::string_view text);
// The hex format a keyword names (INHX8M, INTEL, ...), in format; false for no format.
bool ParseHexFormat(std::string_view text, uint8_t& format);

inline int32_t Max(int32_t x, int32_t y) { return x > y ? x : y; }
inline int32_t Min(int32_t x, int32_t y) { return x < y ? x : y; }
inline int32_t Min3(int32_t x, int32_t y, int32_t z) { return Min(Min(x, y), z); }

// Cuts text to at most n bytes.
inline std::string Cut(std::string_view text, int n) {
  return std::string(text.substr(0, text.size() > static_cast<size_t>(n) ? n : text.size()));
}

}  // namespace korax
