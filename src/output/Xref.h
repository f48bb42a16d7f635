// The cross-reference file: every symbol with its kind and, grouped by source file, the
// lines where it is defined ('*') and used ('.'). Paged like the listing.
#pragma once

#include <cstdint>

#include "base/NewTypes.h"

namespace korax {

struct Assembly;

// Writes the file named by XrefFileName once, after pass 2; does nothing when the name is
// empty. A file that cannot be created aborts the run; a failed write fails it.
void WriteXrefFile(Assembly& a);

// The one-letter type shown for a symbol kind.
char XrefKindLetter(TSymbolKind kind);

}  // namespace korax
