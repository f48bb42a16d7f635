// The layer between the assembler and the operating system: text and record files,
// anonymous temporary files, path lookup and the start-time clock.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ByteScan.h"
#include "platform/FrontEnd.h"
#include "platform/OutputFile.h"

namespace korax {

// A name as written in a source or on the command line, with every '\' read as '/'.
std::string NativePath(std::string_view name);

// The path under which an existing regular file named `name` can be opened: the name as
// written when it exists, otherwise the first match whose components agree case-insensitively.
// Empty when there is none (or it is a directory).
std::string ResolveExistingFile(std::string_view name);

bool FileExists(std::string_view name);
bool DirectoryExists(std::string_view name);  // the name as written, '\' read as '/'

// Whether two names denote one existing file (the same device and inode).
bool SameExistingFile(std::string_view first, std::string_view second);

// Identifies files as IdentifyFile does, resolving each directory once: a run that reads
// many files of a few directories resolves the links of each directory path one time.
// (A directory renamed or relinked during the run keeps the path first found for it, and
// a plain name found in none of the working directory's entries, once they were read for
// a case variant and all are ASCII, is not there for the rest of the run.)
class FileIdentifier {
 public:
  // Where the system looks a path up: a directory handle and the name in it.
  struct Place {
    int directory = AT_FDCWD;
    std::string_view name;  // a suffix of the path handed to Locate
  };
  FileIdentifier() = default;
  FileIdentifier(const FileIdentifier&) = delete;
  FileIdentifier& operator=(const FileIdentifier&) = delete;
  FileIdentifier(FileIdentifier&&) = default;
  FileIdentifier& operator=(FileIdentifier&&) = default;

  FileIdentity Identify(std::string_view name);
  // As ResolveExistingFile, reading each directory searched for a case variant once.
  std::string Resolve(std::string_view name);
  // CurrentDirectoryPath(), asked of the system once.
  const std::string& WorkingDirectory();
  // Whether AbsolutePathIn(name, WorkingDirectory()) is the working directory followed by
  // the name (a plain relative name) or the name itself (a plain absolute one).
  bool JoinsPlainly(std::string_view name);
  // ProgramDirectory(), asked of the system once.
  const std::string& ProgramDirectory();
  // A path (with '/' separators) whose last component is a file name after a directory
  // part, as a handle of that directory (opened once, O_PATH: nothing but a directory is
  // opened, nor read) and the name: the system then walks one component instead of the
  // whole path, and finds what a walk of the path finds while the directory stays where
  // it is. Otherwise, and past kMaxDirectoryHandles directories, or when the directory
  // does not open, the working directory and the whole path.
  Place Locate(std::string_view path);
  static constexpr size_t kMaxDirectoryHandles = 16;

 private:
  // The directory handles Locate opened, closed with the identifier.
  class DirectoryHandles {
   public:
    DirectoryHandles() = default;
    DirectoryHandles(const DirectoryHandles&) = delete;
    DirectoryHandles& operator=(const DirectoryHandles&) = delete;
    DirectoryHandles(DirectoryHandles&& other) noexcept;
    DirectoryHandles& operator=(DirectoryHandles&& other) noexcept;
    ~DirectoryHandles();
    // The handle of the directory as written (its '/' at its end), -1 when it has none.
    int Of(std::string_view directory);

   private:
    struct Entry {
      std::string written;
      int handle = -1;  // -1: the directory did not open; its paths are walked whole
    };
    void CloseAll();
    std::vector<Entry> entries_;
    size_t last_ = 0;  // the entry found last: files come mostly one directory after another
  };
  DirectoryHandles handles_;
  // Texts found by a string_view without a copy.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  struct Listing {
    std::unordered_set<std::string, TextHash, std::equal_to<>> exact;
    std::unordered_map<std::string, std::string> byUpper;
    // Every entry's name is ASCII and upper-cased the ASCII way: a file system that finds a
    // plain name under another spelling finds it under one of byUpper's.
    bool ascii = true;
  };
  std::unordered_map<std::string, Listing, TextHash, std::equal_to<>> listings_;  // per directory searched
  std::string workingDirectory_;
  bool workingDirectoryPlain_ = false;  // IsPlainPath of it as a directory
  std::string programDirectory_;
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> directories_;  // as written -> resolved, '/' at its end
  // The directory Identify found last (none yet when empty), with its entry's resolved path.
  std::optional<std::string> lastDirectory_;
  std::string lastResolved_;
  // The name the last Resolve found as written, a regular file and no link, with its lstat:
  // an Identify of that name next uses it instead of asking the system again.
  std::string resolvedPlain_;
  dev_t resolvedDevice_ = 0;
  ino_t resolvedInode_ = 0;
  nlink_t resolvedLinks_ = 0;
  int64_t resolvedSize_ = 0;
};

