// Text substitution and macro argument binding.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "source/Macros.h"
#include "source/Substitute.h"

namespace korax {
namespace {

struct SubstituteFixture : ::testing::Test {
  test::RecordingFrontEnd ui;
  Assembly a{&ui};
  SubstituteFixture() { a.FirstPass = false; }

  // Makes `macro` the running expansion at depth 1 with the given bound arguments.
  void Expand(TMacro& macro) {
    a.MacroDepth = 1;
    a.macros.MacroStack[1] = {&macro, 0};
    a.SourceKindDepth = 1;
    a.SourceKinds[1] = skMacroExpansion;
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

TEST_F(SubstituteFixture, HashVBuildsNamesFromValues) {
  EXPECT_EQ(SubstituteText(a, "reg#v(2+1) equ 5", 201, true), "reg3 equ 5");
  // In a #DEFINE line (parameter-only, not evaluated) the construct stays as written.
  EXPECT_EQ(SubstituteText(a, "NAME reg#v(2+1)", 200, false), "NAME reg#v(2+1)");
  EXPECT_TRUE(ui.diagnostics.empty());
}

TEST_F(SubstituteFixture, ListingCopyKeepsColumnsAfterShorterArgument) {
  TMacro m;
  m.Params = {"value"};
  m.Args = {"5"};
  Expand(m);
  // The comment starts at column 11; B keeps its column 9.
  EXPECT_EQ(SubstituteText(a, "A value B ;c", 11, true), "A 5     B ;c");
  // In full mode the text just closes up.
  EXPECT_EQ(SubstituteText(a, "A value B", 201, true), "A 5 B");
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

TEST_F(SubstituteFixture, MacroArgumentCounting) {
  struct Case {
    const char* params;
    const char* call;
    std::vector<std::string> args;
    std::vector<int> diagnostics;
  } cases[] = {
      {"a,b", "1", {}, {128}},
      {"", "1", {}, {127}},
      {"s", "\"a,b\"", {"\"a,b\""}, {}},
      {"s", "(a,b)", {}, {127}},
      {"a,b", " x , 'y,z' ", {"x", "'y,z'"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    DiscardMacros(a);
    a.MacroDepth = 0;
    a.SourceKindDepth = 0;
    ui.diagnostics.clear();
    HandleMacro(a, "M", c.params);
    RecordMacroLine(a, "  NOP");
    RecordMacroLine(a, "  ENDM ; done");
    EXPECT_FALSE(a.DefiningMacro);
    ExpandMacro(a, "M", c.call);
    TMacro* m = FindMacro(a, "M");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Args, c.args);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
    EXPECT_EQ(a.MacroDepth, 1);
  }
}

TEST_F(SubstituteFixture, ExpansionsNestSixteenDeep) {
  HandleMacro(a, "M", "");
  RecordMacroLine(a, "ENDM");
  for (int i = 0; i < 16; ++i) ExpandMacro(a, "M", "");
  EXPECT_EQ(a.MacroDepth, 16);
  EXPECT_TRUE(ui.diagnostics.empty());
  ExpandMacro(a, "M", "");
  EXPECT_EQ(a.MacroDepth, 16);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{137}));
  // Ending them all leaves the line-source stack where it started.
  std::string line;
  while (a.MacroDepth > 0) EXPECT_FALSE(NextMacroLine(a, line));
  EXPECT_EQ(a.SourceKindDepth, 0);
}

TEST_F(SubstituteFixture, ParametersOfOuterExpansionsStayVisible) {
  TMacro outer, inner;
  outer.Params = {"p", "q"};
  outer.Args = {"1", "2"};
  inner.Params = {"q"};
  inner.Args = {"9"};
  a.MacroDepth = 2;
  a.macros.MacroStack[1] = {&outer, 0};
  a.macros.MacroStack[2] = {&inner, 0};
  std::string arg;
  ASSERT_TRUE(FindParameter(a, "q", arg));
  EXPECT_EQ(arg, "9");
  ASSERT_TRUE(FindParameter(a, "p", arg));
  EXPECT_EQ(arg, "1");
  EXPECT_FALSE(FindParameter(a, "P", arg));
}

}  // namespace
}  // namespace korax
