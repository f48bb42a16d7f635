// The paged listing file: page headers, the object-code column, wrapping of long lines,
// the memory usage map and the closing summary. Every physical line written also gets a
// line record in the debug file.
#include "output/Lister.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Assembly.h"
#include "base/Version.h"
#include "output/CodFile.h"
#include "primitives/OpenFiles.h"
#include "primitives/RunOutputs.h"
#include "primitives/ToolBox.h"
#include "symbols/Defines.h"
#include "symbols/Mapper.h"
#include "symbols/Symbols.h"

namespace korax {

namespace {

constexpr int kVersionWidth = 21;
constexpr int kHeaderNameWidth = 32;
constexpr int kHeaderLines = 6;     // header line, title, subtitle, two headings, blank
constexpr int kObjectWidth = 22;    // object-code column of the first line of a statement
constexpr int kObjectMore = 15;     // object code on each further line
constexpr int kContinuationIndent = 28;  // wrapped text starts below the source column

std::string PadRight(std::string_view text, int width) {
  std::string s(text);
  if (static_cast<int>(s.size()) < width) s.append(static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

std::string PadLeft(std::string_view text, int width) {
  std::string s(text);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

// The two decimal digits of 0..99.
constexpr std::array<char, 200> kDecimalPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// A line number in five digits; a line past 99999 widens the column rather than losing
// digits. Writes them into `out` (room for 10) and returns their count.
size_t LineNumberDigits(char* out, uint32_t number) {
  if (number < 100000) {
    out[0] = static_cast<char>('0' + number / 10000);
    number %= 10000;
    std::memcpy(out + 1, &kDecimalPairs[2 * (number / 100)], 2);
    std::memcpy(out + 3, &kDecimalPairs[2 * (number % 100)], 2);
    return 5;
  }
  return static_cast<size_t>(std::to_chars(out, out + 10, number).ptr - out);
}

void AppendLineNumber(std::string& out, uint32_t number) {
  char digits[10];
  out.append(digits, LineNumberDigits(digits, number));
}

// A number right-aligned in `width` characters (never cut).
std::string Number(int32_t value, int width) { return PadLeft(IntToDecimal(value), width); }

std::string TwoDigits(int n) {
  std::string s = IntToDecimal(n);
  return s.size() < 2 ? "0" + s : s;
}

// The main source file's name without its directory, upper case, at most 32 characters.
std::string HeaderFileName(const Assembly& a) {
  std::string_view path = a.options.SourceFileName;
  size_t cut = path.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  return UpperText(Cut(name, kHeaderNameWidth));
}

bool ListingWritable(const Assembly& a) {
  return !a.FirstPass && a.options.ListFileWanted && a.listing.ListingFileOpen;
}

// The memory map's marks of four addresses, the lowest bit first.
constexpr std::array<std::array<char, 4>, 16> kMarksOfNibble = [] {
  std::array<std::array<char, 4>, 16> marks{};
  for (int n = 0; n < 16; ++n)
    for (int i = 0; i < 4; ++i) marks[n][i] = (n >> i) & 1 ? 'X' : '-';
  return marks;
}();

// The bits 0, 2, 4, ... 62 of `x` as bits 0..31.
uint64_t EvenBits(uint64_t x) {
  x &= 0x5555555555555555u;
  x = (x | x >> 1) & 0x3333333333333333u;
  x = (x | x >> 2) & 0x0F0F0F0F0F0F0F0Fu;
  x = (x | x >> 4) & 0x00FF00FF00FF00FFu;
  x = (x | x >> 8) & 0x0000FFFF0000FFFFu;
  x = (x | x >> 16) & 0x00000000FFFFFFFFu;
  return x;
}

// One line of the memory map for the segment address `start`, which lies in `chunk`, into
// `line`; adds its used addresses within program memory to `used`.
void MemoryMapLine(Assembly& a, uint32_t segment, uint32_t start, const TCodeImage::TChunk& chunk, int32_t& used,
                   std::string& line) {
  const bool words = a.target.AddressesPerWord == 1;
  const uint32_t high = segment << 16;
  uint32_t label = high + start;
  if (words) label /= 2;
  // "hhhh :" and four groups of a blank and 16 marks, filled in place.
  constexpr size_t headSize = 6;
  line.resize(headSize + 4 * 17);
  PutHexDigits<4>(line.data(), label & 0xFFFF);
  std::memcpy(line.data() + 4, " :", 2);
  // One mark per word (tested at its first byte) or per byte: 64 of them, bit k for the
  // k-th. A line covers 128 or 64 bytes from a multiple of its size, so it lies within
  // one chunk of the image and one or two of the chunk's words of used bits.
  const uint32_t word = start % TCodeImage::kChunkBytes / 64;
  const uint64_t marks = words ? EvenBits(chunk.Used[word]) | EvenBits(chunk.Used[word + 1]) << 32 : chunk.Used[word];
  char* mark = line.data() + headSize;
  for (int group = 0; group < 4; ++group) {
    *mark++ = ' ';
    for (int nibble = 0; nibble < 4; ++nibble, mark += 4)
      std::memcpy(mark, kMarksOfNibble[(marks >> (group * 16 + nibble * 4)) & 0xF].data(), 4);
  }
  // The used addresses count while they lie within program memory.
  const auto address = [&](int k) {
    const int64_t byteAddress = int64_t{high} + start + (words ? 2 * k : k);
    return words ? byteAddress / 2 : byteAddress;
  };
  if (address(63) <= a.device.MaxRomAddress) {
    used += std::popcount(marks);
  } else {
    for (int k = 0; k < 64; ++k)
      if ((marks >> k) & 1 && address(k) <= a.device.MaxRomAddress) ++used;
  }
}

// The page header line up to its page number.
std::string PageHeaderHead(const Assembly& a) {
  const StartTime& t = a.startTime;
  std::string line(kProductName);
  line += ' ';
  line += PadRight(kVersionString, kVersionWidth);
  line += "  ";
  line += PadLeft(HeaderFileName(a), kHeaderNameWidth);
  line += "   ";
  line += IntToDecimal(t.month) + "-" + IntToDecimal(t.day) + "-" + IntToDecimal(t.year);
  line += "  ";
  line += IntToDecimal(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
  line += "         PAGE ";
  return line;
}

}  // namespace

std::string PageHeaderLine(const Assembly& a, int32_t pageNumber) { return PageHeaderHead(a) + Number(pageNumber, 2); }

void ResetListingForPass(Assembly& a) {
  ListingState& l = a.listing;
  l.ListingOn = a.options.ListFileWanted;
  l.ListWrap = true;
  l.FixedFormat = true;
  l.ListPageLength = kDefaultPageLength;
  l.ListLineWidth = kDefaultLineWidth;
  l.ListTitle.clear();
  l.ListSubtitle.clear();
  if (!a.options.MacroExpansionFromCommandLine) l.ListMacroExpansion = true;
}

void OpenListingFile(Assembly& a, std::string_view name) {
  const std::string key = UpperText(name);
  a.listing.PageHeaderHead.clear();
  a.listing.ListingFileOpen = key != "CON" && key != "CON:";
  if (!a.listing.ListingFileOpen) return;
  if (!OpenTextFile(a, a.listing.file, name, "listing file")) {
    a.listing.ListingFileOpen = false;
    ReportOpenFailure(a, name, "list file");
  }
}

void CloseListingFile(Assembly& a) {
  // A listing cut short by a full disk fails the run instead of passing for complete.
  if (a.listing.ListingFileOpen) {
    if (!MayReplaceWithOutput(a, a.options.ListFileName))
      a.listing.file.Remove();
    else if (!a.listing.file.Close())
      ReportWriteFailure(a, a.options.ListFileName, "listing file");
  }
  a.listing.ListingFileOpen = false;
}

bool StartListingPage(Assembly& a, int linesNeeded) {
  if (a.FirstPass || !a.listing.ListingOn) return false;
  ListingState& l = a.listing;
  const int32_t pageLength = a.listing.ListPageLength & 0xFF;  // only the low byte counts
  if (linesNeeded > 0 && (pageLength == 0 || linesNeeded <= pageLength - l.PageLine)) return false;

  ++l.PageNumber;
  if (l.PageNumber > 1) l.file.Write("\f");
  if (l.PageHeaderHead.empty()) l.PageHeaderHead = PageHeaderHead(a);
  const size_t headSize = l.PageHeaderHead.size();
  // The page number right-aligned in two characters, or wider.
  char digits[16];
  size_t count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, l.PageNumber).ptr - digits);
  if (count < 2) l.PageHeaderHead += ' ';
  l.PageHeaderHead.append(digits, count);
  l.file.WriteLine(l.PageHeaderHead);
  l.PageHeaderHead.resize(headSize);
  l.file.WriteLine(a.listing.ListTitle);
  l.file.WriteLine(a.listing.ListSubtitle);
  l.file.WriteLine(l.ListHeading1);
  l.file.WriteLine(l.ListHeading2);
  l.file.WriteLine("");
  l.PageLine = kHeaderLines;

  const uint8_t savedFlags = a.cursor.ListLineFlags;
  if (l.PageNumber == 1) {
    // The whole first header is one record; its address field stays 6 until the
    // next source line is read.
    a.cursor.ListLineFlags = kLineFirstPage;
    a.cursor.ListLineAddress = kHeaderLines;
    RecordListingLine(a.cod.Inputs, a.cursor);
  } else {
    a.cursor.ListLineFlags = kLineListingOnly;
    for (int i = 0; i < kHeaderLines; ++i) RecordListingLine(a.cod.Inputs, a.cursor);
  }
  a.cursor.ListLineFlags = savedFlags;
  return true;
}

namespace {

// A new page when the current one has no room for another line.
void MakeRoomForLine(Assembly& a) {
  const int32_t pageLength = a.listing.ListPageLength & 0xFF;  // only the low byte counts
  if (pageLength != 0 && a.listing.PageLine >= pageLength) StartListingPage(a, 1);
}

// A physical line has been written: its line record, and its place on the page.
[[gnu::always_inline]] inline void CountListingLine(Assembly& a) {
  if (!a.FirstPass) RecordListingLine(a.cod.Inputs, a.cursor);
  if ((a.listing.ListPageLength & 0xFF) != 0) ++a.listing.PageLine;
}

}  // namespace

void WriteListingLine(Assembly& a, std::string_view text) {
  MakeRoomForLine(a);
  a.listing.file.WriteLine(text);
  CountListingLine(a);
}

void ListLine(Assembly& a, std::string_view text) {
  if (!ListingWritable(a)) return;
  const int width = a.listing.ListLineWidth;
  const int length = static_cast<int>(text.size());
  if (width <= 0 || length <= width) {
    WriteListingLine(a, text);
    return;
  }
  WriteListingLine(a, text.substr(0, static_cast<size_t>(width)));
  // Continuation lines start below the source column; with no room there (a width of
  // 28 or less) the rest is dropped as when wrapping is off.
  const int room = width - kContinuationIndent;
  if (!a.listing.ListWrap || room <= 0) return;
  a.cursor.ListLineFlags &= static_cast<uint8_t>(~kLineFirstPhysical);
  std::string& piece = a.listing.WrapText;
  for (int pos = width; pos < length; pos += room) {
    piece.assign(kContinuationIndent, ' ');
    piece.append(text.substr(static_cast<size_t>(pos), static_cast<size_t>(room)));
    WriteListingLine(a, piece);
  }
}

void ListBlankLine(Assembly& a) { ListLine(a, ""); }

namespace {

// The object-code column of at most kObjectWidth characters, filled with blanks; the
// column and what follows it take 24 bytes or more at `at`. The field's room is read in
// whole words and the characters past its end replaced by blanks.
inline void PutObjectColumn(char* at, const LineCursorState::TObjectField& field) {
  static_assert(LineCursorState::TObjectField::kCapacity >= 24 && kObjectWidth <= 24);
#if defined(__SSE2__)
  // Bytes 0..15 and 8..23, each kept where its index is below the field's size.
  const __m128i size = _mm_set1_epi8(static_cast<char>(field.size()));
  const __m128i blanks = _mm_set1_epi8(' ');
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int k = 0; k <= 8; k += 8) {
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.data() + k));
    const __m128i keep = _mm_cmpgt_epi8(size, _mm_add_epi8(index, _mm_set1_epi8(static_cast<char>(k))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + k), _mm_or_si128(_mm_and_si128(keep, text), _mm_andnot_si128(keep, blanks)));
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kBlanks = 0x2020202020202020u;
    const size_t n = field.size();
    for (size_t k = 0; k < 24; k += 8) {
      uint64_t word;
      std::memcpy(&word, field.data() + k, 8);
      const size_t have = n > k ? n - k : 0;
      const uint64_t keep = have >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * have)) - 1;
      word = (word & keep) | (kBlanks & ~keep);
      std::memcpy(at + k, &word, 8);
    }
  } else {
    std::memset(at, ' ', kObjectWidth);
    std::memcpy(at, field.data(), field.size());
  }
