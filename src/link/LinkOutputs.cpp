// Image, hex, debug file and map. Every output is made in memory first and then published
// through OutputFile, so that each is complete or absent, and after any failure none of
// this link's outputs remains.
#include "link/LinkOutputs.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_set>

#include "base/Version.h"
#include "formats/HexWriter.h"
#include "link/MapFile.h"
#include "platform/Clock.h"
#include "platform/OutputFile.h"
#include "platform/Platform.h"

namespace korax {

namespace {

constexpr uint8_t kCodLineFlags = kLineFirstPhysical;

// The name without its last extension ("dir/prog.O" is "dir/prog").
std::string WithoutExtension(std::string_view path) {
  // The dot counts only when it comes after the last slash, so "out.d/prog" stays whole instead of
  // being cut to "out".
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(path);
  return std::string(path.substr(0, dot));
}

// The -o name wins over the first object. With "-o rel/fw.HEX" the base is "rel/fw", with only
// "out/main.O" it is "out/main", and with neither it is "a".
std::string OutputBase(const TLink& link) {
  if (!link.Options.HexFile.empty()) return WithoutExtension(link.Options.HexFile);
  return link.Options.Objects.empty() ? std::string("a") : WithoutExtension(link.Options.Objects.front());
}

// A "$" label: "_<section>_<hex digits>".
bool IsDollarLabel(const std::string& name, const std::string& section) {
  // Two underscores and at least one digit must surround the section name, hence size + 3. This
  // also keeps the index section.size() + 1 below within the name. For section ".code",
  // "_.code_1F" passes and "_.code_" is too short.
  if (name.size() < section.size() + 3 || name[0] != '_') return false;
  if (name.compare(1, section.size(), section) != 0 || name[section.size() + 1] != '_') return false;
  for (size_t i = section.size() + 2; i < name.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The digits argument is a minimum width: Hex(0x1FF, 6) gives "0001FF", and a wider value is
// printed in full. A width above 15 would not fit the buffer.
std::string Hex(uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// The hex header takes its fields from the debug file's records, so both outputs of one link carry
// the same name, date, time and version.
THexHeader HexHeaderOf(const TCodInputs& cod) {
  THexHeader h;
  h.SourceName = cod.SourceName;
  h.Date = cod.Date;
  h.Time = cod.Time;
  h.Version = cod.Version;
  return h;
}

}  // namespace

bool BuildImage(TLink& link, TCodeImage& image) {
  // The result depends only on errors added here, not on those already counted in link.
  const int errorsBefore = link.Errors;
  const THexFormat format = static_cast<THexFormat>(link.Options.HexFormat);
  const uint32_t perUnit = static_cast<uint32_t>(link.CodeBytesPerUnit);
  for (int32_t i = 0; i < static_cast<int32_t>(link.Sections.size()); ++i) {
    const TInputSection& s = link.Sections[i];
    // Skipping empty contents also protects the computation of last, which would fall one below
    // start.
    if (!s.IsCode() || !s.Placed || s.Contents.empty()) continue;
    // Image addresses count bytes. With two bytes per unit, a section at 0x100 holding 6 bytes
    // covers image bytes 0x200 to 0x205. The 64-bit type lets the range check below see a value
    // that 32 bits would wrap.
    const uint64_t start = static_cast<uint64_t>(s.Final) * perUnit;
    const uint64_t last = start + s.Contents.size() - 1;
    if (last > UINT32_MAX) {
      LinkError(link, "section " + SectionLabel(link, i) + " lies beyond the image");
      // The loop goes on after an error so that one run reports each section that does not fit.
      continue;
    }
    // The limit is tested on the image byte address, while the message divides by perUnit to show
    // the address in label units.
    if (!HexFormatReaches(format, static_cast<uint32_t>(last))) {
      LinkError(link, "Hex file format INHX32 required: section " + SectionLabel(link, i) + " reaches 0x" +
                          Hex(static_cast<uint32_t>(last / perUnit), 6));
      continue;
    }
    for (size_t k = 0; k < s.Contents.size(); ++k) image.Store(static_cast<uint32_t>(start + k), s.Contents[k]);
    // An odd-sized section of a byte-addressed core: its last word is completed with 0xFF.
    if (link.CodeBytesPerUnit == 1 && link.Device.Core != cfMemory8 && (s.Contents.size() & 1) != 0 &&
        !image.IsUsed(static_cast<uint32_t>(last + 1)))
      image.Store(static_cast<uint32_t>(last + 1), 0xFF);
  }
  return link.Errors == errorsBefore;
}

TCodInputs CodInputsOf(const TLink& link) {
  TCodInputs cod;
  const StartTime start = CaptureStartTime();
  cod.Date = TodayStamp(start).substr(0, 7);
  cod.Time = static_cast<uint16_t>(TimeOfDayNumber(start));
  // The version is padded with blanks to 19 characters: one of 5 characters gets 14 blanks, and
  // one of 19 or more gets none.
  cod.Version = std::string(kVersionString).append(19 - std::min<size_t>(19, kVersionString.size()), ' ');
  cod.Processor = link.Options.CodProcessor.empty() ? link.Device.Name : link.Options.CodProcessor;
  if (cod.Processor.size() > kCodMaxProcessor) cod.Processor.resize(kCodMaxProcessor);
  cod.Extended = link.Device.Extended;
  if (!link.Objects.empty()) cod.SourceName = link.Objects.front().MainFile.substr(0, kCodMaxName);

  // Source names in order of first use across the objects.
  std::map<std::string, int32_t> fileNumbers;
  // Maps an object's symbol index to the link-wide source number, with -1 for an entry that has no
  // file name. The line records below are translated through it.
  std::vector<std::vector<int32_t>> numberOfEntry(link.Objects.size());
  for (size_t o = 0; o < link.Objects.size(); ++o) {
    const TInputObject& object = link.Objects[o];
    numberOfEntry[o].assign(object.FileNames.size(), -1);
    for (size_t e = 0; e < object.FileNames.size(); ++e) {
      if (object.FileNames[e].empty()) continue;
      // The size is taken before the insertion, so numbers run from 0 without gaps. If one object
      // names a.asm and x.inc and the next x.inc and b.asm, the numbers are 0, 1, 1, 2. The key is
      // the full name; only the record is cut to kCodMaxName.
      auto [it, inserted] = fileNumbers.emplace(object.FileNames[e], static_cast<int32_t>(fileNumbers.size()));
      if (inserted) cod.SourceNames.push_back({it->second, object.FileNames[e].substr(0, kCodMaxName)});
      numberOfEntry[o][e] = it->second;
    }
  }

  // Line records: one per run of entries with the same file and line, in address order.
  struct TLineAt {
    uint32_t Address;
    int32_t File;
    uint16_t Line;
  };
  std::vector<TLineAt> lines;
  for (const TInputSection& s : link.Sections) {
    if (s.Object < 0 || !s.Placed || !s.IsCode()) continue;
    for (const TLinkLine& l : s.Lines) {
      // Lines whose file index lies outside the object's table, or whose entry has no name, get no
      // record.
      if (l.FileSymbol >= numberOfEntry[s.Object].size()) continue;
      const int32_t file = numberOfEntry[s.Object][l.FileSymbol];
      if (file < 0) continue;
      // Moves the address from the object's base to the final one: 0x12 with base 0x10 and final
      // start 0x200 becomes 0x202. Unsigned wrap-around keeps the result right when the section
      // moves down.
      lines.push_back({l.Address - s.ObjectBase + s.Final, file, l.Line});
    }
  }
  // Sections are visited in input order, not by address, so the records must be sorted before runs
  // can be found. The stable sort keeps the input order of records at one address.
  std::stable_sort(lines.begin(), lines.end(), [](const TLineAt& x, const TLineAt& y) { return x.Address < y.Address; });
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i].File == lines[i - 1].File && lines[i].Line == lines[i - 1].Line) continue;
    cod.Lines.push_back({static_cast<uint8_t>(lines[i].File), kCodLineFlags, lines[i].Line,
                         static_cast<uint16_t>(lines[i].Address & 0xFFFF)});
  }

