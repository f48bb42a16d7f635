// The source-file records: one per file read (the main file and every include), numbered
// in the order first met, looked up by number for diagnostics and output files and by
// name when pass 2 meets an include again.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "base/FixedText.h"
#include "base/NameHash.h"
#include "base/NewTypes.h"
#include "platform/Platform.h"

namespace korax {

struct Assembly;

struct TSourceFile {
  TSourceFile() = default;
  // A record whose file's text is held in `textMemory`.
  explicit TSourceFile(std::pmr::memory_resource* textMemory) : File(textMemory) {}
  uint32_t FileNumber = 0;
  // Held by the run's source state (KeepSourceName), as long as the record.
  std::string_view Name;      // as found on disk: full path, its case kept (the outputs carry it)
  std::string_view OpenName;  // the name as it was opened (diagnostic echo)
  TextReader File;
  uint32_t CurrentLine = 0;
  uint32_t TotalLines = 0;
  int32_t ObjectSymbolIndex = 0;
  // Of OpenName, taken when the file was first identified (held by the run's source state);
  // null when not identified.
  const FileIdentity* Identity = nullptr;
  TSourceFile* Next = nullptr;
  TSourceFile* NextOfKey = nullptr;  // the next record of the same Key
};

// The records of one Key, the upper-cased name as searched, in the order they were made:
// pass 2 finds the record for an include by it.
struct TKeyRecords {
  std::string_view Key;  // held by the source state's index pool
  TSourceFile* First = nullptr;
  TSourceFile* Last = nullptr;
};

// What an INCLUDE of one name found, kept for the whole run under the name as written:
// the search, the test against the run's outputs and the path resolution are done once
// per name, not at every include of it in either pass. The texts are held by the source
// state's name pool.
struct TIncludeIdentity {
  std::string_view Written;       // the name as written, its extension supplied
  std::string_view Path;          // the path the search found (as searched)
  std::string_view SearchedName;  // Path made absolute
  std::string_view Resolved;      // the path the file opens under, its case on disk
  std::string_view OpenPath;      // Resolved, or a shorter path from the working directory to it
  std::string_view Name;          // Resolved made absolute
  std::string_view OutputDescription;  // not empty when the file is one of the run's outputs
  FileIdentity Identity;          // of Resolved
  TKeyRecords* Records = nullptr;  // of Path upper-cased, the Key
  bool Found = false;
};

// Finds entries by a name they hold (`Name` of the entry type) and keeps them in the order
// added: open addressing over slots of (hash, entry number), linear probing, at most half
// full. A name that is not there mostly costs the look at one slot of eight bytes, and one
// that is there a look at its entry besides: the entries stay where they are made, the
// slots keep apart from them and from everything else.
template <typename Entry, std::string_view Entry::*Name>
class TNameIndex {
 public:
  Entry* Find(std::string_view name, uint32_t hash) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i].number != 0; i = (i + 1) & mask) {
      if (slots_[i].hash != hash) continue;
      Entry* entry = entries_[slots_[i].number - 1];
      if (entry->*Name == name) return entry;
    }
    return nullptr;
  }
  // Adds an entry whose name (of that hash) is not indexed yet.
  void Add(Entry* entry, uint32_t hash) {
    if (2 * (entries_.size() + 1) > slots_.size()) Grow();
    entries_.push_back(entry);
    Place(static_cast<uint32_t>(entries_.size()), hash);
  }
  const std::vector<Entry*>& Entries() const { return entries_; }  // in the order added
  void Clear() {
    std::vector<Slot>().swap(slots_);
    std::vector<Entry*>().swap(entries_);
  }

 private:
  static constexpr size_t kInitialSlots = 64;
  struct Slot {
    uint32_t hash = 0;
    uint32_t number = 0;  // of the entry, from 1; 0 for an empty slot
  };
  void Place(uint32_t number, uint32_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].number != 0) i = (i + 1) & mask;
    slots_[i] = Slot{hash, number};
  }
  void Grow() {
    std::vector<Slot> old(std::max(kInitialSlots, 2 * slots_.size()));
    old.swap(slots_);
    for (const Slot& slot : old)
      if (slot.number != 0) Place(slot.number, slot.hash);
  }
  std::vector<Slot> slots_;
  std::vector<Entry*> entries_;
};

