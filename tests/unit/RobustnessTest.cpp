// Robustness of whole assemblies: hostile sources, extreme sizes and a seeded stream of
// random sources. Each run must end, report only numbered diagnostics of the known rows,
// leave its input files as they were and create nothing but its own output files.
// Run under -DKORAX_SANITIZE=ON for memory errors and undefined behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Assembly.h"
#include "SourceRunner.h"
#include "directives/Directiv.h"
#include "driver/Korax.h"
#include "output/CodFile.h"
#include "target/Core12_14.h"
#include "target/Core16.h"

namespace fs = std::filesystem;

namespace {

using korax::test::ScopedCurrentDirectory;
using korax::test::TempDir;

// A run that processes this many statements is taken to be looping for ever.
constexpr int kStatementBudget = 3'000'000;

// Collects what a run reports and stops one that does not end. An Assembly holds a pointer to it,
// so it has to outlive the Assembly, and its fields are read once the run is over.
class WatchfulFrontEnd final : public korax::SilentFrontEnd {
 public:
  std::vector<int> numbers;
  std::vector<std::string> boxes;
  int statements = 0;
  // Latches: once set it stays set, so each later PumpMessages call also answers true, and
  // Assemble() turns it into a problem afterwards.
  bool budgetExceeded = false;

  void ShowErrorBox(std::string_view text) override { boxes.emplace_back(text); }
  void ShowWarningBox(std::string_view text) override { boxes.emplace_back(text); }
  bool PumpMessages() override {
    // The comparison is strict, so the first 3,000,000 calls answer false and call 3,000,001 is
    // the one that sets the flag.
    if (++statements > kStatementBudget) budgetExceeded = true;
    return budgetExceeded;
  }
  // Keeps just the diagnostic number, in the order of reporting and with repeats. The tests match
  // on numbers, so a change of message wording does not break them.
  void Diagnostic(std::string_view, int, std::string_view, int number, std::string_view) override {
    numbers.push_back(number);
  }
};

using Files = std::vector<std::pair<std::string, std::string>>;  // name, contents

// The result of one assembly after Assemble() has examined its directory. An empty `problems` is
// the pass condition shared by the tests that run whole assemblies; `result` is printed in
// failures but not asserted on.
struct Outcome {
  int32_t result = 0;
  std::vector<int> numbers;
  bool budgetExceeded = false;
  std::vector<std::string> problems;  // stray files, changed inputs, unknown numbers

  bool Has(int number) const { return std::find(numbers.begin(), numbers.end(), number) != numbers.end(); }
  std::string Describe() const {
    std::ostringstream s;
    s << "result " << result << ", " << numbers.size() << " diagnostics:";
    // Stops after 40 numbers to keep failure output readable. The total printed before them shows
    // when the list has been cut.
    for (size_t i = 0; i < numbers.size() && i < 40; ++i) s << ' ' << numbers[i];
    for (const auto& p : problems) s << "\n  " << p;
    return s.str();
  }
};

// The closed ranges of diagnostic numbers a run may report: 175 passes, 176 becomes a problem. A
// new diagnostic outside these ranges needs them widened here, or each run that reports it fails.
bool KnownNumber(int n) { return (n >= 101 && n <= 175) || (n >= 201 && n <= 230) || (n >= 301 && n <= 319); }

bool IsOwnOutput(const std::string& name) {
  static constexpr std::string_view kExtensions[] = {".ERR", ".LST", ".COD", ".HEX",
                                                      ".HXL", ".HXH", ".ASC", ".XRF"};
  for (std::string_view ext : kExtensions)
    if (name == "main" + std::string(ext)) return true;
  return false;
}

// Binary mode keeps carriage returns, NULs and \x1A as they are, so the comparison with the text
// written is byte for byte. A file that cannot be opened reads as empty, so a deleted input shows
// up as changed unless its text was empty.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Assembles main.asm (the first file) in a fresh directory holding `files`.
Outcome Assemble(const Files& files, const std::string& switches = "/pKX14") {
  // Declared outside the inner block because the input comparison and the search for stray files
  // need the directory after the run.
  TempDir dir;
  for (const auto& [name, text] : files) dir.Write(name, text);
  WatchfulFrontEnd frontEnd;
  Outcome o;
  {
    // The block destroys the Assembly, and then the directory change, before the files are
    // examined. The front end stays outside it, since its records are copied out below.
    ScopedCurrentDirectory cd(dir.Path());
    korax::Assembly a(&frontEnd);
    // The source name is fixed, so `files` has to contain main.asm. The switches go in front of it
    // as plain text; several may be given, separated by spaces, or none.
    o.result = korax::Assemble(a, "korax " + switches + " main.asm", "");
  }
  o.numbers = frontEnd.numbers;
  o.budgetExceeded = frontEnd.budgetExceeded;
  if (o.budgetExceeded) o.problems.push_back("statement budget exceeded: the run did not end");
  for (int n : o.numbers)
    if (!KnownNumber(n)) o.problems.push_back("diagnostic number " + std::to_string(n) + " is no known row");
  // Covers include files as well as main.asm, because each entry of `files` was written under its
  // own name.
  for (const auto& [name, text] : files)
    if (ReadAll(dir.Path() / name) != text) o.problems.push_back("input " + name + " was changed");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir.Path(), ec)) {
    std::string name = e.path().filename().string();
    // Inputs are excused by name first, since main.asm or part.inc would not pass IsOwnOutput().
    // What is left over must be an output of main.
    bool input = std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.first == name; });
    if (!input && !IsOwnOutput(name)) o.problems.push_back("stray file " + name);
  }
  return o;
}