#endif
}

// The digits of line `number` and a blank, their count in `size`: the last ones moved on
// by one for the next line, as most listed lines follow the one before.
const char* LineNumberField(ListingState& l, uint32_t number, size_t& size) {
  if (number != l.DigitsNumber) {
    char* d = l.Digits;
    const bool next = number != 0 && number - 1 == l.DigitsNumber;
    int i = l.DigitsSize - 1;
    if (next)
      while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (next && i >= 0) {
      ++d[i];
    } else {
      // Another number, or one more digit.
      l.DigitsSize = static_cast<uint8_t>(LineNumberDigits(d, number));
      d[l.DigitsSize] = ' ';
    }
    l.DigitsNumber = number;
  }
  size = l.DigitsSize + size_t{1};
  return l.Digits;
}

// Every case of ListSourceLine: pieces that wrap, object code past the first piece,
// macro lines and numbers of six digits or more.
[[gnu::noinline]] void ListSourceLineFully(Assembly& a, std::string_view sourceText) {
  const std::string_view field = a.cursor.ListObjectField;
  const bool callLine = a.expansion.MacroCallLine && a.expansion.MacroDepth == 1;
  const bool shown = a.expansion.MacroDepth == 0 || a.listing.ListMacroExpansion || callLine;
  std::string& line = a.listing.LineText;

  // First piece: 22 characters of the object field, the line number, the source text.
  if (shown) {
    // The line number and a blank, or the mark of a macro's line.
    const uint32_t number = a.cursor.ListLineNumber;
    const bool numbered = (a.expansion.MacroDepth <= 0 || callLine) && !a.expansion.ExitmLine;
    char mark[12];
    size_t markSize = 6;
    if (!numbered) {
      std::memcpy(mark, "    M ", 6);
    } else {
      markSize = LineNumberDigits(mark, number);
      mark[markSize++] = ' ';
    }
    const size_t head = std::min<size_t>(field.size(), kObjectWidth);
    line.assign(kObjectWidth, ' ');
    line.replace(0, head, field.data(), head);
    line.append(mark, markSize);
    line.append(sourceText);
    ListLine(a, line);
  }
  a.cursor.ListLineFlags &= static_cast<uint8_t>(~kLineFirstPhysical);

  // Further pieces: 7 spaces and the next 15 characters each.
  for (size_t pos = kObjectWidth; pos < field.size(); pos += kObjectMore) {
    if (shown) {
      line.assign(7, ' ');
      line.append(field.substr(pos, kObjectMore));
      ListLine(a, line);
    }
    a.cursor.ListLineFlags &= static_cast<uint8_t>(~kLineFirstPhysical);
  }
}

}  // namespace

