/*
 * Drives the verify dialog with simulated keys and clicks, then checks what it asked of the form
 * that owns it. Each test queues an action before Show(1), because that call returns only once the
 * dialog is closed; the queued code does the typing or the click while the dialog is up. The owner
 * is a stub that records each verb reaching LinkLabel and, on GETVERIFY, reads the field values
 * back out of the dialog.
 */
#include "catalogue/windows/FrmVerify.h"
#include "common/windows/ChildWindow.h"
#include "platform/forms/Application.h"
#include "shell/ShellWindowSupport.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace kora::editor {
namespace {

class Owner : public ChildWindow {
public:
    bool NoResize() const override { return false; }
    void SetNoResize(bool) override {}
    void LinkLabel(const std::string& verb) override {
        verbs.push_back(verb);
        // Values are read during the call, while the dialog still holds them; fields are numbered
        // from 1.
        if (verb == "GETVERIFY" && dialog)
            for (int i = 1; i <= dialog->FieldCount(); ++i)
                values.push_back(dialog->Value(i));
    }
    void DoResize() override {}
    void SetNoEvents(bool) override {}
    void DoActivate() override {}
    int KeyDown() const override { return 0; }
    void SetKeyDown(int) override {}
    FrmVerify* dialog = nullptr;
    std::vector<std::string> verbs, values;
};

TEST(FrmVerify, FullBoxesMoveOnAndTheLastConfirms) {
    FrmVerify dialog;
    Owner owner;
    owner.dialog = &dialog;
    dialog.FatherForm = &owner;
    // The number is the length at which a box counts as full: 3 here, 2 for the next.
    dialog.AddField("Inventario", 3, "");
    dialog.AddField("Codice", 2, "");
    bool okAfterClearing = true;
    forms::QueueModalAction([&](forms::Form&) {
        QTest::keyClicks(dialog.Text1(1).Widget(), "ab");
        forms::DoEvents();
        test::SaveScreenshot(dialog.Window(), "editor-insert-verification");
        EXPECT_TRUE(dialog.CmdOk.Enabled());
        dialog.Text1(1).SetText("");
        okAfterClearing = dialog.CmdOk.Enabled();
        QTest::keyClicks(dialog.Text1(1).Widget(), "abc");
        forms::DoEvents();
        // Up in the first box stays there.
        QTest::keyClicks(dialog.Text1(2).Widget(), "x");
        QTest::keyClick(dialog.Text1(2).Widget(), Qt::Key_Up);
        forms::DoEvents();
        QTest::keyClick(dialog.Text1(1).Widget(), Qt::Key_Down);
        // The y brings the last box to its two characters, which confirms the dialog without a
        // click on OK.
        QTest::keyClicks(dialog.Text1(2).Widget(), "y");
        forms::DoEvents();
    });
    dialog.Show(1);
    EXPECT_FALSE(okAfterClearing);
    EXPECT_EQ(dialog.Result, -1);
    ASSERT_EQ(owner.verbs, std::vector<std::string>{"GETVERIFY"});
    EXPECT_EQ(owner.values, (std::vector<std::string>{"abc", "xy"}));
}

TEST(FrmVerify, CancelAnswersNothing) {
    FrmVerify dialog;
    Owner owner;
    dialog.FatherForm = &owner;
    dialog.AddField("Inventario", 6, "12");
    forms::QueueModalAction(
        [&](forms::Form&) { QTest::mouseClick(dialog.CmdCancel.Widget(), Qt::LeftButton); });
    dialog.Show(1);
    EXPECT_EQ(dialog.Result, 0);
    EXPECT_TRUE(owner.verbs.empty());
}

} // namespace
} // namespace kora::editor
