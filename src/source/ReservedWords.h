// The words a strict label may not be: the mnemonics and pseudo-instructions of the
// selected core and every directive, kept as a small hash set of upper-case words so that
// the label check can ask without reaching up into the instruction and directive tables.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace korax {

struct Assembly;

// One open-addressing set of views into the constant tables' names (never owned).
struct TWordSet {
  static constexpr size_t kSlots = 256;  // a power of two, over twice the largest table
  struct Slot {
    std::string_view Word;
    bool ExtendedOnly = false;  // reserved only while the extended instruction set is on
  };
  std::array<Slot, kSlots> Slots{};
  size_t Count = 0;
};

struct ReservedWordState {
  TWordSet Directives;    // filled once per run
  TWordSet Instructions;  // the selected core's mnemonics and pseudo-instructions
};

// word must be upper case and outlive the run (a table row's name).
void ReserveDirective(Assembly& a, std::string_view word);
void ReserveInstruction(Assembly& a, std::string_view word, bool extendedOnly);
void ClearInstructionWords(Assembly& a);
// key: the upper-cased name. Extended-only mnemonics count while ExtendedMode is 1.
bool IsReservedWord(const Assembly& a, std::string_view key);

}  // namespace korax