Outcome RunSource(const std::string& text, const std::string& switches = "/pKX14") {
  return Assemble({{"main.asm", text}}, switches);
}

std::string Repeat(std::string_view piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// ---- Hostile sources with the diagnostic each must draw ----

struct HostileCase {
  // Becomes the last part of the test name, so it must be unique and made of letters, digits and
  // underscores, as GoogleTest demands.
  const char* name;
  std::string source;
  std::string switches;
  int expected;  // a diagnostic the run must report; 0 when any (or none) will do
};

// Appends level1.inc to level<depth>.inc to `files` and returns the text for main.asm, which the
// caller has to store. Each level includes the next and the last holds a NOP: depth 2 gives
// level1.inc with INCLUDE level2.inc, and level2.inc with NOP.
std::string NestedIncludes(Files& files, int depth) {
  for (int i = 1; i <= depth; ++i) {
    std::string next = i < depth ? " INCLUDE level" + std::to_string(i + 1) + ".inc\n" : " NOP\n";
    files.emplace_back("level" + std::to_string(i) + ".inc", next);
  }
  return " INCLUDE level1.inc\n END\n";
}

// Builds the table of sources for the Hostile tests. A source with NUL bytes in it needs an
// explicit length, as in NulBytes: built from the bare literal, the string would end at the first
// NUL. That length, 31, has to follow each edit of the literal.
std::vector<HostileCase> HostileCases() {
  // The body for WhileBodyOf101Lines. That case sets i to 1 in the first pass, so its condition
  // turns false and the loop cannot run on; the diagnostic expected is 139 for the body, not the
  // 140 of EndlessWhile.
  std::string longBody;
  for (int i = 0; i < 101; ++i) longBody += " NOP\n";
  return {
      {"LabelOf100000Characters", Repeat("L", 100000) + "\n END\n", "/pKX14", 208},
      {"OperandOf100000Characters", " MOVLW " + Repeat("1", 100000) + "\n END\n", "/pKX14", 0},
      {"CommaStorm", " DW " + Repeat("1,", 50000) + "\n END\n", "/pKX14", 0},
      {"QuoteOf100000Characters", " DT \"" + Repeat("x", 100000) + "\"\n END\n", "/pKX14", 0},
      {"NulBytes", std::string(" NOP\0\0 junk\n\0\0\0\n MOVLW\0 1\n END\n", 31), "/pKX14", 0},
      {"CtrlZEndsTheFile", " NOP\n\x1A END\n", "/pKX14", 0},
      {"LoneCarriageReturns", " NOP\r MOVLW 1\r\r END\r", "/pKX14", 0},
      {"SelfInclusion", " INCLUDE main.asm\n END\n", "/pKX14", 138},
      {"SeventeenIfs", Repeat(" IF 1\n", 17) + Repeat(" ENDIF\n", 17) + " END\n", "/pKX14", 142},
      {"NineWhiles",
       "i SET 0\n" + Repeat(" WHILE i < 1\n", 9) + "i SET 1\n" + Repeat(" ENDW\n", 9) + " END\n",
       "/pKX14", 141},
      {"EndlessWhile", " WHILE 1\n NOP\n ENDW\n END\n", "/pKX14", 140},
      {"WhileBodyOf101Lines", "i SET 0\n WHILE i < 1\ni SET i + 1\n" + longBody + " ENDW\n END\n",
       "/pKX14", 139},
      {"SelfCallingMacro", "m MACRO\n m\n ENDM\n m\n END\n", "/pKX14", 137},
      {"MutuallyCallingMacros", "a1 MACRO\n b1\n ENDM\nb1 MACRO\n a1\n ENDM\n a1\n END\n", "/pKX14",
       137},
      {"UnmatchedOpen", " MOVLW (1+(2\n END\n", "/pKX14", 109},
      {"UnmatchedClose", " MOVLW 1)\n END\n", "/pKX14", 110},
      {"UnterminatedCharacter", " MOVLW 'a\n END\n", "/pKX14", 209},
      {"UnterminatedString", " DT \"abc\n DATA \"abc\n MESSG \"abc\n END\n", "/pKX14", 0},
      {"HugeNumbers",
       " MOVLW 0xFFFFFFFFFFFFFFFFFFFF\n MOVLW 99999999999999999999999\n MOVLW 1<<99\n"
       " MOVLW -2147483648/-1\n MOVLW -2147483648%-1\n MOVLW B'" + Repeat("1", 150) + "'\n"
       " MOVLW -(-2147483648)\n MOVLW 2147483647+1\n MOVLW 2147483647*2147483647\n END\n",
       "/pKX14", 0},
      {"DivideByZero", " MOVLW 1/0\n MOVLW 1%0\nv = 5\nv /= 0\nv %= 0\n END\n", "/pKX14", 114},
      {"HugeShiftAssignments", "v = -2147483648\nv <<= -2147483648\nv >>= 2147483647\nv *= -1\nv -= 1\n END\n",
       "/pKX14", 0},
      {"OrgAtTopOfWordSpace", " ORG 0xFFFFFFFF\n NOP\n END\n", "/pKX14", 117},
      {"OrgAtTopOfByteSpace", " ORG 0xFFFFFFFE\n NOP\n NOP\n END\n", "/pKX16E", 220},
      {"OrgBeyond16Bits", " ORG 0xFFFF\n NOP\n END\n", "/pKX14 /aINHX8M", 133},
      {"OrgBeyond17Bits", " ORG 0x1FFFF\n NOP\n END\n", "/pKX14", 117},
      {"OrgAtSignedLimit", " ORG 0x7FFFFFFF\n NOP\n DW 1,2\n FILL 0,4\n RES 3\n END\n", "/pKX16E", 220},
      // Coming back to a segment rebuilds its map of used addresses; a second write there
      // is still found.
      {"OverwriteAfterReturningToASegment",
       " ORG 0\n" + Repeat(" NOP\n", 16) + " ORG 0x10000\n NOP\n ORG 0x10\n NOP\n END\n", "/pKX16E", 118},
      {"NegativeOrg", " ORG -1\n NOP\n DE 1\n END\n", "/pKX12", 0},
      {"ReserveAcrossTheTop", " ORG 0x7FFFFFF0\n RES 0x7FFFFFFF\n NOP\n FILL 1, 0x7FFFFFFF\n END\n",
       "/pKX14", 0},
      {"DeviceNameOf200Characters", " PROCESSOR " + Repeat("K", 200) + "\n END\n", "", 132},
      {"ListProcessorOf200Characters", " LIST P=" + Repeat("Q", 200) + "\n END\n", "", 132},
      {"LongNames",
       Repeat("m", 300) + " MACRO " + Repeat("p", 300) + "\n NOP\n ENDM\n " + Repeat("m", 300) + " 1\n"
       " #DEFINE " + Repeat("d", 300) + " " + Repeat("v", 300) + "\n"
       " CBLOCK 0x20\n" + Repeat("c", 300) + ":2, " + Repeat("e", 300) + "\n ENDC\n"
       " VARIABLE " + Repeat("w", 300) + " = 1\n"
       " CONSTANT " + Repeat("k", 300) + " = 1\n " + Repeat("x", 300) + " SET 1\n END\n",
       "/pKX14", 208},
      {"ManyDefinesWithParameters",
       "#define f(a,b,c) a+b+c\n MOVLW f(1,2)\n MOVLW f(1,2,3,4)\n MOVLW f(\n MOVLW f((1,2),3\n END\n",
       "/pKX14", 0},
      {"DefineCallingItself", "#define a a+a\n#define b c\n#define c b\n MOVLW a\n MOVLW b\n END\n", "/pKX14",
       0},
      {"NoProcessor", " NOP\n MOVLW 1\n DW 1\n __CONFIG 1\n END\n", "", 131},
  };
}

// Carries no state of its own; it exists to bind HostileCase as the parameter type.
class Hostile : public testing::TestWithParam<HostileCase> {};

// Makes two separate checks: that the run had no problems, and that the expected number is among
// those reported. Further diagnostics beside the expected one are accepted.
TEST_P(Hostile, EndsWithItsDiagnostic) {
  const HostileCase& c = GetParam();
  Files files{{"main.asm", c.source}};
  Outcome o = Assemble(files, c.switches);
  EXPECT_TRUE(o.problems.empty()) << o.Describe();
  // Zero skips just the check for a number. Such a case must still end, report known numbers and
  // leave its files alone.
  if (c.expected != 0) {
    EXPECT_TRUE(o.Has(c.expected)) << "expected " << c.expected << "; " << o.Describe();
  }
}

// The lambda names each test after its case, as in
// Cases/Hostile.EndsWithItsDiagnostic/SelfInclusion, so that a single source can be chosen with a
// test filter instead of by its index.
INSTANTIATE_TEST_SUITE_P(Cases, Hostile, testing::ValuesIn(HostileCases()),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST(Robustness, IncludesSixDeepStopAtTheSixth) {
  // main.asm goes in with empty text first, so that it stays at index 0 when the include levels
  // are appended behind it.
  Files files{{"main.asm", ""}};
  // The call grows `files` and may move its elements. This is sound because since C++17 the right
  // side of an assignment is evaluated before the left, so files[0] is looked up after the growth.
  files[0].second = NestedIncludes(files, 6);
  Outcome o = Assemble(files);
  EXPECT_TRUE(o.problems.empty()) << o.Describe();
  EXPECT_TRUE(o.Has(138)) << o.Describe();
}

TEST(Robustness, BinaryJunk) {
  // The standard fixes the output of mt19937 for a given seed, so these bytes are the same on each
  // platform and a failing round can be repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 8; ++round) {
    std::string junk;
    for (int i = 0; i < 4000; ++i) junk += static_cast<char>(random() & 0xFF);
    // Even rounds use KX14 and odd ones KX16E, which gives each device four different sources.
    Outcome o = RunSource(junk, round % 2 ? "/pKX16E" : "/pKX14");
    EXPECT_TRUE(o.problems.empty()) << "round " << round << ": " << o.Describe();
  }
}

// Each operand shape after every directive, on every kind of core.
constexpr const char* kOddOperands[] = {
    "",        ",",          ",,,",        "(",           ")",           "\"",
    "'",       "\"\"",       "''",         "0xFFFFFFFF",  "-1",          "-2147483648",
    "$",       "$+$*$",      "a,b,c,d,e",  "=",           "==1",         "H'",
    "\\",      "#",          ".",          "1 2 3",       "UNDEFINED_X", "0x7FFFFFFF,0x7FFFFFFF"};

// Each entry is passed on as switch text, so one entry can hold two switches. The empty one runs
// without a device chosen on the command line.
constexpr const char* kDeviceSwitches[] = {"/pKX12", "/pKX14", "/pKX16", "/pK16201", "/pKX16E /y",
                                           "/pMEMDEV8", "/pMEMDEV16", ""};

TEST(Robustness, EveryDirectiveWithOddOperands) {
  // One source per directive holds a line for each of the 24 operands, and that source is run on
  // the 8 device settings. The lines share a run, so whatever state one of them leaves behind
  // meets the next.
  for (const korax::TDirectiveInfo& row : korax::DirectiveTable()) {
    std::string text;
    for (const char* operand : kOddOperands) text += "lbl " + std::string(row.Name) + " " + operand + "\n";
    // Close whatever the directive may have opened, so later rows are reached too.
    text += " ENDC\n ENDM\n ENDW\n ENDIF\n END\n";
    for (const char* device : kDeviceSwitches) {
      Outcome o = RunSource(text, device);
      EXPECT_TRUE(o.problems.empty()) << row.Name << " " << device << ": " << o.Describe();
    }
  }
}

constexpr const char* kGarbageOperands[] = {
    "",          ",",           ",,",          "W",           "F,W,F",      "0x1FFFFFFF",
    "-2147483648", "1,2,3,4,5", "(",           "'",           "\"x\"",      "$",
    "$-0x7FFFFFFF", "0x100,9",  "UNDEF,UNDEF", "1,",          ",1",         "[1]",
    "++",        "[",           "0x7F,0x7F,0x7F", "FSR0,1",   "1,W,ACCESS", "HIGH $, LOW $"};

// Pairs each row of a table with each garbage operand, one statement to a line. It is a template
// because the instruction and pseudo-instruction tables have different row types; the body needs
// no more of a row than its Name. The text has no END, so the texts of two tables can be joined
// before the caller closes them.
template <typename Row>
std::string EveryMnemonicWithGarbage(std::span<const Row> rows) {
  std::string text;
  for (const Row& row : rows)
    for (const char* operand : kGarbageOperands) text += " " + std::string(row.Name) + " " + operand + "\n";
  return text;
}

// Runs each table on a device of its own core, so that the mnemonics are recognised and the
// garbage reaches the operand handling. The enhanced table runs twice, with and without /y.
TEST(Robustness, EveryInstructionWithGarbageOperands) {
  struct Core {
    const char* device;
    std::string text;
  };
  const Core cores[] = {
      {"/pKX12", EveryMnemonicWithGarbage(korax::Core12Table()) +
                     EveryMnemonicWithGarbage(korax::Core12PseudoTable())},
      {"/pKX14", EveryMnemonicWithGarbage(korax::Core14Table()) +
                     EveryMnemonicWithGarbage(korax::Core14PseudoTable())},
      {"/pK16201", EveryMnemonicWithGarbage(korax::Core16BasicTable())},
      {"/pKX16", EveryMnemonicWithGarbage(korax::Core16Table())},
      {"/pKX16E", EveryMnemonicWithGarbage(korax::Core16EnhancedTable())},
      {"/pKX16E /y", EveryMnemonicWithGarbage(korax::Core16EnhancedTable())},
  };
  for (const Core& core : cores) {
    Outcome o = RunSource(core.text + " END\n", core.device);
    EXPECT_TRUE(o.problems.empty()) << core.device << ": " << o.Describe();
    // Every line of garbage is run through; something must have been reported.
    EXPECT_FALSE(o.numbers.empty()) << core.device;
  }
}

// A listing of millions of lines needs more debug-file blocks than a 16-bit block number
// can name. The line table then ends at block 0xFFFF instead of its end field wrapping
// around to a small number that points into the middle of the file.
TEST(Robustness, DebugFileStopsAtItsLastBlockNumber) {
  // Block 0 is the directory, block 1 the range table; the line table starts at block 2
  // and has room for 0xFFFE blocks of 85 records. Four more blocks' worth are dropped.
  korax::TCodeImage image;
  // The image is left empty, so the line table alone drives the size of the file.
  korax::TCodLayout layout = korax::TCodLayout::FromImage(image);
  korax::TCodInputs inputs;
  // 0xFFFE + 4 is 65,538 blocks of 85 records, or 5,570,730 records. Blocks 2 to 0xFFFF can hold
  // 65,534 blocks' worth of them.
  inputs.Lines.resize(size_t{85} * (0xFFFE + 4));
  const std::vector<uint8_t> bytes = korax::CodFileBytes(image, layout, inputs);
  // An ASSERT, not an EXPECT, because the reads at offsets 434 to 437 would run past the end of a
  // shorter result.
  ASSERT_GE(bytes.size(), 512u);
  // Reads a 16-bit field with the low byte first: bytes 02 00 give 2, and FF FF give 0xFFFF.
  auto field = [&](size_t offset) { return static_cast<unsigned>(bytes[offset] | bytes[offset + 1] << 8); };
  EXPECT_EQ(field(434), 2u);        // line table start
  EXPECT_EQ(field(436), 0xFFFFu);   // line table end: the last block a 16-bit number names
  // Blocks 0 to 0xFFFF make 0x10000 blocks of 512 bytes, 32 MiB in all. A larger file would mean
  // that the surplus records had been written after all.
  EXPECT_EQ(bytes.size(), 0x10000u * 512u);
}

// ---- Seeded random sources ----

// Builds short sources from a vocabulary of real mnemonics, directives, structure words,
// operand pieces and plain noise. The same seed gives the same sources everywhere.
class SourceGenerator {
 public:
  // Fills the vocabulary in a fixed order. Words are drawn by index, so adding, removing or moving
  // a table changes the sources a seed produces. A name found in several tables is entered once
  // for each and is drawn more often.
  explicit SourceGenerator(uint32_t seed) : random_(seed) {
    for (const auto& r : korax::Core14Table()) words_.emplace_back(r.Name);
    for (const auto& r : korax::Core14PseudoTable()) words_.emplace_back(r.Name);
    for (const auto& r : korax::Core12Table()) words_.emplace_back(r.Name);
    for (const auto& r : korax::Core16EnhancedTable()) words_.emplace_back(r.Name);
    // Macros and loops are only opened by the shaped statements below: a loose MACRO line
    // could record a body that calls its own macro twice, and loose loops could nest with
    // true conditions; either multiplies the work by design, up to 2^16 or 256^8 lines.
    for (const auto& r : korax::DirectiveTable())
      if (r.Name != "MACRO" && r.Name != "WHILE" && r.Name != ".WHILE") words_.emplace_back(r.Name);
    // m1 and m2 are the macro names that Statement() defines, so an ordinary line may also call a
    // macro, before or after its definition.
    for (const char* w : {"=", "+=", "++", "--", "-=", "<<=", "%=", "/=", "m1", "m2", "ENDM", "ENDW", "IF",
                          "ELSE", "ENDIF", "EXITM", "LOCAL", "INCLUDE"})
      words_.emplace_back(w);
  }

  // Gives a number from 0 to n - 1; n must not be 0. The plain remainder is used because the
  // standard distributions may give different values in different libraries.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
  // True for about `percent` of the calls: 0 never, 100 always. Each call takes one draw whatever
  // the answer, so adding a call shifts all that is generated after it.
  bool Chance(uint32_t percent) { return Below(100) < percent; }

  std::string Name() {
    static constexpr std::string_view kNames[] = {"i", "j", "lbl", "m1", "m2", "CNT", "_x", "?q", "a.b",
                                                  "W", "F", "x1", "loop", "#v", "@t", "\xC4ndern"};
    std::string n(kNames[Below(std::size(kNames))]);
    // One name in twenty grows by 0 to 59 letters, to reach the handling of long names.
    if (Chance(5)) n += std::string(Below(60), 'z');
    return n;
  }

  // Gives a literal in one of the notations below or the symbol $. The closing quote is sometimes
  // left off on purpose: in one of ten H' and character literals and in one of five strings.
  std::string Number() {
    switch (Below(10)) {
      case 0: return std::to_string(Below(300));
      case 1: return "0x" + Hex(random_());
      case 2: return "H'" + Hex(Below(0x10000)) + (Chance(90) ? "'" : "");
      case 3: return "B'" + std::to_string(Below(2)) + "101'";
      case 4: return "D'" + std::to_string(Below(99999)) + "'";
      case 5: return "." + std::to_string(Below(1000));
      case 6: return "'" + std::string(1, static_cast<char>(' ' + Below(95))) + (Chance(90) ? "'" : "");
      case 7: return "\"" + std::string(Below(5), 'q') + (Chance(80) ? "\"" : "");
      case 8: return "$";
      default: return Hex(Below(0x100)) + "h";
    }
  }

  // Builds a random expression by recursion. Brackets and binary operators stop at depth 3, but a
  // unary operator may still follow another there. With a 15 percent chance each time, such chains
  // soon end.
  std::string Expression(int depth = 0) {
    static constexpr std::string_view kBinary[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^",
                                                   "==", "!=", "<", ">=", "&&", "||", " "};
    static constexpr std::string_view kUnary[] = {"-", "~", "!", "HIGH ", "LOW ", "UPPER ", "+"};
    std::string e;
    if (depth < 3 && Chance(20)) {
      // One bracket in ten stays open, so unbalanced expressions turn up at each nesting level.
      e = "(" + Expression(depth + 1) + (Chance(90) ? ")" : "");
    } else if (Chance(15)) {
      e = std::string(kUnary[Below(std::size(kUnary))]) + Expression(depth + 1);
    } else {
      e = Chance(60) ? Number() : Name();
    }
    // The last entry of kBinary is a blank, which puts two operands side by side with no operator
    // between them.
    if (depth < 3 && Chance(35)) e += std::string(kBinary[Below(std::size(kBinary))]) + Expression(depth + 1);
    return e;
  }

  std::string Operands() {
    std::string s;
    int n = static_cast<int>(Below(4));
    for (int i = 0; i < n; ++i) {
      // Below(4) gives 0 to 3 operands. One separator in twenty is doubled, which leaves an empty
      // operand between two others.
      if (i) s += Chance(95) ? "," : ",,";
      s += Expression();
    }
    return s;
  }

  // Gives 0 to 19 arbitrary bytes. Newlines and NULs are among them, so one piece of noise may
  // spread over several source lines.
  std::string Noise() {
    std::string s;
    int n = static_cast<int>(Below(20));
    for (int i = 0; i < n; ++i) s += static_cast<char>(random_() & 0xFF);
    return s;
  }

  // Gives one statement or a whole block, without the final line end, which the caller adds. Of
  // the twelve draws, 0 to 4 pick a special shape and the other seven an ordinary line, so
  // ordinary lines make up 7/12 of the result.
  std::string Statement() {
    switch (Below(12)) {
      case 0:
        return Noise();
      case 1:  // a counted loop that ends; its test may be garbage
        // With the test i < 3 the body runs for i = 0, 1 and 2, and then the loop ends. A random
        // test may stay true, and then the run depends on the assembler's own limit for loops.
        return "i SET 0\n WHILE " + (Chance(80) ? "i < " + std::to_string(Below(5)) : Expression()) +
               "\n NOP\ni SET i + 1\n ENDW";
      case 2:
        // The body draws a single word from the vocabulary, so it holds at most one macro call. A
        // macro that calls itself then grows by one call per level instead of doubling.
        return "m" + std::to_string(1 + Below(2)) + " MACRO p, q\n LOCAL here\nhere " +
               words_[Below(words_.size())] + " p + q\n" + (Chance(30) ? " EXITM\n" : "") + " ENDM";
      case 3:
        return " m" + std::to_string(1 + Below(2)) + " " + Operands();
      case 4:
        return " #define " + Name() + (Chance(30) ? "(a, b) a + b" : " " + Expression());
      default: {
        std::string s;
        if (Chance(40)) s += Name() + (Chance(30) ? ":" : "");
        s += Chance(10) ? "\t" : " ";
        s += words_[Below(words_.size())];
        s += " " + Operands();
        if (Chance(20)) s += " ; " + Noise();
        return s;
      }
    }
  }

  // Joins 5 to 34 statements. Half of the sources name no processor, one in five has no END, and
  // about three line ends in a hundred are a lone carriage return.
  std::string Source() {
    std::string s;
    if (Chance(50)) s += " PROCESSOR " + std::string(Chance(50) ? "KX14" : "KX16E") + "\n";
    int lines = 5 + static_cast<int>(Below(30));
    for (int i = 0; i < lines; ++i) s += Statement() + (Chance(3) ? "\r" : "\n");
    if (Chance(80)) s += " END\n";
    return s;
  }

  // Picks 0 to 3 switches independently, so a command line may repeat a switch or name two
  // different devices.
  std::string Switches() {
    static constexpr std::string_view kChoices[] = {"/pKX14", "/pKX12", "/pKX16", "/pKX16E", "/pKX16E /y",
                                                    "/pMEMDEV8", "", "/aINHX8M", "/aINHX8S", "/aINHX16",
                                                    "/aS1", "/aASCII", "/c-", "/m-", "/w2", "/rDEC",
                                                    "/rOCT", "/t3", "/l-", "/e-", "/dX=1"};
    std::string s;
    int n = static_cast<int>(Below(4));
    for (int i = 0; i < n; ++i) s += std::string(i ? " " : "") + std::string(kChoices[Below(std::size(kChoices))]);
    return s;
  }

 private:
  // Writes upper-case hex without leading zeros, lowest digit first and each new one in front:
  // 0x1F puts down F, then 1F. The do loop makes 0 come out as "0" instead of an empty string.
  static std::string Hex(uint32_t v) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    do {
      s.insert(s.begin(), kDigits[v & 15]);
      v >>= 4;
    } while (v);
    return s;
  }

  // The one source of chance for all the methods. Each draw advances it, so a result depends on
  // all the draws made before it.
  std::mt19937 random_;
  // Filled by the constructor and not changed afterwards. Statement() passes its size to Below(),
  // so it must not be empty.
  std::vector<std::string> words_;
};

