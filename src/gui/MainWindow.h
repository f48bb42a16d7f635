// The main window: the source name and the options, Assemble, Exit and Help, the hints of
// the controls in the status panel, and the settings kept between runs. It owns the other
// windows and runs the one assembly of the process.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/KoraxRun.h"
#include "desktop/Settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korax::gui {

class AboutBox;
class HelpDialog;
class MessageBoxes;
class ProgressWindow;

// A radio group: a titled box of items of which one is chosen by its index.
class RadioGroup;

// How the process was started.
struct TStartup {
  std::vector<std::string> Arguments;  // the parameters, without the program's name
  std::string SettingsFile;            // empty: settings are neither read nor written
};

// What runs the assembly; korax::RunAssembly unless a test puts another in its place.
using TRunner = std::function<TRunOutcome(FrontEnd&, const std::string& commandLine, const std::string& sourceName)>;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(TStartup startup, MessageBoxes& boxes);
  ~MainWindow() override;

  // FormCreate: assembles at once after a start with parameters, otherwise fills the
  // processor list, reads the settings and shows the window.
  void Start();
  void SetRunner(TRunner runner) { runner_ = std::move(runner); }

  // The controls as settings, and the settings put into the controls.
  desktop::TSettings CurrentSettings() const;
  void ApplySettings(const desktop::TSettings& s);

  bool StartedFromCommandLine() const { return startedFromCommandLine_; }
  bool QuitRequested() const { return quitRequested_; }
  int ExitCode() const { return failed_; }
  ProgressWindow& Progress() { return *progress_; }
  HelpDialog& Help() { return *help_; }

 signals:
  // The program is to end with this exit code.
  void Quit(int exitCode);

 protected:
  void closeEvent(QCloseEvent* event) override;  // ExitClose
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ReadSettings();
  void WriteSettings();
  void AssembleClick();
  void BrowseClick();
  void ExitClick();
  void HelpClick();
  void ObjectFileClick();
  // The processor box was left: a typed name selects its list item; false when the name
  // is not in the list (the box then shows "Default").
  bool ProcessorExit();
  void RunAssembly(const std::string& commandLine, const std::string& sourceName);
  void QuitProgram();

  TStartup startup_;
  MessageBoxes& boxes_;
  TRunner runner_;
  std::unique_ptr<ProgressWindow> progress_;
  std::unique_ptr<AboutBox> about_;
  std::unique_ptr<HelpDialog> help_;

  QLineEdit* sourceFile_ = nullptr;
  RadioGroup* defaultRadix_ = nullptr;
  RadioGroup* warningLevel_ = nullptr;
  RadioGroup* hexOutput_ = nullptr;
  RadioGroup* macroExpansion_ = nullptr;
  QCheckBox* caseSensitive_ = nullptr;
  QCheckBox* errorFile_ = nullptr;
  QCheckBox* listFile_ = nullptr;
  QCheckBox* crossReferenceFile_ = nullptr;
  QCheckBox* objectFile_ = nullptr;
  QCheckBox* enhancedMode_ = nullptr;
  QComboBox* processor_ = nullptr;
  QSpinBox* tabSize_ = nullptr;
  QLineEdit* extraOptions_ = nullptr;
  QCheckBox* saveSettings_ = nullptr;

  bool startedFromCommandLine_ = false;
  bool quitRequested_ = false;
  int failed_ = 0;  // the exit code: 1 after a run that failed
};

}  // namespace korax::gui
