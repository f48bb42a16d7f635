// The output files of one run as one list, so that no two of them are one file, none of
// them is the main source, an include file that one of them names is neither read nor
// replaced, and a failed run leaves no hex file behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/OutputFile.h"

namespace korax {

struct Assembly;

struct TRunOutput {
  std::string Description;  // as messages name it: "listing file", "code file", ...
  std::string Name;         // as given or derived
  FileIdentity Identity;    // taken before anything of the run was written
  bool NamedByInclude = false;  // an INCLUDE of the source names this file: it is not replaced
};

struct RunOutputsState {
  std::vector<TRunOutput> Files;
};

// Adds one output of the run before anything is created. False, with a box naming both
// files and Aborted set, when it is the main source or an output added before. Empty
// names and the console ("CON") are no files and are skipped; so are devices, which
// several outputs may share (/dev/null).
bool AddRunOutput(Assembly& a, std::string_view description, std::string_view name,
                  const FileIdentity& source);

// The output that the existing file `path`, about to be read as an include file, is;
// null when it is none. The output is marked, so that it is never put in its place.
const TRunOutput* IncludedRunOutput(Assembly& a, std::string_view path);
const TRunOutput* IncludedRunOutput(Assembly& a, const FileIdentity& id);

// Whether the output `name` may be put in place now: false, with a box and Failed set,
// when an include file of the source has its name.
bool MayReplaceWithOutput(Assembly& a, std::string_view name);

// Whether the hex files `names` (of the format in force at the end: a directive may have
// chosen one whose names were not checked when the run started) may be written. Checked
// against the other outputs, the main source and every include file; report says whether
// a refusal shows a box (and fails the run) or passes silently. Run before the source
// records are freed.
bool HexFilesAreFree(Assembly& a, const std::vector<std::string>& names, bool report);

// A failed run leaves no hex file of its name: one left by an earlier run is removed, so
// that nobody takes it for this run's. Only regular files go.
void RemoveStaleHexFiles(const std::vector<std::string>& names);
// Whether a file of an output's name that this run does not write (the debug file in object
// mode) may be removed as stale: it is no source or include file of the run, nor the name
// of an include refused for being that output.
bool StaleOutputMayGo(Assembly& a, const std::string& name);

}  // namespace korax
