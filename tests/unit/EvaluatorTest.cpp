// The expression evaluator: one table of operand texts with their values and diagnostics.
#include "symbols/Evaluator.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "symbols/Symbols.h"

namespace korax {
namespace {

constexpr uint8_t D = kRadixDecimal, H = kRadixHex, O = kRadixOctal;

struct Case {
  const char* text;
  uint8_t radix;
  int32_t value;
  std::vector<int> diagnostics;
};

// Symbols of the fixture: CONST EQU 0x1234, lab at address 0x10, MAC a macro (value 1),
// VAR a variable 7. The location counter is 0x20 on a word-addressed core.
const Case kCases[] = {
    // Empty text.
    {"", H, 0, {}},
    // Numbers in every notation and radix.
    {"10", D, 10, {}},
    {"10", H, 16, {}},
    {"10", O, 8, {}},
    {"8", O, 0, {107}},
    {"0x1F", D, 31, {}},
    {"0X1f", O, 31, {}},
    {"1x10", D, 16, {}},
    {"1x10", H, 16, {}},
    {"0FFh", D, 255, {}},
    {"12h", O, 18, {}},
    {"17o", D, 15, {}},
    {"17q", H, 15, {}},
    {"101b", D, 5, {}},
    {"101b", H, 0x101B, {}},
    {"12d", D, 12, {}},
    {"12D", O, 12, {}},
    {"12D", H, 0x12D, {}},
    {"1B", H, 0x1B, {}},
    {"B'0101'", H, 5, {}},
    {"D'10'", H, 10, {}},
    {"H'FF'", D, 255, {}},
    {"h'ff'", D, 255, {}},
    {"O'17'", H, 15, {}},
    {"Q'17'", H, 15, {}},
    {".100", H, 100, {}},
    {".", H, 0, {107}},
    {"\\17", D, 15, {}},
    {"\\", D, 0, {107}},
    {"4294967297", D, 1, {}},
    // A suffix H, O or Q is taken before a last digit B or D.
    {"1Bh", D, 0x1B, {}},
    {"12dh", D, 0x12D, {}},
    {"10b", O, 2, {}},
    {"0x10000 * 0x10000", D, 0, {}},
    // Chains of plus and minus mix the notations: a digit run is a number of the radix
    // only when no letter goes on with it.
    {"0FFh + 1", D, 256, {}},
    {"12 + 12h + 12o - 1x10", D, 12 + 18 + 10 - 16, {}},
    {"1F + 10 - 1", H, 0x1F + 0x10 - 1, {}},
    {"10 + 10", O, 16, {}},
    {"101b + 11 + 1", D, 5 + 11 + 1, {}},
    // Bad digits are reported and skipped; the parse goes on.
    {".1F", H, 1, {107}},
    {"\\19", D, 1, {107}},
    {"B'102'", H, 2, {107}},
    {"H'FF", D, 255, {209}},
    // Character constants and escapes.
    {"'a'", H, 97, {}},
    {"\"a\"", H, 97, {}},
    {"A'a'", H, 97, {}},
    {"'\\n'", H, 10, {}},
    {"'\\N'", H, 10, {}},
    {"'\\101'", H, 65, {}},
    {"'\\x41'", H, 65, {}},
    {"'\\X41'", H, 65, {}},
    {"'\\1234'", H, 83, {}},
    {"'\\t'", H, 9, {}},
    {"a'b'", H, 98, {}},
    {"' '", H, 32, {}},
    {"\"ab\"", H, 97, {124}},
    {"'\\", H, 0, {209, 108}},
    {"'\\zz' + 1", H, 1, {108}},
    {"'AB' + 1", H, 66, {124}},
    {"'\\07'", H, 7, {}},
    {"'\\7'", H, 0, {107}},
    {"'\\''", H, 39, {}},
    {"'\\zz'", H, 0, {108}},
    {"'\xE9'", H, 0xE9, {}},
    {"'AB'", H, 65, {124}},
    {"''", H, 0, {124}},
    {"'a", H, 97, {209}},
    {"'a' + 1", H, 98, {}},
    // The location counter: half the byte counter on a word-addressed core.
    {"$", H, 0x10, {}},
    {"$+1", H, 0x11, {}},
    // Precedence: a new operator is compared with the root only.
    {"1 + 2 * 3 - 4", D, 3, {}},
    {"0 || 2 && 3 == 1", D, 1, {}},
    {"1 << 2 + 3 * 4", D, 1048576, {}},
    {"1 | 0 ^ 1", D, 0, {}},
    {"1 + 2 * (HIGH 0x1234)", D, 37, {}},
    // The term after '*' is the keyword alone; the number then has no operator.
    {"1 + 2 * HIGH 0x1234", D, 0, {128, 112}},
    {"2 * 3 + 4", D, 10, {}},
    {"10 - 4 - 3", D, 3, {}},
    {"(1 + 2) * 3", D, 9, {}},
    {"2 * (3 + 4)", D, 14, {}},
    {"1 + (2) * 3", D, 7, {}},
    {"1 - (2 - 3) * 2", D, 3, {}},
    {"1<<2", D, 4, {}},
    {"4>>1", D, 2, {}},
    {"1 + 1 == 2", D, 1, {}},
    {"1 == 1 + 1", D, 0, {}},
    {"6 & 3", D, 2, {}},
    {"0x0F ^ 0x3C", D, 0x33, {}},
    {"3 & 1 | 4", D, 5, {}},
    // An error inside the term of a tighter operator stops only that term's parse.
    {"1 + 2 * 3'x'", D, 7, {112}},
    {"-5'x'", D, -5, {112}},
    // An unmatched '(' in such a term stops the outer parse too.
    {"1 + 2 * (3", D, 0, {109, 109, 124, 128}},
    // Unary operators apply to one term.
    {"-2 * 3", D, -6, {}},
    {"2 * -5", D, -10, {}},
    {"1 + 2 * -5", D, -9, {}},
    {"- 5", D, 0, {128}},
    {"5 - 3", D, 2, {}},
    {"5 -3", D, 2, {}},
    {"VAR-1", D, 6, {}},
    {"-(2 + 3)", D, -5, {}},
    {"+4", D, 4, {}},
    {"~0", D, -1, {}},
    {"!0", D, 1, {}},
    {"!5", D, 0, {}},
    {"~(1 + 2)", D, -4, {}},
    {"!(2 - 2)", D, 1, {}},
    {"HIGH", H, 0, {128}},
    {"5 ~3", D, 0, {128}},
    {"1 + 2 ~3", D, 0, {112}},
    {"HIGH 0x1234 + 1", D, 0x13, {}},
    {"LOW 0x12FF + 1", D, 0x100, {}},
    {"LOW (0x12FF + 1)", D, 0, {}},
    // Shifts take the count modulo 32, a negative count shifting the other way.
    {"1 << 33", D, 2, {}},
    {"1 << -1", D, 0, {}},
    {"-1 >> 28", D, 15, {}},
    {"1 >> -4", D, 16, {}},
    {"1 << 32", D, 1, {}},
    {"-8 >> 1", D, 2147483644, {}},
    {"-1 >> -4", D, -16, {}},
    {"0x80000000 >> 31", D, 1, {}},
    // Division truncates toward zero; a zero divisor is reported and gives 0.
    {"-7 / 2", D, -3, {}},
    {"-7 % 2", D, -1, {}},
    {"7 % -2", D, 1, {}},
    {"7 / -2", D, -3, {}},
    {"-7 / -2", D, 3, {}},
    {"-7 % -2", D, -1, {}},
    {"10 / 0", D, 0, {114}},
    {"10 % 0", D, 0, {114}},
    // The divisor is evaluated first and the dividend not at all when it is 0.
    {"HIGH 0x10000 / 0", H, 0, {114}},
    // && and || do not evaluate their right operand when the left one decides.
    {"0 && 1 / 0", D, 0, {}},
    {"1 || 1 / 0", D, 1, {}},
    {"1 && 1 / 0", D, 0, {114}},
    {"2 && 3", D, 1, {}},
    {"0 || 0", D, 0, {}},
    // Comparisons are signed.
    {"-1 < 1", D, 1, {}},
    {"0xFFFFFFFF < 1", D, 1, {}},
    {"3 >= 3", D, 1, {}},
    {"2 <= 1", D, 0, {}},
    {"2 > 1", D, 1, {}},
    {"2 == 2", D, 1, {}},
    {"3 != 3", D, 0, {}},
    // Byte selection.
    {"HIGH 0xFFFF", H, 0xFF, {}},
    {"HIGH 0x10000", H, 0, {311}},
    {"HIGH -1", H, 0xFF, {311}},
    {"high 1234", H, 0x12, {}},
    {"PAGE 0x1234", H, 0x12, {}},
    {"BANK 0x10000", H, 0, {311}},
    {"UPPER 0x3FFFF", H, 3, {}},
    {"LOW -1", H, 0xFF, {}},
    {"LOW 0x1234", H, 0x34, {}},
    {"UPPER -1", H, 0xFF, {}},
    // Errors that stop the parse give 0.
    {"5 6", D, 0, {112}},
    {"5 +", D, 0, {128}},
    {"(1 + 2", D, 0, {109, 124}},
    {"1 + 2)", D, 0, {110}},
    {"()", D, 0, {124}},
    {"5 = 3", D, 0, {108}},
    {"(5 6) + 1", D, 0, {112}},
    {"5 (1)", D, 0, {112}},
    {"5 + * 3", D, 0, {128, 128}},  // the open + is reported again after the loop
    {"* 3", D, 0, {128}},
    {"5-", D, 0, {128}},
    // A section operator outside object files; its operand must be a name.
    {"SCNSZ_LOW 9abc", H, 0, {147, 162}},
    // Symbols.
    {"CONST", H, 0x1234, {}},
    {"CONST + lab", H, 0x1244, {}},
    {"nothere", H, 0, {113}},
    {"nothere + 1", H, 1, {113}},
    {"MAC", H, 1, {225}},
};

class EvaluatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a.FirstPass = false;
    DefineSymbol(a, "CONST", skConstant, 0x1234);
    DefineSymbol(a, "lab", skAddress, 0x10);
    DefineSymbol(a, "MAC", skMacro, 1);
    DefineSymbol(a, "VAR", skVariable, 7);
    a.target.LocationCounter = 0x20;
    fe.diagnostics.clear();
  }
  test::RecordingFrontEnd fe;
  Assembly a{&fe};
};