// The hash TNameIndex keys a name by.
inline uint32_t HashSourceName(std::string_view name) { return HashName(name); }

// The progress display's percentage for line `line` of a file of `total` lines, and the
// lines that show the same one: from the first whose share reaches it to the first whose
// share reaches the next (100 for every line when the total is 0).
struct TProgressRange {
  uint32_t Percent = 100;
  uint32_t From = 0;
  uint32_t Until = UINT32_MAX;
};
// Files of at most this many lines are worked out in 32 bits: such a line number times 100,
// plus the total, stays below 2^32.
inline constexpr uint32_t kNarrowProgressLines = 1u << 24;
inline TProgressRange ProgressRange(uint32_t line, uint32_t total) {
  TProgressRange r;
  if (total == 0) return r;
  if (total <= kNarrowProgressLines && line <= kNarrowProgressLines) {
    r.Percent = line * 100u / total;
    r.From = (r.Percent * total + 99u) / 100u;
    r.Until = ((r.Percent + 1u) * total + 99u) / 100u;
    return r;
  }
  const uint64_t percent = uint64_t{line} * 100 / total;
  r.Percent = static_cast<uint32_t>(percent);
  r.From = static_cast<uint32_t>(std::min<uint64_t>((percent * total + 99) / 100, UINT32_MAX));
  r.Until = static_cast<uint32_t>(std::min<uint64_t>(((percent + 1) * total + 99) / 100, UINT32_MAX));
  return r;
}

// The line being listed: its number, file, address, flags and object-code text, set by
// the reader and read by the listing, the diagnostics, the debug and object files.
struct LineCursorState {
  uint32_t ListLineNumber = 0;  // the true number; the debug file keeps its low 16 bits
  uint16_t ListLineAddress = 0;
  uint8_t ListLineFlags = 0;
  uint32_t ListFileNumber = 0;  // the true number; the debug file keeps its low 8 bits
  int32_t ListFileSymbolIndex = 0;
  // Composed for every listed line; whoever appends cuts it to kMaxText characters, and
  // the room beyond takes one append before the cut.
  using TObjectField = TFixedText<kMaxText + 65>;
  TObjectField ListObjectField;
};

// How deep the macro expansions run: kept by the macro processor, read by the symbol
// table (local names) and the listing (which lines are shown).
struct ExpansionState {
  int32_t MacroDepth = 0;
  int32_t ExpansionCounter = 0;  // expansions so far in this pass; numbers the next one
  bool MacroCallLine = false;
  bool ExitmLine = false;
};

