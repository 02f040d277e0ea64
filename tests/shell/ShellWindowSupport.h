#pragma once
// A started program for window tests: a fresh installation with the demo
// catalogue, the main window loaded, shown and past its first activation.

#include "ShellTestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "platform/forms/Application.h"
#include "shell/DemoCatalogue.h"
#include "shell/windows/ButtonPictures.h"
#include "shell/windows/MainWindow.h"

#include <QTest>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace kora::test {

inline std::string ScreenshotPath(const std::string& name) {
    std::string folder = std::string(KORA_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

inline void SaveScreenshot(QWidget* widget, const std::string& name) {
    forms::DoEvents();
    widget->grab().save(QString::fromStdString(ScreenshotPath(name)));
}

class StartedProgram {
public:
    // The demo as the first start makes it; with emptyCatalogue without the
    // shipped archive's titles, as the windows' tests start.
    explicit StartedProgram(bool prepare = true, bool emptyCatalogue = true) {
        ClearNextAnswers();
        ErrClear(true);
        kora::shell::SetPicturesFolder(Examples() + "/pictures");
        if (prepare) {
            std::string problem = kora::shell::PrepareDemoCatalogue(install.Home(), Examples());
            EXPECT_EQ(problem, "");
            if (problem.empty() && emptyCatalogue)
                WithoutShippedTitles(install.HomeFile("CATALOGO.MDB"));
        }
    }
    ~StartedProgram() {
        if (main && main->IsLoaded()) main->ForceUnload();
        main.reset();
        ClearNextAnswers();
        ErrClear(true);
        EventLock = false;
    }
    kora::shell::MainWindow& Start() {
        main = std::make_unique<kora::shell::MainWindow>();
        main->Load();
        main->Show();
        main->Window()->resize(800, 600);
        forms::ActivateWindow(main->Window());
        main->Form_Activate();
        forms::DoEvents();
        return *main;
    }
    Installation install;
    std::unique_ptr<kora::shell::MainWindow> main;
};

// The centre of a button of a bar, in the bar's widget.
inline QPoint ButtonCentre(kora::shell::pxToolPan& pan, int index) {
    int w = pan.Orientation == 1 ? pan.ButtonWidth : pan.InnerWidth();
    return QPoint(pan.ButtonLeft(index) + w / 2, pan.ButtonTop(index) + pan.ButtonHeight / 2);
}

inline void ClickButton(forms::PictureBox& pic, kora::shell::pxToolPan& pan, int index) {
    QTest::mouseClick(pic.Widget(), Qt::LeftButton, Qt::NoModifier, ButtonCentre(pan, index));
    forms::DoEvents();
}

// Position in a bar's list of the item of that name, 0 when none.
inline int BarPosition(kora::shell::CommandCollection& bar, const std::string& name) {
    for (int p = 1; p <= bar.Count(); ++p)
        if (bar.Item(vb::Variant(p))->Name == name) return p;
    return 0;
}
inline int BarPositionOfCaption(kora::shell::CommandCollection& bar, const std::string& caption) {
    for (int p = 1; p <= bar.Count(); ++p)
        if (bar.Item(vb::Variant(p))->Caption == caption) return p;
    return 0;
}

inline int BarPositionOfArgument(kora::shell::CommandCollection& bar, const std::string& argument) {
    for (int p = 1; p <= bar.Count(); ++p)
        if (bar.Item(vb::Variant(p))->Argument == argument) return p;
    return 0;
}

} // namespace kora::test
