// Numbered errors, warnings and messages, their text tables and the error file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace korax {

struct Assembly;

// Row counts. The last row of the warning and message tables is the catch-all for an
// out-of-range row number; errors keep theirs at 174 ("UNKNOWN ERROR"), since error 175
// was added after it and printed numbers never change.
inline constexpr int kErrorRows = 75;    // errors 101..175
inline constexpr int kWarningRows = 30;  // warnings 201..230
inline constexpr int kMessageRows = 19;  // messages 301..319
inline constexpr int kErrorCatchAllRow = 74;

// Every diagnostic by name; each value is the number printed for it, so grepping for
// "113" finds its uses.
enum class TError : uint16_t {
  e101Error = 101,
  e102OutOfMemory = 102,
  e103SymbolTableFull = 103,
  e104TempFileCreation = 104,
  e105CannotOpenFile = 105,
  e106SubstitutionTooComplex = 106,
  e107IllegalDigit = 107,
  e108IllegalCharacter = 108,
  e109UnmatchedOpen = 109,
  e110UnmatchedClose = 110,
  e111MissingSymbol = 111,
  e112MissingOperator = 112,
  e113UndefinedSymbol = 113,
  e114DivideByZero = 114,
  e115DuplicateLabel = 115,
  e116LabelMovedInPass2 = 116,
  e117AddressWrapped = 117,
  e118Overwriting = 118,
  e119CodeTooFragmented = 119,
  e120CallOrJumpNotAllowed = 120,
  e121IllegalLabel = 121,
  e122IllegalOpcode = 122,
  e123IllegalDirective = 123,
  e124IllegalArgument = 124,
  e125IllegalCondition = 125,
  e126OutOfRange = 126,
  e127TooManyArguments = 127,
  e128MissingArgument = 128,
  e129Expected = 129,
  e130ProcessorRedefined = 130,
  e131NoProcessor = 131,
  e132UnknownProcessor = 132,
  e133NeedsInhx32 = 133,
  e134IllegalHexFormat = 134,
  e135MacroNameMissing = 135,
  e136DuplicateMacro = 136,
  e137MacrosTooDeep = 137,
  e138IncludesTooDeep = 138,
  e139WhileTooLong = 139,
  e140WhileNotEnding = 140,
  e141WhilesTooDeep = 141,
  e142IfsTooDeep = 142,
  e143IllegalNesting = 143,
  e144UnmatchedEndc = 144,
  e145UnmatchedEndm = 145,
  e146UnmatchedExitm = 146,
  e147NotInObjectMode = 147,
  e148ExpandedLineTooLong = 148,
  e149ObjectModeOnly = 149,
  e150LabelOutsideSection = 150,
  e151Unresolvable = 151,
  e152CodeOutsideSection = 152,
  e153SelectionUnresolvable = 153,
  e154SectionNotContiguous = 154,
  e155OverlayAddressDiffers = 155,
  e156NotAnAddressLabel = 156,
  e157OrgAtOddAddress = 157,
  e158ResOddBytes = 158,
  e159FillOddBytes = 159,
  e160NoCodePack = 160,
  e161NegativeValue = 161,
  e162SectionNameExpected = 162,
  e163ConfigNotContiguous = 163,
  e164IdlocNotContiguous = 164,
  e165NoExtendedMode = 165,
  e166LeftBracketMissing = 166,
  e167RightBracketMissing = 167,
  e168BracketsRequired = 168,
  e169AccessBitWithIndexed = 169,
  e170BracketsNotConstant = 170,
  e171NotInAccessRam = 171,
  e172BadMoveDestination = 172,
  e173SourcePathTooLong = 173,
  e174UnknownError = 174,
  e175SourceLineTooLong = 175,
};

