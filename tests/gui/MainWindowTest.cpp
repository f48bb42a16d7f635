// The main window driven as a user drives it, on the offscreen platform: Assemble with and
// without a source, a start with parameters, the outcome of whole runs, Cancel, quiet mode,
// the settings written on Exit and read at the next start, and the processor box.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <system_error>

#include "GuiTestSupport.h"
#include "gui/HelpDialog.h"
#include "gui/MainWindow.h"
#include "gui/ProgressWindow.h"

using namespace korax::gui;
using korax::gui::test::RecordingBoxes;
using korax::gui::test::ShowWatcher;
using korax::gui::test::SourceDir;

namespace {

// Three lines long, which is where the line count 3 of the clean run comes from. The NOP gives the
// assembler a word to store, so tests can look for a HEX file.
const QByteArray kGoodSource = "        PROCESSOR K14302\n        NOP\n        END\n";
// NOWHERE is not defined anywhere, so this source gives exactly one error, yet it is still read to
// its third line.
const QByteArray kBadSource = "        PROCESSOR K14302\n        GOTO NOWHERE\n        END\n";
// Message 302 reported on line 2, then suppressed by ERRORLEVEL on line 4.
const QByteArray kMessageSource =
    "        PROCESSOR K14302\n        MOVWF 0x86\n        ERRORLEVEL -302\n        MOVWF 0x86\n        END\n";

// A main window on a settings file in its own directory, with its quit recorded.
struct Harness {
  // Members are destroyed in reverse order: the window goes first, then the boxes it reports to,
  // then the directory with the settings file. Keep this order.
  SourceDir dir;
  RecordingBoxes boxes;
  std::unique_ptr<MainWindow> window;
  int quits = 0;
  // -1 stands for "no quit yet", so a test that expects 0 cannot pass on a window that did not
  // quit.
  int exitCode = -1;

  // Lies in the temporary directory, so each test starts without a settings file until
  // WriteSettings or a saving window creates one.
  QString SettingsPath() const { return dir.Path(QStringLiteral("QUIBEL.INI")); }

  // Builds the window without starting it, so a test can still install watchers or write settings
  // before Start. An empty argument list makes an interactive start; with arguments, Start
  // assembles at once. A second call would replace the first window.
  MainWindow& Make(std::vector<std::string> arguments = {}) {
    TStartup startup;
    startup.Arguments = std::move(arguments);
    startup.SettingsFile = SettingsPath().toStdString();
    window = std::make_unique<MainWindow>(std::move(startup), boxes);
    // Quit is recorded instead of ending the program, so a test can go on checking the window
    // afterwards. The lambda holds this, so a Harness has to stay where it was built for as long
    // as its window lives.
    QObject::connect(window.get(), &MainWindow::Quit, [this](int code) {
      ++quits;
      exitCode = code;
    });
    return *window;
  }

  // Finds a control of the main window by object name and type. findChild gives null when either
  // does not match, so renaming a control or changing its class means changing the tests too.
  template <typename T>
  T* Main(const char* name) const {
    return window->findChild<T*>(QString::fromLatin1(name));
  }
  // Same lookup in the progress window. Both windows have a control named "Help", so the window
  // that is searched decides which one a test gets.
  template <typename T>
  T* Progress(const char* name) const {
    return window->Progress().findChild<T*>(QString::fromLatin1(name));
  }
  QString Operation() const { return Progress<QLabel>("CurrentOperation")->text(); }
  // Gives label texts rather than numbers, because a run that was aborted or could not start
  // leaves the labels empty, which must differ from "0". The order is fixed: the expected lists in
  // the tests rely on it position by position.
  QStringList Numbers() const {
    QStringList n;
    for (const char* name : {"NumErrors", "NumWarnings", "NumWarnMask", "NumMessages", "NumMessMask", "NumLines"})
      n << Progress<QLabel>(name)->text();
    return n;
  }
  // Has to run before Start, which is when the window picks the file up; calling it between Make
  // and Start is early enough, as the quiet mode test does.
  void WriteSettings(const QByteArray& text) { dir.Write(QStringLiteral("QUIBEL.INI"), text); }
  // An interactive start whose settings name this source.
  void StartWithSource(const QString& path, const QByteArray& extraKeys = {}) {
    // extraKeys lands in the same section, right after SourceFile, so each key in it must bring
    // its own line end.
    WriteSettings("[KORAXWIN]\r\nSourceFile=" + path.toUtf8() + "\r\n" + extraKeys);
    Make().Start();
  }
  // click() runs the connected handler before it returns, so when this returns the run is over and
  // the outcome can be checked at once. Anything that should happen during the run must be queued
  // beforehand.
  void Assemble() const { Main<QPushButton>("Assemble")->click(); }
};

}  // namespace

