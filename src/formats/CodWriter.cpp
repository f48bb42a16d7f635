// The symbolic debug file: the block layout kept while code is stored, and the writer
// that puts the file together from it.
#include "formats/CodWriter.h"

#include <algorithm>
#include <cstring>
#include <cstdio>

#include "base/Version.h"

namespace korax {

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// A short string of at most maxLength characters: length byte, then the characters.
void PutShortString(uint8_t* p, std::string_view text, size_t maxLength) {
  const size_t n = std::min(text.size(), maxLength);
  p[0] = static_cast<uint8_t>(n);
  if (n != 0) std::memcpy(p + 1, text.data(), n);
}

// Directory layout (byte offsets within the block).
constexpr int kOffSourceName = 256;   // 64 bytes
constexpr int kOffDate = 320;         // 8 bytes
constexpr int kOffTime = 328;
constexpr int kOffVersion = 330;      // 20 bytes
constexpr int kOffCompiler = 350;     // 6 bytes
constexpr int kOffShortSymbolsStart = 426;
constexpr int kOffShortSymbolsEnd = 428;
constexpr int kOffSourceNamesStart = 430;
constexpr int kOffSourceNamesEnd = 432;
constexpr int kOffLineTableStart = 434;
constexpr int kOffLineTableEnd = 436;
constexpr int kOffAddressSize = 438;
constexpr int kOffHighAddress = 439;
constexpr int kOffNextDirectory = 441;
constexpr int kOffRangesStart = 443;
constexpr int kOffRangesEnd = 445;
constexpr int kOffProcessor = 453;    // 9 bytes
constexpr int kOffLongSymbolsStart = 462;
constexpr int kOffLongSymbolsEnd = 464;
constexpr int kOffDebugStart = 466;
constexpr int kOffDebugEnd = 468;
constexpr int kOffExtendedMode = 470;

constexpr uint8_t kAddressSize = 4;
constexpr std::string_view kCompiler = "KORAX";

// Block numbers are 16-bit in the file: a block beyond the last one could never be found.
constexpr uint32_t kLastCodBlock = 0xFFFF;
constexpr uint32_t kSegmentBytes = 0x10000;

// The tables after the code, all of them found from the directory of segment 0.
struct TTail {
  uint16_t ShortSymbolsStart = 0, ShortSymbolsEnd = 0;
  uint16_t SourceNamesStart = 0, SourceNamesEnd = 0;
  uint16_t LineTableStart = 0, LineTableEnd = 0;
  uint16_t LongSymbolsStart = 0, LongSymbolsEnd = 0;
  uint16_t DebugMessagesStart = 0, DebugMessagesEnd = 0;
};

// Blocks on their way to the file, gathered so that they go out in large writes.
class TBlockOutput {
 public:
  explicit TBlockOutput(std::FILE* file) : file_(file) { pending_.reserve(kGather); }
  void Put(const TCodBlock& block) {
    pending_.insert(pending_.end(), block.begin(), block.end());
    if (pending_.size() >= kGather) Flush();
  }
  void Flush() {
    if (!pending_.empty() && std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size()) failed_ = true;
    pending_.clear();
  }
  bool Failed() const { return failed_; }

 private:
  static constexpr size_t kGather = 128 * kCodBlockSize;
  std::FILE* file_;
  std::vector<uint8_t> pending_;
  bool failed_ = false;
};

// Where the tables after the code go, block after block from the first free one: into
// memory, into the file, or nowhere (to learn where each table starts and ends).
class TBlocks {
 public:
  TBlocks(uint32_t next, std::vector<TCodBlock>* store, TBlockOutput* out) : next_(next), store_(store), out_(out) {}
  uint16_t NextField() const { return static_cast<uint16_t>(std::min(next_, kLastCodBlock)); }
  // Appends a block and records it as the table's last; once the file holds its last
  // addressable block, further blocks are dropped, so a huge table is cut short instead
  // of its end field wrapping around.
  void Append(const TCodBlock& data, uint16_t& endField) {
    if (next_ > kLastCodBlock) return;
    if (store_) store_->push_back(data);
    if (out_) out_->Put(data);
    endField = NextField();
    ++next_;
  }
  // Blocks that go nowhere: only where the tables start and end is wanted.
  bool Counting() const { return !store_ && !out_; }
  // As `count` calls of Append, without their data.
  void Skip(uint32_t count, uint16_t& endField) {
    if (count == 0 || next_ > kLastCodBlock) return;
    const uint32_t taken = std::min(count, kLastCodBlock + 1 - next_);
    endField = static_cast<uint16_t>(next_ + taken - 1);
    next_ += taken;
  }

