// POSIX implementation of the platform layer.
#include "platform/Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <filesystem>
#include <vector>

namespace korax {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EqualNoCase(std::string_view x, std::string_view y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(x[i])) != std::toupper(static_cast<unsigned char>(y[i])))
      return false;
  }
  return true;
}

// Finds the entry of `dir` whose name equals `name` ignoring case; empty when none.
std::string MatchInDirectory(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (EqualNoCase(e->d_name, name)) {
      found = e->d_name;
      if (found == name) break;  // an exact match wins over a case variant
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string NativePath(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

bool SameExistingFile(std::string_view first, std::string_view second) {
  struct stat a, b;
  return ::stat(NativePath(first).c_str(), &a) == 0 && ::stat(NativePath(second).c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FileExists(std::string_view name) { return !ResolveExistingFile(name).empty(); }

bool DirectoryExists(std::string_view name) { return IsDirectory(NativePath(name)); }

namespace {

// ResolveExistingFile with the case-insensitive match of a component in a directory left
// to `match(directory, component)`. A name that is a regular file as written and no link
// is returned with its lstat in `*plain` (when given): the caller may identify it by that.
// Each path is asked of the system once: the whole name once (`lstatWhole(path, &st)`, an
// lstat), each component walked once.
template <typename Match, typename LstatWhole>
std::string ResolveWith(std::string_view name, Match&& match, LstatWhole&& lstatWhole, struct stat* plain = nullptr) {
  std::string path = NativePath(name);
  if (path.empty()) return {};
  struct stat whole;
  int wholeResult = lstatWhole(path, &whole);
  const bool link = wholeResult == 0 && S_ISLNK(whole.st_mode);
  if (link) wholeResult = ::stat(path.c_str(), &whole);
  if (wholeResult == 0 && S_ISREG(whole.st_mode)) {
    if (plain && !link) *plain = whole;
    return path;
  }
  // Walk the components, matching each one case-insensitively.
  std::string result;
  size_t pos = 0;
  if (path[0] == '/') {
    result = "/";
    pos = 1;
  }
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string_view comp = std::string_view(path).substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    bool last = slash == std::string::npos;
    if (comp.empty() || comp == "." || comp == "..") {
      if (last) return {};
      result += std::string(comp) + "/";
    } else {
      std::string dir = result.empty() ? std::string(".") : result;
      std::string candidate = result + std::string(comp);
      struct stat st;
      int statResult;
      if (candidate == path) {
        statResult = wholeResult;
        st = whole;
      } else {
        statResult = ::stat(candidate.c_str(), &st);
      }
      if (statResult != 0) {
        std::string found = match(dir, comp);
        if (found.empty()) return {};
        candidate = result + found;
        statResult = ::stat(candidate.c_str(), &st);
      }
      if (last) return statResult == 0 && S_ISREG(st.st_mode) ? candidate : std::string();
      if (statResult != 0 || !S_ISDIR(st.st_mode)) return {};
      result = candidate + "/";
    }
    if (last) break;
    pos = slash + 1;
  }
  return {};
}

std::string UpperName(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string ResolveExistingFile(std::string_view name) {
  return ResolveWith(name, MatchInDirectory,
                     [](const std::string& path, struct stat* st) { return ::lstat(path.c_str(), st); });
}

// ---- FileIdentifier's directory handles ----

FileIdentifier::DirectoryHandles::DirectoryHandles(DirectoryHandles&& other) noexcept
    : entries_(std::exchange(other.entries_, {})), last_(std::exchange(other.last_, 0)) {}

FileIdentifier::DirectoryHandles& FileIdentifier::DirectoryHandles::operator=(DirectoryHandles&& other) noexcept {
  if (this != &other) {
    CloseAll();
    entries_ = std::exchange(other.entries_, {});
    last_ = std::exchange(other.last_, 0);
  }
  return *this;
}

FileIdentifier::DirectoryHandles::~DirectoryHandles() { CloseAll(); }

void FileIdentifier::DirectoryHandles::CloseAll() {
  for (const Entry& e : entries_)
    if (e.handle >= 0) ::close(e.handle);
  entries_.clear();
  last_ = 0;
}

int FileIdentifier::DirectoryHandles::Of(std::string_view directory) {
  if (last_ < entries_.size() && entries_[last_].written == directory) return entries_[last_].handle;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].written == directory) {
      last_ = i;
      return entries_[i].handle;
    }
  }
  if (entries_.size() >= kMaxDirectoryHandles) return -1;
  // O_PATH: the directory is neither read nor opened for reading (a walk through it needs
  // only the right to search it), and O_DIRECTORY opens nothing that is no directory.
  Entry e;
  e.written.assign(directory);
  e.handle = ::open(e.written.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  entries_.push_back(std::move(e));
  last_ = entries_.size() - 1;
  return entries_.back().handle;
}

FileIdentifier::Place FileIdentifier::Locate(std::string_view path) {
  const void* last = path.empty() ? nullptr : ::memrchr(path.data(), '/', path.size());
  if (!last) return {AT_FDCWD, path};
  const size_t slash = static_cast<size_t>(static_cast<const char*>(last) - path.data());
  const std::string_view name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return {AT_FDCWD, path};
  const int handle = handles_.Of(path.substr(0, slash + 1));
  if (handle < 0) return {AT_FDCWD, path};
  return {handle, name};
}

// ---- FileIdentifier ----

FileIdentity FileIdentifier::Identify(std::string_view name) {
  // The lstat Resolve just made of this name (a path with no '\\'), else one now.
  const bool known = !resolvedPlain_.empty() && resolvedPlain_ == name;
  resolvedPlain_.clear();
  std::string native;
  if (!known) native = NativePath(name);
  const std::string_view path = known ? name : std::string_view(native);
  const size_t slash = path.rfind('/');
  const std::string_view file = path.substr(slash == std::string::npos ? 0 : slash + 1);
  struct stat st {};
  // A link, a name that is not there, or one whose last part is no file name: resolved whole.
  const auto lstatHere = [this, &native, &st] {
    const Place place = Locate(native);
    return ::fstatat(place.directory, place.name.data(), &st, AT_SYMLINK_NOFOLLOW);
  };
  if (file.empty() || file == "." || file == ".." || (!known && (lstatHere() != 0 || S_ISLNK(st.st_mode))))
    return IdentifyFile(path);
  const std::string_view dir = slash == std::string::npos ? std::string_view(".") : path.substr(0, slash + 1);
  // Files come mostly one directory after another: the last one's resolved path first.
  const std::string* real = nullptr;
  if (lastDirectory_.has_value() && *lastDirectory_ == dir) {
    real = &lastResolved_;
  } else {
    auto it = directories_.find(dir);
    if (it == directories_.end()) {
      char resolved[PATH_MAX];
      if (!::realpath(std::string(dir).c_str(), resolved)) return IdentifyFile(path);
      std::string made(resolved);
      if (made.back() != '/') made += '/';
      it = directories_.emplace(std::string(dir), std::move(made)).first;
    }
    lastDirectory_.emplace(dir);
    lastResolved_ = it->second;
    real = &lastResolved_;
  }
  FileIdentity id;
  id.Exists = true;
  if (known) {
    id.Device = resolvedDevice_;
    id.Inode = resolvedInode_;
    id.Links = resolvedLinks_;
    id.Regular = true;
    id.Size = resolvedSize_;
  } else {
    id.Device = st.st_dev;
    id.Inode = st.st_ino;
    id.Links = st.st_nlink;
    id.Regular = S_ISREG(st.st_mode);
    if (id.Regular) id.Size = static_cast<int64_t>(st.st_size);
  }
  id.Path.reserve(real->size() + file.size());
  id.Path.append(*real).append(file);
  return id;
}

namespace {

// Whether UpperName changes exactly the ASCII lower-case letters, and those to upper case,
// among the bytes a plain file name holds (the program's locale decides).
bool UpperNameIsAscii() {
  for (int c = 0; c < 0x80; ++c) {
    const bool lower = c >= 'a' && c <= 'z';
    if (std::toupper(c) != (lower ? c - 'a' + 'A' : c)) return false;
  }
  return true;
}

// A name of one component made only of ASCII letters, digits, '_', '-' and '.', not ending
// in '.': among ASCII names a file system finds it only under one of its case variants.
constexpr std::array<bool, 256> kPlainNameBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c)
    plain[static_cast<size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                    c == '_' || c == '-' || c == '.';
  return plain;
}();

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.back() == '.') return false;
  for (const char c : name)
    if (!kPlainNameBytes[static_cast<unsigned char>(c)]) return false;
  return true;
}

}  // namespace

std::string FileIdentifier::Resolve(std::string_view name) {
  resolvedPlain_.clear();
  // A plain name in the working directory, once its entries are known: one that is none of
  // them under any case is not there, and the system is not asked again.
  // Every entry is under its upper-cased name in byUpper, so one lookup tells; with all of
  // them ASCII, UpperName of a plain name is its ASCII upper case.
  if (const auto here =
          !listings_.empty() && IsPlainFileName(name) ? listings_.find(std::string_view(".")) : listings_.end();
      here != listings_.end() && here->second.ascii) {
    std::string upper(name);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (here->second.byUpper.find(upper) == here->second.byUpper.end()) return {};
  }
  struct stat plain;
  plain.st_mode = 0;
  std::string resolved = ResolveWith(name, [this](const std::string& dir, std::string_view comp) -> std::string {
    auto it = listings_.find(dir);
    if (it == listings_.end()) {
      // The entries of the directory by upper-cased name; of several case variants the one
      // MatchInDirectory finds (the last one read), an exact match before them all.
      Listing listing;
      listing.ascii = UpperNameIsAscii();
      if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
          listing.exact.emplace(e->d_name);
          listing.byUpper[UpperName(e->d_name)] = e->d_name;
          for (const char* c = e->d_name; *c != '\0' && listing.ascii; ++c)
            listing.ascii = static_cast<unsigned char>(*c) < 0x80;
        }
        ::closedir(d);
      }
      it = listings_.emplace(dir, std::move(listing)).first;
    }
    if (it->second.exact.find(comp) != it->second.exact.end()) return std::string(comp);
    auto found = it->second.byUpper.find(UpperName(comp));
    return found == it->second.byUpper.end() ? std::string() : found->second;
  }, [this](const std::string& path, struct stat* st) {
    // The name looked up in its directory's handle: a suffix of path, so it ends with a NUL.
    const Place place = Locate(path);
    return ::fstatat(place.directory, place.name.data(), st, AT_SYMLINK_NOFOLLOW);
  }, &plain);
  if (S_ISREG(plain.st_mode)) {
    resolvedPlain_ = resolved;
    resolvedDevice_ = plain.st_dev;
    resolvedInode_ = plain.st_ino;
    resolvedLinks_ = plain.st_nlink;
    resolvedSize_ = static_cast<int64_t>(plain.st_size);
  }
  return resolved;
}

