// The code image of a run and its symbolic debug file: what pass 2 stores, the records
// the debug file keeps beside the code, and the file's lifecycle.
#include "output/CodFile.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "Assembly.h"
#include "formats/HexWriter.h"
#include "output/CodStore.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/OpenFiles.h"
#include "primitives/RunOutputs.h"
#include "primitives/SourceFiles.h"
#include "primitives/ToolBox.h"
#include "symbols/Symbols.h"

namespace korax {

namespace {

// Substitutions and macros are names of the source text, not of the program: the debug
// file's symbol records leave them out.
bool InSymbolRecords(const TSymbol& s) {
  return s.Kind != skDefineWithParams && s.Kind != skMacro && s.Kind != skDefine;
}

}  // namespace

// ---- Lifecycle ----

void OpenCodeImage(Assembly& a, std::string_view name) {
  CodState& c = a.cod;
  c.FileName = std::string(name);
  c.Inputs.Date = Cut(TodayStamp(a.startTime), 7);
  c.Inputs.Time = static_cast<uint16_t>(TimeOfDayNumber(a.startTime));
  c.Inputs.Version = std::string(kVersionString).append(19 - kVersionString.size(), ' ');
  // Object mode writes no debug file: its image stays in memory, so a directory that takes
  // no debug file is no reason to fail.
  if (a.options.ObjectMode) return;
  c.Created = OpenOutputFile(a, c.file, name, "code file");
  if (!c.Created) ReportOpenFailure(a, name, "code file");
  // The writer hands the file large pieces of whole blocks: each goes out in one write.
  if (c.Created) std::setvbuf(c.file.Stream(), nullptr, _IONBF, 0);
}

namespace {

// The directory of the debug file made absolute: the one a stored relative name starts from.
std::string DebugFileDirectory(const Assembly& a) {
  std::string dir, base, ext;
  SplitPath(a.cod.FileName, dir, base, ext);
  return AbsolutePath(dir.empty() ? std::string_view(".") : std::string_view(dir));
}

// CodStoredName with the debug file's directory worked out (once for all the names) by `directory`.
template <typename Directory>
std::string StoredName(Assembly& a, std::string_view name, Directory&& directory) {
  if (name.size() <= kCodMaxName) return std::string(name);
  // Too long for its slot: relative to the debug file's directory, which is where a
  // debugger that opens the file starts from.
  std::string relative = RelativePath(name, directory());
  if (relative.size() <= kCodMaxName) return relative;
  if (!a.options.ObjectMode) ReportError(a, TError::e173SourcePathTooLong, name);
  std::string dir, base, ext;
  SplitPath(name, dir, base, ext);
  return Cut(name.substr(std::min(dir.size(), name.size())), kCodMaxName);
}

}  // namespace

std::string CodStoredName(Assembly& a, std::string_view name) {
  return StoredName(a, name, [&a] { return DebugFileDirectory(a); });
}

void SetCodSourceName(Assembly& a, std::string_view name) {
  a.cod.Inputs.SourceName = CodStoredName(a, name);
}

void SetCodProcessor(Assembly& a, std::string_view name) {
  // --cod-processor names the part as a debugger knows it, whatever the source selects.
  if (!a.options.CodProcessorName.empty()) name = a.options.CodProcessorName;
  a.cod.Inputs.Processor = Cut(name, kCodMaxProcessor);
}

void CreateLineInfoFile(Assembly& a) { a.cod.Inputs.Lines.clear(); }

void RecordListingLine(Assembly& a) {
  if (!a.FirstPass) RecordListingLine(a.cod.Inputs, a.cursor);
}

void WriteDebugMessage(Assembly& a, char command, std::string_view text) {
  if (a.FirstPass || a.options.NoOutputs) return;
  // The address is the location counter halved.
  const uint16_t address = static_cast<uint16_t>(static_cast<uint32_t>(a.target.LocationCounter) / 2);
  a.cod.Inputs.DebugMessages.push_back(
      {address, command, std::string(text.substr(0, std::min<size_t>(text.size(), kMaxText)))});
}

// ---- Storing code ----

namespace {

// The address checks of StoreCodeWord, with their diagnostics; false when the word is not
// stored. Error 117 moves the location counter back to 0.
bool CheckCodeWord(Assembly& a, int64_t lc) {
  const int64_t checked = a.target.AddressesPerWord == 1 ? lc / 2 : lc;
  const DeviceState& dev = a.device;

  // Only a __MAXROM limit or a __BADROM range can make the checks warn.
  if (!a.options.ObjectMode && (a.maps.MaxRomLimit != -1 || !a.maps.BadRom.empty())) {
    if (a.target.AddressesPerWord != 1 && lc <= dev.MaxRomAddress) {
      CheckRomAddress(a, static_cast<int32_t>(lc));
      CheckRomAddress(a, static_cast<int32_t>(lc + 1));
    } else if (a.target.AddressesPerWord == 1 && checked <= dev.MaxRomAddress) {
      CheckRomAddress(a, static_cast<int32_t>(checked));
    }
  }

  bool inEeprom = dev.EepromLast > 0 && dev.EepromBase <= checked &&
                  checked <= int64_t{dev.EepromBase} + dev.EepromLast;
  if (checked > dev.MaxRomAddress && !inEeprom && !a.cod.ConfigWordWrite) ReportWarning(a, TWarning::w220AddressBeyondRange);

  // Every hex format reaches the first 64 KB.
  if (!a.options.ObjectMode && lc >= 0x10000) {
    if (!HexFormatReaches(static_cast<THexFormat>(a.hex.HexFormat), static_cast<uint32_t>(lc))) {
      ReportError(a, TError::e133NeedsInhx32);
      return false;
    }
  }

  if (lc >= 0x20000 && !a.cod.ConfigWordWrite && a.target.CurrentCore != cfCore16Enhanced) {
    ReportError(a, TError::e117AddressWrapped);
    a.target.LocationCounter = 0;
  }
  return true;
}

// One byte into the code image at the location counter: the debug file's layout is told
// of it (errors 119 and 102) and a byte already there is reported (error 118).
inline void StoreImageByte(Assembly& a, uint8_t value) {
  CodState& c = a.cod;
  const uint32_t lc = static_cast<uint32_t>(a.target.LocationCounter);
  a.cursor.ListLineFlags &= static_cast<uint8_t>(~kLineNoCode);
  const uint8_t note = c.Layout.Note(c.Image, lc);
  if (note != TCodLayout::kNoteNone) ReportLayoutNote(a, note);
  if (c.Image.Store(lc, value)) {
    // The detail names the address as the user writes it: bytes on the enhanced core,
    // words elsewhere.
    const uint32_t shown = a.target.CurrentCore == cfCore16Enhanced ? lc : lc / 2;
    ReportError(a, TError::e118Overwriting, WordToHex(static_cast<int32_t>(shown & 0xFFFF)));
  }
}

void StepLocationCounter(Assembly& a) {
  a.target.LocationCounter = static_cast<int32_t>(static_cast<uint32_t>(a.target.LocationCounter) + 1u);
}

// StoreCodeWord for a word that passed the address checks: into the section (object mode)
// or the code image byte by byte, the location counter moving on with each byte.
void StoreWordBytes(Assembly& a, uint8_t first, uint8_t second) {
  const bool memory8 = a.target.CurrentCore == cfMemory8;
  if (a.options.ObjectMode) {
    // Object mode keeps its code in the current section of the object file, with one line
    // number per word; the location counter advances alike.
    AppendSectionWord(a, first, second, !memory8);
    StepLocationCounter(a);
    if (memory8) return;
  } else {
    StoreImageByte(a, first);
    StepLocationCounter(a);
    if (memory8) return;
    StoreImageByte(a, second);
  }
  StepLocationCounter(a);
}

// StoreCodeWord for a word that some address check may concern.
void StoreCheckedWord(Assembly& a, int64_t lc, uint8_t first, uint8_t second) {
  if (!CheckCodeWord(a, lc)) return;
  if (a.FirstPass)
    a.target.LocationCounter = static_cast<int32_t>(static_cast<uint32_t>(a.target.LocationCounter) +
                                                    (a.target.CurrentCore == cfMemory8 ? 1u : 2u));
  else
    StoreWordBytes(a, first, second);
}

}  // namespace

void ReportLayoutNote(Assembly& a, uint8_t note) {
  if (note & TCodLayout::kNoteRangesDropped) ReportError(a, TError::e119CodeTooFragmented);
  if (note & TCodLayout::kNoteSegmentWithoutDirectory) ReportError(a, TError::e102OutOfMemory);
}

void StoreCodeWord(Assembly& a, uint16_t value) {
  if (StoreQuietCodeWord(a, value)) return;
  uint8_t first, second;
  CodeWordBytes(a, value, first, second);
  // The location counter is a byte address in a 32-bit space: an ORG near its top gives a
  // large address, never a negative one that would slip past the range checks.
  const uint32_t at = static_cast<uint32_t>(a.target.LocationCounter);
  if (!WordChecksQuiet(a, at)) {
    StoreCheckedWord(a, at, first, second);
    return;
  }
  if (a.FirstPass) {
    a.target.LocationCounter = static_cast<int32_t>(at + (a.target.CurrentCore == cfMemory8 ? 1u : 2u));
    return;
  }
  StoreWordBytes(a, first, second);
}

void StoreCodeByte(Assembly& a, uint8_t value) { StoreImageByte(a, value); }

void FinishCodeImage(Assembly& a) {
  if (a.cod.Layout.Finish(a.cod.Image) & TCodLayout::kNoteRangesDropped) ReportError(a, TError::e119CodeTooFragmented);
}

void MarkExtendedMode(Assembly& a) {
  if (a.target.ExtendedMode == 1) a.cod.Inputs.Extended = true;
}

void CollectCodRecords(Assembly& a) {
  TCodInputs& in = a.cod.Inputs;
  // The symbol table is still there when the file is written: it is read then, not copied.
  in.SymbolBatches = [&a](size_t& position, TCodSymbolView* out, size_t room) {
    const std::vector<TSymbol*>& ordered = SymbolsInOrder(a);
    size_t filled = 0, i = position;
    for (; i < ordered.size() && filled < room; ++i) {
      const TSymbol& s = *ordered[i];
      if (InSymbolRecords(s)) out[filled++] = {s.Name, s.Kind, s.Value};
    }
    position = i;
    return filled;
  };
  in.SourceNames.clear();
  size_t files = 0;
  for (TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next) ++files;
  in.SourceNames.reserve(files);
  std::optional<std::string> directory;  // asked for once, at the first name too long for its slot
  const auto debugDirectory = [&]() -> const std::string& {
    if (!directory) directory = DebugFileDirectory(a);
    return *directory;
  };
  for (TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next)
    in.SourceNames.push_back({static_cast<int32_t>(f->FileNumber), StoredName(a, f->Name, debugDirectory)});
}

void CloseCodeImage(Assembly& a) {
  CodState& c = a.cod;
  if (!c.Created) return;
  if (!c.WriteFailed && !MayReplaceWithOutput(a, c.FileName)) {
    c.WriteFailed = true;  // no hex file either
    DeleteCodeImage(a);
    return;
  }
  if (!c.Layout.Finished()) c.Layout.Finish(c.Image);
  // A debug file that could not be written in full makes no hex file either.
  const bool written = !c.WriteFailed && WriteCodFile(c.file, c.Image, c.Layout, c.Inputs) == TCodWriteResult::Written;
  if (!written && !c.WriteFailed) {
    c.WriteFailed = true;
    ReportWriteFailure(a, c.FileName, "code file");
  }
  c.file.Close();
  c.Inputs.Lines = {};
  c.Inputs.DebugMessages = {};
  c.Inputs.SymbolBatches = nullptr;
}

void DeleteCodeImage(Assembly& a) {
  // Only this run's own file goes: one not yet put in place leaves no trace, one put in
  // place is removed only while it is still this run's regular file.
  if (a.cod.Created) a.cod.file.Remove();
  a.cod.Created = false;
  a.cod.Inputs.Lines = {};
  a.cod.Inputs.DebugMessages = {};
  a.cod.Inputs.SymbolBatches = nullptr;
}

}  // namespace korax