TEST_F(EvaluatorTest, TableOfExpressions) {
  for (const Case& c : kCases) {
    fe.diagnostics.clear();
    a.target.Radix = c.radix;
    EXPECT_EQ(EvaluateExpression(a, c.text).Value, c.value) << "text: " << c.text;
    EXPECT_EQ(fe.Numbers(), c.diagnostics) << "text: " << c.text;
  }
}

// A number, a symbol and a symbol or number plus or minus another are evaluated without a
// tree; each must give what the tree gives the same text inside parentheses, value and
// diagnostics alike, and the forms around them must still reach the tree.
TEST_F(EvaluatorTest, SimpleOperandsAgreeWithTheTree) {
  struct Simple {
    const char* text;
    uint8_t radix;
    int32_t value;
    std::vector<int> diagnostics;
  };
  const Simple cases[] = {
      {"CONST", H, 0x1234, {}},
      {"  lab  ", H, 0x10, {}},
      {"lab+1", H, 0x11, {}},
      {"lab - 0x11", H, -1, {}},
      {"CONST -lab", H, 0x1224, {}},
      {"17 + 3", D, 20, {}},
      {"0FFh-1", D, 254, {}},
      {"10b + 1", O, 3, {}},
      {"8 + 9", O, 0, {107, 107}},
      {"0x7FFFFFFF + 1", D, INT32_MIN, {}},
      {"nothere - 2", H, -2, {113}},
      {"MAC + nothere", H, 1, {225, 113}},
      {"VAR + VAR", D, 14, {}},
      {"low + 1", H, 0, {128, 128}},  // LOW is an operator, whose term "+" is missing its operands
      {"lab + B'11'", H, 0x13, {}},
      {"12G", H, 0, {113, 112}},  // the number, then the undefined name G without an operator
      {"lab +", H, 0, {128}},
      {"lab + 1 + 1", H, 0x12, {}},
      {"lab - 1 - 1", H, 0x0E, {}},  // grouped to the left: (lab - 1) - 1
      {"CONST - lab + 2 - 0x10", H, 0x1216, {}},
      {"lab + nothere + MAC", H, 0x11, {113, 225}},
      {"0x7FFFFFFF + 1 + 0x7FFFFFFF", D, -1, {}},
      {"1+1+1+1+1+1+1+1", D, 8, {}},
      {"1+1+1+1+1+1+1+1-1", D, 7, {}},  // longer chains are left to the tree
      {"lab + 1 + ", H, 0, {128}},
      {"lab + -1", H, 0x0F, {}},
      {"lab * 2", H, 0x20, {}},
      // A name that starts the text and something after it without a blank.
      {"lab-CONST", H, 0x10 - 0x1234, {}},
      {"lab+", H, 0, {128}},
      {"lab)", H, 0, {110}},
      {"high CONST", H, 0x12, {}},  // the first word is an operator, not a name
      {"CONST high", H, 0, {128}},  // an operator keyword after an operand
      {"lab,1", H, 0, {108}},
      {"lab  lab", H, 0, {112}},
      // A name plus or minus a run of digits, in each radix.
      {"lab-2", H, 0x0E, {}},
      {"lab + 10", H, 0x20, {}},
      {"lab+10", D, 26, {}},
      {"lab+10", O, 0x18, {}},
      {"lab+4294967297", D, 0x11, {}},
      {"MAC - 1", H, 0, {225}},
      {"nothere-1", D, -1, {113}},
      {"lab+12 ", D, 28, {}},
      {"lab+1h", D, 0x11, {}},
      // 0x and hex digits, in every radix; the value wraps as in every other notation.
      {"0XaB", O, 0xAB, {}},
      {"0x0000", D, 0, {}},
      {"0xFFFFFFFFF", D, -1, {}},
      {"0x1g", H, 0, {113, 112}},
      {"0x", D, 0, {113, 112}},
  };
  for (const Simple& c : cases) {
    a.target.Radix = c.radix;
    fe.diagnostics.clear();
    const int32_t value = EvaluateExpression(a, c.text).Value;
    const std::vector<int> numbers = fe.Numbers();
    std::vector<std::string> texts;
    for (const auto& d : fe.diagnostics) texts.push_back(d.text);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(numbers, c.diagnostics) << c.text;

    fe.diagnostics.clear();
    const std::string grouped = "(" + std::string(c.text) + ")";
    const int32_t treeValue = EvaluateExpression(a, grouped).Value;
    std::vector<std::string> treeTexts;
    for (const auto& d : fe.diagnostics) treeTexts.push_back(d.text);
    if (c.diagnostics.empty() || c.diagnostics.front() != 128) {  // a group reports a missing term itself
      EXPECT_EQ(treeValue, value) << c.text;
      EXPECT_EQ(treeTexts, texts) << c.text;
    }
  }
}

