// Reads an object file (.O) on its own and prints it for people, one record a line: the
// headers, each section with its contents in hex, its relocations with their symbols and
// kinds, its line numbers, then the symbol table and the string table. It works from the
// file layout alone and shares no code with the writer, so that it can check it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "KoraxRun.h"

namespace korax {

namespace {

// Record sizes of the layout.
constexpr size_t kFileHeader = 20;
constexpr size_t kOptionalHeader = 16;
constexpr size_t kSectionHeader = 40;
constexpr size_t kRelocation = 12;
constexpr size_t kLineNumber = 16;
constexpr size_t kSymbol = 18;
constexpr size_t kContentsPerLine = 16;

struct TNamedCode {
  uint32_t Code;
  std::string_view Name;
};

constexpr TNamedCode kRelocationKinds[] = {
    {1, "call"},           {2, "goto"},          {3, "high"},          {4, "low"},
    {5, "peripheral"},     {6, "banksel"},       {8, "data word"},     {9, "bankisel"},
    {10, "register"},      {11, "tris"},         {12, "movlr"},        {13, "movlb"},
    {14, "target high"},   {15, "move source"},  {16, "move destination"},
    {17, "lfsr high"},     {18, "lfsr low"},     {19, "relative branch"},
    {20, "conditional branch"},                  {21, "upper"},        {22, "access bit"},
    {23, "pagesel 16-bit"}, {24, "pagesel"},     {25, "scnsz_low"},    {26, "scnsz_high"},
    {27, "scnsz_upper"},   {28, "scnend_low"},   {29, "scnend_high"},  {30, "scnend_upper"},
    {31, "scnend_lfsr high"},                    {32, "scnend_lfsr low"}, {33, "tris 12-bit"},
};

constexpr TNamedCode kStorageClasses[] = {
    {2, "external"}, {3, "static"}, {6, "label"}, {103, "file"},
    {107, "end of file"}, {108, "listing"}, {109, "section"},
};

constexpr TNamedCode kSectionFlags[] = {
    {0x20, "code"},     {0x40, "idata"},   {0x80, "udata"},  {0x1000, "absolute"},
    {0x2000, "shared"}, {0x4000, "overlay"}, {0x8000, "access"},
};

template <size_t N>
std::string_view NameOf(const TNamedCode (&table)[N], uint32_t code) {
  for (const TNamedCode& row : table)
    if (row.Code == code) return row.Name;
  return "?";
}

std::string Hex(uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

std::string Decimal(int64_t value) { return std::to_string(value); }

// The bytes of the file with bounds-checked little-endian reads.
class Reader {
 public:
  explicit Reader(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t Size() const { return bytes_.size(); }
  bool Has(uint64_t offset, uint64_t length) const { return offset + length <= bytes_.size(); }
  uint8_t U8(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(U8(at) | (U8(at + 1) << 8)); }
  uint32_t U32(size_t at) const { return U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16); }
  std::string_view View(size_t at, size_t length) const { return std::string_view(bytes_).substr(at, length); }

 private:
  std::string bytes_;
};

class Dumper {
 public:
  Dumper(const Reader& r, std::string& out) : r_(r), out_(out) {}

  bool Run(std::string& error) {
    if (!r_.Has(0, kFileHeader + kOptionalHeader)) return Fail(error, "too short for its headers");
    if (r_.U16(0) != 0x1234) return Fail(error, "not an object file (magic " + Hex(r_.U16(0), 4) + ")");
    sections_ = r_.U16(2);
    symbolTable_ = r_.U32(8);
    symbols_ = r_.U32(12);
    const uint16_t optionalSize = r_.U16(16);
    if (!r_.Has(kFileHeader, optionalSize)) return Fail(error, "optional header beyond the end of the file");
    const uint64_t tableBytes = uint64_t{symbols_} * kSymbol;
    if (!r_.Has(symbolTable_, tableBytes + 4)) return Fail(error, "symbol table beyond the end of the file");
    stringTable_ = symbolTable_ + tableBytes;
    stringSize_ = r_.U32(stringTable_);
    if (stringSize_ < 4 || !r_.Has(stringTable_, stringSize_))
      return Fail(error, "string table beyond the end of the file");
    const size_t firstSection = kFileHeader + optionalSize;
    if (!r_.Has(firstSection, uint64_t{sections_} * kSectionHeader))
      return Fail(error, "section headers beyond the end of the file");

    Line("header magic=" + Hex(0x1234, 4) + " sections=" + Decimal(sections_) +
         " time=" + Decimal(r_.U32(4)) + " symtab=" + Hex(symbolTable_, 8) + " symbols=" + Decimal(symbols_) +
         " opthdr=" + Decimal(optionalSize) + " flags=" + Hex(r_.U16(18), 4));
    if (optionalSize >= kOptionalHeader) {
      const size_t o = kFileHeader;
      Line("optional magic=" + Hex(r_.U16(o), 4) + " version=" + Decimal(r_.U16(o + 2)) +
           " processor=" + Hex(r_.U32(o + 4), 4) + " program-width=" + Decimal(r_.U32(o + 8)) +
           " data-width=" + Decimal(r_.U32(o + 12)));
    }
    for (uint32_t i = 0; i < sections_; ++i)
      if (!Section(i + 1, firstSection + i * kSectionHeader, error)) return false;
    if (!Symbols(error)) return false;
    Strings();
    return true;
  }

 private:
  bool Fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
  }

  void Line(const std::string& text) {
    out_ += text;
    out_ += '\n';
  }

  // A zero-terminated string of the string table at offset; false when it runs off.
  bool StringAt(uint32_t offset, std::string& text) const {
    if (offset < 4 || offset >= stringSize_) return false;
    std::string_view rest = r_.View(stringTable_ + offset, stringSize_ - offset);
    const size_t end = rest.find('\0');
    if (end == std::string_view::npos) return false;
    text = std::string(rest.substr(0, end));
    return true;
  }

  // A name field: in place, or 4 zero bytes and an offset into the string table.
  std::string NameField(size_t at) const {
    if (r_.U32(at) == 0) {
      const uint32_t offset = r_.U32(at + 4);
      std::string text;
      if (!StringAt(offset, text)) return "<bad string " + Decimal(offset) + ">";
      return text + " (string " + Decimal(offset) + ")";
    }
    std::string_view field = r_.View(at, 8);
    return std::string(field.substr(0, field.find('\0')));
  }

  // The name of symbol entry index, for relocations.
  std::string SymbolName(uint32_t index) const {
    if (index >= symbols_) return "<no symbol>";
    const size_t at = symbolTable_ + index * kSymbol;
    if (r_.U32(at) == 0) {
      std::string text;
      return StringAt(r_.U32(at + 4), text) ? text : "<bad string>";
    }
    std::string_view field = r_.View(at, 8);
    return std::string(field.substr(0, field.find('\0')));
  }

  bool Section(uint32_t number, size_t at, std::string& error) {
    const uint32_t address = r_.U32(at + 8);
    const uint32_t size = r_.U32(at + 16);
    const uint32_t contents = r_.U32(at + 20);
    const uint32_t relocations = r_.U32(at + 24);
    const uint32_t lines = r_.U32(at + 28);
    const uint16_t relocationCount = r_.U16(at + 32);
    const uint16_t lineCount = r_.U16(at + 34);
    const uint32_t flags = r_.U32(at + 36);
    std::string flagNames;
    for (const TNamedCode& f : kSectionFlags)
      if (flags & f.Code) flagNames += " " + std::string(f.Name);
    const std::string n = Decimal(number);
    Line("section " + n + " name=" + NameField(at) + " address=" + Hex(address, 6) +
         " virtual=" + Hex(r_.U32(at + 12), 6) + " size=" + Decimal(size) + " contents=" + Hex(contents, 8) +
         " relocations=" + Hex(relocations, 8) + " nrelocs=" + Decimal(relocationCount) +
         " lines=" + Hex(lines, 8) + " nlines=" + Decimal(lineCount) + " flags=" + Hex(flags, 4) + flagNames);

    if (contents != 0) {
      // Uninitialised data has no bytes in the file; code sizes are in bytes and
      // initialised data in addresses of one byte each.
      if (!r_.Has(contents, size)) return Fail(error, "contents of section " + n + " beyond the end of the file");
      for (uint32_t offset = 0; offset < size; offset += kContentsPerLine) {
        std::string text = "contents " + n + " +" + Hex(offset, 4);
        for (uint32_t i = offset; i < size && i < offset + kContentsPerLine; ++i) {
          char byte[4];
          std::snprintf(byte, sizeof byte, " %02X", r_.U8(contents + i));
          text += byte;
        }
        Line(text);
      }
    }
    if (relocationCount != 0 && !r_.Has(relocations, uint64_t{relocationCount} * kRelocation))
      return Fail(error, "relocations of section " + n + " beyond the end of the file");
    for (uint32_t i = 0; i < relocationCount && relocations != 0; ++i) {
      const size_t e = relocations + i * kRelocation;
      const uint32_t symbol = r_.U32(e + 4);
      const uint16_t kind = r_.U16(e + 10);
      Line("relocation " + n + " offset=" + Hex(r_.U32(e), 4) + " symbol=" + Decimal(symbol) + " " +
           SymbolName(symbol) + " addend=" + Decimal(static_cast<int16_t>(r_.U16(e + 8))) +
           " kind=" + Decimal(kind) + " " + std::string(NameOf(kRelocationKinds, kind)));
    }
    if (lineCount != 0 && !r_.Has(lines, uint64_t{lineCount} * kLineNumber))
      return Fail(error, "line numbers of section " + n + " beyond the end of the file");
    for (uint32_t i = 0; i < lineCount && lines != 0; ++i) {
      const size_t e = lines + i * kLineNumber;
      Line("line " + n + " file=" + Decimal(r_.U32(e)) + " line=" + Decimal(r_.U16(e + 4)) +
           " address=" + Hex(r_.U32(e + 6), 6) + " flags=" + Decimal(r_.U16(e + 10)) +
           " function=" + Decimal(r_.U32(e + 12)));
    }
    return true;
  }

  bool Symbols(std::string&) {
    uint32_t i = 0;
    while (i < symbols_) {
      const size_t at = symbolTable_ + i * kSymbol;
      const uint8_t storageClass = r_.U8(at + 16);
      const uint8_t auxiliary = r_.U8(at + 17);
      Line("symbol " + Decimal(i) + " name=" + NameField(at) + " value=" + Hex(r_.U32(at + 8), 8) +
           " section=" + Decimal(static_cast<int16_t>(r_.U16(at + 12))) + " type=" + Decimal(r_.U16(at + 14)) +
           " class=" + Decimal(storageClass) + " " + std::string(NameOf(kStorageClasses, storageClass)) +
           " aux=" + Decimal(auxiliary));
      ++i;
      for (uint8_t k = 0; k < auxiliary && i < symbols_; ++k, ++i) {
        const size_t e = symbolTable_ + i * kSymbol;
        std::string text = "aux " + Decimal(i);
        if (storageClass == 103) {
          std::string name;
          const uint32_t offset = r_.U32(e);
          text += " file=" + (StringAt(offset, name) ? "\"" + name + "\"" : "<bad string>") + " (string " +
                  Decimal(offset) + ") line=" + Decimal(r_.U32(e + 4));
        } else if (storageClass == 109) {
          text += " size=" + Decimal(r_.U32(e)) + " nrelocs=" + Decimal(r_.U16(e + 4)) +
                  " nlines=" + Decimal(r_.U16(e + 6));
        } else {
          for (size_t b = 0; b < kSymbol; ++b) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02X", r_.U8(e + b));
            text += byte;
          }
        }
        Line(text);
      }
    }
    return true;
  }

  void Strings() {
    Line("strings size=" + Decimal(stringSize_));
    uint32_t offset = 4;
    while (offset < stringSize_) {
      std::string text;
      if (!StringAt(offset, text)) {
        Line("string " + Decimal(offset) + " <unterminated>");
        break;
      }
      Line("string " + Decimal(offset) + " \"" + text + "\"");
      offset += static_cast<uint32_t>(text.size()) + 1;
    }
  }

  const Reader& r_;
  std::string& out_;
  uint32_t sections_ = 0;
  uint32_t symbolTable_ = 0;
  uint32_t symbols_ = 0;
  uint64_t stringTable_ = 0;
  uint32_t stringSize_ = 0;
};

}  // namespace

bool DumpObjectFile(std::string_view path, std::string& text, std::string& error) {
  text.clear();
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) {
    error = "Couldn't open object file \"" + std::string(path) + "\".";
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "Couldn't read object file \"" + std::string(path) + "\".";
    return false;
  }
  Reader reader(std::move(bytes));
  Dumper dumper(reader, text);
  std::string problem;
  if (!dumper.Run(problem)) {
    error = "Object file \"" + std::string(path) + "\" is damaged: " + problem + ".";
    return false;
  }
  return true;
}

}  // namespace korax
