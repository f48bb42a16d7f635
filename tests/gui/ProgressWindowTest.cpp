// The progress window on its own: what it repaints, its finished state, Help at the FAQ
// page, and closing it during and after a run.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "GuiTestSupport.h"
#include "gui/HelpDialog.h"
#include "gui/ProgressWindow.h"

using namespace korax::gui;
using korax::gui::test::PaintCounter;
using korax::gui::test::RecordingBoxes;

namespace {

// A progress window shown as for a run, with everything it owns.
struct Shown {
  // The window is built from boxes and help, and help from about, so the members must stay in this
  // order; destruction runs backwards and ends the window first.
  RecordingBoxes boxes;
  AboutBox about;
  HelpDialog help{about};
  ProgressWindow window{boxes, help};

  Shown() {
    // The first paints must be over before a test starts counting: the wait covers the exposure,
    // and processEvents then delivers what is still queued.
    window.ShowForRun();
    (void)QTest::qWaitForWindowExposed(&window);
    QCoreApplication::processEvents();
  }
  // The lookup goes by object name and yields null for an unknown name or another widget type, so
  // the strings in the tests must follow the names the window sets.
  template <typename T>
  T* Child(const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
  }
};

}  // namespace

class ProgressWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void sameFileNameOrPercentageDoesNotRepaint();
  void clearEmptiesOperationFileAndNumbers();
  void finishShowsOkAndHelpInsteadOfCancel();
  void helpOpensTheFaqPage();
  void cancelAsksTheRunToStop();
  void closingDuringTheRunCancelsAndKeepsTheWindow();
  void closingAfterTheRunEndsTheProgram();
};

void ProgressWindowTest::sameFileNameOrPercentageDoesNotRepaint() {
  Shown s;
  auto* file = s.Child<QLabel>("CurrentFile");
  auto* bar = s.Child<QProgressBar>("ProgressBar");
  PaintCounter filePaints(file), barPaints(bar);

  // The test runs no event loop between a setter and its count, so the paint must already have
  // happened when SetCurrentFile returns.
  s.window.SetCurrentFile("prog.asm");
  QCOMPARE(file->text(), QStringLiteral("PROG.ASM"));
  QCOMPARE(filePaints.count, 1);
  s.window.SetCurrentFile("PROG.asm");  // the same name, case ignored
  s.window.SetCurrentFile("prog.asm");
  QCOMPARE(filePaints.count, 1);
  s.window.SetCurrentFile("lib.inc");
  QCOMPARE(file->text(), QStringLiteral("LIB.INC"));
  QCOMPARE(filePaints.count, 2);

  s.window.SetProgress(10);
  QCOMPARE(bar->value(), 10);
  QCOMPARE(barPaints.count, 1);
  s.window.SetProgress(10);
  s.window.SetProgress(10);
  QCOMPARE(barPaints.count, 1);
  s.window.SetProgress(11);
  QCOMPARE(bar->value(), 11);
  QCOMPARE(barPaints.count, 2);
}

void ProgressWindowTest::clearEmptiesOperationFileAndNumbers() {
  Shown s;
  s.window.SetOperation("Assembling...");
  s.window.SetCurrentFile("a.asm");
  s.window.SetProgress(40);
  // Six different values tell the labels apart: the fifth must land in NumMessMask and the sixth
  // in NumLines.
  s.window.ShowStatistics(1, 2, 3, 4, 5, 6);
  QCOMPARE(s.Child<QLabel>("NumMessMask")->text(), QStringLiteral("5"));
  QCOMPARE(s.Child<QLabel>("NumLines")->text(), QStringLiteral("6"));
  s.window.Clear();
  for (const char* name : {"CurrentOperation", "CurrentFile", "NumErrors", "NumWarnings", "NumWarnMask", "NumMessages",
                           "NumMessMask", "NumLines"})
    QVERIFY2(s.Child<QLabel>(name)->text().isEmpty(), name);
  QCOMPARE(s.Child<QProgressBar>("ProgressBar")->value(), 0);
}

void ProgressWindowTest::finishShowsOkAndHelpInsteadOfCancel() {
  Shown s;
  QVERIFY(s.Child<QPushButton>("Cancel")->isVisible());
  QVERIFY(!s.Child<QPushButton>("OK")->isVisible());
  QVERIFY(!s.Child<QPushButton>("Help")->isVisible());
  s.window.RunEnded();
  s.window.Finish();
  QVERIFY(!s.Child<QPushButton>("Cancel")->isVisible());
  QVERIFY(s.Child<QPushButton>("OK")->isVisible());
  QVERIFY(s.Child<QPushButton>("Help")->isVisible());
  // Focus needs an active window, which some platforms do not give a test, so the check is waived
  // when there is none.
  QVERIFY(s.Child<QPushButton>("OK")->hasFocus() || !QApplication::activeWindow());
}

void ProgressWindowTest::helpOpensTheFaqPage() {
  Shown s;
  s.window.RunEnded();
  s.window.Finish();
  QString page;
  // The timer must be armed before the click: it fires inside click(), while the help dialog runs
  // its own event loop, and accept() ends that loop so that click() can return.
  QTimer::singleShot(0, [&] {
    page = s.help.Pages()->tabText(s.help.Pages()->currentIndex());
    s.help.accept();
  });
  s.Child<QPushButton>("Help")->click();
  QCOMPARE(page, QStringLiteral("FAQ"));
}

void ProgressWindowTest::cancelAsksTheRunToStop() {
  Shown s;
  // The false result before the click shows that the true one below comes from Cancel.
  QVERIFY(!s.window.PumpMessages());
  s.Child<QPushButton>("Cancel")->click();
  QVERIFY(s.window.Cancelled());
  QVERIFY(s.window.PumpMessages());
}

void ProgressWindowTest::closingDuringTheRunCancelsAndKeepsTheWindow() {
  Shown s;
  QSignalSpy closed(&s.window, &ProgressWindow::Closed);
  // Here close() is only a request: the window refuses it, and PumpMessages reports the stop just
  // as after Cancel.
  s.window.close();
  QVERIFY(s.window.isVisible());
  QVERIFY(s.window.PumpMessages());
  QCOMPARE(closed.count(), 0);
}

void ProgressWindowTest::closingAfterTheRunEndsTheProgram() {
  Shown s;
  QSignalSpy closed(&s.window, &ProgressWindow::Closed);
  s.window.RunEnded();
  s.window.Finish();
  s.Child<QPushButton>("OK")->click();
  // One OK click must give one Closed, not a second one when the window goes away.
  QCOMPARE(closed.count(), 1);
  QVERIFY(!s.window.isVisible());
}

// QTEST_MAIN creates the application object before running the slots; the moc file is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
