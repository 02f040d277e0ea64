#pragma once
// Driving the procedure dialogs offscreen: clicks on their buttons, lines
// and tabs, keys into their boxes, and a picture of each in
// build/screenshots.

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "exchange/windows/ProcedureDialog.h"

namespace kora::test {

inline void Settle() {
    QCoreApplication::processEvents();
}

inline void Click(forms::Control& control) {
    QTest::mouseClick(control.Widget(), Qt::LeftButton);
    Settle();
}

// A check box toggles where its box is, at its left.
inline void Tick(forms::Control& control) {
    QWidget* w = control.Widget();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    Settle();
}

inline void ClickLine(forms::ListBox& list, int line, Qt::KeyboardModifiers keys = {}) {
    auto* widget = qobject_cast<QListWidget*>(list.Widget());
    ASSERT_TRUE(widget);
    ASSERT_LT(line, widget->count());
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, keys,
                      widget->visualItemRect(widget->item(line)).center());
    Settle();
}

inline int LineOf(forms::ListBox& list, const std::string& text) {
    for (int i = 0; i < list.ListCount(); ++i)
        if (list.List(i) == text) return i;
    return -1;
}

inline void ClickTab(forms::TabControl& tabs, int tab) {
    auto* bar = qobject_cast<QTabBar*>(tabs.Widget());
    ASSERT_TRUE(bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    Settle();
}

// Replaces a box's text as the operator would: select all, then type.
inline void Type(forms::TextBox& box, const std::string& text) {
    QWidget* w = box.Widget();
    if (auto* line = w->findChild<QLineEdit*>()) w = line;
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, QString::fromLatin1(text.c_str()));
    Settle();
}

inline void Open(ProcedureDialog& dialog) {
    dialog.Show();
    Settle();
    // The first activation runs Init; offscreen it may wait for an event.
    dialog.Form_Activate();
    Settle();
}

inline void Screenshot(forms::Form& form, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(KORA_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    form.Window()->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

} // namespace kora::test
