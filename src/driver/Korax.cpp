// One assembly run: option parsing, pass 1, pass 2 and the building of the output files.
#include "driver/Korax.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>


#include "Assembly.h"
#include "driver/AsmInit.h"
#include "output/CodFile.h"
#include "output/DepFile.h"
#include "output/HexDump.h"
#include "output/Lister.h"
#include "output/Xref.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/RunOutputs.h"
#include "primitives/SourceFiles.h"
#include "source/Conditionals.h"
#include "source/Macros.h"
#include "source/Reader.h"
#include "source/Substitute.h"
#include "symbols/Defines.h"
#include "symbols/Symbols.h"
#include "target/Devices.h"

namespace korax {

int32_t Assemble(Assembly& a, std::string_view commandLine, std::string_view sourceName) {
  // The command line is taken whole: cutting it could cut a path and name another file.
  ParseCommandLine(a, commandLine, sourceName);
  RunPass1(a);
  RunPass2(a);
  BuildFiles(a);
  if (a.Aborted) a.diag.ErrorCount = -(a.diag.ErrorCount + 1);
  return a.diag.ErrorCount;
}

void RunPass1(Assembly& a) {
  if (a.Aborted) return;
  a.ui.SetOperation("Building symbol table...");
  a.FirstPass = true;
  ResetPassState(a);
  RunLineLoop(a);
  // Include files get their totals when they end; pass 2 shows progress against them.
  if (TSourceFile* main = a.source.SourceFiles[0]) main->TotalLines = main->CurrentLine;
}

void RunPass2(Assembly& a) {
  if (a.Aborted) return;
  a.ui.SetOperation("Assembling...");
  a.FirstPass = false;
  ResetPassState(a);
  StartListingPage(a, 0);
  RunLineLoop(a);
  // A run stopped by an abort did not reach the end of its source: nothing is missing.
  if (!a.source.EndSeen && !a.Aborted) {
    if (a.macros.DefiningMacro) ReportError(a, TError::e129Expected, "ENDM");
    ReportError(a, TError::e129Expected, "END");
  }
}

void RunLineLoop(Assembly& a) { ProcessSourceLines(a); }

void ResetPassState(Assembly& a) {
  // Where the pass starts.
  a.target.LocationCounter = 0;
  ResetSections(a);
  a.obj.DataInCodeSection = false;
  a.target.Radix = a.options.DefaultRadix;
  a.source.SourceExhausted = false;
  a.source.EndSeen = false;
  a.source.IncludeDepth = 0;
  a.source.FileCounter = 0;
  a.cursor.ListLineNumber = 0;
  a.cursor.ListLineAddress = 0;
  // Pass 1 shows no progress; pass 2 shows its first line's file and percentage anew.
  a.source.ShownFile = nullptr;
  a.source.ShownPercent = -1;
  a.directives.InCblock = false;
  a.directives.FirstCblock = true;
  a.maps.MaxRamLimit = -1;
  a.maps.MaxRomLimit = -1;
  a.config.ConfigSeen = false;
  a.config.ConfigInterrupted = false;
  a.config.IdlocsSeen = false;
  a.config.IdlocsInterrupted = false;

  // Each module's own per-pass state.
  ResetDiagnosticsForPass(a);
  ResetBlocksForPass(a);
  ResetMacrosForPass(a);
  ResetListingForPass(a);

  if (TSourceFile* main = a.source.SourceFiles[0]) main->File.Rewind();

  if (a.FirstPass) {
    if (!a.options.ProcessorFromCommandLine) a.target.CurrentCore = cfNone;
  } else {
    for (TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next) f->CurrentLine = 0;
    DiscardMacros(a);
    DiscardDefines(a);
    PurgeForPass2(a);
    a.target.CurrentCore = cfNone;
    const TCommandLineOptions& o = a.options.CommandLineOptions;
    if (!o.ProcessorName.empty()) {
      std::string name = o.ProcessorName;
      SelectProcessor(a, name, kMaxName);
    }
    for (int i = 1; i <= o.DefineCount; ++i) DefineText(a, o.DefineNames[i], "", o.DefineValues[i], true);
    if (a.options.CodFileWanted) CreateLineInfoFile(a);
  }

  if (!a.Aborted) EnableAllDiagnostics(a);
}

void BuildFiles(Assembly& a) {
  if (a.Aborted) {
    a.diag.Failed = 1;
    // What the error file and the listing hold so far tells why the run stopped; the
    // debug file of a stopped run is incomplete and is not put in place.
    CloseErrorFile(a);
    CloseListingFile(a);
    DeleteCodeImage(a);
    const std::vector<std::string> hexFiles = HexFileNames(a);
    if (HexFilesAreFree(a, hexFiles, false)) RemoveStaleHexFiles(hexFiles);
    DeleteObjectFile(a);
    return;
  }
  if (a.target.CurrentCore == cfNone) ReportError(a, TError::e131NoProcessor);  // counted: FirstPass is false here
  a.ui.SetOperation("Building files...");

  FinishCodeImage(a);
  WriteXrefFile(a);
  PurgeLocalLabels(a);

  int64_t lines = 0;  // every line counts, however large the sources
  for (TSourceFile* f = a.source.FirstFile.get(); f; f = f->Next) lines += f->TotalLines;
  a.source.Lines = static_cast<int32_t>(std::min<int64_t>(lines, INT32_MAX));

  if (a.options.ListFileWanted) {
    a.listing.ListingOn = true;
    a.listing.ListLineWidth = kDefaultLineWidth;
    ListSymbolTable(a);
    if (!a.options.ObjectMode) ListMemoryMap(a);
    WriteListingSummary(a);
  }

  MarkExtendedMode(a);
  CollectCodRecords(a);
  CloseErrorFile(a);
  CloseListingFile(a);  // also a named listing switched off later, which stays empty
  CloseCodeImage(a);
  if (a.options.ObjectMode) WriteObjectFile(a);
  // Checked while the include files are still known; object mode writes no hex file, so a
  // refusal there reports nothing.
  const std::vector<std::string> hexFiles = HexFileNames(a);
  const bool hexFilesFree =
      HexFilesAreFree(a, hexFiles, !a.options.ObjectMode && a.diag.ErrorCount == 0 && a.diag.Failed == 0);
  // Object mode writes no debug file either: one of its name would be taken for this run's.
  const bool staleCodMayGo = a.options.ObjectMode && StaleOutputMayGo(a, a.cod.FileName);
  DiscardDefines(a);
  DiscardMacros(a);
  FreeSymbolTable(a);
  CollectDependencies(a, hexFiles);
  FreeSourceFiles(a);

  // A run that failed in any way (errors, an output not written) makes no hex file.
  if (a.diag.ErrorCount == 0 && a.diag.Failed == 0) {
    if (a.hex.HexFormat != 0 && !a.options.ObjectMode && (!hexFilesFree || !WriteHexFile(a))) a.diag.Failed = 1;
  } else {
    a.diag.Failed = 1;
  }
  // A hex file of the run's names that this run did not write is removed: it would be taken
  // for this run's. Object mode writes none.
  if ((a.diag.Failed || a.options.ObjectMode) && hexFilesFree) RemoveStaleHexFiles(hexFiles);
  if (staleCodMayGo) RemoveRegularFile(a.cod.FileName);
  if (a.options.ObjectMode) DeleteCodeImage(a);
  // The rule is replaced only after a run that made its output; after a failed one make
  // rebuilds anyway, since the output is missing.
  // A rule that cannot be written fails the run, and the hex file just made goes with it.
  if (a.diag.ErrorCount == 0 && a.diag.Failed == 0 && !a.Aborted && !WriteDependencyFile(a) && hexFilesFree &&
      !a.options.ObjectMode)
    RemoveStaleHexFiles(hexFiles);
  a.ui.ShowStatistics(a.diag.ErrorCount, a.diag.WarningCount, a.diag.WarningsSuppressed, a.diag.MessageCount,
                      a.diag.MessagesSuppressed, a.source.Lines);
  // A failed run leaves no object file, also one that failed while the files were built.
  if (a.diag.Failed != 0 || a.Aborted) DeleteObjectFile(a);
}

TRunOutcome FinishedOutcome(const Assembly& a, int32_t result) {
  TRunOutcome outcome;
  outcome.Result = result;
  outcome.Failed = a.diag.Failed != 0 || result != 0;
  outcome.UserAbort = a.UserAbort;
  outcome.QuietMode = a.options.QuietMode;
  outcome.Finished = true;
  return outcome;
}

TRunOutcome ExceptionOutcome(FrontEnd& ui, const std::exception& e) {
  ui.ShowErrorBox(e.what());
  TRunOutcome outcome;
  outcome.Result = -1;
  outcome.Failed = true;
  return outcome;
}

TRunOutcome RunAssembly(FrontEnd& ui, std::string_view commandLine, std::string_view sourceName) {
  try {
    auto a = std::make_unique<Assembly>(&ui);
    const int32_t result = Assemble(*a, commandLine, sourceName);
    return FinishedOutcome(*a, result);
  } catch (const std::exception& e) {
    return ExceptionOutcome(ui, e);
  }
}

std::string_view TRunOutcome::OutcomeText() const {
  if (UserAbort) return "User Abort.";
  if (Result > 0) return "Errors Found.";
  // A run that failed without an error in the source (an output that could not be
  // written, say) is never reported as a success.
  if (Result == 0 && !Failed) return "Assembly Successful.";
  return "Assembler Error.";
}

std::string VersionText() {
  std::string_view v = kVersionString;
  return std::string(v.substr(0, v.find(' ')));
}

std::vector<std::string_view> ListedProcessorNames() {
  std::vector<std::string_view> names;
  for (const TProcessorInfo& row : ProcessorTable())
    if (row.Listed) names.push_back(row.Name);
  return names;
}

}  // namespace korax
