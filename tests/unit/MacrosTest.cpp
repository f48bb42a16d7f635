// Macros: definitions, the end of a recording, argument binding with LOCAL names of the
// caller, the line source of an expansion, EXITM, LOCAL, and cost per line produced.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SourceRunner.h"
#include "TestSupport.h"
#include "driver/Korax.h"
#include "primitives/ReservedWords.h"
#include "primitives/ToolBox.h"
#include "source/Conditionals.h"
#include "source/Macros.h"
#include "source/Reader.h"
#include "source/Substitute.h"
#include "symbols/Defines.h"
#include "symbols/Symbols.h"
#include "target/CoreOps.h"

namespace korax {
namespace {

struct MacrosFixture : ::testing::Test {
  test::RecordingFrontEnd ui;
  Assembly a{&ui};
  MacrosFixture() { test::StartPass2(a); }

  // Defines macro `name` with the given parameter text and body lines.
  void Define(const char* name, const char* params, std::vector<const char*> body = {}) {
    HandleMacro(a, name, params);
    for (const char* line : body) RecordMacroLine(a, line);
    RecordMacroLine(a, "        ENDM");
  }
};

TEST_F(MacrosFixture, DefinitionsAndTheirParameters) {
  struct Case {
    const char* label;
    const char* params;
    std::vector<std::string> expected;
    std::vector<int> diagnostics;
  } cases[] = {
      {"M", "", {}, {}},
      {"M", "a, b ,c", {"a", "b", "c"}, {}},
      // The list ends at its first empty name.
      {"M", "a,,b", {"a"}, {}},
      // Every comma splits, quotes or not.
      {"M", "'x,y'", {"'x", "y'"}, {}},
      {"", "a", {}, {135}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    DiscardMacros(a);
    a.macros.DefiningMacro = false;
    ui.diagnostics.clear();
    HandleMacro(a, c.label, c.params);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
    TMacro* m = FindMacro(a, c.label);
    if (c.diagnostics.empty()) {
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->Params, c.expected);
      EXPECT_TRUE(a.macros.DefiningMacro);
      EXPECT_EQ(SymbolKind(a, c.label), skMacro);
    } else {
      EXPECT_EQ(m, nullptr);
      EXPECT_FALSE(a.macros.DefiningMacro);
    }
  }
  // A second definition of a name, and a call that tries to define it again.
  DiscardMacros(a);
  Define("M", "");
  ui.diagnostics.clear();
  HandleMacro(a, "M", "");
  ExpandMacro(a, "M", "macro");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{136, 136}));
  EXPECT_EQ(a.expansion.MacroDepth, 0);
  // MACROS is an ordinary argument.
  ExpandMacro(a, "M", "MACROS");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{136, 136, 127}));
  EXPECT_EQ(a.expansion.MacroDepth, 1);
}

// The lookup keeps the macro it found last; every name still finds its own macro, and an
// emptied table finds none of the old ones.
TEST_F(MacrosFixture, FindMacroFindsEachNameAsTheTableHoldsIt) {
  const std::string longName(40, 'L');
  Define("ADDK", "r");
  Define("ADD", "");
  Define(longName.c_str(), "");
  TMacro* addk = FindMacro(a, "ADDK");
  TMacro* add = FindMacro(a, "ADD");
  ASSERT_NE(addk, nullptr);
  ASSERT_NE(add, nullptr);
  EXPECT_NE(addk, add);
  const struct {
    std::string name;
    TMacro* expected;
  } cases[] = {
      {"ADDK", addk}, {"ADDK", addk}, {"ADD", add},   {"ADDK", addk}, {"ADDKX", nullptr}, {"ADDK", addk},
      {"addk", nullptr}, {"AD", nullptr}, {"ADD", add}, {"", nullptr},
      {longName + "X", FindMacro(a, longName)},  // cut to the name's length as defined
  };
  for (const auto& c : cases) EXPECT_EQ(FindMacro(a, c.name), c.expected) << c.name;
  EXPECT_NE(FindMacro(a, longName), nullptr);

  DiscardMacros(a);
  EXPECT_EQ(FindMacro(a, "ADDK"), nullptr);
  Define("ADDK", "r, k");
  TMacro* again = FindMacro(a, "ADDK");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Params.size(), 2u);
  EXPECT_EQ(FindMacro(a, "ADD"), nullptr);
}

