// The benchmark runner: generates large sources and times whole assemblies of them in
// process, at a size and at twice that size, so that growth beyond linear shows.
//
//   korax_bench [--lines N] [--runs R] [--seed S] [--words W]
//       times N and 2N lines (best of R runs); at most W program words (default 7000)
//   korax_bench --write FILE [--lines N] [--seed S] [--words W]
//       only writes the source, for timing or profiling the korax program itself
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "Assembly.h"
#include "Generator.h"
#include "driver/Korax.h"

namespace fs = std::filesystem;

namespace {

struct Timing {
  double seconds = 0;
  int32_t result = 0;
  int32_t warnings = 0, messages = 0;
};

// Assembles source.asm of the current directory, with outputs beside it.
Timing AssembleOnce() {
  Timing t;
  korax::Assembly a;
  std::string command = "korax /q source.asm";
  auto start = std::chrono::steady_clock::now();
  t.result = korax::Assemble(a, command, "");
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.warnings = a.diag.WarningCount;
  t.messages = a.diag.MessageCount;
  return t;
}

bool WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out.flush());
}

int Usage() {
  std::fprintf(stderr,
               "usage: korax_bench [--lines N] [--runs R] [--seed S] [--words W]\n"
               "       korax_bench --write FILE [--lines N] [--seed S] [--words W]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  korax::bench::SourceShape shape;
  int runs = 3;
  std::string writeTo;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--lines" && hasValue) shape.lines = std::atoll(argv[++i]);
    else if (arg == "--runs" && hasValue) runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--words" && hasValue) shape.maxWords = std::atoll(argv[++i]);
    else if (arg == "--seed" && hasValue) shape.seed = static_cast<uint32_t>(std::atoll(argv[++i]));
    else if (arg == "--write" && hasValue) writeTo = argv[++i];
    else return Usage();
  }
  if (shape.lines < 100) return Usage();

  if (!writeTo.empty()) {
    if (!WriteFile(writeTo, korax::bench::GenerateSource(shape))) {
      std::fprintf(stderr, "korax_bench: cannot write %s\n", writeTo.c_str());
      return 1;
    }
    return 0;
  }

  std::string pattern = (fs::temp_directory_path() / "korax-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "korax_bench: cannot create a temporary directory\n");
    return 1;
  }
  const fs::path dir = pattern;
  std::error_code ec;
  const fs::path home = fs::current_path(ec);
  fs::current_path(dir, ec);
  if (ec) {
    std::fprintf(stderr, "korax_bench: cannot enter %s\n", dir.c_str());
    return 1;
  }
  int status = 0;
  double previous = 0;
  std::printf("%10s %10s %12s %8s\n", "lines", "seconds", "lines/s", "growth");
  for (int step = 0; step < 2; ++step) {
    korax::bench::SourceShape s = shape;
    s.lines = shape.lines << step;
    if (!WriteFile(dir / "source.asm", korax::bench::GenerateSource(s))) {
      std::fprintf(stderr, "korax_bench: cannot write the source\n");
      status = 1;
      break;
    }
    Timing best;
    for (int r = 0; r < runs; ++r) {
      Timing t = AssembleOnce();
      if (r == 0 || t.seconds < best.seconds) best = t;
    }
    if (best.result != 0) {
      std::fprintf(stderr, "korax_bench: the benchmark source assembled with %d errors (see %s)\n",
                   best.result, (dir / "source.ERR").c_str());
      status = 1;
    }
    char growth[16] = "";
    if (step > 0 && previous > 0) std::snprintf(growth, sizeof growth, "%.2f", best.seconds / previous);
    std::printf("%10lld %10.3f %12.0f %8s\n", static_cast<long long>(s.lines), best.seconds,
                best.seconds > 0 ? s.lines / best.seconds : 0.0, growth);
    previous = best.seconds;
  }
  fs::current_path(home, ec);
  if (status == 0) fs::remove_all(dir, ec);
  return status;
}
