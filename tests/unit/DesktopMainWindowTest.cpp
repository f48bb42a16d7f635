// The main window's rules that need no window: the command line of its controls, the
// processor box, the outcome colour, and the run-time error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ios>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "desktop/MainWindowLogic.h"
#include "desktop/ProgressRules.h"
#include "desktop/RunTimeErrors.h"

using korax::desktop::BuildCommandLine;
using korax::desktop::TSettings;

namespace {

// A choice left at its default adds no switch at all: radix, warning level, hex format, macro
// expansion and processor are absent here, while the six on/off flags are spelled out with + or -
// whatever their value. The line ends in a blank because the extra options, empty here, follow it
// directly.
TEST(DesktopCommandLine, DefaultsGiveTheSixFlagsAndTheTabSize) {
  TSettings s;
  s.SourceFile = "prog.asm";
  EXPECT_EQ(BuildCommandLine(s), "prog.asm /c+ /y- /e+ /l+ /x- /o- /t8 ");
}

// Each row changes the defaults and compares the whole line, so a switch that moves, vanishes or
// appears twice fails even when it is not the one under test. Index 0 of a choice means "say
// nothing", so the warning switch is one below its index: WarningLevel 3 gives /w2. A processor
// name that is set goes out as it stands, "default" included.
TEST(DesktopCommandLine, EveryItemOfEveryControl) {
  struct Case {
    // A plain function pointer is enough because the lambdas in the table capture nothing; a row
    // that needs a capture would not convert to this type.
    void (*change)(TSettings&);
    const char* expected;
  };
  const Case cases[] = {
      {[](TSettings& s) { s.Radix = 1; }, "p /c+ /y- /e+ /l+ /x- /o- /rHex /t8 "},
      {[](TSettings& s) { s.Radix = 2; }, "p /c+ /y- /e+ /l+ /x- /o- /rDec /t8 "},
      {[](TSettings& s) { s.Radix = 3; }, "p /c+ /y- /e+ /l+ /x- /o- /rOct /t8 "},
      {[](TSettings& s) { s.WarningLevel = 1; }, "p /c+ /y- /e+ /l+ /x- /o- /w0 /t8 "},
      {[](TSettings& s) { s.WarningLevel = 2; }, "p /c+ /y- /e+ /l+ /x- /o- /w1 /t8 "},
      {[](TSettings& s) { s.WarningLevel = 3; }, "p /c+ /y- /e+ /l+ /x- /o- /w2 /t8 "},
      {[](TSettings& s) { s.HexOutput = 1; }, "p /c+ /y- /e+ /l+ /x- /o- /aINHX8M /t8 "},
      {[](TSettings& s) { s.HexOutput = 2; }, "p /c+ /y- /e+ /l+ /x- /o- /aINHX8S /t8 "},
      {[](TSettings& s) { s.HexOutput = 3; }, "p /c+ /y- /e+ /l+ /x- /o- /aINHX32 /t8 "},
      {[](TSettings& s) { s.MacroExpansion = 1; }, "p /c+ /y- /e+ /l+ /x- /o- /m+ /t8 "},
      {[](TSettings& s) { s.MacroExpansion = 2; }, "p /c+ /y- /e+ /l+ /x- /o- /m- /t8 "},
      {[](TSettings& s) { s.CaseSensitive = false; }, "p /c- /y- /e+ /l+ /x- /o- /t8 "},
      {[](TSettings& s) { s.EnhancedMode = true; }, "p /c+ /y+ /e+ /l+ /x- /o- /t8 "},
      {[](TSettings& s) { s.ErrorFile = false; }, "p /c+ /y- /e- /l+ /x- /o- /t8 "},
      {[](TSettings& s) { s.ListFile = false; }, "p /c+ /y- /e+ /l- /x- /o- /t8 "},
      {[](TSettings& s) { s.XrefFile = true; }, "p /c+ /y- /e+ /l+ /x+ /o- /t8 "},
      {[](TSettings& s) { s.ObjectFile = true; }, "p /c+ /y- /e+ /l+ /x- /o+ /t8 "},
      {[](TSettings& s) { s.Processor = "K14302"; }, "p /c+ /y- /e+ /l+ /x- /o- /pK14302 /t8 "},
      {[](TSettings& s) { s.Processor = "default"; }, "p /c+ /y- /e+ /l+ /x- /o- /pdefault /t8 "},
      {[](TSettings& s) { s.TabSize = 20; }, "p /c+ /y- /e+ /l+ /x- /o- /t20 "},
      {[](TSettings& s) { s.ExtraOptions = "/q /dA=1"; }, "p /c+ /y- /e+ /l+ /x- /o- /t8 /q /dA=1"},
      // All at once, in the fixed order of the switches.
      {[](TSettings& s) {
         // The fields are assigned in roughly the order of the switches, but the order in the line
         // is fixed by BuildCommandLine: flags, radix, warnings, hex format, macros, processor,
         // tab size, then the extra options unchanged and without a trailing blank.
         s.Radix = 2;
         s.WarningLevel = 3;
         s.HexOutput = 1;
         s.MacroExpansion = 2;
         s.Processor = "K16E150";
         s.TabSize = 3;
         s.ExtraOptions = "/x=a.xrf";
       },
       "p /c+ /y- /e+ /l+ /x- /o- /rDec /w2 /aINHX8M /m- /pK16E150 /t3 /x=a.xrf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Settings are made anew for each row, since a change carried over from the row before would
    // add its switch to this line too.
    TSettings s;
    s.SourceFile = "p";
    c.change(s);
    EXPECT_EQ(BuildCommandLine(s), c.expected);
  }
}

// Quotes appear only around a name with a blank in it; the plain names in the other tests stay
// bare. The lengths of 300 lie above 255, the most that a length held in one byte could count, so
// a cut at that limit would show.
TEST(DesktopCommandLine, SourceNameWithBlanksIsOneWordAndNothingIsCut) {
  TSettings s;
  s.SourceFile = "/home/me/my prog.asm";
  EXPECT_EQ(BuildCommandLine(s), "\"/home/me/my prog.asm\" /c+ /y- /e+ /l+ /x- /o- /t8 ");
  s.SourceFile = std::string(300, 'a');
  s.ExtraOptions = std::string(300, 'b');
  const std::string line = BuildCommandLine(s);
  // Each switch is counted with the blank before it: six flags of 4 characters make 24, " /t8"
  // makes 4, and one blank parts it from the extra options, 629 in all.
  EXPECT_EQ(line.size(), 300u + 24u + 4u + 1u + 300u);  // name, six flags, tab size, blank, extra
  // The length alone would not show which characters were kept, so the tail is compared as well.
  EXPECT_EQ(line.substr(line.size() - 300), std::string(300, 'b'));
}

// Letter case is ignored, but the rest of the name must match whole: a leading blank or a prefix
// makes it illegal. Index 0 is both the answer for "default" and the fallback for a name that is
// not found, so only Illegal tells the two apart.
TEST(DesktopProcessorBox, TypedNamesSelectOrReset) {
  const std::vector<std::string> items = {"Default", "K14101", "K16E101", "K14302"};
  struct Case {
    const char* typed;
    int index;
    bool illegal;
  };
  const Case cases[] = {
      {"k14302", 3, false},  {"K14302", 3, false}, {"k16e101", 2, false},
      {"DEFAULT", 0, false}, {"default", 0, false}, {"K99999", 0, true},
      {"", 0, true},         {" K14101", 0, true},  {"YOVK14101", 0, true},  // the list holds plain names
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Index is a position in the list passed in, so "k14302" gives 3 because K14302 is the fourth
    // item here.
    const korax::desktop::TProcessorChoice choice = korax::desktop::ChooseTypedProcessor(c.typed, items);
    EXPECT_EQ(choice.Index, c.index);
    EXPECT_EQ(choice.Illegal, c.illegal);
  }
}

TEST(DesktopProcessorBox, ItemsAreDefaultThenTheListedDevicesByName) {
  const std::vector<std::string> items = korax::desktop::ProcessorItems();
  // An assertion rather than an expectation: with a shorter list the test must stop here, before
  // the indexing below reads past its end.
  ASSERT_GT(items.size(), 4u);
  EXPECT_EQ(items[0], "Default");
  EXPECT_EQ(items[1], "K12101");
  EXPECT_EQ(items[2], "K12102");
  // The first item holds its place by rule and not by name, so the order is checked from the
  // second one on.
  EXPECT_TRUE(std::is_sorted(items.begin() + 1, items.end()));
  EXPECT_EQ(std::count(items.begin(), items.end(), "K16E105"), 0);  // not listed
  // A count of exactly 1 also rules out a device that is entered twice.
  EXPECT_EQ(std::count(items.begin(), items.end(), "K14302"), 1);
}

// Result alone does not decide the outcome. A result of 0 with Failed set is still an error, and a
// result of -1 reads "User Abort." or "Assembler Error." depending on UserAbort. A positive result
// with Failed set is the case reported as errors found.
TEST(DesktopOutcome, GreenOnlyForASuccessfulRun) {
  struct Case {
    int32_t result;
    bool failed, userAbort;
    uint32_t colour;
    const char* text;
  };
  const Case cases[] = {
      {0, false, false, 0x00FF00, "Assembly Successful."},
      {2, true, false, 0x0000FF, "Errors Found."},
      {-1, true, false, 0x0000FF, "Assembler Error."},
      {0, true, false, 0x0000FF, "Assembler Error."},  // an output that could not be written
      {-1, true, true, 0x0000FF, "User Abort."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    korax::TRunOutcome o;
    o.Result = c.result;
    o.Failed = c.failed;
    o.UserAbort = c.userAbort;
    EXPECT_EQ(korax::desktop::OutcomeColour(o), c.colour);
    EXPECT_EQ(o.OutcomeText(), c.text);
  }
}

// The main caption starts with the same text as the progress caption, so a change of version has
// to be made in both expectations.
TEST(DesktopCaptions, VersionInTheCaptions) {
  EXPECT_EQ(korax::desktop::ProgressCaption(), "KORAX v03.90");
  EXPECT_EQ(korax::desktop::MainCaption(), "KORAX v03.90 - Quenlat Technology, Inc.");
}

// The calls build on each other through one memory object, so their order matters. Only the last
// name is remembered: prog.asm counts as new again once lib.inc has been shown. The name to show
// comes back in upper case through the second argument.
TEST(DesktopProgress, SameNameCaseIgnoredOrSamePercentageIsNoChange) {
  korax::desktop::TProgressMemory m;
  std::string shown;
  EXPECT_TRUE(m.NewFile("prog.asm", shown));
  EXPECT_EQ(shown, "PROG.ASM");
  EXPECT_FALSE(m.NewFile("PROG.Asm", shown));
  EXPECT_TRUE(m.NewFile("lib.inc", shown));
  EXPECT_TRUE(m.NewFile("prog.asm", shown));
  // Since -1 is the starting value, a first real percentage of 0 still counts as a change and gets
  // shown.
  EXPECT_FALSE(m.NewPercent(-1));  // the value remembered before anything is shown
  EXPECT_TRUE(m.NewPercent(0));
  EXPECT_FALSE(m.NewPercent(0));
  EXPECT_TRUE(m.NewPercent(100));
}

// The known codes form four ranges, 1-18, 100-106, 150-162 and 200-216, each with a prefix of its
// own. Rows on both sides of each end, such as 106 and 107 or 149 and 150, catch a range that is
// one too long or too short. Codes in the gaps, beyond 216 or below 0 are named by number, and 0
// gives an empty text.
TEST(DesktopRunTimeErrors, TextOfEveryRangeAndItsEnds) {
  using korax::desktop::RunTimeErrorText;
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {0, ""},
      {1, "DOS Error: Invalid function number."},
      {2, "DOS Error: File not found."},
      {3, "DOS Error: Path not found."},
      {4, "DOS Error: No handle available: all in use."},
      {5, "DOS Error: Access denied."},
      {6, "DOS Error: Invalid handle."},
      {7, "DOS Error: Memory control blocks are invalid."},
      {8, "DOS Error: Not enough memory."},
      {9, "DOS Error: Invalid memory block address."},
      {10, "DOS Error: Invalid SET command strings (environment)."},
      {11, "DOS Error: Invalid format."},
      {12, "DOS Error: Invalid file access code."},
      {13, "DOS Error: Invalid data."},
      {14, "DOS Error: Reserved (no error?)."},
      {15, "DOS Error: Invalid drive specification."},
      {16, "DOS Error: Requested removing current directory."},
      {17, "DOS Error: Files must be on same device."},
      {18, "DOS Error: No more files."},
      {19, "Unrecognized error: 19."},
      {99, "Unrecognized error: 99."},
      {100, "I/O Error: Disk read error."},
      {101, "I/O Error: Disk write error."},
      {102, "I/O Error: File not assigned."},
      {103, "I/O Error: File not open."},
      {104, "I/O Error: File not open for input."},
      {105, "I/O Error: File not open for output."},
      {106, "I/O Error: Invalid numeric format."},
      {107, "Unrecognized error: 107."},
      {149, "Unrecognized error: 149."},
      {150, "Critical Error: Disk is write-protected."},
      {151, "Critical Error: Unknown unit."},
      {152, "Critical Error: Drive not ready."},
      {153, "Critical Error: Unknown command."},
      {154, "Critical Error: CRC error in data."},
      {155, "Critical Error: Bad drive request structure length."},
      {156, "Critical Error: Disk seek error."},
      {157, "Critical Error: Unknown media type."},
      {158, "Critical Error: Sector not found."},
      {159, "Critical Error: Printer out of paper."},
      {160, "Critical Error: Device write fault."},
      {161, "Critical Error: Device read fault."},
      {162, "Critical Error: Hardware failure."},
      {163, "Unrecognized error: 163."},
      {199, "Unrecognized error: 199."},
      {200, "*** FATAL ERROR: Division by zero."},
      {201, "*** FATAL ERROR: Range check error."},
      {202, "*** FATAL ERROR: Stack overflow error."},
      {203, "*** FATAL ERROR: Heap overflow error."},
      {204, "*** FATAL ERROR: Invalid pointer operation."},
      {205, "*** FATAL ERROR: Floating point overflow."},
      {206, "*** FATAL ERROR: Floating point underflow."},
      {207, "*** FATAL ERROR: Invalid floating point operation."},
      {208, "*** FATAL ERROR: Overlay manager not installed."},
      {209, "*** FATAL ERROR: Overlay file read error."},
      {210, "*** FATAL ERROR: Object not initialized."},
      {211, "*** FATAL ERROR: Call to abstract method."},
      {212, "*** FATAL ERROR: Stream registration error."},
      {213, "*** FATAL ERROR: Collection index out of range."},
      {214, "*** FATAL ERROR: Collection overflow error."},
      {215, "*** FATAL ERROR: Arithmetic overflow error."},
      {216, "*** FATAL ERROR: General Protection fault."},
      {217, "Unrecognized error: 217."},
      {-1, "Unrecognized error: -1."},
  };
  for (const Case& c : cases) EXPECT_EQ(RunTimeErrorText(c.code), c.text) << c.code;
}

// The codes are those that RunTimeErrorText takes, so ENOENT becomes 2 and then "DOS Error: File
// not found." The writing flag decides where only a general read or write error fits: EIO gives
// 100 when reading and 101 when writing.
TEST(DesktopRunTimeErrors, PosixErrorsMapToTheNearestCode) {
  using korax::desktop::RunTimeErrorCode;
  struct Case {
    int posix;
    bool writing;
    int code;
  };
  const Case cases[] = {
      {ENOENT, false, 2},   {ENOTDIR, true, 3},   {ENAMETOOLONG, false, 3}, {ELOOP, false, 3},
      {EMFILE, false, 4},   {ENFILE, true, 4},    {EACCES, true, 5},        {EPERM, false, 5},
      {EISDIR, true, 5},    {EBADF, true, 6},     {ENOMEM, false, 8},       {EINVAL, false, 12},
      {EXDEV, true, 17},    {ENOSPC, true, 101},  {EDQUOT, true, 101},      {EFBIG, true, 101},
      {EROFS, true, 150},   {EIO, false, 100},    {EIO, true, 101},         {ESPIPE, false, 156},
      {ECONNRESET, false, 100}, {ECONNRESET, true, 101},  // nothing nearer: a read or a write error
  };
  for (const Case& c : cases) EXPECT_EQ(RunTimeErrorCode(c.posix, c.writing), c.code) << c.posix;
}

// System errors go through their error code, and the extra "open" passed to one of them does not
// reach the text. A stream failure is a system_error as well, but its code belongs to the iostream
// category and must not be looked up as an errno value. Some other exception types show their own
// message; the rest end as "Unknown Error".
TEST(DesktopRunTimeErrors, TextOfAnExceptionThatEndsARun) {
  using korax::desktop::ExceptionBoxText;
  // The parameter is generic because every lambda has a type of its own. Both return statements
  // must yield the same type, std::string, or the return type cannot be deduced.
  auto text = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      // The current exception exists only while a handler is active, so it has to be taken inside
      // the catch block.
      return ExceptionBoxText(std::current_exception());
    }
    // Reached only if the callable returns normally; the text matches no expectation, so such a
    // row fails instead of passing unnoticed.
    return std::string("nothing thrown");
  };
  EXPECT_EQ(text([] { throw std::system_error(ENOENT, std::generic_category()); }), "DOS Error: File not found.");
  EXPECT_EQ(text([] { throw std::system_error(EACCES, std::system_category(), "open"); }), "DOS Error: Access denied.");
  // A stream error without a code of the system: its own message.
  EXPECT_EQ(text([] { throw std::ios_base::failure("stream broke", std::io_errc::stream); }),
            std::ios_base::failure("stream broke", std::io_errc::stream).what());
  EXPECT_EQ(text([] { throw std::range_error("out of range"); }), "out of range");
  EXPECT_EQ(text([] { throw std::overflow_error("too big"); }), "too big");
  EXPECT_EQ(text([] { throw std::invalid_argument("not a number"); }), "not a number");
  EXPECT_EQ(text([] { throw std::bad_alloc(); }), std::bad_alloc().what());
  // A bare logic_error is not among the types whose message is shown, although invalid_argument,
  // which derives from it, is.
  EXPECT_EQ(text([] { throw std::logic_error("other"); }), "Unknown Error");
  EXPECT_EQ(text([] { throw 7; }), "Unknown Error");
}

}  // namespace

