#pragma once
// Driving record windows through the event loop, as the editor's and the
// lists' suites do: a window opened on a table through the shell's factory,
// keys pressed where the operator's focus is, text typed into the edit box,
// rows found by their label. Only for suites that link the record window.

#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "platform/forms/Application.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kora::test {

// A record window on `table` shown as a child; kept in `opened` so the
// suite can unload it. Null (and a failure) when the factory makes none.
inline editor::RecGrid* OpenRecordWindow(std::vector<FormRef>& opened, const std::string& table) {
    shell::OptionRequest request;
    request.Kind = shell::KindRecGrid;
    request.Origine = table;
    request.tipo = 1;
    request.SetName = table;
    shell::OptionWindow made = shell::CreateOptionWindow(request);
    if (!made.Window) {
        ADD_FAILURE() << "no window for " << table;
        return nullptr;
    }
    made.Window->SetTag(shell::KindRecGrid);
    opened.push_back(made.Window);
    EXPECT_EQ(ShowChild(opened.back(), 1), 0) << LastShownMessage().text;
    forms::DoEvents();
    return dynamic_cast<editor::RecGrid*>(opened.back().get());
}

// The key goes to the edit box while it shows, else to the window.
inline void PressKey(editor::RecGrid& g, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = g.Text1.Visible() ? g.Text1.Widget() : g.Window();
    QTest::keyClick(target, key, mods);
    forms::DoEvents();
}

inline void TypeText(editor::RecGrid& g, const std::string& text) {
    QTest::keyClicks(g.Text1.Widget(), QString::fromLatin1(text.c_str()));
    forms::DoEvents();
}

// The grid row whose label is `label`, -1 when none.
inline int RowOfLabel(editor::RecGrid& g, const std::string& label) {
    for (int r = 0; r < g.Rows().Count(); ++r)
        if (g.Grid1.TextMatrix(r, 0) == label) return r;
    return -1;
}

} // namespace kora::test