TEST_F(MacrosFixture, OnlyAnEndmFirstWordEndsTheRecording) {
  struct Case {
    const char* line;
    bool ends;
  } cases[] = {
      {"        ENDM", true},         {"endm", true},
      {"  EnDm ; done", true},      {"ENDM;", true},
      {"        ENDM  extra", true},  {"        ENDMACRO", false},
      {"lbl     ENDM", false},        {"; ENDM", false},
      {"        MACRO", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DiscardMacros(a);
    a.macros.MacroEndSeen = false;
    HandleMacro(a, "M", "");
    RecordMacroLine(a, c.line);
    EXPECT_EQ(!a.macros.DefiningMacro, c.ends);
    EXPECT_EQ(a.macros.MacroEndSeen, c.ends);
    TMacro* m = FindMacro(a, "M");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Body.size(), c.ends ? 0u : 1u);
  }
  // The ENDM directive after a recording is quiet; one without a recording is not.
  ui.diagnostics.clear();
  a.macros.MacroEndSeen = true;
  HandleEndm(a, "", "");
  HandleEndm(a, "", "");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{145}));
}

TEST_F(MacrosFixture, BodyLinesKeepTextAndLineNumber) {
  TSourceFile file;
  file.FileNumber = 3;
  file.ObjectSymbolIndex = 7;
  a.source.SourceFiles[0] = &file;
  file.CurrentLine = 41;
  HandleMacro(a, "M", "");
  file.CurrentLine = 42;
  RecordMacroLine(a, "L1      NOP     ; first");
  file.CurrentLine = 43;
  RecordMacroLine(a, "        ENDM");
  const TMacro* m = FindMacro(a, "M");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->Body.size(), 1u);
  EXPECT_EQ(m->Body[0].Text, "L1      NOP     ; first");
  EXPECT_EQ(m->Body[0].LineNumber, 42);

  // Replaying sets the listing fields from the body line and the defining file.
  struct Case {
    bool objectMode;
    TCoreFamily core;
    int32_t location;
    uint8_t fileNumber;
    uint16_t address;
  } cases[] = {
      {false, cfCore14, 0x20, 3, 0x10},
      {true, cfCore14, 0x20, 9, 0x10},  // object mode: the file being read
      {false, cfCore16Enhanced, 0x20, 3, 0x20},
  };
  TSourceFile include;
  include.FileNumber = 9;
  for (const Case& c : cases) {
    a.options.ObjectMode = c.objectMode;
    a.target.CurrentCore = c.core;
    a.target.LocationCounter = c.location;
    a.source.IncludeDepth = 1;
    a.source.SourceFiles[1] = &include;
    ExpandMacro(a, "M", "");
    std::string line;
    ASSERT_TRUE(NextMacroLine(a, line));
    EXPECT_EQ(line, "L1      NOP     ; first");
    EXPECT_EQ(a.cursor.ListLineFlags, 0x90);
    EXPECT_EQ(a.cursor.ListLineNumber, 42);
    EXPECT_EQ(a.cursor.ListFileNumber, c.fileNumber);
    EXPECT_EQ(a.cursor.ListFileSymbolIndex, 7);
    EXPECT_EQ(a.cursor.ListLineAddress, c.address);
    EXPECT_FALSE(NextMacroLine(a, line));
    EXPECT_EQ(a.expansion.MacroDepth, 0);
    EXPECT_EQ(a.source.SourceKindDepth, 0);
  }
  a.source.SourceFiles.fill(nullptr);
}

TEST_F(MacrosFixture, ArgumentsNameTheCallersLocalLabels) {
  Define("M", "p,q,r");
  // The caller runs as expansion 5 and has LOCAL lbl.
  DefineSymbol(a, "_5lbl", skLocal, 0);
  a.expansion.MacroDepth = 1;
  a.expansion.ExpansionCounter = 5;
  SetExpansionId(a, 1, 5);
  PushSourceEntry(a, lsMacroExpansion);
  ExpandMacro(a, "M", " lbl+1 , 'lbl', lblx");
  TMacro* m = FindMacro(a, "M");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Args, (std::vector<std::string>{"_5lbl+1", "'lbl'", "lblx"}));
  EXPECT_EQ(a.expansion.MacroDepth, 2);
  EXPECT_EQ(ExpansionId(a, 2), 6);
  EXPECT_TRUE(ui.diagnostics.empty());
}

TEST_F(MacrosFixture, UnboundParametersLeaveTheNameToOuterExpansions) {
  TMacro outer, inner;
  outer.Params = {"p"};
  outer.Args = {"1"};
  inner.Params = {"p", "q"};  // called with too few arguments: nothing bound
  a.expansion.MacroDepth = 2;
  a.macros.MacroStack[1] = {&outer, 0};
  a.macros.MacroStack[2] = {&inner, 0};
  std::string arg;
  ASSERT_TRUE(FindParameter(a, "p", arg));
  EXPECT_EQ(arg, "1");
  EXPECT_FALSE(FindParameter(a, "q", arg));
  // IFDEF sees only the parameters of the innermost expansion, and only while it is the
  // topmost line source.
  a.source.SourceKindDepth = 2;
  a.source.SourceKinds[1] = lsMacroExpansion;
  a.source.SourceKinds[2] = lsMacroExpansion;
  EXPECT_TRUE(IsCurrentParameter(a, "q"));
  EXPECT_FALSE(IsCurrentParameter(a, "P"));
  PushSourceEntry(a, lsConditional);
  EXPECT_FALSE(IsCurrentParameter(a, "q"));
}

