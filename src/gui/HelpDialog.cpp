// The help dialog and the About box.
#include "gui/HelpDialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/KoraxRun.h"
#include "desktop/HelpText.h"
#include "desktop/MainWindowLogic.h"
#include "gui/Text.h"

namespace korax::gui {

// Builds two modal dialogs whose texts come from the desktop constants and tables; the widgets
// belong to their dialog, so Qt deletes them with it. The About box takes its size after the
// labels and the button are in the layout, and fixes it at no less than 360 pixels wide. The help
// dialog makes one tab per entry of kHelpPages, in table order, which is what gives ShowModal its
// page numbers.
AboutBox::AboutBox() {
  setObjectName("AboutBox");
  setWindowTitle(QStringLiteral("About ") + ToQString(kProductName));
  auto* layout = new QVBoxLayout(this);
  auto* product = new QLabel(ToQString(desktop::kAboutProduct), this);
  product->setObjectName("ProductName");
  QFont big = product->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  product->setFont(big);
  auto* version = new QLabel(ToQString(desktop::kAboutVersionPrefix) + ToQString(VersionText()), this);
  version->setObjectName("Version");
  auto* text = new QLabel(ToQString(desktop::kAboutText), this);
  for (QLabel* l : {product, version, text}) {
    l->setAlignment(Qt::AlignCenter);
    layout->addWidget(l);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

// The AboutBox is borrowed, not owned: it must outlive this dialog, since the About button runs it
// on each click.
HelpDialog::HelpDialog(AboutBox& about) : about_(about) {
  setObjectName("HelpDialog");
  setWindowTitle(ToQString(desktop::MainCaption()));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("Pages");
  for (const desktop::THelpPage& page : desktop::kHelpPages) {
    auto* text = new QPlainTextEdit(ToQString(page.Text), pages_);
    text->setReadOnly(true);
    pages_->addTab(text, ToQString(page.Title));
  }
  layout->addWidget(pages_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName("OK");
  ok->setDefault(true);
  auto* aboutButton = new QPushButton(QStringLiteral("&About"), this);
  aboutButton->setObjectName("About");
  row->addWidget(ok);
  row->addWidget(aboutButton);
  layout->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(aboutButton, &QPushButton::clicked, this, [this] { about_.exec(); });
  resize(560, 400);
}

// The tab is chosen before exec(), which returns only once the dialog is closed. An index without
// a tab is ignored by Qt, so the page shown last stays in front.
void HelpDialog::ShowModal(int page) {
  pages_->setCurrentIndex(page);
  exec();
}

}  // namespace korax::gui