 private:
  uint32_t next_;
  std::vector<TCodBlock>* store_;
  TBlockOutput* out_;
};

TCodBlock EncodeDirectory(const TCodLayout::TSegment& s, uint16_t next, const TCodInputs& in, const TTail* tail) {
  TCodBlock b{};
  for (int i = 0; i < kCodChunks; ++i) Put16(&b[2 * i], s.CodeBlock[i]);
  PutShortString(&b[kOffSourceName], in.SourceName, kCodMaxName);
  PutShortString(&b[kOffDate], in.Date, 7);
  Put16(&b[kOffTime], in.Time);
  PutShortString(&b[kOffVersion], in.Version, 19);
  PutShortString(&b[kOffCompiler], kCompiler, 5);
  b[kOffAddressSize] = kAddressSize;
  Put16(&b[kOffHighAddress], s.High);
  Put16(&b[kOffNextDirectory], next);
  Put16(&b[kOffRangesStart], s.RangesStart);
  Put16(&b[kOffRangesEnd], s.RangesEnd);
  PutShortString(&b[kOffProcessor], in.Processor, kCodMaxProcessor);
  if (tail) {
    Put16(&b[kOffShortSymbolsStart], tail->ShortSymbolsStart);
    Put16(&b[kOffShortSymbolsEnd], tail->ShortSymbolsEnd);
    Put16(&b[kOffSourceNamesStart], tail->SourceNamesStart);
    Put16(&b[kOffSourceNamesEnd], tail->SourceNamesEnd);
    Put16(&b[kOffLineTableStart], tail->LineTableStart);
    Put16(&b[kOffLineTableEnd], tail->LineTableEnd);
    Put16(&b[kOffLongSymbolsStart], tail->LongSymbolsStart);
    Put16(&b[kOffLongSymbolsEnd], tail->LongSymbolsEnd);
    Put16(&b[kOffDebugStart], tail->DebugMessagesStart);
    Put16(&b[kOffDebugEnd], tail->DebugMessagesEnd);
    b[kOffExtendedMode] = in.Extended ? 1 : 0;
  }
  return b;
}

// Symbols asked of the source in one call.
constexpr size_t kSymbolBatch = 128;

template <typename Visit>
void ForEachCodSymbol(const TCodInputs& in, Visit&& visit) {
  if (in.SymbolBatches) {
    std::array<TCodSymbolView, kSymbolBatch> batch;
    size_t position = 0;
    while (const size_t n = in.SymbolBatches(position, batch.data(), batch.size()))
      for (size_t i = 0; i < n && i < batch.size(); ++i) visit(batch[i]);
    return;
  }
  for (const TCodSymbol& s : in.Symbols) visit(TCodSymbolView{s.Name, s.Kind, s.Value});
}

void ShortSymbols(TBlocks& f, const TCodInputs& in, TTail& t) {
  t.ShortSymbolsStart = f.NextField();
  TCodBlock buffer{};
  int count = 0;
  ForEachCodSymbol(in, [&](const TCodSymbolView& s) {
    uint8_t* p = &buffer[16 * count];
    PutShortString(p, s.Name, 12);
    p[13] = s.Kind;
    Put16(p + 14, static_cast<uint16_t>(s.Value & 0xFFFF));
    if (++count == kCodShortSymbolsPerBlock) {
      f.Append(buffer, t.ShortSymbolsEnd);
      buffer.fill(0);
      count = 0;
    }
  });
  if (count > 0) f.Append(buffer, t.ShortSymbolsEnd);
}

void LongSymbols(TBlocks& f, const TCodInputs& in, TTail& t) {
  t.LongSymbolsStart = f.NextField();
  TCodBlock buffer{};
  int position = 0;
  ForEachCodSymbol(in, [&](const TCodSymbolView& s) {
    const int n = static_cast<int>(std::min(s.Name.size(), kCodMaxSymbolName));
    if (position + n + 7 > kCodBlockSize) {
      f.Append(buffer, t.LongSymbolsEnd);
      buffer.fill(0);
      position = 0;
    }
    uint8_t* p = &buffer[position];
    PutShortString(p, s.Name, kCodMaxSymbolName);
    p[n + 1] = s.Kind;
    p[n + 2] = 0;
    const uint32_t v = static_cast<uint32_t>(s.Value);  // most significant byte first
    p[n + 3] = static_cast<uint8_t>(v >> 24);
    p[n + 4] = static_cast<uint8_t>(v >> 16);
    p[n + 5] = static_cast<uint8_t>(v >> 8);
    p[n + 6] = static_cast<uint8_t>(v);
    position += n + 7;
  });
  if (position > 0) f.Append(buffer, t.LongSymbolsEnd);
}

void DebugMessages(TBlocks& f, const TCodInputs& in, TTail& t) {
  if (in.DebugMessages.empty()) return;
  t.DebugMessagesStart = f.NextField();
  TCodBlock buffer{};
  int position = 0;
  for (const TCodDebugMessage& m : in.DebugMessages) {
    std::string_view text = std::string_view(m.Text).substr(0, std::min(m.Text.size(), kCodMaxDebugText));
    const int n = static_cast<int>(text.size());
    if (position + n + 6 > kCodBlockSize - 1) {
      f.Append(buffer, t.DebugMessagesEnd);
      buffer.fill(0);
      position = 0;
    }
    // Address: most significant byte first.
    uint8_t* p = &buffer[position];
    p[0] = 0;
    p[1] = 0;
    p[2] = static_cast<uint8_t>(m.Address >> 8);
    p[3] = static_cast<uint8_t>(m.Address & 0xFF);
    p[4] = static_cast<uint8_t>(m.Command);
    PutShortString(p + 5, text, kCodMaxDebugText);
    position += n + 6;
  }
  if (position > 0) f.Append(buffer, t.DebugMessagesEnd);
}

void SourceNames(TBlocks& f, const TCodInputs& in, TTail& t) {
  t.SourceNamesStart = f.NextField();
  TCodBlock buffer{};
  bool pending = false;
  for (const TCodSourceName& s : in.SourceNames) {
    const int slot = s.FileNumber % kCodSourceNamesPerBlock;
    PutShortString(&buffer[64 * slot], s.Name, kCodMaxName);
    pending = true;
    if (slot == kCodSourceNamesPerBlock - 1) {
      f.Append(buffer, t.SourceNamesEnd);
      buffer.fill(0);
      pending = false;
    }
  }
  if (pending) f.Append(buffer, t.SourceNamesEnd);
}

void LineTable(TBlocks& f, const TCodInputs& in, TTail& t) {
  t.LineTableStart = f.NextField();
  if (f.Counting()) {
    f.Skip(static_cast<uint32_t>((in.Lines.size() + kCodLinesPerBlock - 1) / kCodLinesPerBlock), t.LineTableEnd);
    return;
  }
  for (size_t i = 0; i < in.Lines.BlockCount(); ++i) f.Append(in.Lines.Block(i), t.LineTableEnd);
}

}  // namespace