TEST_F(MacrosFixture, ARecursiveCallReplacesTheArgumentsOfTheOuterOne) {
  Define("M", "x");
  ExpandMacro(a, "M", "1");
  ExpandMacro(a, "M", "2");
  std::string arg;
  ASSERT_TRUE(FindParameter(a, "x", arg));
  EXPECT_EQ(arg, "2");
  EndExpansion(a);
  EXPECT_EQ(a.expansion.MacroDepth, 1);
  EXPECT_FALSE(FindParameter(a, "x", arg));
}

TEST_F(MacrosFixture, ExitmClosesTheBlocksOpenedInTheBody) {
  Define("M", "x");
  ExpandMacro(a, "M", "1");
  HandleIf(a, "", "1");
  HandleIf(a, "", "0");
  EXPECT_EQ(a.conds.IfDepth, 2);
  HandleExitm(a, "", "");
  EXPECT_TRUE(a.expansion.ExitmLine);
  EXPECT_EQ(a.expansion.MacroDepth, 0);
  EXPECT_EQ(a.conds.IfDepth, 0);
  EXPECT_EQ(a.source.SourceKindDepth, 0);
  EXPECT_TRUE(FindMacro(a, "M")->Args.empty());
  EXPECT_TRUE(ui.diagnostics.empty());
  HandleExitm(a, "", "");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{146}));
}

TEST_F(MacrosFixture, ABodyEndingInsideAConditionalIsUnwound) {
  Define("M", "", {"        IF 1"});
  ExpandMacro(a, "M", "");
  std::string line;
  ASSERT_TRUE(NextMacroLine(a, line));
  HandleIf(a, "", "1");
  EXPECT_FALSE(NextMacroLine(a, line));
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{143}));
  EXPECT_NE(ui.diagnostics[0].text.find("(ENDM)"), std::string::npos);
  EXPECT_EQ(a.conds.IfDepth, 0);
  EXPECT_EQ(a.expansion.MacroDepth, 0);
  EXPECT_EQ(a.source.SourceKindDepth, 0);
}

TEST_F(MacrosFixture, LocalNamesBelongToOneExpansion) {
  Define("M", "");
  ExpandMacro(a, "M", "");
  HandleLocal(a, "", "lbl, cnt=3");
  EXPECT_EQ(a.cursor.ListObjectField, "  0000");
  EndExpansion(a);
  ExpandMacro(a, "M", "");
  HandleLocal(a, "", "lbl");
  EndExpansion(a);
  for (const char* name : {"_1lbl", "_2lbl", "_1cnt"}) {
    SCOPED_TRACE(name);
    const TSymbol* s = FindSymbolExact(a, name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Kind, skLocal);
  }
  EXPECT_EQ(FindSymbolExact(a, "_1cnt")->Value, 3);
  EXPECT_EQ(FindSymbolExact(a, "lbl"), nullptr);
}

TEST(MacroLocalNames, ListsWithoutValues) {
  const std::string longName = "abcdefghijklmnopqrstuvwxyz0123456789";  // 36 characters
  struct Case {
    const char* operands;
    std::vector<std::string> defined;  // in expansion 1
    std::vector<int> diagnostics;
  } cases[] = {
      {"a, b", {"_1a", "_1b"}, {}},
      // Blanks and tabs around a name are not part of it.
      {"  p ,\tq\t, r  ", {"_1p", "_1q", "_1r"}, {}},
      // A list ending in a comma misses a name; an empty field names the prefix alone.
      {"z,", {"_1z"}, {128}},
      {",w", {"_1", "_1w"}, {}},
      {",", {"_1"}, {}},
      {"bad name, ok", {"_1ok"}, {121}},
      // The qualified name is cut to 32 characters.
      {longName.c_str(), {"_1" + longName.substr(0, 30)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operands);
    test::RecordingFrontEnd ui;
    Assembly a{&ui};
    test::StartPass2(a);
    HandleMacro(a, "M", "");
    RecordMacroLine(a, "        ENDM");
    ExpandMacro(a, "M", "");
    const size_t before = static_cast<size_t>(a.symbols.Count);
    HandleLocal(a, "", c.operands);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
    EXPECT_EQ(a.cursor.ListObjectField, "  0000");
    EXPECT_EQ(static_cast<size_t>(a.symbols.Count), before + c.defined.size());
    for (const std::string& name : c.defined) {
      SCOPED_TRACE(name);
      const TSymbol* s = FindSymbolExact(a, name);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->Kind, skLocal);
      EXPECT_EQ(s->Value, 0);
    }
  }
}

