// The whole state of one assembly run. Every operation takes the Assembly first; nothing
// else in the assembler holds mutable state, so many runs can follow one another in a process.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/KoraxRun.h"
#include "base/NewTypes.h"
#include "platform/Platform.h"

#include "directives/Config.h"
#include "directives/Directiv.h"
#include "output/CodFile.h"
#include "output/DepFile.h"
#include "output/HexDump.h"
#include "output/Lister.h"
#include "primitives/Diagnostics.h"
#include "primitives/ObjFile.h"
#include "primitives/ReservedWords.h"
#include "primitives/RunOutputs.h"
#include "primitives/SourceFiles.h"
#include "primitives/TargetState.h"
#include "source/Conditionals.h"
#include "source/Macros.h"
#include "source/Reader.h"
#include "source/Substitute.h"
#include "symbols/Defines.h"
#include "symbols/Evaluator.h"
#include "symbols/Mapper.h"
#include "symbols/Symbols.h"
#include "target/CoreOps.h"
#include "target/Devices.h"

namespace korax {

// The part of the command line applied again at the start of pass 2.
struct TCommandLineOptions {
  std::string ProcessorName;  // at most 32 characters; empty when none
  int32_t DefineCount = 0;    // 0..5
  std::array<std::string, 6> DefineNames;   // entries 1..5, at most 32 characters
  std::array<std::string, 6> DefineValues;  // entries 1..5, at most 200 characters
};

// What the command line chose; set while it is parsed and read for the rest of the run.
struct TOptions {
  bool CaseSensitive = true;
  bool ObjectMode = false;
  bool QuietMode = false;
  bool ErrorFileWanted = true;
  bool ListFileWanted = true;
  bool XrefFileWanted = false;
  bool CodFileWanted = true;
  uint8_t DefaultRadix = kRadixHex;
  bool RadixFromCommandLine = false;
  bool ProcessorFromCommandLine = false;
  bool MacroExpansionFromCommandLine = false;
  bool ErrorLevelFromCommandLine = false;
  bool HexFormatFromCommandLine = false;
  int32_t CommandLineErrorLevel = 0;
  std::string SourceFileName;
  std::string SourceExtension = ".ASM";
  std::string ErrorFileName, ListFileName, ObjectFileName;
  std::string XrefFileName;
  std::string HexFileName;
  std::vector<std::string> IncludeDirectories;  // /i, in order, each with a '/' at its end
  std::string DepsFileName;                     // --deps: the make rule of the run
  std::string CodProcessorName;                 // --cod-processor: the debug file's processor name
  TCommandLineOptions CommandLineOptions;
  // A run inside another program: no output or temporary file is opened, and these texts
  // stand for the files of their paths (see OpenSourceText).
  bool NoOutputs = false;
  const std::vector<std::pair<std::string, std::string>>* Documents = nullptr;
};

struct Assembly {
  explicit Assembly(FrontEnd* frontEnd = nullptr);
  Assembly(const Assembly&) = delete;
  Assembly& operator=(const Assembly&) = delete;
  ~Assembly();

  FrontEnd& ui;          // never null: a SilentFrontEnd when none was given
  StartTime startTime;   // read once when the run is created
  bool UserAbort = false;  // the front end's Cancel set Aborted
  TRunResults* results = nullptr;  // a run inside a program: what it found goes here

  // Run control and results.
  bool FirstPass = true;
  bool Aborted = false;

  TOptions options;


  // Module state.
  TargetState target;
  DeviceState device;
  LineCursorState cursor;
  ExpansionState expansion;
  DiagnosticsState diag;
  SourceState source;
  ReaderState reader;
  DefineState defines;
  SubstitutionState substitution;
  ConditionalState conds;
  LoopState loops;
  MacroState macros;
  SymbolState symbols;
  InstructionSetState isa;
  ReservedWordState reserved;
  MapState maps;
  DirectiveState directives;
  ConfigState config;
  ListingState listing;
  CodState cod;
  HexState hex;
  RunOutputsState outputs;
  DependencyState deps;
  ObjectState obj;
  EvaluatorState expr;

 private:
  SilentFrontEnd silent_;
};

}  // namespace korax