TEST_F(EvaluatorTest, EveryOperatorKeywordInAnyCase) {
  struct Keyword {
    const char* text;
    int32_t value;
    std::vector<int> diagnostics;
  };
  const Keyword cases[] = {
      {"upper 0x123456", 0x12, {}},    {"High 0x123456", 0x34, {311}}, {"lOW 0x123456", 0x56, {}},
      {"page 0x123456", 0x34, {311}},  {"Bank 0x3456", 0x34, {}},
      {"scnsz_low s", 0, {147}},       {"Scnsz_High s", 0, {147}},      {"SCNSZ_upper s", 0, {147}},
      {"scnend_low s", 0, {147}},      {"scnend_high s", 0, {147}},     {"scnend_upper s", 0, {147}},
      {"scnstart_low s", 0, {147}},    {"scnstart_high s", 0, {147}},   {"scnstart_upper s", 0, {147}},
      // Words of the same lengths and first letters are symbols.
      {"BASE", 0, {113}},              {"HIGHS", 0, {113}},             {"SCNSZ_LOWS", 0, {113}},
      // So are words one character off a keyword, a digit or underscore in a letter's place.
      {"L0W", 0, {113}},               {"HIG_", 0, {113}},              {"bank1", 0, {113}},
      {"UPP3R", 0, {113}},             {"PAGF", 0, {113}},              {"SCNEND_LOX", 0, {113}},
  };
  a.target.Radix = H;
  for (const Keyword& c : cases) {
    fe.diagnostics.clear();
    EXPECT_EQ(EvaluateExpression(a, c.text).Value, c.value) << c.text;
    EXPECT_EQ(fe.Numbers(), c.diagnostics) << c.text;
  }
}