// QTest calls each private slot as one test, and every test builds its own window and directory,
// so none depends on the order here. A slot that is declared but not defined breaks the link.
class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void emptySourceNameShowsMessageAndKeepsWindow();
  void missingSettingsFileGivesDefaultsAndCenteredWindow();
  void captionsOfTheWindows();
  void hintsAreShownInTheStatusPanel();
  void commandLineStartAssemblesAtOnceAndNeverWritesSettings();
  void commandLineStartRefusesAnArgumentWithADoubleQuote();
  // QTest does not count a slot ending in _data as a test; it calls it to fill the table, then
  // runs the slot of the same name once for each row.
  void runShowsOutcomeColourAndStatistics_data();
  void runShowsOutcomeColourAndStatistics();
  void sourceInADirectoryWithBlanksAssembles();
  void missingSourceIsReportedAsAnAssemblerError();
  void cancelDuringPass1GivesUserAbortWithEmptyStatistics();
  void quietModeEndsByItselfWithoutOkOrHelp();
  void exceptionDuringRunShowsItsTextThenAssemblerError_data();
  void exceptionDuringRunShowsItsTextThenAssemblerError();
  void exitWritesEverySettingInKeyOrder();
  void closingTheWindowSavesLikeExit();
  void settingsComeBackAtTheNextStart();
  void saveSettingsUncheckedWritesNothing();
  void unwritableSettingsPlaceIsReported();
  void objectFileGreysTheHexGroup();
  void processorListOffersTheListedDevices();
  void processorBoxTakesTypedNames_data();
  void processorBoxTakesTypedNames();
  void assembleWithAnUnknownTypedProcessorStops();
  void keysOpenTheHelpAndLeave();
  void aRelativeSourceIsSavedAbsolute();
  void aPositionOffTheScreenIsBroughtBack();
  void extraOptionsNameTheDebugFilesProcessor();
};

// Without a settings file the source name is empty, so the click stops at a message box: no
// progress window opens and the program does not quit.
void MainWindowTest::emptySourceNameShowsMessageAndKeepsWindow() {
  Harness h;
  h.Make().Start();
  h.Assemble();
  QCOMPARE(h.boxes.errors, QStringList{QStringLiteral("Must select file a name.")});
  QVERIFY(h.window->isVisible());
  QVERIFY(!h.window->Progress().isVisible());
  QCOMPARE(h.quits, 0);
}

void MainWindowTest::missingSettingsFileGivesDefaultsAndCenteredWindow() {
  Harness h;
  h.Make().Start();
  const korax::desktop::TSettings s = h.window->CurrentSettings();
  QCOMPARE(s.SourceFile, std::string());
  QCOMPARE(s.Radix, 0);
  QCOMPARE(s.WarningLevel, 0);
  QCOMPARE(s.HexOutput, 0);
  QCOMPARE(s.MacroExpansion, 0);
  QVERIFY(s.ErrorFile && s.ListFile && s.CaseSensitive);
  QVERIFY(!s.XrefFile && !s.ObjectFile && !s.EnhancedMode);
  QCOMPARE(s.Processor, std::string("Default"));
  QCOMPARE(s.TabSize, 8);
  QCOMPARE(s.ExtraOptions, std::string());
  QVERIFY(h.Main<QCheckBox>("SaveSettings")->isChecked());
  // QRect::center works in whole pixels: a range 0..799 has its centre at 399, not 399.5. Placing
  // the window rounds as well, so a difference of one pixel in each direction is accepted. The
  // frame is measured, not the inner area.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint centre = h.window->frameGeometry().center();
  QVERIFY2(std::abs(centre.x() - screen.center().x()) <= 1 && std::abs(centre.y() - screen.center().y()) <= 1,
           qPrintable(QStringLiteral("window centre %1,%2").arg(centre.x()).arg(centre.y())));
}

