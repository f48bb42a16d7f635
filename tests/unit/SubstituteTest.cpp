// Text substitution and macro argument binding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "source/Macros.h"
#include "source/Substitute.h"
#include "symbols/Symbols.h"

namespace korax {
namespace {

struct SubstituteFixture : ::testing::Test {
  test::RecordingFrontEnd ui;
  Assembly a{&ui};
  SubstituteFixture() { test::StartPass2(a); }

  // Makes `macro` the running expansion at depth 1 with the given bound arguments.
  void Expand(TMacro& macro) {
    a.expansion.MacroDepth = 1;
    a.macros.MacroStack[1] = {&macro, 0};
    a.source.SourceKindDepth = 1;
    a.source.SourceKinds[1] = lsMacroExpansion;
  }
};

struct FullModeCase {
  const char* defineName;
  const char* defineParams;
  const char* defineBody;
  const char* text;
  const char* expected;
  std::vector<int> diagnostics;
};

TEST_F(SubstituteFixture, FullModeReplacesWholeWordsOutsideQuotes) {
  const FullModeCase cases[] = {
      {"X", "", "5", "MOVLW X", "MOVLW 5", {}},
      {"X", "", "5", "MOVLW X1", "MOVLW X1", {}},
      {"X", "", "5", "MOVLW AX", "MOVLW AX", {}},
      {"X", "", "5", "DB \"X\", 'X'", "DB \"X\", 'X'", {}},
      {"X", "", "5", "ADDWF X,F", "ADDWF 5,F", {}},
      // Without parentheses the rest of the line is the argument list.
      {"ADD", "a,b", "a+b", "ADD 1,2", "1+2", {}},
      {"ADD", "a,b", "a+b", "MOVLW ADD(3,4)", "MOVLW 3+4", {}},
      // Parameters are replaced one after the other in the changed body.
      {"ADD", "a,b", "a+b", "ADD(b,1)", "1+1", {}},
      {"ADD", "a,b", "a+b", "ADD(1)", "a+b", {128}},
      {"ADD", "a,b", "a+b", "ADD(1,2,3)", "a+b", {127}},
      {"ADD", "a,b", "a+b", "ADD(1,2", "1+2", {109}},
      // A text that names itself stops at the eighth level; each level adds its "+1".
      {"X", "", "X+1", "X", "+1+1+1+1+1+1", {106}},
  };
  for (const FullModeCase& c : cases) {
    SCOPED_TRACE(c.text);
    DiscardDefines(a);
    ui.diagnostics.clear();
    DefineText(a, c.defineName, c.defineParams, c.defineBody, false);
    EXPECT_EQ(SubstituteText(a, c.text, 201, true), c.expected);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
  }
}

// Each case makes its definitions with #DEFINE operand texts, then substitutes one text.
struct DefinedCase {
  std::vector<const char*> defines;
  const char* text;
  const char* expected;
  std::vector<int> diagnostics;
};

void RunDefinedCases(SubstituteFixture& f, const std::vector<DefinedCase>& cases, int limit, bool evaluate) {
  for (const DefinedCase& c : cases) {
    SCOPED_TRACE(c.text);
    DiscardDefines(f.a);
    for (const char* d : c.defines) HandleDefine(f.a, "", d);
    f.ui.diagnostics.clear();
    EXPECT_EQ(SubstituteText(f.a, c.text, limit, evaluate), c.expected);
    EXPECT_EQ(f.ui.Numbers(), c.diagnostics);
  }
}

TEST_F(SubstituteFixture, ArgumentsOfSubstitutionsAreCountedOutsideQuotes) {
  RunDefinedCases(*this,
                  {
                      // A quoted comma belongs to its argument.
                      {{"Q(s) [s]"}, "Q(\"a,b\")", "[\"a,b\"]", {}},
                      {{"P(a,b) a-b"}, "P('x,y',2)", "'x,y'-2", {}},
                      // Parentheses do not group: the inner comma splits.
                      {{"Q(s) [s]"}, "Q((1,2))", "[s]", {127}},
                      {{"Q(s) [s]"}, "Q()", "[s]", {128}},
                      // Arguments are trimmed before they are bound.
                      {{"P(a,b) a-b"}, "P(  1 ,  2  )", "1-2", {}},
                      // The argument list is substituted before it is counted and bound.
                      {{"TWO 1,2", "P(a,b) a-b"}, "P(TWO)", "1-2", {}},
                      // Without parentheses the arguments run to the end of the text.
                      {{"P(a,b) a-b"}, "X P 3 , 4", "X 3-4", {}},
                  },
                  201, true);
}

TEST_F(SubstituteFixture, ParametersAreReplacedAsWholeNamesOnly) {
  RunDefinedCases(*this,
                  {
                      // Not after or before a name character, except before #v( which
                      // then builds a name from the argument.
                      {{"R(a) a+ab+_a+a.b+a#v(1)"}, "R(7)", "7+ab+_a+a.b+71", {}},
                      // A parameter that begins another one leaves the longer name alone.
                      {{"S(a,ab) a*ab"}, "S(1,2)", "1*2", {}},
                      // Replacement is case-sensitive.
                      {{"U(a) a+A"}, "U(3)", "3+A", {}},
                  },
                  201, true);
}

TEST_F(SubstituteFixture, HashVConstructs) {
  RunDefinedCases(*this,
                  {
                      {{}, "reg#V(1+1)", "reg2", {}},
                      {{}, "#v(3)", "3", {}},
                      {{}, "r#v( (1+2)*2 )", "r6", {}},
                      // The expression is substituted before it is evaluated.
                      {{"N 4"}, "r#v(N)", "r4", {}},
                      // The built name is substituted in its turn.
                      {{"cell2 9"}, "cell#v(2)", "9", {}},
                      // Only a #v that ends the word, and only its first occurrence.
                      {{}, "a#vb(1)", "a#vb(1)", {}},
                      {{}, "x#v#v(1)", "x#v#v(1)", {}},
                      {{}, "reg#v (1)", "reg#v (1)", {}},
                  },
                  201, true);
  // #DEFINE lines: substituted inside, not evaluated, and written back in lower case.
  RunDefinedCases(*this, {{{"N 4"}, "X r#V(N)", "X r#v(4)", {}}}, 200, false);
}

TEST_F(SubstituteFixture, ListingCopyKeepsColumns) {
  TMacro m;
  m.Params = {"v", "value"};
  m.Args = {"12345", "5"};
  Expand(m);
  struct Case {
    const char* text;
    int limit;
    const char* expected;
  } cases[] = {
      // A longer argument pushes the rest right; a shorter one keeps it in its column.
      {"A v B ;c", 7, "A 12345 B ;c"},
      {"A value B ;c", 11, "A 5     B ;c"},
      // Statements (no limit) just close up.
      {"A value B", 201, "A 5 B"},
      // Padding only where a blank follows the word.
      {"A value,B", 201 - 1, "A 5,B"},
      // Text from the limit on is not scanned, and follows unchanged.
      {"v v ;v", 3, "12345 v ;v"},
      // A word that starts before the limit is taken whole.
      {"value x", 3, "5     x"},
      // #v is evaluated in the listing copy, and the next word keeps its column.
      {"reg#v(1) x", 11, "reg1     x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SubstituteText(a, c.text, c.limit, true), c.expected);
  }
  EXPECT_TRUE(ui.diagnostics.empty());
}

TEST_F(SubstituteFixture, DefineDirectiveParsing) {
  struct Case {
    const char* operands;
    const char* name;  // nullptr: nothing is defined
    std::vector<std::string> params;
    const char* body;
    uint8_t kind;
    std::vector<int> diagnostics;
  } cases[] = {
      {"X 1", "X", {}, "1", skDefine, {}},
      {"E", "E", {}, "", skDefine, {}},
      {"X   two words", "X", {}, "two words", skDefine, {}},
      {"F(a, b ) a+b", "F", {"a", "b"}, "a+b", skDefineWithParams, {}},
      // The parameter list ends at its first empty name.
      {"F(a,,b) x", "F", {"a"}, "x", skDefineWithParams, {}},
      {"F() x", "F", {}, "x", skDefine, {}},
      // Parameters need a body; a list without ')' runs to the end and leaves none.
      {"F(a)", nullptr, {}, "", 0, {128}},
      {"F(a", nullptr, {}, "", 0, {109, 128}},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 7", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", {}, "7", skDefine, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operands);
    DiscardDefines(a);
    FreeSymbolTable(a);
    ui.diagnostics.clear();
    HandleDefine(a, "", c.operands);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
    if (!c.name) {
      EXPECT_TRUE(a.defines.Table.empty());
      continue;
    }
    const TTextDefine* d = FindDefine(a, c.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Params, c.params);
    EXPECT_EQ(d->Body, c.body);
    EXPECT_EQ(SymbolKind(a, c.name), c.kind);
  }
}

TEST_F(SubstituteFixture, UndefineRemovesTheSymbolToo) {
  DefineText(a, "DEBUG", "", "", true);
  EXPECT_EQ(SymbolKind(a, "DEBUG"), skDefine);
  HandleUndefine(a, "", "DEBUG");
  EXPECT_EQ(FindDefine(a, "DEBUG"), nullptr);
  EXPECT_EQ(SymbolKind(a, "DEBUG"), skUndefined);
  EXPECT_EQ(SubstituteText(a, "MOVLW DEBUG", 201, true), "MOVLW DEBUG");
  // A second definition of a name reports it in the diagnostic's detail.
  DefineText(a, "X", "", "1", true);
  DefineText(a, "X", "", "2", true);
  ASSERT_EQ(ui.diagnostics.size(), 1u);
  EXPECT_EQ(ui.diagnostics[0].number, 115);
  EXPECT_NE(ui.diagnostics[0].text.find("\"X\" or redefining symbol that cannot be redefined"), std::string::npos);
}

TEST_F(SubstituteFixture, SelfCallingSubstitutionsEndWithError106) {
  // Each of these would recurse without end or branch exponentially if every argument
  // list and every level were followed; each ends with error 106 and a bounded report.
  const std::vector<std::vector<const char*>> definitions = {
      {"F(x) F(F(x))"},
      {"F(x) F(x)F(x)F(x)F(x)F(x)F(x)F(x)F(x)F(x)F(x)F(x)F(x)F(x)F(x)F(x)F(x)"},
      {"A B B", "B A A"},
  };
  for (const auto& defs : definitions) {
    SCOPED_TRACE(defs[0]);
    DiscardDefines(a);
    for (const char* d : defs) HandleDefine(a, "", d);
    ui.diagnostics.clear();
    const uint64_t before = a.substitution.CharactersScanned;
    SubstituteText(a, "RETLW F(1) A", 201, true);
    // At most 4096 levels of at most 200 characters each.
    EXPECT_LE(a.substitution.CharactersScanned - before, 4097u * 200u);
    ASSERT_FALSE(ui.diagnostics.empty());
    EXPECT_EQ(ui.diagnostics[0].number, 106);
    EXPECT_LT(ui.diagnostics.size(), 5000u);
  }
  // The next statement starts with fresh bounds.
  ui.diagnostics.clear();
  DiscardDefines(a);
  HandleDefine(a, "", "ADD(a,b) a+b");
  EXPECT_EQ(SubstituteText(a, "ADD(ADD(ADD(1,2),3),4)", 201, true), "1+2+3+4");
  EXPECT_TRUE(ui.diagnostics.empty());
}

// The reader skips substitution for a text that cannot change: each such text must be
// its own substitution, and each text that can change must be asked for one.
TEST_F(SubstituteFixture, TextsThatCannotChangeAreTheirOwnSubstitution) {
  DefineText(a, "X", "", "5", false);
  DefineText(a, "**", "", "*", false);  // a name of operator characters is a piece too
  DefineText(a, "'q'", "", "'r'", false);  // and so is a quoted one
  TMacro macro;
  macro.Params = {"p"};
  macro.Args = {"7"};
  struct Case {
    const char* text;
    bool expanding;
    bool canChange;
  };
  const Case cases[] = {
      {"MOVLW Y", false, false},
      {"MOVLW X", false, true},
      {"MOVLW X1, XX, AX", false, false},
      {"MOVLW 2**3", false, true},
      {"MOVLW 2*3", false, false},
      {"DT 'q'", false, true},
      {"DT \"X\"", false, false},
      {"MOVLW p", false, false},
      {"MOVLW p", true, true},
      {"MOVLW p1", true, false},
      {"reg#v(1)", false, true},
      {"", false, false},
  };
  for (const Case& c : cases) {
    if (c.expanding) Expand(macro);
    else a.expansion.MacroDepth = 0;
    EXPECT_EQ(SubstitutionCanChange(a, c.text), c.canChange) << c.text;
    if (!c.canChange) {
      EXPECT_EQ(SubstituteText(a, c.text, 201, true), c.text);
      EXPECT_EQ(SubstituteText(a, c.text, 200, false), c.text);
    }
  }
  a.expansion.MacroDepth = 0;
  DiscardDefines(a);
  EXPECT_FALSE(SubstitutionCanChange(a, "MOVLW X"));
  EXPECT_TRUE(ui.diagnostics.empty());
}

// A nested level passes over a body found to stay as it is; that finding must follow every
// change of the table and hold only outside an expansion, and the shortcut must still count
// the level toward the depth bound.
TEST_F(SubstituteFixture, ABodyThatStaysIsLookedAtAgainAfterTheTableChanges) {
  DefineText(a, "A", "", "B+1", false);
  EXPECT_EQ(SubstituteText(a, "DW A, A", 201, true), "DW B+1, B+1");
  DefineText(a, "B", "", "2", false);  // now the body of A changes
  EXPECT_EQ(SubstituteText(a, "DW A", 201, true), "DW 2+1");
  UndefineText(a, "B");
  EXPECT_EQ(SubstituteText(a, "DW A", 201, true), "DW B+1");
  DiscardDefines(a);
  DefineText(a, "A", "", "B+1", false);
  DefineText(a, "B", "", "3", false);
  EXPECT_EQ(SubstituteText(a, "DW A", 201, true), "DW 3+1");

  // Inside an expansion the body's parameter names count.
  DiscardDefines(a);
  DefineText(a, "A", "", "p", false);
  EXPECT_EQ(SubstituteText(a, "DW A", 201, true), "DW p");
  TMacro macro;
  macro.Params = {"p"};
  macro.Args = {"7"};
  Expand(macro);
  EXPECT_EQ(SubstituteText(a, "DW A", 201, true), "DW 7");
  a.expansion.MacroDepth = 0;

  // Seven texts, each naming the next, and a last body that stays: the eighth level is
  // refused all the same and the last body is lost.
  DiscardDefines(a);
  const char* chain[][2] = {{"T1", "T2"}, {"T2", "T3"}, {"T3", "T4"}, {"T4", "T5"},
                            {"T5", "T6"}, {"T6", "T7"}, {"T7", "9"}};
  for (auto& link : chain) DefineText(a, link[0], "", link[1], false);
  ui.diagnostics.clear();
  EXPECT_EQ(SubstituteText(a, "DW T2", 201, true), "DW 9");
  EXPECT_TRUE(ui.diagnostics.empty());
  EXPECT_EQ(SubstituteText(a, "DW T1", 201, true), "DW ");
  ASSERT_EQ(ui.diagnostics.size(), 1u);
  EXPECT_EQ(ui.diagnostics[0].number, 106);
}

// The reader hands on where the first piece that may change starts; substituting from there
// gives what substituting the whole text gives, in both modes.
TEST_F(SubstituteFixture, SubstitutingFromTheFirstChangeableSpotGivesTheSameText) {
  DefineText(a, "X", "", "55555", false);
  DefineText(a, "F", "a", "(a)", false);
  const char* texts[] = {"        MOVLW   X", "L1  ADDWF X , F", "  DB 'X', X#v(1)", "Y Z  F(1)  X   Y",
                         "        DW      1,X,3", "                X"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    const size_t from = SubstitutionStart(a, t);
    ASSERT_NE(from, std::string::npos);
    for (int limit : {201, 200, 12}) {
      const bool evaluate = limit == 201;
      EXPECT_EQ(SubstituteText(a, t, limit, evaluate, from), SubstituteText(a, t, limit, evaluate));
    }
  }
  EXPECT_EQ(SubstitutionStart(a, "  MOVLW Y, X"), 11u);
  EXPECT_EQ(SubstitutionStart(a, "  MOVLW Y, 'X'"), std::string::npos);
}

// The reader's usual statement takes a short way: every #DEFINE name in it is a text without
// parameters whose body needs nothing more. It must give what the full levels give, with the
// same counts of work and levels, and decline, recording nothing, whenever it is not sure.
// SubstitutionStart makes that result on its way for a text without '#', and hands it over
// (without the blanks that end it) unless the text is a directive that keeps its names.
TEST_F(SubstituteFixture, TheShortWayAgreesWithTheFullLevels) {
  const std::string longBody(150, 'A');
  for (const std::string& d : {std::string("K 7"), std::string("R 0x20"), std::string("SELF SELF"),
                               std::string("F(a) (a+1)"), std::string("NEST K+1"), std::string("EMPTY"),
                               std::string("'q' 'r'"), std::string("MIDDLE 0123456789ABCDEFGHIJ"),
                               "LONG " + longBody})
    HandleDefine(a, "", d);
  DefineText(a, "TAIL", "", "5  ", false);  // a body ending in blanks
  std::string manyNames = "  DW K";  // 65 names: more than the short way keeps
  for (int i = 1; i < 65; ++i) manyNames += ",K";
  std::string manySevens = "  DW 7";
  for (int i = 1; i < 65; ++i) manySevens += ",7";
  TMacro macro;
  macro.Params = {"p"};
  macro.Args = {"9"};
  struct Case {
    std::string text;
    bool expanding;
    bool shortWay;
    bool handedOver;  // by TakePreparedStatement
    std::string expected;
    std::vector<int> diagnostics;
  };
  const Case cases[] = {
      {"        MOVLW   K", false, true, true, "        MOVLW   7", {}},
      {"        ADDWF   R, W", false, true, true, "        ADDWF   0x20, W", {}},
      {"  DW K,R,K", false, true, true, "  DW 7,0x20,7", {}},
      {"K  DW   R", false, true, true, "7  DW   0x20", {}},
      {"  DW SELF", false, true, true, "  DW SELF", {}},
      {"  DW EMPTY+1", false, true, true, "  DW +1", {}},
      {"  DT 'K', K", false, true, true, "  DT 'K', 7", {}},
      {"  DT 'q'", false, true, true, "  DT 'r'", {}},
      {"  DW K1, KK, R_, K", false, true, true, "  DW K1, KK, R_, 7", {}},
      {"  MOVLW TAIL", false, true, true, "  MOVLW 5  ", {}},
      {"  MOVLW K ", false, true, true, "  MOVLW 7 ", {}},
      {"  MOVLW EMPTY", false, true, true, "  MOVLW ", {}},
      // Runs of every length are copied: before, in and after the replaced names.
      {"    MOVLW   K", false, true, true, "    MOVLW   7", {}},
      {"  DW MIDDLE, K, 1, 2, 3, 4, 5, 6, 7", false, true, true, "  DW 0123456789ABCDEFGHIJ, 7, 1, 2, 3, 4, 5, 6, 7",
       {}},
      // A tab, a NUL and any other byte that is no name's character is a piece of its own;
      // only spaces lie between pieces, and the blanks that end the text go with the handing over.
      {"\tMOVLW\tK", false, true, true, "\tMOVLW\t7", {}},
      {std::string("  DW K") + '\0' + "K", false, true, true, std::string("  DW 7") + '\0' + "7", {}},
      {"  MOVLW K \t ", false, true, true, "  MOVLW 7 \t ", {}},
      {"  DW K+R-K", false, true, true, "  DW 7+0x20-7", {}},
      // A name at the very end of a line of the longest length.
      {"  DW " + std::string(193, '1') + ",K", false, true, true, "  DW " + std::string(193, '1') + ",7", {}},
      // One name whose body makes the result as long as a line may be, and one character more.
      {"  DW " + std::string(44, '1') + ",LONG", false, true, true, "  DW " + std::string(44, '1') + "," + longBody, {}},
      {"  DW " + std::string(45, '1') + ",LONG", false, false, false,
       "  DW " + std::string(45, '1') + "," + std::string(149, 'A'), {148}},
      // A name that is its own body before another name, and a second name with parameters.
      {"  DW SELF, K", false, true, true, "  DW SELF, 7", {}},
      {"  DW K, F(2)", false, false, false, "  DW 7, (2+1)", {}},
      // The directives that keep their names are left to the reader; a longer word is none.
      {"  IFDEF K", false, true, false, "  IFDEF 7", {}},
      {"  ifndef K", false, true, false, "  ifndef 7", {}},
      {"Define K 1", false, true, false, "Define 7 1", {}},
      {"  UNDEFINE K", false, true, false, "  UNDEFINE 7", {}},
      {"  IFDEFS K", false, true, true, "  IFDEFS 7", {}},
      {"  UNDEF K", false, true, true, "  UNDEF 7", {}},
      {"  DEFINE,K", false, true, true, "  DEFINE,7", {}},
      {"\tIFDEF K", false, true, false, "\tIFDEF 7", {}},
      {" \t ifndef K", false, true, false, " \t ifndef 7", {}},
      // Instructions that start with the same letters are handed over.
      {"  INCF K", false, true, true, "  INCF 7", {}},
      {"  decfsz K", false, true, true, "  decfsz 7", {}},
      {"  IORWF K", false, true, true, "  IORWF 7", {}},
      {"  UNPK K", false, true, true, "  UNPK 7", {}},
      {"  )K", false, true, true, "  )7", {}},
      // A '#' outside a #v(...) construct is part of a name.
      {"  DW #K, a#v, K", false, true, false, "  DW #K, a#v, 7", {}},
      // A body that names another text, parameters, '#', an expansion, too many names and
      // a result past the line's length take the full levels.
      {"  MOVLW NEST", false, false, false, "  MOVLW 7+1", {}},
      {"  MOVLW F(2)", false, false, false, "  MOVLW (2+1)", {}},
      {"reg#v(2) K", false, false, false, "reg2 7", {}},
      {"  DW p, K", true, false, false, "  DW 9, 7", {}},
      {manyNames, false, false, false, manySevens, {}},
      {"  DW LONG, LONG", false, false, false, "  DW " + longBody + ", " + std::string(43, 'A'), {148}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.expanding) Expand(macro);
    else a.expansion.MacroDepth = 0;
    ui.diagnostics.clear();
    const std::string_view text = c.text;
    const size_t from = SubstitutionStart(a, text);
    ASSERT_NE(from, std::string::npos);

    uint64_t before = a.substitution.CharactersScanned;
    std::string handed = "stale";
    EXPECT_EQ(TakePreparedStatement(a, text, handed), c.handedOver);
    const uint64_t handedWork = a.substitution.CharactersScanned - before;
    const int32_t handedLevels = a.substitution.LevelsRun;

    before = a.substitution.CharactersScanned;
    std::string quick;
    EXPECT_EQ(SubstituteWholeWords(a, c.text, from, quick), c.shortWay);
    const uint64_t quickWork = a.substitution.CharactersScanned - before;
    const int32_t quickLevels = a.substitution.LevelsRun;
    EXPECT_TRUE(ui.diagnostics.empty());

    const std::string full = SubstituteText(a, c.text, 201, true, from);
    EXPECT_EQ(full, c.expected);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
    const uint64_t fullWork = a.substitution.CharactersScanned - before - quickWork;
    if (c.shortWay) {
      EXPECT_EQ(quick, full);
      EXPECT_EQ(quickWork, fullWork);
      EXPECT_EQ(quickLevels, a.substitution.LevelsRun);
    } else {
      EXPECT_EQ(quickWork, 0u);
    }
    if (c.handedOver) {
      std::string trimmed = full;
      while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
      EXPECT_EQ(handed, trimmed);
      EXPECT_EQ(handedWork, fullWork);
      EXPECT_EQ(handedLevels, a.substitution.LevelsRun);
    } else {
      EXPECT_EQ(handed, "stale");
      EXPECT_EQ(handedWork, 0u);
    }
    // The reader's one call for a file line without '#' hands over what TakePreparedStatement
    // hands over, with the same counts.
    if (c.text.find('#') == std::string::npos) {
      const std::string padded = c.text + std::string(16, '\0');  // as a file's line is followed
      std::string read = "stale";
      bool taken = !c.handedOver;
      before = a.substitution.CharactersScanned;
      EXPECT_EQ(SubstituteReadStatement(a, std::string_view(padded.data(), c.text.size()), read, taken), from);
      EXPECT_EQ(taken, c.handedOver);
      if (c.handedOver) {
        EXPECT_EQ(read, handed);
        EXPECT_EQ(a.substitution.CharactersScanned - before, fullWork);
        EXPECT_EQ(a.substitution.LevelsRun, handedLevels);
      } else {
        EXPECT_EQ(read, "stale");
        EXPECT_EQ(a.substitution.CharactersScanned, before);
      }
    }
    // The reader's call takes whichever way applies and gives the same text, also from the
    // result SubstitutionStart made.
    for (bool again : {false, true}) {
      if (again) SubstitutionStart(a, text);
      std::string statement = c.text;
      before = a.substitution.CharactersScanned;
      SubstituteStatement(a, statement, 201, true, from);
      EXPECT_EQ(statement, c.expected);
      EXPECT_EQ(a.substitution.CharactersScanned - before, fullWork);
    }
  }
  a.expansion.MacroDepth = 0;
}

// What SubstitutionStart makes is for its text and the table as they were: a change of the
// table, another text looked at since, or another text in the same place takes the full way.
TEST_F(SubstituteFixture, APreparedResultHoldsOnlyForItsTextAndTable) {
  DefineText(a, "K", "", "7", false);
  const std::string text = "  MOVLW K";
  std::string statement;

  SubstitutionStart(a, text);
  DefineText(a, "L", "", "8", false);
  EXPECT_FALSE(TakePreparedStatement(a, text, statement));
  UndefineText(a, "K");
  DefineText(a, "K", "", "9", false);
  statement = text;
  SubstituteStatement(a, statement, 201, true, 0);
  EXPECT_EQ(statement, "  MOVLW 9");

  SubstitutionStart(a, text);
  SubstitutionStart(a, "  MOVLW #v(1)");
  EXPECT_FALSE(TakePreparedStatement(a, text, statement));
  SubstitutionStart(a, text);
  SubstitutionStart(a, "  MOVLW L");
  EXPECT_FALSE(TakePreparedStatement(a, text, statement));
  // The same text elsewhere is not the view SubstitutionStart was given; SubstituteStatement
  // takes the result all the same, as the text is the same.
  const std::string copy = text;
  SubstitutionStart(a, text);
  EXPECT_FALSE(TakePreparedStatement(a, copy, statement));
  statement = copy;
  SubstituteStatement(a, statement, 201, true, 0);
  EXPECT_EQ(statement, "  MOVLW 9");
  // Another statement of the same length in the same string.
  statement = "  MOVLW K";
  SubstitutionStart(a, statement);
  statement = "  MOVLW L";
  SubstituteStatement(a, statement, 201, true, 0);
  EXPECT_EQ(statement, "  MOVLW 8");
  EXPECT_TRUE(ui.diagnostics.empty());
}

// The reader's one call hands nothing over while a macro is being defined (its lines are kept
// as they are) or for a directive that keeps its names; SubstituteStatement of the same
// text still takes the result. With no #DEFINE it finds nothing to change.
TEST_F(SubstituteFixture, TheReadersCallHandsOverOnlyWhatTheReaderTakes) {
  const std::string text = "  MOVLW K";
  // A file's line is followed by bytes that may be read.
  const auto read = [&](const std::string& t, std::string& statement, bool& taken) {
    const std::string padded = t + std::string(16, ';');
    return SubstituteReadStatement(a, std::string_view(padded.data(), t.size()), statement, taken);
  };
  std::string statement = "stale";
  bool taken = true;
  EXPECT_EQ(read(text, statement, taken), std::string::npos);
  EXPECT_FALSE(taken);
  DefineText(a, "K", "", "7", false);
  for (const std::string& t : {text, std::string("  IFDEF K")}) {
    SCOPED_TRACE(t);
    a.macros.DefiningMacro = t == text;
    taken = true;
    EXPECT_EQ(read(t, statement, taken), 8u);
    EXPECT_FALSE(taken);
    EXPECT_EQ(statement, "stale");
    std::string again = t;
    SubstituteStatement(a, again, 201, true, 8);
    EXPECT_EQ(again, t.substr(0, 8) + "7");
  }
  a.macros.DefiningMacro = false;
  EXPECT_EQ(read(text, statement, taken), 8u);
  EXPECT_TRUE(taken);
  EXPECT_EQ(statement, "  MOVLW 7");
  EXPECT_TRUE(ui.diagnostics.empty());
}

// A result made for TakePreparedStatement keeps no copy of its text unless that declines it:
// SubstituteStatement then takes it for that text only, never for an older text of the same
// length whose copy is still kept.
TEST_F(SubstituteFixture, AResultMadeForTheReaderHoldsOnlyWhereItsTextIsKept) {
  DefineText(a, "K", "", "7", false);
  DefineText(a, "L", "", "8", false);
  struct Case {
    std::string older;      // looked at first, its text kept
    std::string text;       // looked at for TakePreparedStatement
    bool offered;           // whether the reader's call is made
    bool taken;             // what it answers
    std::string statement;  // substituted next
    std::string expected;
  };
  const Case cases[] = {
      // Not taken: the older text's copy must not stand for the newer result.
      {"  MOVLW K", "  MOVLW L", false, false, "  MOVLW K", "  MOVLW 7"},
      {"  MOVLW K", "  MOVLW L", false, false, "  MOVLW L", "  MOVLW 8"},
      // Declined by the reader's call: the text is kept and the result still holds.
      {"  MOVLW K", "  IFDEF L", true, false, "  IFDEF L", "  IFDEF 8"},
      {"  IFDEF K", "  IFDEF L", true, false, "  IFDEF K", "  IFDEF 7"},
      // Taken: the statement after it of the same length has its own substitution.
      {"  MOVLW L", "  MOVLW K", true, true, "  MOVLW L", "  MOVLW 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.statement);
    SubstitutionStart(a, c.older);
    const std::string text = c.text;
    ASSERT_NE(SubstitutionStart(a, text, true), std::string::npos);
    std::string handed = "stale";
    if (c.offered) {
      EXPECT_EQ(TakePreparedStatement(a, text, handed), c.taken);
      EXPECT_EQ(handed, c.taken ? "  MOVLW 7" : "stale");
    }
    std::string statement = c.statement;
    SubstituteStatement(a, statement, 201, true, 0);
    EXPECT_EQ(statement, c.expected);
  }
  EXPECT_TRUE(ui.diagnostics.empty());
}

// Names of every length up to past the cut at 32 characters, differing only in their last
// character or only in their length, are each found with their own body, also by the
// statement scan; a word longer than 32 characters names the text of its first 32.
TEST_F(SubstituteFixture, NamesOfEveryLengthAreFoundByTheirWholeText) {
  for (size_t n = 1; n <= 32; ++n) {
    DefineText(a, std::string(n, 'Q'), "", "q" + std::to_string(n), false);
    DefineText(a, std::string(n - 1, 'Q') + "Z", "", "z" + std::to_string(n), false);
  }
  for (size_t n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    const size_t cut = n < 32 ? n : 32;
    const TTextDefine* q = FindDefine(a, std::string(n, 'Q'));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Body, "q" + std::to_string(cut));
    std::string statement = "  DW " + std::string(n, 'Q');
    const std::string padded = statement + std::string(16, '\0');  // as a file's line is followed
    std::string read;
    bool taken = false;
    EXPECT_EQ(SubstituteReadStatement(a, std::string_view(padded.data(), statement.size()), read, taken), 5u);
    EXPECT_TRUE(taken);
    EXPECT_EQ(read, "  DW q" + std::to_string(cut));
    SubstitutionStart(a, statement);
    SubstituteStatement(a, statement, 201, true, 0);
    EXPECT_EQ(statement, "  DW q" + std::to_string(cut));
    if (n <= 32) {
      const TTextDefine* z = FindDefine(a, std::string(n - 1, 'Q') + "Z");
      ASSERT_NE(z, nullptr);
      EXPECT_EQ(z->Body, "z" + std::to_string(n));
    }
  }
  EXPECT_EQ(FindDefine(a, "QQQQQQQQZ1"), nullptr);
  EXPECT_TRUE(ui.diagnostics.empty());
}

// The table grows while texts are entered and closes the gaps #UNDEFINE leaves: every text
// entered and not removed is found with its own body, and no removed one is.
TEST_F(SubstituteFixture, TextsAreFoundAfterTheTableGrowsAndAfterRemovals) {
  auto name = [](int i) { return "N" + std::to_string(i); };
  for (int i = 0; i < 300; ++i) DefineText(a, name(i), "", std::to_string(i * 7), false);
  for (int i = 0; i < 300; i += 3) UndefineText(a, name(i));
  for (int i = 0; i < 300; ++i) {
    const TTextDefine* d = FindDefine(a, name(i));
    if (i % 3 == 0) {
      EXPECT_EQ(d, nullptr) << name(i);
    } else {
      ASSERT_NE(d, nullptr) << name(i);
      EXPECT_EQ(d->Body, std::to_string(i * 7));
    }
  }
  for (int i = 0; i < 300; i += 3) DefineText(a, name(i), "", "x", false);
  for (int i = 0; i < 300; ++i) {
    const TTextDefine* d = FindDefine(a, name(i));
    ASSERT_NE(d, nullptr) << name(i);
    EXPECT_EQ(d->Body, i % 3 == 0 ? std::string("x") : std::to_string(i * 7));
  }
  EXPECT_TRUE(ui.diagnostics.empty());
}

// The statement's scan passes over a word only when no name has both its first byte and its
// length: names sharing one of them with a word, and pairs whose last name goes while names
// of the same first byte or length stay, are each found or passed over as the table stands.
TEST_F(SubstituteFixture, TheStatementScanTellsNamesByFirstByteAndLength) {
  struct Step {
    const char* undefine;  // nullptr: none
    const char* define;    // name=body, nullptr: none
    const char* expected;
  };
  const std::string text = "  DW AB,ABC,XY,AY,XYZ,A";
  const Step steps[] = {
      {nullptr, "AB=1", "  DW 1,ABC,XY,AY,XYZ,A"},
      {nullptr, "ABC=2", "  DW 1,2,XY,AY,XYZ,A"},
      {nullptr, "XY=3", "  DW 1,2,3,AY,XYZ,A"},
      {"AB", nullptr, "  DW AB,2,3,AY,XYZ,A"},
      {nullptr, "AY=4", "  DW AB,2,3,4,XYZ,A"},
      {"XY", nullptr, "  DW AB,2,XY,4,XYZ,A"},
      {"AY", "AB=5", "  DW 5,2,XY,AY,XYZ,A"},
      {"ABC", "A=6", "  DW 5,ABC,XY,AY,XYZ,6"},
      // Two names of the same first byte and length: the one left is still found.
      {nullptr, "AY=7", "  DW 5,ABC,XY,7,XYZ,6"},
      {"AB", nullptr, "  DW AB,ABC,XY,7,XYZ,6"},
      {"AY", "XYZ=8", "  DW AB,ABC,XY,AY,8,6"},
  };
  const std::string padded = text + std::string(16, ';');  // as a file's line is followed
  for (const Step& step : steps) {
    SCOPED_TRACE(step.expected);
    if (step.undefine) UndefineText(a, step.undefine);
    if (step.define) {
      const std::string_view d = step.define;
      DefineText(a, d.substr(0, d.find('=')), "", d.substr(d.find('=') + 1), false);
    }
    std::string statement;
    bool taken = false;
    SubstituteReadStatement(a, std::string_view(padded.data(), text.size()), statement, taken);
    EXPECT_TRUE(taken);
    EXPECT_EQ(statement, step.expected);
    EXPECT_EQ(SubstituteText(a, text, 201, true), step.expected);
  }
  // The empty name (a #DEFINE without operands) is found by its name alone, and no piece of
  // a statement is empty.
  DefineText(a, "", "", "9", false);
  EXPECT_NE(FindDefine(a, ""), nullptr);
  std::string statement;
  bool taken = false;
  SubstituteReadStatement(a, std::string_view(padded.data(), text.size()), statement, taken);
  EXPECT_EQ(statement, "  DW AB,ABC,XY,AY,8,6");
  UndefineText(a, "");
  EXPECT_EQ(FindDefine(a, ""), nullptr);
  // A table emptied at the start of a pass has no names left to pass a word through.
  DiscardDefines(a);
  EXPECT_EQ(SubstituteReadStatement(a, std::string_view(padded.data(), text.size()), statement, taken),
            std::string::npos);
  EXPECT_FALSE(taken);
  DefineText(a, "XY", "", "3", false);
  SubstituteReadStatement(a, std::string_view(padded.data(), text.size()), statement, taken);
  EXPECT_TRUE(taken);
  EXPECT_EQ(statement, "  DW AB,ABC,3,AY,XYZ,A");
  EXPECT_TRUE(ui.diagnostics.empty());
}

// The reader's call looks at a file's line where it lies, up to the byte after it (the
// comment's ';', the line's end or the padding after the file's text). Followed by any other
// byte, a name's character or a blank, a text is substituted all the same.
TEST_F(SubstituteFixture, TheReadersCallSeesOnlyItsText) {
  DefineText(a, "K", "", "7", false);
  DefineText(a, "KK", "", "8", false);
  struct Case {
    std::string text;
    size_t from;
    std::string expected;  // handed over
  };
  const Case cases[] = {
      {"  MOVLW K", 8, "  MOVLW 7"},
      {"  DW 1,KK", 7, "  DW 1,8"},
      {"  MOVLW K  ", 8, "  MOVLW 7"},
      {"K", 0, "7"},
      {"  MOVLW KA", std::string::npos, ""},
      {"     ", std::string::npos, ""},
      {"", std::string::npos, ""},
  };
  for (const Case& c : cases) {
    for (const char after : {';', '\0', '\n', '\r', 'K', '_', '7', ' ', '\t', '+'}) {
      SCOPED_TRACE(c.text + " followed by " + std::to_string(static_cast<int>(after)));
      const std::string padded = c.text + std::string(16, after);
      std::string statement = "stale";
      bool taken = false;
      EXPECT_EQ(SubstituteReadStatement(a, std::string_view(padded.data(), c.text.size()), statement, taken), c.from);
      EXPECT_EQ(taken, c.from != std::string::npos);
      EXPECT_EQ(statement, taken ? c.expected : "stale");
    }
  }
  EXPECT_TRUE(ui.diagnostics.empty());
}

// A slot tells names apart by their length and first eight bytes, and a longer name by the
// rest of its text too: names alike in those are each found with their own body, by the
// table's lookup and by the statement's substitution, also after one of them is removed.
TEST_F(SubstituteFixture, NamesAlikeInTheirFirstBytesAreToldApart) {
  const std::string name32 = "N234567890123456789012345678901X";
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"AB", "1"},        {"ABB", "2"},        {"ABBB", "3"},        {"ABCDEFG", "4"},
      {"ABCDEFGH", "5"},  {"ABCDEFGHI", "6"},  {"ABCDEFGHJ", "7"},  {"ABCDEFGHIJKLMNOPQ", "8"},
      {"ABCDEFGHIJKLMNOPR", "9"}, {name32, "10"},
  };
  for (const auto& [name, body] : texts) DefineText(a, name, "", body, false);
  auto check = [&](const std::string& removed) {
    for (const auto& [name, body] : texts) {
      SCOPED_TRACE(name);
      const TTextDefine* d = FindDefine(a, name);
      const std::string text = "  DW " + name;
      std::string statement = text;
      SubstitutionStart(a, text);
      SubstituteStatement(a, statement, 201, true, 0);
      if (name == removed) {
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(statement, text);
      } else {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Body, body);
        EXPECT_EQ(statement, "  DW " + body);
      }
    }
    // Words alike in their first bytes that name no text, and a longer word cut to a name.
    for (const std::string& word : {std::string("ABA"), std::string("BB"), std::string("ABCDEFGHK"),
                                    std::string("ABCDEFGHIJKLMNOPS"), name32 + "Y"}) {
      SCOPED_TRACE(word);
      std::string statement = "  DW " + word;
      SubstitutionStart(a, statement);
      SubstituteStatement(a, statement, 201, true, 0);
      EXPECT_EQ(statement, word.size() > 32 ? "  DW 10" : "  DW " + word);
    }
  };
  check("");
  UndefineText(a, "ABCDEFGHI");
  check("ABCDEFGHI");
  EXPECT_TRUE(ui.diagnostics.empty());
}

