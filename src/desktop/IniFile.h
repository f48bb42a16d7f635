// A settings file in the private-profile (INI) format of the legacy program: "[Section]"
// lines, "Key=Value" lines, names compared without regard to case. Lines that are not ours
// are kept as they are, so that other programs' sections in a shared file survive a write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korax::desktop {

// A file larger than this is not taken for a settings file: it is neither read nor replaced.
inline constexpr size_t kMaxIniFileSize = 1 << 20;

class TIniFile {
 public:
  // The value of a key: blanks around it removed and one pair of enclosing quotes too, as
  // the legacy functions read it; nullopt when the section or the key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Replaces the first line of the key in the first such section, or adds the key at the
  // end of the section, or the section at the end of the file.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // The whole file, every line ended with CR LF.
  std::string Text() const;
  // Splits text into lines; LF ends a line and a CR before it is dropped.
  static TIniFile Parse(std::string_view text);

 private:
  std::vector<std::string> lines_;
};

// How reading or writing a file went: 0, or the errno of the failure; tooLarge for a file
// past kMaxIniFileSize.
struct TFileStatus {
  int Error = 0;
  bool TooLarge = false;
  bool Ok() const { return Error == 0 && !TooLarge; }
};

// Reads a whole file. A missing file gives empty text and status ENOENT.
TFileStatus ReadWholeFile(const std::string& path, std::string& text);

// Replaces the file with text: written to a new file in the same directory, flushed to the
// disk, then renamed over the old one, so that the old file stays whole when anything
// fails. A symbolic link is followed, so the file it names is replaced. The file keeps the
// old file's permission bits.
TFileStatus ReplaceFile(const std::string& path, std::string_view text);

}  // namespace korax::desktop
