// The file formats on their own: this program links korax_formats and nothing of the
// assembler. It reads an object file that the korax program makes, checks the reader's
// refusals one damaged field at a time, and writes hex and debug files from images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/CodWriter.h"
#include "formats/CodeImage.h"
#include "formats/DeviceTable.h"
#include "formats/DiagSink.h"
#include "formats/HexWriter.h"
#include "formats/ObjFormat.h"
#include "formats/ObjRead.h"

namespace korax {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class Scratch {
 public:
  Scratch() {
    dir_ = fs::temp_directory_path() / ("korax_formats_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(counter_++));
    fs::create_directories(dir_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path File(const std::string& name) const { return dir_ / name; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static inline int counter_ = 0;
  fs::path dir_;
};

// A 14-bit program with a data section, an external and a global: two sections, two
// relocations, two line numbers, ten symbol entries.
//   0..19 file header, 20..35 optional header, 36..75 section 1 (vars, udata),
//   76..115 section 2 (.code), 116..119 its contents, 120..143 its relocations,
//   144..175 its line numbers, 176..355 the symbols, 356.. the string table.
constexpr const char* kSource =
    "\tprocessor K14201\n\tEXTERN ext\n\tGLOBAL start\nvars\tUDATA\ncount\tRES 2\n"
    "\tCODE\nstart\tgoto ext\n\tmovlw LOW start\n\tEND\n";

Bytes MadeObject(const Scratch& s) {
  s.Write("prog.asm", kSource);
  const std::string command = "cd '" + s.File("").string() + "' && '" KORAX_PROGRAM "' /q /o prog.asm >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string text = s.Read("prog.O");
  return Bytes(text.begin(), text.end());
}

void Put(Bytes& b, size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(ObjRead, ReadsAnObjectFileOfTheAssembler) {
  Scratch s;
  const Bytes bytes = MadeObject(s);
  ASSERT_EQ(bytes.size() >= 360, true);
  const TObjReadResult r = ReadObject(bytes);
  ASSERT_TRUE(r.Ok) << r.Error.Text();
  const TObjectImage& o = r.Image;
  EXPECT_EQ(o.Header.SectionCount, 2);
  EXPECT_EQ(o.Header.SymbolTable, 176u);
  EXPECT_EQ(o.Header.SymbolCount, 10u);
  EXPECT_EQ(o.Optional.ProcessorType, 0x4201u);
  EXPECT_EQ(FindProcessorByIdentity(o.Optional.ProcessorType, o.Header.Flags & kObjFlagGeneric,
                                    o.Optional.ProgramWordWidth),
            FindProcessor("K14201"));
  ASSERT_EQ(o.Sections.size(), 2u);
  EXPECT_EQ(o.Sections[0].Name, "vars");
  EXPECT_TRUE(o.Sections[0].Contents.empty());
  const TObjSection& code = o.Sections[1];
  EXPECT_EQ(code.Name, ".code");
  // goto 0 is 0x2800, movlw 0 is 0x3000; the 14-bit core stores the low byte first.
  EXPECT_EQ(code.Contents, (std::vector<uint8_t>{0x00, 0x28, 0x00, 0x30}));
  ASSERT_EQ(code.Relocations.size(), 2u);
  EXPECT_EQ(code.Relocations[0].Type, rkGoto);
  EXPECT_EQ(o.SymbolAt(code.Relocations[0].Symbol)->Name, "ext");
  EXPECT_EQ(code.Relocations[1].Address, 2u);
  EXPECT_EQ(code.Relocations[1].Type, rkLowByte);
  EXPECT_EQ(o.SymbolAt(code.Relocations[1].Symbol)->Name, "start");
  ASSERT_EQ(code.LineNumbers.size(), 2u);
  EXPECT_EQ(code.LineNumbers[1].Line, 8);
  EXPECT_EQ(code.LineNumbers[1].Address, 1u);
  ASSERT_EQ(o.Symbols.size(), 7u);  // ten entries, three of them auxiliary
  EXPECT_EQ(o.Symbols[0].Class, kClassFile);
  EXPECT_TRUE(o.Symbols[0].FileName.ends_with("/prog.asm"));
  EXPECT_EQ(o.SymbolAt(1), nullptr);  // the auxiliary entry of .file
  EXPECT_EQ(o.SymbolAt(7), nullptr);
  EXPECT_EQ(o.SymbolAt(6)->AuxSize, 4u);
  EXPECT_EQ(o.SymbolAt(9)->Name, ".eof");
}

// A valid object with one field changed (or cut short) at a time: each is refused with
// its reason at the byte named.
TEST(ObjRead, RefusesEachDamagedField) {
  Scratch s;
  const Bytes good = MadeObject(s);
  ASSERT_TRUE(ReadObject(good).Ok);
  const size_t size = good.size();
  struct Case {
    const char* what;
    size_t at;  // the field changed
    uint64_t value;
    int width;
    uint64_t offset;  // the byte the reason names
    const char* reason;
  };
  const Case cases[] = {
      {"file magic", 0, 0x1235, 2, 0, "not an object file (magic 0x1235)"},
      {"optional header size", 16, 20, 2, 16, "optional header size 20, not 16"},
      {"optional magic", 20, 0x5679, 2, 20, "wrong optional header magic 0x5679"},
      {"section count", 2, 0xFFFF, 2, 2, "section headers beyond the end of the file"},
      {"section of 4 GB", 76 + 16, 0xFFFFFFFF, 4, 96, "the contents of section 2 beyond the end of the file"},
      {"contents past the end", 96, size - 2, 4, 96, "the contents of section 2 beyond the end of the file"},
      {"contents without position", 96, 0, 4, 96, "the contents of section 2 has entries but no position"},
      {"udata with contents", 36 + 20, 116, 4, 56, "section 1 holds uninitialised data but has contents"},
      {"relocation count", 76 + 32, 0xFFFF, 2, 100, "the relocations of section 2 beyond the end of the file"},
      {"shared relocation and line tables", 76 + 28, 120, 4, 104,
       "the line numbers of section 2 overlaps the relocations of section 2"},
      {"symbol count times size", 12, 0xFFFFFFFF, 4, 8, "symbol table beyond the end of the file"},
      {"string offset out of range", 176 + 18, 1000, 4, 194, "string offset 1000 outside the string table"},
      {"string offset in the size field", 176 + 18, 2, 4, 194, "string offset 2 outside the string table"},
      {"unterminated string", size - 1, 'x', 1, 194, "string at offset 4 is not terminated"},
      {"two auxiliary entries", 176 + 17, 2, 1, 193, "symbol 0 has 2 auxiliary entries"},
      {"auxiliary entry past the count", 176 + 9 * 18 + 17, 1, 1, 355,
       "symbol 9: its auxiliary entry lies past the symbol count"},
      {"section number out of range", 176 + 2 * 18 + 12, 3, 2, 224, "symbol 2 names section 3, which does not exist"},
      {"section aux disagrees", 176 + 7 * 18, 5, 4, 302,
       "symbol 6: its auxiliary entry disagrees with the header of section 2"},
      {"relocation past its section", 132, 4, 4, 132, "relocation 1 of section 2 lies past the end of its section"},
      {"relocation names no symbol", 124, 10, 4, 124, "relocation 0 of section 2 names symbol 10, which does not exist"},
      {"relocation names an aux entry", 124, 1, 4, 124, "relocation 0 of section 2 names an auxiliary entry"},
      {"relocation names a debug entry", 124, 9, 4, 124, "relocation 0 of section 2 names a debugging entry"},
      {"relocation of an unknown type", 130, 7, 2, 130, "relocation 0 of section 2 has the unknown type 7"},
      {"line of no .file", 144, 2, 4, 144, "line number 0 of section 2 names no .file entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    Put(b, c.at, c.value, c.width);
    const TObjReadResult r = ReadObject(b);
    ASSERT_FALSE(r.Ok);
    EXPECT_EQ(r.Error.Kind, TObjReadFailure::Damaged);
    EXPECT_EQ(r.Error.Text(), std::string(c.reason) + " at byte " + std::to_string(c.offset));
  }
  // Cut short at every record boundary (and one byte before the end): always refused.
  for (size_t cut : {size_t{0}, size_t{19}, size_t{20}, size_t{36}, size_t{76}, size_t{116}, size_t{120}, size_t{144},
                     size_t{176}, size_t{356}, size_t{360}, size - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(ReadObject(std::span<const uint8_t>(good.data(), cut)).Ok);
  }
}

TEST(ObjRead, RefusesWhatIsNoRegularFile) {
  Scratch s;
  TObjReadResult r = ReadObjectFile(s.File("").string());
  EXPECT_EQ(r.Error.Kind, TObjReadFailure::NotRegular);
  r = ReadObjectFile(s.File("missing.O").string());
  EXPECT_EQ(r.Error.Kind, TObjReadFailure::CannotOpen);
  ASSERT_EQ(::mkfifo(s.File("fifo").c_str(), 0600), 0);
  r = ReadObjectFile(s.File("fifo").string());  // no writer: must not block
  EXPECT_EQ(r.Error.Kind, TObjReadFailure::NotRegular);
}

// A file of more than 4 GiB is refused from its size alone: a sparse one takes no room.
TEST(ObjRead, RefusesAFileOfMoreThanFourGibibytesUnread) {
  Scratch s;
  s.Write("huge.O", "");
  std::error_code ec;
  fs::resize_file(s.File("huge.O"), (uint64_t{5} << 30), ec);
  if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
  const TObjReadResult r = ReadObjectFile(s.File("huge.O").string());
  EXPECT_EQ(r.Error.Kind, TObjReadFailure::TooLarge);
}

TEST(ObjFormat, RelocationKindsAreTheWritersCodes) {
  EXPECT_EQ(RelocationKinds().size(), kRelocationKindCount);
  for (uint16_t code = 0; code <= 40; ++code) {
    const bool emitted = code >= 1 && code <= 33 && code != 7;
    EXPECT_EQ(FindRelocationKind(code) != nullptr, emitted) << code;
  }
  EXPECT_EQ(FindRelocationKind(rkGoto)->Name, "goto");
  EXPECT_EQ(RelocatedDigits(rkCall, cfCore14), kDigit2 | kDigit3 | kDigit4);
  EXPECT_EQ(RelocatedDigits(rkCall, cfCore12), kDigit3 | kDigit4);
  EXPECT_EQ(RelocatedDigits(rkBankSelect, cfCore16Enhanced), kDigit4);
}

TEST(DeviceTable, FindsRowsByNameAndByObjectIdentity) {
  ASSERT_NE(FindProcessor("K14201"), nullptr);
  EXPECT_EQ(FindProcessor("k14201"), nullptr);  // names are upper case
  struct Case {
    uint32_t code;
    bool generic;
    uint32_t width;
    const char* row;  // nullptr: none
  } cases[] = {
      {0x4201, false, 14, "K14201"},  {0x4201, false, 16, nullptr}, {0x4521, false, 14, "K14521"},
      {0x4521, true, 14, "KX14"},     {0x8104, true, 8, "KX16E"},   {0x8104, false, 8, "K16E104"},
      {0x8550, true, 8, "KX16E"},     {0x1FFF, false, 8, "MEMDEV8"}, {0x1FFF, false, 16, "MEMDEV16"},
      {0x9999, false, 8, nullptr},
  };
  for (const Case& c : cases) {
    const TProcessorInfo* row = FindProcessorByIdentity(c.code, c.generic, c.width);
    EXPECT_EQ(row ? std::string(row->Name) : std::string("none"), c.row ? std::string(c.row) : std::string("none"))
        << std::hex << c.code;
  }
  std::string name = "yovk14201";
  NormaliseDeviceName(name, 32);
  EXPECT_EQ(name, "K14201");
}

TEST(CodeImage, KeepsUsedRanges) {
  TCodeImage image;
  EXPECT_TRUE(image.Empty());
  for (uint32_t a : {0u, 1u, 2u, 3u, 5u, 511u, 512u, 513u, 0x10000u}) EXPECT_FALSE(image.Store(a, 0xAA));
  EXPECT_TRUE(image.Store(2, 0x55));  // the second write of an address
  EXPECT_EQ(image.ByteAt(2), 0x55);
  EXPECT_EQ(image.ByteAt(4), 0);
  EXPECT_EQ(image.UsedCount(), 9u);
  EXPECT_EQ(image.UsedRanges(), (std::vector<TAddressRange>{{0, 3}, {5, 5}, {511, 513}, {0x10000, 0x10000}}));
  EXPECT_EQ(image.UsedRanges(2, 600), (std::vector<TAddressRange>{{2, 3}, {5, 5}, {511, 513}}));
  EXPECT_FALSE(image.AnyUsed(4, 4));
  EXPECT_FALSE(image.AnyUsed(514, 0xFFFF));
  EXPECT_TRUE(image.AnyUsed(6, 511));
  // A run of whole 64-byte groups, joined with its neighbours.
  for (uint32_t a = 1024; a < 1024 + 192; ++a) image.Store(a, 1);
  image.Store(1023, 1);
  EXPECT_EQ(image.UsedRanges(1000, 2000), (std::vector<TAddressRange>{{1023, 1024 + 191}}));
}

// Hex records computed by hand: count, address, type, data, two's-complement checksum.
TEST(HexWriter, WritesFilesFromAnImage) {
  Scratch s;
  TCodeImage image;
  const uint8_t bytes[] = {0x05, 0x28, 0xFF, 0x3F};
  for (uint32_t i = 0; i < 4; ++i) image.Store(i, bytes[i]);
  image.Store(0x10000, 0x12);
  image.Store(0x10001, 0x34);
  const THexHeader header;
  // 04+00+00+00+05+28+FF+3F = 0x16F: checksum 0x91. 02+00+00+04+00+01 = 7: checksum 0xF9.
  // 02+00+00+00+12+34 = 0x48: checksum 0xB8.
  EXPECT_EQ(HexFileText(image, hfInhx32, header),
            ":020000040000FA\r\n:040000000528FF3F91\r\n:020000040001F9\r\n:020000001234B8\r\n:00000001FF\r\n");
  THexWriteResult result = WriteHexFiles(image, hfInhx32, s.File("out").string(), header);
  ASSERT_TRUE(result.Ok);
  EXPECT_EQ(s.Read("out.HEX"), HexFileText(image, hfInhx32, header));
  // INHX8S: words 0 and 1 (low bytes 05 FF, high bytes 28 3F), word 0x8000 (bytes
  // 0x10000 and 0x10001): 01+80+00+00+12 = 0x93, checksum 0x6D; 01+80+34 = 0xB5, 0x4B.
  result = WriteHexFiles(image, hfInhx8sLow, s.File("out.hxl").string(), header);
  ASSERT_TRUE(result.Ok);
  EXPECT_EQ(s.Read("out.hxl"), ":0200000005FFFA\r\n:01800000126D\r\n:00000001FF\r\n");
  EXPECT_EQ(s.Read("out.hxH"), ":02000000283F97\r\n:01800000344B\r\n:00000001FF\r\n");
  EXPECT_FALSE(HexFormatReaches(hfInhx8m, 0x10000));
  EXPECT_TRUE(HexFormatReaches(hfInhx16, 0x1FFFF));
  EXPECT_FALSE(HexFormatReaches(hfInhx16, 0x20000));
  EXPECT_TRUE(HexFormatReaches(hfInhx32, 0xFFFFFFFF));
  result = WriteHexFiles(image, hfInhx8m, s.File("missing/out").string(), header);
  EXPECT_FALSE(result.Ok);
  EXPECT_TRUE(result.OpenFailed);
  EXPECT_EQ(result.FailedName, s.File("missing/out.HEX").string());
}

TEST(HexWriter, WholeRecordsOfSixteenBytes) {
  TCodeImage image;
  for (uint32_t i = 0; i < 16; ++i) {
    image.Store(0x10 + i, static_cast<uint8_t>(i));
    image.Store(0x20 + i, static_cast<uint8_t>(0xF0 + i));
  }
  const THexHeader header;
  // 10+00+10+00 + (0+1+...+15 = 0x78) = 0x98: checksum 0x68. 10+00+20+00 + (16 * 0xF0 +
  // 0x78 = 0xF78) = 0xFA8: checksum 0x58.
  EXPECT_EQ(HexFileText(image, hfInhx8m, header),
            ":10001000000102030405060708090A0B0C0D0E0F68\r\n"
            ":10002000F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF58\r\n:00000001FF\r\n");
  // S1: the count is 16 + 3; checksums ~(13+00+10+78) = 0x64 and ~(13+00+20+F78) = 0x54.
  const std::string s1 = HexFileText(image, hfS1, header);
  EXPECT_NE(s1.find("\r\nS1130010000102030405060708090A0B0C0D0E0F64\r\n"
                    "S1130020F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF54\r\n"),
            std::string::npos)
      << s1;
}

// The line table keeps its records in the file's own blocks: 85 of six bytes each, file
// and flags first, then line and address with the low byte first, zeros after the last.
TEST(CodWriter, LineTableFillsBlocksOfEightyFive) {
  TCodLineTable lines;
  for (int i = 0; i < 86; ++i)
    lines.push_back({static_cast<uint8_t>(i % 3), 0x90, static_cast<uint16_t>(0x0100 + i), static_cast<uint16_t>(2 * i)});
  ASSERT_EQ(lines.size(), 86u);
  ASSERT_EQ(lines.BlockCount(), 2u);
  const TCodBlock& first = lines.Block(0);
  // Record 84: file 0, flags 0x90, line 0x0154, address 0x00A8.
  EXPECT_EQ(std::vector<uint8_t>(first.begin() + 6 * 84, first.end()),
            (std::vector<uint8_t>{0x00, 0x90, 0x54, 0x01, 0xA8, 0x00, 0x00, 0x00}));
  const TCodBlock& second = lines.Block(1);
  EXPECT_EQ(std::vector<uint8_t>(second.begin(), second.begin() + 8),
            (std::vector<uint8_t>{0x01, 0x90, 0x55, 0x01, 0xAA, 0x00, 0x00, 0x00}));
  EXPECT_EQ(lines[85].Line, 0x0155);
  EXPECT_EQ(lines[85].Address, 0x00AA);
  EXPECT_EQ(lines[1].File, 1);

  // Cut back within the first block: the dropped records are zeros again, and the next
  // record goes right after the kept ones.
  lines.resize(2);
  EXPECT_EQ(lines.BlockCount(), 1u);
  lines.push_back({7, 0x10, 0x0203, 0x0405});
  EXPECT_EQ(std::vector<uint8_t>(lines.Block(0).begin() + 12, lines.Block(0).begin() + 24),
            (std::vector<uint8_t>{0x07, 0x10, 0x03, 0x02, 0x05, 0x04, 0, 0, 0, 0, 0, 0}));
  // Grown by zero records up to a block's end and one past it.
  lines.resize(86);
  EXPECT_EQ(lines.BlockCount(), 2u);
  EXPECT_EQ(lines[85].Line, 0);
  lines.push_back({1, 2, 3, 4});
  EXPECT_EQ(lines[86].Address, 4);
  EXPECT_EQ(lines.Block(1)[6], 1);
  lines.resize(0);
  EXPECT_TRUE(lines.empty());
  lines.push_back({9, 9, 9, 9});
  EXPECT_EQ(lines.BlockCount(), 1u);
  EXPECT_EQ(lines.Block(0)[0], 9);
}

TEST(CodWriter, NotesEachChunkOnceWhereverTheStoresGo) {
  // Stores that come back to a chunk, and to a segment, find the code block it was given.
  TCodeImage image;
  TCodLayout layout;
  for (uint32_t address : {0u, 1u, 512u, 0u, 513u, 0x10000u, 0u, 2u}) {
    EXPECT_EQ(layout.Note(image, address), TCodLayout::kNoteNone) << address;
    image.Store(address, 0x11);
  }
  ASSERT_EQ(layout.Segments().size(), 2u);
  EXPECT_EQ(layout.Segments()[0].CodeBlock[0], 1);
  EXPECT_EQ(layout.Segments()[0].CodeBlock[1], 2);
  EXPECT_EQ(layout.Segments()[0].CodeBlock[2], 0);
  EXPECT_NE(layout.Segments()[1].CodeBlock[0], 0);
}

TEST(CodWriter, LaysOutAnImageMadeElsewhere) {
  TCodeImage image;
  image.Store(0, 0x05);
  image.Store(1, 0x28);
  const TCodLayout layout = TCodLayout::FromImage(image);
  TCodInputs inputs;
  inputs.SourceName = "main.asm";
  inputs.Processor = "K14201";
  inputs.Symbols = {{"start", 0, 0}};
  const std::vector<uint8_t> f = CodFileBytes(image, layout, inputs);
  // Block 0 the directory, 1 the code, 2 the range table, 3 and 4 the short and long
  // symbol records, 5 the (empty) source-name and line tables would start there.
  ASSERT_EQ(f.size(), 5u * 512u);
  auto at16 = [&](size_t off) { return f[off] | f[off + 1] << 8; };
  EXPECT_EQ(at16(0), 1);           // chunk 0 in block 1
  EXPECT_EQ(f[512], 0x05);
  EXPECT_EQ(f[513], 0x28);
  EXPECT_EQ(at16(443), 2);         // the range table
  EXPECT_EQ(at16(1024 + 2), 1);    // one run 0..1, then the empty entry
  EXPECT_EQ(at16(426), 3);         // short symbols
  EXPECT_EQ(at16(462), 4);         // long symbols
  EXPECT_EQ(at16(430), 5);         // source names: none
  EXPECT_EQ(at16(432), 0);
}

TEST(DiagSink, PrintsInTheAssemblersStyle) {
  const TDiagnostic d{"/w/a.asm", 12, TDiagKind::Error, 126, "Argument out of range"};
  EXPECT_EQ(ConsoleLine(d), "/w/a.asm:12: error[126]: Argument out of range");
  EXPECT_EQ(ErrorFileLine(TDiagKind::Warning, 202, "a.asm", 3, "text"), "Warning[202] a.asm 3 : text");
  EXPECT_EQ(ListingDiagnosticLine(TDiagKind::Error, 113, "text"), "Error[113]  : text");
}

}  // namespace
}  // namespace korax