// ---- Line records ----

void TCodLineTable::AddBlock() {
  blocks_.push_back(std::make_unique<TCodBlock>());
  inLast_ = 0;
  next_ = blocks_.back()->data();
}

void TCodLineTable::resize(size_t count) {
  if (count < size_) {
    const size_t keep = (count + kCodLinesPerBlock - 1) / kCodLinesPerBlock;
    blocks_.resize(keep);
    size_ = count;
    if (count == 0) {
      inLast_ = kCodLinesPerBlock;
      next_ = nullptr;
      return;
    }
    inLast_ = static_cast<int>(count - (keep - 1) * kCodLinesPerBlock);
    next_ = blocks_.back()->data() + kRecordBytes * inLast_;
    // The dropped records of the last block are zeros again.
    std::fill(next_, blocks_.back()->data() + kCodBlockSize, uint8_t{0});
    return;
  }
  while (size_ < count) {
    if (inLast_ == kCodLinesPerBlock) AddBlock();
    const size_t taken = std::min<size_t>(count - size_, static_cast<size_t>(kCodLinesPerBlock - inLast_));
    inLast_ += static_cast<int>(taken);
    next_ += kRecordBytes * taken;
    size_ += taken;
  }
}

// ---- Layout ----

uint8_t TCodLayout::LeaveSegment(const TCodeImage& image) {
  uint16_t* start = &orphanRangesStart_;
  uint16_t* end = &orphanRangesEnd_;
  if (currentHasDirectory_) {
    for (TSegment& s : segments_)
      if (s.High == currentHigh_) {
        start = &s.RangesStart;
        end = &s.RangesEnd;
      }
  }
  const uint32_t base = uint32_t{currentHigh_} * kSegmentBytes;
  std::vector<TAddressRange> runs = image.UsedRanges(base, base + (kSegmentBytes - 1));
  // The table ends with an empty entry, unless its last run reaches the segment's end.
  const bool openEnd = !runs.empty() && runs.back().Last == base + (kSegmentBytes - 1);
  if (!openEnd) runs.push_back({base, base});

  const bool rewrite = *start != 0;
  uint32_t block;
  if (rewrite) {
    block = *start;
  } else {
    block = nextFree_++;
    *start = static_cast<uint16_t>(block);
  }
  const uint32_t oldEnd = *end;
  TCodBlock buffer{};
  int count = 0;
  uint32_t lastWritten = *end;
  uint8_t note = kNoteNone;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (count == kCodRangesPerBlock) {
      rangeBlocks_[static_cast<uint16_t>(block)] = buffer;
      lastWritten = block;
      buffer.fill(0);
      count = 0;
      if (!rewrite) {
        block = nextFree_++;
      } else if (block + 1 > oldEnd) {
        note |= kNoteRangesDropped;
        break;
      } else {
        ++block;
      }
    }
    const bool terminator = !openEnd && i + 1 == runs.size();
    Put16(&buffer[4 * count], terminator ? 0 : static_cast<uint16_t>(runs[i].First - base));
    Put16(&buffer[4 * count + 2], terminator ? 0 : static_cast<uint16_t>(runs[i].Last - base));
    ++count;
  }
  if (count > 0) {
    rangeBlocks_[static_cast<uint16_t>(block)] = buffer;
    lastWritten = block;
  }
  *end = static_cast<uint16_t>(lastWritten);
  return note;
}