const std::string& FileIdentifier::WorkingDirectory() {
  if (workingDirectory_.empty()) {
    workingDirectory_ = CurrentDirectoryPath();
    workingDirectoryPlain_ = IsPlainPath(workingDirectory_, true, true);
  }
  return workingDirectory_;
}

bool FileIdentifier::JoinsPlainly(std::string_view name) {
  if (!name.empty() && name.front() == '/') return IsPlainPath(name, true, false);
  WorkingDirectory();
  return workingDirectoryPlain_ && IsPlainPath(name, false, false);
}

const std::string& FileIdentifier::ProgramDirectory() {
  if (programDirectory_.empty()) programDirectory_ = korax::ProgramDirectory();
  return programDirectory_;
}

// ---- TextReader ----

TextReader::~TextReader() { Close(); }

bool TextReader::Open(std::string_view name) { return OpenResolved(ResolveExistingFile(name)); }

bool TextReader::OpenResolved(std::string_view resolved, int64_t knownSize, FileIdentifier* files) {
  Close();
  if (resolved.empty()) return false;
  if (!loaded_ || resolved != path_) {
    // The name asked for (the path, or its last part in its directory's handle) with its
    // NUL, in place for the common short one.
    const FileIdentifier::Place place = files ? files->Locate(resolved) : FileIdentifier::Place{AT_FDCWD, resolved};
    const int directory = place.directory;
    const std::string_view asked = place.name;
    char small[kShortPath];
    std::string large;
    const char* path = small;
    if (asked.size() < sizeof small) {
      std::memcpy(small, asked.data(), asked.size());
      small[asked.size()] = '\0';
    } else {
      large.assign(asked);
      path = large.c_str();
    }
    const int fd = ::openat(directory, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // One read of the size the file has (a byte more, to see its end), more while it grows.
    // A regular file's read returns less than asked for only at its end.
    std::pmr::string text(text_.get_allocator());
    bool regular = knownSize >= 0;
    int64_t size = knownSize;
    if (!regular) {
      struct stat st;
      const bool stated = ::fstat(fd, &st) == 0;
      regular = stated && S_ISREG(st.st_mode);
      size = stated ? static_cast<int64_t>(st.st_size) : 0;
    }
    size_t capacity = 1;
    if (size > 0) capacity += static_cast<size_t>(size);
    size_t used = 0;
    bool failed = false;
    text.reserve(capacity + kPadding);
    for (;;) {
      text.resize(capacity);
      const ssize_t n = ::read(fd, text.data() + used, capacity - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      used += static_cast<size_t>(n);
      if (used < capacity) {
        if (regular) break;
        continue;
      }
      capacity += std::max<size_t>(4096, capacity / 2);
    }
    ::close(fd);
    if (failed) return false;
    text.resize(used);
    // The file ends at its first Ctrl-Z: nothing after it is kept.
    if (const void* z = std::memchr(text.data(), 0x1A, text.size()))
      text.resize(static_cast<size_t>(static_cast<const char*>(z) - text.data()));
    size_ = text.size();
    text.append(kPadding, '\0');
    text_ = std::move(text);
    path_.assign(resolved);
    loaded_ = true;
    ++loads_;
  }
  pos_ = 0;
  open_ = true;
  return true;
}

bool TextReader::OpenText(std::string_view path, std::string_view text) {
  Close();
  if (!loaded_ || path != path_) {
    text_.assign(text.substr(0, std::min(text.size(), text.find('\x1A'))));
    size_ = text_.size();
    text_.append(kPadding, '\0');
    path_.assign(path);
    loaded_ = true;
    ++loads_;
  }
  pos_ = 0;
  open_ = true;
  return true;
}

bool TextReader::ReadLine(std::string_view& line) {
  if (AtEnd()) return false;
  const char* begin = text_.data() + pos_;
  const size_t left = size_ - pos_;
  // The first CR or LF, a block at a time; the padding holds neither.
  size_t length = 0;
  for (;;) {
    const uint32_t ends = BlockMatches<'\n', '\r'>(begin + length);
    if (ends != 0) {
      length += static_cast<size_t>(std::countr_zero(ends));
      break;
    }
    length += kScanBlock;
    if (length >= left) break;
  }
  length = std::min(length, left);
  line = std::string_view(begin, std::min(length, kMaxKeptLine));
  StepOver(length);
  return true;
}

bool TextReader::ReadLine(std::string& line) {
  std::string_view view;
  if (!ReadLine(view)) {
    line.clear();
    return false;
  }
  line.assign(view);
  return true;
}

void TextReader::Rewind() { pos_ = 0; }

void TextReader::Close() {
  open_ = false;
  pos_ = 0;
}

// ---- TextWriter ----

TextWriter::~TextWriter() { Remove(); }

bool TextWriter::Create(std::string_view name) {
  Remove();
  if (!out_.Open(name)) return false;
  file_ = out_.Stream();
  // Text reaches the stream only in large pieces: each goes out in one write, none is
  // split at the stream's own buffer.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (!pending_) pending_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  return true;
}

void TextWriter::Drain() {
  if (pendingSize_ != 0) std::fwrite(pending_.get(), 1, pendingSize_, file_);
  pendingSize_ = 0;
}

void TextWriter::Write(std::string_view text) {
  if (!file_) return;
  if (pendingSize_ + text.size() > kBufferSize) {
    Drain();
    if (text.size() > kBufferSize) {
      std::fwrite(text.data(), 1, text.size(), file_);
      return;
    }
  }
  if (!text.empty()) std::memcpy(pending_.get() + pendingSize_, text.data(), text.size());
  pendingSize_ += text.size();
}

void TextWriter::WriteLine(std::string_view text) {
  if (!file_) return;
  if (pendingSize_ + text.size() + 2 > kBufferSize) {
    Write(text);
    Write("\r\n");
    return;
  }
  char* at = pending_.get() + pendingSize_;
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  at[text.size()] = '\r';
  at[text.size() + 1] = '\n';
  pendingSize_ += text.size() + 2;
}

char* TextWriter::BeginLineAfterDrain(size_t size) {
  if (!file_ || size > kMaxDirectLine) return nullptr;
  Drain();
  return pending_.get();
}

void TextWriter::Flush() {
  if (!file_) return;
  Drain();
  std::fflush(file_);
}

bool TextWriter::Close() {
  if (!file_) return true;
  Drain();
  file_ = nullptr;
  return out_.Commit();
}

void TextWriter::Remove() {
  pendingSize_ = 0;
  file_ = nullptr;
  out_.Discard();
}

// ---- DataFile ----

DataFile::~DataFile() {
  // A created file that was never put in place is not put there now.
  if (out_.IsOpen() && !out_.Published()) {
    out_.Discard();
    file_ = nullptr;
  }
  Close();
}

bool DataFile::Create(std::string_view name, size_t recordSize) {
  Close();
  path_ = NativePath(name);
  recordSize_ = recordSize ? recordSize : 1;
  if (!out_.Open(path_)) return false;
  file_ = out_.Stream();
  position_ = 0;
  return true;
}

bool DataFile::OpenRead(std::string_view name, size_t recordSize) {
  Close();
  path_ = NativePath(name);
  recordSize_ = recordSize ? recordSize : 1;
  if (!IsRegularFile(path_)) return false;
  file_ = std::fopen(path_.c_str(), "rb");
  if (file_) position_ = 0;
  return file_ != nullptr;
}

bool DataFile::CreateTemporary(size_t recordSize) {
  Close();
  path_.clear();
  recordSize_ = recordSize ? recordSize : 1;
  file_ = std::tmpfile();  // unique, anonymous, removed when closed
  if (file_) position_ = 0;
  return file_ != nullptr;
}

bool DataFile::Seek(int64_t record) {
  return SeekByte(record * static_cast<int64_t>(recordSize_));
}

bool DataFile::SeekByte(int64_t offset) {
  if (!file_) return false;
  // Blocks are mostly written one after another: a seek to where the stream already is
  // would only flush its buffer. Read and Write seek for real when the direction changes.
  if (offset == position_) return true;
  last_ = Operation::None;
  position_ = std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 ? offset : -1;
  return position_ >= 0;
}

bool DataFile::Reposition(Operation next) {
  if (last_ != Operation::None && last_ != next) {
    if (position_ < 0 || std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0) {
      position_ = -1;
      return false;
    }
  }
  last_ = next;
  return true;
}

int64_t DataFile::SizeInBytes() {
  if (!file_) return 0;
  long here = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  long size = std::ftell(file_);
  std::fseek(file_, here, SEEK_SET);
  last_ = Operation::None;
  position_ = here;
  return size < 0 ? 0 : size;
}

int64_t DataFile::SizeInRecords() { return SizeInBytes() / static_cast<int64_t>(recordSize_); }

bool DataFile::Read(void* data, size_t bytes) {
  if (!file_ || !Reposition(Operation::Read)) return false;
  size_t n = std::fread(data, 1, bytes, file_);
  position_ = n == bytes ? position_ + static_cast<int64_t>(n) : -1;
  return n == bytes;
}

bool DataFile::Write(const void* data, size_t bytes) {
  if (!file_ || !Reposition(Operation::Write)) return false;
  size_t n = std::fwrite(data, 1, bytes, file_);
  position_ = n == bytes ? position_ + static_cast<int64_t>(n) : -1;
  if (n != bytes) writeFailed_ = true;
  return n == bytes;
}

bool DataFile::Publish() {
  if (!out_.IsOpen()) return !writeFailed_;
  if (writeFailed_) out_.MarkFailed();
  if (out_.Publish()) return true;
  file_ = nullptr;  // discarded with the temporary file
  writeFailed_ = true;
  return false;
}

bool DataFile::Close() {
  bool ok = !writeFailed_;
  if (out_.IsOpen() || out_.Published()) {
    ok = Publish() && ok;
    out_.Close();
  } else if (file_) {
    ok = !std::ferror(file_) && ok;
    ok = std::fclose(file_) == 0 && ok;
  }
  file_ = nullptr;
  position_ = -1;
  last_ = Operation::None;
  writeFailed_ = false;
  return ok;
}

void DataFile::Erase() {
  // Only what this run put under the name goes, and only while it is its regular file.
  out_.Remove();
  file_ = nullptr;
  Close();
}

// ---- Clock and directories ----

StartTime CaptureStartTime() {
  StartTime t;
  std::time_t now = std::time(nullptr);
  bool utc = false;
  if (const char* env = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(env, &end, 10);
    if (*env && end && *end == '\0' && errno == 0 && v >= 0) {
      now = static_cast<std::time_t>(v);
      utc = true;
    }
  }
  std::tm tm{};
  if (utc)
    ::gmtime_r(&now, &tm);
  else
    ::localtime_r(&now, &tm);
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.epochSeconds = static_cast<int64_t>(now);
  t.fromEnvironment = utc;
  return t;
}

std::string_view MonthAbbreviation(int month) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? kMonths[month - 1] : std::string_view("Jan");
}

std::string CurrentDirectoryPath() {
  std::vector<char> buf(4096);
  if (!::getcwd(buf.data(), buf.size())) return "./";
  std::string dir(buf.data());
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string AbsolutePath(std::string_view name) {
  const std::string path = NativePath(name);
  return AbsolutePathIn(path, path.empty() || path.front() != '/' ? CurrentDirectoryPath() : std::string());
}

bool IsPlainPath(std::string_view path, bool leadingSlash, bool trailingSlash) {
  if (path.empty()) return false;
  size_t i = 0;
  if (leadingSlash) {
    if (path[0] != '/') return false;
    i = 1;
  }
  size_t component = i;  // where the current component starts
  for (; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\') return false;
    if (c != '/') continue;
    if (i == component || (i == component + 1 && path[component] == '.')) return false;
    component = i + 1;
  }
  if (component == path.size()) return trailingSlash && path.size() > (leadingSlash ? 1u : 0u);
  if (trailingSlash) return false;
  return !(path.size() == component + 1 && path[component] == '.');
}

std::string AbsolutePathIn(std::string_view name, std::string_view currentDirectory) {
  // A plain absolute name, or a plain relative one against a plain directory, comes out as
  // it is (joined to the directory): the usual include path, composed without the walk below.
  if (!name.empty() && name.front() == '/') {
    if (IsPlainPath(name, true, false)) return std::string(name);
  } else if (IsPlainPath(name, false, false) && IsPlainPath(currentDirectory, true, true)) {
    std::string out;
    out.reserve(currentDirectory.size() + name.size());
    out.append(currentDirectory);
    out.append(name);
    return out;
  }
  // One pass over the current directory (a relative name only) followed by the name, as if
  // they were one text: a '\\' of the name separates as '/' does, one of the directory does
  // not. Each component not empty and not "." goes out after a '/'.
  const bool relative = name.empty() || (name.front() != '/' && name.front() != '\\');
  std::string out;
  out.reserve((relative ? currentDirectory.size() : 0) + name.size() + 2);
  size_t component = std::string::npos;  // where the component being copied starts in out
  const auto take = [&](char c, bool separator) {
    if (!separator) {
      if (component == std::string::npos) {
        out += '/';
        component = out.size();
      }
      out += c;
      return;
    }
    if (component != std::string::npos && out.size() == component + 1 && out.back() == '.')
      out.resize(component - 1);
    component = std::string::npos;
  };
  if (relative)
    for (const char c : currentDirectory) take(c, c == '/');
  for (const char c : name) take(c, c == '/' || c == '\\');
  take('/', true);
  const bool endsInSeparator = name.empty() ? !currentDirectory.empty() && currentDirectory.back() == '/'
                                            : name.back() == '/' || name.back() == '\\';
  if (out.empty() || endsInSeparator) out += '/';
  return out;
}

namespace {

// Whether `path` is absolute and each component after its '/' is neither empty nor "." nor
// "..", nor holds a '\\' (the root alone is such a path).
bool IsPlainAbsolute(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\\') != std::string_view::npos) return false;
  if (path.size() == 1) return true;
  for (size_t start = 1;;) {
    const size_t end = std::min(path.find('/', start), path.size());
    const size_t length = end - start;
    if (length == 0 || (length <= 2 && path[start] == '.' && (length == 1 || path[start + 1] == '.'))) return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

}  // namespace

std::string RelativePath(std::string_view path, std::string_view directory) {
  // Two plain absolute paths (the usual source name and debug file directory): the
  // components they share dropped, a ".." for each one left of the directory, then the
  // rest of the path; the same text as the general way below, without its walks.
  if (directory.size() > 1 && directory.back() == '/') directory.remove_suffix(1);
  if (IsPlainAbsolute(path) && IsPlainAbsolute(directory)) {
    size_t p = 1, d = 1;  // the starts of the components compared next
    if (directory.size() == 1) d = 2;  // the root: none
    while (p < path.size() && d < directory.size()) {
      const size_t pe = std::min(path.find('/', p), path.size());
      const size_t de = std::min(directory.find('/', d), directory.size());
      if (path.substr(p, pe - p) != directory.substr(d, de - d)) break;
      p = pe + 1;
      d = de + 1;
    }
    std::string out;
    for (; d < directory.size(); d = std::min(directory.find('/', d), directory.size()) + 1)
      out += out.empty() ? ".." : "/..";
    if (p < path.size()) {
      if (!out.empty()) out += '/';
      out.append(path.substr(p));
    }
    return out.empty() ? std::string(".") : out;
  }
  std::string base = AbsolutePath(directory);
  if (base.size() > 1 && base.back() == '/') base.pop_back();  // no empty last component
  std::filesystem::path relative = std::filesystem::path(AbsolutePath(path)).lexically_relative(base);
  return relative.empty() ? AbsolutePath(path) : relative.generic_string();
}

std::string ProgramDirectory() {
  std::vector<char> buf(4096);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return CurrentDirectoryPath();
  std::string path(buf.data(), static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? CurrentDirectoryPath() : path.substr(0, slash + 1);
}

}  // namespace korax
