// Placeholder until the real parser lands: placement files are refused.
#include "link/PlaceFile.h"

#include <string>

namespace korax {

bool ReadPlacementFile(TLink& link, std::string_view path) {
  LinkError(link, std::string(path) + ": placement files are not supported yet");
  return false;
}

}  // namespace korax
