// The object-file reader. Every check is made before the data it guards is read or
// allocated, in 64-bit arithmetic, so no field of the file can make it read outside the
// bytes or allocate more than the file holds.
#include "formats/ObjRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korax {

namespace {

// The digits argument is a minimum width, so 0x12 with 4 digits gives 0x0012. A full 32-bit value
// takes 11 bytes with its prefix and NUL, which fits the buffer.
std::string Hex(uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

// A failure: the first one found ends the reading.
struct TFail {
  // Byte of the file that the reason is about; for a bad position or count this is the field
  // holding it, not the place it points to.
  uint64_t Offset;
  std::string Reason;
};

// Holds the bytes of one file while the steps of Read fill the caller's image. The list of regions
// is not cleared between calls, so a Reader serves one file; ReadObject makes a new one for its
// single Read.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : b_(bytes) {}

  bool Read(TObjectImage& image, TFail& fail) {
    image_ = &image;
    fail_ = &fail;
    // The chain stops at the first step that fails, and its order matters: Tables needs the
    // section headers, Symbols and SectionNames need the string table, and SectionData looks up
    // symbols. U8, U16 and U32 check nothing themselves, so they rely on a Has test made earlier
    // in the chain.
    return Headers() && SectionHeaders() && Tables() && NoOverlaps() && StringTable() && Symbols() &&
           SectionNames() && SectionData();
  }

 private:
  uint64_t Size() const { return b_.size(); }
  // The subtraction runs only once offset is known to be within the file, so it cannot wrap,
  // whereas offset + length could. With 100 bytes, offset 90 and length 20 fail because 20 exceeds
  // 10; offset 100 with length 0 passes.
  bool Has(uint64_t offset, uint64_t length) const { return offset <= Size() && length <= Size() - offset; }
  uint8_t U8(uint64_t at) const { return b_[at]; }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(b_[at] | (b_[at + 1] << 8)); }
  // Little-endian: the bytes 78 56 34 12 give 0x12345678. The upper half is widened to unsigned
  // before the shift, since a promoted int shifted by 16 could reach its sign bit.
  uint32_t U32(uint64_t at) const { return U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16); }

  // Returns false so that a check can record its reason and leave in one statement.
  bool Fail(uint64_t offset, std::string reason) {
    *fail_ = TFail{offset, std::move(reason)};
    return false;
  }

  bool Headers() {
    TObjFileHeader& h = image_->Header;
    if (!Has(0, kObjFileHeaderSize)) return Fail(0, "too short for the file header");
    h.Magic = U16(0);
    if (h.Magic != kObjFileMagic) return Fail(0, "not an object file (magic " + Hex(h.Magic, 4) + ")");
    h.SectionCount = U16(2);
    h.Time = U32(4);
    h.SymbolTable = U32(8);
    h.SymbolCount = U32(12);
    h.OptionalSize = U16(16);
    h.Flags = U16(18);
    // The section headers are read from the fixed position kFirstSection, which is right only for
    // an optional header of exactly this size, so another size is refused rather than skipped
    // over.
    if (h.OptionalSize != kObjOptionalHeaderSize)
      return Fail(16, "optional header size " + std::to_string(h.OptionalSize) + ", not " +
                          std::to_string(kObjOptionalHeaderSize));
    if (!Has(kObjFileHeaderSize, kObjOptionalHeaderSize)) return Fail(kObjFileHeaderSize, "too short for the optional header");
    TObjOptionalHeader& o = image_->Optional;
    const uint64_t p = kObjFileHeaderSize;
    o.Magic = U16(p);
    if (o.Magic != kObjOptionalMagic) return Fail(p, "wrong optional header magic " + Hex(o.Magic, 4));
    o.Version = U16(p + 2);
    o.ProcessorType = U32(p + 4);
    o.ProgramWordWidth = U32(p + 8);
    o.DataWordWidth = U32(p + 12);
    return true;
  }

  static constexpr uint64_t kFirstSection = kObjFileHeaderSize + kObjOptionalHeaderSize;

  bool SectionHeaders() {
    const uint32_t n = image_->Header.SectionCount;
    // Three sections need 36 + 3 * 40 = 156 bytes. The error is reported at byte 2, the section
    // count, because that field asks for more than the file has.
    if (!Has(kFirstSection, uint64_t{n} * kObjSectionHeaderSize))
      return Fail(2, "section headers beyond the end of the file");
    image_->Sections.resize(n);  // bounded by the file: 40 bytes of it each
    for (uint32_t i = 0; i < n; ++i) {
      const uint64_t at = kFirstSection + uint64_t{i} * kObjSectionHeaderSize;
      TObjSection& s = image_->Sections[i];
      // Only the raw bytes are taken here: a long name lies in the string table, which Tables has
      // yet to locate. SectionNames decodes the field later.
      std::memcpy(s.NameField.data(), &b_[at], 8);
      s.Address = U32(at + 8);
      s.VirtualAddress = U32(at + 12);
      s.Size = U32(at + 16);
      s.ContentsPosition = U32(at + 20);
      s.RelocationsPosition = U32(at + 24);
      s.LineNumbersPosition = U32(at + 28);
      s.RelocationCount = U16(at + 32);
      s.LineNumberCount = U16(at + 34);
      s.Flags = U32(at + 36);
    }
    return true;
  }

  struct TRegion {
    uint64_t Start, End;  // [Start, End)
    uint64_t Field;       // the field that gives Start
    std::string What;
  };

  // One table of the file: its position is 0 exactly when it is empty, and it lies within the file.
  bool Table(uint64_t field, uint32_t position, uint64_t count, uint64_t recordSize, const std::string& what) {
    if ((position == 0) != (count == 0))
      return Fail(field, what + (count == 0 ? " has a position but no entries" : " has entries but no position"));
    if (count == 0) return true;
    if (!Has(position, count * recordSize)) return Fail(field, what + " beyond the end of the file");
    // Kept for NoOverlaps. The field goes with the region so that an overlap can be reported at
    // the header field that placed the table.
    regions_.push_back({position, position + count * recordSize, field, what});
    return true;
  }

  bool Tables() {
    const TObjFileHeader& h = image_->Header;
    // The headers count as a region too, so a table whose position points into them is caught as
    // an overlap. With two sections they cover [0, 116).
    regions_.push_back({0, kFirstSection + uint64_t{h.SectionCount} * kObjSectionHeaderSize, 0, "the headers"});
    for (size_t i = 0; i < image_->Sections.size(); ++i) {
      const TObjSection& s = image_->Sections[i];
      const uint64_t at = kFirstSection + i * kObjSectionHeaderSize;
      const std::string n = "section " + std::to_string(i + 1);
      // An uninitialised section may have a size without any bytes in the file. Table would refuse
      // a size without a position, so such a section's contents bypass it.
      const bool udata = (s.Flags & sfUninitData) != 0;
      if (udata && s.ContentsPosition != 0) return Fail(at + 20, n + " holds uninitialised data but has contents");
      if (!udata && !Table(at + 20, s.ContentsPosition, s.Size, 1, "the contents of " + n)) return false;
      if (!Table(at + 24, s.RelocationsPosition, s.RelocationCount, kObjRelocationSize, "the relocations of " + n))
        return false;
      if (!Table(at + 28, s.LineNumbersPosition, s.LineNumberCount, kObjLineNumberSize, "the line numbers of " + n))
        return false;
    }
    // Widened before multiplying, as a 32-bit product of a large symbol count and 18 would wrap
    // and pass the bounds check.
    const uint64_t symbolBytes = uint64_t{h.SymbolCount} * kObjSymbolSize;
    if (!Has(h.SymbolTable, symbolBytes)) return Fail(8, "symbol table beyond the end of the file");
    if (symbolBytes) regions_.push_back({h.SymbolTable, h.SymbolTable + symbolBytes, 8, "the symbol table"});
    // The string table has no position field; it follows the last symbol. A symbol table at 200
    // with 10 entries puts it at 380. Without symbols it starts at SymbolTable itself, so a zero
    // there would lay it over the headers, and the file is refused by NoOverlaps at the latest.
    const uint64_t strings = h.SymbolTable + symbolBytes;
    if (!Has(strings, kObjStringSizeField)) return Fail(strings, "string table beyond the end of the file");
    const uint32_t stringSize = U32(strings);
    // The size counts its own four bytes, so an empty table has size 4 and a smaller value cannot
    // be right.
    if (stringSize < kObjStringSizeField) return Fail(strings, "string table size " + std::to_string(stringSize) + " below 4");
    if (!Has(strings, stringSize)) return Fail(strings, "string table beyond the end of the file");
    regions_.push_back({strings, strings + stringSize, strings, "the string table"});
    // The cast loses nothing: at least four bytes follow this offset in a file that ReadObject
    // limits to 2^32 bytes.
    image_->StringTableOffset = static_cast<uint32_t>(strings);
    return true;
  }

  // No two tables share a byte: a table read twice would let a small file print large.
  bool NoOverlaps() {
    std::sort(regions_.begin(), regions_.end(),
              [](const TRegion& x, const TRegion& y) { return x.Start < y.Start || (x.Start == y.Start && x.End < y.End); });
    // Comparing neighbours is enough after the sort: until the first overlap the regions are
    // disjoint, so the previous one has the largest end so far. Regions that only touch, such as
    // [0, 116) and [116, 140), pass because the end is exclusive.
    for (size_t i = 1; i < regions_.size(); ++i)
      if (regions_[i].Start < regions_[i - 1].End)
        return Fail(regions_[i].Field, regions_[i].What + " overlaps " + regions_[i - 1].What);
    return true;
  }

  bool StringTable() {
    const uint64_t at = image_->StringTableOffset;
    const uint32_t size = U32(at);
    // The size field stays in the copy, so an offset from the file indexes the string directly,
    // without subtracting 4.
    image_->StringTable.assign(reinterpret_cast<const char*>(&b_[at]), size);
    return true;
  }

  // A string-table offset: past the size field, inside the table, and NUL-terminated there.
  bool StringAt(uint64_t field, uint32_t offset, std::string& text) {
    const std::string& t = image_->StringTable;
    if (offset < kObjStringSizeField || offset >= t.size())
      return Fail(field, "string offset " + std::to_string(offset) + " outside the string table");
    // An offset may point into the middle of a longer string; the name is then the rest of it up
    // to the NUL.
    const size_t end = t.find('\0', offset);
    if (end == std::string::npos) return Fail(field, "string at offset " + std::to_string(offset) + " is not terminated");
    if (end - offset > kObjMaxNameLength)
      return Fail(field, "string at offset " + std::to_string(offset) + " is longer than " +
                             std::to_string(kObjMaxNameLength) + " characters");
    text = t.substr(offset, end - offset);
    return true;
  }

  // A name field: in place (NUL-padded), or four zero bytes and a string offset.
  bool Name(uint64_t at, std::array<uint8_t, 8>& field, std::string& name, uint32_t& offset) {
    std::memcpy(field.data(), &b_[at], 8);
    // Eight zero bytes therefore mean string offset 0, which StringAt refuses as lying in the size
    // field, so an entry cannot have an all-zero name field.
    if (U32(at) == 0) {
      offset = U32(at + 4);
      return StringAt(at + 4, offset, name);
    }
    offset = 0;
    const char* p = reinterpret_cast<const char*>(field.data());
    // A name of exactly eight characters fills the field and has no NUL, so the length must be
    // capped at 8.
    name.assign(p, strnlen(p, 8));
    return true;
  }

  bool Symbols() {
    const TObjFileHeader& h = image_->Header;
    image_->SymbolOfEntry.assign(h.SymbolCount, -1);  // bounded: 18 bytes of the file each
    for (uint32_t i = 0; i < h.SymbolCount; ++i) {
      const uint64_t at = h.SymbolTable + uint64_t{i} * kObjSymbolSize;
      TObjSymbol s;
      s.Index = i;
      if (!Name(at, s.NameField, s.Name, s.NameOffset)) return false;
      s.Value = U32(at + 8);
      s.Section = static_cast<int16_t>(U16(at + 12));
      s.Type = U16(at + 14);
      s.Class = U8(at + 16);
      s.AuxCount = U8(at + 17);
      const std::string n = "symbol " + std::to_string(i);
      if (s.AuxCount > 1) return Fail(at + 17, n + " has " + std::to_string(s.AuxCount) + " auxiliary entries");
      if (s.AuxCount == 1 && i + 1 >= h.SymbolCount) return Fail(at + 17, n + ": its auxiliary entry lies past the symbol count");
      // Accepts -2, -1, 0 and 1 up to the section count. The section symbol case below relies on
      // this upper bound when it indexes Sections.
      if (s.Section != kDebugSectionNumber && s.Section != kAbsoluteSectionNumber &&
          (s.Section < 0 || s.Section > static_cast<int32_t>(h.SectionCount)))
        return Fail(at + 12, n + " names section " + std::to_string(s.Section) + ", which does not exist");
      // The symbol is appended at the end of this pass, so the current size is the position it
      // will get.
      image_->SymbolOfEntry[i] = static_cast<int32_t>(image_->Symbols.size());
      if (s.AuxCount == 1) {
        // Steps over the auxiliary entry, whose slot in SymbolOfEntry stays -1. That is how
        // SymbolAt later returns null for a reference to it.
        ++i;
        const uint64_t aux = at + kObjSymbolSize;
        std::memcpy(s.Aux.data(), &b_[aux], kObjSymbolSize);
        if (s.Class == kClassFile) {
          s.FileNameOffset = U32(aux);
          s.FileLine = U32(aux + 4);
          if (!StringAt(aux, s.FileNameOffset, s.FileName)) return false;
        } else if (s.Class == kClassSection) {
          s.AuxSize = U32(aux);
          s.AuxRelocationCount = U16(aux + 4);
          s.AuxLineNumberCount = U16(aux + 6);
          // Debugging, absolute and undefined numbers passed the range check above, but they would
          // index before the start of Sections here.
          if (s.Section < 1) return Fail(at + 12, n + " is a section symbol without a section");
          const TObjSection& sec = image_->Sections[s.Section - 1];
          if (s.AuxSize != sec.Size || s.AuxRelocationCount != sec.RelocationCount ||
              s.AuxLineNumberCount != sec.LineNumberCount)
            return Fail(aux, n + ": its auxiliary entry disagrees with the header of section " + std::to_string(s.Section));
        }
      }
      image_->Symbols.push_back(std::move(s));
    }
    return true;
  }

  bool SectionNames() {
    for (size_t i = 0; i < image_->Sections.size(); ++i) {
      TObjSection& s = image_->Sections[i];
      if (!Name(kFirstSection + i * kObjSectionHeaderSize, s.NameField, s.Name, s.NameOffset)) return false;
    }
    return true;
  }

  bool SectionData() {
    const uint32_t symbols = image_->Header.SymbolCount;
    for (size_t i = 0; i < image_->Sections.size(); ++i) {
      TObjSection& s = image_->Sections[i];
      const std::string n = "section " + std::to_string(i + 1);
      if (s.ContentsPosition != 0) s.Contents.assign(&b_[s.ContentsPosition], &b_[s.ContentsPosition] + s.Size);
      // Tables has already checked that the file holds 12 bytes for each of these, which bounds
      // the allocation.
      s.Relocations.resize(s.RelocationCount);
      for (uint32_t k = 0; k < s.RelocationCount; ++k) {
        const uint64_t at = s.RelocationsPosition + uint64_t{k} * kObjRelocationSize;
        TObjRelocation& r = s.Relocations[k];
        r.Address = U32(at);
        r.Symbol = U32(at + 4);
        r.Offset = static_cast<int16_t>(U16(at + 8));
        r.Type = U16(at + 10);
        const std::string what = "relocation " + std::to_string(k) + " of " + n;
        // Only the first byte is tested against Size. In a section of size 0 every relocation is
        // refused.
        if (r.Address >= s.Size) return Fail(at, what + " lies past the end of its section");
        if (r.Symbol >= symbols) return Fail(at + 4, what + " names symbol " + std::to_string(r.Symbol) + ", which does not exist");
        const TObjSymbol* target = image_->SymbolAt(r.Symbol);
        // The range was tested just above, so null can only mean an auxiliary entry here.
        if (!target) return Fail(at + 4, what + " names an auxiliary entry");
        if (target->Section == kDebugSectionNumber) return Fail(at + 4, what + " names a debugging entry");
        if (!FindRelocationKind(r.Type)) return Fail(at + 10, what + " has the unknown type " + std::to_string(r.Type));
      }
      s.LineNumbers.resize(s.LineNumberCount);
      for (uint32_t k = 0; k < s.LineNumberCount; ++k) {
        const uint64_t at = s.LineNumbersPosition + uint64_t{k} * kObjLineNumberSize;
        TObjLineNumber& l = s.LineNumbers[k];
        l.File = U32(at);
        l.Line = U16(at + 4);
        // The record is packed: the four-byte address follows the two-byte line number at offset
        // 6, so it is put together from bytes rather than read through a struct.
        l.Address = U32(at + 6);
        l.Flags = U16(at + 10);
        l.Function = U32(at + 12);
        const TObjSymbol* file = image_->SymbolAt(l.File);
        // Null covers both an index out of range and an auxiliary entry, so one message serves for
        // all three cases.
        if (!file || file->Class != kClassFile)
          return Fail(at, "line number " + std::to_string(k) + " of " + n + " names no .file entry");
      }
    }
    return true;
  }

  std::span<const uint8_t> b_;
  TObjectImage* image_ = nullptr;
  TFail* fail_ = nullptr;
  std::vector<TRegion> regions_;
};

}  // namespace

