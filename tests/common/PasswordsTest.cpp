#include "common/Passwords.h"
#include "common/Dialogs.h"
#include "common/Hook.h"
#include "common/Neighbours.h"

#include <gtest/gtest.h>

#include <vector>

namespace kora {
namespace {

// The prompts answered in order; every loan message recorded.
class PasswordPrompts : public ::testing::Test {
protected:
    void SetUp() override { ClearNextAnswers(); }
    void TearDown() override { ClearNextAnswers(); }
    void Type(std::initializer_list<const char*> entries) {
        for (const char* e : entries) {
            if (e)
                SetNextInput(mb::IdOk, e);
            else
                SetNextInput(mb::IdCancel, "");
        }
    }
    std::string m_shown;
    ScopedHook<Hook<void()>> m_beep{BeepHook(), [] {}};
    ScopedHook<Hook<int(std::string&, int, const std::string&)>> m_messages{
        LoanMessageHook(), [this](std::string& text, int, const std::string&) {
            m_shown += text + "|";
            text.clear();
            return 1;
        }};
};

TEST_F(PasswordPrompts, AskPasswordCountsAttempts) {
    struct Case {
        std::vector<const char*> typed;
        int attempts;
        bool answer;
        const char* shown;
    } cases[] = {
        {{"ABCD"}, 1, false, ""},
        {{"abcd  "}, 1, false, ""},
        {{"x"}, 1, true, "Password errata|Operazione annullata!|"},
        {{"", "abcd"}, 3, false, "Immettere la password|"},
        {{"x", "y", "z"},
         3,
         true,
         "Password errata|Password errata|Password errata|Operazione annullata!|"},
        {{nullptr}, 3, true, ""},
    };
    for (const Case& c : cases) {
        m_shown.clear();
        ClearNextAnswers();
        for (const char* t : c.typed)
            Type({t});
        EXPECT_EQ(AskPassword(std::string("ABCD"), c.attempts), c.answer);
        EXPECT_EQ(m_shown, c.shown);
    }
}

TEST_F(PasswordPrompts, NewPasswordMustBeGivenTwiceAndNotEmpty) {
    std::string password;
    auto never = [](const std::string&) { return false; };
    Type({"", "uno", "due", "tre", "TRE "});
    EXPECT_FALSE(ChangePassWord(password, false, never, 3));
    EXPECT_EQ(password, "tre");
    EXPECT_EQ(m_shown, "Immettere la password|Password errata|");

    m_shown.clear();
    password.clear();
    Type({"nuova", nullptr});
    EXPECT_TRUE(ChangePassWord(password, false, never, 3));
    EXPECT_EQ(password, "");

    // With a current password it is asked first, and a wrong one stops.
    m_shown.clear();
    Type({"sbagliata"});
    EXPECT_TRUE(ChangePassWord(password, true, never, 1));
    EXPECT_EQ(m_shown, "Password errata|Operazione annullata!|");
}

} // namespace
} // namespace kora
