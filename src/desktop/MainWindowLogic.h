// What the main window decides without drawing anything: its captions, the command line
// its controls make, the rule of the processor box and the colour of an outcome.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/KoraxRun.h"
#include "desktop/Settings.h"

namespace korax::desktop {

inline constexpr std::string_view kApplicationTitle = "KORAX - Quenlat Technology, Inc.";
inline constexpr std::string_view kCompanySuffix = " - Quenlat Technology, Inc.";
inline constexpr std::string_view kNoSourceMessage = "Must select file a name.";
inline constexpr std::string_view kIllegalProcessorMessage =
    "Illegal processor.  Select a processor from the list.";
inline constexpr std::string_view kDefaultProcessor = "Default";

// Colours in blue-green-red order (0x00BBGGRR).
inline constexpr uint32_t kGreen = 0x00FF00;
inline constexpr uint32_t kRed = 0x0000FF;
inline constexpr uint32_t kGrey = 0x808080;

// "KORAX v03.90": the progress window's caption.
std::string ProgressCaption();
// "KORAX v03.90 - Quenlat Technology, Inc.": the main window's and the help dialog's.
std::string MainCaption();

// The command string of the main window: the source name (in quotes when it holds a blank,
// so that its words are not read as switches), " /c", " /y", " /e", " /l", " /x", " /o"
// each with '+' or '-', the radix, warning level, hex format and macro expansion of items
// 1 and up, " /p" and the processor unless it is "Default", " /t" and the tab size, then a
// blank and the extra options. It is not cut: a cut path names another file.
std::string BuildCommandLine(const TSettings& s);

// The processor box after the user typed into it: the list item to select, and whether the
// typed name was not in the list (the box then shows "Default" and the error message).
struct TProcessorChoice {
  int Index = 0;
  bool Illegal = false;
};
// items holds the box's list; its first item is "Default".
TProcessorChoice ChooseTypedProcessor(std::string_view typed, const std::vector<std::string>& items);

// The items of the processor box: "Default", then every listed device in name order.
std::vector<std::string> ProcessorItems();

// A rectangle of screen pixels (device-independent, as the window system gives them).
struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Where a window of this size may be put when it was saved at savedLeft, savedTop: moved
// just far enough to lie wholly within the available area of the screen, and to its top
// left corner when it is larger than that area.
struct TScreenPoint {
  int Left = 0, Top = 0;
  bool operator==(const TScreenPoint&) const = default;
};
TScreenPoint ClampWindowPosition(int savedLeft, int savedTop, int width, int height, const TScreenRect& available);

// Green for a successful run, red for anything else.
uint32_t OutcomeColour(const TRunOutcome& outcome);

}  // namespace korax::desktop
