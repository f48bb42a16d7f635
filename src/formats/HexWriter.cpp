// The hex file writer. Goes through the image segment by segment (64 KB each, the first
// always segment 0), chunk by chunk of the format's record width; each record covers one
// run of used bytes within one chunk, so no record spans an unused gap or a chunk boundary.
#include "formats/HexWriter.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Paths.h"
#include "platform/Platform.h"

namespace korax {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr uint32_t kSegmentBytes = 0x10000;
constexpr int kAsciiPageLines = 55;  // records on a page of the ASCII dump, headers included
// The longest data record: the ASCII dump's 32 bytes as hex and as characters.
constexpr size_t kMaxRecordText = 160;

// The two hex digits of every byte value, so that a byte is written with one copy.
constexpr std::array<char, 512> kHexPairs = [] {
  std::array<char, 512> pairs{};
  for (int b = 0; b < 256; ++b) {
    pairs[2 * b] = kHexDigits[b >> 4];
    pairs[2 * b + 1] = kHexDigits[b & 0x0F];
  }
  return pairs;
}();

// Builds one record in place: the bytes are written as hex and summed for the checksum.
// A data record fits its fixed room (at most 32 bytes of the image each); the text of a
// longer one, such as an S0 record of a long name, grows a string instead.
struct RecordBuilder {
  char fixed[kMaxRecordText];
  std::string grown;
  char* text = fixed;
  size_t room = kMaxRecordText;
  size_t at = 0;
  unsigned sum = 0;
  void Start(std::string_view head, size_t bytes) {
    const size_t need = head.size() + 2 * bytes;
    if (need > room) {
      grown.resize(need);
      text = grown.data();
      room = need;
    }
    if (!head.empty()) std::memcpy(text, head.data(), head.size());
    at = head.size();
    sum = 0;
  }
  // `count` bytes from `data` on, `step` apart.
  void Bytes(const uint8_t* data, int count, int step) {
#if defined(__SSE2__)
    // A record of 16 bytes in a row, the most common one, as 32 digits at once.
    if (count == 16 && step == 1) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      const __m128i low4 = _mm_set1_epi8(0x0F);
      const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low4);
      const __m128i low = _mm_and_si128(bytes, low4);
      // A nibble n becomes '0' + n, and 7 more from 10 on ('A' = '0' + 17).
      const auto digits = [](__m128i n) {
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(n, _mm_set1_epi8(9)), _mm_set1_epi8(7));
        return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), letters);
      };
      char* p = text + at;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), digits(_mm_unpacklo_epi8(high, low)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), digits(_mm_unpackhi_epi8(high, low)));
      const __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
      sum += static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
      at += 32;
      return;
    }
#endif
    char* p = text + at;
    unsigned total = sum;
    for (int i = 0; i < count; ++i, data += step) {
      std::memcpy(p, &kHexPairs[2 * *data], 2);
      p += 2;
      total += *data;
    }
    at = static_cast<size_t>(p - text);
    sum = total;
  }
  void Byte(uint8_t b) {
    std::memcpy(text + at, &kHexPairs[2 * b], 2);
    at += 2;
    sum += b;
  }
  void Char(char c) { text[at++] = c; }
  std::string_view IntelEnd() {
    Byte(static_cast<uint8_t>(-sum & 0xFF));
    return {text, at};
  }
  std::string_view MotorolaEnd() {
    Byte(static_cast<uint8_t>(~sum & 0xFF));
    return {text, at};
  }
  std::string_view Text() const { return {text, at}; }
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

std::string_view Inhx8mRecord(RecordBuilder& rec, const TRun& r) {
  IntelHead(rec, r.last - r.start + 1, ByteAddress(r), r.last - r.start + 1);
  rec.Bytes(r.chunk + r.start, r.last - r.start + 1, 1);
  return rec.IntelEnd();
}

std::string_view Inhx8sLowRecord(RecordBuilder& rec, const TRun& r) {
  IntelHead(rec, (r.last - r.start + 1) / 2, WordAddress(r), (r.last - r.start + 1) / 2);
  rec.Bytes(r.chunk + r.start, (r.last - r.start + 1) / 2, 2);
  return rec.IntelEnd();
}

std::string_view Inhx8sHighRecord(RecordBuilder& rec, const TRun& r) {
  IntelHead(rec, (r.last - r.start + 1) / 2, WordAddress(r), (r.last - r.start + 1) / 2);
  rec.Bytes(r.chunk + r.start + 1, (r.last - r.start + 1) / 2, 2);
  return rec.IntelEnd();
}

