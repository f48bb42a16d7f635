// The code image of a run and its symbolic debug (.COD) file. Pass 2 stores every emitted
// byte into the image (formats/CodeImage) and tells the debug file's layout of it; the
// listing's memory map and the hex writer read the image; at the end the debug file is
// written from it in one call (formats/CodWriter).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Version.h"
#include "formats/CodWriter.h"
#include "formats/CodeImage.h"
#include "platform/OutputFile.h"
#include "primitives/SourceFiles.h"

namespace korax {

struct Assembly;

struct CodState {
  OutputFile file;  // opened when the run starts, written and put in place at its end
  std::string FileName;
  bool Created = false;      // the file was created by this run (only then is it removed)
  bool WriteFailed = false;  // the debug file could not be written: no hex file is made either

  TCodeImage Image;
  TCodLayout Layout;
  // What the debug file records besides the code; collected during the run.
  TCodInputs Inputs;

  // Set while __CONFIG, __FUSES and __IDLOCS emit: no address-range checks.
  bool ConfigWordWrite = false;
};

// Lifecycle: opened at the start, the layout finished after pass 2 (error 119 possible),
// the records collected while the symbols and sources are still known, then written.
void OpenCodeImage(Assembly& a, std::string_view name);
void SetCodSourceName(Assembly& a, std::string_view name);
// A source name as the debug file stores it: whole when it fits its slot, else relative to
// the debug file's directory; when neither fits, error 173 and the file name alone.
std::string CodStoredName(Assembly& a, std::string_view name);
void SetCodProcessor(Assembly& a, std::string_view name);
void CreateLineInfoFile(Assembly& a);  // pass 2 starts: no line records yet
// The record of a listing line just written, in pass 2: its byte-wide file number and
// 16-bit line number, flags and address.
void RecordListingLine(Assembly& a);
inline void RecordListingLine(TCodInputs& in, const LineCursorState& line) {
  in.Lines.push_back({static_cast<uint8_t>(line.ListFileNumber), line.ListLineFlags,
                      static_cast<uint16_t>(line.ListLineNumber), line.ListLineAddress});
}
void WriteDebugMessage(Assembly& a, char command, std::string_view text);
void StoreCodeWord(Assembly& a, uint16_t value);
void StoreCodeByte(Assembly& a, uint8_t value);
void FinishCodeImage(Assembly& a);
void MarkExtendedMode(Assembly& a);
// The symbols, the source names and the rest of the debug file's records.
void CollectCodRecords(Assembly& a);
void CloseCodeImage(Assembly& a);
void DeleteCodeImage(Assembly& a);

}  // namespace korax
