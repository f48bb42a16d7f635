// The assembler as front ends see it: run one assembly from a command line and a source
// name, talking to a FrontEnd, and get its outcome back; print an object file. The terminal
// program, the desktop program and tests that run whole assemblies need nothing else.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Version.h"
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

// The command string for a program started with these arguments: programName, then each
// argument after one blank. A long option ("--name=value") goes as it is, its value quoted
// when it holds a blank. A leading '-' of a switch is read as '/'; an argument starting
// with '/' that names an existing file (as written or with ".asm" or ".ASM" added), or a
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
