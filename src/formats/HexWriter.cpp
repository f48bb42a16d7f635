// The hex file writer. Goes through the image segment by segment (64 KB each, the first
// always segment 0), chunk by chunk of the format's record width; each record covers one
// run of used bytes within one chunk, so no record spans an unused gap or a chunk boundary.
#include "formats/HexWriter.h"

#include "platform/Paths.h"
#include "platform/Platform.h"

namespace korax {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr uint32_t kSegmentBytes = 0x10000;
constexpr int kAsciiPageLines = 55;  // records on a page of the ASCII dump, headers included

void AppendHexByte(std::string& line, uint8_t byte) {
  line += kHexDigits[byte >> 4];
  line += kHexDigits[byte & 0x0F];
}

// Builds one record: the bytes are written as hex and summed for the checksum. Start
// sizes the line for its head and the given number of bytes (the checksum among them),
// which are then written in place.
struct RecordBuilder {
  std::string line;
  unsigned sum = 0;
  size_t at = 0;
  void Start(std::string_view head, size_t bytes) {
    line.resize(head.size() + 2 * bytes);
    head.copy(line.data(), head.size());
    at = head.size();
  }
  void Byte(uint8_t b) {
    if (at + 2 > line.size()) line.resize(at + 2);  // never for a record sized right
    line[at] = kHexDigits[b >> 4];
    line[at + 1] = kHexDigits[b & 0x0F];
    at += 2;
    sum += b;
  }
  std::string IntelEnd() {
    Byte(static_cast<uint8_t>(-sum & 0xFF));
    return std::move(line);
  }
  std::string MotorolaEnd() {
    Byte(static_cast<uint8_t>(~sum & 0xFF));
    return std::move(line);
  }
};

// The run being written: bytes start..last (inclusive) of the chunk at segment offset
// `offset`, in the segment `high`.
struct TRun {
  const uint8_t* chunk;
  uint16_t high;
  int offset;
  int start;
  int last;
};

uint16_t ByteAddress(const TRun& r) { return static_cast<uint16_t>(r.offset + r.start); }

uint16_t WordAddress(const TRun& r) {
  return static_cast<uint16_t>((uint32_t{r.high} * 0x8000u + ByteAddress(r) / 2u) & 0xFFFF);
}

// The head of an Intel record whose count field is `count` and which holds `dataBytes`
// bytes of data (twice the count for INHX16, whose count is in words).
void IntelHead(RecordBuilder& rec, int count, uint16_t address, int dataBytes) {
  rec.Start(":", 4 + static_cast<size_t>(dataBytes) + 1);
  rec.Byte(static_cast<uint8_t>(count));
  rec.Byte(static_cast<uint8_t>(address >> 8));
  rec.Byte(static_cast<uint8_t>(address & 0xFF));
  rec.Byte(0);
}

std::string Inhx8mRecord(const TRun& r) {
  RecordBuilder rec;
  IntelHead(rec, r.last - r.start + 1, ByteAddress(r), r.last - r.start + 1);
  for (int i = r.start; i <= r.last; ++i) rec.Byte(r.chunk[i]);
  return rec.IntelEnd();
}

std::string Inhx8sLowRecord(const TRun& r) {
  RecordBuilder rec;
  IntelHead(rec, (r.last - r.start + 1) / 2, WordAddress(r), (r.last - r.start + 1) / 2);
  for (int i = r.start; i < r.last; i += 2) rec.Byte(r.chunk[i]);
  return rec.IntelEnd();
}

std::string Inhx8sHighRecord(const TRun& r) {
  RecordBuilder rec;
  IntelHead(rec, (r.last - r.start + 1) / 2, WordAddress(r), (r.last - r.start + 1) / 2);
  for (int i = r.start + 1; i <= r.last; i += 2) rec.Byte(r.chunk[i]);
  return rec.IntelEnd();
}

std::string Inhx16Record(const TRun& r) {
  RecordBuilder rec;
  IntelHead(rec, (r.last - r.start + 1) / 2, WordAddress(r), (r.last - r.start + 1) / 2 * 2);
  for (int i = r.start; i + 1 <= r.last; i += 2) {
    rec.Byte(r.chunk[i + 1]);
    rec.Byte(r.chunk[i]);
  }
  return rec.IntelEnd();
}

std::string S1Record(const TRun& r) {
  RecordBuilder rec;
  const int n = r.last - r.start + 1;
  const uint16_t b = ByteAddress(r);
  rec.Start("S1", 3 + static_cast<size_t>(n) + 1);
  rec.Byte(static_cast<uint8_t>(n + 3));
  rec.Byte(static_cast<uint8_t>(b >> 8));
  rec.Byte(static_cast<uint8_t>(b & 0xFF));
  for (int i = r.start; i <= r.last; ++i) rec.Byte(r.chunk[i]);
  return rec.MotorolaEnd();
}

// The whole 32-byte chunk, unused bytes included, as hex and as characters.
std::string AsciiRecord(const TRun& r) {
  std::string line;
  line.reserve(150);
  AppendHexByte(line, static_cast<uint8_t>(r.high >> 8));
  AppendHexByte(line, static_cast<uint8_t>(r.high & 0xFF));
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

using RecordWriter = std::string (*)(const TRun&);

struct THexFormatInfo {
  THexFormat Code;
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

const THexFormatInfo* FindHexFormat(THexFormat code) {
  for (const THexFormatInfo& f : kHexFormats)
    if (f.Code == code) return &f;
  return nullptr;
}

std::string ExtendedAddressRecord(uint16_t high) {
  RecordBuilder rec;
  rec.Start(":", 7);
  rec.Byte(0x02);
  rec.Byte(0x00);
  rec.Byte(0x00);
  rec.Byte(0x04);
  rec.Byte(static_cast<uint8_t>(high >> 8));
  rec.Byte(static_cast<uint8_t>(high & 0xFF));
  return rec.IntelEnd();
}

std::string S0Record(const THexHeader& header) {
  const std::string& name = header.SourceName;
  RecordBuilder rec;
  rec.Start("S0", 3 + name.size() + 1);
  rec.Byte(static_cast<uint8_t>(name.size() + 3));
  rec.Byte(0);
  rec.Byte(0);
  for (char c : name) rec.Byte(static_cast<uint8_t>(c));
  return rec.MotorolaEnd();
}

std::string TwoDigits(int v) {
  std::string s;
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
  return s;
}

std::string AsciiHeaderLine(const THexHeader& h, int index, int pageNumber) {
  switch (index) {
    case 1: {
      std::string line = "Source File : " + h.SourceName;
      if (line.size() > 77) line.resize(77);
      return line;
    }
    case 2: {
      const std::string& date = h.Date;  // e.g. 21Dec98
      auto part = [&](size_t pos, size_t n) { return pos < date.size() ? date.substr(pos, n) : ""; };
      return "Date        : " + part(0, 2) + "-" + part(2, 3) + "-" + part(5, 2);
    }
    case 3: {
      const int hour = h.Time / 100;
      const int minute = h.Time % 100;
      if (hour <= 12) return "Time        : " + std::to_string(hour) + ":" + TwoDigits(minute) + " a.m.";
      return "Time        : " + std::to_string(hour - 12) + ":" + TwoDigits(minute) + " p.m.";
    }
    case 4: return "Version     : " + h.Version;
    case 5: return "Notice      : ";
    case 6: return "Page Number : " + std::to_string(pageNumber);
    default: return "";
  }
}

// The data records and the segment changes of the image, in order.
template <typename Emit>
void ForEachRecord(const TCodeImage& image, const THexFormatInfo& info, Emit emit) {
  const int size = info.ChunkSize;
  uint32_t segment = 0;  // segment 0 comes first, whether it holds code or not
  for (const auto& [index, chunk] : image.Chunks()) {
    const uint64_t chunkAddress = uint64_t{index} * TCodeImage::kChunkBytes;
    const uint32_t high = static_cast<uint32_t>(chunkAddress / kSegmentBytes);
    if (high != segment) {
      emit(true, static_cast<uint16_t>(high), TRun{});
      segment = high;
    }
    const int base = static_cast<int>(chunkAddress % kSegmentBytes);
    for (int part = 0; part < static_cast<int>(TCodeImage::kChunkBytes); part += size) {
      int start = 0;
      while (start < size) {
        // The next used run within this part of the chunk.
        while (start < size && !chunk.IsUsed(static_cast<uint32_t>(part + start))) ++start;
        if (start == size) break;
        int last = start;
        while (last + 1 < size && chunk.IsUsed(static_cast<uint32_t>(part + last + 1))) ++last;
        if (info.Code == hfAscii) {
          start = 0;  // the dump prints whole chunks
          last = size - 1;
        }
        emit(false, static_cast<uint16_t>(high), TRun{&chunk.Bytes[part], static_cast<uint16_t>(high), base + part, start, last});
        start = last + 1;
      }
    }
  }
}

}  // namespace

bool HexFormatReaches(THexFormat format, uint32_t byteAddress) {
  // INHX32 and the ASCII dump reach any address; INHX8S and INHX16 (which give word
  // addresses) 128 KB; the byte-addressed INHX8M and S1 64 KB.
  if (format == hfInhx32 || format == hfAscii) return true;
  if (format == hfInhx8sLow || format == hfInhx8sHigh || format == hfInhx16) return byteAddress < 0x20000;
  return byteAddress < 0x10000;
}

std::string_view HexExtension(THexFormat format) {
  const THexFormatInfo* info = FindHexFormat(format);
  return info ? info->Extension : std::string_view();
}

std::vector<std::string> HexFileNamesFor(THexFormat format, std::string_view name) {
  const THexFormatInfo* info = FindHexFormat(format);
  if (!info || name.empty()) return {};
  std::string first(name);
  if (LacksExtension(first)) first += info->Extension;
  std::vector<std::string> names = {first};
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  const size_t n = first.size();
  if (format == hfInhx8sLow && n >= 3 && upper(first[n - 3]) == 'H' && upper(first[n - 2]) == 'X' &&
      upper(first[n - 1]) == 'L') {
    first.back() = 'H';
    names.push_back(first);
  }
  return names;
}

void ForEachHexLine(const TCodeImage& image, THexFormat format, const THexHeader& header,
                    const std::function<void(std::string_view)>& line) {
  const THexFormatInfo* info = FindHexFormat(format);
  if (!info) return;
  if (format == hfInhx32) line(ExtendedAddressRecord(0));
  int headerCounter = 0;
  int pageLines = 0;
  int pageNumber = 1;
  // Headers before the first record, and a new page whenever one is full.
  auto beforeRecord = [&]() {
    for (;;) {
      if (headerCounter < info->HeaderLines) {
        line(format == hfS1 ? S0Record(header) : AsciiHeaderLine(header, headerCounter, pageNumber));
        pageLines = headerCounter;  // the eighth header line leaves the page count at 7
        ++headerCounter;
        continue;
      }
      if (format == hfAscii && pageLines > kAsciiPageLines) {
        pageLines = 0;
        headerCounter = 0;
        ++pageNumber;
        line("\f");
        continue;
      }
      return;
    }
  };
  ForEachRecord(image, *info, [&](bool segmentChange, uint16_t high, const TRun& run) {
    beforeRecord();
    if (segmentChange) {
      if (format == hfInhx32) line(ExtendedAddressRecord(high));
      return;
    }
    line(info->Record(run));
    ++pageLines;
  });
  beforeRecord();
  line(info->EndLine);
}

std::string HexFileText(const TCodeImage& image, THexFormat format, const THexHeader& header) {
  std::string text;
  ForEachHexLine(image, format, header, [&](std::string_view l) {
    text += l;
    text += "\r\n";
  });
  return text;
}

THexWriteResult WriteHexFiles(const TCodeImage& image, THexFormat format, std::string_view name,
                              const THexHeader& header) {
  THexWriteResult result;
  const std::vector<std::string> names = HexFileNamesFor(format, name);
  for (size_t i = 0; i < names.size(); ++i) {
    const THexFormat part = i == 0 ? format : hfInhx8sHigh;
    TextWriter out;
    if (!out.Create(names[i])) {
      result = {false, true, names[i]};
      return result;
    }
    ForEachHexLine(image, part, header, [&](std::string_view l) { out.WriteLine(l); });
    // A hex file cut short (a full disk) is not put in place.
    if (!out.Close()) {
      result = {false, false, names[i]};
      return result;
    }
  }
  return result;
}

}  // namespace korax