// Unlike the reader's own check, this gives an empty view for an offset past the table instead of
// an error. The view points into StringTable and is valid only as long as that string is
// unchanged.
std::string_view TObjectImage::StringAt(uint32_t offset) const {
  if (offset >= StringTable.size()) return {};
  std::string_view rest = std::string_view(StringTable).substr(offset);
  return rest.substr(0, rest.find('\0'));
}

// The pointer goes into Symbols, so it must not be kept across a change to that vector.
const TObjSymbol* TObjectImage::SymbolAt(uint32_t entry) const {
  if (entry >= SymbolOfEntry.size() || SymbolOfEntry[entry] < 0) return nullptr;
  return &Symbols[static_cast<size_t>(SymbolOfEntry[entry])];
}

std::string TObjReadError::Text() const { return Reason + " at byte " + std::to_string(Offset); }

TObjReadResult ReadObject(std::span<const uint8_t> bytes) {
  TObjReadResult result;
  // Exactly 2^32 bytes are still accepted. The reader's 32-bit string table offset depends on this
  // limit.
  if (bytes.size() > kObjMaxFileBytes) {
    result.Error = {TObjReadFailure::TooLarge, 0, "larger than 4 GiB"};
    return result;
  }
  TFail fail{0, {}};
  Reader reader(bytes);
  result.Ok = reader.Read(result.Image, fail);
  if (!result.Ok) {
    // Drops what the earlier steps had filled in, so a caller never sees a partly read image
    // beside an error.
    result.Image = TObjectImage{};
    result.Error = {TObjReadFailure::Damaged, fail.Offset, std::move(fail.Reason)};
  }
  return result;
}

