// Code emission: every program word passes through EmitWord on its way into the code image
// (or, in object mode, into the current section of the object file).
#pragma once

#include <cstdint>

#include "Assembly.h"
#include "base/NewTypes.h"
#include "output/CodStore.h"

namespace korax {

struct Assembly;

// How EmitWord shows a word in the listing.
enum class TWordListing : uint8_t {
  Listed,    // its digits go into the object-code column; message 303 when it is cut
  Unlisted,  // a further word of a statement that lists only its first one (FILL)
};

// Emits one program word at LocationCounter: fits it to the core's width, lists it and
// stores it. operand is the operand whose value fills the word's field (none for a fixed
// opcode); second is another operand in the same word: the peripheral of MOVFP and MOVPF,
// or, for a pair of data bytes in a code section, the byte held back before operand's.
// In object mode the listing shows '?' for the digits their relocations fill.
// A word without an operand passes kNoOperand, which no call has to build.
inline constexpr TOperand kNoOperand{};
void EmitWord(Assembly& a, int32_t value, const TOperand& operand = kNoOperand,
              const TOperand& second = kNoOperand, TWordListing listing = TWordListing::Listed);
void EmitDataByte(Assembly& a, int32_t value, const TOperand& operand = kNoOperand);

// Pass 1: the words of an instruction whose operands are left for pass 2, each as
// EmitWord(a, 0) would emit it; where no check can fire they only move the location counter.
// Inline, as pass 1 places most instructions so.
[[gnu::always_inline]] inline void EmitUnevaluatedWords(Assembly& a, int words) {
  // In pass 1 a word of value 0 is never cut, listed nor shown (the listing is pass 2's);
  // outside object mode or in a code section it is only stored.
  if (a.FirstPass && (!a.options.ObjectMode || (a.obj.CurrentSectionFlags & sfCode) != 0) && SkipCodeWords(a, words))
    return;
  for (int i = 0; i < words; ++i) EmitWord(a, 0);
}

}  // namespace korax
