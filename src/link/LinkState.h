// The state of one link: the options, the objects read, their sections and symbols, the
// device and its memory model, the placement and the diagnostics. One TLink is one run of
// the linker; every module of link/ reads and fills it, nothing else is kept between runs.
//
// Units. Program addresses are in label units: words on the 12-, 14- and 16-bit cores,
// bytes on the enhanced core and the memory devices (TLink::CodeBytesPerUnit gives the image
// bytes of one unit). Data addresses are register addresses. Code section sizes are kept in
// bytes as the object gives them, and as Extent in the units of the section's space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/NewTypes.h"

namespace korax {

// Section flags of the object format.
inline constexpr uint32_t kSecCode = 0x0020;
inline constexpr uint32_t kSecInitData = 0x0040;
inline constexpr uint32_t kSecUninitData = 0x0080;
inline constexpr uint32_t kSecAbsolute = 0x1000;
inline constexpr uint32_t kSecShared = 0x2000;
inline constexpr uint32_t kSecOverlay = 0x4000;
inline constexpr uint32_t kSecAccess = 0x8000;

// The name of the initialised-data table the linker makes, and of its global symbol.
inline constexpr std::string_view kCinitSectionName = ".cinit";
inline constexpr std::string_view kCinitSymbolName = "_cinit";

// At most this many errors are printed; the rest are only counted.
inline constexpr int kMaxPrintedLinkErrors = 50;
// Sites named for one unresolved symbol.
inline constexpr int kMaxUnresolvedSites = 5;

// ---------------------------------------------------------------------------------------
// Options (the command line).
struct TLinkOptions {
  std::vector<std::string> Objects;  // object files in command-line order (@lists expanded)
  std::string HexFile;               // -o; empty: first object's base name + format extension
  uint8_t HexFormat = 1;             // THexFormat code (INHX32 by default)
  std::string Device;                // -p; empty: the objects' device
  int WarningLevel = 0;              // -w: 0 all, 1 warnings and errors, 2 errors only
  bool Quiet = false;                // -q
  std::string PlaceFile;             // --place
  bool WriteMap = true;
  std::string MapFile;               // --map=FILE; empty: <base>.MAP
  bool WriteCod = true;
  std::string CodFile;               // --cod=FILE; empty: <base>.COD
  std::string CodProcessor;          // --cod-processor; empty: the device's name
  int64_t Time = 0;                  // link start, seconds since the epoch (SOURCE_DATE_EPOCH)
};

// ---------------------------------------------------------------------------------------
// The device every object was assembled for, as the link uses it.
struct TLinkDevice {
  std::string Name;             // device table name, e.g. "K14201"
  TCoreFamily Core = cfNone;
  uint32_t TypeCode = 0;        // object header identity
  bool Generic = false;         // header flag 0x8000
  bool Extended = false;        // header flag 0x4000: extended mode on
  int WordWidth = 0;            // optional header's program word width
  int32_t MaxRom = 0;           // highest program address, label units
  int32_t MaxRam = 0;           // highest register of bank 0
  int RamBanks = 1;
  int32_t EepromBase = 0;       // label units
  int32_t EepromLast = 0;       // EEPROM size minus one, 0 none
  uint8_t AccessSplit = 0x7F;   // enhanced core: last register of the low access area
  bool HasExtended = false;
};

// ---------------------------------------------------------------------------------------
// What the objects hold, decoded.

struct TLinkRelocation {
  uint32_t Address = 0;   // byte offset in the contents (code), address offset (data)
  uint32_t Symbol = 0;    // the object's symbol index
  int16_t Offset = 0;     // signed addend
  uint16_t Type = 0;      // 1..33
};

struct TLinkLine {
  uint32_t FileSymbol = 0;  // the object's symbol index of the .file entry
  uint16_t Line = 0;
  uint32_t Address = 0;     // label units, as the object gives it
};

// One section of one object (or one the linker made: Object = -1).
struct TInputSection {
  int32_t Object = -1;      // index in TLink::Objects; -1 for .cinit
  int32_t Number = 0;       // 1-based section number in its object
  std::string Name;
  uint32_t Flags = 0;
  uint32_t Address = 0;     // header address (absolute sections): label units / register
  uint32_t Size = 0;        // header size: bytes for code, registers for data
  uint32_t Extent = 0;      // size in its space's address units (placement)
  std::vector<uint8_t> Contents;  // raw bytes (code, idata); empty for udata
  std::vector<TLinkRelocation> Relocations;
  std::vector<TLinkLine> Lines;
  uint32_t ObjectBase = 0;  // B_obj: the address its label values are relative to
  // Placement results.
  bool Placed = false;
  uint32_t Final = 0;       // final start address, in its space's units
  int32_t Output = -1;      // index in TLink::Outputs
  int32_t Region = -1;      // index in TLink::Regions; -1 outside every region

