// The dependency file (--deps): a make rule saying that the run's output depends on the
// main source and every include file read, so that make and ninja rebuild when one changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korax {

struct Assembly;

struct DependencyState {
  std::vector<std::string> Targets;  // what the run makes
  std::vector<std::string> Sources;  // files read, main source first, each once
};

// Takes the names of the files read from the source-file records, before they are freed,
// and those of the outputs: the hex files, the object file in object mode, or else the
// debug file, which every run makes.
void CollectDependencies(Assembly& a, const std::vector<std::string>& hexFiles);
// Writes the rule to the file named with --deps, which is put in place only when complete;
// called only after a run that succeeded. A file that cannot be written fails the run.
void WriteDependencyFile(Assembly& a);
// The rule: "targets: sources", then an empty rule per include file, so that make does not
// stop when an include file has been deleted. Lines end with LF, as make expects.
std::string DependencyRule(const std::vector<std::string>& targets, const std::vector<std::string>& sources);
// A file name as make reads it: blanks, tabs and '#' escaped with '\', '$' doubled.
std::string MakeEscaped(std::string_view name);

}  // namespace korax
