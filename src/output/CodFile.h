// The code image kept in 512-byte blocks, which becomes the symbolic debug (.COD) file.
// Pass 2 stores every emitted byte here; the listing's memory map and the hex writer read
// the code back through the reading functions at the end of this header.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Version.h"
#include "platform/Platform.h"

namespace korax {

struct Assembly;

inline constexpr int kCodBlockSize = 512;
inline constexpr int kCodChunks = 128;         // chunks of 512 bytes in a 64 KB segment
inline constexpr int kCodMaxSegments = 64;     // entries of SegmentList
inline constexpr int kCodRangesPerBlock = 128;
inline constexpr int kCodLinesPerBlock = 85;   // 6-byte line records; two zero bytes follow
inline constexpr int kCodShortSymbolsPerBlock = 32;
inline constexpr int kCodSourceNamesPerBlock = 8;
inline constexpr size_t kCodMaxName = 63;  // a source name's slot: 64 bytes, length first

using TCodBlock = std::array<uint8_t, kCodBlockSize>;

// The directory block of one 64 KB segment, decoded. On disk every 16-bit field is
// little-endian and the texts are short strings (length byte first).
struct TCodDirectory {
  std::array<uint16_t, kCodChunks> CodeBlock{};  // block of each chunk, 0 = chunk unused
  std::string SourceName;  // at most 63 characters
  std::string Date;        // at most 7 characters, e.g. 21Dec98
  uint16_t Time = 0;       // hours * 100 + minutes
  std::string Version = std::string(kVersionString).append(19 - kVersionString.size(), ' ');  // 19 characters
  std::string Compiler = "KORAX";
  uint16_t ShortSymbolsStart = 0, ShortSymbolsEnd = 0;
  uint16_t SourceNamesStart = 0, SourceNamesEnd = 0;
  uint16_t LineTableStart = 0, LineTableEnd = 0;
  uint8_t AddressSize = 4;
  uint16_t HighAddress = 0;    // address bits 16..31 of the segment
  uint16_t NextDirectory = 0;  // directory of the next segment in address order, 0 for the last
  uint16_t RangesStart = 0, RangesEnd = 0;
  std::string Processor;  // at most 8 characters
  uint16_t LongSymbolsStart = 0, LongSymbolsEnd = 0;
  uint16_t DebugMessagesStart = 0, DebugMessagesEnd = 0;
  uint8_t ExtendedMode = 0;
};

// One run of used byte addresses of a segment, both ends inclusive (low 16 bits).
struct TCodeRange {
  uint16_t First = 0;
  uint16_t Last = 0;
};

struct TCodSegment {
  uint16_t HighAddress = 0;
  uint16_t Block = 0;  // its directory block
};

struct TCodCacheEntry {
  uint16_t Chunk = 0;
  uint16_t Slot = 0;  // 1 or 2
};

struct CodState {
  DataFile file;
  std::string FileName;
  bool Created = false;  // the file was created by this run (only then is it deleted)
  bool WriteFailed = false;  // a write to the image failed: no hex file is made from it
  uint32_t NextFreeBlock = 1;

  TCodDirectory Directory;  // the directory of the current segment
  std::vector<TCodSegment> SegmentList = {TCodSegment{}};  // sorted by HighAddress

  // The code cache: two block buffers and the most-recently-used list (front first).
  std::array<TCodBlock, 2> CacheBuffer{};  // slots 1 and 2
  std::array<TCodCacheEntry, 2> Cache{};
  int CacheCount = 0;

  // Range table being read, with its cursor.
  std::array<TCodeRange, kCodRangesPerBlock> Ranges{};
  int RangeIndex = 0;        // 0..127
  uint16_t RangeBlock = 0;   // block the range buffer holds
  bool EndOfRanges = false;

  // Set while __CONFIG, __FUSES and __IDLOCS emit: no address-range checks.
  bool ConfigWordWrite = false;

  // Line table, collected during pass 2 in an anonymous temporary file.
  DataFile LineFile;
  TCodBlock LineBuffer{};
  int LineCount = 0;          // records in LineBuffer
  int64_t LineFileBlocks = 0;

  // Debugger commands (BCDIRECT), collected in a second anonymous temporary file.
  DataFile DebugFile;
  TCodBlock DebugBuffer{};
  int DebugPosition = -1;  // -1 while the file does not exist
  int64_t DebugFileBlocks = 0;
};

// Writing the image and the lifecycle.
void OpenCodeImage(Assembly& a, std::string_view name);
void SetCodSourceName(Assembly& a, std::string_view name);
// A source name as the debug file stores it: whole when it fits its slot, else relative to
// the debug file's directory; when neither fits, error 173 and the file name alone.
std::string CodStoredName(Assembly& a, std::string_view name);
void SetCodProcessor(Assembly& a, std::string_view name);
void CreateLineInfoFile(Assembly& a);
void RecordListingLine(Assembly& a);
void WriteDebugMessage(Assembly& a, char command, std::string_view text);
void StoreCodeWord(Assembly& a, uint16_t value);
void StoreCodeByte(Assembly& a, uint8_t value);
void FlushCodeBlocks(Assembly& a);
void WriteRangeTable(Assembly& a);
void WriteDirectory(Assembly& a);
void LinkDirectories(Assembly& a);
void ReadDirectory(Assembly& a, int32_t block);
void MarkExtendedMode(Assembly& a);
void WriteShortSymbolTable(Assembly& a);
void WriteLongSymbolTable(Assembly& a);
void CopyDebugMessages(Assembly& a);
void WriteSourceNames(Assembly& a);
void CopyLineInfo(Assembly& a);
void CloseCodeImage(Assembly& a);
void DeleteCodeImage(Assembly& a);

// Reading the completed image (listing memory map, hex writer).
bool ReopenCodeImage(Assembly& a);
void LoadUsedMap(Assembly& a);
void OpenSegmentForReading(Assembly& a, int32_t block);
// Clips the chunk of n bytes at segment address chunkAddress to its next used run from
// byte index start (0-based) on; false when the rest of the chunk is unused.
bool UsedPartOfChunk(Assembly& a, uint16_t chunkAddress, int n, int& start, int& last);
void ReadCodeBlock(Assembly& a, int32_t block, TCodBlock& buffer);

}  // namespace korax
