// The symbolic debug file (.COD): 512-byte blocks holding one directory per 64 KB segment,
// the code blocks, the range tables of used addresses, and at the end the symbol tables,
// source names, line table and debugger commands. Written in one call from a code image,
// the order in which the image's blocks were laid out, and the run's other records.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/CodeImage.h"
#include "platform/OutputFile.h"

namespace korax {

inline constexpr int kCodBlockSize = 512;
inline constexpr int kCodChunks = 128;         // chunks of 512 bytes in a 64 KB segment
inline constexpr int kCodMaxSegments = 64;     // segments with a directory
inline constexpr int kCodRangesPerBlock = 128;
inline constexpr int kCodLinesPerBlock = 85;   // 6-byte line records; two zero bytes follow
inline constexpr int kCodShortSymbolsPerBlock = 32;
inline constexpr int kCodSourceNamesPerBlock = 8;
inline constexpr size_t kCodMaxName = 63;       // a source name's slot: 64 bytes, length first
inline constexpr size_t kCodMaxProcessor = 8;
inline constexpr size_t kCodMaxDebugText = 255;
inline constexpr size_t kCodMaxSymbolName = 255;

using TCodBlock = std::array<uint8_t, kCodBlockSize>;

// Where each block of the file goes. Blocks are numbered as code is first stored: a
// segment's directory when the segment is first entered, a code block when a 512-byte
// chunk is first written, the range table when a segment is left. The assembler tells the
// layout of every byte before storing it, so that the file is laid out as it was made;
// FromImage lays out an image made elsewhere (a linker's) in address order.
class TCodLayout {
 public:
  // What a store or the end of the image brings about, as bits.
  enum TNote : uint8_t {
    kNoteNone = 0,
    kNoteRangesDropped = 1,            // the left segment's range table outgrew its blocks: runs were dropped
    kNoteSegmentWithoutDirectory = 2,  // a segment beyond kCodMaxSegments: its code is not recorded
  };
  struct TSegment {
    uint16_t High = 0;     // address bits 16..31
    uint16_t Directory = 0;
    std::array<uint16_t, kCodChunks> CodeBlock{};  // 0 = chunk unused
    uint16_t RangesStart = 0, RangesEnd = 0;
  };

  // Before a byte is stored at `address` into `image`; the image as it is before the store.
  // A byte in the chunk noted last changes nothing, and code is mostly stored in order.
  uint8_t Note(const TCodeImage& image, uint32_t address) {
    return address >> 9 == lastNoted_ ? static_cast<uint8_t>(kNoteNone) : NoteChunk(image, address);
  }
  // After the last store: the range table of the segment being written.
  uint8_t Finish(const TCodeImage& image);
  static TCodLayout FromImage(const TCodeImage& image);

  // Segments with a directory, ascending by High.
  const std::vector<TSegment>& Segments() const { return segments_; }
  // Range-table blocks as last written, and the code blocks of segments without a directory.
  const std::map<uint16_t, TCodBlock>& RangeBlocks() const { return rangeBlocks_; }
  struct TOrphan {
    uint16_t Block;
    uint32_t ChunkAddress;
  };
  const std::vector<TOrphan>& Orphans() const { return orphans_; }
  uint32_t NextFreeBlock() const { return nextFree_; }
  bool Finished() const { return finished_; }

