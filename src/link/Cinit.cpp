// Placeholder until the real table lands: no .cinit.
#include "link/Cinit.h"

namespace korax {

bool BuildCinit(TLink&) { return true; }
void FillCinit(TLink&) {}

}  // namespace korax
