// The modal error and warning boxes of the desktop program. Tests put a recorder in their
// place, since a modal box would wait for a click.
#pragma once

#include <QString>

class QWidget;

namespace korax::gui {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A modal box with an error icon and an OK button; the mouse cursor is reset first.
  virtual void Error(QWidget* parent, const QString& text);
  // The same with a warning icon.
  virtual void Warning(QWidget* parent, const QString& text);
};

}  // namespace korax::gui
