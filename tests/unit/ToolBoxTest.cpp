// Text and number primitives: digit parsers, formatting, label rules, scanners, range
// checks, keywords, paths and the start-time stamps.
#include "primitives/ToolBox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "directives/Sections.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "primitives/Diagnostics.h"
#include "primitives/OpenFiles.h"
#include "primitives/SourceFiles.h"
#include "target/CoreOps.h"

namespace korax {
namespace {

using test::RecordingFrontEnd;

// An assembly in pass 2, so that diagnostics are counted and recorded.
struct Pass2 {
  RecordingFrontEnd fe;
  // Declared after fe because members are constructed in order of declaration and destroyed in
  // reverse. The front end whose address is passed here exists before the assembly and outlives
  // it.
  Assembly a{&fe};
  Pass2() { test::StartPass2(a); }
  // Gives the texts in the order they were reported, so comparing the whole list also catches a
  // diagnostic that is missing, extra or out of order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& d : fe.diagnostics) t.push_back(d.text);
    return t;
  }
};

using Parser = int32_t (*)(Assembly&, std::string_view);

// One parser call and what it must leave behind. The function pointer lets the four radixes share
// a table, and an empty errors list means the parser must stay silent.
struct DigitCase {
  Parser parse;
  const char* digits;
  int32_t value;
  std::vector<std::string> errors;  // composed texts of error 107
};

// A bad digit is reported and contributes nothing, while the digits after it still count: decimal
// "1x2" goes 1, then 1 * 10 + 2 = 12. Overflow is silent and keeps the low 32 bits: 4294967297 is
// 2^32 + 1 and gives 1, and hex "123456789" loses its leading 1.
TEST(ToolBoxDigits, ParsersSkipBadDigitsAndWrap) {
  const DigitCase cases[] = {
      {ParseHex, "1g", 1, {"Illegal digit (g in hexidecimal)"}},
      {ParseBinary, "102", 2, {"Illegal digit (2 in binary)"}},
      {ParseDecimal, "1x2", 12, {"Illegal digit (x in decimal)"}},
      {ParseOctal, "178", 15, {"Illegal digit (8 in octal)"}},
      {ParseDecimal, "4294967297", 1, {}},
      {ParseHex, "fF", 255, {}},
      {ParseHex, "FFFFFFFF", -1, {}},
      {ParseHex, "123456789", 0x23456789, {}},
      {ParseBinary, "1010", 10, {}},
      {ParseOctal, "777", 511, {}},
      {ParseDecimal, "", 0, {}},
      {ParseHex, "G1H", 1, {"Illegal digit (G in hexidecimal)", "Illegal digit (H in hexidecimal)"}},
  };
  for (const DigitCase& c : cases) {
    // A fresh assembly for each row, since the front end accumulates diagnostics and those of one
    // row would otherwise show up in the next.
    Pass2 p;
    EXPECT_EQ(c.parse(p.a, c.digits), c.value) << c.digits;
    EXPECT_EQ(p.Texts(), c.errors) << c.digits;
    // This loop passes trivially when nothing was reported. The comparison of texts before it is
    // what fixes how many diagnostics there are.
    for (int n : p.fe.Numbers()) EXPECT_EQ(n, 107);
  }
}

TEST(ToolBoxDigits, EscapeLettersInEitherCase) {
  const struct {
    char letter;
    int32_t value;
  } cases[] = {{'"', 34}, {'\'', 39}, {'?', 63}, {'\\', 92}, {'0', 0}, {'b', 8}, {'B', 8},
               {'n', 10}, {'N', 10}, {'r', 13}, {'t', 9},  {'v', 11}, {'a', 7}, {'f', 12}};
  for (const auto& c : cases) {
    Pass2 p;
    EXPECT_EQ(EscapeValue(p.a, c.letter), c.value) << c.letter;
    EXPECT_TRUE(p.fe.diagnostics.empty()) << c.letter;
  }
  Pass2 p;
  // An unknown letter yields 0, the same value as the valid escape '0', so only the diagnostic
  // tells the two apart.
  EXPECT_EQ(EscapeValue(p.a, 'x'), 0);
  EXPECT_EQ(p.Texts(), std::vector<std::string>{"Illegal digit (x)"});
}

// The hex forms have a fixed width of 2, 4 or 8 digits: short values are padded with zeros and
// higher bits are dropped, so 0x1AB as a byte is "AB" and 0x12345 as a word is "2345".
TEST(ToolBoxFormat, HexDecimalAndOctal) {
  EXPECT_EQ(ByteToHex(0x1AB), "AB");
  EXPECT_EQ(ByteToHex(5), "05");
  EXPECT_EQ(WordToHex(0x2805), "2805");
  EXPECT_EQ(WordToHex(0x12345), "2345");
  EXPECT_EQ(WordToHex(-1), "FFFF");
  EXPECT_EQ(LongToHex(0x12AB34CD), "12AB34CD");
  EXPECT_EQ(LongToHex(-2), "FFFFFFFE");
  EXPECT_EQ(IntToDecimal(-42), "-42");
  EXPECT_EQ(IntToDecimal(0), "0");
  EXPECT_EQ(ValueToOctal(8), "00010");
  EXPECT_EQ(ValueToOctal(65535), "77777");  // bit 15 is not shown
  // 65536 is the first value that needs more than 16 bits, and it switches from five octal digits
  // to ten.
  EXPECT_EQ(ValueToOctal(65536), "0000200000");
  EXPECT_EQ(ValueToOctal(-1), "77777");  // negative values take the short form
}

// Codes 0, 1 and 2 select decimal, hex and octal, the same codes ParseRadix stores. The row with 7
// shows that a code outside these is formatted as decimal. 511 is 1FF in hex and 777 in octal,
// each padded to its radix's width.
TEST(ToolBoxFormat, ValueInRadixFollowsRadix) {
  Assembly a;
  const struct {
    uint8_t radix;
    int32_t value;
    const char* text;
  } cases[] = {{0, 511, "511"}, {1, 511, "01FF"}, {2, 511, "00777"}, {7, -3, "-3"}};
  for (const auto& c : cases) {
    a.target.Radix = c.radix;
    EXPECT_EQ(ValueInRadix(a, c.value), c.text) << int(c.radix);
  }
}

// Three groups: characters that may stand anywhere in a label, digits, which may only continue
// one, and characters that may do neither.
TEST(ToolBoxLabels, CharacterClasses) {
  for (char c : std::string("#.?@_AZaz")) {
    EXPECT_TRUE(IsLabelStart(c)) << c;
    EXPECT_TRUE(IsLabelChar(c)) << c;
  }
  for (char c : std::string("09")) {
    EXPECT_FALSE(IsLabelStart(c)) << c;
    EXPECT_TRUE(IsLabelChar(c)) << c;
  }
  for (char c : std::string(" \t$%&()*+,-/:;<=>[]^`{|}~!\"'\\")) {
    EXPECT_FALSE(IsLabelStart(c)) << c;
    EXPECT_FALSE(IsLabelChar(c)) << c;
  }
  // Bytes from 0x80 up are negative where char is signed, so these lines also catch a range test
  // made without converting to unsigned. 0xFE is still accepted and 0xFF is not.
  EXPECT_TRUE(IsLabelStart('\x80'));
  EXPECT_TRUE(IsLabelStart('\xFE'));
  EXPECT_FALSE(IsLabelStart('\xFF'));
  EXPECT_FALSE(IsLabelChar('\xFF'));
}

TEST(ToolBoxLabels, ValidLabelRules) {
  Assembly a;
  // The strict result for "movlw" depends on the instruction table of a core, so one must be
  // installed before the rows are checked.
  InstallInstructionTables(a, cfCore14);
  const struct {
    const char* name;
    // The results expected with the last argument of IsValidLabel false and true. Strict mode
    // additionally refuses instructions, directives and "low"; the other operator names, such as
    // "High" and "page", are refused in both modes.
    bool lenient, strict;
  } cases[] = {
      {"low", true, false},
      {"High", false, false},
      {"UPPER", false, false},
      {"scnsz_low", false, false},
      {"SCNEND_UPPER", false, false},
      {"ScnStart_High", false, false},
      {"page", false, false},
      {"BANK", false, false},
      {"9abc", false, false},
      {"?x.y#", true, true},
      {"", false, false},
      {"a b", false, false},
      {"_count2", true, true},
      {"\x80name", true, true},
      {"x\xFF", false, false},
      {"movlw", true, false},  // an instruction of the selected core
      {"if", true, false},     // a directive
      {"lowbyte", true, true},
      {"ErrorLevel", true, false},   // a directive longer than the packed head
      {"errorlevex", true, true},    // differs from it after the head
      {"errorlevels", true, true},   // one character longer
      {"__badram", true, false},     // exactly the head
      {"_12errorlevel", true, true},  // a LOCAL name's form
      {"abcdefgh-x", false, false},  // a character no name has, after the packed head
      {"Bank1", true, true},         // an operator name's start only
      {"HIGHer", true, true},
      {"pAgE", false, false},         // an operator name in mixed case
      {"scnsz_lo", true, true},      // a longer operator name's first eight characters
      {"SCNSZ_LOWx", true, true},    // one character longer than it
      {"SCNSZ_HIGI", true, true},    // its length, its last character different
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidLabel(a, c.name, false), c.lenient) << c.name;
    EXPECT_EQ(IsValidLabel(a, c.name, true), c.strict) << c.name;
  }
  EXPECT_TRUE(IsValidLabel(a, std::string(40, 'L'), true));  // long names are cut elsewhere
}

