// Finding the bytes of a small set in text a block of kScanBlock bytes at a time: one
// compare per byte of the set covers the whole block. A block is read whole, so the text
// must go on (or be padded) for kScanBlock - 1 bytes after the last position scanned.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korax {

inline constexpr size_t kScanBlock = 16;

// Bit i is set when p[i], of the kScanBlock bytes from p, is one of Bytes.
template <char... Bytes>
inline uint32_t BlockMatches(const char* p) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)))), ...);
  return static_cast<uint32_t>(_mm_movemask_epi8(hits));
#else
  uint32_t hits = 0;
  for (size_t i = 0; i < kScanBlock; ++i)
    if (((p[i] == Bytes) || ...)) hits |= uint32_t{1} << i;
  return hits;
#endif
}

// Bit i is set when p[i], of the kScanBlock bytes from p, is at most Low (as an unsigned
// byte) or one of Bytes: one unsigned compare covers the control characters up to Low
// together, and the bytes above it take a compare each.
template <unsigned char Low, char... Bytes>
inline uint32_t BlockMatchesLow(const char* p) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(static_cast<char>(Low))), block);
  ((hits = static_cast<unsigned char>(Bytes) > Low ? _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)))
                                                   : hits),
   ...);
  return static_cast<uint32_t>(_mm_movemask_epi8(hits));
#else
  uint32_t hits = 0;
  for (size_t i = 0; i < kScanBlock; ++i)
    if (static_cast<unsigned char>(p[i]) <= Low || ((p[i] == Bytes) || ...)) hits |= uint32_t{1} << i;
  return hits;
#endif
}

// A set of bytes as one name: BlockMatches(TLineMarks{}, p) with
// using TLineMarks = ByteSet<';', '#'>, say.
template <char... Bytes>
struct ByteSet {};

template <char... Bytes>
inline uint32_t BlockMatches(ByteSet<Bytes...>, const char* p) {
  return BlockMatches<Bytes...>(p);
}

// The bits of a block mask for its first n bytes (n below kScanBlock).
inline uint32_t FirstBits(size_t n) { return (uint32_t{1} << n) - 1; }

}  // namespace korax
