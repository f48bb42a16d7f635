// What the progress window remembers so that it repaints only for a change: the last file
// name shown (case ignored) and the last percentage shown.
#pragma once

#include <string>
#include <string_view>

namespace korax::desktop {

class TProgressMemory {
 public:
  // True when the name, upper-cased, differs from the last one shown; shown then holds it
  // and it is remembered.
  bool NewFile(std::string_view name, std::string& shown);
  // True when percent differs from the last value shown; it is then remembered.
  bool NewPercent(int percent);

 private:
  std::string lastFile_;
  int lastPercent_ = -1;
};

}  // namespace korax::desktop
