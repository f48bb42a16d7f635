// Conditional assembly and WHILE loops: the level stack and its limits, ELSE rules, loop
// limits, and the line-source stack under arbitrary (also improperly nested) sources.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Assembly.h"
#include "SourceRunner.h"
#include "TestSupport.h"
#include "driver/Korax.h"
#include "source/Conditionals.h"
#include "source/Reader.h"
#include "symbols/Symbols.h"

namespace korax {
namespace {

using test::RecordingFrontEnd;
using test::TempDir;

// Tests conditional assembly, WHILE loops and the shared stack of open blocks. The CondStack tests
// call the directive handlers directly and then read the depth counters and the recorded
// diagnostics. The CondLoops tests write a source file and run both passes over it, because a loop
// body has to be collected from source lines. An open conditional counts in both IfDepth and
// SourceKindDepth, so code here that resets one by hand resets the other too. The last test feeds
// random block lines and checks after reading and after processing a line that the stack entries
// still add up to the counters.
class CondStack : public ::testing::Test {
 protected:
  void SetUp() override { test::StartPass2(a); }
  // Declared before the Assembly that is built with its address, so it is constructed first and
  // destroyed last.
  RecordingFrontEnd ui;
  Assembly a{&ui};
};

// The table is one script, not a set of independent cases: a step runs on the state the previous
// one left, so rows cannot be reordered. At index 4 the outer ELSE turns level 1 on, index 6 turns
// level 2 off again, and the ENDIF at index 7 returns to the active level 1.
TEST_F(CondStack, BranchesAndNestedLevels) {
  using Handler = void (*)(Assembly&, std::string_view, std::string_view);
  struct Step {
    Handler handler;
    const char* operands;
    bool active;
    int depth;
  };
  // IF 0 ... ELSE ... ENDIF takes the ELSE branch; an IF 1 inside the false branch stays
  // skipped, and so does its own ELSE branch.
  const Step steps[] = {
      {HandleIf, "0", false, 1},   {HandleIf, "1", false, 2}, {HandleElse, "", false, 2},
      {HandleEndif, "", false, 1}, {HandleElse, "", true, 1}, {HandleIf, "1", true, 2},
      {HandleElse, "", false, 2},  {HandleEndif, "", true, 1}, {HandleEndif, "", true, 0},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    steps[i].handler(a, "", steps[i].operands);
    EXPECT_EQ(AssemblyActive(a), steps[i].active);
    EXPECT_EQ(a.conds.IfDepth, steps[i].depth);
    // A conditional also takes one entry on the block stack. With no loop, macro or include open,
    // both depths must therefore be equal.
    EXPECT_EQ(a.source.SourceKindDepth, steps[i].depth);
  }
  EXPECT_TRUE(ui.diagnostics.empty());
}

TEST_F(CondStack, ASkippedIfIsNotEvaluated) {
  HandleIf(a, "", "0");
  // This operand has an unknown name and a dangling operator, so evaluating it would have to
  // complain. The empty diagnostics below show that the false outer level keeps it from being
  // looked at.
  HandleIf(a, "", "undefined_name +");
  HandleIfdef(a, "", "ALSO_UNDEFINED");
  EXPECT_TRUE(ui.diagnostics.empty());
  // Skipped levels are still counted, because their ENDIFs must pair with them and not with the
  // outer IF.
  EXPECT_EQ(a.conds.IfDepth, 3);
  // IfActive is indexed by level starting at 1; entry 1 belongs to the outer IF 0.
  EXPECT_FALSE(a.conds.IfActive[2]);
  EXPECT_FALSE(a.conds.IfActive[3]);
}

TEST_F(CondStack, ElseAndEndifOutOfPlace) {
  // No level is open for this ENDIF or for the ELSE after it, so both are reported as 125.
  HandleEndif(a, "", "");
  HandleElse(a, "", "");
  HandleIf(a, "", "0");
  HandleElse(a, "", "");
  HandleElse(a, "", "");  // a second ELSE in one level
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{125, 125, 125}));
  EXPECT_EQ(ui.diagnostics[0].text, "Illegal condition (ENDIF)");
  EXPECT_EQ(ui.diagnostics[1].text, "Illegal condition");
  // IF 0 starts false and the first ELSE makes it true. Had the refused second ELSE flipped it
  // again, this entry would be false.
  EXPECT_TRUE(a.conds.IfActive[1]);  // flipped once only
}

