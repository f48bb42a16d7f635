// The progress window.
#include "gui/ProgressWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>

#include "desktop/HelpText.h"
#include "desktop/MainWindowLogic.h"
#include "gui/HelpDialog.h"
#include "gui/MessageBoxes.h"
#include "gui/Text.h"

namespace korax::gui {

namespace {

// Events are dispatched after a statement when this much time has passed since the last
// dispatch: often enough for a smooth window, rarely enough to cost nothing per line.
constexpr qint64 kDispatchIntervalMs = 15;

// The colour has red in its lowest byte, the reverse of the usual RRGGBB order: 0xFF8040 gives red
// 64, green 128 and blue 255.
QString StyleForBar(uint32_t bgr) {
  const unsigned red = bgr & 0xFF, green = (bgr >> 8) & 0xFF, blue = (bgr >> 16) & 0xFF;
  return QStringLiteral(
             "QProgressBar { border: 1px solid #808080; background: white; text-align: center; }"
             "QProgressBar::chunk { background-color: rgb(%1, %2, %3); }")
      .arg(red)
      .arg(green)
      .arg(blue);
}

}  // namespace

// Both references are borrowed and must stay valid while the window is in use. OK and Help start
// hidden; Finish swaps them in for Cancel.
ProgressWindow::ProgressWindow(MessageBoxes& boxes, HelpDialog& help) : boxes_(boxes), help_(help) {
  setObjectName("FormProgress");
  setWindowTitle(ToQString(desktop::ProgressCaption()));  // FormCreate

  auto* layout = new QVBoxLayout(this);
  currentOperation_ = new QLabel(this);
  currentOperation_->setObjectName("CurrentOperation");
  currentFile_ = new QLabel(this);
  currentFile_->setObjectName("CurrentFile");
  for (QLabel* l : {currentOperation_, currentFile_}) {
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(320);
    layout->addWidget(l);
  }
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName("ProgressBar");
  progressBar_->setRange(0, 100);
  layout->addWidget(progressBar_);
  SetBarColour(desktop::kGreen);

  // The statistics: captions right-aligned, the numbers beside them.
  auto* panel = new QGridLayout;
  // The order here is the order of the values in ShowStatistics; the two must change together.
  const char* numberNames[6] = {"NumErrors", "NumWarnings", "NumWarnMask", "NumMessages", "NumMessMask", "NumLines"};
  for (int i = 0; i < 6; ++i) {
    numbers_[i] = new QLabel(this);
    numbers_[i]->setObjectName(numberNames[i]);
    numbers_[i]->setMinimumWidth(70);
  }
  struct Row {
    const char* caption;
    int number;  // index into numbers_, -1 for a caption alone
  };
  // Rows with -1 are headings for the two rows below them. The second "Suppressed:" has number 4,
  // so numbers_[4] lands beside it in grid row 6.
  const Row rows[] = {{"Errors:", 0},     {"Warnings:", -1}, {"Reported:", 1},        {"Suppressed:", 2},
                      {"Messages:", -1},  {"Reported:", 3},  {"Suppressed:", 4},      {"Lines Assembled:", 5}};
  int r = 0;
  for (const Row& row : rows) {
    auto* caption = new QLabel(QString::fromLatin1(row.caption), this);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panel->addWidget(caption, r, 1);
    if (row.number >= 0) panel->addWidget(numbers_[row.number], r, 2);
    ++r;
  }
  panel->setColumnStretch(0, 1);
  panel->setColumnStretch(3, 1);
  panel->setVerticalSpacing(2);
  layout->addLayout(panel);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setObjectName("OK");
  helpButton_ = new QPushButton(QStringLiteral("&Help"), this);
  helpButton_->setObjectName("Help");
  cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel_->setObjectName("Cancel");
  for (QPushButton* b : {ok_, helpButton_, cancel_}) buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons);
  ok_->hide();
  helpButton_->hide();
  connect(ok_, &QPushButton::clicked, this, &QWidget::close);
  connect(helpButton_, &QPushButton::clicked, this, &ProgressWindow::HelpClick);
  connect(cancel_, &QPushButton::clicked, this, &ProgressWindow::CancelClick);

  // Keeps the window at the size its contents ask for, so it adapts when buttons are shown or
  // hidden and cannot be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ProgressWindow::Clear() {
  currentOperation_->clear();
  currentFile_->clear();
  for (QLabel* n : numbers_) n->clear();
  progressBar_->setValue(0);
  sinceDispatch_.invalidate();  // the first statement dispatches
}

