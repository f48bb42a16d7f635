// Pass 2 parses a file line from what pass 1's parse found of the same text: a line that pass 2
// must read otherwise (its label now a macro's name, other instruction tables, another file's
// text in the same record) is parsed in full, and every run gives the words and diagnostics
// of the full parse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "driver/AsmInit.h"
#include "driver/Korax.h"

namespace korax {
namespace {

namespace fs = std::filesystem;

using RunRecord = test::PassRecord;

// Assembles `file` of the current directory with the given switches.
RunRecord Assemble(const std::string& file, const std::string& switches, bool facts) {
  return test::AssembleByPasses(file, switches, [facts](Assembly& a) { a.reader.KeepLineFacts = facts; });
}

std::vector<int> Numbers(const RunRecord& r) {
  std::vector<int> n;
  for (const std::string& d : r.diagnostics) n.push_back(std::stoi(d.substr(d.find(' ') + 1)));
  return n;
}

void ExpectSameRuns(const std::string& file, const std::string& switches) {
  test::ExpectSameRecords(Assemble(file, switches, true), Assemble(file, switches, false), file + " " + switches);
}

class LineFacts : public test::InTempDirectory {
 protected:
  LineFacts() : InTempDirectory("kxfacts") {}
};

// LATER, a label defined at the end, is unknown to IFDEF in pass 1 and known in pass 2: the
// lines after the IFDEF read differently in pass 2, which emits the words.
TEST_F(LineFacts, ALineThatPassTwoReadsOtherwiseIsParsedInFull) {
  const struct {
    const char* what;
    std::string source;
    std::vector<uint16_t> words;
    std::vector<int> diagnostics;
  } cases[] = {
      {"a label of pass 1 names a macro in pass 2",
       "        PROCESSOR KX16E\n"
       "        IFDEF LATER\n"
       "FOO     MACRO\n"
       "        NOP\n"
       "        NOP\n"
       "        ENDM\n"
       "        ENDIF\n"
       "FOO\n"
       "        MOVLW 1\n"
       "LATER   NOP\n"
       "        END\n",
       // FOO's two NOPs, MOVLW 1 (0E01), NOP; FOO and LATER moved by the two words.
       {0x0000, 0x0000, 0x0E01, 0x0000},
       {116, 206, 116}},
      {"a label of pass 1, without instructions, is an instruction in pass 2",
       "        IFDEF LATER\n"
       "        PROCESSOR KX16E\n"
       "        ENDIF\n"
       "NOP\n"
       "LATER\n"
       "        END\n",
       // NOP in column 1 (warning 203) emits 0000 and moves LATER.
       {0x0000},
       {203, 116}},
      {"a label of pass 1 is a label and an instruction in pass 2",
       "        IFDEF LATER\n"
       "        PROCESSOR KX16E\n"
       "        ENDIF\n"
       "X:NOP\n"
       "        CLRWDT\n"
       "LATER\n"
       "        END\n",
       // X stays at 0; NOP (0000) and CLRWDT (0004) move LATER by two words.
       {0x0000, 0x0004},
       {116}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("pass.asm", c.source);
    const RunRecord r = Assemble("pass.asm", "", true);
    EXPECT_EQ(r.words, c.words);
    EXPECT_EQ(Numbers(r), c.diagnostics);
    ExpectSameRuns("pass.asm", "");
  }
}

// Two names whose paths differ only in case are two files with one record key: pass 2 reads
// the second from the first one's record, which then holds the second file's text.
TEST_F(LineFacts, ARecordThatReadsAnotherFileInPassTwoIsParsedInFull) {
  Write("a.inc", "        NOP\n        CLRWDT\n");
  Write("A.INC", "        MOVLW 5\n        NOP\n");
  Write("two.asm",
        "        PROCESSOR KX16E\n"
        "        INCLUDE \"a.inc\"\n"
        "        INCLUDE \"A.INC\"\n"
        "        END\n");
  const RunRecord r = Assemble("two.asm", "", true);
  // NOP, CLRWDT (0004), then MOVLW 5 (0E05), NOP.
  EXPECT_EQ(r.words, (std::vector<uint16_t>{0x0000, 0x0004, 0x0E05, 0x0000}));
  EXPECT_TRUE(r.diagnostics.empty());
}

// The shapes a fact describes and their neighbours that have none: each run as the full parse
// gives it, in every file of a nest and on both word-addressed cores with pseudo-instructions.
TEST_F(LineFacts, EveryShapeAssemblesAsTheFullParseGivesIt) {
  const std::string body =
      "L1\n"
      "L2:\n"
      "L3 :\n"
      "L4:NOP\n"
      "L5     NOP\n"
      "L6     MOVLW 1 ; c\n"
      "NOP\n"
      "        NOP\n"
      "        NOP     3\n"
      "        RETLW\n"
      "        MOVLW   L1 + 2   ; c\n"
      "        movlw   3\n"
      "NotAnInstructionButAVeryLongLabelNameIndeed\n"
      "NotAnInstructionButAVeryLongLabelNameIndeed2 NOP\n"
      "    L7 NOP\n"
      "        L8\n"
      "        IF 0\n"
      "L9 :\n"
      "        NOP\n"
      "        ENDIF\n";
  const struct {
    const char* what;
    std::string processor;
    std::string extra;
  } cores[] = {
      {"enhanced 16-bit", "KX16E", ""},
      {"14-bit with pseudo-instructions", "K14101", "        CLRC\n        SKPZ\n        BZ L1\n        MOVFW 3\n"},
      {"12-bit", "K12101", "        CLRC\n        B L1\n"},
  };
  for (const auto& c : cores) {
    SCOPED_TRACE(c.what);
    Write("in.inc", body + c.extra);
    Write("shapes.asm", "        PROCESSOR " + c.processor + "\n" + body + c.extra +
                            "        INCLUDE \"in.inc\"\n        INCLUDE \"in.inc\"\n        END\n");
    for (const char* switches : {"", "/c-", "/x", "/o"}) ExpectSameRuns("shapes.asm", switches);
  }
}

TEST_F(LineFacts, EveryGoldenSourceAndExampleAssemblesAsTheFullParseGivesIt) {
  const std::vector<test::SampleSource> sources = test::CopySampleSources(dir_, {KORAX_GOLDEN_DIR, KORAX_EXAMPLES_DIR});
  ASSERT_GT(sources.size(), 20u);
  for (const test::SampleSource& source : sources) {
    ExpectSameRuns(source.name.string(), source.switches);
    ExpectSameRuns(source.name.string(), source.switches + " /o");
  }
}

}  // namespace
}  // namespace korax
