// POSIX implementation of complete-or-nothing output files and of file identities.
#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "platform/Platform.h"

namespace korax {

namespace {

// Attempts at a fresh temporary name before giving up; a clash is all but impossible.
constexpr int kNameAttempts = 64;
// File names longer than this get a short temporary name, so that it stays within the
// limit of one path component.
constexpr size_t kLongestKeptName = 200;

std::string DirectoryPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Eight letters and digits that no other run is likely to pick.
std::string UniqueSuffix(unsigned attempt) {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    // No entropy at hand: the process, the clock and the attempt still differ per call.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    bits = static_cast<uint64_t>(now) * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(::getpid()) << 32) ^ attempt;
  }
  std::string s;
  for (int i = 0; i < 8; ++i) {
    s += kAlphabet[bits % 62];
    bits /= 62;
  }
  return s;
}

// The destination of a write to `path`: the file a symbolic link points to, the name
// itself otherwise.
std::string FollowLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(std::string_view destination) {
  Discard();
  failed_ = false;
  published_ = false;
  replaced_ = false;
  const std::string named = NativePath(destination);
  destination_ = FollowLink(named);
  viaLink_ = destination_ != named;
  if (destination_.empty()) return false;
  struct stat st;
  const bool exists = ::stat(destination_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return false;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe is written where it is.
    file_ = std::fopen(destination_.c_str(), "w+b");
    return file_ != nullptr;
  }

  const std::string dir = DirectoryPart(destination_);
  const std::string name = destination_.substr(dir.size());
  const std::string stem = "." + (name.size() > kLongestKeptName ? std::string("korax") : name) + ".";
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = dir + stem + UniqueSuffix(attempt);
    // 0666 as any created file, less the umask, as the kernel applies it.
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A replaced file keeps its permissions, as it would when written over.
    if (exists) (void)::fchmod(fd, st.st_mode & 07777);
    file_ = ::fdopen(fd, "w+b");
    if (!file_) {
      ::close(fd);
      ::unlink(candidate.c_str());
      return false;
    }
    temporary_ = std::move(candidate);
    return true;
  }
  return false;
}

bool OutputFile::FlushAndCheck() {
  if (std::fflush(file_) != 0 || std::ferror(file_)) failed_ = true;
  return !failed_;
}

bool OutputFile::Publish() {
  if (published_) return true;
  if (!file_) return false;
  if (!FlushAndCheck()) {
    Discard();
    return false;
  }
  struct stat st;
  const bool known = !temporary_.empty() && ::fstat(::fileno(file_), &st) == 0;
  if (!temporary_.empty() && std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    Discard();
    return false;
  }
  replaced_ = known;
  if (known) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  temporary_.clear();
  published_ = true;
  return true;
}

bool OutputFile::Commit() {
  if (!file_) return published_;
  bool ok = Publish();
  if (file_ && std::fclose(file_) != 0) ok = false;  // nothing is left to fail here once renamed
  file_ = nullptr;
  return ok;
}

void OutputFile::Close() {
  if (!published_) {
    Discard();
    return;
  }
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void OutputFile::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  published_ = false;
}

void OutputFile::Remove() {
  if (!published_) {
    Discard();
    return;
  }
  Close();
  published_ = false;
  if (!replaced_ || viaLink_) return;
  replaced_ = false;
  struct stat st;
  if (::lstat(destination_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device_ &&
      st.st_ino == inode_)
    ::unlink(destination_.c_str());
}

FileIdentity IdentifyFile(std::string_view name) {
  FileIdentity id;
  const std::string path = NativePath(name);
  if (path.empty()) return id;
  char resolved[PATH_MAX];
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    id.Exists = true;
    id.Device = st.st_dev;
    id.Inode = st.st_ino;
    id.Links = st.st_nlink;
    id.Regular = S_ISREG(st.st_mode);
    if (id.Regular) id.Size = static_cast<int64_t>(st.st_size);
    id.Path = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    return id;
  }
  // Not there yet: the resolved directory and the file name.
  const std::string dir = DirectoryPart(path);
  const std::string file = path.substr(dir.size());
  const std::string dirName = dir.empty() ? std::string(".") : dir;
  if (::realpath(dirName.c_str(), resolved)) {
    id.Path = resolved;
    if (id.Path.back() != '/') id.Path += '/';
    id.Path += file;
  } else {
    id.Path = path[0] == '/' ? path : CurrentDirectoryPath() + path;
  }
  return id;
}

bool SameFile(const FileIdentity& x, const FileIdentity& y) {
  if (!x.Path.empty() && x.Path == y.Path) return true;
  return x.Exists && y.Exists && x.Links > 1 && y.Links > 1 && x.Device == y.Device && x.Inode == y.Inode;
}

void RemoveRegularFile(std::string_view name) {
  const std::string path = NativePath(name);
  struct stat st;
  if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

}  // namespace korax