TEST_F(CondStack, SixteenLevelsAndTheSeventeenthIsReportedEvenWhileSkipping) {
  HandleIf(a, "", "0");
  // Starts at 2 because the IF 0 above already holds level 1; the loop fills levels 2 to 16, which
  // are skipped.
  for (int i = 2; i <= 16; ++i) HandleIf(a, "", "1");
  EXPECT_EQ(a.conds.IfDepth, 16);
  EXPECT_TRUE(ui.diagnostics.empty());
  // A refused opener must push nothing on either stack. The two depths below stay at 16 after
  // three of them, and the limit is reported although the region is being skipped.
  HandleIf(a, "", "1");
  HandleIfdef(a, "", "X");
  HandleIfndef(a, "", "X");
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{142, 142, 142}));
  EXPECT_EQ(a.conds.IfDepth, 16);
  EXPECT_EQ(a.source.SourceKindDepth, 16);
}

TEST_F(CondStack, IfdefAndIfndef) {
  DefineSymbol(a, "KNOWN", skConstant, 1);
  struct Case {
    void (*handler)(Assembly&, std::string_view, std::string_view);
    const char* name;
    bool opens;
    bool active;
  };
  const Case cases[] = {
      {HandleIfdef, "KNOWN", true, true},
      {HandleIfdef, "UNKNOWN", true, false},
      {HandleIfndef, "KNOWN", true, false},
      {HandleIfndef, "UNKNOWN", true, true},
      {HandleIfdef, "9x", false, false},  // no symbol name: 121, no level
      {HandleIfndef, "a b", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one Assembly, so the message list and the level left by the previous case
    // are cleared by hand. Both counters go back together.
    ui.diagnostics.clear();
    a.conds.IfDepth = 0;
    a.source.SourceKindDepth = 0;
    c.handler(a, "", c.name);
    EXPECT_EQ(a.conds.IfDepth, c.opens ? 1 : 0);
    if (c.opens) {
      EXPECT_EQ(AssemblyActive(a), c.active);
      EXPECT_TRUE(ui.diagnostics.empty());
    } else {
      EXPECT_EQ(ui.Numbers(), std::vector<int>{121});
    }
  }
  // Inside a skipped region IFNDEF opens a false level whatever the name.
  a.conds.IfDepth = 0;
  a.source.SourceKindDepth = 0;
  HandleIf(a, "", "0");
  HandleIfndef(a, "", "UNKNOWN");
  // UNKNOWN is undefined, so IFNDEF alone would give a true level; it is false here because level
  // 1 is.
  EXPECT_FALSE(a.conds.IfActive[2]);
}

TEST_F(CondStack, EndMakesEverythingActive) {
  HandleIf(a, "", "0");
  EXPECT_FALSE(AssemblyActive(a));
  // The false level is still open at this point. AssemblyActive must answer true regardless of it
  // once END has been seen.
  a.source.EndSeen = true;
  EXPECT_TRUE(AssemblyActive(a));
}

// One leading # or . is accepted and letter case is ignored.
TEST(CondKeywords, ConditionalKeywordsWithOnePrefix) {
  for (const char* k : {"IF", "if", "#IF", ".if", "IFDEF", "#IFNDEF", "ELSE", ".ELSE", "ENDIF",
                        "#endif", "FI", ".FI", "END", ".END"})
    EXPECT_TRUE(IsConditionalKeyword(k)) << k;
  // Near misses: an empty word, a bare prefix, doubled prefixes, a keyword with a letter too many
  // or too few, and directives that are no conditionals, WHILE and ENDW among them.
  for (const char* k : {"", "#", "WHILE", "ENDW", "##IF", ".#IF", "IFF", "ENDM", "#DEFINE", "EN"})
    EXPECT_FALSE(IsConditionalKeyword(k)) << k;
}

TEST_F(CondStack, EndifInsideAnotherBlockUnwindsToItsLevel) {
  HandleIf(a, "", "1");
  PushSourceEntry(a, lsWhileLoop);  // a loop opened after the level
  // The loop entry and its counter are set by hand and must agree. From the bottom, the stack now
  // holds the conditional and then the loop.
  a.loops.WhileDepth = 1;
  HandleEndif(a, "", "");
  EXPECT_EQ(ui.Numbers(), std::vector<int>{143});
  EXPECT_EQ(ui.diagnostics[0].text, "Illegal nesting (ENDIF)");
  // Closing level 1 also drops the loop opened above it, with a single 143 for the whole
  // unwinding.
  EXPECT_EQ(a.conds.IfDepth, 0);
  EXPECT_EQ(a.loops.WhileDepth, 0);
  EXPECT_EQ(a.source.SourceKindDepth, 0);
}

TEST_F(CondStack, UnwindingStopsAtAnIncludeFile) {
  // A level opened before an include file is closed from inside it: the file stays open.
  HandleIf(a, "", "1");
  // Puts an include file between two conditionals, giving the order conditional, include,
  // conditional. The first ENDIF closes the top one without a message; the second has to reach
  // below the file.
  PushSourceEntry(a, lsIncludeFile);
  a.source.IncludeDepth = 1;
  HandleIf(a, "", "1");
  HandleEndif(a, "", "");
  EXPECT_TRUE(ui.diagnostics.empty());
  HandleEndif(a, "", "");
  EXPECT_EQ(ui.Numbers(), std::vector<int>{143});
  EXPECT_EQ(a.conds.IfDepth, 0);
  // The outer conditional is taken out from under the include entry, which moves from position 2
  // to position 1. The assertion stops the test here if the depth is wrong.
  ASSERT_EQ(a.source.SourceKindDepth, 1);
  EXPECT_EQ(a.source.SourceKinds[1], lsIncludeFile);
}

// ---- Loops, run from files ----

class CondLoops : public ::testing::Test {
 protected:
  int32_t Value(const char* name) {
    std::string n = name;
    return SymbolValue(a, n);
  }
  // Uses the fixture's own Assembly. A test that needs a second source makes another Assembly, as
  // the body limit test does.
  void Run(const std::string& source) {
    dir.Write("m.asm", source);
    test::RunBothPasses(a, dir.File("m.asm"));
  }
  // The line must bring its own line break; a count of zero gives an empty string.
  static std::string Repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
  }
  RecordingFrontEnd ui;
  Assembly a{&ui};
  TempDir dir;
};