 private:
  uint8_t NoteChunk(const TCodeImage& image, uint32_t address);
  uint8_t LeaveSegment(const TCodeImage& image);
  uint32_t lastNoted_ = UINT32_MAX;  // address >> 9 of the last Note: its segment and chunk
  std::vector<TSegment> segments_ = {TSegment{}};
  std::map<uint16_t, TCodBlock> rangeBlocks_;
  std::vector<TOrphan> orphans_;
  // The segment being written; for one without a directory, its code blocks of this visit.
  uint16_t currentHigh_ = 0;
  bool currentHasDirectory_ = true;
  size_t current_ = 0;  // its position in segments_, when it has a directory
  std::array<uint16_t, kCodChunks> orphanBlocks_{};
  uint16_t orphanRangesStart_ = 0, orphanRangesEnd_ = 0;
  uint32_t nextFree_ = 1;
  bool finished_ = false;
};

// One line record: the listing line's file number, flags, line number and address.
struct TCodLineRecord {
  uint8_t File = 0;
  uint8_t Flags = 0;
  uint16_t Line = 0;
  uint16_t Address = 0;
};

// The line records in the file's own form, gathered as they come: blocks of
// kCodLinesPerBlock six-byte records (file, flags, line and address, low byte first) with
// zero bytes after the last record, so that the writer hands the blocks on as they are.
class TCodLineTable {
 public:
  static constexpr size_t kRecordBytes = 6;
  void push_back(const TCodLineRecord& r) {
    // A full last block is followed by a new one; the record itself is put in place here,
    // so that its fields go from registers straight into the block.
    if (inLast_ == kCodLinesPerBlock) [[unlikely]]
      AddBlock();
    Put(r);
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { *this = TCodLineTable(); }
  // Grows by records of zeros, or drops the last ones.
  void resize(size_t count);
  TCodLineRecord operator[](size_t i) const {
    const uint8_t* p = blocks_[i / kCodLinesPerBlock]->data() + kRecordBytes * (i % kCodLinesPerBlock);
    return {p[0], p[1], static_cast<uint16_t>(p[2] | p[3] << 8), static_cast<uint16_t>(p[4] | p[5] << 8)};
  }
  class const_iterator {
   public:
    const_iterator(const TCodLineTable* table, size_t i) : table_(table), i_(i) {}
    TCodLineRecord operator*() const { return (*table_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

   private:
    const TCodLineTable* table_;
    size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }
  // The blocks in order, the last one filled up to size() records.
  size_t BlockCount() const { return blocks_.size(); }
  const TCodBlock& Block(size_t i) const { return *blocks_[i]; }

 private:
  void Put(const TCodLineRecord& r) {
    uint8_t* p = next_;
    next_ += kRecordBytes;
    ++inLast_;
    ++size_;
    if constexpr (std::endian::native == std::endian::little) {
      const uint32_t head = uint32_t{r.File} | uint32_t{r.Flags} << 8 | uint32_t{r.Line} << 16;
      std::memcpy(p, &head, 4);
      std::memcpy(p + 4, &r.Address, 2);
    } else {
      p[0] = r.File;
      p[1] = r.Flags;
      p[2] = static_cast<uint8_t>(r.Line & 0xFF);
      p[3] = static_cast<uint8_t>(r.Line >> 8);
      p[4] = static_cast<uint8_t>(r.Address & 0xFF);
      p[5] = static_cast<uint8_t>(r.Address >> 8);
    }
  }
  [[gnu::noinline]] void AddBlock();
  std::vector<std::unique_ptr<TCodBlock>> blocks_;
  int inLast_ = kCodLinesPerBlock;  // records in the last block
  uint8_t* next_ = nullptr;          // where the next record goes in it
  size_t size_ = 0;
};

struct TCodSymbol {
  std::string Name;
  uint8_t Kind = 0;
  int32_t Value = 0;
};

// A symbol as the writer reads it: the name stays where it is.
struct TCodSymbolView {
  std::string_view Name;
  uint8_t Kind = 0;
  int32_t Value = 0;
};

// A source file's name as the debug file stores it (at most kCodMaxName characters).
struct TCodSourceName {
  int32_t FileNumber = 0;
  std::string Name;
};

// A debugger command (BCDIRECT): the word address, the command letter and its text.
struct TCodDebugMessage {
  uint16_t Address = 0;
  char Command = 0;
  std::string Text;
};

struct TCodInputs {
  std::string SourceName;  // the main source as stored, at most kCodMaxName characters
  std::string Processor;   // at most kCodMaxProcessor characters are kept
  std::string Date;        // at most 7 characters, e.g. 21Dec98
  uint16_t Time = 0;       // hours * 100 + minutes
  std::string Version;     // at most 19 characters
  bool Extended = false;   // extended mode of the enhanced core was on
  std::vector<TCodSourceName> SourceNames;
  TCodLineTable Lines;  // grows by blocks: a long listing needs no one large piece of memory
  std::vector<TCodSymbol> Symbols;
  // When set, the symbols come from here instead, in the order of the records, a batch at
  // a time, so that a large table is neither copied nor visited one call per symbol: each
  // call fills up to `room` views with the symbols from `position` on, moves `position`
  // past those it read and returns how many it filled (0 once all are read).
  std::function<size_t(size_t& position, TCodSymbolView* out, size_t room)> SymbolBatches;
  std::vector<TCodDebugMessage> DebugMessages;
};

// The whole file; the layout must be Finished.
std::vector<uint8_t> CodFileBytes(const TCodeImage& image, const TCodLayout& layout, const TCodInputs& inputs);

enum class TCodWriteResult { Written, CannotOpen, CannotWrite };
// Writes the file complete or not at all (an earlier file of the name stays on failure).
TCodWriteResult WriteCodFile(std::string_view path, const TCodeImage& image, const TCodLayout& layout,
                             const TCodInputs& inputs);
// The same into an output file opened earlier, which is then published (put in place) and
// left open; CannotWrite leaves it discarded.
TCodWriteResult WriteCodFile(OutputFile& out, const TCodeImage& image, const TCodLayout& layout,
                             const TCodInputs& inputs);

}  // namespace korax
