// The source-file records: creation, the number and name indexes, and release.
#include "primitives/SourceFiles.h"

#include <cstring>
#include <memory>

#include "Assembly.h"
#include "primitives/ToolBox.h"

namespace korax {

namespace {

// Links a record in at the end of the list and indexes it by number and by its Key.
TSourceFile* LinkSourceFile(SourceState& s, TSourceFile* f, TKeyRecords& ofKey) {
  // LastFile is null only for the first record of a list, which AddSourceFile sees to before it
  // links. Next, NextOfKey and the indexes are plain pointers; ownership lies elsewhere.
  if (s.LastFile) s.LastFile->Next = f;
  s.LastFile = f;
  // Numbers may arrive with gaps: number 3 on an index of size 1 grows it to 4 and leaves slots 1
  // and 2 null, so readers of ByNumber must test the slot.
  if (s.ByNumber.size() <= f->FileNumber) s.ByNumber.resize(f->FileNumber + 1u, nullptr);
  // The first record of a number keeps the slot; a later one with the same number is reached only
  // through Next or NextOfKey.
  if (!s.ByNumber[f->FileNumber]) s.ByNumber[f->FileNumber] = f;
  if (ofKey.Last) ofKey.Last->NextOfKey = f;
  else ofKey.First = f;
  ofKey.Last = f;
  return f;
}

}  // namespace

TSourceFile* AddSourceFile(Assembly& a, std::unique_ptr<TSourceFile> record, TKeyRecords& ofKey) {
  // Taken before the move, which leaves `record` null in either branch.
  TSourceFile* f = record.get();
  SourceState& s = a.source;
  if (!s.FirstFile) {
    s.FirstFile = std::move(record);
    s.LastFile = nullptr;
  } else {
    s.IncludeRecords.push_back(std::move(record));
  }
  return LinkSourceFile(s, f, ofKey);
}

TSourceFile* AddIncludeRecord(Assembly& a, uint32_t fileNumber, std::string_view name, TKeyRecords& ofKey) {
  SourceState& s = a.source;
  // FirstFile is a unique_ptr that deletes its record, so a record that opens the list is made on
  // the heap and not in RecordPool.
  if (!s.FirstFile) {
    auto record = std::make_unique<TSourceFile>(&s.TextPool);
    record->FileNumber = fileNumber;
    record->Name = name;
    return AddSourceFile(a, std::move(record), ofKey);
  }
  TSourceFile* f = std::pmr::polymorphic_allocator<>(&s.RecordPool).new_object<TSourceFile>(&s.TextPool);
  // The pool gives back memory without running destructors; FreeSourceFiles destroys the records
  // through this list.
  s.PooledRecords.push_back(f);
  f->FileNumber = fileNumber;
  f->Name = name;
  return LinkSourceFile(s, f, ofKey);
}

namespace {

// Copies text into the pool without a terminating zero, so the result must be used with its
// length. Empty text takes no memory and gives a view whose data() is null.
std::string_view KeepIn(std::pmr::memory_resource& pool, std::string_view text) {
  if (text.empty()) return {};
  char* kept = static_cast<char*>(pool.allocate(text.size(), 1));
  std::memcpy(kept, text.data(), text.size());
  return {kept, text.size()};
}

}  // namespace

TKeyRecords& RecordsOfPath(Assembly& a, std::string_view path) {
  // The Key is composed in a buffer kept for the next one: no text is made for a Key known already.
  std::string& key = a.source.KeyBuffer;
  key.assign(path);
  for (char& c : key) c = UpperChar(c);
  // KeyBuffer may be overwritten by the next call, because RecordsOfKey copies a new Key into
  // IndexPool.
  return RecordsOfKey(a, key);
}

TKeyRecords& RecordsOfKey(Assembly& a, std::string_view key) {
  SourceState& s = a.source;
  const uint32_t hash = HashSourceName(key);
  if (TKeyRecords* known = s.ByName.Find(key, hash)) return *known;
  TKeyRecords& records = *std::pmr::polymorphic_allocator<>(&s.IndexPool).new_object<TKeyRecords>();
  records.Key = KeepIn(s.IndexPool, key);
  s.ByName.Add(&records, hash);
  return records;
}

TIncludeIdentity* FindIncludeIdentity(Assembly& a, std::string_view written, uint32_t hash) {
  return a.source.IncludeIdentities.Find(written, hash);
}

// Add does not look for duplicates, so a caller first makes sure that FindIncludeIdentity gives
// null for the name. The identity lives in NamePool, its Written text in IndexPool.
TIncludeIdentity& AddIncludeIdentity(Assembly& a, std::string_view written, uint32_t hash) {
  SourceState& s = a.source;
  TIncludeIdentity& id = *std::pmr::polymorphic_allocator<>(&s.NamePool).new_object<TIncludeIdentity>();
  id.Written = KeepIn(s.IndexPool, written);
  s.IncludeIdentities.Add(&id, hash);
  return id;
}

std::string_view KeepSourceName(Assembly& a, std::string_view text) { return KeepIn(a.source.NamePool, text); }

std::string_view KeepAbsoluteName(Assembly& a, std::string_view path, std::string_view asIs) {
  FileIdentifier& files = a.source.Identifier;
  if (!files.JoinsPlainly(path)) return KeepSourceName(a, AbsolutePathIn(path, files.WorkingDirectory()));
  if (path.front() == '/') return asIs.data() != nullptr && asIs == path ? asIs : KeepSourceName(a, path);
  // The working directory and the name, composed in place.
  const std::string& here = files.WorkingDirectory();
  // No separator is put between the parts, so the directory has to end in one: "/w/" and "a.inc"
  // take 3 + 5 = 8 characters and give "/w/a.inc".
  char* kept = static_cast<char*>(a.source.NamePool.allocate(here.size() + path.size(), 1));
  std::memcpy(kept, here.data(), here.size());
  std::memcpy(kept + here.size(), path.data(), path.size());
  return {kept, here.size() + path.size()};
}

TSourceFile* FindRecordForPass2(Assembly& a, const TKeyRecords& ofKey) {
  for (TSourceFile* f = ofKey.First; f; f = f->NextOfKey) {
    bool reading = false;
    // Only entries below IncludeDepth count as being read: at depth 2, entries 0 and 1 are
    // compared. If all records of the Key are among them, the result is null.
    for (int i = 0; i < a.source.IncludeDepth && !reading; ++i) reading = a.source.SourceFiles[i] == f;
    if (!reading) return f;
  }
  return nullptr;
}

TSourceFile* CreateMainSourceFile(Assembly& a, std::string_view name) {
  // Must come first: it releases the pools that the names below are kept in.
  FreeSourceFiles(a);
  auto record = std::make_unique<TSourceFile>();
  record->FileNumber = 0;
  record->OpenName =
      KeepSourceName(a, OpenSourceText(a, record->File, name) ? record->File.OpenedPath() : NativePath(name));
  record->Name = KeepSourceName(a, AbsolutePath(record->OpenName));
  // A file that did not open keeps a null Identity, yet its record is still linked in as file 0.
  if (record->File.IsOpen()) {
    a.source.MainIdentity = IdentifyFile(record->OpenName);
    record->Identity = &a.source.MainIdentity;
  }
  TSourceFile* f = AddSourceFile(a, std::move(record), RecordsOfKey(a, UpperText(name)));
  a.source.SourceFiles[0] = f;
  return f;
}

bool OpenSourceText(Assembly& a, TextReader& file, std::string_view name, std::string_view resolved,
                    int64_t knownSize, std::string_view openPath) {
  if (a.options.Documents && !a.options.Documents->empty()) {
    const std::string found = resolved.empty() ? ResolveExistingFile(name) : std::string(resolved);
    // A name the search does not find still gets a path, so a document that exists only in memory
    // can match. The comparison below is exact, case included.
    const std::string path = found.empty() ? NativePath(name) : found;
    const std::string absolute = AbsolutePath(path);
    for (const auto& [documentPath, text] : *a.options.Documents)
      if (documentPath == absolute) return file.OpenText(path, text);
  }
  if (resolved.empty()) return file.Open(name);
  // The include's directory was looked in just now: the file is opened by its name there.
  return file.OpenResolved(openPath.empty() ? resolved : openPath, knownSize, &a.source.Identifier);
}

// Order matters here: records are destroyed while the pools holding them and their text still
// exist, and pointers into the pools are dropped along with them.
void FreeSourceFiles(Assembly& a) {
  SourceState& s = a.source;
  s.IncludeRecords.clear();
  for (TSourceFile* f : s.PooledRecords) std::destroy_at(f);
  // Swapping with an empty vector gives back its room too, which clear() would not.
  std::vector<TSourceFile*>().swap(s.PooledRecords);
  s.RecordPool.release();
  // This record's text may lie in TextPool (AddIncludeRecord makes it so), so it goes before that
  // pool is released.
  s.FirstFile.reset();
  s.LastFile = nullptr;
  s.ByNumber.clear();
  s.MainIdentity = FileIdentity();
  s.IncludeByNumber.clear();
  // The identities and records go before the pools they live in are given back.
  for (TKeyRecords* records : s.ByName.Entries()) std::destroy_at(records);
  s.ByName.Clear();
  for (TIncludeIdentity* id : s.IncludeIdentities.Entries()) std::destroy_at(id);
  s.IncludeIdentities.Clear();
  s.IndexPool.release();
  s.TextPool.release();
  s.NamePool.release();
  s.Identifier = FileIdentifier();
  s.MainDirectoryKnown = false;
  s.MainDirectorySource.clear();
  s.MainDirectory.clear();
  s.ShownFile = nullptr;
  s.ShownPercent = -1;
  a.source.SourceFiles.fill(nullptr);
}

TSourceFile* FindSourceFile(Assembly& a, uint32_t fileNumber) {
  // An empty slot or a number past the end falls through to the walk along the list.
  if (fileNumber < a.source.ByNumber.size() && a.source.ByNumber[fileNumber])
    return a.source.ByNumber[fileNumber];
  // Records linked in without the index (tests build them by hand).
  for (TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next)
    if (f->FileNumber == fileNumber) return f;
  return nullptr;
}

}  // namespace korax