TEST_F(CondLoops, ALoopRunsWhileItsConditionHolds) {
  // The body runs for i = 0, 1 and 2, and the condition fails at i = 3. Both depths must be back
  // at zero afterwards.
  Run("i = 0\n  WHILE i < 3\ni += 1\n  ENDW\n  END\n");
  EXPECT_EQ(Value("i"), 3);
  EXPECT_TRUE(ui.diagnostics.empty());
  EXPECT_EQ(a.loops.WhileDepth, 0);
  EXPECT_EQ(a.source.SourceKindDepth, 0);
}

TEST_F(CondLoops, NestedLoopsAreCollectedWithTheOuterBody) {
  // The inner body runs 2 × 3 = 6 times, as j restarts at 0 in the outer body. If collecting
  // stopped at the first ENDW, the outer loop would end at .ENDW.
  Run("i = 0\nn = 0\n  WHILE i < 2\nj = 0\n  .WHILE j < 3\nj += 1\nn += 1\n  .ENDW\ni += 1\n  ENDW\n  END\n");
  EXPECT_EQ(Value("n"), 6);
  EXPECT_TRUE(ui.diagnostics.empty());
}

TEST_F(CondLoops, AFalseLoopAssemblesNothing) {
  Run("n = 0\n  WHILE 0\nn = 5\n  ENDW\nafter = 1\n  END\n");
  // The symbol set after ENDW shows that assembly resumes behind the skipped body.
  EXPECT_EQ(Value("n"), 0);
  EXPECT_EQ(Value("after"), 1);
  EXPECT_TRUE(ui.diagnostics.empty());
}

