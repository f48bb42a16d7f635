// The object file writer and the section model: sections opened, resumed and closed in
// the order pass 1 met them, symbol entries written in pass 1, contents, relocations and
// line numbers collected in pass 2, and the file put together when the run is over.
#include "primitives/ObjFile.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "Assembly.h"
#include "platform/OutputFile.h"
#include "primitives/Diagnostics.h"
#include "primitives/OpenFiles.h"
#include "primitives/RunOutputs.h"
#include "primitives/SourceFiles.h"
#include "primitives/ToolBox.h"

namespace korax {

namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

constexpr std::string_view kObjectFileDescription = "object file";

// The location counter holds the address itself on the enhanced core and the memory devices,
// twice the word address on the word-addressed cores.
bool CounterIsAddress(const Assembly& a) { return a.target.AddressesPerWord != 1; }

// The location counter as an address of the core: words on the word-addressed cores.
uint32_t CoreAddress(const Assembly& a) {
  const uint32_t lc = static_cast<uint32_t>(a.target.LocationCounter);
  return a.target.AddressesPerWord == 1 ? lc / 2 : lc;
}

void AppendString(Assembly& a, std::string_view text) {
  ObjectState& o = a.obj;
  if (o.PartsOpen) {
    uint8_t* at = o.Strings.Pending.extend(text.size() + 1);
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = 0;
    if (o.Strings.Pending.full()) DrainPart(o, o.Strings);
  }
  o.StringTableSize += static_cast<uint32_t>(text.size()) + 1;
}

// A name field: a name of fewer than 8 characters in place, padded with zero bytes; a
// longer one as 4 zero bytes and its offset in the string table, where it is appended.
std::array<uint8_t, 8> WriteSymbolName(Assembly& a, std::string_view name) {
  std::array<uint8_t, 8> field{};
  if (name.size() < 8) {
    std::copy(name.begin(), name.end(), field.begin());
  } else {
    Put32(&field[4], a.obj.StringTableSize);
    AppendString(a, name);
  }
  return field;
}

// One symbol-table entry (or auxiliary entry) of 18 bytes, appended.
using TSymbolEntry = std::array<uint8_t, kObjSymbolSize>;

TSymbolEntry MakeEntry(const std::array<uint8_t, 8>& name, uint32_t value, int16_t section,
                       uint8_t storageClass, uint8_t auxiliaryCount) {
  TSymbolEntry e{};
  std::copy(name.begin(), name.end(), e.begin());
  Put32(&e[8], value);
  Put16(&e[12], static_cast<uint16_t>(section));
  e[16] = storageClass;
  e[17] = auxiliaryCount;
  return e;
}

[[gnu::always_inline]] inline void AppendToPart(ObjectState& o, TObjectPart& part, const void* data, size_t bytes) {
  part.Pending.append(data, bytes);
  if (part.Pending.full()) DrainPart(o, part);
}

// Overwrites bytes the part already holds, wherever they are: in a block, in the temporary
// file or in the buffer. False when the file lost the write.
bool PatchPart(TObjectPart& part, uint32_t at, const void* data, size_t n) {
  const char* from = static_cast<const char*>(data);
  if (at < part.Kept && part.Spilled) {
    const size_t inFile = std::min<size_t>(n, part.Kept - at);
    if (!part.File.SeekByte(at) || !part.File.Write(from, inFile)) return false;
    at += static_cast<uint32_t>(inFile);
    from += inFile;
    n -= inFile;
  }
  while (n > 0 && at < part.Kept) {
    const size_t i = static_cast<size_t>(std::upper_bound(part.BlockEnds.begin(), part.BlockEnds.end(), at) -
                                         part.BlockEnds.begin());
    const uint32_t start = i == 0 ? 0 : part.BlockEnds[i - 1];
    const size_t piece = std::min<size_t>(n, part.BlockEnds[i] - at);
    std::memcpy(part.Blocks[i].get() + (at - start), from, piece);
    at += static_cast<uint32_t>(piece);
    from += piece;
    n -= piece;
  }
  if (n > 0 && at - part.Kept + n <= part.Pending.size()) std::memcpy(part.Pending.data() + (at - part.Kept), from, n);
  return true;
}

// The part's blocks go to a temporary file, where its later bytes follow them.
void SpillPart(ObjectState& o, TObjectPart& part, std::string_view name) {
  part.Spilled = true;
  if (!part.File.CreateTemporary(1)) {
    o.LostPart = name;
  } else {
    uint32_t start = 0;
    for (size_t i = 0; i < part.Blocks.size(); ++i) {
      part.File.Write(part.Blocks[i].get(), part.BlockEnds[i] - start);
      start = part.BlockEnds[i];
    }
  }
  o.PartBytesInMemory -= part.Kept;
  part.Blocks.clear();
  part.BlockEnds.clear();
}

// The names of the parts, for a temporary file that cannot be created.
std::string_view PartName(const ObjectState& o, const TObjectPart& part) {
  if (&part == &o.Contents) return "section contents";
  if (&part == &o.LineNumbers) return "line numbers";
  if (&part == &o.Relocations) return "relocations";
  if (&part == &o.Strings) return "string table";
  return "symbol table";
}

int32_t AppendEntry(Assembly& a, const TSymbolEntry& e) {
  ObjectState& o = a.obj;
  const int32_t index = static_cast<int32_t>(o.SymbolCount);
  if (o.PartsOpen) AppendToPart(o, o.Symbols, e.data(), e.size());
  ++o.SymbolCount;
  return index;
}

// The auxiliary entry of a section symbol: size and counts.
TSymbolEntry SectionAuxiliary(const TSection& s) {
  TSymbolEntry e{};
  Put32(&e[0], s.Size);
  Put16(&e[4], s.RelocationCount);
  Put16(&e[6], s.LineNumberCount);
  return e;
}

std::array<uint8_t, 8> InlineName(std::string_view name) {
  std::array<uint8_t, 8> field{};
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 8), field.begin());
  return field;
}

