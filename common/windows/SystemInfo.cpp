#include "common/windows/SystemInfo.h"

#include "platform/forms/Application.h"
#include "platform/forms/MdiForm.h"

#include <QMenuBar>
#include <cstdlib>
#include <sys/utsname.h>

namespace kora {

std::int16_t ScreenPixelsX() { return static_cast<std::int16_t>(forms::Screen::PixelWidth()); }

void OsVersion(int* major, int* minor, int* build, bool* isNT, std::string* servicePack) {
    utsname info{};
    int ma = 0, mi = 0, bu = 0;
    if (uname(&info) == 0) {
        char* end = nullptr;
        ma = static_cast<int>(std::strtol(info.release, &end, 10));
        if (end && *end == '.') mi = static_cast<int>(std::strtol(end + 1, &end, 10));
        if (end && *end == '.') bu = static_cast<int>(std::strtol(end + 1, &end, 10));
    }
    if (major) *major = ma;
    if (minor) *minor = mi;
    if (build) *build = bu;
    if (isNT) *isNT = true;
    if (servicePack) servicePack->clear();
}

bool IsWindowsNT() {
    bool nt = false;
    OsVersion(nullptr, nullptr, nullptr, &nt, nullptr);
    return nt;
}

void RedrawMenuBar(forms::Form& form) {
    forms::Form* target = form.MdiChild() && forms::MdiForm::Instance() ? forms::MdiForm::Instance() : &form;
    target->MenuBar()->update();
}

int FrameHeight(int borderStyle) {
    switch (borderStyle) {
    case 1:
        return 1;
    case 2:
        return 4;
    case 3:
        return 3;
    default:
        return 0;
    }
}

int FrameWidth(int borderStyle) { return FrameHeight(borderStyle); }

} // namespace kora
