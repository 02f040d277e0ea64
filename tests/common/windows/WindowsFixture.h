#pragma once
// A fixture for the common windows: the windowed dialogs installed, a main
// window of the test's own, a known screen size, and everything put back.

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/windows/MainWindow.h"
#include "common/windows/WaitWindow.h"
#include "common/windows/WindowedDialogs.h"
#include "platform/forms/Forms.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace kora::test {

// The main window stand-in: measuring label, status panel and active child.
class TestMain : public forms::Form, public MainWindowHost {
public:
    TestMain() : forms::Form("TestMain") {
        Move(0, 0, 9000, 6000);
        Measure.SetVisible(false);
        Measure.SetAutoSize(true);
        Status.Move(0, 5000, 8000, 300);
    }
    forms::Label* LabelFont() override { return &Measure; }
    forms::Label* StatusLab() override { return &Status; }
    forms::Form* ActiveForm() override { return activeChild; }
    void LinkLabel(const std::string& verb) override {
        verbs.push_back(verb);
        verbTarget = CurrentForm();
    }
    forms::Label Measure{*this, "LabelFont"};
    forms::Label Status{*this, "StatusLab"};
    forms::Form* activeChild = nullptr;
    std::vector<std::string> verbs;
    forms::Form* verbTarget = nullptr;
};

// Counts the error reports (the system's box) without showing them.
class CountingBackend : public WindowedDialogBackend {
public:
    int SystemMessage(const std::string& text, int flags, const std::string& title) override {
        reports.push_back(text);
        (void)flags, (void)title;
        return 1;
    }
    std::vector<std::string> reports;
};

class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DialogBackendHook().Install(ServiceOf<DialogBackend>(backend));
        forms::Screen::SetSizeForTests(640, 480);
        forms::Screen::SetMousePointer(0);
        ClearNextAnswers();
        ErrClear(true);
        EventLock = false;
    }
    void TearDown() override {
        forms::ClearModalHooks();
        SharedWaitObject().reset();
        SetMainWindow(nullptr);
        DialogBackendHook().Reset();
        forms::Screen::SetSizeForTests(0, 0);
        forms::Screen::SetMousePointer(0);
        ErrClear(true);
        EventLock = false;
        QApplication::processEvents();
    }
    // Runs the action once the next modal window shows, after its events ran.
    static void WhenModal(std::function<void(forms::Form&)> action) {
        forms::QueueModalAction([action](forms::Form& f) {
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            action(f);
        });
    }
    CountingBackend backend;
};

} // namespace kora::test
