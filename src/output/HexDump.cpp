// The hex file writer. Reads the code image segment by segment, block by block and chunk by
// chunk; each record covers one run of used bytes within one chunk, so no record spans an
// unused gap or a chunk boundary.
#include "output/HexDump.h"

#include <span>
#include <string_view>

#include "Assembly.h"
#include "expr/ToolBox.h"
#include "output/OpenFiles.h"
#include "platform/Paths.h"

namespace korax {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& line, uint8_t byte) {
  line += kHexDigits[byte >> 4];
  line += kHexDigits[byte & 0x0F];
}

// Builds one record: the bytes are written as hex and summed for the checksum.
struct RecordBuilder {
  RecordBuilder() { line.reserve(80); }  // room for the longest record: one allocation each
  std::string line;
  unsigned sum = 0;
  void Byte(uint8_t b) {
    AppendHexByte(line, b);
    sum += b;
  }
  void IntelEnd() { AppendHexByte(line, static_cast<uint8_t>(-sum & 0xFF)); }
  void MotorolaEnd() { AppendHexByte(line, static_cast<uint8_t>(~sum & 0xFF)); }
};

// The run being written: bytes start..last (0-based, inclusive) of the chunk at segment
// offset `offset`.
struct TRun {
  const uint8_t* chunk;
  int offset;
  int start;
  int last;
};

uint16_t ByteAddress(const TRun& r) { return static_cast<uint16_t>(r.offset + r.start); }

uint16_t WordAddress(const Assembly& a, const TRun& r) {
  uint32_t high = a.cod.Directory.HighAddress;
  return static_cast<uint16_t>((high * 0x8000u + ByteAddress(r) / 2u) & 0xFFFF);
}

void IntelHead(RecordBuilder& rec, int count, uint16_t address) {
  rec.line = ":";
  rec.Byte(static_cast<uint8_t>(count));
  rec.Byte(static_cast<uint8_t>(address >> 8));
  rec.Byte(static_cast<uint8_t>(address & 0xFF));
  rec.Byte(0);
}

std::string Inhx8mRecord(const Assembly&, const TRun& r) {
  RecordBuilder rec;
  int n = r.last - r.start + 1;
  IntelHead(rec, n, ByteAddress(r));
  for (int i = r.start; i <= r.last; ++i) rec.Byte(r.chunk[i]);
  rec.IntelEnd();
  return rec.line;
}

std::string Inhx8sLowRecord(const Assembly& a, const TRun& r) {
  RecordBuilder rec;
  IntelHead(rec, (r.last - r.start + 1) / 2, WordAddress(a, r));
  for (int i = r.start; i < r.last; i += 2) rec.Byte(r.chunk[i]);
  rec.IntelEnd();
  return rec.line;
}

std::string Inhx8sHighRecord(const Assembly& a, const TRun& r) {
  RecordBuilder rec;
  IntelHead(rec, (r.last - r.start + 1) / 2, WordAddress(a, r));
  for (int i = r.start + 1; i <= r.last; i += 2) rec.Byte(r.chunk[i]);
  rec.IntelEnd();
  return rec.line;
}

std::string Inhx16Record(const Assembly& a, const TRun& r) {
  RecordBuilder rec;
  IntelHead(rec, (r.last - r.start + 1) / 2, WordAddress(a, r));
  for (int i = r.start; i + 1 <= r.last; i += 2) {
    rec.Byte(r.chunk[i + 1]);
    rec.Byte(r.chunk[i]);
  }
  rec.IntelEnd();
  return rec.line;
}

std::string S1Record(const Assembly&, const TRun& r) {
  RecordBuilder rec;
  int n = r.last - r.start + 1;
  uint16_t b = ByteAddress(r);
  rec.line = "S1";
  rec.Byte(static_cast<uint8_t>(n + 3));
  rec.Byte(static_cast<uint8_t>(b >> 8));
  rec.Byte(static_cast<uint8_t>(b & 0xFF));
  for (int i = r.start; i <= r.last; ++i) rec.Byte(r.chunk[i]);
  rec.MotorolaEnd();
  return rec.line;
}

// The whole 32-byte chunk, unused bytes included, as hex and as characters.
std::string AsciiRecord(const Assembly& a, const TRun& r) {
  std::string line;
  line.reserve(150);
  uint16_t high = a.cod.Directory.HighAddress;
  AppendHexByte(line, static_cast<uint8_t>(high >> 8));
  AppendHexByte(line, static_cast<uint8_t>(high & 0xFF));
  line += ' ';
  AppendHexByte(line, static_cast<uint8_t>(r.offset >> 8));
  AppendHexByte(line, static_cast<uint8_t>(r.offset & 0xFF));
  line += "  ";
  for (int i = 0; i < 32; ++i) {
    AppendHexByte(line, r.chunk[i]);
    line += ' ';
    if (i == 15) line += ' ';
  }
  line += "  ";
  for (int i = 0; i < 32; ++i) {
    char c = static_cast<char>(r.chunk[i] & 0x7F);
    line += c < 0x20 ? ' ' : c;
  }
  return line;
}