TEST_F(EvaluatorTest, DetailsOfDiagnostics) {
  struct Detail {
    const char* text;
    const char* diagnostic;
  };
  const Detail details[] = {
      {"nothere", "Symbol not previously defined (nothere)"},
      {"'AB'", "Illegal argument (expected single character)"},
      {"5 ` 3", "Illegal character (`)"},
      {"MAC", "Invalid label in operand (MAC)"},
      {"()", "Illegal argument"},
      {".1F", "Illegal digit (F in decimal)"},
      {"5 +", "Missing argument(s)"},
      {"10 / 0", "Divide by zero"},
      {"1 + 2)", "Unmatched )"},
      {"HIGH 0x10000", "Operand of HIGH operator was larger than H'FFFF'."},
      {"'a", "Missing quote"},
      {"SCNEND_HIGH sec", "Instruction/operation not allowed when generating an object file (SCNEND_HIGH)"},
  };
  for (const Detail& d : details) {
    fe.diagnostics.clear();
    EvaluateExpression(a, d.text);
    ASSERT_EQ(fe.diagnostics.size(), 1u) << d.text;
    EXPECT_EQ(fe.diagnostics[0].text, d.diagnostic) << d.text;
  }
}

TEST_F(EvaluatorTest, ByteAddressedCoresTakeTheLocationCounterAsItIs) {
  a.target.AddressesPerWord = 2;
  EXPECT_EQ(EvaluateExpression(a, "$").Value, 0x20);
  a.target.AddressesPerWord = 0;
  EXPECT_EQ(EvaluateExpression(a, "$ + 1").Value, 0x21);
}