  // Symbols: globals, then locals whose name is not yet present, then section names.
  std::unordered_set<std::string> present;
  // Globals go first so that a local of the same name cannot take a global's place.
  for (int pass = 0; pass < 2; ++pass) {
    for (const TLinkSymbol& s : link.Symbols) {
      if (s.Section < 0 || s.SectionSymbol || s.Global != (pass == 0)) continue;
      const TInputSection& section = link.Sections[s.Section];
      if (!section.Placed || IsDollarLabel(s.Name, section.Name)) continue;
      // Uniqueness is decided on the full name, before it is cut to kCodMaxSymbolName.
      if (!present.insert(s.Name).second) continue;
      cod.Symbols.push_back({s.Name.substr(0, kCodMaxSymbolName), skAddress,
                             static_cast<int32_t>(SymbolFinalValue(link, s))});
    }
  }
  // Section names come last, so a section named like a symbol already listed is left out.
  for (const TOutputSection& o : link.Outputs) {
    if (!present.insert(o.Name).second) continue;
    cod.Symbols.push_back({o.Name.substr(0, kCodMaxSymbolName), skSection, static_cast<int32_t>(o.Address)});
  }
  return cod;
}

// Depends on the options alone, so it gives the same names before and after a failure.
// WriteLinkOutputs and RemoveStaleOutputs both rely on this to speak of the same files.
TLinkOutputNames LinkOutputNames(const TLink& link) {
  TLinkOutputNames names;
  const std::string base = OutputBase(link);
  const THexFormat format = static_cast<THexFormat>(link.Options.HexFormat);
  names.HexBase = link.Options.HexFile.empty() ? base : link.Options.HexFile;
  names.Hex = HexFileNamesFor(format, names.HexBase);
  if (format == hfInhx8sLow && names.Hex.size() == 1) {
    // A name without the HXL ending: its high bytes go beside it as .HXH.
    names.Hex.push_back(WithoutExtension(names.Hex[0]) + ".HXH");
  }
  if (link.Options.WriteCod) names.Cod = link.Options.CodFile.empty() ? base + ".COD" : link.Options.CodFile;
  if (link.Options.WriteMap) names.Map = link.Options.MapFile.empty() ? base + ".MAP" : link.Options.MapFile;
  return names;
}

bool WriteLinkOutputs(TLink& link, const TCodeImage& image) {
  const TLinkOutputNames names = LinkOutputNames(link);
  const THexFormat format = static_cast<THexFormat>(link.Options.HexFormat);

  struct TPlanned {
    std::string Name;
    std::string What;
    std::string Text;  // the whole file
  };
  // The order here matters: the outputs and files vectors below are filled in the same order, so
  // one index fits all three.
  std::vector<TPlanned> planned;
  const TCodInputs cod = CodInputsOf(link);
  const THexHeader header = HexHeaderOf(cod);
  if (names.Hex.size() == 2 && format == hfInhx8sLow) {
    planned.push_back({names.Hex[0], "hex file", HexFileText(image, hfInhx8sLow, header)});
    planned.push_back({names.Hex[1], "hex file", HexFileText(image, hfInhx8sHigh, header)});
  } else if (!names.Hex.empty()) {
    planned.push_back({names.Hex[0], "hex file", HexFileText(image, format, header)});
  }

  if (!names.Cod.empty()) {
    const TCodLayout layout = TCodLayout::FromImage(image);
    const std::vector<uint8_t> bytes = CodFileBytes(image, layout, cod);
    planned.push_back({names.Cod, "debug file", std::string(bytes.begin(), bytes.end())});
  }

  if (!names.Map.empty()) planned.push_back({names.Map, "map file", MapFileText(link)});

  // No output may be an input or another output.
  std::vector<FileIdentity> inputs;
  for (const std::string& path : link.Options.Objects) inputs.push_back(IdentifyFile(path));
  if (!link.Options.PlaceFile.empty()) inputs.push_back(IdentifyFile(link.Options.PlaceFile));
  std::vector<FileIdentity> outputs;
  for (const TPlanned& p : planned) {
    const FileIdentity id = IdentifyFile(p.Name);
    // The inputs hold the objects first and the placement file last, so an index equal to
    // Objects.size() means the placement file in the message.
    for (size_t k = 0; k < inputs.size(); ++k)
      if (SameFile(id, inputs[k])) {
        LinkError(link, "the " + p.What + " " + p.Name + " would overwrite the input " +
                            (k < link.Options.Objects.size() ? link.Options.Objects[k] : link.Options.PlaceFile));
        return false;
      }
    for (size_t k = 0; k < outputs.size(); ++k)
      if (SameFile(id, outputs[k])) {
        LinkError(link, "the " + p.What + " " + p.Name + " is also the " + planned[k].What + " " + planned[k].Name);
        return false;
      }
    outputs.push_back(id);
  }

  // Write every file under its temporary name, then publish them all.
  std::vector<std::unique_ptr<OutputFile>> files;
  for (const TPlanned& p : planned) {
    auto file = std::make_unique<OutputFile>();
    if (!file->Open(p.Name)) {
      LinkError(link, "cannot create the " + p.What + " " + p.Name);
      return false;  // the files opened so far are discarded
    }
    // A short write is not reported here; the file is marked, and write errors are reported from
    // the Commit loop below.
    if (std::fwrite(p.Text.data(), 1, p.Text.size(), file->Stream()) != p.Text.size()) file->MarkFailed();
    files.push_back(std::move(file));
  }
  // Publishing starts only after every file has been opened and written. If the third Commit
  // fails, the first two are already in place under their final names and are removed again.
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->Commit()) {
      LinkError(link, "cannot write the " + planned[i].What + " " + planned[i].Name);
      for (size_t k = 0; k < i; ++k) RemoveRegularFile(planned[k].Name);
      return false;
    }
  }
  return true;
}

// Also runs after WriteLinkOutputs has refused an output that is one of the objects. The same name
// comes up here again, so without the identity check the user's object would be deleted.
void RemoveStaleOutputs(const TLink& link) {
  const TLinkOutputNames names = LinkOutputNames(link);
  std::vector<FileIdentity> inputs;
  for (const std::string& path : link.Options.Objects) inputs.push_back(IdentifyFile(path));
  auto removeStale = [&](const std::string& name) {
    if (name.empty()) return;
    const FileIdentity id = IdentifyFile(name);
    for (const FileIdentity& input : inputs)
      if (SameFile(id, input)) return;  // never an input
    RemoveRegularFile(name);
  };
  for (const std::string& hex : names.Hex) removeStale(hex);
  removeStale(names.Cod);
  removeStale(names.Map);
}

}  // namespace korax
