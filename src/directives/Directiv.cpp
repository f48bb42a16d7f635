// The directive table, its lookup by name and the dispatch of a directive statement.
#include "directives/Directiv.h"

#include "Assembly.h"
#include "directives/Config.h"
#include "directives/DataDirectives.h"
#include "directives/ListCtl.h"
#include "directives/Sections.h"
#include "primitives/Diagnostics.h"
#include "primitives/ReservedWords.h"
#include "source/Conditionals.h"
#include "source/Macros.h"
#include "source/Reader.h"
#include "source/Substitute.h"
#include "target/Devices.h"

namespace korax {

namespace {

// Operand forms.
constexpr uint8_t kRequired = 0;
// DispatchDirective acts on kRequired alone and does not refuse operands on a kNone row. A handler
// that cares must test for them itself, as HandleNolist does when it gives warning 211.
constexpr uint8_t kNone = 1;
constexpr uint8_t kOptional = 2;

// Values of the LabelAllowed column. A refused label is reported, but the directive still runs.
constexpr bool kTaken = true;
constexpr bool kRefused = false;
// Values of the EmitsCode column. The dispatch does not look at it; it is there for callers that
// ask through EmitsCode().
constexpr bool kCode = true;
constexpr bool kNoCode = false;

// Sorted by name in byte order ('#' and '.' before letters, '_' after them): the lookup is
// a binary search. Adding a directive is adding its row in order.
constexpr TDirectiveInfo kDirectives[] = {
    {"#DEFINE",    kRequired, kRefused, HandleDefine,     kNoCode},
    {"#ELSE",      kNone,     kRefused, HandleElse,       kNoCode},
    {"#ENDIF",     kNone,     kRefused, HandleEndif,      kNoCode},
    {"#IF",        kRequired, kRefused, HandleIf,         kNoCode},
    {"#IFDEF",     kRequired, kRefused, HandleIfdef,      kNoCode},
    {"#IFNDEF",    kRequired, kRefused, HandleIfndef,     kNoCode},
    {"#INCLUDE",   kRequired, kRefused, HandleInclude,    kNoCode},
    {"#UNDEFINE",  kRequired, kRefused, HandleUndefine,   kNoCode},
    {".ELSE",      kNone,     kRefused, HandleElse,       kNoCode},
    {".ENDIF",     kNone,     kRefused, HandleEndif,      kNoCode},
    {".ENDW",      kNone,     kRefused, HandleEndw,       kNoCode},
    {".FI",        kNone,     kRefused, HandleEndif,      kNoCode},
    {".IF",        kRequired, kRefused, HandleIf,         kNoCode},
    {".LOCAL",     kRequired, kRefused, HandleLocal,      kNoCode},
    {".SET",       kRequired, kTaken,   HandleSet,        kNoCode},
    {".WHILE",     kRequired, kRefused, HandleWhile,      kNoCode},
    {"ACCESS_OVR", kOptional, kTaken,   HandleAccessOvr,  kCode},
    {"BANKISEL",   kRequired, kRefused, HandleBankisel,   kCode},
    {"BANKSEL",    kRequired, kRefused, HandleBanksel,    kCode},
    {"BCDIRECT",   kRequired, kRefused, HandleBcdirect,   kCode},
    {"CBLOCK",     kOptional, kRefused, HandleCblock,     kNoCode},
    {"CODE",       kOptional, kTaken,   HandleCode,       kCode},
    {"CODE_PACK",  kOptional, kTaken,   HandleCodePack,   kCode},
    {"CONSTANT",   kRequired, kRefused, HandleConstant,   kNoCode},
    {"DA",         kRequired, kTaken,   HandleDa,         kCode},
    {"DATA",       kRequired, kTaken,   HandleDw,         kCode},
    {"DB",         kRequired, kTaken,   HandleDb,         kCode},
    {"DE",         kRequired, kTaken,   HandleDe,         kCode},
    {"DT",         kRequired, kTaken,   HandleDt,         kCode},
    {"DW",         kRequired, kTaken,   HandleDw,         kCode},
    {"ELSE",       kNone,     kRefused, HandleElse,       kNoCode},
    {"END",        kNone,     kRefused, HandleEnd,        kNoCode},
    {"ENDC",       kNone,     kRefused, HandleEndc,       kNoCode},
    {"ENDIF",      kNone,     kRefused, HandleEndif,      kNoCode},
    {"ENDM",       kNone,     kRefused, HandleEndm,       kNoCode},
    {"ENDW",       kNone,     kRefused, HandleEndw,       kNoCode},
    {"EQU",        kRequired, kTaken,   HandleEqu,        kNoCode},
    {"ERROR",      kRequired, kRefused, HandleError,      kNoCode},
    {"ERRORLEVEL", kRequired, kRefused, HandleErrorlevel, kNoCode},
    {"EXITM",      kNone,     kRefused, HandleExitm,      kNoCode},
    {"EXPAND",     kNone,     kRefused, HandleExpand,     kNoCode},
    {"EXTERN",     kRequired, kRefused, HandleExtern,     kNoCode},
    {"FILL",       kRequired, kTaken,   HandleFill,       kCode},
    {"GLOBAL",     kRequired, kRefused, HandleGlobal,     kNoCode},
    {"IDATA",      kOptional, kTaken,   HandleIdata,      kCode},
    {"IDATA_ACS",  kOptional, kTaken,   HandleIdataAcs,   kCode},
    {"IF",         kRequired, kRefused, HandleIf,         kNoCode},
    {"IFDEF",      kRequired, kRefused, HandleIfdef,      kNoCode},
    {"IFNDEF",     kRequired, kRefused, HandleIfndef,     kNoCode},
    {"INCLUDE",    kRequired, kRefused, HandleInclude,    kNoCode},
    {"LIST",       kOptional, kRefused, HandleList,       kNoCode},
    {"LOCAL",      kRequired, kRefused, HandleLocal,      kNoCode},
    {"MACRO",      kOptional, kTaken,   HandleMacro,      kNoCode},
    {"MESSG",      kRequired, kRefused, HandleMessg,      kNoCode},
    {"NOEXPAND",   kNone,     kRefused, HandleNoexpand,   kNoCode},
    {"NOLIST",     kNone,     kRefused, HandleNolist,     kNoCode},
    {"ORG",        kOptional, kTaken,   HandleOrg,        kCode},
    {"PAGE",       kNone,     kRefused, HandlePage,       kNoCode},
    {"PAGESEL",    kRequired, kRefused, HandlePagesel,    kCode},
    {"PAGESELW",   kRequired, kRefused, HandlePageselw,   kCode},
    {"PROCESSOR",  kRequired, kRefused, HandleProcessor,  kNoCode},
    {"RADIX",      kRequired, kRefused, HandleRadix,      kNoCode},
    {"RES",        kRequired, kTaken,   HandleRes,        kCode},
    {"SET",        kRequired, kTaken,   HandleSet,        kNoCode},
    {"SPAC",       kOptional, kRefused, HandleSpace,      kNoCode},
    {"SPACE",      kOptional, kRefused, HandleSpace,      kNoCode},
    {"STITLE",     kRequired, kRefused, HandleSubtitle,   kNoCode},
    {"SUBTITL",    kRequired, kRefused, HandleSubtitle,   kNoCode},
    {"SUBTITLE",   kRequired, kRefused, HandleSubtitle,   kNoCode},
    {"TITLE",      kRequired, kRefused, HandleTitle,      kNoCode},
    {"UDATA",      kOptional, kTaken,   HandleUdata,      kCode},
    {"UDATA_ACS",  kOptional, kTaken,   HandleUdataAcs,   kCode},
    {"UDATA_OVR",  kOptional, kTaken,   HandleUdataOvr,   kCode},
    {"UDATA_SHR",  kOptional, kTaken,   HandleUdataShr,   kCode},
    {"VARIABLE",   kRequired, kRefused, HandleVariable,   kNoCode},
    {"WHILE",      kRequired, kRefused, HandleWhile,      kNoCode},
    {"__BADRAM",   kRequired, kRefused, HandleBadRam,     kNoCode},
    {"__BADROM",   kRequired, kRefused, HandleBadRom,     kNoCode},
    {"__CONFIG",   kRequired, kRefused, HandleConfig,     kCode},
    {"__FUSES",    kRequired, kRefused, HandleConfig,     kCode},
    {"__IDLOCS",   kRequired, kRefused, HandleIdlocs,     kCode},
    {"__MAXRAM",   kRequired, kRefused, HandleMaxRam,     kNoCode},
    {"__MAXROM",   kRequired, kRefused, HandleMaxRom,     kNoCode},
};

// Taken from the array itself, so a new row widens the search and the range checks without another
// edit. Inserting a row also shifts the number of every row after it, so a row number must not be
// written down as a fixed constant.
constexpr int kDirectiveCount = static_cast<int>(sizeof kDirectives / sizeof kDirectives[0]);

// DirectiveRow returns this for a row outside the table, so its callers can read the fields
// without a range check. Handler is null here and must be tested before it is called.
constexpr TDirectiveInfo kNoDirective{{}, kOptional, kRefused, nullptr, kNoCode};

}  // namespace

// The span counts from 0 while row numbers count from 1: row 1 is element 0.
std::span<const TDirectiveInfo> DirectiveTable() { return kDirectives; }

// The result is 1-based so that 0 can mean "not a directive". With the 83 rows above, a search for
// ORG probes row 42 (EXTERN), 63 (RES), 52 (LOCAL) and then 57, where it matches.
int LookupDirective(std::string_view name) {
  // The key is the name cut to 32 characters and upper-cased.
  char key[kMaxName];
  // Keeps the copy inside key. An empty name gives n = 0; the empty key sorts before every row, so
  // the search runs out and returns 0.
  const size_t n = name.size() < static_cast<size_t>(kMaxName) ? name.size() : kMaxName;
  for (size_t i = 0; i < n; ++i) {
    const char c = name[i];
    // The rows are spelled in capitals, so "org" must become "ORG" to match. Only a to z change;
    // '#', '.', '_' and digits pass through. The order depends on this too, since '_' sorts after
    // 'Z' but before 'a'.
    key[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // key has no terminating zero, so the length has to travel with it in the view.
  const std::string_view k(key, n);
  // Both bounds are inclusive, and the search has failed once they cross.
  int low = 1, high = kDirectiveCount;  // 1-based rows
  while (low <= high) {
    const int middle = (low + high) / 2;
    // Whole names are compared, and a name sorts before a longer one that begins with it: CODE
    // comes before CODE_PACK, and DA before DATA.
    const int order = k.compare(kDirectives[middle - 1].Name);
    if (order == 0) return middle;
    if (order < 0) high = middle - 1;
    else low = middle + 1;
  }
  return 0;
}

void ReserveDirectiveWords(Assembly& a) {
  // The number entered with each name is the same 1-based row that LookupDirective returns and
  // that DirectiveRow and DispatchDirective take.
  for (int row = 1; row <= kDirectiveCount; ++row) ReserveDirective(a, kDirectives[row - 1].Name, row);
}

// The reference is to static data, either a table row or kNoDirective, so it stays valid for the
// whole run.
const TDirectiveInfo& DirectiveRow(int row) {
  return row >= 1 && row <= kDirectiveCount ? kDirectives[row - 1] : kNoDirective;
}

// Makes the checks common to all directives from the row's columns, then hands label and operands
// on unchanged. Row 0, the failed lookup, is ignored without a diagnostic.
void DispatchDirective(Assembly& a, int row, std::string_view label, std::string_view operands) {
  if (row < 1 || row > kDirectiveCount) return;
  const TDirectiveInfo& d = kDirectives[row - 1];
  // There is no return here: after the error the handler still runs and still receives the label.
  if (!d.LabelAllowed && !label.empty()) ReportError(a, TError::e121IllegalLabel, label);
  // A missing operand does end the statement, so handlers of kRequired rows never see empty
  // operands when called from here. Calls made directly from other handlers, as LIST makes them,
  // skip this check.
  if (d.OperandForm == kRequired && operands.empty()) {
    ReportError(a, TError::e128MissingArgument);
    return;
  }
  if (d.Handler) d.Handler(a, label, operands);
}

// Row 0 and other rows outside the table give false, by way of kNoDirective.
bool EmitsCode(int row) { return DirectiveRow(row).EmitsCode; }

// Lines of a CBLOCK body are names rather than directive statements, so they go past the table and
// get none of DispatchDirective's label and operand checks.
void HandleCblockLine(Assembly& a, std::string_view statement) { CblockBodyLine(a, statement); }

}  // namespace korax
