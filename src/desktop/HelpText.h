// The texts of the help dialog's seven pages and of the About box.
#pragma once

#include <string_view>

namespace korax::desktop {

struct THelpPage {
  std::string_view Title;
  std::string_view Text;
};

inline constexpr int kHelpPageCount = 7;
inline constexpr int kFaqPage = 6;  // the page the progress window's Help opens
extern const THelpPage kHelpPages[kHelpPageCount];

inline constexpr std::string_view kAboutProduct = "KORAX for Windows 9x";
inline constexpr std::string_view kAboutVersionPrefix = "Version ";
// The lines of the About box below the product and version lines.
inline constexpr std::string_view kAboutText =
    "Cross-assembler for the 12-bit, 14-bit, 16-bit and enhanced 16-bit\n"
    "instruction cores.\n"
    "\n"
    "Quenlat Technology, Inc.";

}  // namespace korax::desktop
