// The main window.
#include "gui/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "desktop/MainWindowLogic.h"
#include "desktop/RunTimeErrors.h"
#include "gui/HelpDialog.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressWindow.h"
#include "gui/Text.h"

namespace korax::gui {

// Carries the options from the controls to one assembly and its result to the exit code.
// BuildControls makes the widgets, and ApplySettings and CurrentSettings turn a TSettings into
// control states and back. Start either runs the command-line arguments at once or shows the
// window, where AssembleClick builds the command line; both use RunAssembly, which hands over to
// the progress window and keeps the exit code in failed_. Each way out leads to QuitProgram, which
// acts once. Radio groups number their buttons from 0, and an index without a button leaves the
// choice unchanged.
class RadioGroup : public QGroupBox {
 public:
  RadioGroup(const char* name, const char* caption, std::initializer_list<const char*> items, const QString& hint,
             QWidget* parent)
      : QGroupBox(QString::fromLatin1(caption), parent) {
    setObjectName(QString::fromLatin1(name));
    setStatusTip(hint);
    auto* layout = new QVBoxLayout(this);
    int id = 0;
    for (const char* item : items) {
      auto* button = new QRadioButton(QString::fromLatin1(item), this);
      button->setStatusTip(hint);
      group_.addButton(button, id++);
      layout->addWidget(button);
    }
    layout->addStretch();
    // One item is chosen from the start, because checkedId() gives -1 while none is.
    SetItemIndex(0);
  }
  int ItemIndex() const { return group_.checkedId(); }
  void SetItemIndex(int index) {
    if (QAbstractButton* b = group_.button(index)) b->setChecked(true);
  }

 private:
  QButtonGroup group_;
};

namespace {

// How long the outcome of a quiet run stays on the screen before the program quits by itself.
constexpr int kQuietCloseDelayMs = 500;
constexpr int kProcessorDropDownLines = 9;
// Qt splits the filters at ";;" and starts with the first.
constexpr const char* kSourceFilter = "Assembly Source (*.asm);;All Files (*.*)";

QString Q(std::string_view s) { return ToQString(s); }

// The hint of a control, shown in the status panel while the mouse is over it.
template <typename W>
W* Hinted(W* widget, const char* name, const char* hint) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setStatusTip(QString::fromLatin1(hint));
  return widget;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, const char* hint) {
  return Hinted(new QCheckBox(QString::fromLatin1(caption), parent), name, hint);
}

}  // namespace

// The order of creation matters: the help dialog borrows the About box, and the progress window
// borrows the help dialog. None of them gets this window as its Qt parent; the unique_ptrs own
// them, and the progress window can stay visible while this one is hidden. Closing the progress
// window after a run ends the program.
MainWindow::MainWindow(TStartup startup, MessageBoxes& boxes)
    : startup_(std::move(startup)),
      boxes_(boxes),
      runner_([](FrontEnd& ui, const std::string& commandLine, const std::string& sourceName) {
        return korax::RunAssembly(ui, commandLine, sourceName);
      }) {
  setObjectName("FormMain");
  BuildControls();
  about_ = std::make_unique<AboutBox>();
  help_ = std::make_unique<HelpDialog>(*about_);
  progress_ = std::make_unique<ProgressWindow>(boxes_, *help_);
  connect(progress_.get(), &ProgressWindow::Closed, this, &MainWindow::QuitProgram);
}

// Defined here because the header only declares the window classes, and a unique_ptr needs the
// complete type to delete its object.
MainWindow::~MainWindow() = default;

