// Calls up to later layers: the default until a layer installs its own,
// Reset and scoped installs putting back what was there.

#include "common/Hook.h"
#include "common/Dialogs.h"
#include "common/Neighbours.h"

#include <gtest/gtest.h>

#include <string>

namespace kora {
namespace {

// An installed function takes precedence over the default, and Reset uncovers the default again: 2
// gives 20, then 3.
TEST(HookTest, DefaultUntilInstalledAndAfterReset) {
    Hook<int(int)> withDefault([](int x) { return x + 1; });
    Hook<int(int)> bare;
    EXPECT_EQ(withDefault(1), 2);
    EXPECT_EQ(bare(1), 0) << "without a default: a value-initialised result";
    withDefault.Install([](int x) { return x * 10; });
    EXPECT_TRUE(withDefault.IsInstalled());
    EXPECT_EQ(withDefault(2), 20);
    withDefault.Reset();
    EXPECT_EQ(withDefault(2), 3);
    // Installing an empty function counts as having none installed.
    withDefault.Install(nullptr);
    EXPECT_FALSE(withDefault.IsInstalled());
}

TEST(HookTest, ScopedInstallsNestAndRestore) {
    Hook<std::string()> hook([] { return std::string("default"); });
    // A function is installed first so that the final check can tell restoring the previous one,
    // "shell", from falling back to "default".
    hook.Install([] { return std::string("shell"); });
    {
        ScopedHook outer(hook, [] { return std::string("test"); });
        EXPECT_EQ(hook(), "test");
        {
            // Scoped installs must end in reverse order, as nested blocks guarantee, since each
            // puts back what it found.
            ScopedHook inner(hook, [] { return std::string("inner"); });
            EXPECT_EQ(hook(), "inner");
        }
        EXPECT_EQ(hook(), "test");
    }
    EXPECT_EQ(hook(), "shell");
}

TEST(HookTest, ServiceHookAnswersTheInstalledObject) {
    // The backend is declared outside the scoped install because the hook answers this very
    // object, which must outlive it.
    struct Counting : DefaultDialogBackend {
        int ShowMessage(const std::string&, int, const std::optional<std::string>&) override {
            ++shown;
            return mb::IdNo;
        }
        int shown = 0;
    } backend;
    EXPECT_NE(&CurrentDialogBackend(), &backend);
    {
        ScopedHook scoped(DialogBackendHook(), ServiceOf<DialogBackend>(backend));
        EXPECT_EQ(kora::ShowMessage("Continuare?", mb::YesNo), mb::IdNo);
        EXPECT_EQ(backend.shown, 1);
    }
    EXPECT_NE(&CurrentDialogBackend(), &backend) << "the default backend is back";
}

TEST(HookTest, LoanMessageGoesToTheInstalledEngine) {
    std::string seen;
    // The text is passed by reference through the hook, so clearing it in the engine empties the
    // caller's string. The answer depends on flags, which shows that 36 arrives unchanged.
    ScopedHook scoped(LoanMessageHook(), [&](std::string& text, int flags, const std::string&) {
        seen = text;
        text.clear();
        return flags == 36 ? mb::IdYes : mb::IdOk;
    });
    std::string text = "Prestito scaduto";
    EXPECT_EQ(ShowLoanMessage(text, 36), mb::IdYes);
    EXPECT_EQ(seen, "Prestito scaduto");
    EXPECT_TRUE(text.empty());
}

} // namespace
} // namespace kora
