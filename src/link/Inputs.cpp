// Objects in, through the shared bounds-checked reader; then the device every object names.
#include "link/Inputs.h"

#include "formats/DeviceTable.h"
#include "platform/OutputFile.h"
#include "formats/ObjFormat.h"
#include "formats/ObjRead.h"
#include "formats/Selection.h"
#include "link/Relocate.h"

namespace korax {

namespace {

// Takes object files into the link and settles which device they are for. LoadObjects and
// AddObject both end in AddObjectImage, which appends an object's sections and symbols to the
// link-wide lists and translates its own numbering into indexes of those lists. IdentifyDevice
// runs after that, since it compares the loaded objects, fills link.Device and then gives each
// loaded section its extent. Failures are reported through LinkError and returned as false; the
// link may then hold part of a rejected object, so it must not be processed further.
bool Invalid(TLink& link, std::string_view path, const std::string& reason) {
  LinkError(link, std::string(path) + ": not a valid object file: " + reason);
  return false;
}

// The name a device row and header flags give in messages.
std::string DeviceText(const TProcessorInfo* row, uint32_t typeCode, bool extended) {
  // A null row is allowed: IdentifyDevice passes one for an identity that the device table does
  // not have.
  std::string text = row ? std::string(row->Name) : "an unknown device (type code " + std::to_string(typeCode) + ")";
  if (extended) text += " in extended mode";
  return text;
}

// Checks and appends in one pass. Sections and symbols go into the link as they are read, while
// the object itself follows only after the last check, so a failure leaves entries whose Object
// index has no object behind it. The image is not const because the section contents are moved out
// of it.
bool AddObjectImage(TLink& link, std::string_view path, TObjectImage& image) {

  const int32_t objectIndex = static_cast<int32_t>(link.Objects.size());
  TInputObject object;
  object.Path = std::string(path);
  object.Time = image.Header.Time;
  object.HeaderFlags = image.Header.Flags;
  object.TypeCode = image.Optional.ProcessorType & 0xFFFF;
  object.WordWidth = static_cast<int>(image.Optional.ProgramWordWidth);

  // Sections.
  const int32_t firstSection = static_cast<int32_t>(link.Sections.size());
  for (size_t n = 0; n < image.Sections.size(); ++n) {
    TObjSection& s = image.Sections[n];
    TInputSection in;
    in.Object = objectIndex;
    // Section numbers count from 1, as the symbols' section numbers do.
    in.Number = static_cast<int32_t>(n + 1);
    in.Name = s.Name;
    in.Flags = s.Flags;
    in.Address = s.Address;
    in.Size = s.Size;
    in.ObjectBase = s.Address;
    in.Contents = std::move(s.Contents);
    // Only code and initialised data must bring exactly Size bytes. The test reads in.Contents
    // because s.Contents has just been moved from.
    if ((s.Flags & (kSecCode | kSecInitData)) != 0 && in.Contents.size() != s.Size)
      return Invalid(link, path, "section " + s.Name + " has " + std::to_string(in.Contents.size()) +
                                     " bytes of contents for its size " + std::to_string(s.Size));
    in.Relocations.reserve(s.Relocations.size());
    for (const TObjRelocation& r : s.Relocations) {
      if (!IsRelocationType(r.Type))
        return Invalid(link, path, "relocation type " + std::to_string(r.Type) + " in section " + s.Name);
      // The address is an offset into this section's contents, so a section without contents
      // cannot carry a relocation.
      if (r.Address >= in.Contents.size())
        return Invalid(link, path, "relocation past the end of section " + s.Name);
      in.Relocations.push_back({r.Address, r.Symbol, r.Offset, r.Type});
    }
    in.Lines.reserve(s.LineNumbers.size());
    for (const TObjLineNumber& l : s.LineNumbers) in.Lines.push_back({l.File, l.Line, l.Address});
    // Maps the object's section order to link indexes: if the link already holds 5 sections, this
    // object's second one becomes index 6.
    object.SectionIndex.push_back(static_cast<int32_t>(link.Sections.size()));
    link.Sections.push_back(std::move(in));
  }

  // Symbols: every primary entry that a relocation may name or that defines a label.
  const size_t entries = image.SymbolOfEntry.size();
  // Both lists are indexed by the raw symbol entry number that relocations use. An entry that is
  // not taken into the link keeps -1, which the relocation check at the end relies on.
  object.SymbolIndex.assign(entries, -1);
  object.FileNames.assign(entries, std::string());
  for (const TObjSymbol& s : image.Symbols) {
    if (s.Index >= entries) return Invalid(link, path, "symbol entry out of range");
    if (s.Class == kClassFile) {
      object.FileNames[s.Index] = s.FileName;
      // The first file symbol names the object's main file; later ones only fill FileNames.
      if (object.MainFile.empty()) object.MainFile = s.FileName;
      continue;
    }
    // The entry keeps -1, so a relocation that names a debug symbol is rejected below.
    if (s.Section == kDebugSectionNumber) continue;
    const bool inSection = s.Section >= 1;
    if (inSection && static_cast<size_t>(s.Section) > image.Sections.size())
      return Invalid(link, path, "symbol " + s.Name + " names section " + std::to_string(s.Section));
    TLinkSymbol symbol;
    symbol.Name = s.Name;
    symbol.Object = objectIndex;
    symbol.Value = s.Value;
    symbol.Class = s.Class;
    // Section numbers start at 1, hence the - 1: with firstSection 5, section 2 is link index 6.
    if (inSection) symbol.Section = firstSection + s.Section - 1;
    switch (s.Class) {
      case kClassExternal:
        // An external symbol with a section defines a global; without one it is a reference to be
        // resolved, and is kept so that relocations can name it.
        symbol.Global = inSection;
        break;
      case kClassStatic:
      case kClassLabel:
        // Without a section a local symbol defines no label, so it is dropped; this continue goes
        // to the next symbol, not just out of the switch.
        if (!inSection) continue;
        break;
      case kClassSection:
        if (!inSection) return Invalid(link, path, "section symbol " + s.Name + " without its section");
        symbol.SectionSymbol = true;
        break;
      default: continue;  // end of file, listing on/off
    }
    object.SymbolIndex[s.Index] = static_cast<int32_t>(link.Symbols.size());
    link.Symbols.push_back(std::move(symbol));
  }
  // Every relocation names a symbol of the link.
  for (int32_t i = firstSection; i < static_cast<int32_t>(link.Sections.size()); ++i)
    for (const TLinkRelocation& r : link.Sections[i].Relocations)
      if (r.Symbol >= entries || object.SymbolIndex[r.Symbol] < 0)
        return Invalid(link, path, "relocation in section " + link.Sections[i].Name + " names symbol entry " +
                                       std::to_string(r.Symbol) + ", which it cannot");
  // Nothing since objectIndex was taken has added an object, so this one lands at exactly the
  // index its sections and symbols carry.
  link.Objects.push_back(std::move(object));
  return true;
}

}  // namespace

bool AddObject(TLink& link, std::string_view path, std::span<const uint8_t> bytes) {
  TObjReadResult read = ReadObject(bytes);
  if (!read.Ok) return Invalid(link, path, read.Error.Text());
  return AddObjectImage(link, path, read.Image);
}

// Goes on after a bad object so that one run reports every unusable file. Objects keep the order
// of the options, which makes the first one the reference for IdentifyDevice.
bool LoadObjects(TLink& link) {
  bool ok = true;
  for (const std::string& path : link.Options.Objects) {
    const FileIdentity file = IdentifyFile(path);
    if (!file.Exists) {
      LinkError(link, "cannot open " + path + ": no such file");
      ok = false;
      continue;
    }
    if (!file.Regular) {
      LinkError(link, path + " is not a regular file");
      ok = false;
      continue;
    }
    TObjReadResult read = ReadObjectFile(path);
    if (!read.Ok) {
      ok = Invalid(link, path, read.Error.Text()) && ok;
      continue;
    }
    // The call stands left of && so that it still runs once ok is false; the other way round,
    // objects after a failure would go unchecked.
    ok = AddObjectImage(link, path, read.Image) && ok;
  }
  return ok;
}

bool IdentifyDevice(TLink& link) {
  // No message is given here; ParseLinkArguments already refuses a command line without objects.
  if (link.Objects.empty()) return false;
  const TInputObject& first = link.Objects[0];
  const bool generic = (first.HeaderFlags & kObjFlagGeneric) != 0;
  const bool extended = (first.HeaderFlags & kObjFlagExtended) != 0;
  const TProcessorInfo* row = FindProcessorByIdentity(first.TypeCode, generic, static_cast<uint32_t>(first.WordWidth));
  if (!row) {
    LinkError(link, first.Path + " is for " + DeviceText(nullptr, first.TypeCode, extended) +
                        ", which brexlo does not know");
    return false;
  }
  bool ok = true;
  for (size_t i = 1; i < link.Objects.size(); ++i) {
    const TInputObject& o = link.Objects[i];
    const bool oGeneric = (o.HeaderFlags & kObjFlagGeneric) != 0;
    const bool oExtended = (o.HeaderFlags & kObjFlagExtended) != 0;
    // Every object is compared with the first alone, and each one that differs gets its own error.
    // Extended mode counts here although the table lookup does not use it.
    if (o.TypeCode == first.TypeCode && oGeneric == generic && oExtended == extended && o.WordWidth == first.WordWidth)
      continue;
    const TProcessorInfo* other = FindProcessorByIdentity(o.TypeCode, oGeneric, static_cast<uint32_t>(o.WordWidth));
    LinkError(link, first.Path + " is for " + DeviceText(row, first.TypeCode, extended) + ", " + o.Path + " for " +
                        DeviceText(other, o.TypeCode, oExtended));
    ok = false;
  }
  if (!ok) return false;

  // -p: another device of the same core whose selection words have the same length.
  if (!link.Options.Device.empty()) {
    std::string name = link.Options.Device;
    // The later messages show this normalised name, while the unknown-device error shows the
    // option's own text.
    NormaliseDeviceName(name, kMaxDeviceName);
    const TProcessorInfo* chosen = FindProcessor(name);
    if (!chosen) {
      LinkError(link, "unknown device " + link.Options.Device);
      return false;
    }
    if (chosen->Core != row->Core) {
      LinkError(link, "-p" + name + ": the objects are for " + std::string(row->Name) + ", a device of another core");
      return false;
    }
    // The objects' code was assembled with selection sequences sized for their own device, so
    // equal page and bank counts are needed for the new device's selections to fit the same space.
    if (ProgramPages(row->Core, row->MaxRom) != ProgramPages(chosen->Core, chosen->MaxRom) ||
        BankSelectPlaceholders(row->Core, row->RamBanks) != BankSelectPlaceholders(chosen->Core, chosen->RamBanks) ||
        IndirectBankPlaceholders(row->Core, row->RamBanks) != IndirectBankPlaceholders(chosen->Core, chosen->RamBanks)) {
      LinkError(link, "-p" + name + ": the objects were assembled for " + std::string(row->Name) +
                          ", whose program pages or RAM banks differ");
      return false;
    }
    if (extended && !chosen->HasExtended) {
      LinkError(link, "-p" + name + ": the objects use extended mode, which " + name + " does not have");
      return false;
    }
    row = chosen;
  }

  // From here row may be the -p device: name, type code and memory sizes come from it, while
  // Generic, Extended and WordWidth still describe the objects.
  TLinkDevice& d = link.Device;
  d.Name = std::string(row->Name);
  d.Core = row->Core;
  d.TypeCode = row->TypeCode;
  d.Generic = generic;
  d.Extended = extended;
  d.WordWidth = first.WordWidth;
  d.MaxRom = row->MaxRom;
  d.MaxRam = row->MaxRam;
  d.RamBanks = row->RamBanks;
  d.EepromBase = CoreRow(row->Core).EepromBase;
  d.EepromLast = row->EepromLast;
  d.AccessSplit = row->AccessSplit;
  d.HasExtended = row->HasExtended;
  // One program address covers one byte on these three families and a two-byte word on the others.
  link.CodeBytesPerUnit = (d.Core == cfCore16Enhanced || d.Core == cfMemory8 || d.Core == cfMemory16) ? 1 : 2;

  // Code sizes round up to whole address units: 5 bytes at 2 per unit give an extent of 3. Other
  // sections count one unit per byte.
  const uint32_t perUnit = static_cast<uint32_t>(link.CodeBytesPerUnit);
  for (TInputSection& s : link.Sections)
    s.Extent = s.IsCode() ? (s.Size + perUnit - 1) / perUnit : s.Size;
  return true;
}

}  // namespace korax