void ListSourceLine(Assembly& a, std::string_view sourceText) {
  if (a.FirstPass || !a.listing.ListingOn) return;
  // Nearly every line: outside macros, its object code within the first piece and the
  // piece within the line width. It is composed where the file's text gathers.
  ListingState& l = a.listing;
  const std::string_view field = a.cursor.ListObjectField;
  const int width = l.ListLineWidth;
  if (a.expansion.MacroDepth == 0 && !a.expansion.ExitmLine && field.size() <= kObjectWidth &&
      a.options.ListFileWanted && l.ListingFileOpen) {
    size_t markSize;
    const char* mark = LineNumberField(l, a.cursor.ListLineNumber, markSize);
    const size_t size = kObjectWidth + markSize + sourceText.size();
    if ((width <= 0 || size <= static_cast<size_t>(width)) && size <= TextWriter::kMaxDirectLine) {
      MakeRoomForLine(a);
      if (char* at = l.file.BeginLine(size)) {
        PutObjectColumn(at, a.cursor.ListObjectField);
        // The line's room takes 8 bytes here: the mark is 6 or more, and CR LF follows.
        if (markSize <= 8)
          std::memcpy(at + kObjectWidth, mark, 8);
        else
          std::memcpy(at + kObjectWidth, mark, markSize);
        std::memcpy(at + kObjectWidth + markSize, sourceText.data(), sourceText.size());
        l.file.EndLine(size);
        CountListingLine(a);
        a.cursor.ListLineFlags &= static_cast<uint8_t>(~kLineFirstPhysical);
        return;
      }
    }
  }
  ListSourceLineFully(a, sourceText);
}