  bool IsCode() const { return (Flags & kSecCode) != 0; }
  bool IsAbsolute() const { return (Flags & kSecAbsolute) != 0; }
  bool IsOverlay() const { return (Flags & kSecOverlay) != 0; }
  bool IsShared() const { return (Flags & kSecShared) != 0; }
  bool IsAccess() const { return (Flags & kSecAccess) != 0; }
  bool IsInitData() const { return (Flags & kSecInitData) != 0; }
};

// A symbol table entry of the link (one per non-auxiliary, non-debug entry of an object,
// plus the linker's own: _cinit).
struct TLinkSymbol {
  std::string Name;
  int32_t Object = -1;      // defining / referencing object; -1 the linker's own
  int32_t Section = -1;     // index in TLink::Sections when defined; -1 a reference
  uint32_t Value = 0;       // value in the object (label units / register address)
  uint8_t Class = 0;        // storage class of the object
  bool Global = false;      // class 2 with a section: exported
  bool SectionSymbol = false;  // class 109
  // For references (Section == -1): what it resolved to.
  int32_t Definition = -1;  // index in TLink::Symbols of the global, or -1
  int32_t OperatorSection = -1;  // ".X" resolved to the section named X: the first input
                                  // section of that name (TLink::Sections), or -1
  bool Used = false;        // a relocation refers to it
};

// One object file.
struct TInputObject {
  std::string Path;          // as given on the command line
  uint32_t Time = 0;         // header time stamp
  uint16_t HeaderFlags = 0;
  uint32_t TypeCode = 0;
  int WordWidth = 0;
  std::vector<int32_t> SectionIndex;  // object section number - 1 → TLink::Sections index
  std::vector<int32_t> SymbolIndex;   // object symbol index → TLink::Symbols; -1 aux/debug
  std::vector<std::string> FileNames; // object symbol index → .file name ("" otherwise)
  std::string MainFile;               // name of the first .file entry
};

// ---------------------------------------------------------------------------------------
// Memory model and placement.

enum TRegionKind : uint8_t { rkCode = 0, rkData = 1, rkShared = 2, rkAccess = 3 };

struct TRegion {
  std::string Name;
  TRegionKind Kind = rkCode;
  uint32_t First = 0;  // inclusive, units of its space
  uint32_t Last = 0;   // inclusive
  bool FromFile = false;  // declared in the placement file
};

struct TReserve {
  bool Code = true;
  uint32_t First = 0;
  uint32_t Last = 0;
};

// A fixed window of program memory that is not a region but may hold absolute sections:
// configuration, ID locations, EEPROM.
struct TFixedWindow {
  std::string Name;
  uint32_t First = 0;
  uint32_t Last = 0;
};

struct TPlaceRule {
  std::string Section;   // name, name*, or file.O:name
  std::string Region;    // "in NAME"; empty with At
  bool At = false;
  uint32_t Address = 0;
  int Line = 0;          // line of the placement file
};

// Input sections at one address: one section, or the members of one overlay.
struct TOutputSection {
  std::string Name;
  uint32_t Flags = 0;
  bool Code = true;
  uint32_t Address = 0;  // final start, units of its space
  uint32_t Extent = 0;   // size in units (an overlay: its largest member)
  std::vector<int32_t> Inputs;  // indices in TLink::Sections
};

struct TCinitEntry {
  int32_t Section = -1;     // the IDATA input section
  uint32_t DataOffset = 0;  // byte offset of its bytes within the .cinit contents
};

struct TCinitState {
  int32_t Section = -1;     // the .cinit input section, -1 none
  int32_t Symbol = -1;      // the _cinit symbol, -1 none
  std::vector<TCinitEntry> Entries;
};

// ---------------------------------------------------------------------------------------
// Diagnostics.

enum TLinkSeverity : uint8_t { lsMessage = 0, lsWarning = 1, lsError = 2 };

struct TLinkDiagnostic {
  TLinkSeverity Severity = lsError;
  int Number = 0;      // the assembler's number for a repeated check; 0 link-only
  std::string Path;    // source file found through the line table; empty link-only
  int Line = 0;
  std::string Text;
};

// ---------------------------------------------------------------------------------------
struct TLink {
  TLinkOptions Options;
  TLinkDevice Device;
  int CodeBytesPerUnit = 2;  // image bytes per program address unit

  std::vector<TInputObject> Objects;
  std::vector<TInputSection> Sections;   // every input section, objects in order
  std::vector<TLinkSymbol> Symbols;
  std::unordered_map<std::string, int32_t> Globals;  // name → TLink::Symbols index

  std::vector<TRegion> Regions;
  std::vector<TReserve> Reserves;
  std::vector<TFixedWindow> FixedWindows;
  std::vector<TPlaceRule> PlaceRules;
  std::vector<TOutputSection> Outputs;   // after placement, by address within each space
  TCinitState Cinit;

  std::vector<TLinkDiagnostic> Diagnostics;
  int Errors = 0;
  int Warnings = 0;
  int Messages = 0;
  int Suppressed = 0;   // warnings and messages the warning level hid
};

// Reporting. Link-only diagnostics name objects and sections in their text.
void LinkError(TLink& link, std::string text);
void LinkWarning(TLink& link, std::string text);
// A check that repeats one of the assembler's: its number, and the source position found
// through the line table (empty path when none is known).
void LinkSourceDiagnostic(TLink& link, TLinkSeverity severity, int number, std::string path,
                          int line, std::string text);

// "a.O(.code)" for messages and the map.
std::string SectionLabel(const TLink& link, int32_t section);
// The final value of a defined symbol: value - B_obj + final start of its section.
uint32_t SymbolFinalValue(const TLink& link, const TLinkSymbol& symbol);
// The size of one program word in address units: 1 on word cores, 2 on byte-addressed ones.
uint32_t UnitsPerWord(const TLink& link);

}  // namespace korax
