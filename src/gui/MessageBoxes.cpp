// Modal message boxes.
#include "gui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include "desktop/MainWindowLogic.h"

namespace korax::gui {

namespace {

// Shows both kinds of box, which differ only in their icon: it first takes off every override
// cursor, because RunAssembly sets a busy one that would otherwise cover the box, then waits in
// exec() until the user answers.
void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  QMessageBox box(icon, QString::fromUtf8(desktop::kApplicationTitle.data(),
                                          static_cast<qsizetype>(desktop::kApplicationTitle.size())),
                  text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

void MessageBoxes::Error(QWidget* parent, const QString& text) { ShowBox(parent, QMessageBox::Critical, text); }

void MessageBoxes::Warning(QWidget* parent, const QString& text) { ShowBox(parent, QMessageBox::Warning, text); }

}  // namespace korax::gui