// Reads a text file line by line. The whole file is read into memory when it is first
// opened, up to its first Ctrl-Z (0x1A), which ends the file; opening the same file again
// (the next pass, an include file met again) reads it from there, not from the disk. LF,
// CR LF and a lone CR end a line. Of a longer line only the first kMaxKeptLine bytes are
// handed out (the assembler reads no more than 200). The held text is followed by
// kPadding NUL bytes, so that a line may be scanned a block at a time (see ByteScan.h).
class TextReader {
 public:
  static constexpr size_t kMaxKeptLine = 4096;
  static constexpr size_t kPadding = kScanBlock;
  // A path shorter than this is handed to the system from a buffer on the stack.
  static constexpr size_t kShortPath = 256;
  TextReader() = default;
  // A reader that holds its texts in `memory` (a run's pool for its source files, say).
  explicit TextReader(std::pmr::memory_resource* memory) : path_(memory), text_(memory) {}
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();
  bool Open(std::string_view name);  // resolves the name with ResolveExistingFile
  // Opens a path ResolveExistingFile gave: the text held for that path is read again
  // without a look at the disk. knownSize, when not negative, is the size a look at the
  // path just found for a regular file: the file is read without asking for it again.
  // When the disk is asked and `files` is given, it is asked for the place files->Locate
  // gives for the path.
  bool OpenResolved(std::string_view path, int64_t knownSize = -1, FileIdentifier* files = nullptr);
  // Reads the given text as the file of that path (an editor's unsaved text); as Open
  // reads it, up to its first Ctrl-Z.
  bool OpenText(std::string_view path, std::string_view text);
  bool IsOpen() const { return open_; }
  // The next line without its end; false at the end of the file. The view stays valid
  // while the reader lives and opens no other file; kPadding bytes after it can be read.
  bool ReadLine(std::string_view& line);
  bool ReadLine(std::string& line);
  // As ReadLine, and `mark` is the position in the line of its first byte that is one of
  // Marks (NUL is none of them), or the line's length when there is none: one scan finds both.
  template <char... Marks>
  bool ReadLineMarked(ByteSet<Marks...>, std::string_view& line, size_t& mark);
  bool AtEnd() const { return !open_ || pos_ >= size_; }
  void Rewind();
  void Close();  // ends the reading; the text stays for the next Open of the same file
  std::string_view OpenedPath() const { return path_; }
  // How many texts this reader has loaded: unchanged while an open reads the text held.
  uint32_t Loads() const { return loads_; }

 private:
  std::pmr::string path_{std::pmr::new_delete_resource()};  // the resolved path whose text is held
  std::pmr::string text_{std::pmr::new_delete_resource()};  // the text, then kPadding NULs
  size_t size_ = 0;  // of the text without its padding
  size_t pos_ = 0;
  bool loaded_ = false;
  bool open_ = false;
  uint32_t loads_ = 0;

  // Past the line of `length` bytes just found, over its end: CR LF is one, a lone CR or LF another.
  void StepOver(size_t length) {
    pos_ += length;
    if (pos_ < size_) {
      const bool crlf = text_[pos_] == '\r' && pos_ + 1 < size_ && text_[pos_ + 1] == '\n';
      pos_ += crlf ? 2 : 1;
    }
  }
};

template <char... Marks>
[[gnu::always_inline]] inline bool TextReader::ReadLineMarked(ByteSet<Marks...>, std::string_view& line, size_t& mark) {
  static_assert(((Marks != '\0' && Marks != '\n' && Marks != '\r') && ...));
  if (!open_ || pos_ >= size_) return false;
  const char* begin = text_.data() + pos_;
  const size_t left = size_ - pos_;
  // Block by block to the first CR or LF (the padding holds none), noting the first mark on
  // the way. One scan finds both and every other byte up to CR as well (the control
  // characters other than tab rarely occur), each hit told apart by its byte.
  size_t length = 0;
  size_t found = left;
  for (;;) {
    uint32_t hits = BlockMatchesLow<'\r', Marks...>(begin + length);
    for (; hits != 0; hits &= hits - 1) {
      const size_t at = length + static_cast<size_t>(std::countr_zero(hits));
      const char c = begin[at];
      if (c == '\n' || c == '\r') {
        line = std::string_view(begin, std::min(at, kMaxKeptLine));
        mark = std::min(found, line.size());
        // Over the end: CR LF is one, a lone CR or LF another (the padding is no LF).
        pos_ += at + 1 + static_cast<size_t>(c == '\r' && begin[at + 1] == '\n');
        return true;
      }
      if (found == left && ((c == Marks) || ...)) found = at;
    }
    length += kScanBlock;
    if (length >= left) break;
  }
  // The last line, without its end.
  line = std::string_view(begin, std::min(left, kMaxKeptLine));
  mark = std::min(found, line.size());
  pos_ = size_;
  return true;
}