// Appends one relocation entry and counts it in the section.
void AppendRelocation(Assembly& a, TSection& s, uint32_t address, int32_t symbolIndex, int16_t offset,
                      uint16_t type) {
  ObjectState& o = a.obj;
  if (o.PartsOpen) {
    uint8_t* r = o.Relocations.Pending.extend(kObjRelocationSize);
    Put32(r, address);
    Put32(r + 4, static_cast<uint32_t>(symbolIndex));
    Put16(r + 8, static_cast<uint16_t>(offset));
    Put16(r + 10, type);
    if (o.Relocations.Pending.full()) DrainPart(o, o.Relocations);
  }
  o.RelocationBytes += kObjRelocationSize;
  ++s.RelocationCount;
}

// A section of pass 2 that should be the record pass 1 made at this point: the same
// flags, and the same name unless both are ORG sections, whose serial numbers run on
// through both passes.
bool SameSection(const TSection& s, std::string_view name, uint32_t flags) {
  constexpr std::string_view kOrgPrefix = ".org_";
  const bool bothOrg = std::string_view(s.Name).starts_with(kOrgPrefix) && name.starts_with(kOrgPrefix);
  return s.Flags == flags && (bothOrg || s.Name == name);
}

// The size of the pieces a spilled part is copied in: large, so that few reads and writes
// move it.
constexpr uint32_t kCopyPieceSize = 1 << 16;

// Writes the part's bytes to out: its blocks or its temporary file, then its buffer.
bool WritePart(TObjectPart& part, DataFile& out, std::unique_ptr<char[]>& piece) {
  if (part.Spilled && part.Kept != 0) {
    if (!part.File.IsOpen() || !part.File.SeekByte(0)) return false;
    if (!piece) piece.reset(new char[kCopyPieceSize]);
    for (uint32_t left = part.Kept; left > 0;) {
      const uint32_t n = std::min<uint32_t>(left, kCopyPieceSize);
      if (!part.File.Read(piece.get(), n) || !out.Write(piece.get(), n)) return false;
      left -= n;
    }
  }
  uint32_t start = 0;
  for (size_t i = 0; i < part.Blocks.size(); ++i) {
    if (!out.Write(part.Blocks[i].get(), part.BlockEnds[i] - start)) return false;
    start = part.BlockEnds[i];
  }
  return part.Pending.empty() || out.Write(part.Pending.data(), part.Pending.size());
}

// Closes the part's temporary file and frees its memory; false when the file lost a write.
bool ClosePart(ObjectState& o, TObjectPart& part) {
  const bool ok = part.File.Close();
  if (!part.Spilled) o.PartBytesInMemory -= part.Kept;
  part.Pending.clear();
  part.Blocks.clear();
  part.BlockEnds.clear();
  part.Kept = 0;
  part.Spilled = false;
  return ok;
}

