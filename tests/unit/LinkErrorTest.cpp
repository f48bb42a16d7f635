// Links that fail: each gives its message, exit status 1, no hex, debug or map file, and
// removes a stale hex file of the output's name. Inputs that are no object files are
// refused with one message naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SourceRunner.h"
#include "TestSupport.h"
#include "base/KoraxRun.h"
#include "base/LinkRun.h"

namespace korax {
namespace {

namespace fs = std::filesystem;

// A table of failing links drives one parameterised test, and a separate test covers a link that
// only gives a message. For each row the test makes a new directory, assembles the sources into
// objects, writes the raw files, plants stale hex files and runs the linker with the row's
// arguments. It then looks for the expected diagnostic and checks which files are left. The order
// matters: the stale files must exist before the link, or their absence afterwards would prove
// nothing.
struct TSource {
  const char* Name;
  const char* Text;
};

// Arguments name the objects that the sources turn into, so main.asm is linked as main.O. A row
// that leaves Number out still demands a diagnostic numbered 0; the number is compared, not
// ignored.
struct TErrorCase {
  const char* Name;
  std::vector<TSource> Sources;     // assembled with /o
  std::vector<TSource> Files;       // written as they are
  std::vector<std::string> Arguments;
  const char* Expected;             // a part of one diagnostic's text
  int Number = 0;                   // its number, 0 for the linker's own
};

// Assembles without error because foo is declared external; the link is the first step that can
// miss it.
constexpr const char* kMainCallsFoo =
    "\tPROCESSOR K14302\n\tEXTERN foo\n\tORG 0\n\tNOP\n\tCALL foo\n\tEND\n";
// Links without error by itself, so rows that use it once fail through their arguments alone.
// Linked twice, under two names, it defines x twice.
constexpr const char* kDefinesX14 = "\tPROCESSOR K14302\n\tGLOBAL x\nc\tCODE\nx\tNOP\n\tEND\n";

// Addresses are chosen to break one limit each. Two NOPs at 0 fill 0-1 and meet the section at 1.
// Two fills of 0x150 words need 0x2A0, more than the 0x200 words of K14101, so the second finds no
// room. The branch at 0 to 0x1000 counts words from the next instruction: (0x1000 - 2) / 2 =
// 0x7FF, above 0x3FF. With 512-word pages, 0x100 is the first address of the upper half.
const TErrorCase kCases[] = {
    {"UndefinedSymbol", {{"main.asm", kMainCallsFoo}}, {}, {"main.O"},
     "undefined symbol foo referenced by main.O at "},
    {"UndefinedSymbolCaseHint",
     {{"main.asm", kMainCallsFoo}, {"lib.asm", "\tPROCESSOR K14302\n\tGLOBAL FOO\nc\tCODE\nFOO\tNOP\n\tEND\n"}}, {},
     {"main.O", "lib.O"}, "(lib.O defines FOO; assembled with /c-?)"},
    {"DuplicateGlobal", {{"main.asm", kDefinesX14}, {"lib.asm", kDefinesX14}}, {}, {"main.O", "lib.O"},
     "symbol x is defined in main.O ("},
    {"DeviceMismatch",
     {{"main.asm", kDefinesX14}, {"lib.asm", "\tPROCESSOR K14101\nc\tCODE\n\tNOP\n\tEND\n"}}, {},
     {"main.O", "lib.O"}, "main.O is for K14302, lib.O for K14101"},
    {"DeviceOfAnotherCore", {{"main.asm", kDefinesX14}}, {}, {"-pK16E101", "main.O"}, "a device of another core"},
    {"OverlappingAbsoluteSections",
     {{"main.asm", "\tPROCESSOR K14302\n\tORG 0\n\tNOP\n\tNOP\n\tEND\n"},
      {"lib.asm", "\tPROCESSOR K14302\nc\tCODE 1\n\tNOP\n\tEND\n"}}, {},
     {"main.O", "lib.O"}, "Overwriting previous address contents (main.O(.org_0) at 0x0000-0x0001, lib.O(c)", 118},
    {"CodeLargerThanProgramMemory",
     {{"main.asm", "\tPROCESSOR K14101\nc\tCODE\n\tFILL 0, 0x150\n\tEND\n"},
      {"lib.asm", "\tPROCESSOR K14101\nd\tCODE\n\tFILL 0, 0x150\n\tEND\n"}}, {},
     {"main.O", "lib.O"}, "no room for section lib.O(d)"},
    {"BranchOutOfReach",
     {{"main.asm", "\tPROCESSOR K16E101\n\tEXTERN far\n\tORG 0\n\tBRA far\n\tEND\n"},
      {"lib.asm", "\tPROCESSOR K16E101\n\tGLOBAL far\nc\tCODE 0x1000\nfar\tRETURN\n\tEND\n"}}, {},
     {"main.O", "lib.O"}, "Argument out of range (07FF not between FC00 and 03FF)", 126},
    {"CallIntoTheUpperHalfOfAPage",
     {{"main.asm", "\tPROCESSOR KX12\n\tEXTERN sub\n\tORG 0\n\tCALL sub\n\tEND\n"},
      {"lib.asm", "\tPROCESSOR KX12\n\tGLOBAL sub\nc\tCODE 0x100\nsub\tRETLW 0\n\tEND\n"}}, {},
     {"main.O", "lib.O"}, "Call or jump not allowed at this address (must be in low half of page)", 120},
    {"SectionOperatorWithoutItsSection",
     {{"main.asm", "\tPROCESSOR K14302\n\tORG 0\n\tMOVLW SCNSZ_LOW nosuch\n\tEND\n"}}, {}, {"main.O"},
     "no section named nosuch for the section operator of main.O"},
    {"SharedRamMissing",
     {{"main.asm", "\tPROCESSOR K14101\ns\tUDATA_SHR\nt\tRES 1\nc\tCODE\n\tMOVWF t\n\tEND\n"}}, {}, {"main.O"},
     "UDATA_SHR section main.O(s)"},
    {"HexFormatCannotHoldTheAddress",
     {{"main.asm", "\tPROCESSOR K16E101\n\tORG 0x10000\n\tNOP\n\tEND\n"}}, {}, {"-aINHX8M", "main.O"},
     "Hex file format INHX32 required"},
    {"OutputNamedLikeAnInput", {{"main.asm", kDefinesX14}}, {}, {"-omain.O", "main.O"},
     "would overwrite the input main.O"},
    {"MapNamedLikeTheHexFile", {{"main.asm", kDefinesX14}}, {}, {"--map=main.HEX", "main.O"},
     "the map file main.HEX is also the hex file main.HEX"},
    {"UnwritableOutputDirectory", {{"main.asm", kDefinesX14}}, {}, {"-o/nonexistent/dir/out.HEX", "main.O"},
     "cannot create the hex file /nonexistent/dir/out.HEX"},
    {"MissingInput", {}, {}, {"none.O"}, "cannot open none.O"},
    {"EmptyInput", {}, {{"empty.O", ""}}, {"empty.O"}, "empty.O: not a valid object file"},
    {"TextInput", {}, {{"text.O", "\tPROCESSOR K14302\n\tEND\n"}}, {"text.O"}, "text.O: not a valid object file"},
    {"DirectoryInput", {}, {{"dir.O/x", ""}}, {"dir.O"}, "dir.O is not a regular file"},
    {"UnknownSwitch", {}, {}, {"-z", "main.O"}, "unknown switch -z"},
    {"NoObjects", {}, {}, {"-q"}, "no object files"},
    {"UnknownHexFormat", {}, {}, {"-aINHX99", "main.O"}, "unknown hex format INHX99"},
};

// Holds no state: each row builds its directory in the test body, so rows can run alone or in any
// order.
class LinkErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(LinkErrors, ReportAndLeaveNoOutputs) {
  const TErrorCase& c = GetParam();
  test::TempDir dir;
  test::ScopedCurrentDirectory cd(dir.Path());
  for (const TSource& s : c.Sources) {
    dir.Write(s.Name, s.Text);
    // A separate recorder for the assembler keeps its messages out of the list searched after the
    // link.
    test::RecordingFrontEnd ui;
    // Stops the row here, since a missing object would make the link fail for another reason than
    // the one tested.
    ASSERT_TRUE(RunAssembly(ui, std::string("korax ") + s.Name + " /o /q", "").Successful()) << s.Name;
  }
  for (const TSource& f : c.Files) dir.Write(f.Name, f.Text);
  // main.HEX is the name a link of main.O takes when no -o is given.
  dir.Write("main.HEX", "stale\n");
  dir.Write("none.HEX", "stale\n");

