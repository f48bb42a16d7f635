// What the assembler needs of whoever runs it: message boxes, the progress display, the
// echo of every reported diagnostic and a way to ask for the run to stop. The terminal,
// the Qt window and the tests each implement it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/NewTypes.h"

namespace korax {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual void ShowErrorBox(std::string_view text) = 0;
  virtual void ShowWarningBox(std::string_view text) = 0;
  virtual void SetOperation(std::string_view text) = 0;
  virtual void SetCurrentFile(std::string_view name) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void SetBarColour(uint32_t colour) = 0;
  virtual void ShowStatistics(int32_t errors, int32_t warnings, int32_t warningsSuppressed,
                              int32_t messages, int32_t messagesSuppressed, int32_t lines) = 0;
  virtual void Finish() = 0;
  // Called after every PumpInterval()-th statement of the run; true when the user asked to
  // cancel the run, which then stops after the current statement.
  virtual bool PumpMessages() = 0;
  // How many statements pass from one call of PumpMessages to the next (at least 1): a
  // front end that looks for a cancel only now and then is not called in between. Asked
  // at the start of each pass.
  virtual uint32_t PumpInterval() const { return 1; }
  // One reported diagnostic: kind is "error", "warning" or "message"; number is 101..319.
  virtual void Diagnostic(std::string_view path, int line, std::string_view kind, int number,
                          std::string_view text) = 0;
  // Told once the command line is parsed: whether quiet mode (/q) is on.
  virtual void SetQuietMode(bool) {}
  // Told of every program word emitted in pass 2, in order, with the operands it was made
  // from (see EmitWord); a front end may show the code as it is made.
  virtual void WordEmitted(uint16_t /*word*/, const TOperand& /*operand*/, const TOperand& /*second*/) {}
};

// A front end that shows nothing; the default of an Assembly made without one. Front ends
// that want only some of the calls (tests, the fuzz target) derive from it.
class SilentFrontEnd : public FrontEnd {
 public:
  void ShowErrorBox(std::string_view) override {}
  void ShowWarningBox(std::string_view) override {}
  void SetOperation(std::string_view) override {}
  void SetCurrentFile(std::string_view) override {}
  void SetProgress(int) override {}
  void SetBarColour(uint32_t) override {}
  void ShowStatistics(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void Finish() override {}
  bool PumpMessages() override { return false; }
  void Diagnostic(std::string_view, int, std::string_view, int, std::string_view) override {}
};

}  // namespace korax
