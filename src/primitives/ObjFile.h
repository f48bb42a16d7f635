// The relocatable object file (.O) in its COFF layout, and the section model of object
// mode. Sections are met in pass 1, which writes their headers and every symbol entry;
// pass 2 walks the same sections again and collects contents, relocations and line
// numbers. Each part grows in an anonymous temporary file until the run is over, when
// WriteObjectFile puts them together behind the headers.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/NewTypes.h"
#include "formats/ObjFormat.h"
#include "platform/Platform.h"

namespace korax {

struct Assembly;
struct TSourceFile;

// One section, in creation order. The header fields are kept decoded; the positions are
// offsets within the parts until WriteObjectFile makes them file offsets.
struct TSection {
  int32_t Number = 0;  // 1-based position in creation order
  std::string Name;
  bool Packed = false;  // CODE_PACK on the enhanced core
  std::array<uint8_t, 8> NameField{};
  uint32_t Address = 0;  // physical and virtual address: the start address
  uint32_t Size = 0;
  uint32_t ContentsPosition = 0;
  uint32_t RelocationsPosition = 0;
  uint32_t LineNumbersPosition = 0;
  uint32_t RelocationCount = 0;  // 16 bits in the file
  uint32_t LineNumberCount = 0;  // 16 bits in the file
  uint32_t Flags = 0;
  int32_t SymbolIndex = 0;  // the section's own symbol entry
};

// A part's buffer is drained once it holds this many bytes: the first block of every part.
inline constexpr size_t kPartBufferSize = size_t{1} << 16;
// Each block a part keeps in memory lets the next one grow to twice its size, up to this.
inline constexpr size_t kMaxPartBlockSize = size_t{1} << 18;
// The bytes the parts together keep in memory (the whole object file of a source of some
// 80 000 lines); a part whose block would pass it goes to a temporary file.
inline constexpr size_t kPartMemoryBound = size_t{3} << 19;

// Bytes waiting to be appended to a part of the object file: one block, allocated once
// (its bytes are written before they are read, so it is not cleared) and grown only when an
// append would not fit (the callers drain it once it is full, long before), so that the few
// bytes of an entry are copied inline.
class TPartBuffer {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  const char* data() const { return bytes_.get(); }
  char* data() { return bytes_.get(); }
  void clear() { size_ = 0; }
  // The buffer holds its limit or more: time to drain it.
  bool full() const { return size_ >= limit_; }
  size_t limit() const { return limit_; }
  // The fill level at which the buffer counts as full; the block allocated next holds it
  // and the entry that reaches it.
  void SetLimit(size_t limit) { limit_ = limit; }
  void append(const void* data, size_t n) { std::memcpy(extend(n), data, n); }
  // Room for n more bytes, which the caller fills in: append without the copy.
  uint8_t* extend(size_t n) {
    if (capacity_ - size_ < n) [[unlikely]]
      Grow(n);
    uint8_t* at = reinterpret_cast<uint8_t*>(bytes_.get() + size_);
    size_ += n;
    return at;
  }
  // Hands over the block with its bytes; the buffer starts again empty, without a block.
  std::unique_ptr<char[]> Release() {
    size_ = 0;
    capacity_ = 0;
    return std::move(bytes_);
  }