TEST_F(CondLoops, TwoHundredFiftySixIterationsAtMost) {
  // The body adds one to n, so n counts the iterations.
  Run("n = 0\n  WHILE 1\nn += 1\n  ENDW\n  END\n");
  EXPECT_EQ(Value("n"), 256);
  EXPECT_EQ(ui.Numbers(), std::vector<int>{140});
  EXPECT_EQ(ui.diagnostics[0].line, 2);  // reported at the WHILE line
}

// An empty body can change nothing in the condition and gives no lines to read, so the iteration
// limit alone brings the assembler to the line after the loop.
TEST_F(CondLoops, AnEmptyTrueLoopStopsAfter256Iterations) {
  Run("  WHILE 1\n  ENDW\nafter = 1\n  END\n");
  EXPECT_EQ(ui.Numbers(), std::vector<int>{140});
  EXPECT_EQ(Value("after"), 1);
}

TEST_F(CondLoops, AHundredBodyLinesAreAcceptedAndMoreAreNot) {
  // The condition is tested between iterations, not inside the body. It fails after the first run,
  // so n ends at exactly the number of body lines.
  Run("n = 0\n  WHILE n == 0\n" + Repeat("n += 1\n", 100) + "  ENDW\n  END\n");
  EXPECT_EQ(Value("n"), 100);
  EXPECT_TRUE(ui.diagnostics.empty());

  Assembly b(&ui);
  // The second Assembly reports to the same front end, so the list must be emptied to hold its
  // messages alone.
  ui.diagnostics.clear();
  dir.Write("m2.asm", "n = 0\n  WHILE n == 0\n" + Repeat("n += 1\n", 101) +
                          "  WHILE 1\n  ENDW\n  ENDW\nafter = 1\n  END\n");
  test::RunBothPasses(b, dir.File("m2.asm"));
  std::string n = "n", after = "after";
  EXPECT_EQ(SymbolValue(b, n), 0);  // the loop does not run
  EXPECT_EQ(SymbolValue(b, after), 1);
  // Past the limit a WHILE does not nest: the first ENDW ends the loop, the second is stray.
  EXPECT_EQ(ui.Numbers(), (std::vector<int>{139, 125}));
}

TEST_F(CondLoops, EightLoopsNestAndTheNinthIsRefused) {
  std::string s;
  for (int i = 1; i <= 9; ++i) s += "c" + std::to_string(i) + " = 0\n";
  for (int i = 1; i <= 9; ++i) s += "  WHILE c" + std::to_string(i) + " == 0\n";
  // Closes from the innermost loop outward, setting the counter first so that a loop ends after
  // one iteration.
  for (int i = 9; i >= 1; --i) s += "c" + std::to_string(i) + " = 1\n  ENDW\n";
  s += "after = 1\n  END\n";
  Run(s);
  // The source has nine ENDWs but eight accepted loops. With 141 as the sole message, the ENDW of
  // the refused loop is not reported as stray.
  EXPECT_EQ(ui.Numbers(), std::vector<int>{141});
  EXPECT_EQ(Value("after"), 1);
  EXPECT_EQ(a.loops.WhileDepth, 0);
}

TEST_F(CondLoops, TheSourceEndingInsideABodyIsReported) {
  Run("  WHILE 1\nn = 1\n");
  // Asserted, not just expected, because the next line reads the first entry.
  ASSERT_EQ(ui.Numbers(), std::vector<int>{129});
  EXPECT_EQ(ui.diagnostics[0].text, "Expected (ENDW)");
  EXPECT_EQ(a.loops.WhileDepth, 0);
}