uint8_t TCodLayout::NoteChunk(const TCodeImage& image, uint32_t address) {
  lastNoted_ = address >> 9;
  const uint16_t high = static_cast<uint16_t>(address >> 16);
  const uint16_t chunk = static_cast<uint16_t>((address & 0xFFFF) >> 9);
  uint8_t note = kNoteNone;
  if (high != currentHigh_) {
    note |= LeaveSegment(image);
    auto it = std::lower_bound(segments_.begin(), segments_.end(), high,
                               [](const TSegment& s, uint16_t h) { return s.High < h; });
    currentHigh_ = high;
    if (it != segments_.end() && it->High == high) {
      currentHasDirectory_ = true;
    } else if (segments_.size() >= static_cast<size_t>(kCodMaxSegments)) {
      // The segment has no directory, so nothing stored in it reaches the file's tables.
      note |= kNoteSegmentWithoutDirectory;
      currentHasDirectory_ = false;
      orphanBlocks_.fill(0);
      orphanRangesStart_ = orphanRangesEnd_ = 0;
    } else {
      TSegment s;
      s.High = high;
      s.Directory = static_cast<uint16_t>(nextFree_++);
      segments_.insert(it, s);
      currentHasDirectory_ = true;
    }
  }
  if (currentHasDirectory_ && (current_ >= segments_.size() || segments_[current_].High != high)) {
    // The segment list is short (at most kCodMaxSegments) and changes only here.
    for (current_ = 0; current_ < segments_.size() && segments_[current_].High != high; ++current_) {
    }
  }
  uint16_t* block = currentHasDirectory_ ? &segments_[current_].CodeBlock[chunk] : &orphanBlocks_[chunk];
  if (*block == 0) {
    *block = static_cast<uint16_t>(nextFree_++);
    if (!currentHasDirectory_) orphans_.push_back({*block, (address >> 9) << 9});
  }
  return note;
}

uint8_t TCodLayout::Finish(const TCodeImage& image) {
  if (finished_) return kNoteNone;
  finished_ = true;
  return LeaveSegment(image);
}

TCodLayout TCodLayout::FromImage(const TCodeImage& image) {
  TCodLayout layout;
  for (const auto& [index, chunk] : image.Chunks()) layout.Note(image, index * TCodeImage::kChunkBytes);
  layout.Finish(image);
  return layout;
}

// ---- Writer ----

