// The reserved words: the mnemonics and pseudo-instructions of the selected core and every
// directive, in one small hash table keyed by the upper-cased word. Each entry gives the
// word's row in each table, so that the statement dispatcher classifies a word with one
// lookup and the strict label check asks without reaching up into the tables themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "primitives/ToolBox.h"

namespace korax {

struct Assembly;

// One word and its rows (1-based; 0 when the word is not in that table). The word is a
// view of a constant table row's name, never owned. The packed head and the length come
// first: a probe reads them together.
struct TReservedWord {
  uint64_t Head = 0;          // the word's first 8 characters, one a byte from the lowest, 0-padded
  std::string_view Word;
  uint16_t Opcode = 0;        // row in the installed instruction table
  uint16_t Pseudo = 0;        // row in the installed pseudo-instruction table
  uint16_t Directive = 0;     // row in the directive table
  bool ExtendedOnly = false;  // the Opcode row exists only while ExtendedMode is 1
  uint8_t OpcodeForm = 0;     // the Opcode row's operand form, kept here for the dispatcher
};
static_assert(sizeof(TReservedWord) <= 32, "two slots to a cache line");

// Open addressing with linear probing over fixed slots, keyed case-blind.
struct ReservedWordState {
  static constexpr size_t kSlots = 512;  // a power of two, over twice all tables together
  static constexpr size_t kLongestWord = 16;  // no row's name is longer
  static constexpr size_t kHeadChars = 8;     // characters packed into a head
  std::array<TReservedWord, kSlots> Slots{};
  size_t Count = 0;
};

// word must be upper case and outlive the run (a table row's name); rows count from 1.
void ReserveDirective(Assembly& a, std::string_view word, int row);
void ReserveOpcode(Assembly& a, std::string_view word, int row, bool extendedOnly, uint8_t operandForm);
void ReservePseudo(Assembly& a, std::string_view word, int row);
// Drops the instruction and pseudo-instruction rows; the directives stay.
void ClearInstructionWords(Assembly& a);
// The entry of a word written in any case (compared upper-cased); null when it is none.
const TReservedWord* FindReservedWord(const Assembly& a, std::string_view word);
// key: the upper-cased name. Extended-only mnemonics count while ExtendedMode is 1.
bool IsReservedWord(const Assembly& a, std::string_view key);
// Whether entry w (null for a word that has none) makes its word reserved while
// TargetState::ExtendedMode is extendedMode: an extended-only mnemonic counts only in
// extended mode (1).
inline bool Reserves(const TReservedWord* w, uint8_t extendedMode) {
  return w && (w->Directive != 0 || w->Pseudo != 0 || (w->Opcode != 0 && (!w->ExtendedOnly || extendedMode == 1)));
}

// The first kHeadChars characters of a name, upper-cased, one a byte from the lowest,
// 0-padded: names that differ only in case pack alike.
inline uint64_t PackNameHead(std::string_view name) {
  const size_t n = name.size() < ReservedWordState::kHeadChars ? name.size() : ReservedWordState::kHeadChars;
  uint64_t head = 0;
  for (size_t i = 0; i < n; ++i) head |= uint64_t{static_cast<unsigned char>(UpperChar(name[i]))} << (8 * i);
  return head;
}

// The slot a word's probe starts at, from its packed head and its length: the top bits of
// the product, which every character of the head reaches.
inline size_t ReservedWordSlot(uint64_t head, size_t length) {
  static_assert(ReservedWordState::kSlots == 512, "nine bits of hash");
  return static_cast<size_t>(((head ^ (uint64_t{length} << 59)) * 0x9E3779B97F4A7C15ull) >> 55);
}

// The same lookup for a caller that packed the head while it scanned the word: head holds
// its first kHeadChars characters upper-cased (0-padded), as TReservedWord::Head does. The
// word must not be empty (an empty slot would match it); a word longer than every entry
// matches none, and the probe ends at an empty slot, the table being at most half full.
inline const TReservedWord* FindPackedReservedWord(const ReservedWordState& set, std::string_view word,
                                                   uint64_t head) {
  const size_t length = word.size();
  for (size_t i = ReservedWordSlot(head, length);; i = (i + 1) & (ReservedWordState::kSlots - 1)) {
    const TReservedWord& slot = set.Slots[i];
    if (slot.Head == head && slot.Word.size() == length) {
      size_t k = ReservedWordState::kHeadChars;
      while (k < length && UpperChar(word[k]) == slot.Word[k]) ++k;
      if (k >= length) return &slot;
    } else if (slot.Word.empty()) {
      return nullptr;
    }
  }
}

}  // namespace korax