struct SourceState {
  bool EndSeen = false;
  bool SourceExhausted = false;
  int32_t Lines = 0;  // statistics: total lines of all source files
  int32_t TabSize = 8;
  std::array<TSourceFile*, kMaxIncludeDepth + 1> SourceFiles{};
  uint8_t IncludeDepth = 0;
  uint32_t FileCounter = 0;
  std::array<TSourceKind, kMaxSourceKinds + 1> SourceKinds{};
  int32_t SourceKindDepth = 0;
  std::unique_ptr<TSourceFile> FirstFile;  // the list of all records, main file first
  TSourceFile* LastFile = nullptr;
  std::vector<std::unique_ptr<TSourceFile>> IncludeRecords;  // owns the records after the first made apart
  // The include files' records (AddIncludeRecord), made one after another in RecordPool.
  std::vector<TSourceFile*> PooledRecords;
  std::pmr::monotonic_buffer_resource RecordPool;
  std::vector<TSourceFile*> ByNumber;  // first record of each file number
  FileIdentity MainIdentity;           // the main file's record points to it
  // The include files' identities with their names and paths (NamePool, in the order met),
  // the include files' texts (TextPool, one after another in the order read, as the next
  // pass reads them again) and the names the indexes find them by (IndexPool): small pieces
  // that live as long as the run's records, taken from large blocks and given back at once.
  // The indexes keep apart from the bulk, so that a lookup touches few pages.
  std::pmr::monotonic_buffer_resource NamePool;
  std::pmr::monotonic_buffer_resource TextPool;
  std::pmr::monotonic_buffer_resource IndexPool;
  // One identity per name as written, made in NamePool, found by that name.
  TNameIndex<TIncludeIdentity, &TIncludeIdentity::Written> IncludeIdentities;
  // The records per Key, made in IndexPool, found by the Key.
  TNameIndex<TKeyRecords, &TKeyRecords::Key> ByName;
  // Per file number, the identity whose INCLUDE took it in pass 1: pass 2 meets the
  // includes in the same order as a rule and tries that one before a lookup.
  std::vector<const TIncludeIdentity*> IncludeByNumber;
  FileIdentifier Identifier;  // the include files' directories, resolved once
  // The main source's directory, of the main source name MainDirectorySource (MainSourceDirectory).
  std::string MainDirectorySource;
  std::string MainDirectory;
  bool MainDirectoryKnown = false;
  std::string KeyBuffer;  // RecordsOfPath's Key, kept for its room
  const TSourceFile* ShownFile = nullptr;  // progress display: last file and percentage shown
  int ShownPercent = -1;
};

// Creates the record of the main file as SourceFiles entry 0 and opens it (a file that
// cannot be opened reads as empty).
TSourceFile* CreateMainSourceFile(Assembly& a, std::string_view name);
// Links a new record in at the end of the list and indexes it by number and by its Key,
// whose records are `ofKey` (RecordsOfKey).
TSourceFile* AddSourceFile(Assembly& a, std::unique_ptr<TSourceFile> record, TKeyRecords& ofKey);
// A new include file's record of that number and name (a text kept as long as the records),
// its file's text held in the run's pool, linked in as AddSourceFile links one.
TSourceFile* AddIncludeRecord(Assembly& a, uint32_t fileNumber, std::string_view name, TKeyRecords& ofKey);
// The records of a Key: an empty list when none was made yet. The list stays where it is
// until the records are freed.
TKeyRecords& RecordsOfKey(Assembly& a, std::string_view key);
// The records of the Key of a path: the path upper-cased (UpperText).
TKeyRecords& RecordsOfPath(Assembly& a, std::string_view path);
// A copy of text that lives as long as the run's source records.
std::string_view KeepSourceName(Assembly& a, std::string_view text);
// KeepSourceName of AbsolutePathIn(path, the working directory), composed without a walk
// when the path joins plainly; `asIs` (a kept text, or empty) stands for it when they agree.
std::string_view KeepAbsoluteName(Assembly& a, std::string_view path, std::string_view asIs = {});
// The identity of the INCLUDE name `written` (hash HashSourceName(written)), null when
// there is none yet.
TIncludeIdentity* FindIncludeIdentity(Assembly& a, std::string_view written, uint32_t hash);
// A new identity for the INCLUDE name `written` (of that hash), found by it from now on.
TIncludeIdentity& AddIncludeIdentity(Assembly& a, std::string_view written, uint32_t hash);
// The pass-1 record for an include file met again in pass 2: the first one of its Key
// that is not being read already (a file that includes itself has one record per level).
TSourceFile* FindRecordForPass2(Assembly& a, const TKeyRecords& ofKey);
void FreeSourceFiles(Assembly& a);
// Opens a main or include file for reading: the text a run inside a program was given for
// that path when there is one, otherwise the file on disk. resolved, when not empty, is
// the path the include search already resolved for name, and knownSize the size it found
// (TextReader::OpenResolved); openPath, when not empty, a shorter path of the same file
// that the disk is asked by.
bool OpenSourceText(Assembly& a, TextReader& file, std::string_view name, std::string_view resolved = {},
                    int64_t knownSize = -1, std::string_view openPath = {});
TSourceFile* FindSourceFile(Assembly& a, uint32_t fileNumber);

}  // namespace korax
