// Helpers shared by the widget tests: message boxes that record instead of waiting for a
// click, source files in a temporary directory, and a counter of paint events.
#pragma once

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include "gui/MessageBoxes.h"

namespace korax::gui::test {

class RecordingBoxes final : public MessageBoxes {
 public:
  QStringList errors, warnings;
  void Error(QWidget*, const QString& text) override { errors << text; }
  void Warning(QWidget*, const QString& text) override { warnings << text; }
};

// A directory below /tmp (short, so that source paths stay within what a front end may
// pass), removed with its files.
class SourceDir {
 public:
  SourceDir() : dir_(QStringLiteral("/tmp/kxg-XXXXXX")) {}
  bool IsValid() const { return dir_.isValid(); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Writes a file and gives its path.
  QString Write(const QString& name, const QByteArray& content) const {
    QFile f(Path(name));
    if (f.open(QIODevice::WriteOnly)) f.write(content);
    return Path(name);
  }
  QByteArray Read(const QString& name) const {
    QFile f(Path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool Exists(const QString& name) const { return QFile::exists(Path(name)); }

 private:
  QTemporaryDir dir_;
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Records whether a widget was ever shown.
class ShowWatcher final : public QObject {
 public:
  explicit ShowWatcher(QObject* watched) { watched->installEventFilter(this); }
  bool shown = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) shown = true;
    return false;
  }
};

}  // namespace korax::gui::test