void MainWindowTest::captionsOfTheWindows() {
  Harness h;
  h.Make().Start();
  QCOMPARE(h.window->windowTitle(), QStringLiteral("KORAX v03.90 - Quenlat Technology, Inc."));
  QCOMPARE(h.window->Progress().windowTitle(), QStringLiteral("KORAX v03.90"));
  QCOMPARE(h.window->Help().windowTitle(), QStringLiteral("KORAX v03.90 - Quenlat Technology, Inc."));
  QTabWidget* pages = h.window->Help().Pages();
  QStringList titles;
  for (int i = 0; i < pages->count(); ++i) titles << pages->tabText(i);
  QCOMPARE(titles, (QStringList{"Introduction", "Selecting a File", "Setting Options", "Extra Options", "Assemble",
                                "Exit", "FAQ"}));
  // The About box, opened from the help dialog's About button.
  QStringList aboutLines;
  // Two timers for two nested modal dialogs. The outer one fires inside the event loop of
  // ShowModal and clicks About; the inner one fires while the About box is open, reads it and
  // closes both. The inner timer is set before the click, because a click that opens a modal box
  // returns only after that box is closed.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        // topLevelWidgets lists hidden windows as well, so both the name and the visibility are
        // checked before the labels are read.
        if (w->objectName() != "AboutBox" || !w->isVisible()) continue;
        aboutLines << w->findChild<QLabel*>("ProductName")->text() << w->findChild<QLabel*>("Version")->text();
        static_cast<QDialog*>(w)->accept();
      }
      // Accepted whether or not an About box was found. Otherwise ShowModal would not return and
      // the test would hang; this way aboutLines stays empty and the comparison below fails.
      h.window->Help().accept();
    });
    h.window->Help().findChild<QPushButton*>("About")->click();
  });
  h.window->Help().ShowModal(0);
  QCOMPARE(aboutLines, (QStringList{"KORAX for Windows 9x", "Version 03.90"}));
}

void MainWindowTest::hintsAreShownInTheStatusPanel() {
  Harness h;
  h.Make().Start();
  const std::pair<const char*, const char*> hints[] = {
      {"SourceFile", "Enter your source file name."},
      {"Browse", "Look for a source file name."},
      {"DefaultRadix", "Override source file radix."},
      {"WarningLevel", "Override source file warning level."},
      {"HexOutput", "Override source file hex format."},
      {"MacroExpansion", "Override source file macro expansion."},
      {"CaseSensitive", "Enable/disable case sensitivity on symbols."},
      {"ErrorFile", "Generate error file."},
      {"ListFile", "Generate list file."},
      {"CrossReferenceFile", "Generate cross reference file."},
      {"ObjectFile", "Generate object file (for BREXLO)."},
      {"EnhancedMode", "Enable enhanced mode for applicable processors."},
      {"Processor", "Override source file processor."},
      {"TabSize", "Set list file tab size."},
      {"ExtraOptions", "Additional assembly options."},
      {"SaveSettings", "Save current settings to QUIBEL.INI after Assemble or Exit."},
      {"Assemble", "Assemble source file and exit."},
      {"Exit", "Exit KORAX without assembling."},
      {"Help", "Display help window."},
  };
  QStatusBar* panel = h.Main<QStatusBar>("HelpMessage");
  QVERIFY(panel);
  for (const auto& [name, hint] : hints) {
    QWidget* control = h.Main<QWidget>(name);
    QVERIFY2(control, name);
    QCOMPARE(control->toolTip(), QString());  // no pop-ups
    // What the window system sends when the mouse enters the control.
    QStatusTipEvent tip(control->statusTip());
    // The event carries the control's own status tip, so a match on the panel shows two things:
    // the control has the right hint, and the event finds its way from the control to the status
    // bar.
    QCoreApplication::sendEvent(control, &tip);
    QCOMPARE(panel->currentMessage(), QString::fromLatin1(hint));
  }
}

void MainWindowTest::commandLineStartAssemblesAtOnceAndNeverWritesSettings() {
  Harness h;
  const QString source = h.dir.Write("ok.asm", kGoodSource);
  // The source is passed as a parameter, so Start runs the whole assembly itself and Assemble is
  // not clicked. The main window stays hidden throughout.
  h.Make({source.toStdString()}).Start();
  QVERIFY(h.window->StartedFromCommandLine());
  QVERIFY(!h.window->isVisible());
  QVERIFY(h.window->Progress().isVisible());
  QCOMPARE(h.Operation(), QStringLiteral("Assembly Successful."));
  QVERIFY(h.dir.Exists("ok.HEX"));
  QCOMPARE(h.quits, 0);  // the window waits for OK
  h.Progress<QPushButton>("OK")->click();
  QCOMPARE(h.quits, 1);
  QCOMPARE(h.exitCode, 0);
  // Checked after the quit, since an interactive start would write the file on its way out.
  QVERIFY(!h.dir.Exists("QUIBEL.INI"));
}

void MainWindowTest::commandLineStartRefusesAnArgumentWithADoubleQuote() {
  Harness h;
  h.dir.Write("ok.asm", kGoodSource);
  // The argument is /dX="a once the escape is resolved. A valid source follows it, so the missing
  // HEX file below shows that one refused argument stops the whole run. The quit comes at once,
  // without an OK to click.
  h.Make({"/dX=\"a", h.dir.Path("ok.asm").toStdString()}).Start();
  QCOMPARE(h.boxes.errors,
           QStringList{"The argument '/dX=\"a' holds a double quote, which cannot be passed on."});
  QCOMPARE(h.quits, 1);
  QCOMPARE(h.exitCode, 1);
  QVERIFY(!h.window->Progress().isVisible());
  QVERIFY(!h.dir.Exists("ok.HEX"));
  QVERIFY(!h.dir.Exists("QUIBEL.INI"));
}