TEST(ToolBoxText, CaseAndBlanks) {
  EXPECT_EQ(UpperText("movlw 0x1f \xE4"), "MOVLW 0X1F \xE4");  // ASCII only
  // The number is the 1-based position of the first character to leave alone. Here 11 is the
  // semicolon, so the x of the comment keeps its case. Likewise "abc" with 2 changes only the a,
  // and the length plus one, as in the next two calls, covers the whole text.
  EXPECT_EQ(UpperOutsideQuotes("movlw 'a' ; x", 11), "MOVLW 'a' ; x");
  EXPECT_EQ(UpperOutsideQuotes("db \"ab\", 'c', d", 16), "DB \"ab\", 'c', D");
  EXPECT_EQ(UpperOutsideQuotes("db 'abc", 8), "DB 'abc");  // unterminated quote
  EXPECT_EQ(UpperOutsideQuotes("abc", 2), "Abc");
  EXPECT_EQ(TrimBlanks(" \t a b \t "), "a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimTrailingBlanks(" \ta b\t "), " \ta b");
  EXPECT_EQ(RepeatChar('-', 3), "---");
  EXPECT_EQ(RepeatChar('-', 0), "");
  EXPECT_EQ(RepeatChar('-', -2), "");
}

// Positions are 1-based. Text made only of spaces leaves pos one past the end (4 for three
// spaces), and a pos already beyond the end is not moved.
TEST(ToolBoxText, SkipSpacesStopsAtTabs) {
  int pos = 1;
  SkipSpaces("  \tx", pos);
  EXPECT_EQ(pos, 3);
  pos = 1;
  SkipSpaces("   ", pos);
  EXPECT_EQ(pos, 4);
  pos = 5;
  SkipSpaces("ab", pos);
  EXPECT_EQ(pos, 5);
}

// Results are 1-based positions in the second argument, which leaves 0 free to mean not found. A
// start of 0 acts like 1, and a start past the end finds nothing.
TEST(ToolBoxText, FindFromAndFindLast) {
  EXPECT_EQ(FindFrom("b", "abcb", 0), 2);
  EXPECT_EQ(FindFrom("b", "abcb", 1), 2);
  EXPECT_EQ(FindFrom("b", "abcb", 3), 4);
  EXPECT_EQ(FindFrom("b", "abcb", 5), 0);
  EXPECT_EQ(FindFrom("cb", "abcb", 1), 3);
  EXPECT_EQ(FindFrom("x", "abc", 1), 0);
  EXPECT_EQ(FindFrom("a", "", 1), 0);
  EXPECT_EQ(FindLast("b", "abcb"), 4);
  EXPECT_EQ(FindLast("\\", "C:\\W\\a.asm"), 5);
  EXPECT_EQ(FindLast("x", "abc"), 0);
}

TEST(ToolBoxText, AssignmentOperators) {
  for (const char* op : {"=", "+=", "++", "-=", "--", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="})
    EXPECT_TRUE(IsAssignmentOperator(op)) << op;
  // The whole text must match: "<<" is only the beginning of "<<=", "=+" has its characters
  // reversed, and comparisons such as "==" and "<=" do not assign.
  for (const char* op : {"", "+", "==", "=+", "<<", "<=", "!="}) EXPECT_FALSE(IsAssignmentOperator(op)) << op;
}

TEST(ToolBoxScan, ClosingQuoteAndMatchingParen) {
  // The position passed is that of the opening quote and the result that of the closing one, both
  // 1-based. The quotes stand at 1, 4 and 6 here, and the backslash at 3 rules out the one at 4.
  EXPECT_EQ(FindClosingQuote("'a\\'b'", 1), 6);  // the escaped quote does not close
  EXPECT_EQ(FindClosingQuote("'a\\\\'", 1), 5);  // a doubled backslash escapes nothing
  // Only the kind of quote that opened the text closes it, so the double quote at 3 is passed
  // over.
  EXPECT_EQ(FindClosingQuote("'a\"b'", 1), 5);
  EXPECT_EQ(FindClosingQuote("\"abc", 1), 5);  // unterminated: length + 1
  EXPECT_EQ(FindClosingQuote("x 'y' z", 3), 5);
  EXPECT_EQ(FindMatchingParen("(a(b)c)", 1), 7);
  EXPECT_EQ(FindMatchingParen("(a(b)c)", 3), 5);
  EXPECT_EQ(FindMatchingParen("(a')'b)", 1), 7);  // a parenthesis in quotes does not count
  // Only a result beyond the last character is required, so callers should compare with the length
  // and not expect one exact value.
  EXPECT_GT(FindMatchingParen("(ab", 1), 3);       // unbalanced: past the end
}

// The scanners return the next field without its surrounding blanks and move pos past the
// delimiter. In "  a , b" the comma is at 5, so pos becomes 6. The last field leaves pos at 8, one
// past the end, and a further call then yields an empty field.
TEST(ToolBoxScan, Fields) {
  int pos = 1;
  EXPECT_EQ(NextField("  a , b", pos, ","), "a");
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(NextField("  a , b", pos, ","), "b");
  EXPECT_EQ(pos, 8);
  EXPECT_EQ(NextField("  a , b", pos, ","), "");

  pos = 1;
  EXPECT_EQ(NextFieldSkippingParens("f(a,b),c", pos, ","), "f(a,b)");
  EXPECT_EQ(pos, 8);
  EXPECT_EQ(NextFieldSkippingParens("f(a,b),c", pos, ","), "c");
  pos = 1;
  // The plain scanner knows nothing of parentheses and cuts at the first comma, unlike
  // NextFieldSkippingParens on the same text above.
  EXPECT_EQ(NextField("f(a,b),c", pos, ","), "f(a");
  pos = 1;
  EXPECT_EQ(NextFieldSkippingParens("f(a,b", pos, ","), "f(a,b");  // unbalanced

  pos = 1;
  EXPECT_EQ(NextFieldSkippingQuotes("'a,b' , c", pos, ","), "'a,b'");
  EXPECT_EQ(NextFieldSkippingQuotes("'a,b' , c", pos, ","), "c");
  pos = 1;
  EXPECT_EQ(NextField("name=value", pos, "="), "name");
  EXPECT_EQ(NextField("name=value", pos, "="), "value");

  pos = 1;
  // A field is cut to 200 characters.
  EXPECT_EQ(NextField(std::string(250, 'x'), pos, ",").size(), 200u);
}

// The split is at the first comma. Cutting the first piece does not shift the second: "abcdef,g"
// with a limit of 3 gives "abc" and still "g". The rest loses its leading spaces before its own
// limit applies, so "a, b, c" with 3 gives "b, " and keeps the trailing blank.
TEST(ToolBoxScan, SplitFirstOperand) {
  const struct {
    const char* text;
    int maxFirst, maxRest;
    const char* first;
    const char* rest;
  } cases[] = {
      {"0x20,  w", 200, 200, "0x20", "w"},
      {"abc", 200, 200, "abc", ""},
      {"abcdef,g", 3, 200, "abc", "g"},
      {"a, b, c", 200, 3, "a", "b, "},
      {" x ,y ", 200, 200, "x", "y "},
      {"\tx\t, \ty", 200, 200, "x", "\ty"},  // tabs are trimmed from the first piece only
      {"", 200, 200, "", ""},
      {",", 200, 200, "", ""},
      {"[ 5 ] , a", 200, 200, "[ 5 ]", "a"},
  };
  for (const auto& c : cases) {
    // The copying split and the split into views give the same pieces.
    std::string first, rest;
    SplitFirstOperand(c.text, c.maxFirst, c.maxRest, first, rest);
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
    std::string_view firstView, restView;
    // The type of the output arguments selects this overload. Its views point into the text passed
    // in, which must outlive them; here that is a string literal.
    SplitFirstOperand(std::string_view(c.text), c.maxFirst, c.maxRest, firstView, restView);
    EXPECT_EQ(firstView, c.first) << c.text;
    EXPECT_EQ(restView, c.rest) << c.text;
  }
}

// RangeMask gives the smallest number of the form 2^n - 1 that is not below hi, and at least 1, so
// 256 gives 511 and -5 gives 1. An out-of-range value is reduced with that mask: 300 & 255 = 44,
// and -129 & 127 = 127. A value in range is left as it is, even when negative.
TEST(ToolBoxRange, MaskAndInRange) {
  const struct {
    int32_t hi, mask;
  } masks[] = {{255, 255}, {256, 511}, {0, 1}, {1, 1}, {-5, 1}, {2, 3}, {0x3FFF, 0x3FFF},
               {0x40000001, 0x7FFFFFFF}, {0x7FFFFFFF, 0x7FFFFFFF}};
  for (const auto& m : masks) EXPECT_EQ(RangeMask(m.hi), m.mask) << m.hi;

  const struct {
    int32_t value, lo, hi;
    bool ok;
    int32_t after;
  } cases[] = {{300, 0, 255, false, 44},   {-1, 0, 255, false, 255}, {5, 0, 255, true, 5},
               {-128, -128, 127, true, -128}, {-129, -128, 127, false, 127}, {128, -128, 127, false, 0}};
  for (const auto& c : cases) {
    int32_t v = c.value;
    EXPECT_EQ(InRangeOrMask(v, c.lo, c.hi), c.ok) << c.value;
    EXPECT_EQ(v, c.after) << c.value;
  }
}

// The error, warning and message variants reduce the value in the same way and differ in the
// diagnostic: 126, 202 and 302. Error 126 prints the value and both limits in the current radix,
// which is why its text is checked for three of them.
TEST(ToolBoxRange, ChecksReportTheirDiagnostic) {
  const struct {
    uint8_t radix;
    const char* text;
  } errors[] = {
      {1, "Argument out of range (01FF not between 0000 and 00FF)"},
      {0, "Argument out of range (511 not between 0 and 255)"},
      {2, "Argument out of range (00777 not between 00000 and 00377)"},
  };
  for (const auto& c : errors) {
    Pass2 p;
    p.a.target.Radix = c.radix;
    int32_t v = 0x1FF;
    CheckRangeError(p.a, v, 0, 0xFF);
    EXPECT_EQ(v, 0xFF);
    EXPECT_EQ(p.fe.Numbers(), std::vector<int>{126});
    EXPECT_EQ(p.Texts(), std::vector<std::string>{c.text});
  }

  Pass2 p;
  int32_t v = 0x1FF;
  CheckRangeWarning(p.a, v, 0, 0xFF);
  EXPECT_EQ(v, 0xFF);
  // 0x85 & 0x7F = 0x05: the bank bit is removed from the address and the message tells the user
  // so.
  v = 0x85;
  CheckRangeMessage(p.a, v, 0, 0x7F);
  EXPECT_EQ(v, 0x05);
  v = 0x10;
  CheckRangeError(p.a, v, 0, 0x7F);  // in range: silent
  EXPECT_EQ(v, 0x10);
  // The one front end has collected the diagnostics of all the calls above, in call order; the
  // in-range call added none.
  EXPECT_EQ(p.fe.Numbers(), (std::vector<int>{202, 302}));
  EXPECT_EQ(p.Texts(), (std::vector<std::string>{
                           "Argument out of range.  Least significant bits used.",
                           "Register in operand not in bank 0.  Ensure that bank bits are correct."}));
}

TEST(ToolBoxKeywords, OnOff) {
  Pass2 p;
  EXPECT_TRUE(ParseOnOff(p.a, "ON"));
  EXPECT_FALSE(ParseOnOff(p.a, "OFF"));
  EXPECT_TRUE(p.fe.diagnostics.empty());
  // A word that is neither keyword still yields true, along with the error.
  EXPECT_TRUE(ParseOnOff(p.a, "on"));  // exact comparison
  EXPECT_EQ(p.fe.Numbers(), std::vector<int>{129});
  EXPECT_EQ(p.Texts(), std::vector<std::string>{"Expected (\"ON\" or \"OFF\", got \"on\")"});
}

TEST(ToolBoxKeywords, Radix) {
  const struct {
    const char* text;
    bool ok;
    uint8_t radix;
  } cases[] = {{"D", true, 0},    {"dec", true, 0},   {"Decimal", true, 0},  {"H", true, 1},
               {"HEX", true, 1},  {"hexadecimal", true, 1}, {"o", true, 2}, {"OCT", true, 2},
               {"OCTAL", true, 2}, {"B", false, 7},   {"DE", false, 7},      {"", false, 7}};
  for (const auto& c : cases) {
    Assembly a;
    // 7 is a value no keyword produces, so finding it afterwards proves that a refused word left
    // the radix alone. Keywords match in either case but only in the listed spellings: "D" and
    // "dec" are accepted, "DE" is not.
    a.target.Radix = 7;
    EXPECT_EQ(ParseRadix(a, c.text), c.ok) << c.text;
    EXPECT_EQ(a.target.Radix, c.radix) << c.text;
  }
}

// Unlike the radix keywords, these must be in upper case: "inhx32" is refused. "INTEL" and
// "INHX8M" give the same code, and a refused word leaves the 77 set before the call.
TEST(ToolBoxKeywords, HexFormat) {
  const struct {
    const char* text;
    bool ok;
    uint8_t code;
  } cases[] = {{"INTEL", true, 2}, {"INHX16", true, 5}, {"INHX8M", true, 2}, {"INHX32", true, 1},
               {"INHX8S", true, 3}, {"ASCII", true, 9}, {"S1", true, 6},     {"inhx32", false, 77},
               {"INHX", false, 77}, {"", false, 77}};
  for (const auto& c : cases) {
    uint8_t format = 77;
    EXPECT_EQ(ParseHexFormat(c.text, format), c.ok) << c.text;
    EXPECT_EQ(format, c.code) << c.text;
  }
}

// Slash, backslash and colon all end the directory part. The base stops at the first dot of the
// name while the extension starts at the last, so "a.b.asm" gives "a" and ".asm" and the ".b" is
// in neither. Joining the three parts therefore does not always rebuild the path.
TEST(ToolBoxPaths, SplitPath) {
  const struct {
    const char* path;
    const char* dir;
    const char* base;
    const char* ext;
  } cases[] = {
      {"C:\\W\\a.b.asm", "C:\\W\\", "a", ".asm"},
      {"/tmp/x/prog.asm", "/tmp/x/", "prog", ".asm"},
      {"src\\lib/io.inc", "src\\lib/", "io", ".inc"},
      {"prog", "", "prog", ""},
      {"dir.d/file", "dir.d/", "file", ""},
      {"a:b.c", "a:", "b", ".c"},
      {"noext.", "", "noext", "."},
      {"", "", "", ""},
      {"/only/dir/", "/only/dir/", "", ""},
  };
  for (const auto& c : cases) {
    // Starting from "?" shows that each part is overwritten even when it comes out empty.
    std::string dir = "?", base = "?", ext = "?";
    SplitPath(c.path, dir, base, ext);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(base, c.base) << c.path;
    EXPECT_EQ(ext, c.ext) << c.path;
  }
  EXPECT_TRUE(LacksExtension("prog"));
  EXPECT_TRUE(LacksExtension("dir.d/prog"));
  // A lone dot at the end counts as an extension, while a dot in a directory name, as in the check
  // above, does not.
  EXPECT_FALSE(LacksExtension("prog."));
  EXPECT_FALSE(LacksExtension("prog.asm"));
}

// A directory holding inc/io.inc, made anew for each test. The current directory is not changed,
// so the tests use full paths.
class ToolBoxFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("korax-toolbox");
    ASSERT_FALSE(dir_.empty());
    std::filesystem::create_directory(dir_ / "inc");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test looks for it.
    std::ofstream(dir_ / "inc" / "io.inc") << "x\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ToolBoxFiles, SearchPathTriesEachDirectory) {
  const std::string inc = (dir_ / "inc").string();
  std::string name = "io.inc";
  // Neither the directory that does not exist nor the empty entry between the two semicolons ends
  // the search. On success the name is replaced by the full path found.
  EXPECT_TRUE(SearchPath("/nonexistent-korax;;" + inc, name, 255));
  EXPECT_EQ(name, inc + "/io.inc");

  name = "io.inc";
  EXPECT_TRUE(SearchPath(inc + "/", name, 255));  // no second separator
  EXPECT_EQ(name, inc + "/io.inc");

  name = "io.inc";
  // The last argument limits the length of the resulting name. The search still succeeds, although
  // the cut path no longer names the file.
  EXPECT_TRUE(SearchPath(inc, name, 10));
  EXPECT_EQ(name, (inc + "/io.inc").substr(0, 10));

  name = "missing.inc";
  EXPECT_FALSE(SearchPath(inc, name, 255));
  EXPECT_EQ(name, "missing.inc");

  name = (dir_ / "inc" / "io.inc").string();  // exists as given: unchanged
  EXPECT_TRUE(SearchPath("/nonexistent-korax", name, 255));
  EXPECT_EQ(name, (dir_ / "inc" / "io.inc").string());
}

TEST_F(ToolBoxFiles, OpenFailuresReportAndAbort) {
  Pass2 p;
  const std::string missing = (dir_ / "none.asm").string();
  TextReader reader;
  EXPECT_FALSE(OpenTextFile(p.a, reader, missing, "source file"));
  TextWriter writer;
  // The parent directory is missing, so even a writer, which could create a file, must fail.
  const std::string bad = (dir_ / "no-dir" / "x.lst").string();
  EXPECT_FALSE(OpenTextFile(p.a, writer, bad, "listing file"));
  DataFile data;
  EXPECT_FALSE(OpenDataFile(p.a, data, missing, "code file", 512, false));
  EXPECT_EQ(p.fe.Numbers(), (std::vector<int>{105, 105, 105}));
  EXPECT_EQ(p.Texts(), (std::vector<std::string>{"Cannot open file (source file \"" + missing + "\")",
                                                 "Cannot open file (listing file \"" + bad + "\")",
                                                 "Cannot open file (code file \"" + missing + "\")"}));
  // A failed open reports error 105 and returns false but does not stop the assembly. It is
  // ReportOpenFailure that sets Aborted and shows the box.
  EXPECT_FALSE(p.a.Aborted);

  ReportOpenFailure(p.a, "x.lst", "list file");
  EXPECT_TRUE(p.a.Aborted);
  EXPECT_EQ(p.fe.errorBoxes, std::vector<std::string>{"Couldn't open list file \"x.lst\"."});

  // The last argument true creates the file, so this succeeds for a name that does not exist yet;
  // with false, as above, a missing file is a failure.
  EXPECT_TRUE(OpenDataFile(p.a, data, (dir_ / "out.cod").string(), "code file", 512, true));
  EXPECT_TRUE(OpenTextFile(p.a, reader, (dir_ / "inc" / "io.inc").string(), "source file"));
}

TEST(ToolBoxMisc, StampsAndSectionNames) {
  RecordingFrontEnd fe;
  Assembly a(&fe);
  test::SetStartTime(a, 1999, 3, 5, 14, 35);
  EXPECT_EQ(TodayStamp(a.startTime), "05Mar99");
  // The time is hour * 100 + minute: 14 * 100 + 35 = 1435, and seven minutes past midnight is just
  // 7.
  EXPECT_EQ(TimeOfDayNumber(a.startTime), 1435);
  test::SetStartTime(a, 2000, 12, 21, 0, 7);
  EXPECT_EQ(TodayStamp(a.startTime), "21Dec00");
  EXPECT_EQ(TimeOfDayNumber(a.startTime), 7);

  // Each call uses up a number, so the order of these calls matters and the counter ends at 2.
  EXPECT_EQ(NextOrgSectionName(a), ".org_0");
  EXPECT_EQ(NextOrgSectionName(a), ".org_1");
  EXPECT_EQ(a.obj.OrgSectionCounter, 2);

  const std::string cwd = CurrentDirectory();
  ASSERT_FALSE(cwd.empty());
  EXPECT_EQ(cwd.back(), '/');

  ShowWarningBox(a, "careful");
  ShowErrorBox(a, "broken");
  EXPECT_EQ(fe.warningBoxes, std::vector<std::string>{"careful"});
  EXPECT_EQ(fe.errorBoxes, std::vector<std::string>{"broken"});
}

TEST(ToolBoxMisc, MinMax) {
  EXPECT_EQ(Max(-3, 2), 2);
  EXPECT_EQ(Min(-3, 2), -3);
  EXPECT_EQ(Min3(4, -1, 2), -1);
}

// The include and Key indexes: every name added is found again, through the growth of the
// slots and among names of one hash; a name never added, or one that differs only in case
// or length, is not.
TEST(SourceNameIndex, FindsEachNameAddedAndNoOther) {
  struct Entry {
    std::string_view Name;
  };
  for (const bool oneHash : {false, true}) {
    SCOPED_TRACE(oneHash ? "every name of one hash" : "names of their own hashes");
    // In the second round each name gets the hash 7, so all 300 collide and only the comparison of
    // the names themselves can tell them apart.
    const auto hashOf = [&](std::string_view name) { return oneHash ? 7u : HashSourceName(name); };
    std::vector<std::string> names;
    // The list is completed before views of its strings are taken. Growing it later could move the
    // strings and leave the views in the entries dangling.
    for (int i = 0; i < 300; ++i) names.push_back("inc/i" + std::to_string(i) + ".inc");
    // Sized once and never grown, because the index is given the addresses of these elements.
    std::vector<Entry> entries(names.size());
    TNameIndex<Entry, &Entry::Name> index;
    for (size_t i = 0; i < names.size(); ++i) {
      // Looking up each name before adding it shows that none of the names already present is
      // mistaken for it.
      EXPECT_EQ(index.Find(names[i], hashOf(names[i])), nullptr) << names[i];
      entries[i].Name = names[i];
      index.Add(&entries[i], hashOf(names[i]));
    }
    // Repeated once everything is in, so that names added early are also found after the slots
    // have grown.
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(index.Find(names[i], hashOf(names[i])), &entries[i]);
    // An assertion that ends the test, since the next loop would read past the end if entries were
    // missing.
    ASSERT_EQ(index.Entries().size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(index.Entries()[i], &entries[i]);  // in the order added
    // Near misses: another case, one character short, the number after the last one added, and the
    // empty name.
    for (const std::string_view missing : {"INC/I1.INC", "inc/i1.in", "inc/i300.inc", ""})
      EXPECT_EQ(index.Find(missing, hashOf(missing)), nullptr) << missing;
    index.Clear();
    EXPECT_EQ(index.Find(names[0], hashOf(names[0])), nullptr);
  }
}

}  // namespace
}  // namespace korax
