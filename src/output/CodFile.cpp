// The code image and symbolic debug file: a file of 512-byte blocks holding one directory
// per 64 KB segment, the code blocks, the range tables of used addresses, and at the end
// the symbol tables, source names, line table and debugger commands.
#include "output/CodFile.h"

#include <algorithm>

#include "Assembly.h"
#include "expr/Symbols.h"
#include "expr/ToolBox.h"
#include "output/Diagnostics.h"
#include "output/ObjFile.h"
#include "output/OpenFiles.h"
#include "output/RunOutputs.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "source/SourceFiles.h"
#include "target/Mapper.h"

namespace korax {

namespace {

// ---- Byte-level helpers ----

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A short string of at most maxLength characters: length byte, then the characters.
void PutShortString(uint8_t* p, std::string_view text, size_t maxLength) {
  size_t n = std::min(text.size(), maxLength);
  p[0] = static_cast<uint8_t>(n);
  std::copy_n(text.begin(), n, p + 1);
}

std::string GetShortString(const uint8_t* p, size_t maxLength) {
  size_t n = std::min<size_t>(p[0], maxLength);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

// ---- Directory layout (byte offsets within the block) ----

constexpr int kOffSourceName = 256;   // 64 bytes
constexpr int kOffDate = 320;         // 8 bytes
constexpr int kOffTime = 328;
constexpr int kOffVersion = 330;      // 20 bytes
constexpr int kOffCompiler = 350;     // 6 bytes
constexpr int kOffShortSymbolsStart = 426;
constexpr int kOffShortSymbolsEnd = 428;
constexpr int kOffSourceNamesStart = 430;
constexpr int kOffSourceNamesEnd = 432;
constexpr int kOffLineTableStart = 434;
constexpr int kOffLineTableEnd = 436;
constexpr int kOffAddressSize = 438;
constexpr int kOffHighAddress = 439;
constexpr int kOffNextDirectory = 441;
constexpr int kOffRangesStart = 443;
constexpr int kOffRangesEnd = 445;
constexpr int kOffProcessor = 453;    // 9 bytes
constexpr int kOffLongSymbolsStart = 462;
constexpr int kOffLongSymbolsEnd = 464;
constexpr int kOffDebugStart = 466;
constexpr int kOffDebugEnd = 468;
constexpr int kOffExtendedMode = 470;

TCodBlock EncodeDirectory(const TCodDirectory& d) {
  TCodBlock b{};
  for (int i = 0; i < kCodChunks; ++i) Put16(&b[2 * i], d.CodeBlock[i]);
  PutShortString(&b[kOffSourceName], d.SourceName, 63);
  PutShortString(&b[kOffDate], d.Date, 7);
  Put16(&b[kOffTime], d.Time);
  PutShortString(&b[kOffVersion], d.Version, 19);
  PutShortString(&b[kOffCompiler], d.Compiler, 5);
  Put16(&b[kOffShortSymbolsStart], d.ShortSymbolsStart);
  Put16(&b[kOffShortSymbolsEnd], d.ShortSymbolsEnd);
  Put16(&b[kOffSourceNamesStart], d.SourceNamesStart);
  Put16(&b[kOffSourceNamesEnd], d.SourceNamesEnd);
  Put16(&b[kOffLineTableStart], d.LineTableStart);
  Put16(&b[kOffLineTableEnd], d.LineTableEnd);
  b[kOffAddressSize] = d.AddressSize;
  Put16(&b[kOffHighAddress], d.HighAddress);
  Put16(&b[kOffNextDirectory], d.NextDirectory);
  Put16(&b[kOffRangesStart], d.RangesStart);
  Put16(&b[kOffRangesEnd], d.RangesEnd);
  PutShortString(&b[kOffProcessor], d.Processor, 8);
  Put16(&b[kOffLongSymbolsStart], d.LongSymbolsStart);
  Put16(&b[kOffLongSymbolsEnd], d.LongSymbolsEnd);
  Put16(&b[kOffDebugStart], d.DebugMessagesStart);
  Put16(&b[kOffDebugEnd], d.DebugMessagesEnd);
  b[kOffExtendedMode] = d.ExtendedMode;
  return b;
}

TCodDirectory DecodeDirectory(const TCodBlock& b) {
  TCodDirectory d;
  for (int i = 0; i < kCodChunks; ++i) d.CodeBlock[i] = Get16(&b[2 * i]);
  d.SourceName = GetShortString(&b[kOffSourceName], 63);
  d.Date = GetShortString(&b[kOffDate], 7);
  d.Time = Get16(&b[kOffTime]);
  d.Version = GetShortString(&b[kOffVersion], 19);
  d.Compiler = GetShortString(&b[kOffCompiler], 5);
  d.ShortSymbolsStart = Get16(&b[kOffShortSymbolsStart]);
  d.ShortSymbolsEnd = Get16(&b[kOffShortSymbolsEnd]);
  d.SourceNamesStart = Get16(&b[kOffSourceNamesStart]);
  d.SourceNamesEnd = Get16(&b[kOffSourceNamesEnd]);
  d.LineTableStart = Get16(&b[kOffLineTableStart]);
  d.LineTableEnd = Get16(&b[kOffLineTableEnd]);
  d.AddressSize = b[kOffAddressSize];
  d.HighAddress = Get16(&b[kOffHighAddress]);
  d.NextDirectory = Get16(&b[kOffNextDirectory]);
  d.RangesStart = Get16(&b[kOffRangesStart]);
  d.RangesEnd = Get16(&b[kOffRangesEnd]);
  d.Processor = GetShortString(&b[kOffProcessor], 8);
  d.LongSymbolsStart = Get16(&b[kOffLongSymbolsStart]);
  d.LongSymbolsEnd = Get16(&b[kOffLongSymbolsEnd]);
  d.DebugMessagesStart = Get16(&b[kOffDebugStart]);
  d.DebugMessagesEnd = Get16(&b[kOffDebugEnd]);
  d.ExtendedMode = b[kOffExtendedMode];
  return d;
}

// ---- Block access ----

bool WriteBlock(DataFile& f, int64_t block, const TCodBlock& data) {
  return f.Seek(block) && f.Write(data.data(), data.size());
}

// Reads one block; bytes beyond the end of the file read as zero.
void ReadBlock(DataFile& f, int64_t block, TCodBlock& data) {
  data.fill(0);
  if (f.Seek(block)) {
    if (!f.Read(data.data(), data.size())) {
      // A short read leaves part of the buffer unknown; treat the block as never written.
      data.fill(0);
    }
  }
}

// Block numbers are 16-bit in the file: a block beyond the last one could never be found.
constexpr uint32_t kLastCodBlock = 0xFFFF;

// The start field of a table that begins at NextFreeBlock.
uint16_t NextBlockField(const CodState& c) {
  return static_cast<uint16_t>(std::min(c.NextFreeBlock, kLastCodBlock));
}

// Writes the block at NextFreeBlock, records it as the table's last block and advances.
// Once the file holds its last addressable block, further blocks are dropped, so a huge
// line table is cut short instead of its end field wrapping around.
void AppendBlock(Assembly& a, const TCodBlock& data, uint16_t& endField) {
  CodState& c = a.cod;
  if (c.NextFreeBlock > kLastCodBlock) return;
  WriteBlock(c.file, c.NextFreeBlock, data);
  endField = NextBlockField(c);
  ++c.NextFreeBlock;
}

// Copies every block of a temporary file into the image, appending.
void CopyTemporaryBlocks(Assembly& a, DataFile& temp, int64_t blocks, uint16_t& endField) {
  TCodBlock buffer;
  for (int64_t i = 0; i < blocks && a.cod.NextFreeBlock <= kLastCodBlock; ++i) {
    ReadBlock(temp, i, buffer);
    AppendBlock(a, buffer, endField);
  }
}

int FindSegment(const CodState& c, uint16_t high) {
  auto it = std::lower_bound(c.SegmentList.begin(), c.SegmentList.end(), high,
                             [](const TCodSegment& s, uint16_t h) { return s.HighAddress < h; });
  if (it != c.SegmentList.end() && it->HighAddress == high)
    return static_cast<int>(it - c.SegmentList.begin());
  return -1;
}

void ReadRangeBlock(Assembly& a, uint16_t block) {
  CodState& c = a.cod;
  TCodBlock b;
  ReadBlock(c.file, block, b);
  for (int i = 0; i < kCodRangesPerBlock; ++i) {
    c.Ranges[i].First = Get16(&b[4 * i]);
    c.Ranges[i].Last = Get16(&b[4 * i + 2]);
  }
  c.RangeBlock = block;
}

bool IsWordFormatForHighAddresses(uint8_t format) {
  // INHX32, both INHX8S halves, INHX16 and the ASCII dump reach beyond 64 KB.
  return format == 1 || format == 3 || format == 4 || format == 5 || format == 9;
}

bool IsFormatForAnyAddress(uint8_t format) { return format == 1 || format == 9; }

}  // namespace

// ---- Lifecycle ----

void OpenCodeImage(Assembly& a, std::string_view name) {
  CodState& c = a.cod;
  c.FileName = std::string(name);
  c.Directory.Date = Cut(TodayStamp(a.startTime), 7);
  c.Directory.Time = static_cast<uint16_t>(TimeOfDayNumber(a.startTime));
  // Object mode writes no debug file: its image is only scratch space, an anonymous
  // temporary, so that a directory that takes no debug file is no reason to fail.
  if (a.options.ObjectMode) {
    c.Created = c.file.CreateTemporary(kCodBlockSize);
    if (!c.Created) {
      ShowErrorBox(a, "Couldn't create a temporary file.");
      a.Aborted = true;
    }
    return;
  }
  c.Created = OpenDataFile(a, c.file, name, "code file", kCodBlockSize, true);
  if (!c.Created) ReportOpenFailure(a, name, "code file");
}

std::string CodStoredName(Assembly& a, std::string_view name) {
  if (name.size() <= kCodMaxName) return std::string(name);
  // Too long for its slot: relative to the debug file's directory, which is where a
  // debugger that opens the file starts from.
  std::string dir, base, ext;
  SplitPath(a.cod.FileName, dir, base, ext);
  std::string relative = RelativePath(name, dir.empty() ? std::string_view(".") : std::string_view(dir));
  if (relative.size() <= kCodMaxName) return relative;
  if (!a.options.ObjectMode) ReportError(a, TError::e173SourcePathTooLong, name);
  SplitPath(name, dir, base, ext);
  return Cut(name.substr(std::min(dir.size(), name.size())), kCodMaxName);
}

void SetCodSourceName(Assembly& a, std::string_view name) {
  a.cod.Directory.SourceName = CodStoredName(a, name);
}

void SetCodProcessor(Assembly& a, std::string_view name) {
  // --cod-processor names the part as a debugger knows it, whatever the source selects.
  if (!a.options.CodProcessorName.empty()) name = a.options.CodProcessorName;
  a.cod.Directory.Processor = Cut(name, 8);
}

void CreateLineInfoFile(Assembly& a) {
  CodState& c = a.cod;
  c.LineBuffer.fill(0);
  c.LineCount = 0;
  c.LineFileBlocks = 0;
  if (!c.LineFile.CreateTemporary(kCodBlockSize)) ReportError(a, TError::e104TempFileCreation, "__file.lst");
}

void RecordListingLine(Assembly& a) {
  if (a.FirstPass) return;
  CodState& c = a.cod;
  // Without the temporary file (error 104 was reported) the line table stays empty.
  if (!c.LineFile.IsOpen()) return;
  uint8_t* p = &c.LineBuffer[6 * c.LineCount];
  // The record keeps its byte-wide file number and 16-bit line number.
  p[0] = static_cast<uint8_t>(a.ListFileNumber);
  p[1] = a.ListLineFlags;
  Put16(p + 2, static_cast<uint16_t>(a.ListLineNumber));
  Put16(p + 4, a.ListLineAddress);
  if (++c.LineCount == kCodLinesPerBlock) {
    WriteBlock(c.LineFile, c.LineFileBlocks++, c.LineBuffer);
    c.LineBuffer.fill(0);
    c.LineCount = 0;
  }
}

void WriteDebugMessage(Assembly& a, char command, std::string_view text) {
  if (a.FirstPass || a.options.NoOutputs) return;
  CodState& c = a.cod;
  if (c.DebugPosition < 0) {
    if (!c.DebugFile.CreateTemporary(kCodBlockSize)) {
      ReportOpenFailure(a, "___asrt.___", "Assert file");
      return;
    }
    c.DebugPosition = 0;
    c.DebugFileBlocks = 0;
    c.DebugBuffer.fill(0);
  }
  std::string_view t = text.substr(0, std::min<size_t>(text.size(), kMaxText));
  int n = static_cast<int>(t.size());
  if (c.DebugPosition + n + 6 > kCodBlockSize - 1) {
    WriteBlock(c.DebugFile, c.DebugFileBlocks++, c.DebugBuffer);
    c.DebugBuffer.fill(0);
    c.DebugPosition = 0;
  }
  // Address: most significant byte first, the location counter halved.
  uint16_t address = static_cast<uint16_t>(static_cast<uint32_t>(a.LocationCounter) / 2);
  uint8_t* p = &c.DebugBuffer[c.DebugPosition];
  p[0] = 0;
  p[1] = 0;
  p[2] = static_cast<uint8_t>(address >> 8);
  p[3] = static_cast<uint8_t>(address & 0xFF);
  p[4] = static_cast<uint8_t>(command);
  PutShortString(p + 5, t, kMaxText);
  c.DebugPosition += n + 6;
}

// ---- Storing code ----

void StoreCodeWord(Assembly& a, uint16_t value) {
  // The location counter is a byte address in a 32-bit space: an ORG near its top gives a
  // large address, never a negative one that would slip past the range checks.
  const int64_t lc = static_cast<uint32_t>(a.LocationCounter);
  const int64_t checked = a.AddressesPerWord == 1 ? lc / 2 : lc;
  const DeviceState& dev = a.device;

  if (!a.options.ObjectMode) {
    if (a.AddressesPerWord != 1 && lc <= dev.MaxRomAddress) {
      CheckRomAddress(a, static_cast<int32_t>(lc));
      CheckRomAddress(a, static_cast<int32_t>(lc + 1));
    } else if (a.AddressesPerWord == 1 && checked <= dev.MaxRomAddress) {
      CheckRomAddress(a, static_cast<int32_t>(checked));
    }
  }

  bool inEeprom = dev.EepromLast > 0 && dev.EepromBase <= checked &&
                  checked <= int64_t{dev.EepromBase} + dev.EepromLast;
  if (checked > dev.MaxRomAddress && !inEeprom && !a.cod.ConfigWordWrite) ReportWarning(a, TWarning::w220AddressBeyondRange);

  if (!a.options.ObjectMode) {
    uint8_t format = a.hex.HexFormat;
    if ((lc >= 0x10000 && !IsWordFormatForHighAddresses(format)) ||
        (lc >= 0x20000 && !IsFormatForAnyAddress(format))) {
      ReportError(a, TError::e133NeedsInhx32);
      return;
    }
  }

  if (lc >= 0x20000 && !a.cod.ConfigWordWrite && a.CurrentCore != cfCore16Enhanced) {
    ReportError(a, TError::e117AddressWrapped);
    a.LocationCounter = 0;
  }

  // Object mode keeps its code in the current section of the object file, with one line
  // number per word; the location counter advances alike.
  const bool object = a.options.ObjectMode;
  const bool store = !a.FirstPass;
  if (store && object) AddLineNumber(a);
  auto put = [&](uint8_t byte) {
    if (store) {
      if (object)
        AppendSectionByte(a, byte);
      else
        StoreCodeByte(a, byte);
    }
    a.LocationCounter = static_cast<int32_t>(static_cast<uint32_t>(a.LocationCounter) + 1u);
  };
  uint8_t low = static_cast<uint8_t>(value & 0xFF);
  uint8_t high = static_cast<uint8_t>(value >> 8);
  if (a.CurrentCore == cfMemory8) {
    put(low);
  } else if (a.AddressesPerWord == 0) {
    put(high);
    put(low);
  } else {
    put(low);
    put(high);
  }
}

void StoreCodeByte(Assembly& a, uint8_t value) {
  CodState& c = a.cod;
  TCodDirectory& d = c.Directory;
  uint32_t lc = static_cast<uint32_t>(a.LocationCounter);
  uint16_t seg = static_cast<uint16_t>(lc >> 16);
  uint16_t chunk = static_cast<uint16_t>((lc & 0xFFFF) >> 9);
  uint16_t offset = static_cast<uint16_t>(lc & 0x1FF);

  a.ListLineFlags &= static_cast<uint8_t>(~kLineNoCode);

  if (seg != d.HighAddress) {
    FlushCodeBlocks(a);
    WriteRangeTable(a);
    WriteDirectory(a);
    int index = FindSegment(c, seg);
    if (index >= 0) {
      ReadDirectory(a, c.SegmentList[index].Block);
      LoadUsedMap(a);
    } else {
      ClearProgramMap(a);
      d.CodeBlock.fill(0);
      d.NextDirectory = 0;
      d.RangesStart = 0;
      d.RangesEnd = 0;
      d.HighAddress = seg;
      if (static_cast<int>(c.SegmentList.size()) >= kCodMaxSegments) {
        // The segment has no directory, so nothing stored in it reaches the output.
        ReportError(a, TError::e102OutOfMemory);
      } else {
        TCodSegment entry{seg, static_cast<uint16_t>(c.NextFreeBlock)};
        auto it = std::lower_bound(
            c.SegmentList.begin(), c.SegmentList.end(), seg,
            [](const TCodSegment& s, uint16_t h) { return s.HighAddress < h; });
        c.SegmentList.insert(it, entry);
        ++c.NextFreeBlock;
      }
    }
  }

  int hit = -1;
  for (int i = 0; i < c.CacheCount; ++i)
    if (c.Cache[i].Chunk == chunk) hit = i;
  if (hit < 0 || d.CodeBlock[chunk] == 0) {
    if (c.CacheCount == 2) FlushCodeBlocks(a);
    // New entry at the front; its slot is the number of entries after adding.
    for (int i = c.CacheCount; i > 0; --i) c.Cache[i] = c.Cache[i - 1];
    ++c.CacheCount;
    c.Cache[0] = TCodCacheEntry{chunk, static_cast<uint16_t>(c.CacheCount)};
    TCodBlock& buffer = c.CacheBuffer[c.CacheCount - 1];
    if (d.CodeBlock[chunk] == 0) {
      d.CodeBlock[chunk] = static_cast<uint16_t>(c.NextFreeBlock++);
      buffer.fill(0);
    } else {
      ReadBlock(c.file, d.CodeBlock[chunk], buffer);
    }
    hit = 0;
  }

  MarkProgramUsed(a, lc);
  TCodCacheEntry entry = c.Cache[hit];
  c.CacheBuffer[entry.Slot - 1][offset] = value;
  for (int i = hit; i > 0; --i) c.Cache[i] = c.Cache[i - 1];
  c.Cache[0] = entry;
}

void FlushCodeBlocks(Assembly& a) {
  CodState& c = a.cod;
  for (int i = 0; i < c.CacheCount; ++i) {
    const TCodCacheEntry& e = c.Cache[i];
    WriteBlock(c.file, c.Directory.CodeBlock[e.Chunk], c.CacheBuffer[e.Slot - 1]);
  }
  c.CacheCount = 0;
  for (TCodBlock& b : c.CacheBuffer) b.fill(0);
}

void WriteRangeTable(Assembly& a) {
  CodState& c = a.cod;
  TCodDirectory& d = c.Directory;
  bool rewrite = d.RangesStart != 0;
  uint32_t block;
  if (rewrite) {
    block = d.RangesStart;
  } else {
    block = c.NextFreeBlock++;
    d.RangesStart = static_cast<uint16_t>(block);
  }
  const uint32_t oldEnd = d.RangesEnd;

  TCodBlock buffer{};
  int count = 0;
  uint32_t lastWritten = d.RangesEnd;
  bool dropped = false;
  auto add = [&](uint16_t first, uint16_t last) {
    if (dropped) return;
    if (count == kCodRangesPerBlock) {
      WriteBlock(c.file, block, buffer);
      lastWritten = block;
      buffer.fill(0);
      count = 0;
      if (!rewrite) {
        block = c.NextFreeBlock++;
      } else if (block + 1 > oldEnd) {
        ReportError(a, TError::e119CodeTooFragmented);
        dropped = true;
        return;
      } else {
        ++block;
      }
    }
    Put16(&buffer[4 * count], first);
    Put16(&buffer[4 * count + 2], last);
    ++count;
  };

  // Runs of used addresses, skipping whole groups of 8 where the map allows.
  bool open = IsProgramUsed(a, 0);
  uint32_t first = 0;
  uint32_t pos = 1;
  while (pos <= 0xFFFF) {
    uint16_t p = static_cast<uint16_t>(pos);
    if (!open) {
      // Unused space is passed over 512 addresses at a time where it is that wide.
      if (pos % 512 == 0 && pos + 511 <= 0xFFFF && !AnyProgramUsed(a, p, 512)) {
        pos += 512;
        continue;
      }
      if (pos % 8 == 0 && ProgramGroupEmpty(a, p)) {
        pos += 8;
        continue;
      }
      if (IsProgramUsed(a, p)) {
        open = true;
        first = pos;
      }
    } else {
      if (pos % 8 == 0 && ProgramGroupFull(a, p)) {
        pos += 8;
        continue;
      }
      if (!IsProgramUsed(a, p)) {
        add(static_cast<uint16_t>(first), static_cast<uint16_t>(pos - 1));
        open = false;
      }
    }
    ++pos;
  }
  if (open)
    add(static_cast<uint16_t>(first), 0xFFFF);
  else
    add(0, 0);

  if (count > 0) {
    WriteBlock(c.file, block, buffer);
    lastWritten = block;
  }
  d.RangesEnd = static_cast<uint16_t>(lastWritten);
}

void WriteDirectory(Assembly& a) {
  CodState& c = a.cod;
  int index = FindSegment(c, c.Directory.HighAddress);
  if (index >= 0) WriteBlock(c.file, c.SegmentList[index].Block, EncodeDirectory(c.Directory));
}

void LinkDirectories(Assembly& a) {
  CodState& c = a.cod;
  for (size_t i = 0; i < c.SegmentList.size(); ++i) {
    ReadDirectory(a, c.SegmentList[i].Block);
    c.Directory.NextDirectory = i + 1 < c.SegmentList.size() ? c.SegmentList[i + 1].Block : 0;
    WriteDirectory(a);
  }
}

void ReadDirectory(Assembly& a, int32_t block) {
  TCodBlock b;
  ReadBlock(a.cod.file, block, b);
  a.cod.Directory = DecodeDirectory(b);
}

void LoadUsedMap(Assembly& a) {
  CodState& c = a.cod;
  ClearProgramMap(a);
  if (c.Directory.RangesStart == 0) return;
  for (uint32_t block = c.Directory.RangesStart; block <= c.Directory.RangesEnd; ++block) {
    ReadRangeBlock(a, static_cast<uint16_t>(block));
    for (const TCodeRange& r : c.Ranges) {
      if (r.Last == 0) return;
      MarkProgramRange(a, r.First, r.Last);  // group-wise: re-entering a segment stays cheap
    }
  }
}

void MarkExtendedMode(Assembly& a) {
  if (a.ExtendedMode == 1) a.cod.Directory.ExtendedMode = 1;
}

namespace {

// Substitutions and macros are names of the source text, not of the program: the debug
// file's symbol records leave them out.
bool InSymbolRecords(const TSymbol& s) {
  return s.Kind != skDefineWithParams && s.Kind != skMacro && s.Kind != skDefine;
}

}  // namespace

void WriteShortSymbolTable(Assembly& a) {
  CodState& c = a.cod;
  TCodDirectory& d = c.Directory;
  d.ShortSymbolsStart = NextBlockField(c);
  TCodBlock buffer{};
  int count = 0;
  ForEachSymbol(a, [&](TSymbol& s) {
    if (!InSymbolRecords(s)) return;
    uint8_t* p = &buffer[16 * count];
    PutShortString(p, s.Name, 12);
    p[13] = s.Kind;
    Put16(p + 14, static_cast<uint16_t>(s.Value & 0xFFFF));
    if (++count == kCodShortSymbolsPerBlock) {
      AppendBlock(a, buffer, d.ShortSymbolsEnd);
      buffer.fill(0);
      count = 0;
    }
  });
  if (count > 0) AppendBlock(a, buffer, d.ShortSymbolsEnd);
}

void WriteLongSymbolTable(Assembly& a) {
  CodState& c = a.cod;
  TCodDirectory& d = c.Directory;
  d.LongSymbolsStart = NextBlockField(c);
  TCodBlock buffer{};
  int position = 0;
  ForEachSymbol(a, [&](TSymbol& s) {
    if (!InSymbolRecords(s)) return;
    int n = static_cast<int>(std::min<size_t>(s.Name.size(), kMaxName));
    if (position + n + 7 > kCodBlockSize) {
      AppendBlock(a, buffer, d.LongSymbolsEnd);
      buffer.fill(0);
      position = 0;
    }
    uint8_t* p = &buffer[position];
    PutShortString(p, s.Name, kMaxName);
    p[n + 1] = s.Kind;
    p[n + 2] = 0;
    uint32_t v = static_cast<uint32_t>(s.Value);  // most significant byte first
    p[n + 3] = static_cast<uint8_t>(v >> 24);
    p[n + 4] = static_cast<uint8_t>(v >> 16);
    p[n + 5] = static_cast<uint8_t>(v >> 8);
    p[n + 6] = static_cast<uint8_t>(v);
    position += n + 7;
  });
  if (position > 0) AppendBlock(a, buffer, d.LongSymbolsEnd);
}

void CopyDebugMessages(Assembly& a) {
  CodState& c = a.cod;
  if (c.DebugPosition < 0 || !c.DebugFile.IsOpen()) return;
  if (c.DebugPosition > 0) WriteBlock(c.DebugFile, c.DebugFileBlocks++, c.DebugBuffer);
  c.Directory.DebugMessagesStart = NextBlockField(c);
  CopyTemporaryBlocks(a, c.DebugFile, c.DebugFileBlocks, c.Directory.DebugMessagesEnd);
  c.DebugFile.Close();
  c.DebugPosition = -1;
  c.DebugFileBlocks = 0;
}

void WriteSourceNames(Assembly& a) {
  CodState& c = a.cod;
  TCodDirectory& d = c.Directory;
  d.SourceNamesStart = NextBlockField(c);
  TCodBlock buffer{};
  bool pending = false;
  for (TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next) {
    int slot = f->FileNumber % kCodSourceNamesPerBlock;
    PutShortString(&buffer[64 * slot], CodStoredName(a, f->Name), kCodMaxName);
    pending = true;
    if (slot == kCodSourceNamesPerBlock - 1) {
      AppendBlock(a, buffer, d.SourceNamesEnd);
      buffer.fill(0);
      pending = false;
    }
  }
  if (pending) AppendBlock(a, buffer, d.SourceNamesEnd);
}

void CopyLineInfo(Assembly& a) {
  CodState& c = a.cod;
  c.Directory.LineTableStart = NextBlockField(c);
  if (!c.LineFile.IsOpen()) return;
  if (c.LineCount > 0) {
    WriteBlock(c.LineFile, c.LineFileBlocks++, c.LineBuffer);
    c.LineBuffer.fill(0);
    c.LineCount = 0;
  }
  CopyTemporaryBlocks(a, c.LineFile, c.LineFileBlocks, c.Directory.LineTableEnd);
  c.LineFile.Close();
  c.LineFileBlocks = 0;
}

void CloseCodeImage(Assembly& a) {
  if (a.cod.Created && !a.cod.WriteFailed && !MayReplaceWithOutput(a, a.cod.FileName)) {
    a.cod.WriteFailed = true;  // no hex file either
    DeleteCodeImage(a);
    return;
  }
  // The finished image is put under its name and stays open: the hex writer reads it
  // back from this very file, whatever another run may since have put under the name.
  // A code image that could not be written in full must not become a hex file.
  bool written = a.cod.file.Publish();
  if (!written && !a.cod.WriteFailed) {
    a.cod.WriteFailed = true;
    ReportWriteFailure(a, a.cod.FileName, "code file");
  }
  // The temporary files are anonymous; closing them removes them.
  a.cod.LineFile.Close();
  a.cod.DebugFile.Close();
  a.cod.DebugPosition = -1;
}

void DeleteCodeImage(Assembly& a) {
  // Only this run's own image goes: one not yet put in place leaves no trace, and an
  // earlier file of the name stays as it was.
  if (a.cod.Created) a.cod.file.Erase();
  a.cod.Created = false;
  a.cod.LineFile.Close();
  a.cod.DebugFile.Close();
  a.cod.DebugPosition = -1;
}

// ---- Reading ----

bool ReopenCodeImage(Assembly& a) {
  CodState& c = a.cod;
  if (c.WriteFailed) return false;
  c.CacheCount = 0;
  if (c.file.IsOpen()) return true;
  if (!OpenDataFile(a, c.file, c.FileName, "code file", kCodBlockSize, false)) {
    ReportOpenFailure(a, c.FileName, "code file");
    return false;
  }
  return true;
}

void OpenSegmentForReading(Assembly& a, int32_t block) {
  CodState& c = a.cod;
  ReadDirectory(a, block);
  c.Ranges.fill(TCodeRange{});
  if (c.Directory.RangesStart != 0) ReadRangeBlock(a, c.Directory.RangesStart);
  c.RangeIndex = 0;
  c.EndOfRanges = false;
}

bool UsedPartOfChunk(Assembly& a, uint16_t chunkAddress, int n, int& start, int& last) {
  CodState& c = a.cod;
  const int32_t base = chunkAddress;
  if (c.Directory.RangesStart == 0) {
    start = 0;
    last = n - 1;
    return true;
  }
  while (!c.EndOfRanges && base + start > c.Ranges[c.RangeIndex].Last) {
    if (++c.RangeIndex == kCodRangesPerBlock) {
      if (c.RangeBlock < c.Directory.RangesEnd) {
        ReadRangeBlock(a, static_cast<uint16_t>(c.RangeBlock + 1));
        c.RangeIndex = 0;
      } else {
        c.RangeIndex = kCodRangesPerBlock - 1;
        c.EndOfRanges = true;
      }
    }
  }
  const TCodeRange& r = c.Ranges[c.RangeIndex];
  if (c.EndOfRanges || r.First > base + n - 1) {
    start = n - 1;
    last = n - 1;
    return false;
  }
  if (base + start < r.First) start = r.First - base;
  last = r.Last - base > n - 1 ? n - 1 : r.Last - base;
  return true;
}

void ReadCodeBlock(Assembly& a, int32_t block, TCodBlock& buffer) {
  ReadBlock(a.cod.file, block, buffer);
}

}  // namespace korax