TEST_F(CondLoops, AnEndwThatIsSkippedStillEndsTheLoop) {
  // The body opens a false level, so its ENDW is never executed.
  Run("  WHILE 1\n  IF 0\n  ENDW\n  ENDIF\nafter = 1\n  END\n");
  // The ENDIF stands behind the loop, yet this symbol gets its value, so the region is active
  // again by then. Diagnostics are not checked in this test.
  EXPECT_EQ(Value("after"), 1);
  EXPECT_EQ(a.loops.WhileDepth, 0);
  EXPECT_EQ(a.conds.IfDepth, 0);
}

TEST_F(CondLoops, StrayEndwIsAnIllegalCondition) {
  Run("  ENDW\n  END\n");
  // ENDW without a loop shares number 125 with ENDIF without IF; the text tells them apart.
  ASSERT_EQ(ui.Numbers(), std::vector<int>{125});
  EXPECT_EQ(ui.diagnostics[0].text, "Illegal condition (ENDW)");
}

// The listing's statement lines as (line number, source text), read from columns 23 to 27
// and 29 on.
std::vector<std::pair<int, std::string>> ListedStatements(const std::string& listing) {
  std::vector<std::pair<int, std::string>> v;
  size_t pos = 0;
  while (pos < listing.size()) {
    size_t end = listing.find("\r\n", pos);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(pos, end - pos);
    // Steps over CR LF. For a last line without them this lands beyond the end, and the loop
    // stops.
    pos = end + 2;
    if (line.size() < 28 || line[27] != ' ') continue;
    const std::string number = line.substr(22, 5);
    // Five digits are required, so a number padded with blanks is skipped along with headings;
    // "00003" becomes 3. The filter also keeps std::stoi from throwing.
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    v.emplace_back(std::stoi(number), line.substr(28));
  }
  return v;
}

TEST_F(CondLoops, LoopLinesAreListedWithTheirSourceLineNumbers) {
  dir.Write("m.asm",
            "i       = 0\n        WHILE i < 2\ni       += 1\n        ENDW\n"
            "        WHILE 0\nn       = 5\n        NOP\n        ENDW\nafter   = 1\n        END\n");
  {
    // The command line names m.asm without a path, so the run happens inside the temporary
    // directory. The braces restore the old directory before the listing is opened by its full
    // path.
    test::ScopedCurrentDirectory cwd(dir.Path());
    Assemble(a, "korax m.asm /pKX14", "");
  }
  // Binary mode keeps the CR LF pairs that ListedStatements splits at.
  std::ifstream in(dir.File("m.LST"), std::ios::binary);
  const std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "i       = 0"},     {2, "        WHILE i < 2"}, {3, "i       += 1"}, {3, "i       += 1"},
      {4, "        ENDW"},    {5, "        WHILE 0"},     {6, "n       = 5"},  {7, "        NOP"},
      {8, "        ENDW"},    {9, "after   = 1"},         {10, "        END"},
  };
  EXPECT_EQ(ListedStatements(listing), expected);
  EXPECT_EQ(Value("n"), 0);
}

// ---- The stacks under arbitrary sources ----

// Every depth within its limits and each counted by its own SourceKinds entries.
::testing::AssertionResult StacksConsistent(const Assembly& a) {
  // Checked first, because the loop below uses this depth as its bound when indexing SourceKinds.
  if (a.source.SourceKindDepth < 0 || a.source.SourceKindDepth > kMaxSourceKinds)
    return ::testing::AssertionFailure() << "SourceKindDepth " << a.source.SourceKindDepth;
  // Entry 0 is a fixed include-file entry that no counter includes, which is why counting starts
  // at 1.
  if (a.source.SourceKinds[0] != lsIncludeFile) return ::testing::AssertionFailure() << "entry 0 changed";
  int counts[4] = {};
  for (int i = 1; i <= a.source.SourceKindDepth; ++i) {
    // Rejects larger kinds before the value is used as an index into the four counts.
    if (a.source.SourceKinds[i] > lsConditional) return ::testing::AssertionFailure() << "bad entry";
    counts[a.source.SourceKinds[i]] += 1;
  }
  if (a.conds.IfDepth < 0 || a.conds.IfDepth > kMaxIfDepth || counts[lsConditional] != a.conds.IfDepth)
    return ::testing::AssertionFailure() << "IfDepth " << a.conds.IfDepth << " entries " << counts[3];
  if (a.loops.WhileDepth < 0 || a.loops.WhileDepth > kMaxWhileDepth || counts[lsWhileLoop] != a.loops.WhileDepth)
    return ::testing::AssertionFailure() << "WhileDepth " << a.loops.WhileDepth << " entries " << counts[2];
  if (a.expansion.MacroDepth < 0 || a.expansion.MacroDepth > 16 || counts[lsMacroExpansion] != a.expansion.MacroDepth)
    return ::testing::AssertionFailure() << "MacroDepth " << a.expansion.MacroDepth << " entries " << counts[1];
  // A negative depth would fail as well, since it cannot equal a count.
  if (a.source.IncludeDepth > kMaxIncludeDepth || counts[lsIncludeFile] != a.source.IncludeDepth)
    return ::testing::AssertionFailure() << "IncludeDepth " << int(a.source.IncludeDepth) << " entries " << counts[0];
  return ::testing::AssertionSuccess();
}

