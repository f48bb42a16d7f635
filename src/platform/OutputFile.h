// Output files that appear under their names only when complete, and the identity of a
// file name, by which outputs and inputs of a run are told apart.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace korax {

// An output file written under a unique temporary name in its destination's directory and
// renamed over the destination only when complete. Until then a file of the destination's
// name keeps its content; a file that fails (a full disk, an I/O error) or is discarded
// leaves nothing behind. Two writers of one name leave one writer's whole file.
//
// The temporary file gets the permissions a newly created output would get (0666 less the
// umask), or those of the file it replaces. A destination that is a symbolic link replaces
// the file the link points to. A destination that exists and is no regular file (a device
// such as /dev/null, a pipe) cannot be replaced: it is written in place.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // discards a file that was not committed

  // Creates the temporary file, open for writing and reading; false when it cannot be
  // created or the destination is a directory.
  bool Open(std::string_view destination);
  bool IsOpen() const { return file_ != nullptr; }
  std::FILE* Stream() const { return file_; }
  // A write the caller saw fail: the file is then never committed.
  void MarkFailed() { failed_ = true; }

  // Flushes the file and renames it into place; the stream stays open for reading until
  // Close. False when a write failed or the rename did: the temporary file is then removed
  // and the destination is as it was.
  bool Publish();
  // Publish, then close.
  bool Commit();
  // Closes a published file, or discards one that was not.
  void Close();
  // Closes and removes the temporary file; the destination is as it was.
  void Discard();
  // Takes back what this file put under its name: before Publish, as Discard; after it,
  // the published file is removed while it is still the regular file this object wrote.
  // A device or a pipe written in place, and the target of a symbolic link, are never
  // removed, nor is a file that another program has put under the name meanwhile.
  void Remove();

  bool Published() const { return published_; }
  // The name that is (or will be) replaced: the destination with a symbolic link resolved.
  const std::string& Destination() const { return destination_; }
  // The temporary file's name; empty when the destination is written in place.
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  bool FlushAndCheck();
  std::FILE* file_ = nullptr;
  std::string destination_;
  std::string temporary_;
  bool failed_ = false;
  bool published_ = false;
  bool viaLink_ = false;  // the destination was reached through a symbolic link
  // The published file's identity, when it replaced the destination (not written in place).
  bool replaced_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// What a file name denotes: the absolute path it resolves to, every symbolic link followed,
// and for an existing file its device and inode. Two names are one file when their paths
// agree, or when they are hard links of one file (one inode with several links). A file of
// a single link is told by its path alone, so that another run that replaces files (and
// frees inode numbers for reuse) meanwhile cannot make two names look alike.
struct FileIdentity {
  bool Exists = false;
  bool Regular = false;  // an existing regular file
  dev_t Device = 0;
  ino_t Inode = 0;
  nlink_t Links = 0;
  int64_t Size = -1;     // a regular file's size when it was identified: a hint for reading it
  std::string Path;      // absolute, links resolved where they exist
};
FileIdentity IdentifyFile(std::string_view name);
bool SameFile(const FileIdentity& x, const FileIdentity& y);

// Removes an existing regular file; a link, a device or a missing name is left alone
// (a stale output of an earlier run, which this run's output would have replaced).
void RemoveRegularFile(std::string_view name);

}  // namespace korax
