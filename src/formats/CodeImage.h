// The program-memory image of one program: a sparse, byte-addressed store of the code
// bytes with the set of addresses that hold one. The assembler's pass 2 stores into it;
// the listing's memory map, the hex writer and the debug-file writer read it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace korax {

// A run of byte addresses, both ends inclusive.
struct TAddressRange {
  uint32_t First = 0;
  uint32_t Last = 0;
  bool operator==(const TAddressRange&) const = default;
};

class TCodeImage {
 public:
  // The image is kept in chunks of this many bytes, aligned to their size.
  static constexpr uint32_t kChunkBytes = 512;
  struct TChunk {
    std::array<uint8_t, kChunkBytes> Bytes{};  // 0 where nothing is stored
    std::array<uint64_t, kChunkBytes / 64> Used{};
    bool IsUsed(uint32_t offset) const { return (Used[offset >> 6] >> (offset & 63)) & 1; }
  };

  TCodeImage() = default;
  TCodeImage(const TCodeImage& other) : chunks_(other.chunks_) {}
  TCodeImage& operator=(const TCodeImage& other) {
    chunks_ = other.chunks_;
    last_ = nullptr;
    return *this;
  }

  // Stores one byte; true when the address already held one (which is replaced).
  bool Store(uint32_t address, uint8_t value) {
    const uint32_t index = address / kChunkBytes;
    if (!last_ || lastIndex_ != index) {
      last_ = &chunks_[index];  // map nodes stay where they are while the map grows
      lastIndex_ = index;
    }
    const uint32_t offset = address % kChunkBytes;
    uint64_t& word = last_->Used[offset >> 6];
    const uint64_t bit = uint64_t{1} << (offset & 63);
    const bool was = (word & bit) != 0;
    word |= bit;
    last_->Bytes[offset] = value;
    return was;
  }
  // Stores the bytes of address and address + 1 when neither holds a byte yet and both lie
  // in one 64-byte run of the chunk; false, and nothing stored, otherwise.
  bool StoreFreePair(uint32_t address, uint8_t first, uint8_t second) {
    const uint32_t offset = address % kChunkBytes;
    if ((offset & 63) == 63) return false;
    const uint32_t index = address / kChunkBytes;
    if (!last_ || lastIndex_ != index) SelectChunk(index);
    uint64_t& used = last_->Used[offset >> 6];
    const uint64_t bits = uint64_t{3} << (offset & 63);
    if (used & bits) return false;
    used |= bits;
    last_->Bytes[offset] = first;
    last_->Bytes[offset + 1] = second;
    return true;
  }
  bool IsUsed(uint32_t address) const;
  uint8_t ByteAt(uint32_t address) const;  // 0 where nothing is stored
  bool Empty() const { return chunks_.empty(); }
  uint64_t UsedCount() const;
  // Whether any address of [first, last] holds a byte.
  bool AnyUsed(uint32_t first, uint32_t last) const;
  // The runs of used addresses within [first, last], ascending, adjacent runs joined.
  std::vector<TAddressRange> UsedRanges(uint32_t first = 0, uint32_t last = UINT32_MAX) const;
  // The chunk holding address chunkIndex * kChunkBytes, or null when none of it is used.
  const TChunk* Chunk(uint32_t chunkIndex) const;
  // Every chunk with at least one used byte, by index, ascending.
  const std::map<uint32_t, TChunk>& Chunks() const { return chunks_; }
  void Clear();

 private:
  // Makes the chunk of index the last one, adding it when there is none.
  void SelectChunk(uint32_t index);

  std::map<uint32_t, TChunk> chunks_;
  // The chunk of the last store: code is mostly stored in address order.
  TChunk* last_ = nullptr;
  uint32_t lastIndex_ = 0;
};

}  // namespace korax
