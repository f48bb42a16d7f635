// A large, valid 14-bit source for timing whole assemblies.
#include "Generator.h"

#include <algorithm>
#include <cstdio>

namespace korax::bench {

namespace {

// Builds the benchmark source as one string: a prologue, numbered blocks and a closing label with
// END. GenerateSource picks which blocks emit program words, and one random state passes through
// the blocks in order, so equal shapes give identical text. The prologue has to come first, since
// the blocks use its macros, defines and ACC.
constexpr int kLinesPerBlock = 20;
constexpr int kWordsPerCodeBlock = 8;  // MOVLW, GOTO, DT (3), DW (2), NOP
constexpr int64_t kBlocksPerSweep = 2500;

// xorshift32: the same constants on every platform and standard library.
struct Random {
  // Must start nonzero: shifts and XORs of zero give zero for ever.
  uint32_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

void Line(std::string& out, const char* format, auto... args) {
  if constexpr (sizeof...(args) == 0) {
    out += format;
  } else {
    char buffer[160];
    // snprintf returns the uncut length, so the append is capped at the 159 characters the buffer
    // can hold.
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n > 0) out.append(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
  }
  out += "\r\n";
}

void Header(std::string& out) {
  Line(out, "; Benchmark source: labels, constants, data, conditionals and macros.");
  Line(out, "        PROCESSOR KX14");
  Line(out, "        RADIX   HEX");
  Line(out, "#define SCALE   3");
  Line(out, "#define TWICE(x) ((x) * 2)");
  Line(out, "ACC     SET     0");
  Line(out, "ADDK    MACRO   v               ; accumulates, emits nothing");
  Line(out, "ACC     SET     (ACC + v + SCALE) & 0xFFFF");
  Line(out, "        ENDM");
  Line(out, "SWEEP   MACRO                   ; a loop of 256 passes");
  Line(out, "I       SET     0");
  Line(out, "        WHILE   I < 0x100");
  Line(out, "ACC     SET     ACC ^ I");
  Line(out, "I       SET     I + 1");
  Line(out, "        ENDW");
  Line(out, "        ENDM");
  Line(out, "        CBLOCK  0x20");
  Line(out, "        COUNT, TEMP, FLAGS:2");
  Line(out, "        ENDC");
  Line(out, "        ORG     0");
}

// One block of kLinesPerBlock lines; b numbers the block, code says whether its program
// words are emitted or replaced by assignments.
void Block(std::string& out, int64_t b, bool code, Random& random) {
  // Each block owns three C numbers and seven L numbers, which keeps names distinct: block 2 has C
  // 6 to 8 and L 14 to 20, and its GOTO targets L 21, the start of block 3.
  const long long c = 3 * b, l = 7 * b, next = 7 * (b + 1);
  // Drawn in code and data blocks alike, so maxWords does not alter the constants. Thirteen bits
  // keep TWICE within a 14-bit word: 0x1FFF doubles to 0x3FFE.
  const unsigned value = random.Next() & 0x1FFF;
  Line(out, "C%06lld EQU     0x%04X", c, value);
  Line(out, "C%06lld EQU     C%06lld + 1", c + 1, c);
  Line(out, "C%06lld EQU     C%06lld ^ 0x55", c + 2, c);
  Line(out, "L%06lld", l);
  Line(out, "L%06lld ADDK    C%06lld", l + 1, c);
  Line(out, "        IF      C%06lld & 1", c);
  Line(out, "ACC     SET     ACC + 1");
  Line(out, "        ELSE");
  Line(out, "ACC     SET     ACC - 1");
  Line(out, "        ENDIF");
  Line(out, "; block %lld: the lines above define and test, the lines below emit", static_cast<long long>(b));
  Line(out, "");
  if (code) {
    Line(out, "L%06lld MOVLW   LOW C%06lld     ; constant", l + 2, c + 1);
    Line(out, "L%06lld GOTO    L%06lld         ; forward", l + 3, next);
    Line(out, "L%06lld DT      1, 2, 3", l + 4);
    Line(out, "L%06lld DW      C%06lld, TWICE(C%06lld)", l + 5, c, c);
    Line(out, "        NOP");
  } else {
    // The same four labels are defined here without emitting words, so both kinds of block weigh
    // alike in lines and symbols.
    Line(out, "L%06lld SET     C%06lld + 2", l + 2, c + 1);
    Line(out, "L%06lld SET     L%06lld * 2", l + 3, l + 2);
    Line(out, "L%06lld SET     ACC", l + 4);
    Line(out, "L%06lld SET     TWICE(C%06lld)", l + 5, c);
    Line(out, "ACC     SET     ACC | 1");
  }
  Line(out, "        CONSTANT K%06lld = %lld", static_cast<long long>(b), static_cast<long long>(b & 0xFFFF));
  if (b % kBlocksPerSweep == kBlocksPerSweep - 1) Line(out, "        SWEEP");
  else Line(out, "L%06lld", l + 6);
}

}  // namespace

std::string GenerateSource(const SourceShape& shape) {
  std::string out;
  out.reserve(static_cast<size_t>(shape.lines) * 40);
  Header(out);
  Random random{shape.seed ? shape.seed : 1};
  const int64_t blocks = shape.lines / kLinesPerBlock;
  const int64_t codeBlocks = shape.maxWords / kWordsPerCodeBlock;
  // Code goes into every k-th block, spread over the whole source.
  const int64_t every = codeBlocks > 0 ? (blocks + codeBlocks - 1) / codeBlocks : 0;
  // Rounding the step up keeps the word limit: 10000 blocks and 7000 words allow 875 code blocks,
  // the step is 12, and 834 blocks emit 6672 words. Below 8 words the step is 0 and no block emits
  // code.
  for (int64_t b = 0; b < blocks; ++b) Block(out, b, every > 0 && b % every == 0, random);
  // Target of the GOTO when the last block is a code block.
  Line(out, "L%06lld", static_cast<long long>(7 * blocks));
  Line(out, "        END");
  return out;
}

}  // namespace korax::bench
