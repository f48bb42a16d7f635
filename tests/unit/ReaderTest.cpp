// Source reader and statement dispatcher: line preparation, tokens, statement parsing with
// its column rules, assignment arithmetic, INCLUDE search and nesting, and hostile input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Assembly.h"
#include "SourceRunner.h"
#include "TestSupport.h"
#include "primitives/ToolBox.h"
#include "source/Macros.h"
#include "source/Reader.h"
#include "symbols/Defines.h"
#include "symbols/Symbols.h"
#include "target/CoreOps.h"

namespace korax {
namespace {

using test::RecordingFrontEnd;
using test::TempDir;

// ---- Line preparation ----

TEST(ReaderLine, TabsExpandToTheNextStop) {
  struct Case {
    const char* text;
    int tabSize;
    std::string expected;
  };
  const Case cases[] = {
      {"\tnop", 8, std::string(8, ' ') + "nop"},
      {"ab\tc", 8, "ab" + std::string(6, ' ') + "c"},
      {"abcdefgh\tx", 8, "abcdefgh" + std::string(8, ' ') + "x"},  // a tab on a stop: a full stop
      {"a\tb\tc", 4, "a   b   c"},
      {"\t\t", 1, "  "},
      {"x\t\ty", 3, "x" + std::string(2, ' ') + std::string(3, ' ') + "y"},
      {"no tabs", 8, "no tabs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ExpandTabs(c.text, c.tabSize), c.expected);
  }
}

TEST(ReaderLine, ExpandedLinesStopAt200Characters) {
  EXPECT_EQ(ExpandTabs(std::string(300, 'x'), 8).size(), 200u);
  EXPECT_EQ(ExpandTabs(std::string(199, 'x') + "\tyz", 8), std::string(199, 'x') + " ");
  EXPECT_EQ(ExpandTabs(std::string(60, '\t'), 8), std::string(200, ' '));
}

TEST(ReaderLine, CommentStartsAtASemicolonOutsideStrings) {
  struct Case {
    const char* text;
    int expected;  // 1-based
  };
  const Case cases[] = {
      {"nop ; c", 5},
      {"; all comment", 1},
      {"movlw ';' ; x", 11},
      {"db \"a;b\"", 9},            // none: length + 1
      {"x '\\'' ; c", 8},           // a backslash-quote stays inside the string
      {"x \"a\\\\\" ; c", 9},       // a doubled backslash does not escape the quote
      {"db \"abc ; d", 12},         // unterminated: no comment
      {"dt 'a', \"b;\" ;z", 14},
      {"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FindCommentStart(c.text), c.expected);
  }
}

TEST(ReaderLine, UpperCasingToTheCommentLeavesStringsAndTheComment) {
  // The one walk of a line read with /c- gives what finding the comment and then
  // upper-casing outside quotes gives.
  struct Case {
    const char* text;
    const char* upper;
    int comment;  // 1-based
  };
  const Case cases[] = {
      {"nop ; c", "NOP ; c", 5},
      {"abc", "ABC", 4},
      {"", "", 1},
      {"movlw 'a' ; x", "MOVLW 'a' ; x", 11},
      {"db \"a;b\" x", "DB \"a;b\" X", 11},
      {"lbl dt 'ab', \"c\" ; q", "LBL DT 'ab', \"c\" ; q", 18},
      {"x '\\'' ; c", "X '\\'' ; c", 8},  // the quote after the backslash ends no string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string line = c.text;
    EXPECT_EQ(UpperToComment(line), c.comment);
    EXPECT_EQ(line, c.upper);
    EXPECT_EQ(UpperOutsideQuotes(c.text, FindCommentStart(c.text)), c.upper);
  }
}

TEST(ReaderLine, FirstWordComparesUpperCasedAndWhole) {
  EXPECT_TRUE(FirstWordIs("  while x", "WHILE"));
  EXPECT_TRUE(FirstWordIs("EndW", "ENDW"));
  EXPECT_FALSE(FirstWordIs("  WHILEX 1", "WHILE"));
  EXPECT_FALSE(FirstWordIs("lbl WHILE 1", "WHILE"));
  EXPECT_FALSE(FirstWordIs("", "WHILE"));
}

// ---- Tokens ----

TEST(ReaderTokens, OperatorsIdentifiersAndIllegalCharacters) {
  struct Case {
    const char* text;
    TTokenKind kind;
    int start, length;
  };
  const Case cases[] = {
      {"  =5", tkOperator, 3, 1},   {"== 1", tkOperator, 1, 1},   {"+= 1", tkOperator, 1, 2},
      {"++", tkOperator, 1, 2},     {"-=", tkOperator, 1, 2},     {"--", tkOperator, 1, 2},
      {"*=", tkOperator, 1, 2},     {"/=", tkOperator, 1, 2},     {"%=", tkOperator, 1, 2},
      {"&=", tkOperator, 1, 2},     {"|=", tkOperator, 1, 2},     {"^=", tkOperator, 1, 2},
      {"<<=", tkOperator, 1, 3},    {">>= 2", tkOperator, 1, 3},  {"<< 2", tkIllegal, 1, 1},
      {"+ 1", tkIllegal, 1, 1},     {" abc1 x", tkIdentifier, 2, 4},
      {"#v.x?@_9 ", tkIdentifier, 1, 8},                           {"\x80\xFE", tkIdentifier, 1, 2},
      {"\xFF", tkIllegal, 1, 1},    {"9abc", tkIllegal, 1, 1},    {"   ", tkEnd, 4, 0},
      {"abcdefgh", tkIdentifier, 1, 8},                            {"  abcdefghijk=1", tkIdentifier, 3, 11},
      {"          \t x", tkIdentifier, 13, 1},                       {"           ", tkEnd, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int pos = 1;
    TToken t = ScanToken(c.text, pos);
    EXPECT_EQ(t.Kind, c.kind);
    EXPECT_EQ(t.Start, c.start);
    EXPECT_EQ(t.Length, c.length);
    EXPECT_EQ(pos, c.start + c.length);
  }
}

// ---- Statements ----

class ReaderParse : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartPass2(a);
    a.target.CurrentCore = cfCore14;
    InstallInstructionTables(a, cfCore14);
  }
  RecordingFrontEnd ui;
  Assembly a{&ui};
};

struct ParseCase {
  const char* text;
  bool fixed;
  bool ok;
  const char* label;
  const char* mnemonic;
  const char* operands;
  uint8_t kind;
  std::vector<int> diagnostics;
};

TEST_F(ReaderParse, LabelsMnemonicsOperandsAndColumnRules) {
  const std::string long40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  const ParseCase cases[] = {
      {"lbl: NOP", true, true, "lbl", "NOP", "", stInstruction, {}},
      {"lbl NOP", true, true, "lbl", "NOP", "", stInstruction, {}},
      {"lbl:NOP", true, true, "lbl", "NOP", "", stInstruction, {}},
      {"NOP", true, true, "", "NOP", "", stInstruction, {203}},
      {"NOP", false, true, "", "NOP", "", stInstruction, {}},
      {"  movlw  5 + 1", true, true, "", "movlw", "5 + 1", stInstruction, {}},
      {"  MOVLW", true, false, "", "MOVLW", "", stInstruction, {128}},
      {"  NOP extra", true, true, "", "NOP", "", stInstruction, {211}},
      {"  CLRC now", true, true, "", "CLRC", "", stPseudo, {211}},
      {"CLRC", true, true, "", "CLRC", "", stPseudo, {204}},
      {"  lbl", true, true, "lbl", "", "", stNone, {207}},
      {"  lbl", false, true, "lbl", "", "", stNone, {}},
      {long40.c_str(), true, true, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "", "", stNone, {208}},
      {"IF 1", true, true, "", "IF", "1", stDirective, {205}},
      {"#IF 1", true, true, "", "#IF", "1", stDirective, {}},
      {"  if  1 ", true, true, "", "if", "1", stDirective, {}},
      {"  IF", true, false, "", "IF", "", stDirective, {128}},
      {"  ELSE", true, true, "", "ELSE", "", stDirective, {}},
      {"  END junk", true, true, "", "END", "", stDirective, {211}},
      {"x += 2", true, true, "x", "+=", "2", stAssignment, {}},
      {"x++", true, true, "x", "++", "", stAssignment, {}},
      {"x-- 5", true, true, "x", "--", "", stAssignment, {}},
      {"x <<= 1", true, true, "x", "<<=", "1", stAssignment, {}},
      {"x: = 3", true, true, "x", "=", "3", stAssignment, {}},
      {"x =", true, false, "x", "=", "", stAssignment, {128}},
      {"= 5", true, false, "", "", "", stNone, {111}},
      {"  ++", true, false, "", "", "", stNone, {111}},
      {"lbl bogus 1", true, false, "lbl", "", "", stNone, {122}},
      {"$x", true, false, "", "", "", stNone, {108}},
      {"lbl $", true, false, "lbl", "", "", stNone, {108}},
      {"\xFF", true, false, "", "", "", stNone, {108}},
      {"", true, true, "", "", "", stNone, {}},
      {"    ", true, true, "", "", "", stNone, {}},
      // Runs of blanks longer than eight, and tabs among spaces, before and after words.
      {"                movlw            0x20", true, true, "", "movlw", "0x20", stInstruction, {}},
      {"lbl \t  \t MOVLW \t\t       7 \t", true, true, "lbl", "MOVLW", "7", stInstruction, {}},
      {"         ", true, true, "", "", "", stNone, {}},
      // Words of eight characters and more, in any case, ending the text or not.
      {"  NoExpand", true, true, "", "NoExpand", "", stDirective, {}},
      {"  __badram", true, false, "", "__badram", "", stDirective, {128}},
      {"  ErrorLevel -302", true, true, "", "ErrorLevel", "-302", stDirective, {}},
      {"  errorlevex 1", true, false, "errorlevex", "", "", stNone, {207, 108}},
      {"  NOEXPANDS", true, true, "NOEXPANDS", "", "", stNone, {207}},
      {"x errorlevelerrorl", true, false, "x", "", "", stNone, {122}},
      // Operand fields of one to eight characters after one to nine blanks, a tab, blanks
      // at the end, and a text shorter than eight characters.
      {"        MOVLW 1", true, true, "", "MOVLW", "1", stInstruction, {}},
      {"        MOVLW  12", true, true, "", "MOVLW", "12", stInstruction, {}},
      {"        MOVLW       1234567", true, true, "", "MOVLW", "1234567", stInstruction, {}},
      {"        MOVLW        12345678", true, true, "", "MOVLW", "12345678", stInstruction, {}},
      {"        MOVLW         9", true, true, "", "MOVLW", "9", stInstruction, {}},
      {"        MOVLW\t3", true, true, "", "MOVLW", "3", stInstruction, {}},
      {"        MOVLW \t 3", true, true, "", "MOVLW", "3", stInstruction, {}},
      {"        MOVLW   0x10 \t ", true, true, "", "MOVLW", "0x10", stInstruction, {}},
      {"        MOVLW        ", true, false, "", "MOVLW", "", stInstruction, {128}},
      {"MOVLW 1", false, true, "", "MOVLW", "1", stInstruction, {}},
      {"        addwf,1", true, true, "", "addwf", ",1", stInstruction, {}},
      {"        ADDWF   BASE+0, w", true, true, "", "ADDWF", "BASE+0, w", stInstruction, {}},
      {"        __CONFIG 0x3FF1", true, true, "", "__CONFIG", "0x3FF1", stDirective, {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    ui.diagnostics.clear();
    a.listing.FixedFormat = c.fixed;
    TStatement st = ParseStatement(a, c.text);
    EXPECT_EQ(st.Ok, c.ok);
    EXPECT_EQ(st.Label, c.label);
    EXPECT_EQ(st.Mnemonic, c.mnemonic);
    EXPECT_EQ(st.Operands, c.operands);
    EXPECT_EQ(st.Kind, c.kind);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
  }
}

TEST_F(ReaderParse, DiagnosticsNameTheOffendingText) {
  ParseStatement(a, "lbl bogus 1");
  ParseStatement(a, "  lbl");
  ParseStatement(a, "$x");
  ASSERT_EQ(ui.diagnostics.size(), 3u);
  EXPECT_EQ(ui.diagnostics[0].text, "Illegal opcode (bogus)");
  EXPECT_EQ(ui.diagnostics[1].text, "Found label after column 1. (lbl)");
  EXPECT_EQ(ui.diagnostics[2].text, "Illegal character ($)");
}

TEST_F(ReaderParse, IllegalSecondTokenIsSilentInASkippedRegion) {
  a.conds.IfDepth = 1;
  a.conds.IfActive[1] = false;
  TStatement st = ParseStatement(a, "lbl $");
  EXPECT_TRUE(st.Ok);
  EXPECT_EQ(st.Label, "lbl");
  EXPECT_TRUE(ui.diagnostics.empty());
}

TEST_F(ReaderParse, MacroCallsComeAfterInstructionsAndDirectives) {
  HandleMacro(a, "mac", "p1, p2");
  RecordMacroLine(a, "  ENDM");
  HandleMacro(a, "NOP", "");  // named like an instruction: never called
  RecordMacroLine(a, "  ENDM");
  // A name longer than a macro name keeps its first 32 characters; calls are cut alike.
  HandleMacro(a, "Macro_name_longer_than_32_chars_xyz", "");
  RecordMacroLine(a, "  ENDM");
  a.macros.MacroEndSeen = false;
  ui.diagnostics.clear();

  const ParseCase cases[] = {
      {"  mac 1, 2 ", true, true, "", "mac", "1, 2", stMacroCall, {}},
      {"mac", true, true, "", "mac", "", stMacroCall, {206}},
      {"lbl mac x", true, true, "lbl", "mac", "x", stMacroCall, {}},
      {"  MAC 1", true, false, "MAC", "", "", stNone, {207, 108}},  // names are exact
      {"  NOP", true, true, "", "NOP", "", stInstruction, {}},
      {"  Macro_name_longer_than_32_chars_xyz 5", true, true, "", "Macro_name_longer_than_32_chars_", "5",
       stMacroCall, {}},
      {"  Macro_name_longer_than_32_chars_", true, true, "", "Macro_name_longer_than_32_chars_", "", stMacroCall, {}},
      {"  Macro_name_longer_than_32_chars", true, true, "Macro_name_longer_than_32_chars", "", "", stNone, {207}},
      {"  MACRO_NAME_LONGER_THAN_32_CHARS_", true, true, "MACRO_NAME_LONGER_THAN_32_CHARS_", "", "", stNone, {207}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    ui.diagnostics.clear();
    TStatement st = ParseStatement(a, c.text);
    EXPECT_EQ(st.Label, c.label);
    EXPECT_EQ(st.Mnemonic, c.mnemonic);
    EXPECT_EQ(st.Operands, c.operands);
    EXPECT_EQ(st.Kind, c.kind);
    EXPECT_EQ(ui.Numbers(), c.diagnostics);
  }
}

TEST_F(ReaderParse, AStatementThatFailsToParseShowsNoObjectCode) {
  std::string nop = "  NOP", bad = "lbl bogus";
  ProcessStatement(a, nop, nop);
  EXPECT_FALSE(a.cursor.ListObjectField.empty());
  a.expansion.MacroCallLine = true;
  ProcessStatement(a, bad, bad);
  EXPECT_EQ(a.cursor.ListObjectField, "");
  EXPECT_FALSE(a.expansion.MacroCallLine);
  EXPECT_EQ(ui.Numbers(), std::vector<int>{122});
}

// ---- Assignments ----

TEST(ReaderAssign, OperatorArithmeticWrapsIn32Bits) {
  struct Case {
    const char* op;
    int32_t current, value, expected;
    bool divideByZero;
  };
  const Case cases[] = {
      {"=", 5, 9, 9, false},
      {"+=", 5, 2, 7, false},
      {"+=", INT32_MAX, 1, INT32_MIN, false},
      {"-=", 5, 7, -2, false},
      {"-=", INT32_MIN, 1, INT32_MAX, false},
      {"*=", 0x10000, 0x10000, 0, false},
      {"*=", INT32_MAX, 2, -2, false},
      {"/=", 7, 2, 3, false},
      {"/=", -7, 2, -3, false},  // toward zero
      {"/=", 5, 0, 0, true},
      {"/=", INT32_MIN, -1, INT32_MIN, false},
      {"%=", -7, 2, -1, false},  // sign of the dividend
      {"%=", 7, -2, 1, false},
      {"%=", 5, 0, 0, true},
      {"%=", INT32_MIN, -1, 0, false},
      {"<<=", 5, 33, 10, false},          // count mod 32
      {"<<=", 1, 31, INT32_MIN, false},
      {"<<=", 0x80, -4, 8, false},        // negative: logical right
      {"<<=", -1, -28, 0xF, false},
      {"<<=", 1, INT32_MIN, 1, false},    // -(INT32_MIN) mod 32 is 0
      {">>=", -16, 4, 0x0FFFFFFF, false}, // logical
      {">>=", 5, 32, 5, false},
      {">>=", 1, -3, 8, false},           // negative: left
      {">>=", -1, -33, -2, false},
      {"&=", 12, 10, 8, false},
      {"|=", 12, 10, 14, false},
      {"^=", 12, 10, 6, false},
      {"++", 5, 0, 6, false},
      {"++", INT32_MAX, 0, INT32_MIN, false},
      {"--", INT32_MIN, 0, INT32_MAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.current) + " " + std::to_string(c.value));
    bool divideByZero = !c.divideByZero;
    EXPECT_EQ(CombineAssignment(c.op, c.current, c.value, divideByZero), c.expected);
    EXPECT_EQ(divideByZero, c.divideByZero);
  }
}

TEST_F(ReaderParse, AssignmentsDefineVariablesAndListTheirValue) {
  struct Step {
    const char* op;
    const char* operands;
    int32_t value;
    const char* listed;
    std::vector<int> diagnostics;
  };
  const Step steps[] = {
      {"=", "5", 5, "  00000005", {}},
      {"+=", "2", 7, "  00000007", {}},
      {"++", "", 8, "  00000008", {}},
      {"%=", "0", 0, "  00000000", {114}},
      {"=", "3", 3, "  00000003", {}},
      {"<<=", "D'33'", 6, "  00000006", {}},  // 33 mod 32 = 1
      {"-=", "7", -1, "  FFFFFFFF", {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.op) + " " + s.operands);
    ui.diagnostics.clear();
    AssignSymbol(a, "count", s.op, s.operands);
    std::string name = "count";
    EXPECT_EQ(SymbolValue(a, name), s.value);
    EXPECT_EQ(a.cursor.ListObjectField, s.listed);
    EXPECT_EQ(ui.Numbers(), s.diagnostics);
  }
  EXPECT_EQ(SymbolKind(a, "count"), skVariable);
}

TEST_F(ReaderParse, UpdatingAnUndefinedSymbolReportsItAndStartsFromZero) {
  AssignSymbol(a, "fresh", "+=", "4");
  std::string name = "fresh";
  EXPECT_EQ(SymbolValue(a, name), 4);
  ASSERT_FALSE(ui.diagnostics.empty());
  EXPECT_EQ(ui.diagnostics[0].number, 113);
  EXPECT_EQ(ui.diagnostics[0].text, "Symbol not previously defined (fresh)");
}

// ---- Reading files ----

class ReaderFiles : public ::testing::Test {
 protected:
  RecordingFrontEnd ui;
  Assembly a{&ui};
  TempDir dir;

  std::vector<std::pair<int, int>> NumbersAndLines() const {
    std::vector<std::pair<int, int>> v;
    for (const auto& d : ui.diagnostics) v.emplace_back(d.number, d.line);
    return v;
  }
};

TEST_F(ReaderFiles, LinesAreExpandedFoldedAndCutAtTheComment) {
  dir.Write("m.asm", "\tmovlw 'a' ; Mixed Case\r\nlbl:\tnop\n");
  CreateMainSourceFile(a, dir.File("m.asm"));
  a.options.CaseSensitive = false;
  std::string line, statement;
  ReadSourceLine(a, line, statement);
  EXPECT_EQ(line, "        MOVLW 'a' ; Mixed Case");
  EXPECT_EQ(statement, "        MOVLW 'a'");
  EXPECT_EQ(a.cursor.ListLineNumber, 1);
  EXPECT_EQ(a.cursor.ListLineFlags, 0x90);
  ReadSourceLine(a, line, statement);
  EXPECT_EQ(line, "LBL:    NOP");
  EXPECT_EQ(a.cursor.ListLineNumber, 2);
  ReadSourceLine(a, line, statement);
  EXPECT_TRUE(a.source.SourceExhausted);
  EXPECT_TRUE(line.empty());
  EXPECT_TRUE(statement.empty());
  EXPECT_EQ(a.source.SourceFiles[0]->TotalLines, 2);
}

TEST_F(ReaderFiles, ListingCopyPullsTheCommentBackAfterALongArgument) {
  dir.Write("m.asm",
            "mac MACRO longparameter\n"
            "  movlw longparameter   ; c\n"
            "  ENDM\n"
            "  mac 123456789012345678\n");
  CreateMainSourceFile(a, dir.File("m.asm"));
  test::StartPass2(a);
  a.target.CurrentCore = cfCore14;
  InstallInstructionTables(a, cfCore14);
  std::string line, statement;
  for (int i = 0; i < 4; ++i) {
    ReadSourceLine(a, line, statement);
    ProcessStatement(a, line, statement);
  }
  ReadSourceLine(a, line, statement);  // the body line of the expansion
  EXPECT_EQ(statement, "  movlw 123456789012345678");
  EXPECT_EQ(line, "  movlw 123456789012345678 ; c");
}

TEST_F(ReaderFiles, IncludeLooksInTheCurrentDirectoryThenBesideTheMainFile) {
  dir.Write("src/main.asm", "  INCLUDE defs\n  INCLUDE \"sub/other.inc\"\n  END\n");
  dir.Write("src/DEFS.asm", "fromdefs = 7\n");
  dir.Write("src/sub/other.inc", "fromother = 1\n");
  {
    test::ScopedCurrentDirectory cwd(dir.Path());
    test::RunBothPasses(a, "src/main.asm");
  }
  std::string name = "fromdefs";
  EXPECT_EQ(SymbolValue(a, name), 7);
  TSourceFile* defs = FindSourceFile(a, 1);
  ASSERT_NE(defs, nullptr);
  // The record keeps the full path with the case found on disk.
  EXPECT_EQ(defs->Name, (std::filesystem::canonical(dir.Path()) / "src/DEFS.asm").string());
  EXPECT_EQ(defs->TotalLines, 1);
  // A name with a directory is looked for only where it says.
  ASSERT_EQ(ui.diagnostics.size(), 1u);
  EXPECT_EQ(ui.diagnostics[0].number, 105);
  EXPECT_EQ(ui.diagnostics[0].text, "Cannot open file (Include File \"sub/other.inc\" not found)");
  EXPECT_EQ(ui.diagnostics[0].line, 2);
}

TEST_F(ReaderFiles, IncludeInTheCurrentDirectoryWinsAndKeepsItsFullPath) {
  dir.Write("src/main.asm", "  INCLUDE <defs>\n  END\n");
  dir.Write("src/defs.ASM", "fromdefs = 7\n");
  dir.Write("defs.ASM", "fromdefs = 1\n");
  {
    test::ScopedCurrentDirectory cwd(dir.Path());
    test::RunBothPasses(a, "src/main.asm");
  }
  std::string name = "fromdefs";
  EXPECT_EQ(SymbolValue(a, name), 1);
  TSourceFile* defs = FindSourceFile(a, 1);
  ASSERT_NE(defs, nullptr);
  EXPECT_EQ(defs->Name, (std::filesystem::canonical(dir.Path()) / "defs.ASM").string());
  EXPECT_TRUE(ui.diagnostics.empty());
}

// The working directory's entries, once read for a case variant, tell which plain names are
// not there; a name that is one of them (a case variant, a link, a dangling link) is still
// looked at. Each record keeps its full path, and a new run looks again.
TEST_F(ReaderFiles, IncludesFromTheWorkingDirectoryAfterAMissFollowTheSameSearch) {
  dir.Write("src/main.asm",
            "  INCLUDE \"nothere.inc\"\n  INCLUDE \"top.inc\"\n  INCLUDE \"beside.inc\"\n"
            "  INCLUDE \"alias.inc\"\n  INCLUDE \"dangling.inc\"\n  INCLUDE \"sub\"\n  END\n");
  dir.Write("TOP.INC", "fromtop = 1\n");
  dir.Write("src/beside.inc", "frombeside = 2\n");
  dir.Write("src/dangling.inc", "fromdangling = 3\n");
  dir.Write("src/sub.ASM", "fromsub = 4\n");
  std::filesystem::create_directory(dir.Path() / "sub.ASM");  // a directory is no include file
  std::filesystem::create_symlink("TOP.INC", dir.Path() / "alias.inc");
  std::filesystem::create_symlink("missing.inc", dir.Path() / "dangling.inc");
  const std::string here = std::filesystem::canonical(dir.Path()).string() + "/";
  {
    test::ScopedCurrentDirectory cwd(dir.Path());
    test::RunBothPasses(a, "src/main.asm");
  }
  ASSERT_EQ(NumbersAndLines(), (std::vector<std::pair<int, int>>{{105, 1}}));
  EXPECT_EQ(ui.diagnostics[0].text, "Cannot open file (Include File \"nothere.inc\" not found)");
  struct Found {
    uint32_t number;
    std::string name, openName, symbol;
    int value;
  };
  const Found found[] = {
      {1, here + "TOP.INC", here + "TOP.INC", "fromtop", 1},  // the case on disk
      {2, here + "src/beside.inc", "src/beside.inc", "frombeside", 2},
      {3, here + "alias.inc", here + "alias.inc", "fromtop", 1},  // the link's own name
      {4, here + "src/dangling.inc", "src/dangling.inc", "fromdangling", 3},
      {5, here + "src/sub.ASM", "src/sub.ASM", "fromsub", 4},
  };
  for (const Found& f : found) {
    const TSourceFile* record = FindSourceFile(a, f.number);
    ASSERT_NE(record, nullptr) << f.number;
    EXPECT_EQ(record->Name, f.name);
    EXPECT_EQ(record->OpenName, f.openName);
    EXPECT_EQ(record->TotalLines, 1u) << f.name;
    std::string symbol = f.symbol;
    EXPECT_EQ(SymbolValue(a, symbol), f.value) << f.symbol;
  }
  EXPECT_EQ(FindSourceFile(a, 6), nullptr);

  // Made between two runs: the next run finds it.
  dir.Write("nothere.inc", "fromnothere = 5\n");
  ui.diagnostics.clear();
  Assembly next{&ui};
  {
    test::ScopedCurrentDirectory cwd(dir.Path());
    test::RunBothPasses(next, "src/main.asm");
  }
  EXPECT_TRUE(ui.diagnostics.empty());
  ASSERT_NE(FindSourceFile(next, 1), nullptr);
  EXPECT_EQ(FindSourceFile(next, 1)->Name, here + "nothere.inc");
  std::string symbol = "fromnothere";
  EXPECT_EQ(SymbolValue(next, symbol), 5);
}

TEST_F(ReaderFiles, IncludeDirectoriesAreSearchedInOrderAfterTheUsualPlaces) {
  // Each include file defines the symbol "from" with a number telling where it was found.
  dir.Write("src/main.asm",
            "  INCLUDE only2.inc\n"       // in the second directory only
            "  INCLUDE both.inc\n"        // in both: the first wins
            "  INCLUDE \"lib/deep.inc\"\n"  // a directory part, found below the second
            "  INCLUDE beside.inc\n"      // beside the main file and in a directory: beside wins
            "  INCLUDE here.inc\n"        // in the current directory and in a directory
            "  END\n");
  dir.Write("one/both.inc", "both = 1\n");
  dir.Write("one/beside.inc", "beside = 1\n");
  dir.Write("two/only2.inc", "only2 = 2\n");
  dir.Write("two/both.inc", "both = 2\n");
  dir.Write("two/lib/deep.inc", "deep = 2\n");
  dir.Write("src/beside.inc", "beside = 3\n");
  dir.Write("here.inc", "here = 4\n");
  dir.Write("two/here.inc", "here = 2\n");
  a.options.IncludeDirectories = {dir.File("one") + "/", "two/"};  // absolute, and relative to the current directory
  {
    test::ScopedCurrentDirectory cwd(dir.Path());
    test::RunBothPasses(a, "src/main.asm");
  }
  EXPECT_TRUE(ui.diagnostics.empty()) << ui.diagnostics.front().text;
  const std::pair<std::string, int32_t> expected[] = {
      {"only2", 2}, {"both", 1}, {"deep", 2}, {"beside", 3}, {"here", 4}};
  for (auto [name, value] : expected) EXPECT_EQ(SymbolValue(a, name), value) << name;
  TSourceFile* deep = FindSourceFile(a, 3);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->Name, (std::filesystem::canonical(dir.Path()) / "two/lib/deep.inc").string());
}

// Includes are looked up in their directories' handles: the same files are found through
// nested directories, case variants, include directories named relatively and absolutely
// and more directories than there are handles, whether the main source is named relatively
// or absolutely; a FIFO (or a link to one) is no include file and is never opened.
TEST_F(ReaderFiles, IncludesInNestedDirectoriesAreFoundAsTheirPathsAreWalked) {
  const std::string root = std::filesystem::canonical(dir.Path()).string();
  std::string main =
      "  INCLUDE \"b.inc\"\n"               // beside the main source; includes a nested path
      "  INCLUDE \"Proj/SRC/sub/d.INC\"\n"  // a case variant of each part but the third
      "  INCLUDE \"e.inc\"\n"               // in the relative include directory
      "  INCLUDE \"f.inc\"\n"               // in the absolute one
      "  INCLUDE \"fifo.inc\"\n"            // a FIFO beside the main source
      "  INCLUDE \"link.inc\"\n";           // a link to it
  const int kDirectories = static_cast<int>(FileIdentifier::kMaxDirectoryHandles) + 4;
  for (int i = 0; i < kDirectories; ++i) {
    main += "  INCLUDE \"many/d" + std::to_string(i) + "/x.inc\"\n";
    char value[16];
    std::snprintf(value, sizeof value, "0x%x", i);
    dir.Write("many/d" + std::to_string(i) + "/x.inc", "m" + std::to_string(i) + " = " + value + "\n");
  }
  main += "  INCLUDE \"b.inc\"\n  END\n";  // met again: read from its record
  dir.Write("proj/src/main.asm", main);
  dir.Write("proj/src/b.inc", "b = 1\n  INCLUDE \"proj/src/sub/c.inc\"\n");
  dir.Write("proj/src/sub/c.inc", "c = 2\n");
  dir.Write("proj/src/sub/D.inc", "d = 3\n");
  dir.Write("proj/lib/e.inc", "e = 4\n");
  dir.Write("proj/abs/f.inc", "f = 5\n");
  const std::string fifo = root + "/proj/src/fifo.inc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("fifo.inc", root + "/proj/src/link.inc");
  // Text waits in the FIFO: a run that opened and read it would take it away.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string waiting = "fifo = 6\n";
  ASSERT_EQ(::write(writer, waiting.data(), waiting.size()), static_cast<ssize_t>(waiting.size()));

  for (const std::string& source : {std::string("proj/src/main.asm"), root + "/proj/src/main.asm"}) {
    RecordingFrontEnd ui;
    Assembly run{&ui};
    run.options.IncludeDirectories = {"proj/lib/", root + "/proj/abs/"};
    {
      test::ScopedCurrentDirectory cwd(root);
      test::RunBothPasses(run, source);
    }
    std::vector<std::pair<int, int>> diagnostics;
    for (const auto& d : ui.diagnostics) diagnostics.emplace_back(d.number, d.line);
    ASSERT_EQ(diagnostics, (std::vector<std::pair<int, int>>{{105, 5}, {105, 6}})) << source;
    EXPECT_EQ(ui.diagnostics[0].text, "Cannot open file (Include File \"fifo.inc\" not found)");
    EXPECT_EQ(ui.diagnostics[1].text, "Cannot open file (Include File \"link.inc\" not found)");
    const std::string beside = source.front() == '/' ? root + "/proj/src/" : "proj/src/";
    const struct {
      uint32_t number;
      std::string name, openName;
    } records[] = {
        {1, root + "/proj/src/b.inc", beside + "b.inc"},
        {2, root + "/proj/src/sub/c.inc", "proj/src/sub/c.inc"},
        {3, root + "/proj/src/sub/D.inc", "proj/src/sub/D.inc"},
        {4, root + "/proj/lib/e.inc", "proj/lib/e.inc"},
        {5, root + "/proj/abs/f.inc", root + "/proj/abs/f.inc"},
        {6, root + "/many/d0/x.inc", "many/d0/x.inc"},
        {static_cast<uint32_t>(5 + kDirectories), root + "/many/d" + std::to_string(kDirectories - 1) + "/x.inc",
         "many/d" + std::to_string(kDirectories - 1) + "/x.inc"},
    };
    for (const auto& r : records) {
      const TSourceFile* record = FindSourceFile(run, r.number);
      ASSERT_NE(record, nullptr) << r.number;
      EXPECT_EQ(record->Name, r.name) << source;
      EXPECT_EQ(record->OpenName, r.openName) << source;
    }
    for (const auto& [name, value] : std::vector<std::pair<std::string, int>>{
             {"b", 1}, {"c", 2}, {"d", 3}, {"e", 4}, {"f", 5}, {"m0", 0}, {"m19", 19}}) {
      std::string symbol = name;
      EXPECT_EQ(SymbolValue(run, symbol), value) << name << " from " << source;
    }
    EXPECT_FALSE(IsSymbolDefined(run, "fifo")) << source;
  }
  std::string left(64, '\0');
  EXPECT_EQ(::read(writer, left.data(), left.size()), static_cast<ssize_t>(waiting.size()));
  EXPECT_EQ(left.substr(0, waiting.size()), waiting);
  ::close(writer);
}

TEST_F(ReaderFiles, AnAbsoluteIncludeNameIsNotLookedForInIncludeDirectories) {
  dir.Write("m.asm", "  INCLUDE \"/lib/absent.inc\"\n  END\n");
  dir.Write("inc/lib/absent.inc", "x = 1\n");
  a.options.IncludeDirectories = {dir.File("inc") + "/"};
  test::RunBothPasses(a, dir.File("m.asm"));
  ASSERT_EQ(ui.Numbers(), std::vector<int>{105});
  EXPECT_EQ(ui.diagnostics[0].text, "Cannot open file (Include File \"/lib/absent.inc\" not found)");
}

TEST_F(ReaderFiles, Pass2ReadsIncludesMetInAnotherOrderFromTheirOwnRecords) {
  // Pass 1 takes the ELSE branch (the label is not defined yet): a.inc is file 1, b.inc
  // file 2. Pass 2 takes the IFDEF branch and meets them the other way round; each is
  // still read from the record pass 1 made of it.
  dir.Write("m.asm",
            "  IFDEF later\n  INCLUDE b.inc\n  INCLUDE a.inc\n"
            "  ELSE\n  INCLUDE a.inc\n  INCLUDE b.inc\n  ENDIF\nlater\n  END\n");
  dir.Write("a.inc", "x1 bogus\n");
  dir.Write("b.inc", "\nx2 bogus\n");
  {
    test::ScopedCurrentDirectory cwd(dir.Path());
    test::RunBothPasses(a, "m.asm");
  }
  const std::vector<std::pair<int, int>> expected = {{122, 2}, {122, 1}};
  EXPECT_EQ(NumbersAndLines(), expected);
  ASSERT_EQ(ui.diagnostics.size(), 2u);
  EXPECT_NE(ui.diagnostics[0].path.find("b.inc"), std::string::npos);
  EXPECT_NE(ui.diagnostics[1].path.find("a.inc"), std::string::npos);
  ASSERT_NE(FindSourceFile(a, 2), nullptr);
  EXPECT_NE(FindSourceFile(a, 2)->Name.find("b.inc"), std::string::npos);
}

TEST_F(ReaderFiles, AFileThatIncludesItselfStopsAtTheSixthLevel) {
  // Each level reports its own second line: pass 2 reads every level from its own record.
  dir.Write("m.asm", "  INCLUDE self.inc\n  END\n");
  dir.Write("self.inc", "  INCLUDE self.inc\nlbl bogus\n");
  {
    test::ScopedCurrentDirectory cwd(dir.Path());
    test::RunBothPasses(a, "m.asm");
  }
  const std::vector<std::pair<int, int>> expected = {
      {138, 1}, {122, 2}, {122, 2}, {122, 2}, {122, 2}, {122, 2}};
  EXPECT_EQ(NumbersAndLines(), expected);
  for (const auto& d : ui.diagnostics) EXPECT_NE(d.path.find("self.inc"), std::string::npos);
  EXPECT_EQ(a.source.IncludeDepth, 0);
  EXPECT_EQ(a.source.SourceKindDepth, 0);
}

TEST_F(ReaderFiles, IncludesNestFiveDeep) {
  // m includes n1, n1 includes n2, ... n5 tries n6.
  dir.Write("m.asm", "  INCLUDE n1.inc\n  END\n");
  for (int i = 1; i <= 6; ++i)
    dir.Write("n" + std::to_string(i) + ".inc",
              "  INCLUDE n" + std::to_string(i + 1) + ".inc\nlevel" + std::to_string(i) + " = 1\n");
  {
    test::ScopedCurrentDirectory cwd(dir.Path());
    test::RunBothPasses(a, "m.asm");
  }
  ASSERT_EQ(ui.Numbers(), std::vector<int>{138});
  EXPECT_NE(ui.diagnostics[0].path.find("n5.inc"), std::string::npos);
  EXPECT_EQ(SymbolKind(a, "level5"), skVariable);
  EXPECT_EQ(SymbolKind(a, "level6"), skUndefined);
}

TEST_F(ReaderFiles, ProgressFollowsTheFileInPass2) {
  class ProgressFrontEnd final : public SilentFrontEnd {
   public:
    void SetCurrentFile(std::string_view name) override { files.emplace_back(name); }
    void SetProgress(int percent) override { percents.push_back(percent); }
    std::vector<std::string> files;
    std::vector<int> percents;
  } progress;
  Assembly b(&progress);
  dir.Write("m.asm", "  nop\n  nop\n  nop\n  nop\n");
  test::RunBothPasses(b, dir.File("m.asm"));
  EXPECT_EQ(progress.files, std::vector<std::string>{"m.asm"});
  EXPECT_EQ(progress.percents, (std::vector<int>{25, 50, 75, 100}));
}

// Lines that share a percentage show it once, and a file read again at once shows its
// share from its start again.
TEST_F(ReaderFiles, ProgressIsShownWhenTheFileOrItsShareChanges) {
  struct ProgressFrontEnd : SilentFrontEnd {
    std::vector<std::string> files;
    std::vector<int> percents;
    void SetCurrentFile(std::string_view name) override { files.emplace_back(name); }
    void SetProgress(int percent) override { percents.push_back(percent); }
  };
  std::string nops;
  for (int i = 0; i < 299; ++i) nops += " nop\n";
  std::vector<int> everyPercent;
  for (int p = 0; p <= 100; ++p) everyPercent.push_back(p);
  const struct {
    const char* what;
    std::string main;
    std::vector<std::string> files;
    std::vector<int> percents;
  } cases[] = {
      // Line L of 300 shows L * 100 / 300 percent: lines 1 and 2 show 0, line 300 shows 100.
      {"300 lines", nops + " end\n", {"p.asm"}, everyPercent},
      // Six lines; the macro reads the two lines of i.inc twice without a line of p.asm between.
      {"a file read twice in a row",
       "m macro\n include \"i.inc\"\n include \"i.inc\"\n endm\n m\n end\n",
       {"p.asm", "i.inc", "p.asm"},
       {16, 33, 50, 66, 83, 50, 100, 50, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("i.inc", " nop\n nop\n");
    dir.Write("p.asm", c.main);
    ProgressFrontEnd fe;
    Assembly run(&fe);
    test::RunBothPasses(run, dir.File("p.asm"));
    EXPECT_EQ(fe.files, c.files);
    EXPECT_EQ(fe.percents, c.percents);
  }
}

// Line L of T lines shows L * 100 / T percent, and the same percentage holds from the first
// line whose share reaches it to the line before the first whose share reaches the next. Files
// of up to 2^24 lines are worked out in 32 bits, longer ones in 64: both give the same.
TEST(ProgressRange, PercentAndItsLinesFromSmallToHugeFiles) {
  const struct {
    uint32_t line, total, percent, from, until;
  } cases[] = {
      {0, 0, 100, 0, UINT32_MAX},  // no total: every line shows 100
      {7, 0, 100, 0, UINT32_MAX},
      {1, 4, 25, 1, 2},  // 1/4: 25 % from line 1 (25 * 4 / 100) to 2 (26 * 4 / 100, rounded up)
      {4, 4, 100, 4, 5},
      {1, 300, 0, 0, 3},     // lines 0..2 show 0 (line 3 is 1 %)
      {299, 300, 99, 297, 300},
      {300, 300, 100, 300, 303},
      {5, 3, 166, 5, 6},  // read past its total (a file that grew): 166 % from 4.98 -> 5 to 5.01 -> 6
      // At the end of the narrow range and just past it, the same arithmetic.
      {16777216, 16777216, 100, 16777216, 16944989},  // 101 * 2^24 / 100 = 16944988.16
      {16777217, 16777217, 100, 16777217, 16944990},  // 101 * (2^24 + 1) / 100 = 16944989.17
      {8388608, 16777216, 50, 8388608, 8556381},      // 51 * 2^24 / 100 = 8556380.16
      {8388609, 16777218, 50, 8388609, 8556382},      // 51 * (2^24 + 2) / 100 = 8556381.18
      {16777217, 1, 1677721700, 16777217, 16777218},  // the share itself past 2^24
      {4294967295u, 4294967295u, 100, 4294967295u, UINT32_MAX},  // the next share's first line is cut to 2^32 - 1
      {100, 4294967295u, 0, 0, 42949673},  // 1 % of 2^32 - 1 is 42949672.95
  };
  for (const auto& c : cases) {
    const TProgressRange r = ProgressRange(c.line, c.total);
    EXPECT_EQ(r.Percent, c.percent) << c.line << " of " << c.total;
    EXPECT_EQ(r.From, c.from) << c.line << " of " << c.total;
    EXPECT_EQ(r.Until, c.until) << c.line << " of " << c.total;
  }
}

// The absolute name an include is known by: composed from the working directory and the
// name when both are plain, made by the full walk otherwise; a plain absolute name kept once
// stands for itself.
TEST_F(ReaderFiles, AbsoluteNamesOfIncludesAreTheWorkingDirectoryAndTheName) {
  const std::string here = a.source.Identifier.WorkingDirectory();
  ASSERT_FALSE(here.empty());
  ASSERT_EQ(here.back(), '/');
  const struct {
    std::string name, absolute;
  } cases[] = {
      {"x.inc", here + "x.inc"},
      {"inc/x.inc", here + "inc/x.inc"},
      {"inc//x.inc", here + "inc/x.inc"},
      {"./x.inc", here + "x.inc"},
      {"inc\\x.inc", here + "inc/x.inc"},
      {"a/../x.inc", here + "a/../x.inc"},
      {"/w/src/x.inc", "/w/src/x.inc"},
      {"/w/./x.inc", "/w/x.inc"},
      {"//w/x.inc", "/w/x.inc"},
      {"inc/", here + "inc/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeepAbsoluteName(a, c.name), c.absolute) << c.name;
    EXPECT_EQ(KeepAbsoluteName(a, c.name), AbsolutePathIn(c.name, here)) << c.name;
  }
  const std::string_view kept = KeepSourceName(a, "/w/src/x.inc");
  EXPECT_EQ(KeepAbsoluteName(a, kept, kept).data(), kept.data());
  const std::string_view other = KeepSourceName(a, "/w/src/y.inc");
  EXPECT_EQ(KeepAbsoluteName(a, kept, other), "/w/src/x.inc");
}

TEST_F(ReaderFiles, HostileInputGivesDiagnosticsOnly) {
  std::string junk;
  std::mt19937 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    const char c = static_cast<char>(rng() & 0xFF);
    junk.push_back(c == '\x1A' ? '?' : c);  // Ctrl-Z would end the file
  }
  junk += "\n" + std::string(100000, 'x') + "\n";
  junk += std::string("lbl\0nop\n", 8);
  junk += std::string(5000, '\t') + "\n";
  dir.Write("junk.asm", junk);
  test::RunBothPasses(a, dir.File("junk.asm"));
  EXPECT_TRUE(a.source.SourceExhausted);
  EXPECT_FALSE(ui.diagnostics.empty());
  for (const auto& d : ui.diagnostics) EXPECT_LE(d.text.size(), 255u);
  EXPECT_GE(a.source.SourceFiles[0]->TotalLines, 3);
}

TEST_F(ReaderFiles, LongLinesAreCutAt200) {
  dir.Write("m.asm", std::string(100000, 'y') + "\n");
  CreateMainSourceFile(a, dir.File("m.asm"));
  std::string line, statement;
  ReadSourceLine(a, line, statement);
  EXPECT_EQ(line, std::string(200, 'y'));
}

// " DW 1,2,...,80" is 234 characters: the cut at 200 falls inside 69, so the words stop at
// 68 and a 6, and 70 to 80 are lost, now with error 175 on the line.
TEST_F(ReaderFiles, AStatementCutAt200CharactersGetsError175) {
  std::string dw = " DW ";
  for (int i = 1; i <= 80; ++i) dw += (i > 1 ? "," : "") + std::to_string(i);
  ASSERT_EQ(dw.size(), 234u);
  dir.Write("m.asm", " processor KX14\n radix dec\n" + dw + "\n end\n");
  test::RunBothPasses(a, dir.File("m.asm"));
  const std::vector<uint16_t>& words = ui.words;
  std::vector<uint16_t> expected;
  for (uint16_t i = 1; i <= 68; ++i) expected.push_back(i);
  expected.push_back(6);
  EXPECT_EQ(std::vector<uint16_t>(words.end() - std::min(words.size(), expected.size()), words.end()), expected);
  EXPECT_EQ(NumbersAndLines(), (std::vector<std::pair<int, int>>{{175, 3}}));
  EXPECT_EQ(ui.diagnostics[0].text, "Source line exceeds 200 characters");
}

TEST_F(ReaderFiles, OnlyACutIntoTheStatementIsReported) {
  const std::string pad(190, ' ');
  const struct {
    const char* what;
    std::string line;
    bool reported;
  } cases[] = {
      {"a cut inside the comment", " nop ; " + std::string(300, 'c'), false},
      {"blanks before the comment", " nop" + std::string(250, ' ') + "; c", false},
      {"a semicolon inside a string", pad + "dt \"a;" + std::string(20, 'b') + "\" ; c", true},
      {"tabs that widen the statement past 200", std::string(25, '\t') + " nop", true},
      {"tabs that widen only the comment", " nop ;" + std::string(40, '\t'), false},
      {"exactly 200 characters", " dw " + std::string(196, '1'), false},
      {"201 characters", " dw " + std::string(197, '1'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingFrontEnd fe;
    Assembly run(&fe);
    dir.Write("c.asm", " processor KX14\n" + c.line + "\n end\n");
    test::RunBothPasses(run, dir.File("c.asm"));
    int count175 = 0;
    for (const auto& d : fe.diagnostics) count175 += d.number == 175;
    EXPECT_EQ(count175, c.reported ? 1 : 0);
  }
}

// Where the comment starts decides the statement wherever the ';' falls, before or after a
// tab, a quote or a '#', around 16 bytes in and around the cut at 200 characters.
TEST_F(ReaderFiles, FileLinesSplitAtTheirComment) {
  const struct {
    const char* what;
    std::string raw;
    bool caseBlind;
    std::string line, statement;
  } cases[] = {
      {"no comment, trailing blank", "  movlw 0x1234 ", false, "  movlw 0x1234 ", "  movlw 0x1234"},
      {"';' as the 16th byte", "ab  cd  ef  gh ; c", false, "ab  cd  ef  gh ; c", "ab  cd  ef  gh"},
      {"';' as the 17th byte", "abcdefghijklmnop;x", false, "abcdefghijklmnop;x", "abcdefghijklmnop"},
      {"';' in a string", " dt \"a;b\" ; c", false, " dt \"a;b\" ; c", " dt \"a;b\""},
      {"a tab after the ';'", " nop ;\tc", false, " nop ;  c", " nop"},
      {"a tab before the ';'", "\tnop ; c", false, "        nop ; c", "        nop"},
      {"'#' only in the comment", " nop ; #v(1)", false, " nop ; #v(1)", " nop"},
      {"'#' in the statement", " #define X 1 ; c", false, " #define X 1 ; c", " #define X 1"},
      {"NUL in the statement", std::string(" nop\0x ; c", 10), false, std::string(" nop\0x ; c", 10),
       std::string(" nop\0x", 6)},
      {"an empty line", "", false, "", ""},
      {"blanks only", "    ", false, "    ", ""},
      {"';' at column 200", std::string(199, 'a') + ";" + std::string(10, 'c'), false,
       std::string(199, 'a') + ";", std::string(199, 'a')},
      {"';' at column 201", std::string(200, 'a') + ";c", false, std::string(200, 'a'), std::string(200, 'a')},
      {"case-blind up to the comment", " movlw x ; Mixed", true, " MOVLW X ; Mixed", " MOVLW X"},
      {"case-blind, a tab in the comment", " nop ; a\tb", true, " NOP ; a        b", " NOP"},
      {"case-blind, a quote", " dt 'a' ; b", true, " DT 'a' ; b", " DT 'a'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("c.asm", c.raw + "\n;\t'\"#\n");  // what follows the line must not count
    for (const bool viewed : {false, true}) {
      // Read into strings, and as the line loop reads it (seen in the file's text when
      // nothing changes it): the same line either way.
      RecordingFrontEnd fe;
      Assembly run(&fe);
      CreateMainSourceFile(run, dir.File("c.asm"));
      run.options.CaseSensitive = !c.caseBlind;
      std::string line, statement;
      TSourceLine source;
      if (viewed) {
        ReadSourceLine(run, source);
      } else {
        ReadSourceLine(run, line, statement);
        source.Line = line;
        source.Statement = statement;
      }
      EXPECT_EQ(source.Line, c.line) << viewed;
      EXPECT_EQ(source.Statement, c.statement) << viewed;
    }
  }
}

// With a #DEFINE entered, a '#v(...)' before the comment is still replaced, whatever
// follows the comment, and a '#' only in the comment leaves the text to the #DEFINE.
TEST_F(ReaderFiles, HashBeforeTheCommentIsSubstituted) {
  const struct {
    const char* what;
    std::string raw;
    std::string statement;
  } cases[] = {
      {"#v before a comment", " movlw r#v(2) ; c", " movlw r2"},
      {"#v of a name, a tab in the comment", " movlw r#v(X) ;\tc", " movlw r5"},
      {"'#' only in the comment", " movlw X ; #v(1)", " movlw 5"},
      {"#v without a comment", " movlw r#v(1)", " movlw r1"},
      {"#v after a tab", "\tmovlw r#v(3) ; c", "        movlw r3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("c.asm", c.raw + "\n");
    RecordingFrontEnd fe;
    Assembly run(&fe);
    CreateMainSourceFile(run, dir.File("c.asm"));
    DefineText(run, "X", "", "5", false);
    TSourceLine source;
    ReadSourceLine(run, source);
    EXPECT_EQ(source.Statement, c.statement);
    EXPECT_TRUE(fe.diagnostics.empty());
  }
}

// A #DEFINE and a macro parameter change a line read from the file; another line is
// seen as it was read.
TEST_F(ReaderFiles, OnlyALineThatCanChangeIsCopied) {
  dir.Write("m.asm",
            " #define X 1 ; c\n"
            " movlw X ; x\n"
            " movlw Y ; y\n"
            "mac macro p\n"
            " movlw p\n"
            " endm\n"
            " mac 5\n");
  CreateMainSourceFile(a, dir.File("m.asm"));
  test::StartPass2(a);
  a.target.CurrentCore = cfCore14;
  InstallInstructionTables(a, cfCore14);
  const struct {
    std::string_view line, statement;
  } expected[] = {
      {" #define X 1 ; c", " #define X 1"}, {" movlw X ; x", " movlw 1"}, {" movlw Y ; y", " movlw Y"},
      {"mac macro p", "mac macro p"},      {" movlw p", " movlw p"},   {" endm", " endm"},
      {" mac 5", " mac 5"},                {" movlw 5", " movlw 5"},
  };
  TSourceLine source;
  for (const auto& e : expected) {
    ReadSourceLine(a, source);
    EXPECT_EQ(source.Line, e.line);
    EXPECT_EQ(source.Statement, e.statement);
    ProcessStatement(a, source.Line, source.Statement);
  }
}

// A line whose #DEFINE names are replaced on the way is listed as read; a directive that
// keeps its names and a macro definition's lines keep them.
TEST_F(ReaderFiles, AStatementSubstitutedOnTheWayReadsAsTheFullPathGivesIt) {
  dir.Write("d.asm",
            "#define X 1\n"
            "#define T 2  \n"
            " movlw X ; x\n"
            " movwf T ; t\n"
            " movlw T\n"
            " ifdef X ; keeps X\n"
            " IFNDEF X\n"
            " endif\n"
            " endif\n"
            " ifdefs X ; a word longer than a directive\n"
            " #undefine T ; '#' in the statement\n"
            " movlw T ; T is gone\n"
            " undefine X ; kept, and no directive\n"
            " movlw X\n"
            "#define Y 3\n"
            "mac macro\n"
            " movlw Y ; defined\n"
            " endm\n"
            " movlw Y ; y\n");
  CreateMainSourceFile(a, dir.File("d.asm"));
  test::StartPass2(a);
  a.target.CurrentCore = cfCore14;
  InstallInstructionTables(a, cfCore14);
  const struct {
    std::string_view line, statement;
  } expected[] = {
      {"#define X 1", "#define X 1"},
      {"#define T 2  ", "#define T 2"},
      {" movlw X ; x", " movlw 1"},
      {" movwf T ; t", " movwf 2"},
      {" movlw T", " movlw 2"},
      {" ifdef X ; keeps X", " ifdef X"},
      {" IFNDEF X", " IFNDEF X"},
      {" endif", " endif"},
      {" endif", " endif"},
      {" ifdefs X ; a word longer than a directive", " ifdefs 1"},
      {" #undefine T ; '#' in the statement", " #undefine T"},
      {" movlw T ; T is gone", " movlw T"},
      {" undefine X ; kept, and no directive", " undefine X"},
      {" movlw X", " movlw 1"},
      {"#define Y 3", "#define Y 3"},
      {"mac macro", "mac macro"},
      {" movlw Y ; defined", " movlw Y"},
      {" endm", " endm"},
      {" movlw Y ; y", " movlw 3"},
  };
  TSourceLine source;
  for (const auto& e : expected) {
    SCOPED_TRACE(e.line);
    ReadSourceLine(a, source);
    EXPECT_EQ(source.Line, e.line);
    EXPECT_EQ(source.Statement, e.statement);
    ProcessStatement(a, source.Line, source.Statement);
  }
}

TEST_F(ReaderFiles, AMissingMainFileReadsAsEmpty) {
  test::RunBothPasses(a, dir.File("absent.asm"));
  EXPECT_TRUE(a.source.SourceExhausted);
  EXPECT_EQ(a.source.SourceFiles[0]->TotalLines, 0);
}

}  // namespace
}  // namespace korax