// A qualified LOCAL name starts with "_" and a digit, which no reserved word does: every
// reserved word of every core, and any name of label characters, is a good LOCAL name.
TEST(MacroLocalNames, ReservedWordsAreGoodLocalNames) {
  for (TCoreFamily core : {cfCore12, cfCore14, cfCore16Basic, cfCore16, cfCore16Enhanced}) {
    SCOPED_TRACE(static_cast<int>(core));
    test::RecordingFrontEnd ui;
    Assembly a{&ui};
    test::StartPass2(a);
    InstallInstructionTables(a, core);
    HandleMacro(a, "M", "");
    RecordMacroLine(a, "        ENDM");
    ExpandMacro(a, "M", "");
    std::vector<std::string> names = {"a1", "x.y?z@w#", "9lives", "_", "__config", "\xC4" "ber"};
    for (const TReservedWord& w : a.reserved.Slots)
      if (!w.Word.empty()) names.emplace_back(w.Word);
    ASSERT_GT(names.size(), 60u);
    for (const std::string& n : names) {
      SCOPED_TRACE(n);
      HandleLocal(a, "", n);
      const TSymbol* s = FindSymbolExact(a, "_1" + n);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->Kind, skLocal);
    }
    EXPECT_TRUE(ui.diagnostics.empty());
  }
}

// An argument is plain (substituting it again leaves it as it is) unless it holds a '#' or
// a piece naming a parameter of an open expansion.
// Called inside OUTER and from the top level, before and after (the top-level call's table
// is kept with the macro, the nested call's is not).
TEST_F(MacrosFixture, ArgumentsNamingAParameterAreNotPlain) {
  Define("OUTER", "p");
  Define("M", "reg, k");
  struct Case {
    const char* args;
    std::vector<uint8_t> plain;     // inside OUTER
    std::vector<uint8_t> topLevel;  // from the top level
  } cases[] = {
      {"BASE+0, 0", {1, 1}, {1, 1}},
      {"reg+1, x", {0, 1}, {0, 1}},
      // Pieces that start like a parameter but are longer, or quoted.
      {"rex, kk", {1, 1}, {1, 1}},
      {"'k', \"reg\"", {1, 1}, {1, 1}},
      {"x+k, a#b", {0, 0}, {0, 0}},
      // A parameter of the enclosing expansion.
      {"p, 1+p", {0, 0}, {1, 1}},
      {"pp, q", {1, 1}, {1, 1}},
  };
  const auto topLevel = [&](const char* args) {
    a.expansion.MacroDepth = 0;
    a.source.SourceKindDepth = 0;
    ExpandMacro(a, "M", args);
    std::vector<uint8_t> plain = FindMacro(a, "M")->ArgsPlain;
    EndExpansion(a);
    return plain;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(topLevel(c.args), c.topLevel);
    a.expansion.MacroDepth = 0;
    a.source.SourceKindDepth = 0;
    ExpandMacro(a, "OUTER", "1");
    ExpandMacro(a, "M", c.args);
    EXPECT_EQ(FindMacro(a, "M")->ArgsPlain, c.plain);
    EndExpansion(a);
    EndExpansion(a);
    EXPECT_EQ(topLevel(c.args), c.topLevel);
  }
  // A macro defined after the table was emptied has its own parameters, wherever it lies.
  DiscardMacros(a);
  Define("M", "x, y");
  EXPECT_EQ(topLevel("reg+1, x"), (std::vector<uint8_t>{1, 0}));
  EXPECT_TRUE(ui.diagnostics.empty());
}

// An argument that becomes a parameter's name only once its LOCAL name is qualified.
TEST_F(MacrosFixture, AQualifiedArgumentNamingAParameterIsNotPlain) {
  Define("M", "_5lbl, k");
  DefineSymbol(a, "_5lbl", skLocal, 0);
  a.expansion.MacroDepth = 1;
  a.expansion.ExpansionCounter = 5;
  SetExpansionId(a, 1, 5);
  PushSourceEntry(a, lsMacroExpansion);
  ExpandMacro(a, "M", "lbl, 'k'");
  TMacro* m = FindMacro(a, "M");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Args, (std::vector<std::string>{"_5lbl", "'k'"}));
  EXPECT_EQ(m->ArgsPlain, (std::vector<uint8_t>{0, 1}));
  EXPECT_TRUE(ui.diagnostics.empty());
}

