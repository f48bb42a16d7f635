// A short text kept in place, for a field that is composed again for every line (the
// listing's object-code column): appending, cutting and clearing never allocate.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace korax {

template <size_t Capacity>
class TFixedText {
 public:
  static constexpr size_t kCapacity = Capacity;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return text_; }
  char* data() { return text_; }
  char& operator[](size_t i) { return text_[i]; }
  char operator[](size_t i) const { return text_[i]; }
  operator std::string_view() const { return {text_, size_}; }
  operator std::string() const { return {text_, size_}; }
  std::string_view substr(size_t pos, size_t n = std::string_view::npos) const {
    return std::string_view(*this).substr(pos, n);
  }

  void clear() { size_ = 0; }
  // Appends past kCapacity characters are cut there.
  void append(const char* text, size_t n) {
    n = std::min(n, kCapacity - size_);
    if (n != 0) std::memcpy(text_ + size_, text, n);
    size_ += n;
  }
  void assign(const char* text, size_t n) {
    size_ = std::min(n, kCapacity);
    if (size_ != 0) std::memmove(text_, text, size_);  // the text may be a piece of this one
  }
  void assign(size_t n, char c) {
    size_ = std::min(n, kCapacity);
    std::memset(text_, c, size_);
  }
  // As a string's resize: a longer text is filled with zero characters.
  void resize(size_t n) {
    n = std::min(n, kCapacity);
    if (n > size_) std::memset(text_ + size_, 0, n - size_);
    size_ = n;
  }
  TFixedText& operator=(std::string_view text) {
    assign(text.data(), text.size());
    return *this;
  }
  TFixedText& operator+=(std::string_view text) {
    append(text.data(), text.size());
    return *this;
  }
  TFixedText& operator+=(char c) {
    if (size_ < kCapacity) text_[size_++] = c;
    return *this;
  }
  // Room for `n` more characters at End(), written there by the caller; Grow(n) then
  // counts them.
  bool HasRoom(size_t n) const { return kCapacity - size_ >= n; }
  char* End() { return text_ + size_; }
  void Grow(size_t n) { size_ += n; }

  friend bool operator==(const TFixedText& x, std::string_view y) { return std::string_view(x) == y; }
  template <typename Stream>
  friend Stream& operator<<(Stream& out, const TFixedText& x) {
    return out << std::string_view(x);
  }

 private:
  size_t size_ = 0;
  char text_[kCapacity] = {};
};

}  // namespace korax