// Resets the flags before the window appears, so that a click or close from then on counts as a
// cancel of this run.
void ProgressWindow::ShowForRun() {
  running_ = true;
  cancelled_ = false;
  Clear();
  ok_->hide();
  helpButton_->hide();
  cancel_->show();
  // The size has to be settled before the centering below, which uses it.
  adjustSize();
  show();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  raise();
  activateWindow();
  cancel_->setFocus();
}

// From here on Cancel has no effect and closing the window is accepted.
void ProgressWindow::RunEnded() { running_ = false; }

// QProgressBar::setValue repaints at once when the shown percentage changes.
void ProgressWindow::SetBarValue(int percent) { progressBar_->setValue(percent); }

void ProgressWindow::ShowOutcome(std::string_view text, uint32_t colour) {
  SetOperation(text);
  SetBarColour(colour);
}

void ProgressWindow::ShowErrorBox(std::string_view text) { boxes_.Error(this, ToQString(text)); }

void ProgressWindow::ShowWarningBox(std::string_view text) { boxes_.Warning(this, ToQString(text)); }

// repaint() draws at once; a plain update would wait for the next event dispatch, which may be
// long in coming during a slow step.
void ProgressWindow::SetOperation(std::string_view text) {
  currentOperation_->setText(ToQString(text));
  currentOperation_->repaint();
}

// memory_ decides whether the name needs drawing and supplies the text to show; false skips the
// costly repaint.
void ProgressWindow::SetCurrentFile(std::string_view name) {
  std::string shown;
  if (!memory_.NewFile(name, shown)) return;
  currentFile_->setText(ToQString(shown));
  currentFile_->repaint();
}

// Percentages that memory_ does not report as new are dropped. RunAssembly calls SetBarValue
// directly, so its final 100 is not filtered.
void ProgressWindow::SetProgress(int percent) {
  if (!memory_.NewPercent(percent)) return;
  SetBarValue(percent);
}

void ProgressWindow::SetBarColour(uint32_t colour) {
  barColour_ = colour;
  progressBar_->setStyleSheet(StyleForBar(colour));
  progressBar_->repaint();
}

void ProgressWindow::ShowStatistics(int32_t errors, int32_t warnings, int32_t warningsSuppressed,
                                    int32_t messages, int32_t messagesSuppressed, int32_t lines) {
  const int32_t values[6] = {errors, warnings, warningsSuppressed, messages, messagesSuppressed, lines};
  for (int i = 0; i < 6; ++i) {
    numbers_[i]->setText(QString::number(values[i]));
    numbers_[i]->repaint();
  }
}

// OK takes the default role and the focus, so Enter closes the window.
void ProgressWindow::Finish() {
  cancel_->hide();
  helpButton_->show();
  ok_->show();
  ok_->setDefault(true);
  ok_->setFocus();
}

// Called by the run between statements; the result tells it to stop. With calls at 0, 6, 12 and 20
// ms, events are handled at 0, as the timer is not yet valid, and at 20. A click on Cancel handled
// in this call is already in the value it returns.
bool ProgressWindow::PumpMessages() {
  if (!sinceDispatch_.isValid() || sinceDispatch_.elapsed() >= kDispatchIntervalMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Restarted after the events, so the time spent on them does not count towards the next
    // interval.
    sinceDispatch_.start();
  }
  return cancelled_;
}

void ProgressWindow::Diagnostic(std::string_view path, int line, std::string_view kind, int number,
                                std::string_view text) {
  // For a start from a terminal: the same lines as the command-line program prints.
  std::fprintf(stderr, "%.*s:%d: %.*s[%d]: %.*s\n", static_cast<int>(path.size()), path.data(), line,
               static_cast<int>(kind.size()), kind.data(), number, static_cast<int>(text.size()), text.data());
}

// Only sets a flag; the run ends when it next asks PumpMessages. Once the run is over the click
// does nothing, which matters after a quiet run, where the button stays visible.
void ProgressWindow::CancelClick() {
  if (running_) cancelled_ = true;
}

// Opens the help at the FAQ page, where the main window opens it at the first.
void ProgressWindow::HelpClick() { help_.ShowModal(desktop::kFaqPage); }

void ProgressWindow::closeEvent(QCloseEvent* event) {
  // Closing the window while the assembly runs cancels it; the window stays until the
  // run has stopped and the outcome is shown.
  if (running_) {
    cancelled_ = true;
    event->ignore();
    return;
  }
  event->accept();
  // MainWindow answers this signal by quitting the program.
  emit Closed();
}

// Esc in a dialog calls reject(), which by default hides it without a close event; going through
// close() lets closeEvent cancel the run or emit Closed.
void ProgressWindow::reject() { close(); }

}  // namespace korax::gui