TEST_F(MacrosFixture, MacroArgumentCounting) {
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
    a.expansion.MacroDepth = 0;
    a.source.SourceKindDepth = 0;
    ui.diagnostics.clear();
    HandleMacro(a, "M", c.params);
    RecordMacroLine(a, "  NOP");
    RecordMacroLine(a, "  ENDM ; done");
    EXPECT_FALSE(a.macros.DefiningMacro);
    ExpandMacro(a, "M", c.call);
    TMacro* m = FindMacro(a, "M");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Args, c.args);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
    EXPECT_EQ(a.expansion.MacroDepth, 1);
  }
}

TEST_F(MacrosFixture, ExpansionsNestSixteenDeep) {
  HandleMacro(a, "M", "");
  RecordMacroLine(a, "ENDM");
  for (int i = 0; i < 16; ++i) ExpandMacro(a, "M", "");
  EXPECT_EQ(a.expansion.MacroDepth, 16);
  EXPECT_TRUE(ui.diagnostics.empty());
  ExpandMacro(a, "M", "");
  EXPECT_EQ(a.expansion.MacroDepth, 16);
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{137}));
  // Ending them all leaves the line-source stack where it started.
  std::string line;
  while (a.expansion.MacroDepth > 0) EXPECT_FALSE(NextMacroLine(a, line));
  EXPECT_EQ(a.source.SourceKindDepth, 0);
}

TEST_F(MacrosFixture, ParametersOfOuterExpansionsStayVisible) {
  TMacro outer, inner;
  outer.Params = {"p", "q"};
  outer.Args = {"1", "2"};
  inner.Params = {"q"};
  inner.Args = {"9"};
  a.expansion.MacroDepth = 2;
  a.macros.MacroStack[1] = {&outer, 0};
  a.macros.MacroStack[2] = {&inner, 0};
  std::string arg;
  ASSERT_TRUE(FindParameter(a, "q", arg));
  EXPECT_EQ(arg, "9");
  ASSERT_TRUE(FindParameter(a, "p", arg));
  EXPECT_EQ(arg, "1");
  EXPECT_FALSE(FindParameter(a, "P", arg));
}

