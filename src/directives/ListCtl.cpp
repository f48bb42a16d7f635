// Listing control and message directives. Several of them give way to a setting made on
// the command line and then only report that the command line wins.
#include "directives/ListCtl.h"

#include "Assembly.h"
#include "directives/Config.h"
#include "output/Lister.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ToolBox.h"
#include "symbols/Evaluator.h"
#include "target/Devices.h"

namespace korax {

namespace {

// A text enclosed in a pair of equal quotes loses them.
std::string WithoutQuotes(std::string_view text) {
  // The length test keeps a lone quote character from being taken as both ends of a pair. 'abc'
  // becomes abc, a pair with nothing between becomes empty, and text with unequal quotes at its
  // ends stays whole.
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
    return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

// Removes spaces everywhere, not just at the ends, so "C = 132" reaches ListOption as "C=132".
// Tabs are kept.
std::string WithoutSpaces(std::string_view text) {
  std::string s;
  for (char c : text)
    if (c != ' ') s.push_back(c);
  return s;
}

// LIST PE=device: select the device and switch extended mode on unless the command line
// turned it off.
void ListProcessorExtended(Assembly& a, std::string_view value) {
  // The device must be selected first, because the tests below read the core and HasExtended of
  // the new device.
  HandleProcessor(a, "", value);
  if (a.target.CurrentCore == cfNone) return;
  if (!a.device.HasExtended) {
    ReportError(a, TError::e165NoExtendedMode);
    a.target.ExtendedMode = 0;
  } else if (a.target.ExtendedMode == 2 || a.directives.ExtendedNoticeGiven) {
    // Once set, this flag sends every later LIST PE for a device with extended mode into this
    // branch, even if ExtendedMode has meanwhile become 0.
    a.directives.ExtendedNoticeGiven = true;
    ReportWarning(a, TWarning::w229ExtendedModeOverridden);
  } else {
    a.target.ExtendedMode = 1;
  }
}

// LIST P=device: select the device; extended mode asked for on a device without it is refused.
void ListProcessor(Assembly& a, std::string_view value) {
  HandleProcessor(a, "", value);
  // The first refusal sets ExtendedMode to 0, so the mode alone would not show a later LIST P that
  // extended mode had been asked for. The flag remembers it, and the error is given again for each
  // further device without the mode.
  if ((a.target.ExtendedMode == 1 || a.directives.ExtendedErrorGiven) && a.target.CurrentCore != cfNone && !a.device.HasExtended) {
    a.directives.ExtendedErrorGiven = true;
    ReportError(a, TError::e165NoExtendedMode);
    a.target.ExtendedMode = 0;
  }
}

// The options that take a value, selected by the keyword's first letter.
void ListLetterOption(Assembly& a, char letter, const std::string& option, const std::string& value) {
  // ListOption calls this only with a non-empty value. Long keywords arrive here by their first
  // letter as well: COLUMNS as C, LINES as L and TRUNC as T.
  switch (letter) {
    case 'A':
      ParseOnOff(a, value);
      break;
    case 'B': {
      int32_t v = EvaluateExpression(a, value).Value;
      if (v >= 1 && v <= 20)
        a.source.TabSize = v;
      else
        ReportError(a, TError::e126OutOfRange, IntToDecimal(v));
      break;
    }
    case 'C': {
      int32_t v = EvaluateExpression(a, value).Value;
      if (v >= 28 && v <= 255)
        a.listing.ListLineWidth = v;
      else
        ReportError(a, TError::e126OutOfRange, IntToDecimal(v));
      break;
    }
    case 'D':
    case 'E':
      break;
    case 'F':
      // A hex format given on the command line wins: the value is not even parsed, and only a
      // warning is given.
      if (a.options.HexFormatFromCommandLine)
        ReportWarning(a, TWarning::w217HexFormatFromCommandLine);
      else if (!ParseHexFormat(value, a.hex.HexFormat))
        ReportError(a, TError::e134IllegalHexFormat, value);
      break;
    case 'L':
    case 'N': {
      int32_t v = EvaluateExpression(a, value).Value;
      // 0 turns automatic page breaks off. Lengths from 1 to 5 and negative ones are refused, and
      // the old length stays.
      if (v >= 6)
        a.listing.ListPageLength = v & 0xFF;
      else if (v == 0)
        a.listing.ListPageLength = 0;
      else
        ReportError(a, TError::e126OutOfRange, IntToDecimal(v));
      break;
    }
    case 'M':
      HandleMaxRom(a, "", value);
      break;
    case 'P':
      ListProcessor(a, value);
      break;
    case 'R':
      HandleRadix(a, "", value);
      break;
    case 'T':
      // Truncating and wrapping are opposites, so T=ON clears ListWrap, just as NOWRAP does.
      a.listing.ListWrap = !ParseOnOff(a, value);
      break;
    case 'W':
      HandleErrorlevel(a, "", value);
      break;
    case 'X':
      // Goes through the EXPAND and NOEXPAND handlers so that a command line setting wins here
      // too, with message 309.
      if (ParseOnOff(a, value))
        HandleExpand(a, "", "");
      else
        HandleNoexpand(a, "", "");
      break;
    default:
      // An option with nothing before the '=' also ends here, because ListOption passes '\0' as
      // its letter.
      ReportError(a, TError::e124IllegalArgument, option);
      break;
  }
}

void ListOption(Assembly& a, const std::string& option) {
  uint8_t savedRadix = a.target.Radix;
  a.target.Radix = kRadixDecimal;  // option values are decimal unless written otherwise
  size_t eq = option.find('=');
  // Without '=' eq is npos, and substr then takes the whole option as the keyword. Only the first
  // '=' splits, so a further one stays in the value.
  std::string keyword = option.substr(0, eq);
  std::string value = eq == std::string::npos ? std::string() : option.substr(eq + 1);
  bool hasValue = eq != std::string::npos;

  if (keyword == "WRAP" || keyword == "NOWRAP") {
    if (hasValue)
      ReportError(a, TError::e127TooManyArguments);
    else
      a.listing.ListWrap = keyword == "WRAP";
  } else if (keyword == "FIXED") {
    a.listing.FixedFormat = true;
  } else if (keyword == "FREE") {
    a.listing.FixedFormat = false;
  } else if (keyword == "XREF") {
  } else if (keyword == "MM") {
    a.listing.MemoryMapWanted = ParseOnOff(a, value);
  } else if (keyword == "PE") {
    ListProcessorExtended(a, value);
  } else if (keyword == "ST") {
    // From here on, order matters: keywords of two or more letters must be matched above, or the
    // next test refuses them. Only COLUMNS, LINES and TRUNC pass it, to be handled by letter.
    a.listing.ListSymbolTableWanted = ParseOnOff(a, value);
  } else if (keyword.size() >= 2 && keyword != "COLUMNS" && keyword != "LINES" && keyword != "TRUNC") {
    ReportError(a, TError::e124IllegalArgument, option);
  } else if (value.empty()) {
    ReportError(a, TError::e128MissingArgument);
  } else {
    ListLetterOption(a, keyword.empty() ? '\0' : keyword[0], option, value);
  }

  // The decimal radix was only for reading this option's value, so the source's own radix comes
  // back. An R option is the exception, as its new radix has to last; if the command line fixed
  // the radix, the saved one returns even then.
  if (!(option.size() > 0 && option[0] == 'R' && !a.options.RadixFromCommandLine)) a.target.Radix = savedRadix;
}

}  // namespace

void HandleList(Assembly& a, std::string_view, std::string_view operands) {
  if (operands.empty()) {
    // A bare LIST cannot start a listing when no list file was asked for.
    if (a.options.ListFileWanted) a.listing.ListingOn = true;
    // The symbol is added in the first pass alone, so later passes do not add it again.
    if (a.options.ObjectMode && a.FirstPass) AddListSymbol(a);
    return;
  }
  int pos = 1;
  const int len = static_cast<int>(operands.size());
  while (pos <= len) {
    std::string option = UpperText(WithoutSpaces(NextField(operands, pos, ",")));
    // An empty field ends the statement, and options after it are not read. HandleErrorlevel, by
    // contrast, skips empty items and goes on.
    if (option.empty()) break;
    ListOption(a, option);
  }
}

void HandleNolist(Assembly& a, std::string_view, std::string_view operands) {
  if (!operands.empty()) ReportWarning(a, TWarning::w211ExtraneousArguments);
  a.listing.ListingOn = false;
  if (a.options.ObjectMode && a.FirstPass) AddNolistSymbol(a);
}

void HandlePage(Assembly& a, std::string_view, std::string_view operands) {
  if (!operands.empty()) ReportWarning(a, TWarning::w211ExtraneousArguments);
  // PAGE has no effect while the listing is off.
  if (a.listing.ListingOn) StartListingPage(a, 0);
}

void HandleSpace(Assembly& a, std::string_view, std::string_view operands) {
  int32_t n = operands.empty() ? 0 : EvaluateExpression(a, operands).Value;
  // Tested before ListingOn, so a negative count is an error even under NOLIST.
  if (n < 0) {
    ReportError(a, TError::e126OutOfRange, IntToDecimal(n));
    return;
  }
  a.cursor.ListObjectField.clear();
  if (!a.listing.ListingOn) return;
  // Never past the end of the page. Without automatic page breaks the lines are listed
  // as asked, up to the longest page there can be.
  constexpr int32_t kLongestPage = 255;
  // Worked out once, before the loop lists anything. With a page length of 60 and PageLine at 55,
  // room is 5, so SPACE 10 lists five lines; a room of 0 or less lists none.
  int32_t room = a.listing.ListPageLength == 0 ? kLongestPage : a.listing.ListPageLength - a.listing.PageLine;
  for (int32_t i = 0; i < n && i < room; ++i) ListLine(a, "");
}

void HandleTitle(Assembly& a, std::string_view, std::string_view operands) {
  // The quotes come off before the cut. The other way round, a long title could lose its closing
  // quote and keep the opening one.
  a.listing.ListTitle = Cut(WithoutQuotes(operands), kMaxText);
}

void HandleSubtitle(Assembly& a, std::string_view, std::string_view operands) {
  a.listing.ListSubtitle = Cut(WithoutQuotes(operands), kMaxText);
}

void HandleExpand(Assembly& a, std::string_view, std::string_view) {
  if (a.options.MacroExpansionFromCommandLine)
    ReportMessage(a, TMessage::m309ExpansionFromCommandLine);
  else
    a.listing.ListMacroExpansion = true;
}

void HandleNoexpand(Assembly& a, std::string_view, std::string_view) {
  if (a.options.MacroExpansionFromCommandLine)
    ReportMessage(a, TMessage::m309ExpansionFromCommandLine);
  else
    a.listing.ListMacroExpansion = false;
}

void HandleErrorlevel(Assembly& a, std::string_view, std::string_view operands) {
  uint8_t savedRadix = a.target.Radix;
  // Levels and message numbers are read as decimal whatever radix the source uses; the saved radix
  // is put back at the end.
  a.target.Radix = kRadixDecimal;
  int pos = 1;
  const int len = static_cast<int>(operands.size());
  while (pos <= len) {
    std::string item = NextField(operands, pos, ",");
    if (item.empty()) continue;
    // A sign selects a message number, not a level: "-1" disables message 1. These items work even
    // when the command line fixed the level, because that test comes after both sign tests.
    if (item[0] == '+') {
      EnableDiagnostic(a, static_cast<uint16_t>(EvaluateExpression(a, std::string_view(item).substr(1)).Value));
    } else if (item[0] == '-') {
      DisableDiagnostic(a, static_cast<uint16_t>(EvaluateExpression(a, std::string_view(item).substr(1)).Value));
    } else if (a.options.ErrorLevelFromCommandLine) {
      ReportMessage(a, TMessage::m308LevelFromCommandLine, IntToDecimal(a.diag.ErrorLevel));
    } else {
      int32_t level = EvaluateExpression(a, item).Value;
      if (level < 0 || level > 2) {
        // A level outside 0 to 2 does not leave the old one in force: it falls back to 0, and the
        // error is reported.
        a.diag.ErrorLevel = 0;
        ReportError(a, TError::e124IllegalArgument, "expected 0, 1, 2, or +|-<message number>");
      } else {
        a.diag.ErrorLevel = level;
      }
    }
  }
  // The loop passes over empty items silently, so a trailing comma is looked for here. back()
  // needs the test for empty operands before it.
  if (!operands.empty() && operands.back() == ',') ReportWarning(a, TWarning::w210ExtraComma);
  a.target.Radix = savedRadix;
}

void HandleError(Assembly& a, std::string_view, std::string_view operands) {
  ReportError(a, TError::e101Error, WithoutQuotes(operands));
}

void HandleMessg(Assembly& a, std::string_view, std::string_view operands) {
  // The text goes out as written, with any quotes around it.
  ReportMessage(a, TMessage::m301Message, operands);
}

}  // namespace korax
