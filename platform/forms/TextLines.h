#pragma once
// Line ends between the runtime's texts (CR LF) and Qt's (LF).

#include <QString>
#include <string>

namespace forms {

QString ToQtLines(const std::string& text);
std::string FromQtLines(const QString& text);

} // namespace forms