void SetListingAddress(Assembly& a) {
  if (!ObjectFieldWanted(a)) return;
  // Composed in place: this runs for every listed line. Six digits and a blank for byte
  // addresses, four and three blanks for word addresses, four and a blank for the
  // byte-wide memory.
  const uint32_t lc = static_cast<uint32_t>(a.target.LocationCounter);
  auto& field = a.cursor.ListObjectField;
  field.clear();
  char* text = field.End();
  if (a.target.AddressesPerWord == 2) {
    PutHexDigits<6>(text, lc);
    text[6] = ' ';
    field.Grow(7);
  } else if (a.target.AddressesPerWord != 0) {
    PutHexDigits<4>(text, static_cast<uint32_t>(static_cast<int32_t>(lc) / 2));
    std::memcpy(text + 4, "   ", 3);
    field.Grow(7);
  } else {
    PutHexDigits<4>(text, lc);
    text[4] = ' ';
    field.Grow(5);
  }
}

void SetListingHeadings(Assembly& a, std::string_view first, std::string_view second) {
  a.listing.ListHeading1 = Cut(first, kMaxText);
  a.listing.ListHeading2 = Cut(second, kMaxText);
}

void WriteListingRaw(Assembly& a, std::string_view text) {
  if (!ListingWritable(a)) return;
  a.listing.file.Write(text);
}