// Closes every part; false when one lost a write.
bool CloseParts(ObjectState& o) {
  bool ok = true;
  for (TObjectPart* part : {&o.Contents, &o.LineNumbers, &o.Relocations, &o.Strings, &o.Symbols})
    ok = ClosePart(o, *part) && ok;
  o.PartsOpen = false;
  return ok;
}

}  // namespace

void DrainPart(ObjectState& o, TObjectPart& part) {
  const size_t n = part.Pending.size();
  if (n == 0) return;
  if (!part.Spilled && n <= o.PartMemoryBound - std::min(o.PartMemoryBound, o.PartBytesInMemory)) {
    const size_t limit = part.Pending.limit();
    part.Blocks.push_back(part.Pending.Release());
    part.Kept += static_cast<uint32_t>(n);
    part.BlockEnds.push_back(part.Kept);
    o.PartBytesInMemory += n;
    part.Pending.SetLimit(std::min(2 * limit, kMaxPartBlockSize));
    return;
  }
  if (!part.Spilled) SpillPart(o, part, PartName(o, part));
  if (part.File.IsOpen() && part.File.SeekByte(part.Kept)) part.File.Write(part.Pending.data(), n);
  part.Kept += static_cast<uint32_t>(n);
  part.Pending.clear();
}

// ---- Lifecycle ----

void OpenObjectFile(Assembly& a, std::string_view name) {
  ObjectState& o = a.obj;
  o.FileName = std::string(name);
  o.Created = OpenDataFile(a, o.File, name, kObjectFileDescription, 1, true);
  if (!o.Created) {
    ReportOpenFailure(a, name, kObjectFileDescription);
    return;
  }
  o.StringTableSize = 4;
  o.PartsOpen = true;
}

void SetObjectProcessor(Assembly& a, uint32_t typeCode, int programWordWidth, int dataWordWidth,
                        bool generic) {
  ObjectState& o = a.obj;
  if (generic) o.HeaderFlags |= kObjFlagGeneric;
  if (a.target.ExtendedMode == 1) o.HeaderFlags |= kObjFlagExtended;
  o.ProcessorType = typeCode & 0xFFFF;
  o.ProgramWordWidth = static_cast<uint32_t>(programWordWidth);
  o.DataWordWidth = static_cast<uint32_t>(dataWordWidth);
}