TEST_F(EvaluatorTest, PassOneIsSilentAndForwardReferencesCountAsZero) {
  a.FirstPass = true;
  EXPECT_EQ(EvaluateExpression(a, "later + 2").Value, 2);
  EXPECT_EQ(EvaluateExpression(a, "5 / 0").Value, 0);
  EXPECT_TRUE(fe.diagnostics.empty());
}

TEST_F(EvaluatorTest, OverflowingQuotientDoesNotTrap) {
  a.target.Radix = kRadixDecimal;
  EvaluateExpression(a, "-2147483648 / -1");
  EvaluateExpression(a, "-2147483648 % -1");
  EvaluateExpression(a, "0x80000000 * 2 + 0x7FFFFFFF + 1");
  EXPECT_EQ(EvaluateExpression(a, "0x7FFFFFFF + 1").Value, INT32_MIN);
  EXPECT_EQ(EvaluateExpression(a, "-(-2147483648)").Value, INT32_MIN);
  EXPECT_TRUE(fe.diagnostics.empty());
}

TEST_F(EvaluatorTest, SectionOperatorOutsideObjectFilesIsReportedAndNamesAnExternal) {
  EvaluateExpression(a, "SCNSZ_LOW mysec");
  EXPECT_EQ(fe.Numbers(), std::vector<int>{147});
  EXPECT_EQ(SymbolKind(a, ".mysec"), skExternal);
  EXPECT_FALSE(a.expr.SectionOperandContext);
}

// The operand's relocation kind: the caller's, unless a byte-selection or section operator
// stands at the root of the expression; none when the caller allows no relocation.
TEST_F(EvaluatorTest, OperandTakesTheKindOfTheOperatorAtItsRoot) {
  struct KindCase {
    const char* text;
    TRelocationKind requested;
    TRelocationKind kind;
    int32_t value;
  } const cases[] = {
      {"5", rkRegister, rkRegister, 5},
      {"5", rkNone, rkNone, 5},
      {"HIGH 0x1234", rkLowByte, rkHighByte, 0x12},
      {"LOW 0x1234", rkRegister, rkLowByte, 0x34},
      {"UPPER 0x123456", rkDataWord, rkUpperByte, 0x12},
      {"(HIGH 0x1234)", rkRegister, rkHighByte, 0x12},
      {"HIGH 0x1234 + 1", rkRegister, rkRegister, 0x13},  // the root is the sum
      {"1 + HIGH 0x1234", rkRegister, rkRegister, 0x13},
      {"PAGE 0x1234", rkRegister, rkRegister, 0x12},      // PAGE and BANK have no kind
      {"BANK 0x1234", rkGoto, rkGoto, 0x12},
      {"HIGH 0x1234", rkNone, rkNone, 0x12},
      {"SCNSZ_LOW s", rkDataWord, rkSectionSizeLow, 0},
      {"SCNSZ_UPPER s", rkDataWord, rkSectionSizeUpper, 0},
      {"SCNEND_HIGH s", rkLowByte, rkSectionEndHigh, 0},
      {"SCNSTART_LOW s", rkDataWord, rkLowByte, 0},
      {"SCNSTART_HIGH s", rkDataWord, rkHighByte, 0},
      {"SCNSTART_UPPER s", rkDataWord, rkUpperByte, 0},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TOperand op = EvaluateExpression(a, c.text, c.requested);
    EXPECT_EQ(op.Kind, c.kind);
    EXPECT_EQ(op.Value, c.value);
    EXPECT_FALSE(op.Relocatable);  // outside object mode every operand is absolute
    EXPECT_EQ(op.Symbol, -1);
  }
}

