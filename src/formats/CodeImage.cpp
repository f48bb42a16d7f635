// The sparse program-memory image.
#include "formats/CodeImage.h"

#include <algorithm>
#include <bit>

namespace korax {

// Looks the chunk up without creating it, so a null result means the map has no entry for that
// index.
const TCodeImage::TChunk* TCodeImage::Chunk(uint32_t chunkIndex) const {
  auto it = chunks_.find(chunkIndex);
  return it == chunks_.end() ? nullptr : &it->second;
}

// Indexing the map inserts a chunk when the index is new, so selecting one is enough to make
// Chunk() find it.
void TCodeImage::SelectChunk(uint32_t index) {
  last_ = &chunks_[index];  // map nodes stay where they are while the map grows
  lastIndex_ = index;
}

bool TCodeImage::IsUsed(uint32_t address) const {
  const TChunk* c = Chunk(address / kChunkBytes);
  return c && c->IsUsed(address % kChunkBytes);
}

// An address without a chunk reads as 0, just like a stored zero; only IsUsed tells the two apart.
uint8_t TCodeImage::ByteAt(uint32_t address) const {
  const TChunk* c = Chunk(address / kChunkBytes);
  return c ? c->Bytes[address % kChunkBytes] : 0;
}

uint64_t TCodeImage::UsedCount() const {
  uint64_t n = 0;
  for (const auto& [index, chunk] : chunks_)
    for (uint64_t w : chunk.Used) n += static_cast<uint64_t>(std::popcount(w));
  return n;
}

// Both bounds are inclusive, and a reversed pair counts as an empty range.
bool TCodeImage::AnyUsed(uint32_t first, uint32_t last) const {
  if (first > last) return false;
  for (auto it = chunks_.lower_bound(first / kChunkBytes); it != chunks_.end(); ++it) {
    const uint64_t base = uint64_t{it->first} * kChunkBytes;
    if (base > last) break;
    // Only the chunk holding `first` can start partway in; later ones start at offset 0.
    const uint32_t from = first > base ? static_cast<uint32_t>(first - base) : 0;
    const uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(last - base, kChunkBytes - 1));
    for (uint32_t o = from; o <= to;) {
      // Whole words of the used map at once where the run covers them.
      if ((o & 63) == 0 && o + 63 <= to) {
        if (it->second.Used[o >> 6] != 0) return true;
        o += 64;
      } else {
        if (it->second.IsUsed(o)) return true;
        ++o;
      }
    }
  }
  return false;
}

// Returns maximal runs in ascending order, clipped to the inclusive bounds. With 0x30..0x8F used,
// 0x30..0x3F go bit by bit, 0x40..0x7F as one word, 0x80..0x8F bit by bit, and the unused 0x90
// closes {0x30, 0x8F}.
std::vector<TAddressRange> TCodeImage::UsedRanges(uint32_t first, uint32_t last) const {
  std::vector<TAddressRange> ranges;
  if (first > last) return ranges;
  bool open = false;
  uint64_t runFirst = 0;
  // In 64 bits, previous + 1 cannot wrap to 0 after address 0xFFFFFFFF.
  uint64_t previous = 0;  // the last used address seen, valid while open
  auto close = [&]() {
    ranges.push_back({static_cast<uint32_t>(runFirst), static_cast<uint32_t>(previous)});
    open = false;
  };
  for (auto it = chunks_.lower_bound(first / kChunkBytes); it != chunks_.end(); ++it) {
    const uint64_t base = uint64_t{it->first} * kChunkBytes;
    if (base > last) break;
    const uint32_t from = first > base ? static_cast<uint32_t>(first - base) : 0;
    const uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(last - base, kChunkBytes - 1));
    for (uint32_t o = from; o <= to;) {
      const uint64_t word = it->second.Used[o >> 6];
      if ((o & 63) == 0 && o + 63 <= to && (word == 0 || word == ~uint64_t{0})) {
        // A whole word of the map at once: all unused or all used.
        if (word == 0) {
          if (open) close();
        } else {
          // Chunks absent from the map are never visited, so no unused bit closes a run before
          // them; the jump in address does.
          if (!open || previous + 1 != base + o) {
            if (open) close();
            open = true;
            runFirst = base + o;
          }
          previous = base + o + 63;
        }
        o += 64;
        continue;
      }
      const uint64_t address = base + o;
      if ((word >> (o & 63)) & 1) {
        if (!open || previous + 1 != address) {
          if (open) close();
          open = true;
          runFirst = address;
        }
        previous = address;
      } else if (open) {
        close();
      }
      ++o;
    }
  }
  // A run reaching `last` or the end of the final chunk has no unused address after it to close
  // it.
  if (open) close();
  return ranges;
}

void TCodeImage::Clear() {
  chunks_.clear();
  // The pointer led into a map node that has just been destroyed.
  last_ = nullptr;
}

}  // namespace korax
