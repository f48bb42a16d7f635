// libFuzzer target: assembles each input as a main source once for every core, in a private
// temporary directory that holds the run's outputs and is emptied after every input. A
// statement budget stands in for the user's Cancel, so that sources that ask for endless
// work (macros expanding exponentially, nested loops) end as a cancelled run would.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "KoraxRun.h"

namespace {

// One selection of each core: 12-bit, 14-bit, both 16-bit variants, the enhanced core with
// and without its extended instruction set, and the two data memories.
constexpr std::string_view kCoreSwitches[] = {"/pKX12",  "/pKX14",          "/pK16201",  "/pKX16",
                                              "/pKX16E", "/pKX16E /y+",     "/pMEMDEV8", "/pMEMDEV16"};

// Statements one run may process before it is cancelled.
constexpr int kStatementBudget = 20000;

class FuzzFrontEnd final : public korax::SilentFrontEnd {
 public:
  bool PumpMessages() override { return ++statements_ > kStatementBudget; }

 private:
  int statements_ = 0;
};

// The harness's own directory: made once, removed when the process ends.
struct WorkDirectory {
  std::filesystem::path path;
  std::string source;  // the main source; the outputs are named after it, beside it
  WorkDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korax-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("korax fuzz: mkdtemp");
      std::abort();
    }
    path = pattern;
    source = (path / "f.asm").string();
  }
  ~WorkDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  void Empty() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path, ec)) std::filesystem::remove_all(e.path(), ec);
  }
};

WorkDirectory& Work() {
  static WorkDirectory work;  // the harness's only state: where it assembles
  return work;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Work();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const WorkDirectory& work = Work();
  for (std::string_view core : kCoreSwitches) {
    {
      std::ofstream source(work.source, std::ios::binary | std::ios::trunc);
      source.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FuzzFrontEnd ui;
    // Quoted: an absolute path would otherwise read as a switch.
    const std::string commandLine = "korax \"" + work.source + "\" /q /x /m " + std::string(core);
    korax::RunAssembly(ui, commandLine, "");
    work.Empty();
  }
  return 0;
}
