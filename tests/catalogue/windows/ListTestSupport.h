#pragma once
// Screenshots of the list windows for people to look at.

#include "platform/forms/Application.h"

#include <QWidget>
#include <filesystem>
#include <string>

namespace kora::lists::test {

inline void Screenshot(QWidget* widget, const std::string& name) {
    forms::DoEvents();
    const std::string folder = std::string(KORA_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(folder);
    widget->grab().save(QString::fromStdString(folder + "/" + name + ".png"));
}

} // namespace kora::lists::test