void WriteObjectFile(Assembly& a) {
  ObjectState& o = a.obj;
  if (!o.Created) return;
  EndSection(a);
  AddEofSymbol(a);
  // A run with errors deletes the file afterwards; it is not put together.
  if (a.diag.ErrorCount != 0 || a.diag.Failed != 0 || a.Aborted || !o.PartsOpen) return;
  // A part that could not be collected would make a damaged object file.
  if (!o.LostPart.empty()) {
    CloseParts(o);
    ReportOpenFailure(a, o.LostPart, "temporary file");
    return;
  }

  // A symbol's section number is signed 16 bits, the header's section count unsigned.
  if (o.Sections.size() > kObjMaxSections) {
    ShowErrorBox(a, "The object file would hold " + std::to_string(o.Sections.size()) + " sections, more than " +
                        std::to_string(kObjMaxSections) + ".");
    a.diag.Failed = 1;
    return;
  }
  for (const TSection& s : o.Sections) {
    if (s.RelocationCount > kObjMaxRelocations || s.LineNumberCount > kObjMaxLineNumbers) {
      ShowErrorBox(a, "Section \"" + s.Name + "\" has more than 65535 relocations or line numbers.");
      a.diag.Failed = 1;
      return;
    }
  }

  const uint32_t sections = static_cast<uint32_t>(o.Sections.size());
  const uint32_t p0 = kObjFileHeaderSize + kObjOptionalHeaderSize + kObjSectionHeaderSize * sections;
  const uint32_t p1 = p0 + o.ContentsBytes;
  const uint32_t p2 = p1 + o.RelocationBytes;
  const uint32_t symbolTable = p2 + o.LineNumberBytes;
  if (a.target.ExtendedMode == 1 && a.device.GenericEnhanced) o.ProcessorType = kGenericExtendedTypeCode;

  std::vector<uint8_t> head(p0, 0);
  Put16(&head[0], kObjFileMagic);
  Put16(&head[2], sections);
  Put32(&head[4], static_cast<uint32_t>(a.startTime.epochSeconds));
  Put32(&head[8], symbolTable);
  Put32(&head[12], o.SymbolCount);
  Put16(&head[16], kObjOptionalHeaderSize);
  Put16(&head[18], o.HeaderFlags);
  uint8_t* opt = &head[kObjFileHeaderSize];
  Put16(opt, kObjOptionalMagic);
  Put16(opt + 2, 1);
  Put32(opt + 4, o.ProcessorType);
  Put32(opt + 8, o.ProgramWordWidth);
  Put32(opt + 12, o.DataWordWidth);

  bool ok = true;
  for (uint32_t i = 0; i < sections; ++i) {
    TSection& s = o.Sections[i];
    const bool noContents = s.Size == 0 || (s.Flags & sfUninitData) != 0;
    s.ContentsPosition = noContents ? 0 : s.ContentsPosition + p0;
    s.RelocationsPosition = s.RelocationCount == 0 ? 0 : s.RelocationsPosition + p1;
    s.LineNumbersPosition = s.LineNumberCount == 0 ? 0 : s.LineNumbersPosition + p2;
    uint8_t* h = &head[kObjFileHeaderSize + kObjOptionalHeaderSize + kObjSectionHeaderSize * i];
    std::copy(s.NameField.begin(), s.NameField.end(), h);
    Put32(h + 8, s.Address);
    Put32(h + 12, s.Address);
    Put32(h + 16, s.Size);
    Put32(h + 20, s.ContentsPosition);
    Put32(h + 24, s.RelocationsPosition);
    Put32(h + 28, s.LineNumbersPosition);
    Put16(h + 32, s.RelocationCount);
    Put16(h + 34, s.LineNumberCount);
    Put32(h + 36, s.Flags);
    // The section symbol's auxiliary entry gets the final size and counts.
    if (s.SymbolIndex >= 0 && static_cast<uint32_t>(s.SymbolIndex) + 1 < o.SymbolCount) {
      const TSymbolEntry aux = SectionAuxiliary(s);
      ok = PatchPart(o.Symbols, (static_cast<uint32_t>(s.SymbolIndex) + 1) * kObjSymbolSize, aux.data(),
                     aux.size()) &&
           ok;
    }
  }

  uint8_t size[4];
  Put32(size, o.StringTableSize);
  std::unique_ptr<char[]> piece;  // for the parts in temporary files
  ok = ok && o.File.SeekByte(0) && o.File.Write(head.data(), head.size());
  ok = ok && WritePart(o.Contents, o.File, piece);
  ok = ok && WritePart(o.Relocations, o.File, piece);
  ok = ok && WritePart(o.LineNumbers, o.File, piece);
  ok = ok && WritePart(o.Symbols, o.File, piece);
  ok = ok && o.File.Write(size, sizeof size);
  ok = ok && WritePart(o.Strings, o.File, piece);
  // A part that lost a write (a full disk) cannot be trusted either. Every part is closed,
  // also after one that reports a lost write.
  const bool partsOk = CloseParts(o);
  if (!ok || !partsOk) {
    ReportWriteFailure(a, o.FileName, "object file");
    return;  // DeleteObjectFile discards it
  }
  // The complete file is put under its name, unless an include file of the source has it.
  if (!MayReplaceWithOutput(a, o.FileName)) return;
  if (!o.File.Close()) ReportWriteFailure(a, o.FileName, "object file");
}

void DeleteObjectFile(Assembly& a) {
  ObjectState& o = a.obj;
  CloseParts(o);
  if (o.Created) o.File.Erase();  // one never put in place leaves no trace
  o.Created = false;
  // Nor does an object file of an earlier run stay, to be taken for this run's: it goes
  // when the name passed the checks of the run's outputs and is no include file.
  if (!a.options.ObjectMode) return;
  for (const TRunOutput& out : a.outputs.Files)
    if (out.Description == kObjectFileDescription && out.Name == o.FileName && !out.NamedByInclude)
      RemoveRegularFile(out.Name);
}

// ---- Sections ----

TSection* CurrentSectionRecord(Assembly& a) {
  const int32_t i = a.obj.CurrentSection;
  if (i < 0 || static_cast<size_t>(i) >= a.obj.Sections.size()) return nullptr;
  return &a.obj.Sections[static_cast<size_t>(i)];
}

void ResetSections(Assembly& a) {
  a.obj.CurrentSection = -1;
  a.obj.CurrentSectionFlags = 0;
  a.obj.LastRecord = -1;
  a.obj.OverlaySize = 0;
}