  test::RecordingFrontEnd ui;
  const TLinkOutcome outcome = RunLink(ui, c.Arguments);
  EXPECT_TRUE(outcome.Failed);
  EXPECT_EQ(outcome.ExitCode(), 1);
  // Kind, number and text must all match in the same diagnostic; further diagnostics are allowed.
  const bool found = std::any_of(ui.diagnostics.begin(), ui.diagnostics.end(), [&](const auto& d) {
    return d.kind == "error" && d.number == c.Number && d.text.find(c.Expected) != std::string::npos;
  });
  std::string all;
  for (const auto& d : ui.diagnostics) all += d.kind + "[" + std::to_string(d.number) + "] " + d.text + "\n";
  EXPECT_TRUE(found) << "wanted: " << c.Expected << "\ngot:\n" << all;
  // Hex files are left out of this check because a stale one may rightly remain, when -o names
  // another output or the link stops before it knows its output.
  for (const auto& e : fs::directory_iterator(dir.Path())) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.ends_with(".MAP") || name.ends_with(".COD")) << name;
  }
  // A stale hex file of the output's name is removed, once the output's name is known.
  const bool named = std::any_of(c.Arguments.begin(), c.Arguments.end(), [](const std::string& a) { return a.starts_with("-o"); });
  // Rows without sources fail on their arguments or on reading their input, and a row with -o has
  // another output name, so main.HEX is not theirs to remove. --map does not start with -o, so
  // that row is still checked.
  if (!c.Sources.empty() && !named) {
    EXPECT_FALSE(fs::exists(dir.Path() / "main.HEX"));
  }
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LinkErrors, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TErrorCase>& info) { return info.param.Name; });

