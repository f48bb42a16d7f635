// Helpers for tests that read real source files: a temporary directory and a two-pass run
// of the line loop over a main file in it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "Assembly.h"
#include "TestSupport.h"
#include "driver/Korax.h"
#include "platform/Paths.h"
#include "source/Reader.h"

namespace korax::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korax-src-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / name).string(); }
  void Write(std::string_view name, std::string_view content) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

 private:
  std::filesystem::path path_;
};

class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCurrentDirectory() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }

 private:
  std::filesystem::path old_;
};

// Pass 1 and pass 2 of the line loop over the main file, without output files.
inline void RunBothPasses(Assembly& a, const std::string& mainFile) {
  a.options.CodFileWanted = false;
  a.options.ListFileWanted = false;
  CreateMainSourceFile(a, mainFile);
  test::StartPass1(a);
  ResetPassState(a);
  RunLineLoop(a);
  if (TSourceFile* main = a.source.SourceFiles[0]) main->TotalLines = main->CurrentLine;
  test::StartPass2(a);
  ResetPassState(a);
  RunLineLoop(a);
}

}  // namespace korax::test