std::string_view Inhx16Record(RecordBuilder& rec, const TRun& r) {
  IntelHead(rec, (r.last - r.start + 1) / 2, WordAddress(r), (r.last - r.start + 1) / 2 * 2);
  for (int i = r.start; i + 1 <= r.last; i += 2) {
    rec.Byte(r.chunk[i + 1]);
    rec.Byte(r.chunk[i]);
  }
  return rec.IntelEnd();
}

std::string_view S1Record(RecordBuilder& rec, const TRun& r) {
  const int n = r.last - r.start + 1;
  const uint16_t b = ByteAddress(r);
  rec.Start("S1", 3 + static_cast<size_t>(n) + 1);
  rec.Byte(static_cast<uint8_t>(n + 3));
  rec.Byte(static_cast<uint8_t>(b >> 8));
  rec.Byte(static_cast<uint8_t>(b & 0xFF));
  rec.Bytes(r.chunk + r.start, n, 1);
  return rec.MotorolaEnd();
}

// The whole 32-byte chunk, unused bytes included, as hex and as characters.
std::string_view AsciiRecord(RecordBuilder& rec, const TRun& r) {
  rec.Start("", 0);
  rec.Byte(static_cast<uint8_t>(r.high >> 8));
  rec.Byte(static_cast<uint8_t>(r.high & 0xFF));
  rec.Char(' ');
  rec.Byte(static_cast<uint8_t>(r.offset >> 8));
  rec.Byte(static_cast<uint8_t>(r.offset & 0xFF));
  rec.Char(' ');
  rec.Char(' ');
  for (int i = 0; i < 32; ++i) {
    rec.Byte(r.chunk[i]);
    rec.Char(' ');
    if (i == 15) rec.Char(' ');
  }
  rec.Char(' ');
  rec.Char(' ');
  for (int i = 0; i < 32; ++i) {
    char c = static_cast<char>(r.chunk[i] & 0x7F);
    rec.Char(c < 0x20 ? ' ' : c);
  }
  return rec.Text();
}

using RecordWriter = std::string_view (*)(RecordBuilder&, const TRun&);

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
  return std::string(rec.IntelEnd());
}

std::string S0Record(const THexHeader& header) {
  const std::string& name = header.SourceName;
  RecordBuilder rec;
  rec.Start("S0", 3 + name.size() + 1);
  rec.Byte(static_cast<uint8_t>(name.size() + 3));
  rec.Byte(0);
  rec.Byte(0);
  for (char c : name) rec.Byte(static_cast<uint8_t>(c));
  return std::string(rec.MotorolaEnd());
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

// The data records and the segment changes of the image, in order. Each part of a chunk
// (16 or 32 bytes) takes its used bits from the chunk's bitmap at once; its runs of used
// bytes follow from them.
template <typename Emit>
void ForEachRecord(const TCodeImage& image, const THexFormatInfo& info, Emit emit) {
  const int size = info.ChunkSize;
  const uint64_t partMask = (uint64_t{1} << size) - 1;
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
      uint64_t used = (chunk.Used[static_cast<size_t>(part) >> 6] >> (part & 63)) & partMask;
      if (used == 0) continue;
      const TRun whole{&chunk.Bytes[static_cast<size_t>(part)], static_cast<uint16_t>(high), base + part, 0, size - 1};
      if (info.Code == hfAscii) {  // the dump prints whole chunks
        emit(false, static_cast<uint16_t>(high), whole);
        continue;
      }
      while (used != 0) {
        const int start = std::countr_zero(used);
        const int length = std::countr_one(used >> start);
        TRun run = whole;
        run.start = start;
        run.last = start + length - 1;
        emit(false, static_cast<uint16_t>(high), run);
        used &= ~(((uint64_t{1} << length) - 1) << start);
      }
    }
  }
}

// Every line of one hex file in order, without line ends, handed to `line`.
template <typename Line>
void EmitHexLines(const TCodeImage& image, THexFormat format, const THexHeader& header, Line&& line) {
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
  RecordBuilder rec;
  ForEachRecord(image, *info, [&](bool segmentChange, uint16_t high, const TRun& run) {
    beforeRecord();
    if (segmentChange) {
      if (format == hfInhx32) line(ExtendedAddressRecord(high));
      return;
    }
    line(info->Record(rec, run));
    ++pageLines;
  });
  beforeRecord();
  line(info->EndLine);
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
  EmitHexLines(image, format, header, [&](std::string_view l) { line(l); });
}

std::string HexFileText(const TCodeImage& image, THexFormat format, const THexHeader& header) {
  std::string text;
  EmitHexLines(image, format, header, [&](std::string_view l) {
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
    EmitHexLines(image, part, header, [&](std::string_view l) { out.WriteLine(l); });
    // A hex file cut short (a full disk) is not put in place.
    if (!out.Close()) {
      result = {false, false, names[i]};
      return result;
    }
  }
  return result;
}

}  // namespace korax
