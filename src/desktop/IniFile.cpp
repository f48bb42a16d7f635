// The INI file format and the safe replacement of a file.
#include "desktop/IniFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace korax::desktop {

namespace {

// Holds an INI file as its raw lines and edits those in place: Parse splits the text, Get and Set
// scan the lines for a section and key, and Text joins them again. Nothing is indexed, so a lookup
// starts from the first line and lines it does not match keep their content. ReadWholeFile and
// ReplaceFile move the bytes from and to the disk and hand back errno values.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The name of a "[Name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the bracket is ignored: in "[ Main ] x" close is 7, the six characters after '['
  // are taken and trimmed to "Main".
  return Trim(line.substr(1, close - 1));
}

// The key of a "Key=Value" line (comments and other lines have none).
std::optional<std::string_view> KeyName(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
  // The first '=' ends the key, so "a=b=c" has key "a" and Get returns "b=c".
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

// A value as it is written: line ends and NULs become blanks, and a value that reading
// would change (blanks at an end, enclosing quotes) is enclosed in quotes.
std::string EncodeValue(std::string_view value) {
  std::string v(value);
  // A line end left in a value would make Parse see a second line. This runs before the quote
  // test, so a value ending in a line end is quoted for its new blank.
  for (char& c : v)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  bool quote = !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()));
  // Get strips only one outer pair, so 'a' is written as "'a'" and comes back with its own quotes.
  // Inner quotes need no escape.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) quote = true;
  return quote ? "\"" + v + "\"" : v;
}

// The line range [first, end) of the first section of this name; first is the header.
struct SectionRange {
  size_t first, end;
};

std::optional<SectionRange> FindSection(const std::vector<std::string>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::optional<std::string_view> name = SectionName(lines[i]);
    if (!name || !SameNoCase(*name, section)) continue;
    // The section ends at the next header of any name; a later section of the same name is never
    // reached.
    size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end])) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

TIniFile TIniFile::Parse(std::string_view text) {
  TIniFile ini;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    // Without a line feed lf is npos and the rest is taken. Text that ends in a line feed gives no
    // extra empty line: "a\r\n" is one line.
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ini.lines_.emplace_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return ini;
}

std::optional<std::string> TIniFile::Get(std::string_view section, std::string_view key) const {
  std::optional<SectionRange> range = FindSection(lines_, section);
  if (!range) return std::nullopt;
  for (size_t i = range->first + 1; i < range->end; ++i) {
    std::optional<std::string_view> name = KeyName(lines_[i]);
    if (!name || !SameNoCase(*name, key)) continue;
    // KeyName has matched, so the '=' is there, and it is the same one that ended the key.
    std::string_view value = Trim(std::string_view(lines_[i]).substr(lines_[i].find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return std::nullopt;
}

void TIniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Only the value is encoded. A key holding '=' or starting with ';' or '[' would not be found
  // again by KeyName.
  std::string line = std::string(key) + "=" + EncodeValue(value);
  std::optional<SectionRange> range = FindSection(lines_, section);
  if (!range) {
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
    return;
  }
  for (size_t i = range->first + 1; i < range->end; ++i) {
    std::optional<std::string_view> name = KeyName(lines_[i]);
    if (name && SameNoCase(*name, key)) {
      lines_[i] = std::move(line);
      return;
    }
  }
  // After the last line of the section that is not blank, so that the blank line that
  // parts it from the next section stays.
  size_t at = range->end;
  while (at > range->first + 1 && Trim(lines_[at - 1]).empty()) --at;
  // With the header at 0, a key at 1, a blank at 2 and the next header at 3, at drops from 3 to 2.
  // It never passes the line after the header.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

std::string TIniFile::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

TFileStatus ReadWholeFile(const std::string& path, std::string& text) {
  text.clear();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return {errno};
  struct stat st;
  if (::fstat(::fileno(file.get()), &st) != 0) return {errno};
  // Opening a directory for reading can succeed, so it is told apart here.
  if (S_ISDIR(st.st_mode)) return {EISDIR};
  if (st.st_size > static_cast<off_t>(kMaxIniFileSize)) return {0, true};
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    text.append(buffer, n);
    if (text.size() > kMaxIniFileSize) {  // it grew while being read
      text.clear();
      return {0, true};
    }
  }
  // fread returns 0 at the end and on failure alike; partial text is dropped, so a caller cannot
  // write it back.
  if (std::ferror(file.get())) {
    text.clear();
    return {EIO};
  }
  return {};
}

TFileStatus ReplaceFile(const std::string& path, std::string_view text) {
  std::string target = path;
  struct stat st;
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    // Renaming over the link would replace the link itself. realpath allocates the result, hence
    // free; a dangling link fails here.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return {errno};
    target = real.get();
    exists = ::stat(target.c_str(), &st) == 0;
  }
  if (exists && S_ISDIR(st.st_mode)) return {EISDIR};

  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // For "/a/b.ini" this is "/a/.b.ini.XXXXXX". It must share the target's directory because rename
  // cannot cross file systems.
  std::string temp = (slash == std::string::npos ? std::string() : dir) + "." + name + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return {errno};

  // The error comes in by value, before close and unlink can change errno. Use it only while fd is
  // open.
  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return TFileStatus{error};
  };
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  mode_t mode = 0644;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is put back at once. With 022 the mode
    // becomes 0644; mkstemp made the file 0600.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return fail(errno);
  // Flushed before the rename, so that after a crash the name does not lead to unwritten data.
  if (::fsync(fd) != 0) return fail(errno);
  // close can report a late write error. The descriptor must not be closed twice, so fail is not
  // used from here on.
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    return {error};
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    return {error};
  }
  return {};
}

}  // namespace korax::desktop
