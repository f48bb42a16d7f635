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
  bool MainSourceRelative = false;   // the main source was named without a directory
};

// Takes the names of the files read from the source-file records, before they are freed,
// and those of the outputs: the hex files, the object file in object mode, or else the
// debug file, which every run makes. A name the rule cannot hold fails the run (with
// --deps only), so that no hex file is made.
void CollectDependencies(Assembly& a, const std::vector<std::string>& hexFiles);
// Writes the rule to the file named with --deps, which is put in place only when complete;
// called only after a run that succeeded. False, with the run failed, when the file cannot
// be written.
bool WriteDependencyFile(Assembly& a);
// With --deps: true when make can read name in a rule; otherwise the run is told which
// character make cannot read, and false.
bool CheckDependencyName(Assembly& a, std::string_view name);
// The first character of name that no escape lets make read ('%', ';', a tab or a line
// end), or 0 when there is none.
char UnwritableMakeCharacter(std::string_view name);
// A file as the rule names it: one directly in currentDirectory without its directory (the
// run completes a name given without one with it), any other as the run opened it.
std::string DependencyName(std::string_view openedPath, std::string_view currentDirectory);
// The rule: "targets: sources", then an empty rule per source, so that make does not stop
// when a source has been deleted or moved. Lines end with LF, as make expects.
std::string DependencyRule(const std::vector<std::string>& targets, const std::vector<std::string>& sources);
// A file name as make reads it: blanks, '#' and ':' escaped with '\', '$' doubled.
std::string MakeEscaped(std::string_view name);

}  // namespace korax
