// libFuzzer target: reads each input as an object file with the object reader and prints
// it with the dump. A file the reader takes must dump; one it refuses must print nothing;
// what the reader returns must agree with the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "base/KoraxRun.h"
#include "formats/ObjRead.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const korax::TObjReadResult read = korax::ReadObject(bytes);
  if (read.Ok) {
    const korax::TObjectImage& o = read.Image;
    Check(o.Sections.size() == o.Header.SectionCount);
    Check(o.SymbolOfEntry.size() == o.Header.SymbolCount);
    uint64_t held = o.StringTable.size();
    for (const korax::TObjSection& s : o.Sections) {
      Check(s.Contents.empty() || s.Contents.size() == s.Size);
      Check(s.Relocations.size() == s.RelocationCount && s.LineNumbers.size() == s.LineNumberCount);
      held += s.Contents.size();
      for (const korax::TObjRelocation& r : s.Relocations) Check(o.SymbolAt(r.Symbol) != nullptr);
    }
    // No table is read twice: what the image holds came from distinct bytes of the file.
    Check(held <= size);
  } else {
    Check(!read.Error.Reason.empty() && read.Error.Offset <= size);
  }
  std::string text, error;
  const bool dumped = korax::DumpObjectBytes(bytes, text, error);
  Check(dumped == read.Ok);
  Check(dumped ? error.empty() : text.empty() && !error.empty());
  return 0;
}
