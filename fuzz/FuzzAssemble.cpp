// libFuzzer target: assembles each input as a main source once for every core, in a private
// temporary directory that holds the run's outputs and is emptied after every input, and
// then again in object mode, reading back the object file the run wrote with the dump: an
// object file the assembler wrote that the dump refuses is a fault, and stops the fuzzer. A
// statement budget stands in for the user's Cancel, so that sources that ask for endless
// work (macros expanding exponentially, nested loops) end as a cancelled run would.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

#include "base/KoraxRun.h"

namespace {

// One selection of each core: 12-bit, 14-bit, both 16-bit variants, the enhanced core with
// and without its extended instruction set, and the two data memories. Every one of them
// also makes object files.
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
  std::string object;  // the object file of an object-mode run
  WorkDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korax-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("korax fuzz: mkdtemp");
      std::abort();
    }
    path = pattern;
    source = (path / "f.asm").string();
    object = (path / "f.O").string();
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

// An object file the run left is whole: the dump reads it back, or the fuzzer stops here.
void DumpObjectFileLeft(const WorkDirectory& work) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(work.object, ec)) return;
  std::string text, error;
  if (!korax::DumpObjectFile(work.object, text, error)) {
    std::fprintf(stderr, "korax fuzz: the dump refuses an object file the assembler wrote: %s\n", error.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Work();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const WorkDirectory& work = Work();
  for (std::string_view core : kCoreSwitches) {
    for (const bool objectMode : {false, true}) {
      {
        std::ofstream source(work.source, std::ios::binary | std::ios::trunc);
        source.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
      }
      FuzzFrontEnd ui;
      // Quoted: an absolute path would otherwise read as a switch.
      std::string commandLine = "korax \"" + work.source + "\" /q /x /m " + std::string(core);
      if (objectMode) commandLine += " /o";
      korax::RunAssembly(ui, commandLine, "");
      if (objectMode) DumpObjectFileLeft(work);
      work.Empty();
    }
  }
  return 0;
}