// Runs once, from the constructor, before anything reads a control. The widgets end up as children
// of this window, so the raw pointers in the members are not deleted by hand.
void MainWindow::BuildControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);

  auto* sourceRow = new QHBoxLayout;
  auto* sourceLabel = new QLabel(QStringLiteral("Source File Name:"), central);
  sourceFile_ = Hinted(new QLineEdit(central), "SourceFile", "Enter your source file name.");
  sourceLabel->setBuddy(sourceFile_);
  auto* browse = Hinted(new QPushButton(QStringLiteral("&Browse..."), central), "Browse", "Look for a source file name.");
  sourceRow->addWidget(sourceLabel);
  sourceRow->addWidget(sourceFile_, 1);
  sourceRow->addWidget(browse);
  layout->addLayout(sourceRow);

  auto* groups = new QHBoxLayout;
  // The position of an item is the number CurrentSettings stores: "Decimal" is item 2, so Radix
  // becomes 2. Moving an item in any of these four groups changes what BuildCommandLine and
  // WriteSettings are given.
  defaultRadix_ = new RadioGroup("DefaultRadix", "Radix:", {"Default", "Hexadecimal", "Decimal", "Octal"},
                                 QStringLiteral("Override source file radix."), central);
  warningLevel_ = new RadioGroup("WarningLevel", "Warning Level:",
                                 {"Default", "All Messages", "Warnings and Errors", "Errors Only"},
                                 QStringLiteral("Override source file warning level."), central);
  hexOutput_ = new RadioGroup("HexOutput", "Hex Output", {"Default", "INHX8M", "INHX8S", "INHX32"},
                              QStringLiteral("Override source file hex format."), central);
  macroExpansion_ = new RadioGroup("MacroExpansion", "Macro Expansion:", {"Default", "On", "Off"},
                                   QStringLiteral("Override source file macro expansion."), central);
  for (RadioGroup* g : {defaultRadix_, warningLevel_, hexOutput_, macroExpansion_}) groups->addWidget(g);
  layout->addLayout(groups);

  auto* middle = new QHBoxLayout;
  auto* generated = new QGroupBox(QStringLiteral("Generated Files:"), central);
  auto* generatedLayout = new QVBoxLayout(generated);
  errorFile_ = CheckBox(generated, "ErrorFile", "Error File", "Generate error file.");
  listFile_ = CheckBox(generated, "ListFile", "List File", "Generate list file.");
  crossReferenceFile_ = CheckBox(generated, "CrossReferenceFile", "Cross Reference File", "Generate cross reference file.");
  objectFile_ = CheckBox(generated, "ObjectFile", "Object File", "Generate object file (for BREXLO).");
  for (QCheckBox* c : {errorFile_, listFile_, crossReferenceFile_, objectFile_}) generatedLayout->addWidget(c);
  middle->addWidget(generated);

  auto* modes = new QVBoxLayout;
  caseSensitive_ = CheckBox(central, "CaseSensitive", "Case Sensitive", "Enable/disable case sensitivity on symbols.");
  enhancedMode_ = CheckBox(central, "EnhancedMode", "Extended Mode", "Enable enhanced mode for applicable processors.");
  modes->addWidget(caseSensitive_);
  modes->addWidget(enhancedMode_);
  modes->addStretch();
  middle->addLayout(modes);

  auto* fields = new QGridLayout;
  processor_ = Hinted(new QComboBox(central), "Processor", "Override source file processor.");
  processor_->setEditable(true);
  // Without NoInsert, Enter would add a typed name to the list, and ProcessorExit would then
  // accept it as a list item.
  processor_->setInsertPolicy(QComboBox::NoInsert);
  processor_->setMaxVisibleItems(kProcessorDropDownLines);
  // Only the default entry is added here; Start appends the other processors, and a start with
  // arguments does without them.
  processor_->addItem(Q(desktop::kDefaultProcessor));
  // Both the box and its inner line edit are watched, as the focus can leave through either;
  // eventFilter treats them alike.
  processor_->installEventFilter(this);
  if (processor_->lineEdit()) processor_->lineEdit()->installEventFilter(this);
  tabSize_ = Hinted(new QSpinBox(central), "TabSize", "Set list file tab size.");
  // The range also bounds values from the settings: ApplySettings with a tab size of 40 leaves 20
  // in the box, and 0 leaves 1.
  tabSize_->setRange(1, 20);
  tabSize_->setValue(8);
  auto* processorLabel = new QLabel(QStringLiteral("Processor:"), central);
  processorLabel->setBuddy(processor_);
  auto* tabLabel = new QLabel(QStringLiteral("Tab Size:"), central);
  tabLabel->setBuddy(tabSize_);
  fields->addWidget(processorLabel, 0, 0, Qt::AlignRight);
  fields->addWidget(processor_, 0, 1);
  fields->addWidget(tabLabel, 1, 0, Qt::AlignRight);
  fields->addWidget(tabSize_, 1, 1, Qt::AlignLeft);
  fields->setRowStretch(2, 1);
  middle->addLayout(fields, 1);
  layout->addLayout(middle);

  auto* extraRow = new QHBoxLayout;
  auto* extraLabel = new QLabel(QStringLiteral("Extra Options:"), central);
  extraOptions_ = Hinted(new QLineEdit(central), "ExtraOptions", "Additional assembly options.");
  extraLabel->setBuddy(extraOptions_);
  extraRow->addWidget(extraLabel);
  extraRow->addWidget(extraOptions_, 1);
  layout->addLayout(extraRow);

  auto* bottom = new QHBoxLayout;
  saveSettings_ = CheckBox(central, "SaveSettings", "Save Settings on Exit",
                           "Save current settings to QUIBEL.INI after Assemble or Exit.");
  auto* assemble = Hinted(new QPushButton(QStringLiteral("&Assemble"), central), "Assemble", "Assemble source file and exit.");
  auto* exitButton = Hinted(new QPushButton(QStringLiteral("&Exit"), central), "Exit", "Exit KORAX without assembling.");
  auto* helpButton = Hinted(new QPushButton(QStringLiteral("&Help"), central), "Help", "Display help window.");
  assemble->setDefault(true);
  bottom->addWidget(saveSettings_);
  bottom->addStretch();
  for (QPushButton* b : {assemble, exitButton, helpButton}) bottom->addWidget(b);
  layout->addLayout(bottom);
  setCentralWidget(central);

  // Hints go to the status panel, never into pop-ups.
  statusBar()->setObjectName("HelpMessage");
  statusBar()->setSizeGripEnabled(false);

  // Comes after all controls exist, since it writes to each of them, and before the signals are
  // connected, so no slot runs during the setup.
  ApplySettings(desktop::TSettings{});

  connect(browse, &QPushButton::clicked, this, &MainWindow::BrowseClick);
  connect(assemble, &QPushButton::clicked, this, &MainWindow::AssembleClick);
  connect(exitButton, &QPushButton::clicked, this, &MainWindow::ExitClick);
  connect(helpButton, &QPushButton::clicked, this, &MainWindow::HelpClick);
  connect(objectFile_, &QCheckBox::toggled, this, &MainWindow::ObjectFileClick);
  // The default control: Enter anywhere in the window assembles.
  for (int key : {Qt::Key_Return, Qt::Key_Enter})
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &MainWindow::AssembleClick);
  // F1 opens the help; Esc and Ctrl+Q leave as Exit does.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &MainWindow::HelpClick);
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Q)})
    connect(new QShortcut(key, this), &QShortcut::activated, this, &MainWindow::ExitClick);
}