TEST_F(SubstituteFixture, WorkGrowsWithTheLengthOfTheLine) {
  DefineText(a, "A", "", "B", false);
  DefineText(a, "B", "", "C", false);
  DefineText(a, "C", "", "D", false);
  // Characters read by every substitution level of one line of `words` words.
  auto workOf = [&](size_t words) {
    std::string text;
    while (text.size() + 2 <= words * 2) text += "A ";
    const uint64_t before = a.substitution.CharactersScanned;
    SubstituteText(a, text, 201, true);
    return a.substitution.CharactersScanned - before;
  };
  const uint64_t shortLine = workOf(25), longLine = workOf(100);
  EXPECT_EQ(SubstituteText(a, "A A", 201, true), "D D");
  // Four times the words: about four times the work, far from sixteen.
  EXPECT_GT(shortLine, 0u);
  EXPECT_LT(longLine, shortLine * 8) << shortLine << " characters for 25 words, " << longLine << " for 100";
}

TEST_F(SubstituteFixture, HashVBuildsNamesFromValues) {
  EXPECT_EQ(SubstituteText(a, "reg#v(2+1) equ 5", 201, true), "reg3 equ 5");
  // In a #DEFINE line (parameter-only, not evaluated) the construct stays as written.
  EXPECT_EQ(SubstituteText(a, "NAME reg#v(2+1)", 200, false), "NAME reg#v(2+1)");
  EXPECT_TRUE(ui.diagnostics.empty());
}

TEST_F(SubstituteFixture, OverlongResultIsCutWithError148) {
  DefineText(a, "LONG", "", std::string(150, 'A'), false);
  std::string out = SubstituteText(a, "LONG LONG", 201, true);
  EXPECT_EQ(out.size(), 200u);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{148}));
}

TEST_F(SubstituteFixture, DefineAndUndefineDiagnostics) {
  HandleDefine(a, "", "X 1");
  HandleDefine(a, "", "X 2");
  ASSERT_NE(FindDefine(a, "X"), nullptr);
  EXPECT_EQ(FindDefine(a, "X")->Body, "1");
  HandleDefine(a, "", "F(a) ");  // parameters without a body
  EXPECT_EQ(FindDefine(a, "F"), nullptr);
  HandleUndefine(a, "", "Y");
  HandleUndefine(a, "", "X");
  EXPECT_EQ(FindDefine(a, "X"), nullptr);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{115, 128, 201}));
}

}  // namespace
}  // namespace korax
