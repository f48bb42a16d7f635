// The .cinit table.
#include "link/Cinit.h"

#include <string>

namespace korax {

namespace {

// Builds, sizes and fills a program-memory table from which initialised RAM can be copied at run
// time. BuildCinit fixes the layout before any address is known and records where each section's
// data goes; after placement, FillCinit has CinitTableBytes combine those offsets with the final
// addresses into plain bytes, then stores them in the form the core reads. StoredBytes serves both
// the sizing and the filling, so the space reserved still fits as long as no section changes its
// size in between.
inline constexpr uint32_t kCountBytes = 2;
inline constexpr uint32_t kEntryBytes = 7;  // rom:24, ram:16, size:16
inline constexpr uint16_t kRetlw14 = 0x3400;
inline constexpr uint8_t kGlobalClass = 2;

bool HasTable(TCoreFamily core) {
  return core == cfCore14 || core == cfCore16 || core == cfCore16Basic || core == cfCore16Enhanced;
}

bool WordPaired(TCoreFamily core) { return core == cfCore16 || core == cfCore16Basic; }

// Program-memory bytes of a table of n bytes.
uint32_t StoredBytes(TCoreFamily core, uint32_t n) {
  if (core == cfCore14) return 2 * n;                 // one RETLW word per byte
  // An odd count gains one byte: 19 table bytes take 20, which StoredExtent counts as 10 words.
  if (WordPaired(core)) return n + (n & 1);           // whole words
  return n;                                           // packed
}

// Program address units of a table of n bytes.
uint32_t StoredExtent(TCoreFamily core, uint32_t n) {
  if (core == cfCore14) return n;
  if (WordPaired(core)) return (n + 1) / 2;
  return n;
}

// Keeps the low count bytes of value: 0x012345 with count 3 becomes 45 23 01. The caller makes
// sure that at + count stays within bytes.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool BuildCinit(TLink& link) {
  link.Cinit = {};
  const TCoreFamily core = link.Device.Core;
  std::vector<int32_t> idata;
  for (int32_t i = 0; i < static_cast<int32_t>(link.Sections.size()); ++i) {
    const TInputSection& s = link.Sections[i];
    // An empty section gets no entry, and a negative Object marks a section that no input object
    // supplied.
    if (s.IsInitData() && s.Size > 0 && s.Object >= 0) idata.push_back(i);
  }
  if (idata.empty() || !HasTable(core)) return true;

  // Layout: the header, then each section's bytes (from a word on the 16-bit core).
  uint32_t offset = kCountBytes + kEntryBytes * static_cast<uint32_t>(idata.size());
  for (int32_t i : idata) {
    // With sections of 3 and 4 bytes the header takes 2 + 2 * 7 = 16, so the first data runs from
    // 16 to 19; the pad moves the second to 20 and the table ends at 24.
    if (WordPaired(core)) offset += offset & 1;
    // The entry holds an index, not a pointer, because adding the table to link.Sections below can
    // move the sections.
    link.Cinit.Entries.push_back({i, offset});
    offset += link.Sections[i].Size;
  }
  const uint32_t tableBytes = offset;

  TInputSection table;
  table.Object = -1;
  table.Number = 0;
  table.Name = std::string(kCinitSectionName);
  table.Flags = kSecCode;
  table.Size = StoredBytes(core, tableBytes);
  // IdentifyDevice sets extents only for the sections it finds, so this later one must bring its
  // own.
  table.Extent = StoredExtent(core, tableBytes);
  table.Contents.assign(table.Size, 0);
  link.Cinit.Section = static_cast<int32_t>(link.Sections.size());
  link.Sections.push_back(std::move(table));

  TLinkSymbol symbol;
  symbol.Name = std::string(kCinitSymbolName);
  symbol.Object = -1;
  symbol.Section = link.Cinit.Section;
  symbol.Value = 0;
  symbol.Class = kGlobalClass;
  symbol.Global = true;
  link.Cinit.Symbol = static_cast<int32_t>(link.Symbols.size());
  link.Symbols.push_back(std::move(symbol));

  bool referenced = false;
  // The symbol added just above has Object -1 and so cannot count as a reference to itself.
  for (const TLinkSymbol& s : link.Symbols)
    if (s.Section < 0 && s.Object >= 0 && s.Name == kCinitSymbolName) referenced = true;
  if (!referenced) {
    std::string text = "initialised data in " + SectionLabel(link, idata.front());
    if (idata.size() > 1) text += " and " + std::to_string(idata.size() - 1) + " more sections";
    LinkWarning(link, text + " is not copied at run time: no object refers to " + std::string(kCinitSymbolName));
  }
  return true;
}

std::vector<uint8_t> CinitTableBytes(const TLink& link) {
  if (link.Cinit.Section < 0 || link.Cinit.Entries.empty()) return {};
  const TCoreFamily core = link.Device.Core;
  const TInputSection& table = link.Sections[link.Cinit.Section];
  const TCinitEntry& last = link.Cinit.Entries.back();
  // Entries are in rising offset order, so the last one's data ends the table; pad bytes keep the
  // zero set here.
  std::vector<uint8_t> bytes(last.DataOffset + link.Sections[last.Section].Size, 0);
  Put(bytes, 0, static_cast<uint32_t>(link.Cinit.Entries.size()), 2);
  size_t at = kCountBytes;
  for (const TCinitEntry& e : link.Cinit.Entries) {
    const TInputSection& s = link.Sections[e.Section];
    // For a table placed at 0x100, data offset 16 gives 0x108 on a word-paired core, but 0x110 on
    // the 14-bit core, where each byte has a word of its own.
    const uint32_t rom = table.Final + (WordPaired(core) ? e.DataOffset / 2 : e.DataOffset);
    Put(bytes, at, rom, 3);
    Put(bytes, at + 3, s.Final, 2);
    Put(bytes, at + 5, s.Size, 2);
    at += kEntryBytes;
    for (uint32_t i = 0; i < s.Size && i < s.Contents.size(); ++i) bytes[e.DataOffset + i] = s.Contents[i];
  }
  return bytes;
}

void FillCinit(TLink& link) {
  if (link.Cinit.Section < 0) return;
  const std::vector<uint8_t> bytes = CinitTableBytes(link);
  TInputSection& table = link.Sections[link.Cinit.Section];
  const TCoreFamily core = link.Device.Core;
  table.Contents.resize(StoredBytes(core, static_cast<uint32_t>(bytes.size())), 0);
  if (core == cfCore14) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Byte 0x41 becomes the word 0x3441, stored as 41 34.
      const uint16_t word = kRetlw14 | bytes[i];
      table.Contents[2 * i] = static_cast<uint8_t>(word);
      table.Contents[2 * i + 1] = static_cast<uint8_t>(word >> 8);
    }
  } else {
    for (size_t i = 0; i < bytes.size(); ++i) table.Contents[i] = bytes[i];
  }
}

}  // namespace korax
