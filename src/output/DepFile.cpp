// The dependency file: the make rule of a run, written in one step once the run succeeded.
#include "output/DepFile.h"

#include <unordered_set>

#include "Assembly.h"
#include "output/OpenFiles.h"
#include "output/RunOutputs.h"
#include "source/SourceFiles.h"

namespace korax {

namespace {

constexpr std::string_view kDescription = "dependency file";

bool HoldsLineEnd(std::string_view name) { return name.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string MakeEscaped(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 8);
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

std::string DependencyRule(const std::vector<std::string>& targets, const std::vector<std::string>& sources) {
  std::string rule;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (i > 0) rule += ' ';
    rule += MakeEscaped(targets[i]);
  }
  rule += ':';
  for (const std::string& source : sources) {
    rule += " \\\n ";
    rule += MakeEscaped(source);
  }
  rule += '\n';
  for (size_t i = 1; i < sources.size(); ++i) {
    rule += '\n';
    rule += MakeEscaped(sources[i]);
    rule += ":\n";
  }
  return rule;
}

void CollectDependencies(Assembly& a, const std::vector<std::string>& hexFiles) {
  DependencyState& d = a.deps;
  d.Targets.clear();
  d.Sources.clear();
  if (a.options.DepsFileName.empty()) return;
  if (a.options.ObjectMode)
    d.Targets.push_back(NativePath(a.options.ObjectFileName));
  else if (!hexFiles.empty())
    for (const std::string& name : hexFiles) d.Targets.push_back(NativePath(name));
  else
    d.Targets.push_back(NativePath(a.cod.FileName));
  // A file included many times is named once; one that was never opened was not read.
  std::unordered_set<std::string_view> seen;
  for (const TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next)
    if (!f->OpenName.empty() && seen.insert(f->OpenName).second) d.Sources.push_back(f->OpenName);
}

void WriteDependencyFile(Assembly& a) {
  const std::string& name = a.options.DepsFileName;
  if (name.empty()) return;
  // A line end inside a name cannot be written in a make rule.
  for (const std::vector<std::string>* list : {&a.deps.Targets, &a.deps.Sources}) {
    for (const std::string& file : *list) {
      if (HoldsLineEnd(file)) {
        ReportWriteFailure(a, name, kDescription);
        return;
      }
    }
  }
  if (!MayReplaceWithOutput(a, name)) return;  // an include file of the source has its name
  TextWriter file;
  if (!file.Create(name)) {
    ReportOpenFailure(a, name, kDescription);
    a.Failed = 1;
    return;
  }
  file.Write(DependencyRule(a.deps.Targets, a.deps.Sources));
  if (!file.Close()) ReportWriteFailure(a, name, kDescription);
}

}  // namespace korax
