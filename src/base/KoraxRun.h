// The assembler as front ends see it: run one assembly from a command line and a source
// name, talking to a FrontEnd, and get its outcome back; print an object file. The terminal
// program, the desktop program and tests that run whole assemblies need nothing else.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Version.h"
#include "platform/FrontEnd.h"

namespace korax {

// How one run ended.
struct TRunOutcome {
  int32_t Result = 0;      // Assemble's result: errors of pass 2, negative after an abort
  bool Failed = false;     // the run failed for any reason: errors, an abort, an output not written
  bool UserAbort = false;  // the front end asked to cancel
  bool QuietMode = false;  // /q was given
  bool Finished = false;   // the run got through; false when an exception escaped it

  // "User Abort.", "Assembly Successful.", "Errors Found." or "Assembler Error.".
  std::string_view OutcomeText() const;
  bool Successful() const { return !UserAbort && !Failed && Result == 0; }
  int ExitCode() const { return Failed || !Successful() ? 1 : 0; }
};

// Runs one whole assembly. The command line starts with the program name, which option
// parsing skips; sourceName, when not empty, names the source beside the command line.
TRunOutcome RunAssembly(FrontEnd& ui, std::string_view commandLine, std::string_view sourceName);

// The first word of kVersionString ("03.90").
std::string VersionText();

// The names of the devices a processor list offers, in the order of the device table.
std::vector<std::string_view> ListedProcessorNames();

// One device of the table as korax --list-devices shows it.
struct TDeviceSummary {
  std::string_view Name;   // as /p and PROCESSOR take it
  std::string_view Core;   // "12", "14", "16" or "16E" (the enhanced 16-bit core)
  int32_t ProgramSize;     // program memory: words, bytes on the enhanced core
  int32_t RamBanks;
  int32_t EepromBytes;     // data EEPROM, 0 when there is none
  bool Extended;           // implements the extended instruction set
};

// Every device of the table, in table order.
std::vector<TDeviceSummary> DeviceSummaries();
// The line korax --list-devices prints for a device (without its line end): blank-separated
// columns, so that sort and awk can take it apart.
std::string DeviceSummaryLine(const TDeviceSummary& device);
// At most kMaxNearestNames device names closest to a name that is not in the table (by edit
// distance, upper case, the family prefix removed), nearest first; none when nothing is close.
inline constexpr size_t kMaxNearestNames = 3;
std::vector<std::string> NearestProcessorNames(std::string_view name);

// The command string for a program started with these arguments: programName, then each
// argument after one blank. A long option ("--name=value") goes as it is, its value quoted
// when it holds a blank. A switch keeps its leading '-' (messages show it as typed); "-i",
// "-I", "/i", "/I" or "--include-dir" alone takes the next argument as its directory; an
// argument starting with '/' that names an existing file (as written or with ".asm" or ".ASM" added), or a
// path in a directory that cannot be searched, is quoted, so that an absolute path is the
// source and not a switch; an argument holding a
// blank or a tab is quoted (a switch after its letter and '=', or after the '=' of /d).
std::string CommandLineFromArguments(std::string_view programName, const std::vector<std::string>& arguments);

// An object file (.O) as text for people, one record a line (korax --dump-object). False,
// with a message in error, when the file cannot be read or is not a whole object file.
bool DumpObjectFile(std::string_view path, std::string& text, std::string& error);
// The same, each line written to `out` as soon as it is made; false also when a write fails.
bool DumpObjectFile(std::string_view path, std::FILE* out, std::string& error);
// The dump of an object file's bytes, read from memory.
bool DumpObjectBytes(std::span<const uint8_t> bytes, std::string& text, std::string& error);

}  // namespace korax

namespace korax {

// ---- Runs inside another program (the language server) ----

// A symbol's definition or use: the file (an index into TRunResults::Files), 1-based line.
struct TRunReference {
  uint32_t File = 0;
  uint32_t Line = 0;
  bool Definition = false;
};

// One entry of the symbol table after pass 2: labels, constants, variables, macros,
// #DEFINE names, sections and externals.
struct TRunSymbol {
  std::string Name;
  TSymbolKind Kind{};
  int32_t Value = 0;
  std::string Section;                   // object mode: the section a label lies in
  std::string Text;                      // a #DEFINE: its parameters and replacement text
  std::vector<TRunReference> References;  // definitions and uses, in the order met
};

// The words one source line assembled to in pass 2. A macro expansion's words are on its
// body lines and, all together, on the line that called it.
struct TRunLineWords {
  uint32_t File = 0;  // an index into TRunResults::Files
  uint32_t Line = 0;
  int32_t Address = 0;  // the location counter when the line's first word was made
  std::vector<uint16_t> Words;
};

// An INCLUDE statement that opened a file.
struct TRunInclude {
  uint32_t File = 0;  // the including file, an index into TRunResults::Files
  uint32_t Line = 0;
  uint32_t Included = 0;  // the included file, an index into TRunResults::Files
};

// What a run inside a program is given.
struct TRunRequest {
  std::string CommandLine;  // starts with the program name, as for RunAssembly
  std::string SourceName;
  // Texts that stand for files on disk, by absolute path: whenever the run reads a main
  // or include file of that path it reads this text instead.
  std::vector<std::pair<std::string, std::string>> Documents;
  // No output file of any kind is created, replaced, removed or even opened, nor any
  // temporary file: only the results below are made.
  bool NoOutputs = true;
};

// What such a run found, for answering questions about the source.
struct TRunResults {
  TRunOutcome Outcome;
  std::vector<std::string> Files;  // every source file read, main file first, as opened
  std::vector<TRunSymbol> Symbols;  // in name order
  std::vector<TRunLineWords> Lines;
  std::vector<TRunInclude> Includes;
  std::string Processor;  // the selected device, empty when none
  TCoreFamily Core = cfNone;
};

// Runs one whole assembly as RunAssembly does, reading the documents of the request in
// place of their files, and fills the results at the end of pass 2.
TRunOutcome RunInProcess(FrontEnd& ui, const TRunRequest& request, TRunResults& results);

// One row of an instruction table of a core, for completion and hover.
struct TInstructionName {
  std::string_view Name;
  std::string_view Operands;  // the operand syntax, e.g. "f,d"; empty when none
  bool Pseudo = false;        // a pseudo-instruction (several words or a fixed form)
};
std::vector<TInstructionName> InstructionNames(TCoreFamily core);
std::vector<std::string_view> DirectiveNames();

// A device's row of the device table, for hover; false when the name is no device.
struct TDeviceFacts {
  std::string Name;
  TCoreFamily Core = cfNone;
  int32_t MaxRom = 0, MaxRam = 0, EepromLast = 0;
  int RamBanks = 0;
  bool HasExtended = false;
};
bool DeviceFacts(std::string_view name, TDeviceFacts& facts);
std::vector<std::string_view> AllProcessorNames();

}  // namespace korax
