// Program-start values of one run and the release of what it still holds at the end.
#include "Assembly.h"

#include "directives/Directiv.h"
#include "output/Lister.h"
#include "primitives/Diagnostics.h"
#include "primitives/SourceFiles.h"
#include "source/Macros.h"
#include "symbols/Defines.h"
#include "symbols/Symbols.h"

namespace korax {

Assembly::Assembly(FrontEnd* frontEnd)
    : ui(frontEnd ? *frontEnd : static_cast<FrontEnd&>(silent_)), startTime(CaptureStartTime()) {
  BuildDiagnosticTables(*this);
  ReserveDirectiveWords(*this);
  // Diagnostics sit below the listing; the listing is handed to them here.
  diag.ListingLine = &ListLine;
}

Assembly::~Assembly() {
  DiscardDefines(*this);
  DiscardMacros(*this);
  FreeSymbolTable(*this);
  FreeSourceFiles(*this);
}

}  // namespace korax