std::string LineNumberText(const Assembly& a) {
  std::string text;
  AppendLineNumber(text, a.cursor.ListLineNumber);
  return text;
}

bool ObjectFieldWanted(const Assembly& a) { return !a.FirstPass && a.options.ListFileWanted; }

void ShowValueInObjectField(Assembly& a, int32_t value) {
  if (!ObjectFieldWanted(a)) return;
  a.cursor.ListObjectField.assign(2, ' ');
  AppendHex(a.cursor.ListObjectField, value, 8);
}

void ListMemoryMap(Assembly& a) {
  if (!a.listing.MemoryMapWanted) return;
  a.cursor.ListLineFlags = kLineListingOnly;
  const uint32_t perLine = a.target.AddressesPerWord == 1 ? 128 : 64;  // bytes per map line

  const std::string heading = "MEMORY USAGE MAP ('X' = Used,  '-' = Unused)";
  SetListingHeadings(a, heading, "");
  if (!StartListingPage(a, 13)) {
    ListBlankLine(a);
    ListBlankLine(a);
    ListLine(a, heading);
    ListBlankLine(a);
  }

  int32_t used = 0;
  // A line for each run of perLine bytes with a byte used, in address order. A run lies
  // within one chunk of the image and one or two of its words of used bits.
  static_assert(TCodeImage::kChunkBytes % 128 == 0);
  for (const auto& [index, chunk] : a.cod.Image.Chunks()) {
    const uint32_t address = index * TCodeImage::kChunkBytes;
    for (uint32_t offset = 0; offset < TCodeImage::kChunkBytes; offset += perLine) {
      const uint32_t word = offset / 64;
      if ((chunk.Used[word] | (perLine == 128 ? chunk.Used[word + 1] : 0)) == 0) continue;
      std::string& line = a.listing.LineText;
      MemoryMapLine(a, address >> 16, (address & 0xFFFF) + offset, chunk, used, line);
      StartListingPage(a, 8);
      ListLine(a, line);
    }
  }

  ListBlankLine(a);
  ListLine(a, "All other memory blocks unused.");
  ListBlankLine(a);

  std::string_view kind = a.target.AddressesPerWord == 0   ? "Memory Bytes"
                          : a.target.AddressesPerWord == 2 ? "Program Memory Bytes"
                                                    : "Program Memory Words";
  ListLine(a, std::string(kind) + " Used: " + Number(used, 5));
  if (a.target.CurrentCore != cfCore16Basic && a.target.CurrentCore != cfCore16)
    ListLine(a, std::string(kind) + " Free: " + Number(a.device.MaxRomAddress + 1 - used, 5));
  ListBlankLine(a);
  a.listing.PageLine += 2;
}