// Writes a text file; WriteLine ends each line with CR LF. The file appears under its
// name when Close succeeds (an OutputFile); until then an earlier file of the name stays.
class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();  // a file never closed is discarded
  bool Create(std::string_view name);
  bool IsOpen() const { return file_ != nullptr; }
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  // Room for a line of `size` characters written in place: EndLine(n) then ends the first n
  // of them with CR LF. Null when no file is open, or for a line longer than kMaxDirectLine
  // that the buffer cannot take as it is.
  static constexpr size_t kMaxDirectLine = 4096;
  char* BeginLine(size_t size) {
    if (file_ && pendingSize_ + size + 2 <= kBufferSize) return pending_.get() + pendingSize_;
    return BeginLineAfterDrain(size);
  }
  void EndLine(size_t size) {
    char* at = pending_.get() + pendingSize_ + size;
    at[0] = '\r';
    at[1] = '\n';
    pendingSize_ += size + 2;
  }
  void Flush();
  bool Close();  // puts the file in place; false when a write failed (nothing is put in place)
  void Remove();  // discards the file: an earlier one of the name stays as it was
 private:
  // Listings run to megabytes: text gathers here and goes to the stream in large writes.
  static constexpr size_t kBufferSize = 1 << 16;
  void Drain();
  char* BeginLineAfterDrain(size_t size);
  OutputFile out_;
  std::FILE* file_ = nullptr;  // out_'s stream while open
  std::unique_ptr<char[]> pending_;  // text not yet handed to the stream (kBufferSize bytes)
  size_t pendingSize_ = 0;
};

// An unstructured binary file of fixed-size records with seek, read and write.
// CreateTemporary makes an anonymous unique file that disappears when closed. Create makes
// an output file (an OutputFile): Publish puts it in place and keeps it open for reading,
// Close puts it in place and closes it; one never put in place leaves no trace.
class DataFile {
 public:
  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile();
  bool Create(std::string_view name, size_t recordSize);
  bool OpenRead(std::string_view name, size_t recordSize);
  bool CreateTemporary(size_t recordSize);
  bool IsOpen() const { return file_ != nullptr; }
  size_t RecordSize() const { return recordSize_; }
  bool Seek(int64_t record);          // position at the start of a record
  bool SeekByte(int64_t offset);
  int64_t SizeInRecords();
  int64_t SizeInBytes();
  bool Read(void* data, size_t bytes);   // false at a short read
  bool Write(const void* data, size_t bytes);
  // A created file: flushed and put under its name, still open for reading; false when a
  // write since opening failed (a full disk, say), and the file is then discarded.
  bool Publish();
  bool Close();  // false when a write since opening failed
  // Closes and takes back a created file (OutputFile::Remove): one never put in place leaves
  // no trace; one put in place goes while it is still this run's regular file.
  void Erase();
  const std::string& Path() const { return path_; }

 private:
  enum class Operation { None, Read, Write };
  bool Reposition(Operation next);  // a stream must seek between reading and writing
  OutputFile out_;                  // the file being created, when Create made it
  std::FILE* file_ = nullptr;
  std::string path_;
  size_t recordSize_ = 1;
  int64_t position_ = -1;  // byte offset of the stream, -1 unknown
  Operation last_ = Operation::None;
  bool writeFailed_ = false;
};

// The date and time of program start. SOURCE_DATE_EPOCH, when it holds a decimal
// number of seconds, gives that instant in UTC; otherwise local time.
struct StartTime {
  int year = 1970, month = 1, day = 1;  // month 1..12
  int hour = 0, minute = 0, second = 0;
  int64_t epochSeconds = 0;
  bool fromEnvironment = false;
};
StartTime CaptureStartTime();
// English month abbreviation, "Jan" .. "Dec".
std::string_view MonthAbbreviation(int month);

// The current directory with a '/' at its end.
std::string CurrentDirectoryPath();
// The name with every '\' read as '/', made absolute against the current directory, with
// "." components and doubled separators dropped ("/a/./b//c" is "/a/b/c"). ".." stays,
// since it need not name the parent of a symbolic link.
std::string AbsolutePath(std::string_view name);
// The same against a given current directory (absolute, with a '/' at its end).
std::string AbsolutePathIn(std::string_view name, std::string_view currentDirectory);
// Whether `path`, from its first byte on, is components that are neither empty nor "." nor
// hold a '\\', each after a '/' (a leading '/' when `leadingSlash`), with no '/' at its end
// unless `trailingSlash`: the text AbsolutePathIn would compose from it unchanged.
bool IsPlainPath(std::string_view path, bool leadingSlash, bool trailingSlash);
// The absolute path `path` written relative to the absolute directory `directory`
// ("/w/fw/src/a.inc" from "/w/fw/build" is "../src/a.inc").
std::string RelativePath(std::string_view path, std::string_view directory);
// The directory of the running program, with a '/' at its end.
std::string ProgramDirectory();

}  // namespace korax