// KORAX_RANDOM_RUNS and KORAX_RANDOM_SEED widen the search for a longer session.
int EnvironmentNumber(const char* name, int fallback) {
  // An unset or empty variable gives the fallback. Text that does not start with a number becomes
  // 0 through atoi.
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

TEST(Robustness, RandomSources) {
  // One generator serves all the runs, so a failing run is repeated by using the same seed and
  // starting again from run 0. Raising the number of runs keeps the earlier ones as they were and
  // adds new ones at the end.
  SourceGenerator gen(static_cast<uint32_t>(EnvironmentNumber("KORAX_RANDOM_SEED", 0x4B4F5241)));
  const int runs = EnvironmentNumber("KORAX_RANDOM_RUNS", 300);
  for (int run = 0; run < runs; ++run) {
    std::string source = gen.Source();
    std::string switches = gen.Switches();
    Files files{{"main.asm", source}};
    // One run in five also gets a random include file, pulled in by the first line of main.asm so
    // that it is read before the rest.
    if (gen.Chance(20)) {
      files.emplace_back("part.inc", gen.Source());
      files[0].second = " INCLUDE part.inc\n" + files[0].second;
    }
    Outcome o = Assemble(files, switches);
    EXPECT_TRUE(o.problems.empty()) << "run " << run << " with \"" << switches << "\":\n"
                                    << source << "\n" << o.Describe();
  }
}

// The golden sources and the examples, each mutated a few ways: characters replaced by
// delimiters or random bytes, pieces cut out, lines doubled and swapped. Include files
// come along unchanged, so nesting and lookup still happen.
std::string Mutate(SourceGenerator& gen, std::string text) {
  static constexpr char kSpecials[] = "\"'();,\t\\#$=.:[]<>~!%&|^*+-/ \r\n\0\x1A\xFF";  // NUL included
  // Makes 1 to 8 edits, each applied to the result of the one before.
  int edits = 1 + static_cast<int>(gen.Below(8));
  // An erase may remove the last of the text. The test for empty text then ends the loop before
  // Below() is asked for a position among 0 characters.
  for (int e = 0; e < edits && !text.empty(); ++e) {
    size_t at = gen.Below(static_cast<uint32_t>(text.size()));
    switch (gen.Below(5)) {
      case 0:
        // Subtracting 1 leaves out the terminator of the literal. The NUL written inside it still
        // counts, which strlen would not allow.
        text[at] = kSpecials[gen.Below(sizeof kSpecials - 1)];
        break;
      case 1:
        text[at] = static_cast<char>(gen.Below(256));
        break;
      case 2:
        // Removes up to 39 characters, line ends included, so neighbouring lines may run together.
        // Near the end of the text, erase() takes just what is left.
        text.erase(at, gen.Below(40));
        break;
      case 3: {  // double the line holding `at`
        // For "ab\ncd\n" and at = 4 the newline before is at 2, so begin is 3; the one after is at
        // 5, so end is 6, and "cd\n" is inserted at 3. Where no newline is found, the start or the
        // end of the text takes its place.
        size_t begin = text.rfind('\n', at);
        begin = begin == std::string::npos ? 0 : begin + 1;
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        text.insert(begin, text.substr(begin, end - begin));
        break;
      }
      default:
        // Goes in at any position, so the new statement may split a line and join its first line
        // to the text before it.
        text.insert(at, gen.Statement() + "\n");
        break;
    }
  }
  return text;
}

TEST(Robustness, MutatedExamples) {
  Files inputs, includes;
  for (const char* dir : {KORAX_GOLDEN_DIR, KORAX_EXAMPLES_DIR}) {
    std::error_code ec;
    // With an error code, a directory that cannot be opened gives no entries instead of throwing.
    // The assertion after the loop fails if neither directory supplied a source.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const std::string ext = e.path().extension().string();
      const std::string name = e.path().filename().string();
      if (ext == ".asm") inputs.emplace_back(name, ReadAll(e.path()));
      if (ext == ".inc") includes.emplace_back(name, ReadAll(e.path()));
    }
  }
  // Without this check the test would pass without having run anything.
  ASSERT_FALSE(inputs.empty());
  // The order in which a directory is listed is unspecified, and each mutation draws from the
  // shared generator, so a different order would give other mutations for the same seed.
  std::sort(inputs.begin(), inputs.end());  // the same order, and so the same runs, everywhere
  SourceGenerator gen(static_cast<uint32_t>(EnvironmentNumber("KORAX_RANDOM_SEED", 0x4D555441)));
  // Each round runs all the inputs, so the number of runs is scaled down: 300 gives 6 rounds, and
  // anything under 50 still gives one.
  const int rounds = std::max(1, EnvironmentNumber("KORAX_RANDOM_RUNS", 300) / 50);
  constexpr std::string_view kArgsMarker = "; korax-args:";
  for (int round = 0; round < rounds; ++round) {
    for (const auto& [name, text] : inputs) {
      std::string switches = "/pKX14";
      // Takes the rest of the first line after the 13-character marker. For "; korax-args:
      // /pKX16E\r\n" the newline is at 22, so 9 characters are taken, and the next line trims the
      // carriage return. The switches come from the unmutated text, so an edit cannot change the
      // command line.
      if (text.starts_with(kArgsMarker)) switches = text.substr(kArgsMarker.size(), text.find('\n') - kArgsMarker.size());
      while (!switches.empty() && (switches.back() == '\r' || switches.back() == ' ')) switches.pop_back();
      Files files{{"main.asm", Mutate(gen, text)}};
      files.insert(files.end(), includes.begin(), includes.end());
      Outcome o = Assemble(files, switches);
      EXPECT_TRUE(o.problems.empty()) << name << " round " << round << ":\n" << files[0].second << "\n" << o.Describe();
    }
  }
}

}  // namespace
