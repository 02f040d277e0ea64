// The station's operator access code answers every hook that asks for it.

#include "app/OperatorAccessCode.h"
#include "catalogue/windows/RecGrid.h"
#include "circulation/engine/RequestLimits.h"
#include "common/IniProfile.h"
#include "shell/Station.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

namespace kora {
namespace {

TEST(OperatorAccessCode, TheRecordWindowsAndTheDeskCheckTheStationsCode) {
    // The profile is shared by the whole process, so the test copies it before pointing it at an
    // INI file in the scratch folder. The last line assigns the copy back.
    const IniProfile saved = AppProfile();
    test::ScratchDir dir;
    InitIni(AppProfile(), dir.file("KORLIBRI.INI"));
    InstallOperatorAccessCode();
    struct Hooked {
        const char* name;
        Hook<bool(const std::string&)>& hook;
    } hooks[] = {{"record window", editor::AccessCodeHook()}, {"desk", OperatorCodeHook()}};
    struct Case {
        const char* configured; // "" none
        const char* typed;
        bool accepted;
    } cases[] = {
        {"", "", false},         {"", "1234", false}, {"1234", "1234", true},
        {"1234", "4321", false}, {"1234", "", false},
    };
    // The hooks are installed once while the setting changes with each case, so they must answer
    // from the current profile. With no code configured, even an empty entry is refused.
    for (const Case& c : cases) {
        // A configured code is stored through AccessCodeSetting, while the typed one reaches the
        // hook as plain text.
        WriteIni("PARMS", "ACCESSCODE",
                 vb::Variant(std::string(*c.configured ? shell::AccessCodeSetting(c.configured)
                                                       : std::string())),
                 AppProfile());
        for (const Hooked& h : hooks)
            EXPECT_EQ(h.hook(c.typed), c.accepted)
                << h.name << ": configured '" << c.configured << "', typed '" << c.typed << "'";
    }
    editor::AccessCodeHook().Reset();
    OperatorCodeHook().Reset();
    AppProfile() = saved;
}

} // namespace
} // namespace kora