// A body line of M (parameters REG and K) as the reader prepares it in pass 2 for a
// listing: the statement and the listed copy. The lines that only M's parameters change take
// the short way ('S'; 'U' when nothing changes), the others the full substitution ('F'); the
// short way must give what the full substitution gives.
TEST(MacroBodyLines, TheShortWayAndTheFullSubstitutionAgree) {
  const std::string a70(70, 'A');
  const std::string long3 = "        DT      " + a70 + "," + a70 + "," + a70;
  struct Case {
    std::string line, call;
    std::string statement, listed;
    char way;
    std::vector<int> diagnostics = {};
    const char* define = nullptr;  // #DEFINE B 0x20 first
    bool outer = false;            // M called inside O (parameter P, argument 9)
  } cases[] = {
      {"        movwf   reg", "BASE+3, 7", "        MOVWF   BASE+3", "        MOVWF   BASE+3", 'S'},
      // A shorter argument: the listed copy keeps the next field in its column.
      {"        addwf   reg, f   ; add", "B, 7", "        ADDWF   B, F", "        ADDWF   B,   F   ; add", 'S'},
      // A longer one: the comment is pulled back to one blank after the code.
      {"        movlw   k    ; k", "B, 1234", "        MOVLW   1234", "        MOVLW   1234 ; k", 'S'},
      // Strings and longer names are not parameters.
      {"        dt      \"reg\", reg", "B, 1", "        DT      \"reg\", B", "        DT      \"reg\", B", 'S'},
      {"regx    equ     reg_k+reg", "B, 1", "REGX    EQU     REG_K+B", "REGX    EQU     REG_K+B", 'S'},
      {"        local   skip", "B, 1", "        LOCAL   SKIP", "        LOCAL   SKIP", 'U'},
      // An argument naming a parameter is substituted again.
      {"        movwf   reg", "K, 5", "        MOVWF   5", "        MOVWF   5", 'F'},
      // IFDEF replaces a parameter of the running macro; its line is not rewritten.
      {"        ifdef   reg", "B, 1", "        IFDEF   B", "        IFDEF   REG", 'F'},
      // Arguments bound to no parameter after an error: the name stays.
      {"        movwf   reg", "B", "        MOVWF   REG", "        MOVWF   REG", 'F', {128}},
      // A #DEFINE in an argument: replaced in the statement only.
      {"        movwf   reg", "B, 1", "        MOVWF   0x20", "        MOVWF   B", 'F', {}, "0x20"},
      // A parameter of the enclosing expansion.
      {"        movlw   p+k", "B, 1", "        MOVLW   9+1", "        MOVLW   9+1", 'F', {}, nullptr, true},
      // Too long once expanded: cut at 200 characters, error 148.
      {"        dt      reg,reg,reg", a70 + ", 1", long3.substr(0, 200), long3.substr(0, 200), 'F', {148, 148}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.call);
    for (bool direct : {false, true}) {
      test::RecordingFrontEnd ui;
      Assembly a{&ui};
      test::StartPass2(a);
      a.options.CaseSensitive = false;
      a.options.ListFileWanted = true;
      if (c.define) DefineText(a, "B", "", c.define, true);
      if (c.outer) {
        HandleMacro(a, "O", "P");
        RecordMacroLine(a, "        ENDM");
        ExpandMacro(a, "O", "9");
      }
      HandleMacro(a, "M", "REG, K");
      RecordMacroLine(a, c.line);
      RecordMacroLine(a, "        ENDM");
      std::string line, statement;
      // The first expansion of a line takes the full substitution; the short way starts
      // with the second.
      ExpandMacro(a, "M", c.call);
      ASSERT_TRUE(NextMacroLine(a, line));
      statement = UpperOutsideQuotes(line, FindCommentStart(line));
      EXPECT_EQ(SubstituteBodyLine(a, statement, nullptr), TBodyLineResult::kFullPath);
      EXPECT_FALSE(NextMacroLine(a, line));
      ui.diagnostics.clear();
      ExpandMacro(a, "M", c.call);
      if (!direct) {
        ReadSourceLine(a, line, statement);
        EXPECT_EQ(statement, c.statement);
        EXPECT_EQ(line, c.listed);
        EXPECT_EQ(ui.Numbers(), c.diagnostics);
        continue;
      }
      ASSERT_TRUE(NextMacroLine(a, line));
      const int comment = FindCommentStart(line);
      line = UpperOutsideQuotes(line, comment);
      const std::string code = line.substr(0, static_cast<size_t>(comment - 1));
      statement = code;
      std::string listed;
      const TBodyLineResult r = SubstituteBodyLine(a, statement, &listed);
      const char way = r == TBodyLineResult::kChanged ? 'S' : r == TBodyLineResult::kUnchanged ? 'U' : 'F';
      EXPECT_EQ(way, c.way);
      if (r == TBodyLineResult::kFullPath) {
        EXPECT_EQ(statement, code);  // left as it was
        continue;
      }
      EXPECT_FALSE(SubstitutionCanChange(a, code) && r == TBodyLineResult::kUnchanged);
      if (r != TBodyLineResult::kChanged) continue;
      EXPECT_EQ(TrimTrailingBlanks(statement), c.statement);
      EXPECT_EQ(statement, SubstituteText(a, code, kMaxLine + 1, true));
      EXPECT_EQ(listed, SubstituteText(a, code, std::min(comment, kMaxLine), true));
    }
  }
}

