// The source-file records: creation, the number and name indexes, and release.
#include "primitives/SourceFiles.h"

#include "Assembly.h"
#include "primitives/ToolBox.h"

namespace korax {

TSourceFile* AddSourceFile(Assembly& a, std::unique_ptr<TSourceFile> record) {
  TSourceFile* f = record.get();
  SourceState& s = a.source;
  if (!s.FirstFile) {
    s.FirstFile = std::move(record);
  } else {
    s.IncludeRecords.push_back(std::move(record));
    if (s.LastFile) s.LastFile->Next = f;
  }
  s.LastFile = f;
  if (s.ByNumber.size() <= f->FileNumber) s.ByNumber.resize(f->FileNumber + 1u, nullptr);
  if (!s.ByNumber[f->FileNumber]) s.ByNumber[f->FileNumber] = f;
  s.ByName[f->Key].push_back(f);
  return f;
}

TSourceFile* FindRecordForPass2(Assembly& a, const std::string& key) {
  auto it = a.source.ByName.find(key);
  if (it == a.source.ByName.end()) return nullptr;
  for (TSourceFile* f : it->second) {
    bool reading = false;
    for (int i = 0; i < a.source.IncludeDepth && !reading; ++i) reading = a.source.SourceFiles[i] == f;
    if (!reading) return f;
  }
  return nullptr;
}

TSourceFile* CreateMainSourceFile(Assembly& a, std::string_view name) {
  FreeSourceFiles(a);
  auto record = std::make_unique<TSourceFile>();
  record->FileNumber = 0;
  record->Key = UpperText(name);
  record->OpenName = OpenSourceText(a, record->File, name) ? record->File.OpenedPath() : NativePath(name);
  record->Name = AbsolutePath(record->OpenName);
  if (record->File.IsOpen()) {
    record->Identity = IdentifyFile(record->OpenName);
    record->Identified = true;
  }
  TSourceFile* f = AddSourceFile(a, std::move(record));
  a.source.SourceFiles[0] = f;
  return f;
}

bool OpenSourceText(Assembly& a, TextReader& file, std::string_view name, std::string_view resolved) {
  if (a.options.Documents && !a.options.Documents->empty()) {
    const std::string found = resolved.empty() ? ResolveExistingFile(name) : std::string(resolved);
    const std::string path = found.empty() ? NativePath(name) : found;
    const std::string absolute = AbsolutePath(path);
    for (const auto& [documentPath, text] : *a.options.Documents)
      if (documentPath == absolute) return file.OpenText(path, text);
  }
  return resolved.empty() ? file.Open(name) : file.OpenResolved(resolved);
}

void FreeSourceFiles(Assembly& a) {
  SourceState& s = a.source;
  s.IncludeRecords.clear();
  s.FirstFile.reset();
  s.LastFile = nullptr;
  s.ByNumber.clear();
  s.ByName.clear();
  s.IncludeIdentities.clear();
  s.Identifier = FileIdentifier();
  s.ShownFile = nullptr;
  s.ShownPercent = -1;
  a.source.SourceFiles.fill(nullptr);
}

TSourceFile* FindSourceFile(Assembly& a, uint32_t fileNumber) {
  if (fileNumber < a.source.ByNumber.size() && a.source.ByNumber[fileNumber])
    return a.source.ByNumber[fileNumber];
  // Records linked in without the index (tests build them by hand).
  for (TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next)
    if (f->FileNumber == fileNumber) return f;
  return nullptr;
}

}  // namespace korax
