// The list of a run's output files and the checks that keep outputs and inputs apart.
#include "primitives/RunOutputs.h"

#include <cctype>

#include "Assembly.h"
#include "primitives/OpenFiles.h"
#include "primitives/SourceFiles.h"
#include "primitives/ToolBox.h"

namespace korax {

namespace {

// Compares the whole name in any case: "con:" matches, "CON.TXT" does not.
bool IsConsole(std::string_view name) {
  const std::string key = UpperText(name);
  return key == "CON" || key == "CON:";
}

// A device or pipe is no file an output could destroy.
bool IsDevice(const FileIdentity& id) { return id.Exists && !id.Regular; }

std::string Capitalised(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for a negative char.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

void ShowCollision(Assembly& a, const TRunOutput& earlier, std::string_view description, std::string_view name) {
  ShowErrorBox(a, Capitalised(std::string(description)) + " \"" + std::string(name) + "\" and " +
                      earlier.Description + " \"" + earlier.Name + "\" are the same file.");
}

// The source or include file of the run that is the file id, if any.
const TSourceFile* SourceWithIdentity(Assembly& a, const FileIdentity& id) {
  for (const TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next) {
    if (f->OpenName.empty()) continue;
    // Prefers the identity recorded with the file; without one, the file is identified again by
    // the name it was opened under.
    if (f->Identity ? SameFile(id, *f->Identity) : SameFile(id, IdentifyFile(f->OpenName))) return f;
  }
  return nullptr;
}

// Matches the exact text passed to AddRunOutput, not the file's identity, so another spelling of
// the same path finds nothing.
const TRunOutput* FindOutput(const Assembly& a, std::string_view name) {
  for (const TRunOutput& o : a.outputs.Files)
    if (o.Name == name) return &o;
  return nullptr;
}

}  // namespace

bool AddRunOutput(Assembly& a, std::string_view description, std::string_view name,
                  const FileIdentity& source) {
  // Accepted but not listed, so the later checks never meet a console or nameless output.
  if (name.empty() || IsConsole(name)) return true;
  TRunOutput output{std::string(description), std::string(name), IdentifyFile(name)};
  // Devices skip both comparisons, so several outputs may share one device; they are still listed
  // below.
  if (!IsDevice(output.Identity)) {
    if (SameFile(output.Identity, source)) {
      ShowErrorBox(a, "Output file \"" + output.Name + "\" is the source file.");
      a.Aborted = true;
      return false;
    }
    for (const TRunOutput& earlier : a.outputs.Files) {
      if (SameFile(output.Identity, earlier.Identity)) {
        ShowCollision(a, earlier, description, name);
        a.Aborted = true;
        return false;
      }
    }
  }
  a.outputs.Files.push_back(std::move(output));
  return true;
}

const TRunOutput* IncludedRunOutput(Assembly& a, std::string_view path) {
  return IncludedRunOutput(a, IdentifyFile(path));
}

// More than a query: a match sets NamedByInclude, which later makes MayReplaceWithOutput,
// HexFilesAreFree and StaleOutputMayGo refuse that output.
const TRunOutput* IncludedRunOutput(Assembly& a, const FileIdentity& id) {
  for (TRunOutput& o : a.outputs.Files) {
    if (!IsDevice(o.Identity) && SameFile(id, o.Identity)) {
      o.NamedByInclude = true;
      return &o;
    }
  }
  return nullptr;
}

bool MayReplaceWithOutput(Assembly& a, std::string_view name) {
  const TRunOutput* o = FindOutput(a, name);
  // A name that was never listed may be written; only a listed output marked by IncludedRunOutput
  // is refused.
  if (!o || !o->NamedByInclude) return true;
  ShowErrorBox(a, Capitalised(o->Description) + " \"" + o->Name +
                      "\" is an include file of the source: it was not written.");
  a.diag.Failed = 1;
  return false;
}

// Stops at the first name that is taken, so at most one box appears. With report false the answer
// is the same, but nothing is shown and Failed stays untouched.
bool HexFilesAreFree(Assembly& a, const std::vector<std::string>& names, bool report) {
  for (const std::string& name : names) {
    const FileIdentity id = IdentifyFile(name);
    if (IsDevice(id)) continue;
    // An include file of the source, or the source itself.
    if (const TSourceFile* f = SourceWithIdentity(a, id)) {
      if (report) {
        ShowErrorBox(a, "Hex file \"" + name + "\" is " +
                            (f == a.source.FirstFile.get() ? "the source file" : "an include file of the source") +
                            ": it was not written.");
        a.diag.Failed = 1;
      }
      return false;
    }
    // Another output, or an include file that was refused for being one; the hex files
    // checked when the run started find themselves.
    for (const TRunOutput& o : a.outputs.Files) {
      if (IsDevice(o.Identity) || !SameFile(id, o.Identity)) continue;
      // Tested before the description: a listed hex file that the source also includes must be
      // refused, although it would otherwise be passed over as its own entry.
      if (o.NamedByInclude) {
        if (report) {
          ShowErrorBox(a, "Hex file \"" + name + "\" is an include file of the source: it was not written.");
          a.diag.Failed = 1;
        }
        return false;
      }
      // Depends on the exact description given to AddRunOutput; under any other text a listed hex
      // file would collide with itself here.
      if (o.Description == "hex file") continue;
      if (report) {
        ShowCollision(a, o, "hex file", name);
        a.diag.Failed = 1;
      }
      return false;
    }
  }
  return true;
}

void RemoveStaleHexFiles(const std::vector<std::string>& names) {
  // Compares the names with no source or output; HexFilesAreFree is the function that does so.
  for (const std::string& name : names) RemoveRegularFile(name);
}

// Answers silently, without a box or a change to Failed. A file that no entry lists by this name
// may go, provided it is neither a device nor one of the run's sources.
bool StaleOutputMayGo(Assembly& a, const std::string& name) {
  if (name.empty()) return false;
  const FileIdentity id = IdentifyFile(name);
  if (IsDevice(id)) return false;
  if (SourceWithIdentity(a, id)) return false;
  const TRunOutput* o = FindOutput(a, name);
  return !o || !o->NamedByInclude;
}

}  // namespace korax