// A body line of M (parameters reg and k) read with the case kept, from its second
// expansion on, when it is taken from the body's text: the statement, and the line as
// listed in pass 2 with a listing (`listed`) and without one, or in pass 1 (`line`, the body
// line itself when only the statement changes). Lines that need more than M's own parameters
// replaced take the full substitution and must read the same.
TEST(MacroBodyLines, ALineTakenFromTheBodyReadsAsTheFullPathMakesIt) {
  struct Case {
    std::string body, call;
    std::string statement, listed;
    bool full = false;  // the full substitution, whose pass 2 lists the line with a listing or not
    std::vector<int> diagnostics = {};
    const char* define = nullptr;  // #DEFINE B 0x20 first
    bool outer = false;            // M called inside O (parameter p, argument 9)
  } cases[] = {
      {"        movwf   reg", "BASE+3, 7", "        movwf   BASE+3", "        movwf   BASE+3"},
      // Nothing to replace: statement without its comment, the line as it stands.
      {"        local   skip   ; here", "B, 1", "        local   skip", "        local   skip   ; here"},
      {"skip", "B, 1", "skip", "skip"},
      // The case is kept: REG and K are not parameters.
      {"        addwf   REG, K", "B, 1", "        addwf   REG, K", "        addwf   REG, K"},
      // A shorter argument: the next field keeps its column.
      {"        addwf   reg, f   ; add", "B, 7", "        addwf   B, f", "        addwf   B,   f   ; add"},
      // A longer one: the comment is pulled back to one blank after the code.
      {"        movlw   k    ; k", "B, 1234", "        movlw   1234", "        movlw   1234 ; k"},
      // The comment starts after a string holding a ';'.
      {"        dt      \"a;b\", k ; c", "B, 5", "        dt      \"a;b\", 5", "        dt      \"a;b\", 5 ; c"},
      // An empty argument: the blanks that end the statement go, the listed copy keeps them.
      {"        movlw   k   ", "B,", "        movlw", "        movlw       "},
      // Full substitution: an argument naming a parameter, a #DEFINE in an argument, an
      // enclosing expansion's parameter, arguments left unbound after an error.
      {"        movwf   reg", "k, 5", "        movwf   5", "        movwf   5", true},
      {"        movwf   reg", "B, 1", "        movwf   0x20", "        movwf   B", true, {}, "0x20"},
      {"        movlw   p+k", "B, 1", "        movlw   9+1", "        movlw   9+1", true, {}, nullptr, true},
      {"        movwf   reg", "B", "        movwf   reg", "        movwf   reg", true, {128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body + " / " + c.call);
    for (int run = 0; run < 3; ++run) {  // pass 2 with a listing, pass 2 without, pass 1
      test::RecordingFrontEnd ui;
      Assembly a{&ui};
      if (run == 2) test::StartPass1(a); else test::StartPass2(a);
      a.options.CaseSensitive = true;
      a.options.ListFileWanted = run == 0;
      if (c.define) DefineText(a, "B", "", c.define, true);
      if (c.outer) {
        HandleMacro(a, "O", "p");
        RecordMacroLine(a, "        ENDM");
        ExpandMacro(a, "O", "9");
      }
      HandleMacro(a, "M", "reg, k");
      RecordMacroLine(a, c.body);
      RecordMacroLine(a, "        ENDM");
      for (int expansion = 1; expansion <= 3; ++expansion) {
        SCOPED_TRACE("run " + std::to_string(run) + ", expansion " + std::to_string(expansion));
        ui.diagnostics.clear();
        ExpandMacro(a, "M", c.call);
        std::string line, statement;
        ReadSourceLine(a, line, statement);
        EXPECT_EQ(statement, c.statement);
        // The full path, which every line takes on its first expansion, makes the listed
        // copy in pass 2 with a listing or not.
        const bool full = c.full || expansion == 1;
        EXPECT_EQ(line, run == 0 || (run == 1 && full) ? c.listed : c.body);
        EXPECT_EQ(ui.Numbers(), run == 2 ? std::vector<int>{} : c.diagnostics);  // errors show in pass 2
        EXPECT_EQ(a.cursor.ListLineFlags, kLineSource);
        EndExpansion(a);
      }
    }
  }
}

// ---- Whole assemblies ----

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The work of one whole assembly of the source: symbol-name comparisons and characters
// read by text substitution, the costs that grow with the symbols and lines produced.
uint64_t AssemblyWork(const std::string& source, std::string* listing = nullptr) {
  test::TempDir dir;
  dir.Write("m.asm", source);
  test::RecordingFrontEnd ui;
  Assembly a(&ui);
  test::ScopedCurrentDirectory cwd(dir.Path());
  EXPECT_EQ(Assemble(a, "korax m.asm /pKX14 /q", ""), 0);
  if (listing) *listing = ReadText(dir.File("m.LST"));
  return a.symbols.Comparisons + a.substitution.CharactersScanned;
}

// A plan SubstituteBodyLine made for a line (here from its second expansion, called
// directly) does not stand for the text the short read takes apart: the next read makes its
// own and finds the comment.
TEST(MacroBodyLines, APlanOfTheFullPathIsNotTakenForOneOfTheText) {
  test::RecordingFrontEnd ui;
  Assembly a{&ui};
  test::StartPass2(a);
  a.options.ListFileWanted = true;
  HandleMacro(a, "M", "reg, k");
  RecordMacroLine(a, "        movlw   k    ; k");
  RecordMacroLine(a, "        ENDM");
  std::string line, statement;
  for (int expansion = 1; expansion <= 2; ++expansion) {
    ExpandMacro(a, "M", "B, 1234");
    ASSERT_TRUE(NextMacroLine(a, line));
    statement = line.substr(0, static_cast<size_t>(FindCommentStart(line) - 1));
    std::string listed;
    EXPECT_EQ(SubstituteBodyLine(a, statement, &listed),
              expansion == 1 ? TBodyLineResult::kFullPath : TBodyLineResult::kChanged);
    EXPECT_FALSE(NextMacroLine(a, line));
  }
  ExpandMacro(a, "M", "B, 1234");
  ReadSourceLine(a, line, statement);
  EXPECT_EQ(statement, "        movlw   1234");
  EXPECT_EQ(line, "        movlw   1234 ; k");
}

// Expansions that end into the file and into an enclosing expansion, each body line expanded
// several times: the listing shows every line with its parameters replaced and its code, and
// the lines after each expansion with their own line numbers.
TEST(MacroBodyLines, ExpansionsEndIntoTheSourceThatCalledThem) {
  const std::string source =
      "put     MACRO   reg, k\n"
      "        movlw   k       ; load\n"
      "        movwf   reg\n"
      "        ENDM\n"
      "twice   MACRO   a\n"
      "        put     a, 1\n"
      "        put     a+1, 2\n"
      "        ENDM\n"
      "        put     0x20, 3\n"
      "        nop\n"
      "        twice   0x30\n"
      "        clrw\n"
      "        twice   0x40\n"
      "        END\n";
  test::TempDir dir;
  dir.Write("m.asm", source);
  test::RecordingFrontEnd ui;
  Assembly a(&ui);
  test::ScopedCurrentDirectory cwd(dir.Path());
  ASSERT_EQ(Assemble(a, "korax m.asm /pKX14 /q", ""), 0);
  const std::string listing = ReadText(dir.File("m.LST"));
  // MOVLW k is 30kk, MOVWF f 0080|f, NOP 0000, CLRW 0103; listing lines end in CR LF.
  const char* expected[] = {
      "                      00009         put     0x20, 3\r\n",
      "0000   3003               M         movlw   3       ; load\r\n",
      "0001   00A0               M         movwf   0x20\r\n",
      "0002   0000           00010         nop\r\n",
      "                      00011         twice   0x30\r\n",
      "                          M         put     0x30, 1\r\n",
      "0003   3001               M         movlw   1       ; load\r\n",
      "0004   00B0               M         movwf   0x30\r\n",
      "                          M         put     0x30+1, 2\r\n",
      "0005   3002               M         movlw   2       ; load\r\n",
      "0006   00B1               M         movwf   0x30+1\r\n",
      "0007   0103           00012         clrw\r\n",
      "                      00013         twice   0x40\r\n",
      "                          M         put     0x40, 1\r\n",
      "0008   3001               M         movlw   1       ; load\r\n",
      "0009   00C0               M         movwf   0x40\r\n",
      "                          M         put     0x40+1, 2\r\n",
      "000A   3002               M         movlw   2       ; load\r\n",
      "000B   00C1               M         movwf   0x40+1\r\n",
      "                      00014         END\r\n",
  };
  size_t at = listing.find(expected[0]);  // the lines follow each other from there
  ASSERT_NE(at, std::string::npos) << listing;
  for (const char* line : expected) {
    const size_t found = listing.find(line, at);
    EXPECT_EQ(found, at) << line;
    if (found != std::string::npos) at = found + std::string_view(line).size();
  }
}

// A macro with a LOCAL name, an argument and a conditional, called `calls` times.
std::string ManyExpansions(int calls) {
  std::string s =
      "acc     =       0\n"
      "step    MACRO   val, flag\n"
      "        LOCAL   here\n"
      "here    =       val + flag\n"
      "        IF flag\n"
      "acc     +=      here\n"
      "        ENDIF\n"
      "        ENDM\n";
  for (int i = 0; i < calls; ++i) s += "        step    " + std::to_string(i % 50) + ", 1\n";
  return s + "        END\n";
}

// A macro holding a loop of 256 iterations, called `calls` times.
std::string LoopsInExpansions(int calls) {
  std::string s =
      "acc     =       0\n"
      "spin    MACRO   base\n"
      "i       =       0\n"
      "        WHILE   i < 0x100\n"
      "acc     +=      base\n"
      "i       +=      1\n"
      "        ENDW\n"
      "        ENDM\n";
  for (int i = 0; i < calls; ++i) s += "        spin    " + std::to_string(i) + "\n";
  return s + "        END\n";
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(MacroScaling, WorkGrowsWithTheLinesProduced) {
  // Four times the lines should cost about four times the work; a cost quadratic in the
  // number of expansions would cost sixteen times.
  std::string listing;
  const uint64_t few = AssemblyWork(ManyExpansions(500));
  const uint64_t many = AssemblyWork(ManyExpansions(2000), &listing);
  EXPECT_EQ(CountOf(listing, "    M acc     +=      here"), 2000u);
  EXPECT_GT(few, 0u);
  EXPECT_LT(many, few * 8) << few << " for 500 expansions, " << many << " for 2000";

  const uint64_t fewLoops = AssemblyWork(LoopsInExpansions(2));
  const uint64_t manyLoops = AssemblyWork(LoopsInExpansions(8), &listing);
  EXPECT_EQ(CountOf(listing, "    M acc     +=      "), 8u * 256u);
  EXPECT_GT(fewLoops, 0u);
  EXPECT_LT(manyLoops, fewLoops * 8) << fewLoops << " for 2 loops, " << manyLoops << " for 8";
}

}  // namespace
}  // namespace korax