void BeginSection(Assembly& a, std::string_view name, int32_t address, uint32_t flags, bool packed) {
  ObjectState& o = a.obj;
  a.obj.CurrentSectionFlags = flags;
  o.OverlaySize = 0;
  const std::string key = Cut(name, kMaxName);
  const uint32_t start = static_cast<uint32_t>(address);

  // Names are unique among the sections: a second directive of a name resumes or refuses.
  if (auto found = o.SectionByName.find(key);
      found != o.SectionByName.end() && found->second <= o.LastRecord &&
      static_cast<size_t>(found->second) < o.Sections.size()) {
    const int32_t i = found->second;
    TSection& s = o.Sections[static_cast<size_t>(i)];
    if ((flags & sfOverlay) == 0 || flags != s.Flags) {
      // The section stays as it was; the code that follows has no section of its own.
      ReportError(a, TError::e154SectionNotContiguous, "section " + key);
      return;
    }
    a.obj.CurrentSection = i;
    o.OverlaySize = s.Size;
    if (start != s.Address) ReportError(a, TError::e155OverlayAddressDiffers);
    return;
  }

  if (a.FirstPass) {
    TSection s;
    s.Number = static_cast<int32_t>(o.Sections.size()) + 1;
    s.Name = key;
    s.Packed = packed;
    s.NameField = WriteSymbolName(a, key);
    s.Address = start;
    s.Flags = flags;
    o.Sections.push_back(std::move(s));
    o.LastRecord = static_cast<int32_t>(o.Sections.size()) - 1;
    o.SectionByName.emplace(key, o.LastRecord);
    a.obj.CurrentSection = o.LastRecord;
    const int32_t index = NewObjectSymbol(a, key, skSection, address);
    o.Sections.back().SymbolIndex = index;
    return;
  }

  // Pass 2 takes the next record, since it meets the sections in the order of pass 1.
  const size_t next = static_cast<size_t>(o.LastRecord + 1);
  if (next >= o.Sections.size() || !SameSection(o.Sections[next], key, flags)) {
    ReportError(a, TError::e154SectionNotContiguous, "section " + key);
    a.obj.CurrentSection = -1;
    return;
  }
  TSection& s = o.Sections[next];
  o.LastRecord = static_cast<int32_t>(next);
  a.obj.CurrentSection = o.LastRecord;
  s.ContentsPosition = (s.Flags & sfUninitData) ? 0 : o.ContentsBytes;
  s.RelocationsPosition = o.RelocationBytes;
  s.LineNumbersPosition = o.LineNumberBytes;
  s.RelocationCount = 0;
  s.LineNumberCount = 0;
}

void EndSection(Assembly& a) {
  TSection* s = CurrentSectionRecord(a);
  if (s && a.obj.CurrentSectionFlags != 0) {
    const uint32_t lc = static_cast<uint32_t>(a.target.LocationCounter);
    uint32_t size;
    if (s->Flags & sfCode)
      size = CounterIsAddress(a) ? lc - s->Address : lc - 2 * s->Address;
    else
      size = CounterIsAddress(a) ? lc - s->Address : lc / 2 - s->Address;
    if (s->Flags & sfOverlay) size = std::max(size, a.obj.OverlaySize);
    s->Size = size;
  }
  a.obj.CurrentSection = -1;
}

// ---- Symbol entries ----

int32_t NewObjectSymbol(Assembly& a, std::string_view name, TSymbolKind kind, int32_t value) {
  const TSection* s = CurrentSectionRecord(a);
  if (!s && kind != skExternal) {
    ReportError(a, TError::e150LabelOutsideSection);
    return 0;
  }
  uint8_t storageClass;
  if (kind == skExternal || kind == skGlobal)
    storageClass = kClassExternal;
  else if (kind == skSection)
    storageClass = kClassSection;
  else
    storageClass = (s->Flags & (sfInitData | sfUninitData)) ? kClassStatic : kClassLabel;
  const int16_t section = kind == skExternal ? 0 : static_cast<int16_t>(s->Number);
  const bool isSection = kind == skSection;
  const TSymbolEntry e = MakeEntry(WriteSymbolName(a, name), static_cast<uint32_t>(value), section,
                                   storageClass, isSection ? 1 : 0);
  const int32_t index = AppendEntry(a, e);
  if (isSection) AppendEntry(a, SectionAuxiliary(*s));
  return index;
}

void MakeObjectSymbolGlobal(Assembly& a, int32_t index) {
  ObjectState& o = a.obj;
  if (index < 0 || static_cast<uint32_t>(index) >= o.SymbolCount || !o.PartsOpen) return;
  const uint8_t storageClass = kClassExternal;
  PatchPart(o.Symbols, static_cast<uint32_t>(index) * kObjSymbolSize + 16, &storageClass, 1);
}

