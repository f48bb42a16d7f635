// Pass 1 places the words of most instructions without evaluating their operands: the
// symbols it leaves for pass 2, the words pass 2 emits and every diagnostic must be those
// of full encoding, on fixtures with every kind of instruction size and on every golden
// source and example.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Assembly.h"
#include "TestSupport.h"
#include "driver/AsmInit.h"
#include "driver/Korax.h"
#include "symbols/Symbols.h"

namespace korax {
namespace {

namespace fs = std::filesystem;

using RunRecord = test::PassRecord;

// Assembles `file` of the current directory with the given switches, pass by pass.
RunRecord AssembleByPasses(const std::string& file, const std::string& switches, bool sizing) {
  return test::AssembleByPasses(file, switches, [sizing](Assembly& a) { a.isa.SizeInPassOne = sizing; });
}

void ExpectSameRuns(const std::string& file, const std::string& switches) {
  test::ExpectSameRecords(AssembleByPasses(file, switches, true), AssembleByPasses(file, switches, false),
                          file + " " + switches);
}

class PassOneSizing : public test::InTempDirectory {
 protected:
  PassOneSizing() : InTempDirectory("kxsize") {}
};

// The enhanced core: one- and two-word instructions, MOVFF whose second word depends on
// its destination, a section operator that names its section in pass 1, a macro and a
// conditional with forward references (the conditional moves FWD in pass 2: error 116).
constexpr const char* kEnhanced =
    "        PROCESSOR KX16E\n"
    "        RADIX   HEX\n"
    "A0      NOP\n"
    "A1      GOTO    FWD\n"
    "A2      CALL    FWD, 1\n"
    "A3      LFSR    1, FWD\n"
    "A4      MOVFF   1, 2\n"
    "A5      MOVFF   1, 0xFFF\n"
    "A6      MOVWF   FWD\n"
    "A7      BRA     FWD\n"
    "A8      TBLRD   *+\n"
    "A9      MOVLW   SCNSZ_LOW code1\n"
    "MAC     MACRO   p\n"
    "        MOVLW   p\n"
    "        GOTO    FWD\n"
    "        ENDM\n"
    "B0      MAC     FWD\n"
    "B1      NOP\n"
    "        IF      FWD > 0x10\n"
    "B2      NOP\n"
    "        ENDIF\n"
    "FWD     NOP\n"
    "        END\n";

// The 14-bit core: a pseudo-instruction with a prefix word, LCALL with its page bits, the
// two words of NEGF, and one-word forms.
constexpr const char* kCore14 =
    "        PROCESSOR KX14\n"
    "C0      BC      FWD2\n"
    "C1      LCALL   FWD2\n"
    "C2      NEGF    0x20, F\n"
    "C3      MOVLW   HIGH FWD2\n"
    "C4      TRIS    6\n"
    "C5      CLRC\n"
    "FWD2    NOP\n"
    "        END\n";

TEST_F(PassOneSizing, LabelsAfterEveryKindOfInstruction) {
  Write("e.asm", kEnhanced);
  Write("c14.asm", kCore14);
  // Byte addresses on the enhanced core (two per word), word addresses on the 14-bit core.
  const std::map<std::string, int32_t> enhanced = {
      {"A0", 0x00}, {"A1", 0x02}, {"A2", 0x06}, {"A3", 0x0A}, {"A4", 0x0E}, {"A5", 0x12},
      {"A6", 0x14}, {"A7", 0x16}, {"A8", 0x18}, {"A9", 0x1A}, {"B0", 0x1C}, {"B1", 0x22},
      {"FWD", 0x24},  // pass 1 skips B2: FWD was not yet defined when the IF was met
  };
  const std::map<std::string, int32_t> core14 = {
      {"C0", 0}, {"C1", 2}, {"C2", 5}, {"C3", 7}, {"C4", 8}, {"C5", 9}, {"FWD2", 10},
  };
  for (const auto& [file, labels] : {std::pair{std::string("e.asm"), enhanced}, std::pair{std::string("c14.asm"), core14}}) {
    const RunRecord r = AssembleByPasses(file, "", true);
    for (const auto& [name, value] : labels) {
      ASSERT_EQ(r.symbolsAfterPass1.count(name), 1u) << file << " " << name;
      EXPECT_EQ(r.symbolsAfterPass1.at(name).first, skAddress) << file << " " << name;
      EXPECT_EQ(r.symbolsAfterPass1.at(name).second, value) << file << " " << name;
    }
    ExpectSameRuns(file, "");
  }
  // The section operator's operand is a name from pass 1 on, outside object files too.
  const RunRecord r = AssembleByPasses("e.asm", "", true);
  ASSERT_EQ(r.symbolsAfterPass1.count(".code1"), 1u);
  EXPECT_EQ(r.symbolsAfterPass1.at(".code1").first, skExternal);
  EXPECT_FALSE(r.symbolsAfterPass1.count("B2"));
}

// Object mode: $ in an operand defines a label in pass 1, LCALL's page selection depends on
// its target's relocation, a section LFSR names its section, and an external, a global
// label and a forward label are used before and after a code section's second piece.
constexpr const char* kObjectEnhanced =
    "        PROCESSOR KX16E\n"
    "        EXTERN  EXT1\n"
    "        GLOBAL  G1\n"
    "PROG    CODE\n"
    "G1      NOP\n"
    "        BRA     $ + 4\n"
    "        GOTO    $\n"
    "        CALL    EXT1, 0\n"
    "        MOVLW   LOW FWD\n"
    "        SCNSTART_LFSR 1, PROG\n"
    "        MOVFF   EXT1, 2\n"
    "        GOTO    FWD + 2\n"
    "DATA1   UDATA\n"
    "V1      RES     2\n"
    "PROG    CODE\n"
    "FWD     MOVWF   V1\n"
    "        NOP\n"
    "        END\n";

constexpr const char* kObjectCore14 =
    "        PROCESSOR KX14\n"
    "        EXTERN  FAR\n"
    "MAIN    CODE\n"
    "D0      LCALL   FAR\n"
    "D1      LGOTO   D0\n"
    "D2      CALL    FAR\n"
    "D3      MOVLW   HIGH $\n"
    "D4      NEGF    0x20, F\n"
    "D5      GOTO    D6\n"
    "D6      NOP\n"
    "        END\n";

TEST_F(PassOneSizing, ObjectModeAssemblesAsWithFullEncoding) {
  Write("oe.asm", kObjectEnhanced);
  Write("o14.asm", kObjectCore14);
  for (const char* file : {"oe.asm", "o14.asm"}) {
    ExpectSameRuns(file, "/o");
    ExpectSameRuns(file, "/o /x");
  }
  // The labels $ defines are pass 1's symbols too, at the addresses where $ stood.
  const RunRecord r = AssembleByPasses("oe.asm", "/o", true);
  EXPECT_EQ(r.symbolsAfterPass1.count("_PROG_0002"), 1u);
  EXPECT_EQ(r.symbolsAfterPass1.count("_PROG_0004"), 1u);
}

// Data lists and MOVFF: pass 1 leaves their values unevaluated (their sizes do not depend on
// them, except for MOVFF's destination), unless a section operator or, in object mode, a $
// needs pass 1. Strings, character items, a byte list padded to a whole word, MOVFF's left-out
// second word and a forward destination.
TEST_F(PassOneSizing, DataListsAndMovffAsWithFullEncoding) {
  Write("d.asm",
        "        PROCESSOR KX16E\n"
        "P0      DW      0x1234, FWD, \"ab\", 'c'\n"  // four words
        "P1      DB      1, FWD, 3\n"                 // three bytes and a pad: two words
        "P2      MOVFF   FWD, 2\n"
        "P3      MOVFF   FWD, 0xFFF\n"                // error 172: no second word
        "P4      MOVFF   1, FWD\n"
        "P5      DE      1, 2\n"
        "P6      DW      SCNSZ_LOW d1\n"
        "FWD     NOP\n"
        "        END\n");
  Write("d14.asm",
        "        PROCESSOR KX14\n"
        "Q0      DT      1, Q3, 3\n"    // three RETLW words
        "Q1      DA      \"abc\", 5\n"  // two characters a word, then a word for 5
        "Q2      DW      Q3, Q0\n"
        "Q3      NOP\n"
        "        END\n");
  Write("od.asm",
        "        PROCESSOR KX16E\n"
        "        EXTERN  EXT1\n"
        "PROG    CODE\n"
        "R0      DW      $, EXT1\n"
        "R1      MOVFF   $, EXT1\n"
        "R2      DW      FWD\n"
        "FWD     NOP\n"
        "        END\n");
  const std::map<std::string, int32_t> enhanced = {
      {"P0", 0x00}, {"P1", 0x08}, {"P2", 0x0C}, {"P3", 0x10}, {"P4", 0x12},
      {"P5", 0x16}, {"P6", 0x18}, {"FWD", 0x1A},
  };
  const std::map<std::string, int32_t> core14 = {{"Q0", 0}, {"Q1", 3}, {"Q2", 6}, {"Q3", 8}};
  for (const auto& [file, labels] : {std::pair{std::string("d.asm"), enhanced}, std::pair{std::string("d14.asm"), core14}}) {
    const RunRecord r = AssembleByPasses(file, "", true);
    for (const auto& [name, value] : labels) {
      ASSERT_EQ(r.symbolsAfterPass1.count(name), 1u) << file << " " << name;
      EXPECT_EQ(r.symbolsAfterPass1.at(name).second, value) << file << " " << name;
    }
    ExpectSameRuns(file, "");
  }
  const RunRecord r = AssembleByPasses("d.asm", "", true);
  EXPECT_EQ(r.symbolsAfterPass1.count(".d1"), 1u);
  ExpectSameRuns("od.asm", "/o");
  ExpectSameRuns("od.asm", "/o /x");
  // $ at R0 and R1 defines labels in pass 1.
  const RunRecord o = AssembleByPasses("od.asm", "/o", true);
  EXPECT_EQ(o.symbolsAfterPass1.count("_PROG_0000"), 1u);
  EXPECT_EQ(o.symbolsAfterPass1.count("_PROG_0004"), 1u);
}

// A section operator anywhere in an operand, in either case, names its section in pass 1:
// the scan for it must find the name at every offset.
TEST_F(PassOneSizing, SectionOperatorAtAnyOffsetNamesItsSection) {
  Write("s.asm",
        "        PROCESSOR KX16E\n"
        "        MOVLW   SCNSZ_LOW s0\n"
        "        MOVLW   (scnend_low s1)\n"
        "        MOVLW   1+ScnSz_High s2\n"
        "        ADDLW   1 + SCNSZ_LOW s3\n"
        "        MOVLW   SCN\n"
        "        END\n");
  const RunRecord r = AssembleByPasses("s.asm", "", true);
  for (const char* name : {".s0", ".s1", ".s2", ".s3"}) EXPECT_EQ(r.symbolsAfterPass1.count(name), 1u) << name;
  ExpectSameRuns("s.asm", "");
}

// Instructions whose words cross an address check: the end of program memory (warning 220
// in the later words only), the reach of INHX8M (error 133: the word is not stored and the
// location counter stays), the wrap of a word-addressed core at 0x20000 bytes (error 117:
// the rest goes to address 0, where a later word overwrites it, error 118) and a __BADROM
// range (warning 228). Pass 1 must place the labels as full encoding does.
struct EdgeCase {
  const char* name;
  const char* source;
  const char* switches;
  std::map<std::string, int32_t> labels;
  std::vector<int> addressDiagnostics;  // those of 117, 118, 133, 220 and 228, in order
};

TEST_F(PassOneSizing, WordsAcrossAddressChecksAsWithFullEncoding) {
  const EdgeCase cases[] = {
      {"end of memory",
       "        PROCESSOR K16E504\n"
       "        ORG     0x1FFFC\n"
       "R0      GOTO    R1\n"
       "R1      CALL    R0, 1\n"
       "R2      NOP\n"
       "        END\n",
       "",
       {{"R0", 0x1FFFC}, {"R1", 0x20000}, {"R2", 0x20004}},
       {220, 220, 220}},
      {"INHX8M reach",
       "        PROCESSOR K16E504\n"
       "        ORG     0xFFFC\n"
       "H0      NOP\n"
       "H1      CALL    H2, 1\n"
       "H2      MOVFF   1, 2\n"
       "        END\n",
       "/aINHX8M",
       {{"H0", 0xFFFC}, {"H1", 0xFFFE}, {"H2", 0x10000}},
       {133, 133, 133}},
      {"wrap at 0x20000 bytes",
       "        PROCESSOR K14510\n"
       "        ORG     0xFFFF\n"
       "W0      LCALL   W1\n"
       "W1      NOP\n"
       "        ORG     1\n"
       "W2      NOP\n"
       "        END\n",
       "",
       {{"W0", 0xFFFF}, {"W1", 2}, {"W2", 1}},
       {220, 220, 117, 118, 118}},
      {"__BADROM",
       "        PROCESSOR K14510\n"
       "        __MAXROM 0x1FFF\n"
       "        __BADROM 0x1000-0x1001\n"
       "        ORG     0x0FFE\n"
       "M0      LCALL   M1\n"
       "M1      NOP\n"
       "        END\n",
       "",
       {{"M0", 0x0FFE}, {"M1", 0x1001}},
       {228, 228, 228}},  // LCALL's target, its third word, the NOP
  };
  for (const EdgeCase& c : cases) {
    Write("edge.asm", c.source);
    const RunRecord r = AssembleByPasses("edge.asm", c.switches, true);
    for (const auto& [name, value] : c.labels) {
      ASSERT_EQ(r.symbolsAfterPass1.count(name), 1u) << c.name << " " << name;
      EXPECT_EQ(r.symbolsAfterPass1.at(name).second, value) << c.name << " " << name;
    }
    std::vector<int> numbers;
    for (const std::string& d : r.diagnostics) {
      const int number = std::stoi(d.substr(d.find(' ') + 1));
      if (number == 117 || number == 118 || number == 133 || number == 220 || number == 228) numbers.push_back(number);
    }
    EXPECT_EQ(numbers, c.addressDiagnostics) << c.name;
    ExpectSameRuns("edge.asm", c.switches);
  }
}

TEST_F(PassOneSizing, EveryGoldenSourceAndExampleAssemblesAsWithFullEncoding) {
  const std::vector<test::SampleSource> sources = test::CopySampleSources(dir_, {KORAX_GOLDEN_DIR, KORAX_EXAMPLES_DIR});
  ASSERT_GT(sources.size(), 20u);
  for (const test::SampleSource& source : sources) {
    ExpectSameRuns(source.name.string(), source.switches);
    ExpectSameRuns(source.name.string(), source.switches + " /x");
    ExpectSameRuns(source.name.string(), source.switches + " /o");
  }
}

}  // namespace
}  // namespace korax
