// The progress window's repaint rules.
#include "desktop/ProgressRules.h"

namespace korax::desktop {

// Compares each file name and percentage with the last remembered one and reports a change only
// when they differ; shown is left alone for a repeated name.
bool TProgressMemory::NewFile(std::string_view name, std::string& shown) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (upper == lastFile_) return false;
  lastFile_ = upper;
  shown = std::move(upper);
  return true;
}

bool TProgressMemory::NewPercent(int percent) {
  if (percent == lastPercent_) return false;
  lastPercent_ = percent;
  return true;
}

}  // namespace korax::desktop
