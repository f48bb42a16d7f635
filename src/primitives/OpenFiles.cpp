// Opening the run's files and reporting the failures.
#include "primitives/OpenFiles.h"

#include "Assembly.h"
#include "primitives/Diagnostics.h"

namespace korax {

namespace {

// Puts the description before the quoted name, so "data file" and X.DAT give the detail: data file
// "X.DAT". The opening functions below share it, and their callers also learn of the failure from
// the false result.
void ReportCannotOpen(Assembly& a, std::string_view name, std::string_view description) {
  std::string detail(description);
  detail += " \"";
  detail += name;
  detail += '"';
  ReportError(a, TError::e105CannotOpenFile, detail);
}

}  // namespace

bool OpenDataFile(Assembly& a, DataFile& file, std::string_view name, std::string_view description,
                  size_t recordSize, bool forWriting) {
  bool ok;
  if (forWriting) {
    ok = file.Create(name, recordSize);
  } else {
    std::string path = ResolveExistingFile(name);
    // An empty path means that no file was resolved, and the short circuit then skips OpenRead.
    // The report still quotes the name as the caller gave it, not the resolved path.
    ok = !path.empty() && file.OpenRead(path, recordSize);
  }
  if (!ok) ReportCannotOpen(a, name, description);
  return ok;
}

bool OpenTextFile(Assembly& a, TextReader& file, std::string_view name, std::string_view description) {
  bool ok = file.Open(name);
  if (!ok) ReportCannotOpen(a, name, description);
  return ok;
}

bool OpenTextFile(Assembly& a, TextWriter& file, std::string_view name, std::string_view description) {
  bool ok = file.Create(name);
  if (!ok) ReportCannotOpen(a, name, description);
  return ok;
}

// Alone among these functions it converts the name with NativePath first; a failure still reports
// the unconverted name.
bool OpenOutputFile(Assembly& a, OutputFile& file, std::string_view name, std::string_view description) {
  bool ok = file.Open(NativePath(name));
  if (!ok) ReportCannotOpen(a, name, description);
  return ok;
}

void ReportOpenFailure(Assembly& a, std::string_view name, std::string_view description) {
  a.Aborted = true;
  std::string text = "Couldn't open ";
  text += description;
  text += " \"";
  text += name;
  text += "\".";
  ShowErrorBox(a, text);
}

void ReportWriteFailure(Assembly& a, std::string_view name, std::string_view description) {
  // Marks the run failed but leaves Aborted as it was, unlike ReportOpenFailure, which sets
  // Aborted and leaves Failed.
  a.diag.Failed = 1;
  ShowErrorBox(a, "Couldn't write " + std::string(description) + " \"" + std::string(name) + "\".");
}

void ShowErrorBox(Assembly& a, std::string_view text) { a.ui.ShowErrorBox(text); }

void ShowWarningBox(Assembly& a, std::string_view text) { a.ui.ShowWarningBox(text); }

}  // namespace korax
