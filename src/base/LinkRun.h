// The linker as front ends see it: run one link from the program's arguments, talking to a
// FrontEnd, and get its outcome back. The brexlo program and tests that run whole links
// need nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/FrontEnd.h"

namespace korax {

struct TLinkOutcome {
  bool Failed = false;       // any error: a bad switch, an unreadable object, a link error, an output not written
  bool Quiet = false;        // -q was given
  bool InfoOnly = false;     // --help or --version: Info holds the text, nothing was linked
  std::string Info;
  int Errors = 0;
  int Warnings = 0;
  int Messages = 0;
  int Suppressed = 0;
  int Objects = 0;

  // "Link Successful." or "Errors Found.".
  std::string_view OutcomeText() const { return Failed ? "Errors Found." : "Link Successful."; }
  int ExitCode() const { return Failed ? 1 : 0; }
};

// Runs one link. arguments are the program's arguments after its name. Diagnostics go to
// ui.Diagnostic: kind "error", "warning" or "message"; number 0 for the linker's own, whose
// path is empty unless a source position is known.
TLinkOutcome RunLink(FrontEnd& ui, const std::vector<std::string>& arguments);

}  // namespace korax