TEST_F(EvaluatorTest, MacroLocalLabelHidesTheGlobalOne) {
  DefineSymbol(a, "loop", skAddress, 1);
  a.expansion.MacroDepth = 1;
  SetExpansionId(a, 1, 3);
  DefineSymbol(a, "_3loop", skLocal, 9);
  EXPECT_EQ(EvaluateExpression(a, "loop").Value, 9);
  a.expansion.MacroDepth = 0;
  EXPECT_EQ(EvaluateExpression(a, "loop").Value, 1);

  // While local forms exist, diagnostics name the form that was found, or the name as
  // written (cut to 32 characters) when none was.
  DefineSymbol(a, "_3m", skMacro, 1);
  a.expansion.MacroDepth = 1;
  const std::string longName(40, 'q');
  const struct {
    std::string text;
    const char* diagnostic;
  } details[] = {
      {"m", "Invalid label in operand (_3m)"},
      {"MAC", "Invalid label in operand (MAC)"},
      {"nothere", "Symbol not previously defined (nothere)"},
      {longName, "Symbol not previously defined (qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq)"},
  };
  for (const auto& d : details) {
    fe.diagnostics.clear();
    EvaluateExpression(a, d.text);
    ASSERT_EQ(fe.diagnostics.size(), 1u) << d.text;
    EXPECT_EQ(fe.diagnostics[0].text, d.diagnostic) << d.text;
  }
}

// Many symbols share the slots of the table of the symbols used last: each use finds its
// own symbol, whether the slot holds it, another symbol or nothing, and an undefined name
// is reported each time.
TEST_F(EvaluatorTest, EverySymbolOfALargeTableIsFoundByItsOwnName) {
  constexpr int kSymbols = 2000;
  for (int i = 0; i < kSymbols; ++i) DefineSymbol(a, "S" + std::to_string(i), skConstant, 3 * i + 1);
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < kSymbols; ++k) {
      const int i = (k * 7919) % kSymbols;  // 7919 is prime: every symbol once, scattered
      const std::string name = "S" + std::to_string(i);
      EXPECT_EQ(EvaluateExpression(a, name).Value, 3 * i + 1) << name;
      EXPECT_EQ(EvaluateExpression(a, name + "+2").Value, 3 * i + 3) << name;
    }
  }
  EXPECT_TRUE(fe.diagnostics.empty());
  for (int round = 0; round < 2; ++round) {
    fe.diagnostics.clear();
    EXPECT_EQ(EvaluateExpression(a, "S" + std::to_string(kSymbols)).Value, 0);
    EXPECT_EQ(fe.Numbers(), std::vector<int>{113});
  }
}

TEST(OperatorPrecedence, Levels) {
  struct Level {
    const char* op;
    int32_t precedence;
  };
  const Level levels[] = {{"*", 7},  {"/", 7},  {"%", 7},  {"+", 6},  {"-", 6},  {"<<", 5},
                          {">>", 5}, {"<", 4},  {"<=", 4}, {">", 4},  {">=", 4}, {"==", 4},
                          {"!=", 4}, {"&", 3},  {"^", 2},  {"|", 2},  {"&&", 1}, {"||", 0},
                          {"=", -1}, {"!", -1}, {"", -1},  {"HIGH", -1}};
  for (const Level& l : levels) EXPECT_EQ(OperatorPrecedence(l.op), l.precedence) << l.op;
}

}  // namespace
}  // namespace korax