// The column names and types must match the QFETCH lines of the test below exactly; QTest checks
// them at run time, not when compiling.
void MainWindowTest::runShowsOutcomeColourAndStatistics_data() {
  QTest::addColumn<QByteArray>("source");
  QTest::addColumn<QByteArray>("extraOptions");
  QTest::addColumn<QString>("outcome");
  QTest::addColumn<uint>("colour");
  QTest::addColumn<QStringList>("numbers");
  QTest::addColumn<QStringList>("errorBoxes");
  QTest::addColumn<int>("exitCode");
  // The colour value keeps red in its lowest byte, the reverse of QRgb, so 0x0000FF is red here
  // and not blue.
  const uint green = 0x00FF00, red = 0x0000FF;
  QTest::newRow("clean") << kGoodSource << QByteArray() << "Assembly Successful." << green
                         << QStringList{"0", "0", "0", "0", "0", "3"} << QStringList{} << 0;
  // An error in the source is part of a completed run: it is counted in the statistics and sets
  // the exit code to 1, but opens no message box.
  QTest::newRow("undefined symbol") << kBadSource << QByteArray() << "Errors Found." << red
                                    << QStringList{"1", "0", "0", "0", "0", "3"} << QStringList{} << 1;
  // Messages do not spoil the outcome. The first MOVWF counts as reported and the one after
  // ERRORLEVEL as suppressed, giving the two 1s, and the exit code stays 0.
  QTest::newRow("messages reported and suppressed")
      << kMessageSource << QByteArray() << "Assembly Successful." << green
      << QStringList{"0", "0", "0", "1", "1", "5"} << QStringList{} << 0;
  // A switch the assembler rejects ends the run before there is anything to count, so the
  // statistics are empty texts rather than zeros and the reason appears in a box.
  QTest::newRow("bad switch") << kGoodSource << QByteArray("/w7") << "Assembler Error." << red
                              << QStringList{"", "", "", "", "", ""}
                              << QStringList{"Error in parameter \"/w7\"."} << 1;
}

void MainWindowTest::runShowsOutcomeColourAndStatistics() {
  QFETCH(QByteArray, source);
  QFETCH(QByteArray, extraOptions);
  QFETCH(QString, outcome);
  QFETCH(uint, colour);
  QFETCH(QStringList, numbers);
  QFETCH(QStringList, errorBoxes);
  QFETCH(int, exitCode);
  Harness h;
  h.StartWithSource(h.dir.Write("prog.asm", source), "ExtraOptions=" + extraOptions + "\r\n");
  QVERIFY(h.window->isVisible());
  h.Assemble();
  QVERIFY(!h.window->isVisible());
  QCOMPARE(h.Operation(), outcome);
  QCOMPARE(h.window->Progress().BarColour(), colour);
  // The bar stands at 100 for failed runs too; the colour and the text tell the outcome, not the
  // position.
  QCOMPARE(h.Progress<QProgressBar>("ProgressBar")->value(), 100);
  QCOMPARE(h.Numbers(), numbers);
  QCOMPARE(h.boxes.errors, errorBoxes);
  QVERIFY(h.Progress<QPushButton>("OK")->isVisible());
  QVERIFY(h.Progress<QPushButton>("Help")->isVisible());
  // OK and Help take the place of Cancel once the run has ended.
  QVERIFY(!h.Progress<QPushButton>("Cancel")->isVisible());
  h.Progress<QPushButton>("OK")->click();
  QCOMPARE(h.quits, 1);
  QCOMPARE(h.exitCode, exitCode);
}

void MainWindowTest::sourceInADirectoryWithBlanksAssembles() {
  Harness h;
  // The directory has to be made first, because opening a file for writing does not create the
  // directories above it.
  QVERIFY(QDir().mkpath(h.dir.Path("my sources")));
  h.StartWithSource(h.dir.Write("my sources/first prog.asm", kGoodSource));
  h.Assemble();
  QCOMPARE(h.boxes.errors, QStringList{});
  QCOMPARE(h.Operation(), QStringLiteral("Assembly Successful."));
  QVERIFY(h.dir.Exists("my sources/first prog.HEX"));
}

