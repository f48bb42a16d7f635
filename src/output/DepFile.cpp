// The dependency file: the make rule of a run, written in one step once the run succeeded.
#include "output/DepFile.h"

#include <unordered_set>

#include "Assembly.h"
#include "platform/Paths.h"
#include "primitives/OpenFiles.h"
#include "primitives/RunOutputs.h"
#include "primitives/SourceFiles.h"

namespace korax {

namespace {

constexpr std::string_view kDescription = "dependency file";

// How a message names a character that make cannot read.
std::string CharacterText(char c) {
  switch (c) {
    case '\t': return "a tab";
    case '\n':
    case '\r': return "a line end";
    default: return std::string("'") + c + "'";
  }
}

}  // namespace

char UnwritableMakeCharacter(std::string_view name) {
  // '%' makes a rule a pattern rule and ';' starts a recipe; a tab is read back as a
  // blank and a line end ends the rule, whatever the escape.
  const size_t at = name.find_first_of("%;\t\r\n");
  return at == std::string_view::npos ? '\0' : name[at];
}

bool CheckDependencyName(Assembly& a, std::string_view name) {
  if (a.options.DepsFileName.empty()) return true;
  const char c = UnwritableMakeCharacter(name);
  if (c == '\0') return true;
  ShowErrorBox(a, "Dependency file \"" + a.options.DepsFileName + "\": make cannot read " + CharacterText(c) +
                      " in the file name \"" + std::string(name) + "\".");
  a.diag.Failed = 1;
  return false;
}

std::string DependencyName(std::string_view openedPath, std::string_view currentDirectory) {
  if (!currentDirectory.empty() && openedPath.size() > currentDirectory.size() &&
      openedPath.starts_with(currentDirectory) &&
      openedPath.find('/', currentDirectory.size()) == std::string_view::npos)
    return std::string(openedPath.substr(currentDirectory.size()));
  return std::string(openedPath);
}

std::string MakeEscaped(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 8);
  for (char c : name) {
    if (c == ' ' || c == '#' || c == ':') out += '\\';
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
  for (size_t i = 0; i < sources.size(); ++i) {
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
  const std::string currentDirectory = CurrentDirectory();
  std::unordered_set<std::string> seen;
  for (const TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next) {
    if (f->OpenName.empty()) continue;
    const bool main = f == a.source.FirstFile.get();
    std::string source =
        DependencyName(f->OpenName, !main || d.MainSourceRelative ? std::string_view(currentDirectory) : "");
    if (seen.insert(source).second) d.Sources.push_back(std::move(source));
  }
  for (const std::vector<std::string>* list : {&d.Targets, &d.Sources})
    for (const std::string& file : *list)
      if (!CheckDependencyName(a, file)) return;
}

bool WriteDependencyFile(Assembly& a) {
  const std::string& name = a.options.DepsFileName;
  if (name.empty()) return true;
  if (!MayReplaceWithOutput(a, name)) return false;  // an include file of the source has its name
  TextWriter file;
  if (!file.Create(name)) {
    ReportOpenFailure(a, name, kDescription);
    a.diag.Failed = 1;
    return false;
  }
  file.Write(DependencyRule(a.deps.Targets, a.deps.Sources));
  if (!file.Close()) {
    ReportWriteFailure(a, name, kDescription);
    a.diag.Failed = 1;
    return false;
  }
  return true;
}

}  // namespace korax
