// The object-file reader: checks every record, position and count of a .O file against
// the file's size before it reads it, and returns the file as structs, or the one reason
// (with its byte offset) why it is not a valid object file. It never reads past the end
// and never allocates a size taken from the file before checking it against the file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ObjFormat.h"

namespace korax {

// The largest file the reader takes.
inline constexpr uint64_t kObjMaxFileBytes = uint64_t{1} << 32;
// The longest name (of a section, a symbol or a source file) the reader takes, so that
// names shared by many entries cannot make a small file large in memory.
inline constexpr size_t kObjMaxNameLength = 4096;

struct TObjFileHeader {
  uint16_t Magic = 0;
  uint16_t SectionCount = 0;
  uint32_t Time = 0;
  uint32_t SymbolTable = 0;  // file offset
  uint32_t SymbolCount = 0;  // entries, auxiliary entries included
  uint16_t OptionalSize = 0;
  uint16_t Flags = 0;
};

struct TObjOptionalHeader {
  uint16_t Magic = 0;
  uint16_t Version = 0;
  uint32_t ProcessorType = 0;
  uint32_t ProgramWordWidth = 0;
  uint32_t DataWordWidth = 0;
};

struct TObjRelocation {
  uint32_t Address = 0;  // offset within the section
  uint32_t Symbol = 0;   // symbol-table entry index
  int16_t Offset = 0;    // added to the symbol's value
  uint16_t Type = 0;     // a TRelocationKind
};

struct TObjLineNumber {
  uint32_t File = 0;     // entry index of the source's .file symbol
  uint16_t Line = 0;
  uint32_t Address = 0;
  uint16_t Flags = 0;
  uint32_t Function = 0;
};

struct TObjSection {
  std::array<uint8_t, 8> NameField{};
  std::string Name;  // in place, or from the string table
  uint32_t NameOffset = 0;  // its string-table offset; 0 when in place
  uint32_t Address = 0;
  uint32_t VirtualAddress = 0;
  uint32_t Size = 0;
  uint32_t ContentsPosition = 0;
  uint32_t RelocationsPosition = 0;
  uint32_t LineNumbersPosition = 0;
  uint16_t RelocationCount = 0;
  uint16_t LineNumberCount = 0;
  uint32_t Flags = 0;
  std::vector<uint8_t> Contents;  // Size bytes; none for uninitialised data
  std::vector<TObjRelocation> Relocations;
  std::vector<TObjLineNumber> LineNumbers;
};

struct TObjSymbol {
  uint32_t Index = 0;  // its entry index
  std::array<uint8_t, 8> NameField{};
  std::string Name;
  uint32_t NameOffset = 0;  // string-table offset; 0 when in place
  uint32_t Value = 0;
  int16_t Section = 0;
  uint16_t Type = 0;
  uint8_t Class = 0;
  uint8_t AuxCount = 0;  // 0 or 1
  std::array<uint8_t, kObjSymbolSize> Aux{};  // the auxiliary entry's bytes, when AuxCount is 1
  // The auxiliary entry decoded: a .file entry's name (FileNameOffset, FileName, FileLine),
  // a section entry's counts.
  uint32_t FileNameOffset = 0;
  std::string FileName;
  uint32_t FileLine = 0;
  uint32_t AuxSize = 0;
  uint16_t AuxRelocationCount = 0;
  uint16_t AuxLineNumberCount = 0;
};

struct TObjectImage {
  TObjFileHeader Header;
  TObjOptionalHeader Optional;
  std::vector<TObjSection> Sections;  // section n is Sections[n - 1]
  std::vector<TObjSymbol> Symbols;    // primary entries, in entry order
  // For every entry index: the position of its symbol in Symbols, -1 for an auxiliary entry.
  std::vector<int32_t> SymbolOfEntry;
  uint32_t StringTableOffset = 0;  // file offset
  std::string StringTable;         // the whole table, its size field included
  // The string at a valid offset of the table.
  std::string_view StringAt(uint32_t offset) const;
  // The symbol of an entry index, or null (out of range or an auxiliary entry).
  const TObjSymbol* SymbolAt(uint32_t entry) const;
};

enum class TObjReadFailure : uint8_t {
  None,
  CannotOpen,  // no such file, no permission
  NotRegular,  // a directory, a device, a pipe
  TooLarge,    // more than kObjMaxFileBytes
  CannotRead,
  Damaged,     // not a valid object file
};

struct TObjReadError {
  TObjReadFailure Kind = TObjReadFailure::None;
  uint64_t Offset = 0;  // the byte of the file the reason is about
  std::string Reason;
  // "<reason> at byte <offset>"
  std::string Text() const;
};

struct TObjReadResult {
  bool Ok = false;
  TObjectImage Image;   // when Ok
  TObjReadError Error;  // when not
};

TObjReadResult ReadObject(std::span<const uint8_t> bytes);
// Reads a file: refuses what is no regular file and one larger than kObjMaxFileBytes
// before reading it. A failure to open or read is an error at offset 0.
TObjReadResult ReadObjectFile(std::string_view path);

}  // namespace korax
