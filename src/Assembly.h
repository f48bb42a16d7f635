// The whole state of one assembly run. Every operation takes the Assembly first; nothing
// else in the assembler holds mutable state, so many runs can follow one another in a process.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "KoraxRun.h"
#include "NewTypes.h"
#include "platform/Platform.h"

#include "directives/Config.h"
#include "directives/Directiv.h"
#include "expr/Evaluator.h"
#include "expr/Symbols.h"
#include "output/CodFile.h"
#include "output/DepFile.h"
#include "output/Diagnostics.h"
#include "output/HexDump.h"
#include "output/Lister.h"
#include "output/RunOutputs.h"
#include "output/ObjFile.h"
#include "source/Conditionals.h"
#include "source/Defines.h"
#include "source/Macros.h"
#include "source/Reader.h"
#include "source/ReservedWords.h"
#include "source/SourceFiles.h"
#include "source/Substitute.h"
#include "target/CoreOps.h"
#include "target/Devices.h"
#include "target/Mapper.h"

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
  bool EndSeen = false;
  bool SourceExhausted = false;
  int Failed = 0;
  int32_t ErrorCount = 0;
  int32_t WarningCount = 0;
  int32_t WarningsSuppressed = 0;
  int32_t MessageCount = 0;
  int32_t MessagesSuppressed = 0;
  int32_t ErrorLevel = 0;
  int32_t Lines = 0;  // statistics: total lines of all source files
  int32_t OrgSectionCounter = 0;  // NextOrgSectionName (Sections); never reset between passes

  TOptions options;

  // Target.
  uint8_t Radix = kRadixHex;
  TCoreFamily CurrentCore = cfNone;
  uint8_t ExtendedMode = 0;  // 0 not specified, 1 on, 2 off
  uint8_t AddressesPerWord = 1;
  bool ExtendedNoticeGiven = false;  // LIST PE gave warning 229; kept for the whole run
  bool ExtendedErrorGiven = false;   // LIST P gave error 165; kept for the whole run
  int32_t TabSize = 8;

  // Location and sections.
  int32_t LocationCounter = 0;
  int32_t CurrentSection = -1;  // index of the current object-mode section, -1 none
  uint32_t CurrentSectionFlags = 0;  // TSectionFlag bits of the current section
  bool DataInCodeSection = false;     // a byte list is being placed in a code section
  bool SectionOperandContext = false;  // the operand of a section operator is being parsed
  int32_t MaxRamLimit = -1;
  int32_t MaxRomLimit = -1;
  bool ConfigSeen = false, ConfigInterrupted = false;
  bool IdlocsSeen = false, IdlocsInterrupted = false;
  bool InCblock = false;
  bool FirstCblock = true;

  // Source reading and statement processing.
  std::array<TSourceFile*, kMaxIncludeDepth + 1> SourceFiles{};
  uint8_t IncludeDepth = 0;
  uint32_t FileCounter = 0;
  std::array<TSourceKind, kMaxSourceKinds + 1> SourceKinds{};
  int32_t SourceKindDepth = 0;
  std::string ListObjectField;
  uint32_t ListLineNumber = 0;  // the true number; the debug file keeps its low 16 bits
  uint16_t ListLineAddress = 0;
  uint8_t ListLineFlags = 0;
  uint32_t ListFileNumber = 0;  // the true number; the debug file keeps its low 8 bits
  int32_t ListFileSymbolIndex = 0;

  // Module state.
  DiagnosticsState diag;
  SourceState source;
  ReaderState reader;
  DefineState defines;
  SubstitutionState substitution;
  ConditionalState conds;
  LoopState loops;
  MacroState macros;
  SymbolState symbols;
  DeviceState device;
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
