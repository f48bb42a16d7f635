// The one hash and equality test of names used by the tables keyed by name (symbols, #DEFINE
// texts, macros, source-file names): names are short, so both read eight bytes at a time and
// a short name costs two multiplies and no library call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korax {

inline uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// All n < 8 bytes of p in one number, read without a loop: two overlapping four-byte
// reads from 4 bytes on, the first, middle and last byte below (which are all of them).
inline uint64_t LoadShort(const char* p, size_t n) {
  if (n >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, sizeof low);
    std::memcpy(&high, p + n - 4, sizeof high);
    return (uint64_t{high} << 32) | low;
  }
  if (n == 0) return 0;
  return (uint64_t{static_cast<unsigned char>(p[0])} << 16) | (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
         static_cast<unsigned char>(p[n - 1]);
}

// Whether n bytes of x and y are the same.
inline bool SameBytes(const char* x, const char* y, size_t n) {
  if (n < 8) return LoadShort(x, n) == LoadShort(y, n);
  for (size_t i = 0; i + 8 < n; i += 8)
    if (Load8(x + i) != Load8(y + i)) return false;
  return Load8(x + n - 8) == Load8(y + n - 8);
}

inline bool SameName(std::string_view x, std::string_view y) {
  return x.size() == y.size() && SameBytes(x.data(), y.data(), x.size());
}

// The bytes of the name eight at a time, then the rest.
inline uint32_t HashName(std::string_view name) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const size_t n = name.size();
  uint64_t h = uint64_t{n} * kMultiplier;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    h = (h ^ Load8(name.data() + i)) * kMultiplier;
    h ^= h >> 29;
  }
  h = (h ^ LoadShort(name.data() + i, n - i)) * kMultiplier;
  h = (h ^ (h >> 29)) * kMultiplier;  // the overlapping reads need one more mixing round
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace korax
