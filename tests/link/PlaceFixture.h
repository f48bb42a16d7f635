// A small link built by hand for the placement tests: a device, objects and their sections,
// without reading object files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/LinkState.h"

namespace korax::test {

// Device rows as the device table gives them.
inline TLinkDevice LinkDevice(std::string_view name) {
  TLinkDevice d;
  d.Name = std::string(name);
  d.EepromBase = 0x2100;
  if (name == "K14302") {  // 14-bit, 2K words, bank top 0x7F, 4 banks
    d.Core = cfCore14, d.MaxRom = 0x7FF, d.MaxRam = 0x7F, d.RamBanks = 4;
  } else if (name == "KX14") {  // 14-bit, 8K words (four pages)
    d.Core = cfCore14, d.MaxRom = 0x1FFF, d.MaxRam = 0x7F, d.RamBanks = 4;
  } else if (name == "K14101") {  // 14-bit, 512 words, bank top 0x2F, 2 banks
    d.Core = cfCore14, d.MaxRom = 0x1FF, d.MaxRam = 0x2F, d.RamBanks = 2;
  } else if (name == "K16101") {
    d.Core = cfCore16, d.MaxRom = 0x7FF, d.MaxRam = 0xFF, d.RamBanks = 4;
  } else if (name == "K16E101") {  // enhanced, 16K bytes, access split 0x7F
    d.Core = cfCore16Enhanced, d.MaxRom = 0x3FFF, d.MaxRam = 0xFF, d.RamBanks = 16, d.AccessSplit = 0x7F;
    d.EepromBase = 0xF00000;
  } else if (name == "K16E150") {  // enhanced with extended mode, split 0x5F
    d.Core = cfCore16Enhanced, d.MaxRom = 0x3FFF, d.MaxRam = 0xFF, d.RamBanks = 16, d.AccessSplit = 0x5F;
    d.HasExtended = true;
    d.EepromBase = 0xF00000;
  }
  return d;
}

inline void UseDevice(TLink& link, std::string_view name, bool extended = false) {
  link.Device = LinkDevice(name);
  link.Device.Extended = extended;
  link.CodeBytesPerUnit = link.Device.Core == cfCore16Enhanced ? 1 : 2;
}

inline int32_t AddObject(TLink& link, std::string path) {
  TInputObject o;
  o.Path = std::move(path);
  link.Objects.push_back(std::move(o));
  return static_cast<int32_t>(link.Objects.size()) - 1;
}

// A section of `extent` units of its space; code sections get contents of the matching
// byte size (bytesPerUnit bytes per unit, unless bytes is given).
inline int32_t AddSection(TLink& link, int32_t object, std::string name, uint32_t flags, uint32_t extent,
                          int64_t address = -1, int64_t bytes = -1) {
  TInputSection s;
  s.Object = object;
  s.Number = 1;
  for (const TInputSection& other : link.Sections)
    if (other.Object == object) ++s.Number;
  s.Name = std::move(name);
  s.Flags = flags | (address >= 0 ? kSecAbsolute : 0);
  s.Address = address >= 0 ? static_cast<uint32_t>(address) : 0;
  s.ObjectBase = s.Address;
  s.Extent = extent;
  const bool code = (flags & kSecCode) != 0;
  s.Size = bytes >= 0 ? static_cast<uint32_t>(bytes) : (code ? extent * link.CodeBytesPerUnit : extent);
  if (code || (flags & kSecInitData) != 0) s.Contents.assign(s.Size, 0);
  link.Sections.push_back(std::move(s));
  return static_cast<int32_t>(link.Sections.size()) - 1;
}

// The texts of the diagnostics of one severity, one per line.
inline std::string DiagnosticTexts(const TLink& link, TLinkSeverity severity) {
  std::string text;
  for (const TLinkDiagnostic& d : link.Diagnostics) {
    if (d.Severity != severity) continue;
    if (!d.Path.empty()) text += d.Path + ":" + std::to_string(d.Line) + ": ";
    if (d.Number != 0) text += "[" + std::to_string(d.Number) + "] ";
    text += d.Text + "\n";
  }
  return text;
}

}  // namespace korax::test
