// Numbered diagnostics: texts, the reporting rules, the error-file and listing lines, and
// the switches behind ERRORLEVEL.
#include "primitives/Diagnostics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "output/CodFile.h"
#include "output/Lister.h"

namespace korax {
namespace {

using test::RecordingFrontEnd;

// Opened in binary mode so that the "\r\n" line ends the tests expect come back byte for byte on
// any platform. A file that cannot be opened gives an empty string, so a missing output shows up
// as a text mismatch in the calling test.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Looks rows up by their position in each table, without an Assembly. The edge rows matter most:
// row 0 and the first number past the end must both yield the catch-all text rather than read
// outside the table.
TEST(DiagnosticsTables, RowsReadLikeTheTables) {
  // Rows count from 1, so error row 13 is the text of diagnostic 113. The function pointer lets
  // one list cover the three lookups.
  const struct {
    std::string_view (*text)(int);
    int row;
    std::string_view expected;
  } cases[] = {
      {ErrorText, 1, "ERROR:"},
      {ErrorText, 13, "Symbol not previously defined"},
      {ErrorText, 42, "IFs nested too deep"},
      {ErrorText, 48, "Expanded source line exceeded 200 characters."},
      {ErrorText, 73, "Source file path exceeds 62 characters"},
      {ErrorText, 74, "UNKNOWN ERROR"},
      // Row 75 came after the catch-all, which stays row 74 for every number beyond.
      {ErrorText, 75, "Source line exceeds 200 characters"},
      {ErrorText, 76, "UNKNOWN ERROR"},
      {ErrorText, 0, "UNKNOWN ERROR"},
      {WarningText, 2, "Argument out of range.  Least significant bits used."},
      {WarningText, 10, "Extra \",\""},
      {WarningText, 29, "Extended mode is not in effect -- overriden by command line"},
      {WarningText, 30, "UNKNOWN WARNING"},
      {WarningText, 31, "UNKNOWN WARNING"},
      {MessageText, 1, "MESSAGE:"},
      {MessageText, 16, "W Register modified. "},
      {MessageText, 18, "Superseding current maximum ROM and ROM map."},
      {MessageText, 19, "UNKNOWN MESSAGE"},
      {MessageText, 20, "UNKNOWN MESSAGE"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text(c.row), c.expected) << c.row;
  // Five letters, a space and the three characters of the quoted comma make 9, so the stored text
  // holds plain quotes and no escape characters.
  EXPECT_EQ(WarningText(10).size(), 9u);

  // Holds each stored text to 75 characters, checked over the whole of the three tables and not
  // just the rows sampled above. The row number is printed on failure to identify the entry that
  // is too long.
  for (const auto& row : kErrorTexts) EXPECT_LE(row.Text.size(), 75u) << row.Number;
  for (const auto& row : kWarningTexts) EXPECT_LE(row.Text.size(), 75u) << row.Number;
  for (const auto& row : kMessageTexts) EXPECT_LE(row.Text.size(), 75u) << row.Number;
}

// Every named diagnostic prints its own number and text; the table is the published list.
template <typename E>
struct NamedRow {
  E name;
  int number;
  std::string_view text;
};

// The array is taken by reference so that N is deduced and rows can be added without touching a
// count. Report is the call that sends one diagnostic of the matching kind, which lets the same
// checks serve errors, warnings and messages.
template <typename E, size_t N, typename Report>
void CheckNamedRows(const NamedRow<E> (&rows)[N], Report report) {
  for (const auto& row : rows) {
    // The enumerator's value is the printed number itself, not the row: e113UndefinedSymbol must
    // be 113, while its text sits in row 13.
    EXPECT_EQ(static_cast<int>(row.name), row.number);
    EXPECT_EQ(DiagnosticText(row.name), row.text) << row.number;
    // A new front end and Assembly for each row keep the recorded list at one entry. The front end
    // is declared first because the Assembly holds its address and must be destroyed before it.
    RecordingFrontEnd fe;
    Assembly a(&fe);
    // Needed before reporting, because in the first pass errors are dropped and warnings and
    // messages are suppressed, which would leave nothing recorded.
    test::StartPass2(a);
    report(a, row.name);
    // Guards the [0] accesses below. A fatal assertion returns from this helper alone, so the rest
    // of this table is skipped but the caller still goes on to the next kind.
    ASSERT_EQ(fe.diagnostics.size(), 1u) << row.number;
    EXPECT_EQ(fe.diagnostics[0].number, row.number);
    // No detail is passed, so the composed text must equal the table text exactly, with no
    // parentheses added.
    EXPECT_EQ(fe.diagnostics[0].text, row.text);
  }
}

TEST(DiagnosticsTables, EachNameCarriesItsNumberAndText) {
  // The enumerators cannot be walked in C++, so the list is written out by hand and a new name is
  // checked once it has a row here. The numbers run from 101 to 175 without a gap, with the
  // catch-all at 174 and an ordinary error after it.
  const NamedRow<TError> errors[] = {
      {TError::e101Error, 101, "ERROR:"},
      {TError::e102OutOfMemory, 102, "Out of memory"},
      {TError::e103SymbolTableFull, 103, "Symbol table full"},
      {TError::e104TempFileCreation, 104, "Temp file creation error"},
      {TError::e105CannotOpenFile, 105, "Cannot open file"},
      {TError::e106SubstitutionTooComplex, 106, "String substitution too complex"},
      {TError::e107IllegalDigit, 107, "Illegal digit"},
      {TError::e108IllegalCharacter, 108, "Illegal character"},
      {TError::e109UnmatchedOpen, 109, "Unmatched ("},
      {TError::e110UnmatchedClose, 110, "Unmatched )"},
      {TError::e111MissingSymbol, 111, "Missing symbol"},
      {TError::e112MissingOperator, 112, "Missing operator"},
      {TError::e113UndefinedSymbol, 113, "Symbol not previously defined"},
      {TError::e114DivideByZero, 114, "Divide by zero"},
      {TError::e115DuplicateLabel, 115, "Duplicate label"},
      {TError::e116LabelMovedInPass2, 116, "Address label duplicated or different in second pass"},
      {TError::e117AddressWrapped, 117, "Address wrapped around 0"},
      {TError::e118Overwriting, 118, "Overwriting previous address contents"},
      {TError::e119CodeTooFragmented, 119, "Code too fragmented"},
      {TError::e120CallOrJumpNotAllowed, 120, "Call or jump not allowed at this address"},
      {TError::e121IllegalLabel, 121, "Illegal label"},
      {TError::e122IllegalOpcode, 122, "Illegal opcode"},
      {TError::e123IllegalDirective, 123, "Illegal directive"},
      {TError::e124IllegalArgument, 124, "Illegal argument"},
      {TError::e125IllegalCondition, 125, "Illegal condition"},
      {TError::e126OutOfRange, 126, "Argument out of range"},
      {TError::e127TooManyArguments, 127, "Too many arguments"},
      {TError::e128MissingArgument, 128, "Missing argument(s)"},
      {TError::e129Expected, 129, "Expected"},
      {TError::e130ProcessorRedefined, 130, "Processor type previously defined"},
      {TError::e131NoProcessor, 131, "Processor type is undefined"},
      {TError::e132UnknownProcessor, 132, "Unknown processor"},
      {TError::e133NeedsInhx32, 133, "Hex file format INHX32 required"},
      {TError::e134IllegalHexFormat, 134, "Illegal hex file format"},
      {TError::e135MacroNameMissing, 135, "Macro name missing"},
      {TError::e136DuplicateMacro, 136, "Duplicate macro name"},
      {TError::e137MacrosTooDeep, 137, "Macros nested too deep"},
      {TError::e138IncludesTooDeep, 138, "Include files nested too deep"},
      {TError::e139WhileTooLong, 139, "Maximum of 100 lines inside WHILE-ENDW"},
      {TError::e140WhileNotEnding, 140, "WHILE must terminate within 256 iterations"},
      {TError::e141WhilesTooDeep, 141, "WHILEs nested too deep"},
      {TError::e142IfsTooDeep, 142, "IFs nested too deep"},
      {TError::e143IllegalNesting, 143, "Illegal nesting"},
      {TError::e144UnmatchedEndc, 144, "Unmatched ENDC"},
      {TError::e145UnmatchedEndm, 145, "Unmatched ENDM"},
      {TError::e146UnmatchedExitm, 146, "Unmatched EXITM"},
      {TError::e147NotInObjectMode, 147, "Instruction/operation not allowed when generating an object file"},
      {TError::e148ExpandedLineTooLong, 148, "Expanded source line exceeded 200 characters."},
      {TError::e149ObjectModeOnly, 149, "Directive only allowed when generating an object file"},
      {TError::e150LabelOutsideSection, 150, "Labels must be defined in a code or data section when making an object file"},
      {TError::e151Unresolvable, 151, "Operand contains unresolvable labels or is too complex"},
      {TError::e152CodeOutsideSection, 152, "Executable code and data must be defined in an appropriate section"},
      {TError::e153SelectionUnresolvable, 153, "Page or Bank bits cannot be evaluated for the operand"},
      {TError::e154SectionNotContiguous, 154, "Each object file section must be contiguous"},
      {TError::e155OverlayAddressDiffers, 155, "All overlayed sections of the same name must have the same starting address"},
      {TError::e156NotAnAddressLabel, 156, "Operand must be an address label"},
      {TError::e157OrgAtOddAddress, 157, "ORG at odd address"},
      {TError::e158ResOddBytes, 158, "Cannot use RES directive with odd number of bytes"},
      {TError::e159FillOddBytes, 159, "Cannot use FILL directive with odd number of bytes"},
      {TError::e160NoCodePack, 160, "CODE_PACK directive not available for this part; substituting CODE"},
      {TError::e161NegativeValue, 161, "Non-negative value required in this context"},
      {TError::e162SectionNameExpected, 162, "Expected a section name"},
      {TError::e163ConfigNotContiguous, 163, "__CONFIG directives must be contiguous"},
      {TError::e164IdlocNotContiguous, 164, "__IDLOC directives must be contiguous"},
      {TError::e165NoExtendedMode, 165, "Extended mode not available for this device"},
      {TError::e166LeftBracketMissing, 166, "Left bracket missing from offset operand"},
      {TError::e167RightBracketMissing, 167, "Right bracket missing from offset operand"},
      {TError::e168BracketsRequired, 168, "Square brackets required around offset operand"},
      {TError::e169AccessBitWithIndexed, 169, "Access bit cannot be specified with indexed mode"},
      {TError::e170BracketsNotConstant, 170, "Expression within brackets must be constant"},
      {TError::e171NotInAccessRam, 171, "Address specified is not in access ram range of [0x60, 0xFF]"},
      {TError::e172BadMoveDestination, 172, "PCL, TOSL, TOSH, or TOSU cannot be a destination of MOVFF or MOVSF"},
      {TError::e173SourcePathTooLong, 173, "Source file path exceeds 62 characters"},
      {TError::e174UnknownError, 174, "UNKNOWN ERROR"},
      {TError::e175SourceLineTooLong, 175, "Source line exceeds 200 characters"},
  };
  // Spelling and spacing are part of what is compared, including the double spaces between
  // sentences and the doubled hyphen. The last row, 230, is the catch-all reported under its own
  // name.
  const NamedRow<TWarning> warnings[] = {
      {TWarning::w201UndefinedSymbol, 201, "Symbol not previously defined"},
      {TWarning::w202OutOfRangeBitsUsed, 202, "Argument out of range.  Least significant bits used."},
      {TWarning::w203OpcodeInColumn1, 203, "Found opcode in column 1."},
      {TWarning::w204PseudoInColumn1, 204, "Found pseudo-op in column 1."},
      {TWarning::w205DirectiveInColumn1, 205, "Found directive in column 1."},
      {TWarning::w206MacroCallInColumn1, 206, "Found call to macro in column 1."},
      {TWarning::w207LabelAfterColumn1, 207, "Found label after column 1."},
      {TWarning::w208LabelTruncated, 208, "Label truncated at 32 characters."},
      {TWarning::w209MissingQuote, 209, "Missing quote"},
      {TWarning::w210ExtraComma, 210, "Extra \",\""},
      {TWarning::w211ExtraneousArguments, 211, "Extraneous arguments on the line."},
      {TWarning::w212Expected, 212, "Expected"},
      {TWarning::w213ExternWithoutObject, 213, "The EXTERN directive should only be used when making a .O file."},
      {TWarning::w214UnmatchedOpen, 214, "Unmatched ("},
      {TWarning::w215ProcessorFromCommandLine, 215, "Processor superseded by command line.  Verify processor symbol."},
      {TWarning::w216RadixFromCommandLine, 216, "Radix superseded by command line."},
      {TWarning::w217HexFormatFromCommandLine, 217, "Hex file format specified on command line."},
      {TWarning::w218BadRadix, 218, "Expected DEC, OCT, HEX.  Will use HEX"},
      {TWarning::w219InvalidRamLocation, 219, "Invalid RAM location specified."},
      {TWarning::w220AddressBeyondRange, 220, "Address exceeds maximum range for this processor."},
      {TWarning::w221InvalidMessageNumber, 221, "Invalid message number"},
      {TWarning::w222ErrorsCannotBeDisabled, 222, "Error messages cannot be disabled."},
      {TWarning::w223ProcessorRedefined, 223, "Redefining processor."},
      {TWarning::w224NotRecommended, 224, "Use of this instruction is not recommended."},
      {TWarning::w225InvalidLabelInOperand, 225, "Invalid label in operand"},
      {TWarning::w226NotWordAligned, 226, "Destination address must be word aligned"},
      {TWarning::w227RetlwForReturn, 227, "Substituting RETLW 0 for RETURN pseudo-op"},
      {TWarning::w228InvalidRomLocation, 228, "Invalid ROM location specified."},
      {TWarning::w229ExtendedModeOverridden, 229, "Extended mode is not in effect -- overriden by command line"},
      {TWarning::w230UnknownWarning, 230, "UNKNOWN WARNING"},
  };
  // Text 316 ends in a space that has to stay, since the comparison is exact. A tool that trims
  // strings or collapses the double spaces would break these rows.
  const NamedRow<TMessage> messages[] = {
      {TMessage::m301Message, 301, "MESSAGE:"},
      {TMessage::m302NotInBank0, 302, "Register in operand not in bank 0.  Ensure that bank bits are correct."},
      {TMessage::m303WordTruncated, 303, "Program word too large.  Truncated to core size."},
      {TMessage::m304IdTooLarge, 304, "ID Locations value too large.  Last four hex digits used."},
      {TMessage::m305DefaultDestination, 305, "Using default destination of 1 (file)."},
      {TMessage::m306CrossingPage, 306, "Crossing page boundary -- ensure page bits are set."},
      {TMessage::m307SettingPageBits, 307, "Setting page bits."},
      {TMessage::m308LevelFromCommandLine, 308, "Warning level superseded by command line value."},
      {TMessage::m309ExpansionFromCommandLine, 309, "Macro expansion superseded by command line."},
      {TMessage::m310SupersedingRam, 310, "Superseding current maximum RAM and RAM map."},
      {TMessage::m311HighOperandTooLarge, 311, "Operand of HIGH operator was larger than H'FFFF'."},
      {TMessage::m312SelectionNotNeeded, 312, "Page or Bank selection not needed for this device.  No code generated."},
      {TMessage::m313CblockStartsAtZero, 313, "CBLOCK constants will start with a value of 0."},
      {TMessage::m314LfsrNotSupported, 314, "LFSR instruction is not supported on some versions of the KX16EB devices."},
      {TMessage::m315SeeErrata, 315, "Please refer to Quenlat document RN47261 for more details."},
      {TMessage::m316WModified, 316, "W Register modified. "},
      {TMessage::m317WNotModified, 317, "W Register not modified. BSF/BCF STATUS instructions used instead."},
      {TMessage::m318SupersedingRom, 318, "Superseding current maximum ROM and ROM map."},
      {TMessage::m319UnknownMessage, 319, "UNKNOWN MESSAGE"},
  };
  // The lambdas fix the call to an assembly and a name. Other tests pass a detail string as a
  // third argument, which must be absent here for the bare table text to come out.
  CheckNamedRows(errors, [](Assembly& a, TError e) { ReportError(a, e); });
  CheckNamedRows(warnings, [](Assembly& a, TWarning w) { ReportWarning(a, w); });
  CheckNamedRows(messages, [](Assembly& a, TMessage m) { ReportMessage(a, m); });
}

// A pass-2 assembly whose current line is line 25 of a main file, with the error file and
// the listing written into a temporary directory.
class DiagnosticsOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("korax-diag");
    // A fatal failure in SetUp makes the test framework skip the test body, so no test writes its
    // files relative to an empty path.
    ASSERT_FALSE(dir_.empty());
    auto file = std::make_unique<TSourceFile>();
    file->FileNumber = 0;
    // The two names differ on purpose. The error file prints Name, while the front end receives
    // OpenName as the path, and LinesOfEachKind checks both.
    file->Name = "C:\\WORK\\MAIN.ASM";
    file->OpenName = "work/main.asm";
    // The raw pointers are taken before the move below, because file.get() is null afterwards.
    // FirstFile owns the object, and SourceFiles[0] and LastFile merely point to it.
    a.source.SourceFiles[0] = file.get();
    a.source.LastFile = file.get();
    a.source.FirstFile = std::move(file);
    test::StartPass2(a);
    // Must agree with FileNumber and with the index in SourceFiles, as this number is how a report
    // finds its file.
    a.cursor.ListFileNumber = 0;
    a.cursor.ListLineNumber = 25;
    // An arbitrary starting value for these tests, except that ListingLinesCarryDiagnosticFlags
    // expects to find exactly 0x90 here again after a report.
    a.cursor.ListLineFlags = 0x90;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Kept apart from SetUp because some tests need the directory to stay empty or pass file names
  // of their own. The assertion at the end returns from this helper only; a test that calls it
  // continues, with the failure recorded.
  void OpenOutputs() {
    OpenErrorFile(a, (dir_ / "MAIN.ERR").string());
    OpenListingFile(a, (dir_ / "MAIN.LST").string());
    CreateLineInfoFile(a);
    ASSERT_FALSE(a.Aborted);
  }
  // Closes the file before reading it, so that everything written has reached the disk. Call it
  // after the last report of a test, since later reports find no open error file.
  std::string ErrorFile() {
    CloseErrorFile(a);
    return ReadFile(dir_ / "MAIN.ERR");
  }
  // Works like ErrorFile: the listing is closed first, so it has to come after the last line the
  // test wants to see.
  std::string Listing() {
    CloseListingFile(a);
    return ReadFile(dir_ / "MAIN.LST");
  }

  std::filesystem::path dir_;
  // Declared before the Assembly that stores its address. Members are destroyed in reverse order,
  // so the front end outlives every use the Assembly can make of it.
  RecordingFrontEnd fe;
  Assembly a{&fe};
};

// Sends one diagnostic of each kind, two with a detail and one without, and compares what arrives
// at the three destinations: error file, listing and front end.
TEST_F(DiagnosticsOutput, LinesOfEachKind) {
  OpenOutputs();
  ReportError(a, TError::e113UndefinedSymbol, "COUNT");
  ReportWarning(a, TWarning::w207LabelAfterColumn1);
  ReportMessage(a, TMessage::m302NotInBank0, "x");
  // The kind and number are padded to 13 columns so that the paths line up: "Error[113]" is 10
  // characters and gets three spaces, "Warning[207]" is 12 and gets one. The path, the line number
  // and the text follow, and a detail is added in parentheses.
  EXPECT_EQ(ErrorFile(),
            "Error[113]   C:\\WORK\\MAIN.ASM 25 : Symbol not previously defined (COUNT)\r\n"
            "Warning[207] C:\\WORK\\MAIN.ASM 25 : Found label after column 1.\r\n"
            "Message[302] C:\\WORK\\MAIN.ASM 25 : Register in operand not in bank 0.  "
            "Ensure that bank bits are correct. (x)\r\n");
  // The listing omits path and line number. Kind and number are padded to 12 columns and followed
  // by a colon and a space, so the text starts after 14 characters for all three kinds.
  EXPECT_EQ(Listing(),
            "Error[113]  : Symbol not previously defined (COUNT)\r\n"
            "Warning[207]: Found label after column 1.\r\n"
            "Message[302]: Register in operand not in bank 0.  Ensure that bank bits are correct. (x)\r\n");

  // Fatal because the references below index into the vector.
  ASSERT_EQ(fe.diagnostics.size(), 3u);
  const auto& d = fe.diagnostics[0];
  EXPECT_EQ(d.kind, "error");
  EXPECT_EQ(d.number, 113);
  EXPECT_EQ(d.text, "Symbol not previously defined (COUNT)");
  // The front end gets the name the file was opened by, not the "C:\\WORK\\MAIN.ASM" printed in
  // the error file.
  EXPECT_EQ(d.path, "work/main.asm");
  EXPECT_EQ(d.line, 25);
  EXPECT_EQ(fe.diagnostics[1].kind, "warning");
  EXPECT_EQ(fe.diagnostics[2].kind, "message");
  // Each kind has its own counter, so one report of each leaves all three at 1.
  EXPECT_EQ(a.diag.ErrorCount, 1);
  EXPECT_EQ(a.diag.WarningCount, 1);
  EXPECT_EQ(a.diag.MessageCount, 1);
}

// While a diagnostic's line is listed, the cursor's flags are replaced temporarily. The test
// checks both halves: the recorded line has the changed flags, and the cursor has its old value
// back for the source line still to come.
TEST_F(DiagnosticsOutput, ListingLinesCarryDiagnosticFlags) {
  OpenOutputs();
  ReportError(a, TError::e122IllegalOpcode);
  EXPECT_EQ(a.cursor.ListLineFlags, 0x90);  // restored after the line
  ASSERT_EQ(a.cod.Inputs.Lines.size(), 1u);
  // Against the 0x90 set in SetUp, bit 0x80 is gone, bit 0x10 is kept and bit 0x02 is added. A
  // record of 0x90 would mean the flags were not changed before the line was written.
  EXPECT_EQ(a.cod.Inputs.Lines[0].Flags, 0x12);
  EXPECT_EQ(a.cod.Inputs.Lines[0].Line, 25);
}

TEST_F(DiagnosticsOutput, ErrorAndListingFilesNamedConAreNotWritten) {
  // The device name is recognised in any letter case and with or without the colon, and an empty
  // name is treated the same way. In each case opening does nothing and is not an error, so
  // Aborted stays false below.
  for (const char* name : {"CON", "con", "CON:", "Con:", ""}) {
    OpenErrorFile(a, name);
    EXPECT_FALSE(a.diag.ErrorFileOpen) << name;
  }
  OpenListingFile(a, "con:");
  EXPECT_FALSE(a.listing.ListingFileOpen);
  // Reporting must work with neither file open: the error is still counted even though there is
  // nowhere to write its line.
  ReportError(a, TError::e113UndefinedSymbol);
  EXPECT_EQ(a.diag.ErrorCount, 1);
  // Closing has to tolerate files that were never opened, since the close calls here have no
  // successful open before them.
  CloseErrorFile(a);
  CloseListingFile(a);
  EXPECT_FALSE(a.Aborted);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(DiagnosticsOutput, ErrorFileThatCannotBeCreatedAborts) {
  // The "missing" directory is not created, so creating a file inside it fails whatever the
  // platform's rules for file names are.
  const std::string name = (dir_ / "missing" / "MAIN.ERR").string();
  OpenErrorFile(a, name);
  EXPECT_TRUE(a.Aborted);
  EXPECT_FALSE(a.diag.ErrorFileOpen);
  // The failure is shown as an error box with the full path in quotes. Comparing the whole vector
  // also proves that it is shown once.
  EXPECT_EQ(fe.errorBoxes, std::vector<std::string>{"Couldn't open error file \"" + name + "\"."});
}

// The limit applies twice, to the composed text given to the front end and then to the finished
// listing line with its prefix. The listing therefore holds 14 characters of prefix and 255 - 14 =
// 241 of text, fewer than the front end received.
TEST_F(DiagnosticsOutput, LongDetailsAreCutAt255) {
  OpenOutputs();
  // Without this the long line would be wrapped to the listing width, and the comparison with a
  // single line would fail.
  a.listing.ListLineWidth = 0;  // no wrapping
  ReportError(a, TError::e113UndefinedSymbol, std::string(300, 'x'));
  ASSERT_EQ(fe.diagnostics.size(), 1u);
  const std::string& text = fe.diagnostics[0].text;
  // The table text is 29 characters and " (" makes 31. With 300 of detail and the closing
  // parenthesis the full text would be 332, so the cut leaves 31 + 224 characters. The parenthesis
  // is lost, which is why the last character is an 'x'.
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 31), "Symbol not previously defined (");
  EXPECT_EQ(text.back(), 'x');
  // The listing line is cut to 255 characters as a whole.
  EXPECT_EQ(Listing(), "Error[113]  : " + text.substr(0, 255 - 14) + "\r\n");
}

enum Kind { kErr, kWarn, kMsg };

// One situation and its expected outcome. The rows below are filled in by position, so a new field
// or a changed order here silently shifts the meaning of the booleans in all of them.
struct SuppressionCase {
  const char* what;
  Kind kind;
  // The row within its kind's table, not the printed number: 13 with kErr means 113, 7 with kWarn
  // means 207 and 2 with kMsg means 302.
  int n;
  bool firstPass = false;
  int level = 0;
  bool disabled = false;
  bool inactive = false;  // inside a false conditional block
  bool endSeen = false;
  // Expected:
  std::vector<int> shown = {};
  // A diagnostic that is held back is not necessarily suppressed in this sense: in a false block
  // both numbers stay 0. For errors no suppressed count is read, so their rows expect 0.
  int32_t counted = 0, suppressed = 0;
};

TEST(DiagnosticsRules, WhatIsReportedCountedOrSuppressed) {
  // Errors ignore the level and a disabled row, but vanish uncounted in pass 1 and in false
  // blocks. Error 142 gets through a false block, though not pass 1, and once END is seen a false
  // block no longer hides errors. Warnings are suppressed from level 2, messages from level 1, and
  // both in pass 1 or when disabled. Message 308 ignores the level but can still be disabled.
  const SuppressionCase cases[] = {
      {"error in pass 1", kErr, 13, true, 0, false, false, false, {}, 0, 0},
      {"error", kErr, 13, false, 0, false, false, false, {113}, 1, 0},
      {"error at level 2", kErr, 13, false, 2, false, false, false, {113}, 1, 0},
      {"error row disabled", kErr, 13, false, 0, true, false, false, {113}, 1, 0},
      {"error in false block", kErr, 13, false, 0, false, true, false, {}, 0, 0},
      {"error 142 in false block", kErr, 42, false, 0, false, true, false, {142}, 1, 0},
      {"error 142 in pass 1", kErr, 42, true, 0, false, true, false, {}, 0, 0},
      {"error after END in false block", kErr, 13, false, 0, false, true, true, {113}, 1, 0},
      {"warning in pass 1", kWarn, 7, true, 0, false, false, false, {}, 0, 1},
      {"warning", kWarn, 7, false, 0, false, false, false, {207}, 1, 0},
      {"warning at level 1", kWarn, 7, false, 1, false, false, false, {207}, 1, 0},
      {"warning at level 2", kWarn, 7, false, 2, false, false, false, {}, 0, 1},
      {"warning disabled", kWarn, 7, false, 0, true, false, false, {}, 0, 1},
      {"warning in false block", kWarn, 7, false, 0, false, true, false, {}, 0, 0},
      {"message", kMsg, 2, false, 0, false, false, false, {302}, 1, 0},
      {"message at level 1", kMsg, 2, false, 1, false, false, false, {}, 0, 1},
      {"message in pass 1", kMsg, 2, true, 0, false, false, false, {}, 0, 1},
      {"message disabled", kMsg, 2, false, 0, true, false, false, {}, 0, 1},
      {"message 308 at level 2", kMsg, 8, false, 2, false, false, false, {308}, 1, 0},
      {"message 308 disabled", kMsg, 8, false, 2, true, false, false, {}, 0, 1},
      {"message in false block", kMsg, 2, false, 0, false, true, false, {}, 0, 0},
  };
  for (const SuppressionCase& c : cases) {
    RecordingFrontEnd fe;
    Assembly a(&fe);
    // The pass is set directly instead of through StartPass2, because the cases cover both passes.
    a.FirstPass = c.firstPass;
    a.diag.ErrorLevel = c.level;
    a.source.EndSeen = c.endSeen;
    // Depth 1 is a true block and depth 2 a false one inside it, so the innermost level alone has
    // to make the line inactive. The array is indexed by depth, starting at 1.
    if (c.inactive) {
      a.conds.IfDepth = 2;
      a.conds.IfActive[1] = true;
      a.conds.IfActive[2] = false;
    }
    int32_t counted = 0, suppressed = 0;
    switch (c.kind) {
      case kErr:
        // The flag is cleared directly because DisableDiagnostic refuses error numbers, and this
        // case has to show that even a disabled error row is reported.
        if (c.disabled) a.diag.ErrorTexts[c.n].Enabled = false;
        ReportError(a, static_cast<TError>(100 + c.n));
        counted = a.diag.ErrorCount;
        break;
      case kWarn:
        if (c.disabled) a.diag.WarningTexts[c.n].Enabled = false;
        ReportWarning(a, static_cast<TWarning>(200 + c.n));
        counted = a.diag.WarningCount;
        suppressed = a.diag.WarningsSuppressed;
        break;
      case kMsg:
        if (c.disabled) a.diag.MessageTexts[c.n].Enabled = false;
        ReportMessage(a, static_cast<TMessage>(300 + c.n));
        counted = a.diag.MessageCount;
        suppressed = a.diag.MessagesSuppressed;
        break;
    }
    // Comparing the whole list catches a wrong number and an extra report as well as a missing
    // one.
    EXPECT_EQ(fe.Numbers(), c.shown) << c.what;
    EXPECT_EQ(counted, c.counted) << c.what;
    EXPECT_EQ(suppressed, c.suppressed) << c.what;
  }
}

// An unknown number is replaced by its kind's catch-all, and the catch-all's number is printed,
// not the one asked for. For errors that is 174 even though row 175 exists, so 176 and 300 both
// come out as 174. The other two kinds fall back to 230 and 319.
TEST(DiagnosticsRules, OutOfRangeRowsUseTheLastRow) {
  RecordingFrontEnd fe;
  Assembly a(&fe);
  test::StartPass2(a);
  ReportError(a, TError{176});
  ReportError(a, TError{300}, "d");
  ReportWarning(a, TWarning{231});
  ReportMessage(a, TMessage{399});
  ReportMessage(a, TMessage::m319UnknownMessage);
  EXPECT_EQ(fe.Numbers(), (std::vector<int>{174, 174, 230, 319, 319}));
  // A detail survives the replacement and is added to the catch-all text as usual.
  EXPECT_EQ(fe.diagnostics[1].text, "UNKNOWN ERROR (d)");
  EXPECT_EQ(fe.diagnostics[2].text, "UNKNOWN WARNING");
  EXPECT_EQ(fe.diagnostics[3].text, "UNKNOWN MESSAGE");
}

TEST(DiagnosticsRules, OnlyMessagesLoseEnclosingQuotes) {
  const struct {
    bool message;
    const char* detail;
    const char* text;
  } cases[] = {
      {true, "'hello'", "MESSAGE: (hello)"},
      {true, "\"hello\"", "MESSAGE: (hello)"},
      {true, "'hello\"", "MESSAGE: ('hello\")"},
      {true, "hello", "MESSAGE: (hello)"},
      {true, "", "MESSAGE:"},
      {true, "''", "MESSAGE:"},
      {false, "'stack overflow'", "ERROR: ('stack overflow')"},
      {false, "stack overflow", "ERROR: (stack overflow)"},
  };
  for (const auto& c : cases) {
    RecordingFrontEnd fe;
    Assembly a(&fe);
    test::StartPass2(a);
    if (c.message)
      ReportMessage(a, TMessage::m301Message, c.detail);
    else
      ReportError(a, TError::e101Error, c.detail);
    ASSERT_EQ(fe.diagnostics.size(), 1u) << c.detail;
    EXPECT_EQ(fe.diagnostics[0].text, c.text) << c.detail;
  }
}

// Follows two codes through being switched off, held back and switched on again, the second time
// by the call that enables everything. The front end is not cleared in between, so the later lists
// accumulate.
TEST(DiagnosticsSwitches, DisableAndEnableByCode) {
  RecordingFrontEnd fe;
  Assembly a(&fe);
  test::StartPass2(a);

  DisableDiagnostic(a, 302);
  ReportMessage(a, TMessage::m302NotInBank0);
  EXPECT_TRUE(fe.diagnostics.empty());
  // A disabled message still adds to the suppressed count, which separates it from one that was
  // ignored altogether.
  EXPECT_EQ(a.diag.MessagesSuppressed, 1);
  EnableDiagnostic(a, 302);
  ReportMessage(a, TMessage::m302NotInBank0);
  EXPECT_EQ(fe.Numbers(), std::vector<int>{302});

  DisableDiagnostic(a, 205);
  ReportWarning(a, TWarning::w205DirectiveInColumn1);
  EXPECT_EQ(a.diag.WarningsSuppressed, 1);
  EnableAllDiagnostics(a);
  ReportWarning(a, TWarning::w205DirectiveInColumn1);
  // 302 is left from the first half and 205 is added once. The attempt made while 205 was disabled
  // left no entry.
  EXPECT_EQ(fe.Numbers(), (std::vector<int>{302, 205}));
}

TEST(DiagnosticsSwitches, CodesThatCannotBeSwitched) {
  // Disabling any code tried from 101 to 199 gives 222, even 199, which has no row. Enabling an
  // error is accepted silently if the row exists, so 173 and 175 pass and 176 does not. The
  // catch-alls 174, 230 and 319 count as invalid, while their neighbours 229 and 318 can be
  // switched. Codes outside the tables, such as 100, 200 and 400, give 221 with the number as
  // detail.
  const struct {
    bool disable;
    uint16_t code;
    int warning;         // 0: none
    const char* detail;  // composed text of the warning
  } cases[] = {
      {true, 101, 222, "Error messages cannot be disabled."},
      {true, 199, 222, "Error messages cannot be disabled."},
      {true, 230, 221, "Invalid message number (230)"},
      {true, 319, 221, "Invalid message number (319)"},
      {true, 400, 221, "Invalid message number (400)"},
      {true, 200, 221, "Invalid message number (200)"},
      {true, 229, 0, ""},
      {true, 318, 0, ""},
      {false, 101, 0, ""},
      {false, 173, 0, ""},
      {false, 174, 221, "Invalid message number (174)"},
      {false, 175, 0, ""},
      {false, 176, 221, "Invalid message number (176)"},
      {false, 100, 221, "Invalid message number (100)"},
      {false, 230, 221, "Invalid message number (230)"},
      {false, 319, 221, "Invalid message number (319)"},
      {false, 65535, 221, "Invalid message number (65535)"},
  };
  for (const auto& c : cases) {
    RecordingFrontEnd fe;
    Assembly a(&fe);
    test::StartPass2(a);
    if (c.disable)
      DisableDiagnostic(a, c.code);
    else
      EnableDiagnostic(a, c.code);
    // An accepted code must make no sound at all, so the list is checked for emptiness before
    // anything is indexed.
    if (c.warning == 0) {
      EXPECT_TRUE(fe.diagnostics.empty()) << c.code;
    } else {
      ASSERT_EQ(fe.diagnostics.size(), 1u) << c.code;
      EXPECT_EQ(fe.diagnostics[0].number, c.warning) << c.code;
      EXPECT_EQ(fe.diagnostics[0].text, c.detail) << c.code;
    }
  }
}

}  // namespace
}  // namespace korax