enum class TWarning : uint16_t {
  w201UndefinedSymbol = 201,
  w202OutOfRangeBitsUsed = 202,
  w203OpcodeInColumn1 = 203,
  w204PseudoInColumn1 = 204,
  w205DirectiveInColumn1 = 205,
  w206MacroCallInColumn1 = 206,
  w207LabelAfterColumn1 = 207,
  w208LabelTruncated = 208,
  w209MissingQuote = 209,
  w210ExtraComma = 210,
  w211ExtraneousArguments = 211,
  w212Expected = 212,
  w213ExternWithoutObject = 213,
  w214UnmatchedOpen = 214,
  w215ProcessorFromCommandLine = 215,
  w216RadixFromCommandLine = 216,
  w217HexFormatFromCommandLine = 217,
  w218BadRadix = 218,
  w219InvalidRamLocation = 219,
  w220AddressBeyondRange = 220,
  w221InvalidMessageNumber = 221,
  w222ErrorsCannotBeDisabled = 222,
  w223ProcessorRedefined = 223,
  w224NotRecommended = 224,
  w225InvalidLabelInOperand = 225,
  w226NotWordAligned = 226,
  w227RetlwForReturn = 227,
  w228InvalidRomLocation = 228,
  w229ExtendedModeOverridden = 229,
  w230UnknownWarning = 230,
};

enum class TMessage : uint16_t {
  m301Message = 301,
  m302NotInBank0 = 302,
  m303WordTruncated = 303,
  m304IdTooLarge = 304,
  m305DefaultDestination = 305,
  m306CrossingPage = 306,
  m307SettingPageBits = 307,
  m308LevelFromCommandLine = 308,
  m309ExpansionFromCommandLine = 309,
  m310SupersedingRam = 310,
  m311HighOperandTooLarge = 311,
  m312SelectionNotNeeded = 312,
  m313CblockStartsAtZero = 313,
  m314LfsrNotSupported = 314,
  m315SeeErrata = 315,
  m316WModified = 316,
  m317WNotModified = 317,
  m318SupersedingRom = 318,
  m319UnknownMessage = 319,
};

// A row of a constant text table: the printed number and its fixed text.
struct TDiagnosticRow {
  uint16_t Number;
  std::string_view Text;
};

// A row of a run's table: the text and whether the row may be reported.
struct TDiagnosticEntry {
  bool Enabled = true;
  std::string_view Text;
};

struct DiagnosticsState {
  int Failed = 0;
  int32_t ErrorCount = 0;
  int32_t WarningCount = 0;
  int32_t WarningsSuppressed = 0;
  int32_t MessageCount = 0;
  int32_t MessagesSuppressed = 0;
  int32_t ErrorLevel = 0;
  std::array<TDiagnosticEntry, kErrorRows + 1> ErrorTexts{};      // rows 1..75
  std::array<TDiagnosticEntry, kWarningRows + 1> WarningTexts{};  // rows 1..30
  std::array<TDiagnosticEntry, kMessageRows + 1> MessageTexts{};  // rows 1..19
  std::string ErrorFileName;
  bool ErrorFileOpen = false;
  TextWriter errorFile;
  // Puts a diagnostic's line into the listing (the listing decides whether it is written).
  void (*ListingLine)(Assembly& a, std::string_view text) = nullptr;
};

// The constant text tables, row n at index n - 1.
extern const std::array<TDiagnosticRow, kErrorRows> kErrorTexts;
extern const std::array<TDiagnosticRow, kWarningRows> kWarningTexts;
extern const std::array<TDiagnosticRow, kMessageRows> kMessageTexts;

void BuildDiagnosticTables(Assembly& a);
// Text of a row (n counts from 1 in each table); the catch-all row for an out-of-range n.
std::string_view ErrorText(int n);
std::string_view WarningText(int n);
std::string_view MessageText(int n);
std::string_view DiagnosticText(TError e);
std::string_view DiagnosticText(TWarning w);
std::string_view DiagnosticText(TMessage m);

// A value outside its table reports the table's catch-all row (174, 230, 319).
void ReportError(Assembly& a, TError e, std::string_view detail = {});
void ReportWarning(Assembly& a, TWarning w, std::string_view detail = {});
void ReportMessage(Assembly& a, TMessage m, std::string_view detail = {});
// Counters at zero and the command line's warning level, as each pass starts.
void ResetDiagnosticsForPass(Assembly& a);
void EnableAllDiagnostics(Assembly& a);
void DisableDiagnostic(Assembly& a, uint16_t code);
void EnableDiagnostic(Assembly& a, uint16_t code);
void OpenErrorFile(Assembly& a, std::string_view name);
void CloseErrorFile(Assembly& a);

}  // namespace korax
