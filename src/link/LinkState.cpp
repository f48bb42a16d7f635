/*
 * Keeps the diagnostics of a link and answers small questions about its sections, symbols and
 * address units. The reporting functions all end in Add, which counts by severity and stores what
 * the warning level lets through. The other functions only read the TLink, and SymbolFinalValue
 * gives final addresses only once placement has set Final.
 */
#include "link/LinkState.h"

#include <utility>

namespace korax {

namespace {

void Add(TLink& link, TLinkSeverity severity, int number, std::string path, int line,
         std::string text) {
  switch (severity) {
    case lsError: ++link.Errors; break;
    case lsWarning:
      // A hidden diagnostic is counted in Suppressed only and not stored. Level 1 hides messages,
      // level 2 warnings too; errors always pass.
      if (link.Options.WarningLevel >= 2) { ++link.Suppressed; return; }
      ++link.Warnings;
      break;
    case lsMessage:
      if (link.Options.WarningLevel >= 1) { ++link.Suppressed; return; }
      ++link.Messages;
      break;
  }
  link.Diagnostics.push_back({severity, number, std::move(path), line, std::move(text)});
}

}  // namespace

void LinkError(TLink& link, std::string text) { Add(link, lsError, 0, {}, 0, std::move(text)); }

void LinkWarning(TLink& link, std::string text) { Add(link, lsWarning, 0, {}, 0, std::move(text)); }

void LinkSourceDiagnostic(TLink& link, TLinkSeverity severity, int number, std::string path,
                          int line, std::string text) {
  Add(link, severity, number, std::move(path), line, std::move(text));
}

std::string SectionLabel(const TLink& link, int32_t section) {
  if (section < 0 || section >= static_cast<int32_t>(link.Sections.size())) return "?";
  const TInputSection& s = link.Sections[section];
  std::string object = s.Object < 0 ? std::string("brexlo") : link.Objects[s.Object].Path;
  return object + "(" + s.Name + ")";
}

uint32_t SymbolFinalValue(const TLink& link, const TLinkSymbol& symbol) {
  if (symbol.Section < 0 || symbol.Section >= static_cast<int32_t>(link.Sections.size())) return symbol.Value;
  const TInputSection& s = link.Sections[symbol.Section];
  // A value of 0x24 with base 0x20 and final start 0x100 gives 0x104.
  return symbol.Value - s.ObjectBase + s.Final;
}

uint32_t UnitsPerWord(const TLink& link) {
  switch (link.Device.Core) {
    case cfCore16Enhanced:
    case cfMemory16: return 2;
    default: return 1;
  }
}

}  // namespace korax