void WriteListingSummary(Assembly& a) {
  SetListingHeadings(a, "", "");
  ListBlankLine(a);
  StartListingPage(a, 4);
  ListLine(a, "Errors   : " + Number(a.diag.ErrorCount, 5));
  ListLine(a, "Warnings : " + Number(a.diag.WarningCount, 5) + " reported, " + Number(a.diag.WarningsSuppressed, 5) +
                  " suppressed");
  ListLine(a, "Messages : " + Number(a.diag.MessageCount, 5) + " reported, " + Number(a.diag.MessagesSuppressed, 5) +
                  " suppressed");
  ListBlankLine(a);
  WriteListingRaw(a, "\f");
}

void ListSymbolTable(Assembly& a) {
  if (!a.listing.ListSymbolTableWanted) return;
  a.cursor.ListLineFlags = kLineListingOnly;
  SetListingHeadings(a, "SYMBOL TABLE", "  LABEL" + std::string(27, ' ') + "  VALUE ");
  StartListingPage(a, 0);
  std::string line;
  ListingState& l = a.listing;
  for (TSymbol* symbol : SymbolsInOrder(a)) {
    const TSymbol& s = *symbol;
    const bool text = s.Kind == skDefineWithParams || s.Kind == skMacro || s.Kind == skDefine;
    // A value's line that fits the width is composed where the file's text gathers: the
    // name, blanks up to column 34, eight hex digits.
    const size_t size = std::max(s.Name.size(), size_t{34}) + 8;
    const int width = l.ListLineWidth;
    if (!text && (width <= 0 || size <= static_cast<size_t>(width)) && size <= TextWriter::kMaxDirectLine &&
        ListingWritable(a)) {
      MakeRoomForLine(a);
      if (char* at = l.file.BeginLine(size)) {
        std::memset(at + s.Name.size(), ' ', size - 8 - s.Name.size());
        std::memcpy(at, s.Name.data(), s.Name.size());
        PutHexDigits<8>(at + size - 8, static_cast<uint32_t>(s.Value));
        l.file.EndLine(size);
        CountListingLine(a);
        continue;
      }
    }
    line = s.Name;
    line.resize(std::max(line.size(), size_t{34}), ' ');
    if (s.Kind == skDefineWithParams || s.Kind == skMacro || s.Kind == skDefine) {
      if (const TTextDefine* d = FindDefine(a, s.Name)) line += d->Body;
    } else {
      AppendHex(line, s.Value, 8);
    }
    ListLine(a, line);
  }
}

}  // namespace korax