TObjReadResult ReadObjectFile(std::string_view path) {
  TObjReadResult result;
  // Opened without blocking, so that a pipe without a writer cannot hold the reader.
  const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    result.Error = {TObjReadFailure::CannotOpen, 0, std::strerror(errno)};
    return result;
  }
  struct stat st;
  // Asks about the open descriptor rather than the path, so the type and size belong to the very
  // file that is read, even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    result.Error = {TObjReadFailure::CannotRead, 0, std::strerror(errno)};
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    result.Error = {TObjReadFailure::NotRegular, 0, S_ISDIR(st.st_mode) ? "a directory" : "not a regular file"};
    return result;
  }
  if (static_cast<uint64_t>(st.st_size) > kObjMaxFileBytes) {
    ::close(fd);
    result.Error = {TObjReadFailure::TooLarge, 0, "larger than 4 GiB"};
    return result;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // One read may return fewer bytes than asked for, so the loop goes on until the size from fstat
  // is reached. Bytes added to the file after that are not read.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      result.Error = {TObjReadFailure::CannotRead, got, std::strerror(errno)};
      return result;
    }
    if (n == 0) break;  // the file shrank meanwhile: what is there is checked
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // Cuts off the zero-filled tail after a short read, so that ReadObject checks positions against
  // the bytes really read.
  bytes.resize(got);
  return ReadObject(bytes);
}

}  // namespace korax