namespace {

// The blocks of both symbol tables, from one visit of the symbols: as ShortSymbols and
// LongSymbols count them.
void CountSymbolBlocks(TBlocks& f, const TCodInputs& in, TTail& t) {
  uint32_t symbols = 0, longBlocks = 0;
  int position = 0;
  ForEachCodSymbol(in, [&](const TCodSymbolView& s) {
    ++symbols;
    const int n = static_cast<int>(std::min(s.Name.size(), kCodMaxSymbolName));
    if (position + n + 7 > kCodBlockSize) {
      ++longBlocks;
      position = 0;
    }
    position += n + 7;
  });
  if (position > 0) ++longBlocks;
  t.ShortSymbolsStart = f.NextField();
  f.Skip((symbols + kCodShortSymbolsPerBlock - 1) / kCodShortSymbolsPerBlock, t.ShortSymbolsEnd);
  t.LongSymbolsStart = f.NextField();
  f.Skip(longBlocks, t.LongSymbolsEnd);
}

void Tail(TBlocks& f, const TCodInputs& in, TTail& tail) {
  if (f.Counting()) {
    CountSymbolBlocks(f, in, tail);
  } else {
    ShortSymbols(f, in, tail);
    LongSymbols(f, in, tail);
  }
  DebugMessages(f, in, tail);
  SourceNames(f, in, tail);
  LineTable(f, in, tail);
}

// The blocks before the tables: directories, code blocks and range tables.
std::vector<TCodBlock> Head(const TCodeImage& image, const TCodLayout& layout, const TCodInputs& in, const TTail& tail) {
  std::vector<TCodBlock> blocks(layout.NextFreeBlock());
  auto at = [&](uint32_t block) -> TCodBlock& {
    if (block >= blocks.size()) blocks.resize(block + 1);
    return blocks[block];
  };
  // Code blocks hold the chunk's final bytes, zero where nothing was stored.
  auto putChunk = [&](uint16_t block, uint32_t chunkAddress) {
    const TCodeImage::TChunk* c = image.Chunk(chunkAddress / TCodeImage::kChunkBytes);
    if (c) std::copy(c->Bytes.begin(), c->Bytes.end(), at(block).begin());
  };
  const std::vector<TCodLayout::TSegment>& segments = layout.Segments();
  for (const TCodLayout::TSegment& s : segments)
    for (int i = 0; i < kCodChunks; ++i)
      if (s.CodeBlock[i] != 0) putChunk(s.CodeBlock[i], uint32_t{s.High} * kSegmentBytes + uint32_t(i) * kCodBlockSize);
  for (const TCodLayout::TOrphan& o : layout.Orphans()) putChunk(o.Block, o.ChunkAddress);
  for (const auto& [block, data] : layout.RangeBlocks()) at(block) = data;
  // The directories, chained in address order; the first holds the tables after the code.
  for (size_t i = 0; i < segments.size(); ++i) {
    const uint16_t next = i + 1 < segments.size() ? segments[i + 1].Directory : 0;
    at(segments[i].Directory) = EncodeDirectory(segments[i], next, in, i == 0 ? &tail : nullptr);
  }
  return blocks;
}

// Where the tables after the code start and end.
TTail PlanTail(const TCodLayout& layout, const TCodInputs& in) {
  TTail tail;
  TBlocks nowhere(layout.NextFreeBlock(), nullptr, nullptr);
  Tail(nowhere, in, tail);
  return tail;
}

}  // namespace

std::vector<uint8_t> CodFileBytes(const TCodeImage& image, const TCodLayout& layout, const TCodInputs& in) {
  const TTail tail = PlanTail(layout, in);
  std::vector<TCodBlock> blocks = Head(image, layout, in, tail);
  TBlocks f(static_cast<uint32_t>(blocks.size()), &blocks, nullptr);
  TTail again;
  Tail(f, in, again);
  std::vector<uint8_t> out;
  out.reserve(blocks.size() * kCodBlockSize);
  for (const TCodBlock& b : blocks) out.insert(out.end(), b.begin(), b.end());
  return out;
}

TCodWriteResult WriteCodFile(OutputFile& out, const TCodeImage& image, const TCodLayout& layout,
                             const TCodInputs& inputs) {
  if (!out.IsOpen()) return TCodWriteResult::CannotOpen;
  // The head is small (the code and its range tables); the tables after it, the line
  // table above all, go to the file block by block.
  const TTail tail = PlanTail(layout, inputs);
  const std::vector<TCodBlock> head = Head(image, layout, inputs, tail);
  TBlockOutput file(out.Stream());
  for (const TCodBlock& b : head) file.Put(b);
  TBlocks f(static_cast<uint32_t>(head.size()), nullptr, &file);
  TTail again;
  Tail(f, inputs, again);
  file.Flush();
  if (file.Failed()) out.MarkFailed();
  return out.Publish() ? TCodWriteResult::Written : TCodWriteResult::CannotWrite;
}

TCodWriteResult WriteCodFile(std::string_view path, const TCodeImage& image, const TCodLayout& layout,
                             const TCodInputs& inputs) {
  OutputFile out;
  if (!out.Open(path)) return TCodWriteResult::CannotOpen;
  const TCodWriteResult result = WriteCodFile(out, image, layout, inputs);
  out.Close();
  return result;
}

}  // namespace korax
