// Shared enumerations, records and limits used by every module of the assembler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace korax {

// Text limits of the source language. Longer text is cut where it is read.
inline constexpr int kMaxLine = 200;  // source lines, statements, operand fields
inline constexpr int kMaxName = 32;   // labels, mnemonics, macro, substitution and section names
inline constexpr int kMaxText = 255;  // every other text

inline constexpr int kMaxIncludeDepth = 5;  // include files open at once beside the main file
inline constexpr int kMaxSourceKinds = 64;  // entries of the line-source stack
inline constexpr int kMaxMacroDepth = 16;   // macro expansions nested at once

// Symbol kinds; the codes are also written into the debug file.
enum TSymbolKind : uint8_t {
  skAddress = 46,
  skConstant = 47,
  skDefineWithParams = 62,
  skMacro = 63,
  skDefine = 64,
  skLocal = 137,
  skUndefined = 138,
  skVariable = 139,
  skExternal = 140,
  skGlobal = 141,
  skSection = 142,
};

// Instruction core of the selected device.
enum TCoreFamily : uint8_t {
  cfNone = 0,
  cfCore12 = 1,
  cfCore14 = 2,
  cfCore16Basic = 3,
  cfCore16 = 4,
  cfMemory8 = 5,
  cfMemory16 = 6,
  cfCore16Enhanced = 7,
};

// Entries of the line-source stack (SourceKinds); "ls" for line source, apart from the
// symbol kinds.
enum TSourceKind : uint8_t {
  lsIncludeFile = 0,
  lsMacroExpansion = 1,
  lsWhileLoop = 2,
  lsConditional = 3,
};

// Statement kinds found by the statement parser.
enum TStatementKind : uint8_t {
  stNone = 0,
  stDirective = 1,
  stInstruction = 2,
  stPseudo = 3,
  stAssignment = 4,
  stMacroCall = 5,
};

// Flag bits of a line record (ListLineFlags), as the debug file's line table stores them.
inline constexpr uint8_t kLineFirstPhysical = 0x80;  // first listing line of a source line
inline constexpr uint8_t kLineNoCode = 0x10;         // the line generated no code
inline constexpr uint8_t kLineListingOnly = 0x02;    // header, symbol-table, map and summary lines
inline constexpr uint8_t kLineSource = kLineFirstPhysical | kLineNoCode;  // a line just read
inline constexpr uint8_t kLineDiagnostic = kLineNoCode | kLineListingOnly;
inline constexpr uint8_t kLineFirstPage = 0xFF;  // the whole first page header, one record

// Radix codes of Radix and DefaultRadix.
inline constexpr uint8_t kRadixDecimal = 0;
inline constexpr uint8_t kRadixHex = 1;
inline constexpr uint8_t kRadixOctal = 2;

}  // namespace korax