// Reads the controls as they stand and checks nothing; AssembleClick therefore calls ProcessorExit
// first. The state of the Save Settings box is not part of the result.
desktop::TSettings MainWindow::CurrentSettings() const {
  desktop::TSettings s;
  s.SourceFile = ToStdString(sourceFile_->text());
  s.Radix = defaultRadix_->ItemIndex();
  s.WarningLevel = warningLevel_->ItemIndex();
  s.HexOutput = hexOutput_->ItemIndex();
  s.ErrorFile = errorFile_->isChecked();
  s.ListFile = listFile_->isChecked();
  s.XrefFile = crossReferenceFile_->isChecked();
  s.ObjectFile = objectFile_->isChecked();
  s.CaseSensitive = caseSensitive_->isChecked();
  s.EnhancedMode = enhancedMode_->isChecked();
  s.MacroExpansion = macroExpansion_->ItemIndex();
  s.Processor = ToStdString(processor_->currentText());
  s.TabSize = tabSize_->value();
  s.ExtraOptions = ToStdString(extraOptions_->text());
  // The window's own position, without the frame: the one ReadSettings restores.
  s.Top = geometry().y();
  s.Left = geometry().x();
  return s;
}

// The counterpart of CurrentSettings, except that Top and Left are left to ReadSettings, which can
// place the window only once it is shown.
void MainWindow::ApplySettings(const desktop::TSettings& s) {
  sourceFile_->setText(ToQString(s.SourceFile));
  defaultRadix_->SetItemIndex(s.Radix);
  warningLevel_->SetItemIndex(s.WarningLevel);
  hexOutput_->SetItemIndex(s.HexOutput);
  errorFile_->setChecked(s.ErrorFile);
  listFile_->setChecked(s.ListFile);
  crossReferenceFile_->setChecked(s.XrefFile);
  objectFile_->setChecked(s.ObjectFile);
  caseSensitive_->setChecked(s.CaseSensitive);
  enhancedMode_->setChecked(s.EnhancedMode);
  macroExpansion_->SetItemIndex(s.MacroExpansion);
  const QString processor = ToQString(s.Processor);
  // A name from the list is selected as an item as well, so that ProcessorExit finds index and
  // text in agreement. A name not in the list gives -1: only the text is set, and ProcessorExit
  // judges it later.
  const int item = processor_->findText(processor, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (item >= 0) processor_->setCurrentIndex(item);
  processor_->setEditText(processor);
  tabSize_->setValue(s.TabSize);
  extraOptions_->setText(ToQString(s.ExtraOptions));
  // Ticked after each call whatever the settings hold, so saving on exit is on until the user
  // clears it.
  saveSettings_->setChecked(true);
  // Called directly because toggled is emitted only when the box changes; with the same value as
  // before, the slot would not run.
  ObjectFileClick();
}

// Must be called once after construction, with the receiver of Quit already connected if it is to
// hear of a refused argument, since that case emits Quit before returning.
void MainWindow::Start() {
  if (!startup_.Arguments.empty()) {
    startedFromCommandLine_ = true;
    // A double quote inside an argument would end or start a quoted part of the command
    // string and split it into other switches: such a start assembles nothing.
    for (const std::string& arg : startup_.Arguments) {
      if (arg.find('"') == std::string::npos) continue;
      boxes_.Error(nullptr, QStringLiteral("The argument '%1' holds a double quote, which cannot be passed on.")
                                .arg(ToQString(arg)));
      // Set before QuitProgram, which sends failed_ along with the Quit signal.
      failed_ = 1;
      QuitProgram();
      return;
    }
    // The source name is empty here, as only the command line carries it after such a start.
    RunAssembly(CommandLineFromArguments("korax-gui", startup_.Arguments), "");
    return;
  }
  startedFromCommandLine_ = false;
  setWindowTitle(Q(desktop::MainCaption()));
  const std::vector<std::string> items = desktop::ProcessorItems();
  // Starts at 1 because BuildControls has already put the default entry in the box; from 0 it
  // would be listed twice.
  for (size_t i = 1; i < items.size(); ++i) processor_->addItem(ToQString(items[i]));
  // Comes after the list is filled, so that ApplySettings can find the saved processor among the
  // items.
  ReadSettings();
}

// Shows the window before placing it, because the size of the frame is known only for a window on
// the screen. A Top of -1 stands for no saved position and leads to centering; any other value is
// brought back within a screen.
void MainWindow::ReadSettings() {
  const desktop::TSettings s = desktop::ReadSettings(startup_.SettingsFile);
  ApplySettings(s);
  show();
  if (s.Top != -1) {
    // Within the screen it was saved on, or the primary one when that is gone; the saved
    // position is where the window itself (not its frame) was.
    QScreen* screen = QGuiApplication::screenAt(QPoint(s.Left, s.Top));
    if (!screen) screen = QGuiApplication::primaryScreen();
    QPoint place(s.Left, s.Top);
    if (screen) {
      const QRect room = screen->availableGeometry();
      const QRect frame = frameGeometry(), inner = geometry();
      // The frame's share of each side, so that the whole frame stays on the screen.
      const int left = inner.left() - frame.left(), top = inner.top() - frame.top();
      // The clamping works on the frame, while the saved position is that of the inner window.
      // With a frame 4 wide at the left and 30 high at the top, a saved (100, 200) goes in as (96,
      // 170); if that fits, adding 4 and 30 back gives (100, 200) again.
      const desktop::TScreenPoint p = desktop::ClampWindowPosition(
          s.Left - left, s.Top - top, frame.width(), frame.height(),
          {room.left(), room.top(), room.width(), room.height()});
      place = QPoint(p.Left + left, p.Top + top);
    }
    // setGeometry places the inner window, as saved, whereas move would place the frame and shift
    // the window by the frame's size at each start.
    setGeometry(QRect(place, geometry().size()));
  }
  if (s.Top == -1) {
    // Centered once shown, when the window has the size its controls give it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
}

// Reports a failure in a box and returns normally, so a file that cannot be written does not keep
// the program from quitting or change its exit code.
void MainWindow::WriteSettings() {
  const std::string& path = startup_.SettingsFile;
  if (path.empty()) {
    boxes_.Error(this, QStringLiteral("The settings could not be saved: there is no place for %1 "
                                      "(neither XDG_CONFIG_HOME nor HOME names a directory).")
                           .arg(Q(desktop::kSettingsFileName)));
    return;
  }
  desktop::TSettings settings = CurrentSettings();
  // The name is resolved against the current directory now, since the next start may happen in
  // another one.
  settings.SourceFile = desktop::AbsoluteSourceName(settings.SourceFile, QDir::currentPath().toStdString());
  const desktop::TFileStatus status = desktop::WriteSettings(path, settings);
  if (status.Ok()) return;
  // A file refused for its size gets its own text, as there is no system error to translate in
  // that case.
  QString reason = status.TooLarge
                       ? QStringLiteral("The file is too large to be a settings file; it was left as it is.")
                       : Q(desktop::RunTimeErrorText(desktop::RunTimeErrorCode(status.Error, true)));
  boxes_.Error(this, QStringLiteral("Couldn't save the settings in \"%1\". %2").arg(ToQString(path), reason));
}

// Checks in order of cost to the user: a run already under way, a missing source name, then the
// processor. The first check that fails stops the start, with the window left open for a
// correction.
void MainWindow::AssembleClick() {
  // The progress window stays visible from the start of the run until the program quits, so this
  // also blocks a second run after the first has finished.
  if (progress_->isVisible() || quitRequested_) return;
  if (sourceFile_->text().isEmpty()) {
    boxes_.Error(this, Q(desktop::kNoSourceMessage));
    return;
  }
  // Enter may assemble while a typed processor name has not left its box yet.
  if (!ProcessorExit()) return;
  // Read only after ProcessorExit, which may have replaced the typed processor name with the
  // spelling in the list.
  const desktop::TSettings s = CurrentSettings();
  RunAssembly(desktop::BuildCommandLine(s), s.SourceFile);
}

// Opens in the directory of the name now in the box. Cancelling the dialog leaves that name
// untouched; a choice is stored as an absolute path.
void MainWindow::BrowseClick() {
  QFileDialog dialog(this, QString(), QFileInfo(sourceFile_->text()).absolutePath(),
                     QString::fromLatin1(kSourceFilter));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.selectFile(QStringLiteral("*.asm"));
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    sourceFile_->setText(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
}

void MainWindow::ExitClick() { QuitProgram(); }

void MainWindow::HelpClick() { help_->ShowModal(0); }

// Starts from the parent's palette each time, so clearing the box brings back the normal colours
// without having to remember them.
void MainWindow::ObjectFileClick() {
  // The hex format means nothing for an object file: its group is shown in grey, but it
  // stays usable.
  QPalette palette = hexOutput_->parentWidget()->palette();
  if (objectFile_->isChecked()) {
    const QColor grey(0x80, 0x80, 0x80);
    palette.setColor(QPalette::WindowText, grey);
    palette.setColor(QPalette::ButtonText, grey);
    palette.setColor(QPalette::Text, grey);
  }
  hexOutput_->setPalette(palette);
}

// Compares the text with the selected item first, because an editable box keeps its index while
// the user types: with item 0 selected and another name typed, the index is still 0 but the texts
// differ, and the name must be looked up.
bool MainWindow::ProcessorExit() {
  const int index = processor_->currentIndex();
  const QString text = processor_->currentText();
  if (index >= 0 && text == processor_->itemText(index)) return true;  // a list item is selected
  std::vector<std::string> items;
  items.reserve(static_cast<size_t>(processor_->count()));
  for (int i = 0; i < processor_->count(); ++i) items.push_back(ToStdString(processor_->itemText(i)));
  const desktop::TProcessorChoice choice = desktop::ChooseTypedProcessor(ToStdString(text), items);
  if (choice.Illegal) boxes_.Error(this, Q(desktop::kIllegalProcessorMessage));
  // Index and text are set together, so the next call takes the early return and does not show the
  // error box again.
  processor_->setCurrentIndex(choice.Index);
  processor_->setEditText(processor_->itemText(choice.Index));
  return !choice.Illegal;
}

// Checks the processor as soon as its box loses the focus. The hasFocus test leaves out moves
// between the box and its own line edit.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && (watched == processor_ || watched == processor_->lineEdit())) {
    // Opening the drop-down list takes the focus into the list: the box is not left.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && !processor_->hasFocus()) ProcessorExit();
  }
  // The event is passed on in each case; swallowing it would keep the box from seeing that it lost
  // the focus.
  return QMainWindow::eventFilter(watched, event);
}

// Runs the assembly on the GUI thread and returns when it is over. The window stays responsive
// only because the run calls PumpMessages on the progress window, through which Cancel is also
// noticed.
void MainWindow::RunAssembly(const std::string& commandLine, const std::string& sourceName) {
  hide();
  progress_->ShowForRun();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  TRunOutcome outcome;
  try {
    outcome = runner_(*progress_, commandLine, sourceName);
  } catch (...) {
    // An exception of any kind ends here as a failed outcome with Result -1, so that the steps
    // below still run and the progress window does not stay in its running state.
    boxes_.Error(progress_.get(), ToQString(desktop::ExceptionBoxText(std::current_exception())));
    outcome = TRunOutcome{};
    outcome.Result = -1;
    outcome.Failed = true;
  }
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  // Has to come before the outcome is shown: until then closing the progress window counts as a
  // cancel and is refused.
  progress_->RunEnded();
  // The window's own flag is merged in, so a cancel counts even if the runner did not report it,
  // for instance after an exception.
  outcome.UserAbort = outcome.UserAbort || progress_->Cancelled();
  outcome.QuietMode = progress_->Quiet();
  failed_ = outcome.ExitCode();

  // Fills the bar even when the run stopped early; the colour and the text tell success from
  // failure.
  progress_->SetBarValue(100);
  // A quiet run gets no OK button, since nobody is expected to click it; the timer below quits
  // instead.
  if (!outcome.QuietMode) progress_->Finish();
  progress_->ShowOutcome(outcome.OutcomeText(), desktop::OutcomeColour(outcome));
  // If the user closes the window within the half second, Closed quits first and the timer's call
  // finds quitRequested_ set.
  if (outcome.QuietMode) QTimer::singleShot(kQuietCloseDelayMs, this, &MainWindow::QuitProgram);
}

// The flag is set before anything else because WriteSettings may open a modal box, and events
// handled meanwhile could lead here again.
void MainWindow::QuitProgram() {
  if (quitRequested_) return;
  quitRequested_ = true;
  // A start with arguments never read the settings, so its controls hold only defaults; writing
  // them would overwrite what the user saved.
  if (!startedFromCommandLine_ && saveSettings_->isChecked()) WriteSettings();
  emit Quit(failed_);
}

// Closing by the window's frame counts as Exit, with the settings saved on the same terms.
void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  QuitProgram();
}

}  // namespace korax::gui
