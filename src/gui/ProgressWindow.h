// The progress window: operation, file, bar and statistics of the running assembly, Cancel
// while it runs and OK and Help afterwards. It is the run's front end: the assembler calls
// it from the window's own thread, and it lets the window system dispatch pending events
// between statements, so that it repaints and Cancel is seen.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>

#include "desktop/ProgressRules.h"
#include "platform/FrontEnd.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace korax::gui {

class HelpDialog;
class MessageBoxes;

class ProgressWindow : public QDialog, public korax::FrontEnd {
  Q_OBJECT
 public:
  ProgressWindow(MessageBoxes& boxes, HelpDialog& help);

  // Empties the operation, the file name and the six numbers, and sets the bar to 0.
  void Clear();
  // Clears the window and shows it centered on the screen, Cancel focused.
  void ShowForRun();
  // The run is over: Cancel and closing no longer stop anything.
  void RunEnded();
  void SetBarValue(int percent);
  void ShowOutcome(std::string_view text, uint32_t colour);
  bool Cancelled() const { return cancelled_; }
  bool Quiet() const { return quiet_; }
  uint32_t BarColour() const { return barColour_; }

  // The front end of the run.
  void ShowErrorBox(std::string_view text) override;
  void ShowWarningBox(std::string_view text) override;
  void SetOperation(std::string_view text) override;
  void SetCurrentFile(std::string_view name) override;
  void SetProgress(int percent) override;
  void SetBarColour(uint32_t colour) override;
  void ShowStatistics(int32_t errors, int32_t warnings, int32_t warningsSuppressed, int32_t messages,
                      int32_t messagesSuppressed, int32_t lines) override;
  // Hides Cancel, shows Help and OK and focuses OK.
  void Finish() override;
  bool PumpMessages() override;
  void Diagnostic(std::string_view path, int line, std::string_view kind, int number,
                  std::string_view text) override;
  void SetQuietMode(bool quiet) override { quiet_ = quiet; }

 signals:
  // OK was pressed or the window was closed after the run.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Escape

 private:
  void CancelClick();
  void HelpClick();

  MessageBoxes& boxes_;
  HelpDialog& help_;
  QLabel* currentOperation_;
  QLabel* currentFile_;
  QProgressBar* progressBar_;
  QLabel* numbers_[6];  // NumErrors, NumWarnings, NumWarnMask, NumMessages, NumMessMask, NumLines
  QPushButton* ok_;
  QPushButton* helpButton_;
  QPushButton* cancel_;
  desktop::TProgressMemory memory_;
  QElapsedTimer sinceDispatch_;
  uint32_t barColour_ = 0;
  bool running_ = false;
  bool cancelled_ = false;
  bool quiet_ = false;
};

}  // namespace korax::gui
