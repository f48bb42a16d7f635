// Numbered errors, warnings and messages: their text tables, the rules that decide whether
// a diagnostic is shown, and the error file.
#include "primitives/Diagnostics.h"

#include "Assembly.h"
#include "formats/DiagSink.h"
#include "primitives/ConditionalState.h"
#include "primitives/OpenFiles.h"
#include "primitives/RunOutputs.h"
#include "primitives/SourceFiles.h"
#include "primitives/ToolBox.h"

namespace korax {

// Decides which diagnostics of an assembly run are shown and sends the shown ones to the error
// file, the front end and the listing. The Report functions first ask whether the current line is
// assembled, then turn the printed number into a row, apply the pass, level and switch rules, and
// count the result. What survives gets its text from the constant tables and goes through Publish.
// The copies in a.diag supply only the Enabled switches to these decisions, so
// BuildDiagnosticTables has to run before warnings and messages are reported.
// ResetDiagnosticsForPass restarts counters and level, but leaves the switches alone.
constexpr std::array<TDiagnosticRow, kErrorRows> kErrorTexts = {{
    {101, "ERROR:"},
    {102, "Out of memory"},
    {103, "Symbol table full"},
    {104, "Temp file creation error"},
    {105, "Cannot open file"},
    {106, "String substitution too complex"},
    {107, "Illegal digit"},
    {108, "Illegal character"},
    {109, "Unmatched ("},
    {110, "Unmatched )"},
    {111, "Missing symbol"},
    {112, "Missing operator"},
    {113, "Symbol not previously defined"},
    {114, "Divide by zero"},
    {115, "Duplicate label"},
    {116, "Address label duplicated or different in second pass"},
    {117, "Address wrapped around 0"},
    {118, "Overwriting previous address contents"},
    {119, "Code too fragmented"},
    {120, "Call or jump not allowed at this address"},
    {121, "Illegal label"},
    {122, "Illegal opcode"},
    {123, "Illegal directive"},
    {124, "Illegal argument"},
    {125, "Illegal condition"},
    {126, "Argument out of range"},
    {127, "Too many arguments"},
    {128, "Missing argument(s)"},
    {129, "Expected"},
    {130, "Processor type previously defined"},
    {131, "Processor type is undefined"},
    {132, "Unknown processor"},
    {133, "Hex file format INHX32 required"},
    {134, "Illegal hex file format"},
    {135, "Macro name missing"},
    {136, "Duplicate macro name"},
    {137, "Macros nested too deep"},
    {138, "Include files nested too deep"},
    {139, "Maximum of 100 lines inside WHILE-ENDW"},
    {140, "WHILE must terminate within 256 iterations"},
    {141, "WHILEs nested too deep"},
    {142, "IFs nested too deep"},
    {143, "Illegal nesting"},
    {144, "Unmatched ENDC"},
    {145, "Unmatched ENDM"},
    {146, "Unmatched EXITM"},
    {147, "Instruction/operation not allowed when generating an object file"},
    {148, "Expanded source line exceeded 200 characters."},
    {149, "Directive only allowed when generating an object file"},
    {150, "Labels must be defined in a code or data section when making an object file"},
    {151, "Operand contains unresolvable labels or is too complex"},
    {152, "Executable code and data must be defined in an appropriate section"},
    {153, "Page or Bank bits cannot be evaluated for the operand"},
    {154, "Each object file section must be contiguous"},
    {155, "All overlayed sections of the same name must have the same starting address"},
    {156, "Operand must be an address label"},
    {157, "ORG at odd address"},
    {158, "Cannot use RES directive with odd number of bytes"},
    {159, "Cannot use FILL directive with odd number of bytes"},
    {160, "CODE_PACK directive not available for this part; substituting CODE"},
    {161, "Non-negative value required in this context"},
    {162, "Expected a section name"},
    {163, "__CONFIG directives must be contiguous"},
    {164, "__IDLOC directives must be contiguous"},
    {165, "Extended mode not available for this device"},
    {166, "Left bracket missing from offset operand"},
    {167, "Right bracket missing from offset operand"},
    {168, "Square brackets required around offset operand"},
    {169, "Access bit cannot be specified with indexed mode"},
    {170, "Expression within brackets must be constant"},
    {171, "Address specified is not in access ram range of [0x60, 0xFF]"},
    {172, "PCL, TOSL, TOSH, or TOSU cannot be a destination of MOVFF or MOVSF"},
    {173, "Source file path exceeds 62 characters"},
    {174, "UNKNOWN ERROR"},
    {175, "Source line exceeds 200 characters"},
}};

// The catch-all has to stay the last row: ClampRow without a third argument falls back on row 30,
// and SetDiagnosticEnabled refuses exactly that row. A new warning therefore goes in before it,
// and the catch-all's number moves up by one.
constexpr std::array<TDiagnosticRow, kWarningRows> kWarningTexts = {{
    {201, "Symbol not previously defined"},
    {202, "Argument out of range.  Least significant bits used."},
    {203, "Found opcode in column 1."},
    {204, "Found pseudo-op in column 1."},
    {205, "Found directive in column 1."},
    {206, "Found call to macro in column 1."},
    {207, "Found label after column 1."},
    {208, "Label truncated at 32 characters."},
    {209, "Missing quote"},
    {210, "Extra \",\""},
    {211, "Extraneous arguments on the line."},
    {212, "Expected"},
    {213, "The EXTERN directive should only be used when making a .O file."},
    {214, "Unmatched ("},
    {215, "Processor superseded by command line.  Verify processor symbol."},
    {216, "Radix superseded by command line."},
    {217, "Hex file format specified on command line."},
    {218, "Expected DEC, OCT, HEX.  Will use HEX"},
    {219, "Invalid RAM location specified."},
    {220, "Address exceeds maximum range for this processor."},
    {221, "Invalid message number"},
    {222, "Error messages cannot be disabled."},
    {223, "Redefining processor."},
    {224, "Use of this instruction is not recommended."},
    {225, "Invalid label in operand"},
    {226, "Destination address must be word aligned"},
    {227, "Substituting RETLW 0 for RETURN pseudo-op"},
    {228, "Invalid ROM location specified."},
    {229, "Extended mode is not in effect -- overriden by command line"},
    {230, "UNKNOWN WARNING"},
}};

// Row 19 is the catch-all here. A message value of 300 or 320 gives row 0 or 20, and both are
// reported with the text of row 19.
constexpr std::array<TDiagnosticRow, kMessageRows> kMessageTexts = {{
    {301, "MESSAGE:"},
    {302, "Register in operand not in bank 0.  Ensure that bank bits are correct."},
    {303, "Program word too large.  Truncated to core size."},
    {304, "ID Locations value too large.  Last four hex digits used."},
    {305, "Using default destination of 1 (file)."},
    {306, "Crossing page boundary -- ensure page bits are set."},
    {307, "Setting page bits."},
    {308, "Warning level superseded by command line value."},
    {309, "Macro expansion superseded by command line."},
    {310, "Superseding current maximum RAM and RAM map."},
    {311, "Operand of HIGH operator was larger than H'FFFF'."},
    {312, "Page or Bank selection not needed for this device.  No code generated."},
    {313, "CBLOCK constants will start with a value of 0."},
    {314, "LFSR instruction is not supported on some versions of the KX16EB devices."},
    {315, "Please refer to Quenlat document RN47261 for more details."},
    {316, "W Register modified. "},
    {317, "W Register not modified. BSF/BCF STATUS instructions used instead."},
    {318, "Superseding current maximum ROM and ROM map."},
    {319, "UNKNOWN MESSAGE"},
}};


namespace {

// Row n of a table must carry the printed number base + n.
template <size_t N>
constexpr bool NumberedInOrder(const std::array<TDiagnosticRow, N>& rows, int base) {
  // With base 100, index 0 must hold 101 and index 74 must hold 175. A row left out at the end is
  // zero-filled and fails the comparison too.
  for (size_t i = 0; i < N; ++i)
    if (rows[i].Number != base + static_cast<int>(i) + 1) return false;
  return true;
}
// Lookups go by position and never read Number, so a row out of place would print another
// diagnostic's text under the right number. These checks turn that into a failed build.
static_assert(NumberedInOrder(kErrorTexts, 100));
static_assert(NumberedInOrder(kWarningTexts, 200));
static_assert(NumberedInOrder(kMessageTexts, 300));


// Out-of-range row numbers select the table's catch-all row, its last one but for errors.
int ClampRow(int n, int rows, int catchAll) { return n < 1 || n > rows ? catchAll : n; }
int ClampRow(int n, int rows) { return ClampRow(n, rows, rows); }
// Errors name their catch-all explicitly because row 75 (error 175) is a real error after it: 0
// and 76 become row 74, while 75 stays 75.
int ClampErrorRow(int n) { return ClampRow(n, kErrorRows, kErrorCatchAllRow); }

// The line is assembled when every open conditional level is true, or after END.
bool LineIsAssembled(const Assembly& a) { return a.source.EndSeen || LevelsActive(a.conds); }

// "Illegal argument" with the detail "5" becomes "Illegal argument (5)"; without a detail there
// are no parentheses.
std::string ComposeText(std::string_view rowText, std::string_view detail) {
  if (detail.empty()) return std::string(rowText);
  // The head is limited before the detail is added. The 75 characters of error 150 plus the two of
  // " (" come to exactly 77, so a longer row text would lose its opening parenthesis.
  std::string text = Cut(std::string(rowText) + " (", 77);
  text += detail;
  text += ')';
  // This limit applies to the whole text, so a very long detail loses its end and the closing
  // parenthesis with it.
  return Cut(text, kMaxText);
}

// A detail enclosed in a pair of the same quote character loses the pair.
std::string_view StripQuotes(std::string_view detail) {
  if (detail.empty()) return detail;
  char first = detail.front();
  if ((first == '"' || first == '\'') && detail.back() == first) {
    detail.remove_prefix(1);
    // A detail that is a single quote character is its own first and last character and is empty
    // by now; removing a suffix from an empty view is undefined. ComposeText then treats it as no
    // detail.
    if (!detail.empty()) detail.remove_suffix(1);
  }
  return detail;
}

// Writes one reported diagnostic to the error file, the front end and the listing, in the
// forms formats/DiagSink gives them.
void Publish(Assembly& a, TDiagKind kind, int row, const std::string& text) {
  const int number = DiagnosticBase(kind) + row;
  // There may be no source file for the current number; the outputs then get an empty name instead
  // of a dereferenced null pointer. The error file receives Name, the front end OpenName.
  const TSourceFile* source = FindSourceFile(a, a.cursor.ListFileNumber);

  if (a.diag.ErrorFileOpen)
    a.diag.errorFile.WriteLine(
        ErrorFileLine(kind, number, source ? std::string_view(source->Name) : std::string_view(), a.cursor.ListLineNumber, text));
  a.ui.Diagnostic(source ? std::string_view(source->OpenName) : std::string_view(), a.cursor.ListLineNumber,
                  DiagnosticKindName(kind), number, text);

  // The flags belong to the source line being listed. They are swapped only while the listing
  // callback runs and put back afterwards, so that the source line is not itself taken for a
  // diagnostic.
  const uint8_t savedFlags = a.cursor.ListLineFlags;
  a.cursor.ListLineFlags = kLineDiagnostic;
  if (a.diag.ListingLine) a.diag.ListingLine(a, Cut(ListingDiagnosticLine(kind, number, text), kMaxText));
  a.cursor.ListLineFlags = savedFlags;
}

}  // namespace

void BuildDiagnosticTables(Assembly& a) {
  // The tables in a.diag are indexed from 1, like the row numbers, and the constant ones from 0;
  // hence n on one side and n - 1 on the other.
  for (int n = 1; n <= kErrorRows; ++n) a.diag.ErrorTexts[n] = {true, kErrorTexts[n - 1].Text};
  for (int n = 1; n <= kWarningRows; ++n) a.diag.WarningTexts[n] = {true, kWarningTexts[n - 1].Text};
  for (int n = 1; n <= kMessageRows; ++n) a.diag.MessageTexts[n] = {true, kMessageTexts[n - 1].Text};
}

std::string_view ErrorText(int n) { return kErrorTexts[ClampErrorRow(n) - 1].Text; }
std::string_view WarningText(int n) { return kWarningTexts[ClampRow(n, kWarningRows) - 1].Text; }
std::string_view MessageText(int n) { return kMessageTexts[ClampRow(n, kMessageRows) - 1].Text; }

// The enumerators carry the printed number: e142IfsTooDeep gives row 42, which is kErrorTexts[41].
std::string_view DiagnosticText(TError e) { return ErrorText(static_cast<int>(e) - 100); }
std::string_view DiagnosticText(TWarning w) { return WarningText(static_cast<int>(w) - 200); }
std::string_view DiagnosticText(TMessage m) { return MessageText(static_cast<int>(m) - 300); }

void ReportError(Assembly& a, TError e, std::string_view detail) {
  // Error 142 is reported even from inside a false conditional block.
  if (!LineIsAssembled(a) && e != TError::e142IfsTooDeep) return;
  const int n = ClampErrorRow(static_cast<int>(e) - 100);
  // An error met in the first pass is dropped without being counted, unlike a warning or message,
  // which adds to its suppressed count.
  if (a.FirstPass) return;
  ++a.diag.ErrorCount;  // errors cannot be disabled
  Publish(a, TDiagKind::Error, n, ComposeText(ErrorText(n), detail));
}

void ReportWarning(Assembly& a, TWarning w, std::string_view detail) {
  // A line in a false conditional block leaves no trace at all, not even in the suppressed count.
  if (!LineIsAssembled(a)) return;
  const int n = ClampRow(static_cast<int>(w) - 200, kWarningRows);
  // Levels 0 and 1 show warnings and 2 or more hides them. Messages are stricter: level 1 already
  // hides them.
  if (a.FirstPass || !a.diag.WarningTexts[n].Enabled || a.diag.ErrorLevel > 1) {
    ++a.diag.WarningsSuppressed;
    return;
  }
  ++a.diag.WarningCount;
  Publish(a, TDiagKind::Warning, n, ComposeText(WarningText(n), detail));
}

void ReportMessage(Assembly& a, TMessage m, std::string_view detail) {
  if (!LineIsAssembled(a)) return;
  const int n = ClampRow(static_cast<int>(m) - 300, kMessageRows);
  // Message 308 tells that the command line's level wins, so the level cannot hide it.
  if (a.FirstPass || !a.diag.MessageTexts[n].Enabled ||
      (a.diag.ErrorLevel != 0 && m != TMessage::m308LevelFromCommandLine)) {
    ++a.diag.MessagesSuppressed;
    return;
  }
  ++a.diag.MessageCount;
  // Only messages have their detail unquoted; errors and warnings show it as it was passed.
  Publish(a, TDiagKind::Message, n, ComposeText(MessageText(n), StripQuotes(detail)));
}

void ResetDiagnosticsForPass(Assembly& a) {
  a.diag.ErrorCount = 0;
  a.diag.WarningCount = 0;
  a.diag.WarningsSuppressed = 0;
  a.diag.MessageCount = 0;
  a.diag.MessagesSuppressed = 0;
  // A level changed during one pass does not carry into the next: each reset returns to the
  // command line's.
  a.diag.ErrorLevel = a.options.CommandLineErrorLevel;
}

void EnableAllDiagnostics(Assembly& a) {
  for (auto& row : a.diag.ErrorTexts) row.Enabled = true;
  for (auto& row : a.diag.WarningTexts) row.Enabled = true;
  for (auto& row : a.diag.MessageTexts) row.Enabled = true;
}

namespace {

// The catch-all rows (174, 230, 319) cannot be switched.
bool SetDiagnosticEnabled(Assembly& a, uint16_t code, bool enabled) {
  // 207 splits into kind 2 and index 7. A code such as 1207 gives kind 12, matches no branch and
  // is refused.
  const int kind = code / 100, index = code % 100;
  // Switching an error off is refused here by falling through to the last branch;
  // DisableDiagnostic answers that case earlier with its own warning.
  if (kind == 1 && enabled && index >= 1 && index <= kErrorRows && index != kErrorCatchAllRow) {
    a.diag.ErrorTexts[index].Enabled = true;  // no effect on reporting
  } else if (kind == 2 && index >= 1 && index <= kWarningRows - 1) {
    a.diag.WarningTexts[index].Enabled = enabled;
  } else if (kind == 3 && index >= 1 && index <= kMessageRows - 1) {
    a.diag.MessageTexts[index].Enabled = enabled;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void DisableDiagnostic(Assembly& a, uint16_t code) {
  // The whole range 100 to 199 is caught, so 199 also draws warning 222 although no such error
  // exists.
  if (code / 100 == 1) {
    ReportWarning(a, TWarning::w222ErrorsCannotBeDisabled);
    return;
  }
  // The code 250 yields "Invalid message number (250)". Being an ordinary warning, it obeys the
  // pass, the level and its own switch: once 221 is disabled, later bad codes are only counted.
  if (!SetDiagnosticEnabled(a, code, false)) ReportWarning(a, TWarning::w221InvalidMessageNumber, IntToDecimal(code));
}

void EnableDiagnostic(Assembly& a, uint16_t code) {
  if (!SetDiagnosticEnabled(a, code, true)) ReportWarning(a, TWarning::w221InvalidMessageNumber, IntToDecimal(code));
}

void OpenErrorFile(Assembly& a, std::string_view name) {
  a.diag.ErrorFileName = Cut(name, kMaxText);
  // Comparing in upper case makes "con" and "CON:" alike mean the console, for which no file is
  // opened, just as for an empty name.
  const std::string key = UpperText(name);
  a.diag.ErrorFileOpen = !name.empty() && key != "CON" && key != "CON:";
  if (!a.diag.ErrorFileOpen) return;
  if (!OpenTextFile(a, a.diag.errorFile, name, "error file")) {
    // Cleared before the failure is reported, so that a diagnostic published from here on does not
    // write to a file that did not open.
    a.diag.ErrorFileOpen = false;
    ReportOpenFailure(a, name, "error file");
  }
}

void CloseErrorFile(Assembly& a) {
  // An error file cut short by a full disk fails the run instead of passing for complete.
  if (a.diag.ErrorFileOpen) {
    // When the output may not replace what stands under that name, the gathered text is discarded
    // and an earlier file stays. Otherwise Close puts the new file in place.
    if (!MayReplaceWithOutput(a, a.options.ErrorFileName))
      a.diag.errorFile.Remove();
    else if (!a.diag.errorFile.Close())
      ReportWriteFailure(a, a.options.ErrorFileName, "error file");
  }
  // With the flag cleared, a second call does nothing and later diagnostics skip the error file.
  a.diag.ErrorFileOpen = false;
}

}  // namespace korax
