// Prints an object file (.O) for people, one record a line: the headers, each section with
// its contents in hex, its relocations with their symbols and kinds, its line numbers,
// then the symbol table and the string table. The file is read and checked whole by the
// object reader first, so a damaged file prints nothing but the reason; the lines are
// handed out one by one, never gathered.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "base/KoraxRun.h"
#include "formats/ObjFormat.h"
#include "formats/ObjRead.h"

namespace korax {

namespace {

// Full rows hold sixteen bytes, so a 40-byte section prints rows at +0x0000, +0x0010 and +0x0020,
// the last with eight bytes.
constexpr size_t kContentsPerLine = 16;

// Searches the table in order and takes the first match. A code with no row gives "?", so the line
// still prints beside its raw number.
std::string_view NameOf(std::span<const TNamedCode> table, uint32_t code) {
  for (const TNamedCode& row : table)
    if (row.Code == code) return row.Name;
  return "?";
}

std::string_view RelocationName(uint16_t code) {
  const TRelocationKindInfo* row = FindRelocationKind(code);
  return row ? row->Name : std::string_view("?");
}

// The digit count is a minimum: Hex(0x1F, 4) gives 0x001F, while Hex(0x12345, 4) gives 0x12345
// uncut. The buffer must hold the prefix, the digits and the terminator, so keep the count at 13
// or below.
std::string Hex(uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

std::string Decimal(int64_t value) { return std::to_string(value); }

// Each byte brings its own leading blank, so the result is appended straight after other text, and
// no bytes give an empty string.
std::string Bytes(const uint8_t* p, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02X", p[i]);
    text += byte;
  }
  return text;
}

using LineSink = std::function<void(const std::string&)>;

// A name as the dump shows it: in place, or with the string-table offset it came from.
std::string ShownName(const std::string& name, uint32_t offset) {
  return offset == 0 ? name : name + " (string " + Decimal(offset) + ")";
}

// Sends one line to the sink at a time, without a newline; the sinks add it. Nothing here reports
// failure, so Dump calls this only after a successful read.
void DumpImage(const TObjectImage& o, const LineSink& line) {
  const TObjFileHeader& h = o.Header;
  line("header magic=" + Hex(h.Magic, 4) + " sections=" + Decimal(h.SectionCount) + " time=" + Decimal(h.Time) +
       " symtab=" + Hex(h.SymbolTable, 8) + " symbols=" + Decimal(h.SymbolCount) +
       " opthdr=" + Decimal(h.OptionalSize) + " flags=" + Hex(h.Flags, 4));
  const TObjOptionalHeader& p = o.Optional;
  line("optional magic=" + Hex(p.Magic, 4) + " version=" + Decimal(p.Version) + " processor=" + Hex(p.ProcessorType, 4) +
       " program-width=" + Decimal(p.ProgramWordWidth) + " data-width=" + Decimal(p.DataWordWidth));

  for (size_t i = 0; i < o.Sections.size(); ++i) {
    const TObjSection& s = o.Sections[i];
    // Sections are numbered from 1, and the number is repeated on each contents, relocation and
    // line-number row so that a row can be read on its own.
    const std::string n = Decimal(static_cast<int64_t>(i + 1));
    std::string flagNames;
    // A name is added when its code shares a bit with Flags, so several can follow the hex value;
    // bits without a table row show in the hex alone.
    for (const TNamedCode& f : SectionFlagNames())
      if (s.Flags & f.Code) flagNames += " " + std::string(f.Name);
    line("section " + n + " name=" + ShownName(s.Name, s.NameOffset) + " address=" + Hex(s.Address, 6) +
         " virtual=" + Hex(s.VirtualAddress, 6) + " size=" + Decimal(s.Size) + " contents=" + Hex(s.ContentsPosition, 8) +
         " relocations=" + Hex(s.RelocationsPosition, 8) + " nrelocs=" + Decimal(s.RelocationCount) +
         " lines=" + Hex(s.LineNumbersPosition, 8) + " nlines=" + Decimal(s.LineNumberCount) +
         " flags=" + Hex(s.Flags, 4) + flagNames);
    // Uninitialised data has no bytes in the file; code sizes are in bytes and
    // initialised data in addresses of one byte each.
    for (size_t offset = 0; offset < s.Contents.size(); offset += kContentsPerLine) {
      // The loop condition keeps offset below the size, so the subtraction can't wrap and count is
      // at least 1.
      const size_t count = std::min(kContentsPerLine, s.Contents.size() - offset);
      line("contents " + n + " +" + Hex(static_cast<uint32_t>(offset), 4) + Bytes(&s.Contents[offset], count));
    }
    for (const TObjRelocation& r : s.Relocations) {
      // The lookup can give null; the raw index is printed either way, with "<no symbol>" in place
      // of the name.
      const TObjSymbol* target = o.SymbolAt(r.Symbol);
      line("relocation " + n + " offset=" + Hex(r.Address, 4) + " symbol=" + Decimal(r.Symbol) + " " +
           (target ? target->Name : std::string("<no symbol>")) + " addend=" + Decimal(r.Offset) +
           " kind=" + Decimal(r.Type) + " " + std::string(RelocationName(r.Type)));
    }
    for (const TObjLineNumber& l : s.LineNumbers)
      line("line " + n + " file=" + Decimal(l.File) + " line=" + Decimal(l.Line) + " address=" + Hex(l.Address, 6) +
           " flags=" + Decimal(l.Flags) + " function=" + Decimal(l.Function));
  }

  for (const TObjSymbol& s : o.Symbols) {
    line("symbol " + Decimal(s.Index) + " name=" + ShownName(s.Name, s.NameOffset) + " value=" + Hex(s.Value, 8) +
         " section=" + Decimal(s.Section) + " type=" + Decimal(s.Type) + " class=" + Decimal(s.Class) + " " +
         std::string(NameOf(StorageClassNames(), s.Class)) + " aux=" + Decimal(s.AuxCount));
    if (s.AuxCount == 0) continue;
    // The auxiliary entry is shown under the index after its symbol's: symbol 4 is followed by aux
    // 5.
    std::string text = "aux " + Decimal(s.Index + 1);
    // The storage class decides how the auxiliary entry is read; classes other than file and
    // section get its raw bytes.
    if (s.Class == kClassFile) {
      text += " file=\"" + s.FileName + "\" (string " + Decimal(s.FileNameOffset) + ") line=" + Decimal(s.FileLine);
    } else if (s.Class == kClassSection) {
      text += " size=" + Decimal(s.AuxSize) + " nrelocs=" + Decimal(s.AuxRelocationCount) +
              " nlines=" + Decimal(s.AuxLineNumberCount);
    } else {
      text += Bytes(s.Aux.data(), s.Aux.size());
    }
    line(text);
  }

  const std::string& strings = o.StringTable;
  line("strings size=" + Decimal(static_cast<int64_t>(strings.size())));
  // Offsets count from the start of the table, size field included, so the first string starts
  // just past that field. A table no longer than the field lists no strings.
  size_t offset = kObjStringSizeField;
  while (offset < strings.size()) {
    const size_t end = strings.find('\0', offset);
    // Without this stop, end + 1 would wrap from npos to 0 and the loop would start over at the
    // size field.
    if (end == std::string::npos) {
      line("string " + Decimal(static_cast<int64_t>(offset)) + " <unterminated>");
      break;
    }
    line("string " + Decimal(static_cast<int64_t>(offset)) + " \"" + strings.substr(offset, end - offset) + "\"");
    offset = end + 1;
  }
}

// On failure, error is set and the sink is never called; on success, error is left as it was.
bool Dump(std::string_view path, const TObjReadResult& read, const LineSink& line, std::string& error) {
  const std::string quoted = "\"" + std::string(path) + "\"";
  if (!read.Ok) {
    switch (read.Error.Kind) {
      case TObjReadFailure::CannotOpen: error = "Couldn't open object file " + quoted + "."; break;
      case TObjReadFailure::CannotRead: error = "Couldn't read object file " + quoted + "."; break;
      case TObjReadFailure::NotRegular:
        error = "Object file " + quoted + " is " + read.Error.Reason + ".";
        break;
      case TObjReadFailure::TooLarge: error = "Object file " + quoted + " is larger than 4 GiB."; break;
      // Failure kinds without a case of their own are reported as damage, with the reader's own
      // text as the reason.
      default: error = "Object file " + quoted + " is damaged: " + read.Error.Text() + "."; break;
    }
    return false;
  }
  DumpImage(read.Image, line);
  return true;
}

}  // namespace

bool DumpObjectFile(std::string_view path, std::string& text, std::string& error) {
  // Cleared before the read, so a failed call leaves text empty rather than holding an earlier
  // dump.
  text.clear();
  return Dump(path, ReadObjectFile(path), [&](const std::string& l) {
    text += l;
    text += '\n';
  }, error);
}

bool DumpObjectBytes(std::span<const uint8_t> bytes, std::string& text, std::string& error) {
  text.clear();
  // Bytes in memory have no path, so "<memory>" takes its place in error messages.
  return Dump("<memory>", ReadObject(bytes), [&](const std::string& l) {
    text += l;
    text += '\n';
  }, error);
}

bool DumpObjectFile(std::string_view path, std::FILE* out, std::string& error) {
  // The sink can't stop the dump, so a failed write is only remembered here and the remaining
  // lines are still tried.
  bool written = true;
  const bool ok = Dump(path, ReadObjectFile(path), [&](const std::string& l) {
    if (std::fwrite(l.data(), 1, l.size(), out) != l.size() || std::fputc('\n', out) == EOF) written = false;
  }, error);
  // Buffered output may fail only when flushed, so the flush counts as part of the write. Testing
  // ok first keeps a read error from being overwritten. The stream stays open for the caller.
  if (ok && (!written || std::fflush(out) != 0)) {
    error = "Couldn't write the dump of \"" + std::string(path) + "\".";
    return false;
  }
  return ok;
}

}  // namespace korax