void AddFileSymbol(Assembly& a, TSourceFile& file) {
  file.ObjectSymbolIndex = static_cast<int32_t>(a.obj.SymbolCount);
  AppendEntry(a, MakeEntry(InlineName(".file"), 0, kDebugSectionNumber, kClassFile, 1));
  TSymbolEntry aux{};
  Put32(&aux[0], a.obj.StringTableSize);
  Put32(&aux[4], a.cursor.ListLineNumber);
  AppendEntry(a, aux);
  AppendString(a, file.OpenName);
}

void AddEofSymbol(Assembly& a) {
  AppendEntry(a, MakeEntry(InlineName(".eof"), 0, kDebugSectionNumber, kClassEndOfFile, 0));
}

void AddListSymbol(Assembly& a) {
  AppendEntry(a, MakeEntry(InlineName(".list"), a.cursor.ListLineNumber, kDebugSectionNumber, kClassList, 0));
}

void AddNolistSymbol(Assembly& a) {
  AppendEntry(a, MakeEntry(InlineName(".nolist"), a.cursor.ListLineNumber, kDebugSectionNumber, kClassList, 0));
}

// ---- Section data ----

void AppendSectionByte(Assembly& a, uint8_t value) {
  ObjectState& o = a.obj;
  const TSection* s = CurrentSectionRecord(a);
  // Uninitialised data has no contents; bytes there would shift every later section.
  if (!s || (s->Flags & sfUninitData)) return;
  if (o.PartsOpen) AppendToPart(o, o.Contents, &value, 1);
  ++o.ContentsBytes;
}

// The line-number entry of the current line at the current address, written at l.
[[gnu::always_inline]] static inline void FillLineNumber(const Assembly& a, uint8_t* l) {
  Put32(l, static_cast<uint32_t>(a.cursor.ListFileSymbolIndex));
  Put16(l + 4, a.cursor.ListLineNumber);
  Put32(l + 6, CoreAddress(a));
  std::memset(l + 10, 0, kObjLineNumberSize - 10);  // flags and function index
}

// The line-number entry of the current line at the current address, in section s.
static void PutLineNumber(Assembly& a, ObjectState& o, TSection* s) {
  if (o.PartsOpen) {
    FillLineNumber(a, o.LineNumbers.Pending.extend(kObjLineNumberSize));
    if (o.LineNumbers.Pending.full()) DrainPart(o, o.LineNumbers);
  }
  o.LineNumberBytes += kObjLineNumberSize;
  ++s->LineNumberCount;
}

void AddLineNumber(Assembly& a) {
  TSection* s = CurrentSectionRecord(a);
  if (s) PutLineNumber(a, a.obj, s);
}

// AppendSectionWord for every word of a current section.
[[gnu::noinline]] static void AppendSectionWordInFull(Assembly& a, TSection* s, uint8_t first, uint8_t second,
                                                      bool paired) {
  ObjectState& o = a.obj;
  PutLineNumber(a, o, s);
  if (s->Flags & sfUninitData) return;
  if (o.PartsOpen) {
    AppendToPart(o, o.Contents, &first, 1);
    if (paired) AppendToPart(o, o.Contents, &second, 1);
  }
  o.ContentsBytes += paired ? 2 : 1;
}

void AppendSectionWord(Assembly& a, uint8_t first, uint8_t second, bool paired) {
  TSection* s = CurrentSectionRecord(a);
  if (!s) return;
  if (paired && AppendQuietSectionWord(a.obj, static_cast<uint32_t>(a.cursor.ListFileSymbolIndex),
                                       a.cursor.ListLineNumber, CoreAddress(a), first, second))
    return;
  AppendSectionWordInFull(a, s, first, second, paired);
}

bool AddRelocation(Assembly& a, const TOperand& operand, uint32_t byteOffset) {
  if (a.FirstPass || !operand.Relocatable || operand.Continued) return false;
  TSection* s = CurrentSectionRecord(a);
  if (!s) return false;
  const uint32_t lc = static_cast<uint32_t>(a.target.LocationCounter);
  uint32_t address;
  if (s->Flags & sfCode)
    address = (CounterIsAddress(a) ? lc - s->Address : lc - 2 * s->Address) + byteOffset;  // bytes
  else
    address = (CounterIsAddress(a) ? lc : lc / 2) - s->Address;  // register addresses
  AppendRelocation(a, *s, address, operand.Symbol, operand.Addend, operand.Kind);
  return true;
}

}  // namespace korax
