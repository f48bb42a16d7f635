// The help dialog (seven tabbed pages of read-only text, OK and About) and the About box.
#pragma once

#include <QDialog>

class QTabWidget;

namespace korax::gui {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  AboutBox();
};

class HelpDialog : public QDialog {
  Q_OBJECT
 public:
  explicit HelpDialog(AboutBox& about);
  // Shows the dialog modally, opened at page (0-based).
  void ShowModal(int page);
  QTabWidget* Pages() const { return pages_; }

 private:
  AboutBox& about_;
  QTabWidget* pages_;
};

}  // namespace korax::gui