void MainWindowTest::missingSourceIsReportedAsAnAssemblerError() {
  Harness h;
  const QString missing = h.dir.Path("nothere.asm");
  h.StartWithSource(missing);
  h.Assemble();
  // A source that cannot be opened counts as "Assembler Error.", not "Errors Found.", which is
  // kept for errors within a source that was read.
  QCOMPARE(h.boxes.errors, QStringList{"Couldn't open source file \"" + missing + "\"."});
  QCOMPARE(h.Operation(), QStringLiteral("Assembler Error."));
  QCOMPARE(h.window->Progress().BarColour(), 0x0000FFu);
  QCOMPARE(h.Numbers(), (QStringList{"", "", "", "", "", ""}));
  h.Progress<QPushButton>("OK")->click();
  QCOMPARE(h.exitCode, 1);
}

void MainWindowTest::cancelDuringPass1GivesUserAbortWithEmptyStatistics() {
  Harness h;
  QByteArray source = "        PROCESSOR K14302\n";
  // Long enough that the run is still in its first pass when it lets the window handle events.
  // With a source of a few lines the run could be over before Cancel is pressed.
  for (int i = 0; i < 20000; ++i) source += "        NOP\n";
  source += "        END\n";
  h.StartWithSource(h.dir.Write("long.asm", source));
  QString operationAtCancel;
  // Cancel is pressed as soon as the run lets the window handle events.
  std::function<void()> cancelWhenRunning = [&] {
    // Until the progress window is up there is nothing to cancel, so the function queues itself
    // again and returns. It refers to itself by reference, which is why it is a named
    // std::function and has to outlive the run.
    if (!h.window->Progress().isVisible()) {
      QTimer::singleShot(0, cancelWhenRunning);
      return;
    }
    // Read before the click, since the cancelled run replaces this text with "User Abort.".
    operationAtCancel = h.Operation();
    h.Progress<QPushButton>("Cancel")->click();
  };
  QTimer::singleShot(0, cancelWhenRunning);
  h.Assemble();
  QCOMPARE(operationAtCancel, QStringLiteral("Building symbol table..."));
  QCOMPARE(h.Operation(), QStringLiteral("User Abort."));
  QCOMPARE(h.window->Progress().BarColour(), 0x0000FFu);
  QCOMPARE(h.Numbers(), (QStringList{"", "", "", "", "", ""}));
  QVERIFY(!h.dir.Exists("long.HEX"));
  h.Progress<QPushButton>("OK")->click();
  QCOMPARE(h.exitCode, 1);
}

void MainWindowTest::quietModeEndsByItselfWithoutOkOrHelp() {
  Harness h;
  // Not started yet: the watchers below must be in place before any button can be shown, and the
  // settings written after them are still read by Start.
  h.Make();
  // Watchers rather than isVisible() at the end, which would miss a button that was shown for a
  // moment and hidden again.
  ShowWatcher ok(h.Progress<QPushButton>("OK")), help(h.Progress<QPushButton>("Help"));
  h.WriteSettings("[KORAXWIN]\r\nSourceFile=" + h.dir.Write("ok.asm", kGoodSource).toUtf8() +
                  "\r\nExtraOptions=/q\r\n");
  h.window->Start();
  QSignalSpy quit(h.window.get(), &MainWindow::Quit);
  h.Assemble();
  QCOMPARE(h.Operation(), QStringLiteral("Assembly Successful."));
  // wait() needs a signal that arrives while it is waiting, so this also shows that the quit comes
  // from the event loop after the click has returned. Ten seconds is the upper limit, not the
  // expected time.
  QVERIFY(quit.wait(10000));
  QCOMPARE(quit.count(), 1);
  QCOMPARE(quit.first().first().toInt(), 0);
  QVERIFY(!ok.shown);
  QVERIFY(!help.shown);
  QVERIFY(h.dir.Exists("QUIBEL.INI"));  // an interactive start saves on the way out
}

void MainWindowTest::exceptionDuringRunShowsItsTextThenAssemblerError_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("text");
  // The kinds are chosen in the test's runner: 0 throws ENOENT, 1 throws ENOSPC and 2 throws a
  // plain int. The first two show that the error code decides the prefix, "DOS Error" or "I/O
  // Error".
  QTest::newRow("file not found") << 0 << "DOS Error: File not found.";
  QTest::newRow("disk full") << 1 << "I/O Error: Disk write error.";
  QTest::newRow("not a standard exception") << 2 << "Unknown Error";
}