using RecordWriter = std::string (*)(const Assembly&, const TRun&);

struct THexFormatInfo {
  uint8_t Code;
  std::string_view Extension;
  int ChunkSize;
  int HeaderLines;  // per page for the ASCII dump, once for S1
  RecordWriter Record;
  std::string_view EndLine;
};

constexpr THexFormatInfo kHexFormats[] = {
    {hfInhx32, ".HEX", 16, 0, Inhx8mRecord, ":00000001FF"},
    {hfInhx8m, ".HEX", 16, 0, Inhx8mRecord, ":00000001FF"},
    {hfInhx8sLow, ".HXL", 32, 0, Inhx8sLowRecord, ":00000001FF"},
    {hfInhx8sHigh, ".HXH", 32, 0, Inhx8sHighRecord, ":00000001FF"},
    {hfInhx16, ".HEX", 16, 0, Inhx16Record, ":00000001FF"},
    {hfS1, ".HEX", 16, 1, S1Record, "S9030000FC"},
    {hfAscii, ".ASC", 32, 8, AsciiRecord, ""},
};

const THexFormatInfo* FindHexFormat(uint8_t code) {
  for (const THexFormatInfo& f : kHexFormats)
    if (f.Code == code) return &f;
  return nullptr;
}

std::string ExtendedAddressRecord(uint16_t high) {
  RecordBuilder rec;
  rec.line = ":";
  rec.Byte(0x02);
  rec.Byte(0x00);
  rec.Byte(0x00);
  rec.Byte(0x04);
  rec.Byte(static_cast<uint8_t>(high >> 8));
  rec.Byte(static_cast<uint8_t>(high & 0xFF));
  rec.IntelEnd();
  return rec.line;
}

std::string S0Record(const Assembly& a) {
  const std::string& name = a.cod.Directory.SourceName;
  RecordBuilder rec;
  rec.line = "S0";
  rec.Byte(static_cast<uint8_t>(name.size() + 3));
  rec.Byte(0);
  rec.Byte(0);
  for (char c : name) rec.Byte(static_cast<uint8_t>(c));
  rec.MotorolaEnd();
  return rec.line;
}

std::string TwoDigits(int v) {
  std::string s;
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
  return s;
}

std::string AsciiHeaderLine(const Assembly& a, int index) {
  const TCodDirectory& d = a.cod.Directory;
  switch (index) {
    case 1:
      return Cut("Source File : " + d.SourceName, 77);
    case 2: {
      const std::string& date = d.Date;  // e.g. 21Dec98
      auto part = [&](size_t pos, size_t n) { return pos < date.size() ? date.substr(pos, n) : ""; };
      return "Date        : " + part(0, 2) + "-" + part(2, 3) + "-" + part(5, 2);
    }
    case 3: {
      int hour = d.Time / 100;
      int minute = d.Time % 100;
      if (hour <= 12) return "Time        : " + std::to_string(hour) + ":" + TwoDigits(minute) + " a.m.";
      return "Time        : " + std::to_string(hour - 12) + ":" + TwoDigits(minute) + " p.m.";
    }
    case 4:
      return "Version     : " + d.Version;
    case 5:
      return "Notice      : ";
    case 6:
      return "Page Number : " + std::to_string(a.hex.PageNumber);
    default:
      return "";
  }
}

void StartReading(Assembly& a) {
  HexState& h = a.hex;
  OpenSegmentForReading(a, 0);
  h.LoadedBlock = -1;
  h.BlockIndex = 0;
  h.ChunkIndex = 0;
  h.Start = 0;
  h.PageNumber = 1;
  h.HeaderCounter = 0;
  h.PageLines = 0;
  h.EndOfHex = false;
}