namespace {

// The rectangle is left, top, width, height, so the furthest position is start plus size minus
// window: 0 + 1920 - 500 = 1420 across and 40 + 1040 - 400 = 680 down. The lower limit is the
// area's own start, which may be 40 or -1920, and not zero. It wins when the window is larger than
// the area and the upper limit falls below it, as with 960 - 1000 = -40.
TEST(DesktopWindowPlace, ASavedPositionIsKeptWithinTheAvailableScreen) {
  using korax::desktop::ClampWindowPosition;
  using korax::desktop::TScreenPoint;
  using korax::desktop::TScreenRect;
  // A 1920 x 1040 area below a 40-pixel panel; the window is 500 x 400.
  const TScreenRect screen{0, 40, 1920, 1040};
  // Each row but the first and last breaks one limit only, which shows that the two axes are
  // clamped independently.
  const struct {
    const char* what;
    int left, top;
    TScreenPoint expected;
  } cases[] = {
      {"inside stays", 100, 200, {100, 200}},
      {"above the panel", 100, 0, {100, 40}},
      {"off to the left", -300, 200, {0, 200}},
      {"past the right edge", 1800, 200, {1420, 200}},
      {"past the bottom", 100, 900, {100, 680}},
      // Saved at a scale factor of 1, shown at 2: the area is half as large.
      {"far past both", 3000, 2000, {1420, 680}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClampWindowPosition(c.left, c.top, 500, 400, screen), c.expected);
  }
  // At a scale factor of 2 the same screen offers 960 x 520 (below a 20-pixel panel).
  EXPECT_EQ(ClampWindowPosition(1420, 680, 500, 400, {0, 20, 960, 520}), (TScreenPoint{460, 140}));
  // A window larger than the area starts at its top left corner.
  EXPECT_EQ(ClampWindowPosition(50, 50, 1000, 800, {0, 20, 960, 520}), (TScreenPoint{0, 20}));
  // A second screen to the left of the first has negative coordinates.
  EXPECT_EQ(ClampWindowPosition(-2000, 100, 500, 400, {-1920, 0, 1920, 1080}), (TScreenPoint{-1920, 100}));
}

}  // namespace