void MainWindowTest::exceptionDuringRunShowsItsTextThenAssemblerError() {
  QFETCH(int, kind);
  QFETCH(QString, text);
  Harness h;
  h.StartWithSource(h.dir.Write("ok.asm", kGoodSource));
  // Replaces the assembler run, so no source is read and the failure is the same on every machine.
  // The return type is written out because the body only throws, and the compiler would otherwise
  // deduce void.
  h.window->SetRunner([kind](korax::FrontEnd&, const std::string&, const std::string&) -> korax::TRunOutcome {
    if (kind == 0) throw std::system_error(ENOENT, std::generic_category());
    if (kind == 1) throw std::system_error(ENOSPC, std::generic_category());
    // An int does not derive from std::exception, so a handler for standard exceptions does not
    // see it; it takes a catch-all to turn it into "Unknown Error".
    throw 42;
  });
  h.Assemble();
  QCOMPARE(h.boxes.errors, QStringList{text});
  QCOMPARE(h.Operation(), QStringLiteral("Assembler Error."));
  QCOMPARE(h.window->Progress().BarColour(), 0x0000FFu);
  h.Progress<QPushButton>("OK")->click();
  QCOMPARE(h.exitCode, 1);
}

void MainWindowTest::exitWritesEverySettingInKeyOrder() {
  Harness h;
  h.Make().Start();
  h.Main<QLineEdit>("SourceFile")->setText("/work/my prog.asm");
  // The index of the button within its group is the number saved: at(2) becomes Radix=2, and at(3)
  // in the next line HexOutput=3. Adding or reordering buttons changes what existing settings
  // files mean.
  h.Main<QGroupBox>("DefaultRadix")->findChildren<QRadioButton*>().at(2)->click();
  h.Main<QGroupBox>("HexOutput")->findChildren<QRadioButton*>().at(3)->click();
  // Clicks toggle from the defaults: ListFile starts on and is saved as OFF, CrossReferenceFile
  // starts off and is saved as ON.
  h.Main<QCheckBox>("ListFile")->click();
  h.Main<QCheckBox>("CrossReferenceFile")->click();
  h.Main<QSpinBox>("TabSize")->setValue(4);
  h.Main<QLineEdit>("ExtraOptions")->setText("/dX=1");
  // The window's own position is saved, not its frame's.
  h.window->setGeometry(QRect(QPoint(40, 30), h.window->size()));
  h.Main<QPushButton>("Exit")->click();
  QCOMPARE(h.quits, 1);
  QCOMPARE(h.exitCode, 0);
  // The whole file is compared, so the key order, the line ends and the absence of further keys
  // are all part of the check. Top is the y and Left the x of the point (40, 30) set above.
  const QByteArray expected =
      "[KORAXWIN]\r\n"
      "SourceFile=/work/my prog.asm\r\n"
      "Radix=2\r\n"
      "WarningLevel=0\r\n"
      "HexOutput=3\r\n"
      "ErrorFile=ON\r\n"
      "ListFile=OFF\r\n"
      "XrefFile=ON\r\n"
      "ObjectFile=OFF\r\n"
      "CaseSensitive=ON\r\n"
      "EnhancedMode=OFF\r\n"
      "MacroExpansion=0\r\n"
      "Processor=Default\r\n"
      "TabSize=4\r\n"
      "ExtraOptions=/dX=1\r\n"
      "Top=30\r\n"
      "Left=40\r\n";
  QCOMPARE(h.dir.Read("QUIBEL.INI"), expected);
}

void MainWindowTest::closingTheWindowSavesLikeExit() {
  Harness h;
  h.Make().Start();
  // Off by default, so ON in the file can come only from a save made by closing the window.
  h.Main<QCheckBox>("EnhancedMode")->click();
  h.window->close();
  QCOMPARE(h.quits, 1);
  QVERIFY(h.dir.Read("QUIBEL.INI").contains("EnhancedMode=ON\r\n"));
}

void MainWindowTest::settingsComeBackAtTheNextStart() {
  Harness h;
  h.Make().Start();
  h.Main<QLineEdit>("SourceFile")->setText("/tmp/a b/c.asm");
  h.Main<QGroupBox>("WarningLevel")->findChildren<QRadioButton*>().at(3)->click();
  h.Main<QGroupBox>("MacroExpansion")->findChildren<QRadioButton*>().at(2)->click();
  h.Main<QCheckBox>("CaseSensitive")->click();
  h.Main<QCheckBox>("ObjectFile")->click();
  h.Main<QComboBox>("Processor")->setCurrentText("K14302");
  // The blanks at both ends are deliberate: reading the file back must not trim the value.
  h.Main<QLineEdit>("ExtraOptions")->setText("  /q  ");
  h.window->setGeometry(QRect(QPoint(70, 50), h.window->size()));
  // Taken before Exit, as the state the second window has to reproduce.
  const korax::desktop::TSettings before = h.window->CurrentSettings();
  h.Main<QPushButton>("Exit")->click();

  // The second window gets its own boxes, so a complaint about the settings file it reads is not
  // mixed up with the first window's messages.
  RecordingBoxes boxes;
  TStartup startup;
  startup.SettingsFile = h.SettingsPath().toStdString();
  MainWindow again(startup, boxes);
  again.Start();
  const korax::desktop::TSettings after = again.CurrentSettings();
  QCOMPARE(after.SourceFile, before.SourceFile);
  QCOMPARE(after.WarningLevel, 3);
  QCOMPARE(after.MacroExpansion, 2);
  QCOMPARE(after.CaseSensitive, false);
  QCOMPARE(after.ObjectFile, true);
  QCOMPARE(after.Processor, std::string("K14302"));
  QCOMPARE(after.ExtraOptions, std::string("  /q  "));
  // The window comes back where it was, not a frame's height higher.
  QCOMPARE(again.geometry().topLeft(), QPoint(70, 50));
  // Covers the fields not compared one by one above. It comes late because a failure here does not
  // say which field differs.
  QVERIFY(after == before);
  QVERIFY(boxes.errors.isEmpty());
}