// Writes one hex file from the image with the current HexFormat.
bool WriteOneHexFile(Assembly& a) {
  if (!ReopenCodeImage(a)) return false;
  StartReading(a);
  TextWriter out;
  if (!OpenTextFile(a, out, a.options.HexFileName, "hex dump file")) {
    ReportOpenFailure(a, a.options.HexFileName, "hex file");
    CloseCodeImage(a);
    return false;
  }
  if (a.hex.HexFormat == hfInhx32) out.WriteLine(ExtendedAddressRecord(a.cod.Directory.HighAddress));
  do {
    out.WriteLine(NextHexLine(a));
  } while (!a.hex.EndOfHex);
  // A hex file cut short (a full disk) is not put in place; the earlier one goes too.
  bool written = out.Close();
  if (!written) ReportWriteFailure(a, a.options.HexFileName, "hex file");
  CloseCodeImage(a);
  return written;
}

}  // namespace

std::string NextHexLine(Assembly& a) {
  HexState& h = a.hex;
  const THexFormatInfo* info = FindHexFormat(h.HexFormat);
  if (!info) {
    h.EndOfHex = true;
    return "";
  }

  if (h.HeaderCounter < info->HeaderLines) {
    std::string line = h.HexFormat == hfS1 ? S0Record(a) : AsciiHeaderLine(a, h.HeaderCounter);
    h.PageLines = h.HeaderCounter;  // the eighth header line leaves the page count at 7
    ++h.HeaderCounter;
    return line;
  }

  if (h.HexFormat == hfAscii && h.PageLines > 55) {
    h.PageLines = 0;
    h.HeaderCounter = 0;
    ++h.PageNumber;
    return "\f";
  }

  const int chunksPerBlock = kCodBlockSize / info->ChunkSize;
  for (;;) {
    const TCodDirectory& d = a.cod.Directory;
    if (h.BlockIndex >= kCodChunks) {
      if (d.NextDirectory == 0) {
        h.EndOfHex = true;
        return std::string(info->EndLine);
      }
      OpenSegmentForReading(a, d.NextDirectory);
      h.BlockIndex = 0;
      h.ChunkIndex = 0;
      h.Start = 0;
      h.LoadedBlock = -1;
      if (h.HexFormat == hfInhx32) return ExtendedAddressRecord(a.cod.Directory.HighAddress);
      continue;
    }
    if (d.CodeBlock[h.BlockIndex] == 0) {
      ++h.BlockIndex;
      h.ChunkIndex = 0;
      h.Start = 0;
      continue;
    }
    if (h.LoadedBlock != h.BlockIndex) {
      ReadCodeBlock(a, d.CodeBlock[h.BlockIndex], h.Block);
      h.LoadedBlock = h.BlockIndex;
    }

    const int offset = h.BlockIndex * kCodBlockSize + h.ChunkIndex * info->ChunkSize;
    int start = h.Start;
    int last = info->ChunkSize - 1;
    bool used = UsedPartOfChunk(a, static_cast<uint16_t>(offset), info->ChunkSize, start, last);
    std::string line;
    if (used) {
      if (h.HexFormat == hfAscii) last = info->ChunkSize - 1;  // the dump prints whole chunks
      TRun run{&h.Block[h.ChunkIndex * info->ChunkSize], offset, start, last};
      line = info->Record(a, run);
    }

    if (last < info->ChunkSize - 1) {
      h.Start = last + 1;
    } else {
      h.Start = 0;
      if (++h.ChunkIndex == chunksPerBlock) {
        h.ChunkIndex = 0;
        ++h.BlockIndex;
      }
    }
    if (used) {
      ++h.PageLines;
      return line;
    }
  }
}

std::vector<std::string> HexFileNames(const Assembly& a) {
  const THexFormatInfo* info = FindHexFormat(a.hex.HexFormat);
  if (!info || a.options.HexFileName.empty()) return {};
  std::string name = a.options.HexFileName;
  if (LacksExtension(name)) name += info->Extension;
  std::vector<std::string> names = {name};
  if (a.hex.HexFormat == hfInhx8sLow && name.size() >= 3 &&
      UpperText(std::string_view(name).substr(name.size() - 3)) == "HXL") {
    name.back() = 'H';
    names.push_back(name);
  }
  return names;
}

bool WriteHexFile(Assembly& a) {
  const THexFormatInfo* info = FindHexFormat(a.hex.HexFormat);
  if (!info) return true;  // hfNone: no hex file
  if (LacksExtension(a.options.HexFileName)) a.options.HexFileName += info->Extension;
  for (;;) {
    if (!WriteOneHexFile(a)) return false;
    const std::string& name = a.options.HexFileName;
    if (a.hex.HexFormat == hfInhx8sLow && name.size() >= 3 &&
        UpperText(std::string_view(name).substr(name.size() - 3)) == "HXL") {
      a.hex.HexFormat = hfInhx8sHigh;
      a.options.HexFileName.back() = 'H';
      continue;
    }
    return true;
  }
}

}  // namespace korax
