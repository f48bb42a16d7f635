// Conversions between the assembler's byte strings and Qt's strings. Names and messages
// are taken as UTF-8, as the file system and the terminal take them.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace korax::gui {

inline QString ToQString(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string ToStdString(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace korax::gui
