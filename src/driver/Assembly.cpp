// Program-start values of one run and the release of what it still holds at the end.
#include "Assembly.h"
#include "source/Defines.h"

#include "expr/Symbols.h"
#include "output/Diagnostics.h"
#include "source/Macros.h"
#include "source/Reader.h"
#include "source/SourceFiles.h"
#include "source/Substitute.h"

namespace korax {

Assembly::Assembly(FrontEnd* frontEnd)
    : ui(frontEnd ? *frontEnd : static_cast<FrontEnd&>(silent_)), startTime(CaptureStartTime()) {
  BuildDiagnosticTables(*this);
}

Assembly::~Assembly() {
  DiscardDefines(*this);
  DiscardMacros(*this);
  FreeSymbolTable(*this);
  FreeSourceFiles(*this);
}

}  // namespace korax
