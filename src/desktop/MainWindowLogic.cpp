// The main window's rules that need no window.
#include "desktop/MainWindowLogic.h"

#include <algorithm>

namespace korax::desktop {

namespace {

// Turns settings, a typed processor name, a saved position and a run's outcome into plain values:
// captions, a command string, a list index, a point and a colour. No state is kept between calls.
// ProcessorItems and ChooseTypedProcessor depend on each other: the first puts "Default" at index
// 0, and the second falls back on that index.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

}  // namespace

std::string ProgressCaption() { return std::string(kProductName) + " v" + VersionText(); }

std::string MainCaption() { return ProgressCaption() + std::string(kCompanySuffix); }

std::string BuildCommandLine(const TSettings& s) {
  std::string line;
  // front() is reached only after a blank was found, so the name is not empty there. A name that
  // starts with a quote is left as it is.
  const bool quote = s.SourceFile.find_first_of(" \t") != std::string::npos && s.SourceFile.front() != '"';
  line = quote ? "\"" + s.SourceFile + "\"" : s.SourceFile;

  const std::pair<char, bool> flags[] = {{'c', s.CaseSensitive}, {'y', s.EnhancedMode}, {'e', s.ErrorFile},
                                         {'l', s.ListFile},      {'x', s.XrefFile},     {'o', s.ObjectFile}};
  for (const auto& [letter, on] : flags) {
    line += " /";
    line += letter;
    line += on ? '+' : '-';
  }
  constexpr std::string_view kRadix[] = {"", " /rHex", " /rDec", " /rOct"};
  constexpr std::string_view kLevel[] = {"", " /w0", " /w1", " /w2"};
  constexpr std::string_view kHex[] = {"", " /aINHX8M", " /aINHX8S", " /aINHX32"};
  constexpr std::string_view kMacro[] = {"", " /m+", " /m-"};
  auto item = [&line](const auto& table, int index) {
    // Item 0 and an index outside the table add nothing; Radix 2 adds " /rDec".
    if (index > 0 && index < static_cast<int>(std::size(table))) line += table[index];
  };
  item(kRadix, s.Radix);
  item(kLevel, s.WarningLevel);
  item(kHex, s.HexOutput);
  item(kMacro, s.MacroExpansion);
  if (s.Processor != kDefaultProcessor) line += " /p" + s.Processor;
  line += " /t" + std::to_string(s.TabSize);
  line += ' ';
  line += s.ExtraOptions;
  return line;
}

TProcessorChoice ChooseTypedProcessor(std::string_view typed, const std::vector<std::string>& items) {
  const std::string upper = Upper(typed);
  if (items.empty() || upper == Upper(items.front())) return {0, false};
  // Only the typed name is upper-cased, so a listed name must be in upper case to match.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == upper) return {static_cast<int>(i), false};
  return {0, true};
}

std::vector<std::string> ProcessorItems() {
  std::vector<std::string> items{std::string(kDefaultProcessor)};
  for (std::string_view name : ListedProcessorNames()) items.emplace_back(name);
  // The sort skips the first item, which has to stay at index 0.
  std::sort(items.begin() + 1, items.end());
  return items;
}

TScreenPoint ClampWindowPosition(int savedLeft, int savedTop, int width, int height, const TScreenRect& available) {
  auto clamp = [](int value, int low, int size, int room) {
    // The far edge first, then the near one, so that a window larger than the room starts
    // at its near edge.
    const int64_t high = static_cast<int64_t>(low) + room - size;
    int64_t v = value;
    if (v > high) v = high;
    if (v < low) v = low;
    return static_cast<int>(v);
  };
  return {clamp(savedLeft, available.Left, width, available.Width),
          clamp(savedTop, available.Top, height, available.Height)};
}

uint32_t OutcomeColour(const TRunOutcome& outcome) { return outcome.Successful() ? kGreen : kRed; }

}  // namespace korax::desktop