TEST(CondFuzz, RandomBlockSequencesKeepTheStacksConsistent) {
  // Openers, closers and plain lines are mixed without regard to pairing, so blocks are closed in
  // the wrong order, left open or closed twice.
  const char* lines[] = {
      "  IF 1",     "  IF 0",        "  #IFDEF X",  "  IFNDEF X",        "  ELSE",      "  .ELSE",
      "  ENDIF",    "  .FI",         "  #ENDIF",    "  WHILE 0",         "  .WHILE w < 2",
      "w += 1",     "  ENDW",        "  .ENDW",     "  INCLUDE f1.inc",  "  INCLUDE f2.inc",
      "  mac",      "  mac2",        "  EXITM",     "  nop",             "X = 1",       "lbl",
      "  bogus x",  "  ENDM",        "  IF",        "w = 0",
  };
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The generator is seeded with the loop number, and mt19937 is fully specified, so a failing
    // seed can be run again.
    std::mt19937 rng(seed);
    auto randomLines = [&](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += std::string(lines[rng() % std::size(lines)]) + "\n";
      return s;
    };
    TempDir dir;
    // A random body may itself contain ENDM and end its macro early; the remaining lines are then
    // ordinary source. The include files can likewise include themselves or each other.
    dir.Write("m.asm", "w = 0\nmac MACRO\n" + randomLines(8) + "  ENDM\nmac2 MACRO\n" + randomLines(6) +
                           "  ENDM\n" + randomLines(40));
    dir.Write("f1.inc", randomLines(15));
    dir.Write("f2.inc", randomLines(15));

    RecordingFrontEnd ui;
    Assembly a(&ui);
    a.options.CodFileWanted = false;
    a.options.ListFileWanted = false;
    // Source and include names are relative to this directory. Declared after the TempDir, so the
    // old directory is restored before the temporary one is destroyed.
    test::ScopedCurrentDirectory cwd(dir.Path());
    CreateMainSourceFile(a, "m.asm");
    // The passes are stepped by hand so that the stacks can be checked between reading a line and
    // processing it.
    for (bool firstPass : {true, false}) {
      a.FirstPass = firstPass;
      ResetPassState(a);
      std::string line, statement;
      // The bound keeps a source that multiplies itself from running on without end. Reaching it
      // is not a failure.
      for (int steps = 0; steps < 100000; ++steps) {
        ReadSourceLine(a, line, statement);
        ASSERT_TRUE(StacksConsistent(a)) << "after reading: " << line;
        // Tested after the consistency check, so the state at the end of the source is checked
        // too.
        if (a.Aborted || a.source.SourceExhausted || a.source.EndSeen) break;
        ASSERT_LE(line.size(), 200u);
        ProcessStatement(a, line, statement);
        ASSERT_TRUE(StacksConsistent(a)) << "after: " << line;
      }
      if (firstPass && a.source.SourceFiles[0]) a.source.SourceFiles[0]->TotalLines = a.source.SourceFiles[0]->CurrentLine;
    }
  }
}

}  // namespace
}  // namespace korax
