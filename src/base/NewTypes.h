// Shared enumerations, records and limits used by every module of the assembler.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/NameHash.h"

namespace korax {

// Text limits of the source language. Longer text is cut where it is read.
inline constexpr int kMaxLine = 200;  // source lines, statements, operand fields
inline constexpr int kMaxName = 32;   // labels, mnemonics, macro, substitution and section names
inline constexpr int kMaxText = 255;  // every other text

inline constexpr int kMaxIncludeDepth = 5;  // include files open at once beside the main file
inline constexpr int kMaxSourceKinds = 64;  // entries of the line-source stack
inline constexpr int kMaxMacroDepth = 16;   // macro expansions nested at once

// The hash of tables keyed by name that are searched with a view of a name: the bytes eight
// at a time, each round a multiply; names are short, so this costs far less than std::hash.
struct TNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const noexcept { return HashName(name); }
};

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

// Relocation kinds: how the linker fills the field of a word whose operand refers to a
// relocatable symbol. The codes are those of the object file's relocation entries.
enum TRelocationKind : uint16_t {
  rkNone = 0,
  rkCall = 1,                  // CALL target
  rkGoto = 2,                  // GOTO target
  rkHighByte = 3,              // HIGH, SCNSTART_HIGH
  rkLowByte = 4,               // LOW, SCNSTART_LOW; 8-bit literals, data bytes, index offsets
  rkPeripheral = 5,            // the peripheral field of MOVFP and MOVPF
  rkBankSelect = 6,            // BANKSEL
  rkDataWord = 8,              // data words, FILL
  rkIndirectBank = 9,          // BANKISEL
  rkRegister = 10,             // register operands
  rkTris14 = 11,               // TRIS on the 14-bit core
  rkMovlr = 12,                // MOVLR k
  rkMovlb = 13,                // MOVLB k
  rkLongTargetHigh = 14,       // second word of GOTO and CALL on the enhanced core
  rkMoveSource = 15,           // MOVFF source, MOVFX
  rkMoveDestination = 16,      // second word of MOVFF and MOVSF
  rkLfsrHigh = 17,             // first word of LFSR and SCNSTART_LFSR
  rkLfsrLow = 18,              // second word of LFSR and SCNSTART_LFSR
  rkRelativeBranch = 19,       // BRA, RCALL
  rkConditionalBranch = 20,    // BC, BN, BNC, BNN, BNOV, BNZ, BOV, BZ
  rkUpperByte = 21,            // UPPER, SCNSTART_UPPER
  rkAccessBit = 22,            // the access bit of an enhanced-core register operand
  rkPageSelect16 = 23,         // PAGESEL on the 16-bit cores, PAGESELW
  rkPageSelect = 24,           // PAGESEL, PAGESELW on the 12-bit core, page words of LCALL/LGOTO
  rkSectionSizeLow = 25,       // SCNSZ_LOW
  rkSectionSizeHigh = 26,      // SCNSZ_HIGH
  rkSectionSizeUpper = 27,     // SCNSZ_UPPER
  rkSectionEndLow = 28,        // SCNEND_LOW
  rkSectionEndHigh = 29,       // SCNEND_HIGH
  rkSectionEndUpper = 30,      // SCNEND_UPPER
  rkSectionEndLfsrHigh = 31,   // first word of SCNEND_LFSR
  rkSectionEndLfsrLow = 32,    // second word of SCNEND_LFSR
  rkTris12 = 33,               // TRIS on the 12-bit core
};

// Flags of an object-file section (CurrentSectionFlags and the section header).
enum TSectionFlag : uint32_t {
  sfCode = 0x20,
  sfInitData = 0x40,
  sfUninitData = 0x80,
  sfAbsolute = 0x1000,  // the section directive gave an address
  sfShared = 0x2000,
  sfOverlay = 0x4000,
  sfAccess = 0x8000,
};

// An evaluated operand. Outside object mode every operand is absolute. In object mode an
// operand that refers to a relocatable symbol has the value 0 and carries its relocation:
// the linker adds Addend to the symbol's address and fills the word's field as Kind says.
struct TOperand {
  int32_t Value = 0;
  bool Relocatable = false;
  TRelocationKind Kind = rkNone;  // the caller's kind, or that of the operator at the root
  int32_t Symbol = -1;            // object-file index of the symbol; -1 when absolute
  int16_t Addend = 0;             // relocation entries hold a 16-bit offset
  bool Continued = false;         // a further placeholder word filled by the relocation before it
};

// The same operand steering another word: the second word of a two-word instruction takes
// its first word's operand under the second word's kind.
constexpr TOperand WithKind(TOperand operand, TRelocationKind kind) {
  operand.Kind = kind;
  return operand;
}

// The same operand on the second placeholder word of a bank or page selection: listed
// alike, but the linker fills both words from the first word's one relocation.
constexpr TOperand Continued(TOperand operand) {
  operand.Continued = true;
  return operand;
}

// Radix codes of Radix and DefaultRadix.
inline constexpr uint8_t kRadixDecimal = 0;
inline constexpr uint8_t kRadixHex = 1;
inline constexpr uint8_t kRadixOctal = 2;

}  // namespace korax