 private:
  // Room beyond the limit for the longest entry that reaches it.
  static constexpr size_t kSlack = 64;
  [[gnu::noinline]] void Grow(size_t n) {
    const size_t capacity = std::max({size_ + n, 2 * capacity_, limit_ + kSlack});
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t limit_ = kPartBufferSize;
};

// One part of the object file. Its bytes are the blocks kept in memory, or once the part
// is spilled the anonymous temporary file, then the buffer. A part is spilled when a block
// would make the parts' memory pass its bound; it never comes back.
struct TObjectPart {
  TPartBuffer Pending;
  std::vector<std::unique_ptr<char[]>> Blocks;
  std::vector<uint32_t> BlockEnds;  // the offset in the part after each block
  DataFile File;                    // open once spilled (unless it could not be created)
  uint32_t Kept = 0;                // the bytes before the buffer's: in Blocks or in File
  bool Spilled = false;
};

struct ObjectState {
  int32_t OrgSectionCounter = 0;  // NextOrgSectionName (Sections); never reset between passes
  int32_t CurrentSection = -1;  // index of the current object-mode section, -1 none
  uint32_t CurrentSectionFlags = 0;  // TSectionFlag bits of the current section
  bool DataInCodeSection = false;     // a byte list is being placed in a code section
  DataFile File;
  std::string FileName;
  bool Created = false;  // this run created the file (only then is it removed)
  // The five parts. Each comes a few bytes at a time, gathered in its buffer and kept in
  // memory block by block while the blocks of all parts stay within PartMemoryBound bytes.
  TObjectPart Contents, LineNumbers, Relocations, Strings, Symbols;
  size_t PartMemoryBound = kPartMemoryBound;  // tests set a smaller one before the run
  size_t PartBytesInMemory = 0;               // in the blocks kept by the parts
  std::string_view LostPart;  // the name of a part whose temporary file could not be created
  bool PartsOpen = false;
  uint32_t ContentsBytes = 0;
  uint32_t LineNumberBytes = 0;
  uint32_t RelocationBytes = 0;
  uint32_t SymbolCount = 0;        // entries, auxiliary entries included
  uint32_t StringTableSize = 4;    // the size field counts itself
  // Headers.
  uint16_t HeaderFlags = 0;
  uint32_t ProcessorType = 0;
  uint32_t ProgramWordWidth = 0;
  uint32_t DataWordWidth = 8;
  // The section model.
  std::vector<TSection> Sections;
  std::unordered_map<std::string, int32_t> SectionByName;  // the index of each section's record
  int32_t LastRecord = -1;    // the last record met in sequence in this pass; -1 none
  uint32_t OverlaySize = 0;   // earlier size of an overlay section being resumed
};

// Lifecycle.
void OpenObjectFile(Assembly& a, std::string_view name);
void SetObjectProcessor(Assembly& a, uint32_t typeCode, int programWordWidth, int dataWordWidth,
                        bool generic);
void WriteObjectFile(Assembly& a);
void DeleteObjectFile(Assembly& a);

// Sections. Every section directive closes the current section first.
void BeginSection(Assembly& a, std::string_view name, int32_t address, uint32_t flags, bool packed);
void EndSection(Assembly& a);
// The section that receives code and data, or null.
TSection* CurrentSectionRecord(Assembly& a);
// Per pass: no section met yet.
void ResetSections(Assembly& a);

// Symbol entries (pass 1).
int32_t NewObjectSymbol(Assembly& a, std::string_view name, TSymbolKind kind, int32_t value);
void MakeObjectSymbolGlobal(Assembly& a, int32_t index);
void AddFileSymbol(Assembly& a, TSourceFile& file);
void AddEofSymbol(Assembly& a);
void AddListSymbol(Assembly& a);
void AddNolistSymbol(Assembly& a);

// Section data (pass 2).
// Moves a part's buffer into the part: a block kept in memory, or past the memory bound
// the part's temporary file.
void DrainPart(ObjectState& o, TObjectPart& part);
// AppendSectionWord for the common word, a pair of bytes for the current section when it is
// initialised and the parts are open: its line-number entry (the line's file symbol and line
// number, the word's address in core units) and bytes written straight into the buffers,
// each drained once it is full; false, with nothing done, for every other word.
[[gnu::always_inline]] inline bool AppendQuietSectionWord(ObjectState& o, uint32_t fileSymbol, uint16_t line,
                                                          uint32_t address, uint8_t first, uint8_t second) {
  const size_t i = static_cast<size_t>(o.CurrentSection);  // -1 none: past every index
  if (i >= o.Sections.size() || !o.PartsOpen) return false;
  TSection& s = o.Sections[i];
  if (s.Flags & sfUninitData) return false;
  // The entry's little-endian fields: file symbol (4 bytes), line (2), address (4), then
  // flags and function index, both 0 (6).
  const uint64_t head = fileSymbol | uint64_t{line} << 32 | uint64_t{address} << 48;
  const uint64_t tail = address >> 16;
  uint8_t* l = o.LineNumbers.Pending.extend(kObjLineNumberSize);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(l, &head, 8);
    std::memcpy(l + 8, &tail, 8);
  } else {
    for (int k = 0; k < 8; ++k) {
      l[k] = static_cast<uint8_t>(head >> (8 * k));
      l[8 + k] = static_cast<uint8_t>(tail >> (8 * k));
    }
  }
  o.LineNumberBytes += kObjLineNumberSize;
  ++s.LineNumberCount;
  uint8_t* bytes = o.Contents.Pending.extend(2);
  bytes[0] = first;
  bytes[1] = second;
  o.ContentsBytes += 2;
  if (o.LineNumbers.Pending.full()) [[unlikely]]
    DrainPart(o, o.LineNumbers);
  if (o.Contents.Pending.full()) [[unlikely]]
    DrainPart(o, o.Contents);
  return true;
}
void AppendSectionByte(Assembly& a, uint8_t value);
void AddLineNumber(Assembly& a);
// A program word: its line number, then its first byte and, when paired, its second one, as
// AddLineNumber and AppendSectionByte for each byte would add them.
void AppendSectionWord(Assembly& a, uint8_t first, uint8_t second, bool paired);
// Records the relocation of a relocatable operand at the location counter (plus
// byteOffset bytes in a code section: the second byte of a data word); false in pass 1,
// without a current section, and for an absolute or continued operand.
bool AddRelocation(Assembly& a, const TOperand& operand, uint32_t byteOffset = 0);

}  // namespace korax