// Warnings only: the link succeeds.
TEST(LinkWarnings, PageCrossingCallIsAMessageAndTheLinkSucceeds) {
  // Pages of this core are 0x800 words, so a CALL at 0 to 0x800 goes from page 0 to the first word
  // of page 1.
  test::TempDir dir;
  test::ScopedCurrentDirectory cd(dir.Path());
  dir.Write("main.asm", "\tPROCESSOR KX14\n\tEXTERN far\n\tORG 0\n\tCALL far\n\tEND\n");
  dir.Write("lib.asm", "\tPROCESSOR KX14\n\tGLOBAL far\nc\tCODE 0x800\nfar\tRETURN\n\tEND\n");
  for (const char* name : {"main.asm", "lib.asm"}) {
    test::RecordingFrontEnd ui;
    ASSERT_TRUE(RunAssembly(ui, std::string("korax ") + name + " /o /q", "").Successful());
  }
  test::RecordingFrontEnd ui;
  const TLinkOutcome outcome = RunLink(ui, {"main.O", "lib.O"});
  EXPECT_FALSE(outcome.Failed);
  // Comparing the whole list also proves that nothing else was reported.
  ASSERT_EQ(ui.Numbers(), (std::vector<int>{306}));
  // The CALL is the fourth line of main.asm, so the position comes from the source and not from
  // the object.
  EXPECT_EQ(ui.diagnostics[0].line, 4);
  EXPECT_TRUE(fs::exists(dir.Path() / "main.HEX"));
  // -w1 hides messages.
  test::RecordingFrontEnd quiet;
  // Links the same objects again, so the level is the one difference between the two runs.
  EXPECT_FALSE(RunLink(quiet, {"-w1", "main.O", "lib.O"}).Failed);
  EXPECT_TRUE(quiet.diagnostics.empty());
}

}  // namespace
}  // namespace korax
