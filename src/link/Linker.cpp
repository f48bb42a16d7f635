// One link from the command line to the outputs: read, identify the device, build the
// memory model, resolve, place, relocate, write. Each step runs only when those before it
// succeeded; a failed link leaves none of its outputs.
#include <string>

#include "base/LinkRun.h"
#include "base/Version.h"
#include "formats/CodeImage.h"
#include "link/Cinit.h"
#include "link/Inputs.h"
#include "link/LinkOptions.h"
#include "link/LinkOutputs.h"
#include "link/LinkState.h"
#include "link/Linker.h"
#include "link/Memory.h"
#include "link/Place.h"
#include "link/PlaceFile.h"
#include "link/Relocate.h"
#include "link/Resolve.h"
#include "platform/Platform.h"

namespace korax {

namespace {

std::string_view KindName(TLinkSeverity severity) {
  switch (severity) {
    case lsError: return "error";
    case lsWarning: return "warning";
    default: return "message";
  }
}

// Hands the diagnostics to the front end, at most kMaxPrintedLinkErrors errors.
void Publish(FrontEnd& ui, const TLink& link) {
  int errors = 0;
  for (const TLinkDiagnostic& d : link.Diagnostics) {
    if (d.Severity == lsError && ++errors > kMaxPrintedLinkErrors) continue;
    ui.Diagnostic(d.Path, d.Line, KindName(d.Severity), d.Number, d.Text);
  }
  if (errors > kMaxPrintedLinkErrors)
    ui.Diagnostic({}, 0, "error", 0,
                  std::to_string(errors - kMaxPrintedLinkErrors) + " more errors not shown");
}

}  // namespace

bool LinkLoadedObjects(TLink& link, TCodeImage& image) {
  if (!IdentifyDevice(link)) return false;
  BuildDefaultMemory(link);
  if (!link.Options.PlaceFile.empty() && !ReadPlacementFile(link, link.Options.PlaceFile)) return false;
  if (!BuildCinit(link)) return false;
  if (!ResolveSymbols(link)) return false;
  if (!PlaceSections(link)) return false;
  // The initialised data is copied into the table once its own relocations are patched.
  if (!RelocateSections(link)) return false;
  FillCinit(link);
  if (!BuildImage(link, image)) return false;
  return link.Errors == 0;
}

TLinkOutcome RunLink(FrontEnd& ui, const std::vector<std::string>& arguments) {
  TLinkOutcome outcome;
  TLink link;
  std::string error;
  switch (ParseLinkArguments(arguments, link.Options, error)) {
    case TLinkCommand::Help:
      outcome.InfoOnly = true;
      outcome.Info = LinkUsageText();
      return outcome;
    case TLinkCommand::Version:
      outcome.InfoOnly = true;
      // "BREXLO 03.90", as korax shows "KORAX 03.90".
      outcome.Info = "BREXLO " + std::string(kVersionString.substr(0, kVersionString.find(' '))) + "\n";
      return outcome;
    case TLinkCommand::Error:
      ui.Diagnostic({}, 0, "error", 0, error);
      outcome.Failed = true;
      outcome.Errors = 1;
      return outcome;
    case TLinkCommand::Link: break;
  }
  link.Options.Time = CaptureStartTime().epochSeconds;
  outcome.Quiet = link.Options.Quiet;
  ui.SetQuietMode(link.Options.Quiet);

  TCodeImage image;
  bool ok = LoadObjects(link) && LinkLoadedObjects(link, image);
  if (ok) ok = WriteLinkOutputs(link, image) && link.Errors == 0;
  if (!ok) RemoveStaleOutputs(link);
  Publish(ui, link);

  outcome.Failed = !ok || link.Errors > 0;
  outcome.Errors = link.Errors;
  outcome.Warnings = link.Warnings;
  outcome.Messages = link.Messages;
  outcome.Suppressed = link.Suppressed;
  outcome.Objects = static_cast<int>(link.Objects.size());
  return outcome;
}

}  // namespace korax
