// Conditional assembly (IF, IFDEF, IFNDEF, ELSE, ENDIF), WHILE loops, and the stack of
// line sources and blocks (SourceKinds) that both share with include files and macros.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/NewTypes.h"
#include "primitives/ConditionalState.h"

namespace korax {

struct Assembly;

inline constexpr int kMaxWhileDepth = 8;         // open loops
inline constexpr int kMaxWhileLines = 100;       // body lines of one loop
inline constexpr int kMaxWhileIterations = 256;  // iterations of one loop

// One open (or being collected) WHILE loop.
struct TWhileLoop {
  std::string Condition;           // at most 200 characters
  std::vector<std::string> Body;   // full source lines, comments included
  std::string EndLine;             // the line that closed the loop
  int32_t BodyCount = 0;
  int32_t Position = -1;           // 0-based index of the next body line; -1 at an iteration start
  int32_t Delivered = 0;           // lines delivered in this iteration
  uint32_t FileNumber = 0;         // file of the WHILE line
  int32_t Iterations = 0;
  uint32_t WhileLine = 0;          // listing line number of the WHILE line
  bool EndDelivered = false;       // the end line went out; the loop waits for its ENDW
};

struct LoopState {
  std::array<TWhileLoop, kMaxWhileDepth + 1> Loops{};  // entries 1..8
  int32_t WhileDepth = 0;
  bool CollectingWhile = false;
};

// No conditional level and no loop open, as each pass starts.
void ResetBlocksForPass(Assembly& a);

// Whether the current line is assembled: every open level is true, or END was seen.
bool AssemblyActive(const Assembly& a);
bool IsConditionalKeyword(std::string_view mnemonic);
void HandleIf(Assembly& a, std::string_view label, std::string_view operands);
void HandleIfdef(Assembly& a, std::string_view label, std::string_view operands);
void HandleIfndef(Assembly& a, std::string_view label, std::string_view operands);
void HandleElse(Assembly& a, std::string_view label, std::string_view operands);
void HandleEndif(Assembly& a, std::string_view label, std::string_view operands);
void HandleWhile(Assembly& a, std::string_view label, std::string_view operands);
void HandleEndw(Assembly& a, std::string_view label, std::string_view operands);
// The next line of the innermost loop. False when the loop was closed without its ENDW
// being executed (a block opened in its body swallowed the end line); the reader then
// takes the line from the next source.
bool NextLoopLine(Assembly& a, std::string& line);
// Pops SourceKinds entries until the topmost is `kind`, ending what each popped entry
// stands for. An include-file entry is never popped: when one is met, the nearest entry of
// `kind` below it is moved to the top instead, so that the caller's own pop removes it.
void UnwindSourceKinds(Assembly& a, TSourceKind kind);

// Stack primitives shared by the line sources. Push refuses (false) when the stack is full.
bool PushSourceEntry(Assembly& a, TSourceKind kind);
uint8_t TopSourceKind(const Assembly& a);
// The topmost entry that is not a conditional block (entry 0 when there is none).
TSourceKind CurrentLineSource(const Assembly& a);

}  // namespace korax