void MainWindowTest::saveSettingsUncheckedWritesNothing() {
  Harness h;
  h.Make().Start();
  // The box is checked by default, so one click switches saving off.
  h.Main<QCheckBox>("SaveSettings")->click();
  h.Main<QPushButton>("Exit")->click();
  QCOMPARE(h.quits, 1);
  QVERIFY(!h.dir.Exists("QUIBEL.INI"));
}

void MainWindowTest::unwritableSettingsPlaceIsReported() {
  // The settings file would lie in a "directory" that is a plain file: the path cannot exist.
  SourceDir dir;
  dir.Write("plain", "not a directory");
  RecordingBoxes boxes;
  TStartup startup;
  startup.SettingsFile = dir.Path("plain/QUIBEL.INI").toStdString();
  MainWindow window(startup, boxes);
  int quits = 0;
  QObject::connect(&window, &MainWindow::Quit, [&](int) { ++quits; });
  window.Start();
  window.findChild<QPushButton*>("Exit")->click();
  // A failed save is reported but does not keep the program open.
  QCOMPARE(quits, 1);
  QCOMPARE(boxes.errors.size(), 1);
  // Only the end of the text is compared; the reason comes last in it.
  QVERIFY2(boxes.errors.first().endsWith("DOS Error: Path not found."), qPrintable(boxes.errors.first()));
  QCOMPARE(dir.Read("plain"), QByteArray("not a directory"));
}

void MainWindowTest::objectFileGreysTheHexGroup() {
  Harness h;
  h.Make().Start();
  auto* hex = h.Main<QGroupBox>("HexOutput");
  const QColor normal = hex->palette().color(QPalette::WindowText);
  // If the normal colour were already this grey, the comparisons below would prove nothing.
  QVERIFY(normal != QColor(0x80, 0x80, 0x80));
  h.Main<QCheckBox>("ObjectFile")->click();
  QCOMPARE(hex->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
  // The group is greyed by colour alone and can still be used.
  QVERIFY(hex->isEnabled());
  h.Main<QCheckBox>("ObjectFile")->click();
  QCOMPARE(hex->palette().color(QPalette::WindowText), normal);
}

void MainWindowTest::processorListOffersTheListedDevices() {
  Harness h;
  h.Make().Start();
  auto* box = h.Main<QComboBox>("Processor");
  QCOMPARE(box->itemText(0), QStringLiteral("Default"));
  // The listed devices in name order; K16E105 is not listed.
  QCOMPARE(box->itemText(1), QStringLiteral("K12101"));
  QCOMPARE(box->itemText(2), QStringLiteral("K12102"));
  QCOMPARE(box->itemText(3), QStringLiteral("K12103"));
  // "Default" at index 0 stands outside the order, so the first pair compared is items 1 and 2.
  // The strict comparison also rules out a name listed twice.
  for (int i = 2; i < box->count(); ++i) QVERIFY(box->itemText(i - 1) < box->itemText(i));
  QCOMPARE(box->findText("K16E105"), -1);
  // findText gives -1 for a name that is not there, and 0 would be "Default", so a real device has
  // to be above 0.
  QVERIFY(box->findText("K14302") > 0);
  QCOMPARE(box->maxVisibleItems(), 9);
}

void MainWindowTest::processorBoxTakesTypedNames_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<bool>("illegal");
  QTest::newRow("lower case selects") << "k14101" << "K14101" << false;
  QTest::newRow("default in any case") << "dEfAuLt" << "Default" << false;
  QTest::newRow("unknown resets") << "K99999" << "Default" << true;
}

void MainWindowTest::processorBoxTakesTypedNames() {
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  QFETCH(bool, illegal);
  Harness h;
  h.Make().Start();
  // Focus events reach a widget only in the active window, and the box checks its text when it
  // loses the focus, so the test waits for activation first.
  QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
  auto* box = h.Main<QComboBox>("Processor");
  box->setFocus();
  // Selects the present text so that the typed name replaces it instead of being added to it.
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), typed);
  h.Main<QLineEdit>("ExtraOptions")->setFocus();  // the box loses the focus
  QCOMPARE(box->currentText(), shown);
  // An editable combo box can show a text that is not its current item, so the index is checked as
  // well.
  QCOMPARE(box->itemText(box->currentIndex()), shown);
  QCOMPARE(h.boxes.errors,
           illegal ? QStringList{"Illegal processor.  Select a processor from the list."} : QStringList{});
}

void MainWindowTest::assembleWithAnUnknownTypedProcessorStops() {
  Harness h;
  h.StartWithSource(h.dir.Write("ok.asm", kGoodSource), "Processor=K99\r\n");
  // A name read from the settings is shown as it stands; the check comes with Assemble, which
  // reports it once and puts the box back to "Default".
  QCOMPARE(h.Main<QComboBox>("Processor")->currentText(), QStringLiteral("K99"));
  h.Assemble();  // as Enter does, without the box losing the focus first
  QCOMPARE(h.boxes.errors, QStringList{"Illegal processor.  Select a processor from the list."});
  QCOMPARE(h.Main<QComboBox>("Processor")->currentText(), QStringLiteral("Default"));
  QVERIFY(h.window->isVisible());
  QVERIFY(!h.window->Progress().isVisible());
  QVERIFY(!h.dir.Exists("ok.HEX"));
}

void MainWindowTest::keysOpenTheHelpAndLeave() {
  {
    // F1: the help dialog, at its first page.
    Harness h;
    h.Make().Start();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    bool helpShown = false;
    // Queued before the key press, because F1 opens the dialog modally and keyClick returns only
    // after it is closed. The visibility has to be noted here, while the dialog is still open.
    QTimer::singleShot(0, [&] {
      helpShown = h.window->Help().isVisible();
      h.window->Help().accept();
    });
    QTest::keyClick(h.window.get(), Qt::Key_F1);
    QVERIFY(helpShown);
    QCOMPARE(h.quits, 0);
  }
  // Esc and Ctrl+Q: as Exit, which saves the settings.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Q)}) {
    // A fresh window for each key, since the first one has already quit and saved its file.
    Harness h;
    h.Make().Start();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    QTest::keySequence(h.window.get(), key);
    QCOMPARE(h.quits, 1);
    QCOMPARE(h.exitCode, 0);
    QVERIFY(h.dir.Exists("QUIBEL.INI"));
  }
}

void MainWindowTest::aRelativeSourceIsSavedAbsolute() {
  Harness h;
  h.Make().Start();
  h.Main<QLineEdit>("SourceFile")->setText("src/prog.asm");
  h.Main<QPushButton>("Exit")->click();
  // The name is completed from the directory the test runs in. The file need not exist, as Exit
  // does not open it.
  QVERIFY(h.dir.Read("QUIBEL.INI").contains("SourceFile=" + QDir::currentPath().toUtf8() + "/src/prog.asm\r\n"));
}

void MainWindowTest::aPositionOffTheScreenIsBroughtBack() {
  Harness h;
  // Far above the screen and far to its right, so both directions are corrected at once: the
  // window ends at the nearest edges, its frame's top at the top and its right side at the right.
  h.WriteSettings("[KORAXWIN]\r\nTop=-5000\r\nLeft=90000\r\n");
  h.Make().Start();
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  QVERIFY(room.contains(h.window->frameGeometry()));
  QCOMPARE(h.window->frameGeometry().top(), room.top());
  QCOMPARE(h.window->frameGeometry().right(), room.right());
}

void MainWindowTest::extraOptionsNameTheDebugFilesProcessor() {
  Harness h;
  h.StartWithSource(h.dir.Write("sim.asm", kGoodSource), "ExtraOptions=--cod-processor=SIM14\r\n");
  h.Assemble();
  QCOMPARE(h.Operation(), QStringLiteral("Assembly Successful."));
  // The processor name: a length byte at offset 453 of the debug file, then its characters.
  const QByteArray cod = h.dir.Read("sim.COD");
  // Makes sure the file reaches past the name field, so that a short or missing file fails here
  // and not in the comparison of its bytes.
  QVERIFY(cod.size() > 462);
  // Five characters, hence the length byte 5. The escape \x05 ends before the S because S is no
  // hex digit; a name starting with A to F would be swallowed by it. The source still says K14302,
  // so SIM14 can only come from the option.
  QCOMPARE(cod.mid(453, 6), QByteArray("\x05SIM14"));
}

// Supplies main(), which creates the application object the widgets need and runs the slots. The
// moc file is included after it because the class is declared in this source file and not in a
// header.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
