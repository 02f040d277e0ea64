#include "common/Dialogs.h"

#include <gtest/gtest.h>

namespace {

using namespace kora;

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearNextAnswers();
        SetDialogBackend(nullptr);
    }
    void TearDown() override {
        ClearNextAnswers();
        SetDialogBackend(nullptr);
    }
};

TEST_F(DialogsTest, DefaultBackendAnswersTheDefaultButton) {
    struct Case {
        int flags;
        int answer;
    } cases[] = {{0, 1},   {1, 1},   {16, 1},  {36, 6}, {292, 7}, {20, 6},  {35, 6}, {291, 7},
                 {308, 7}, {2, 3},   {514, 5}, {5, 4},  {261, 2}, {6, 0},   {15, 0}, {516, 6}};
    for (const auto& c : cases) EXPECT_EQ(ShowMessage("?", c.flags), c.answer) << c.flags;
}

TEST_F(DialogsTest, NextAnswersAreUsedOnceInOrderWithAnyBackend) {
    struct CountingBackend : DefaultDialogBackend {
        int ShowMessage(const std::string& text, int flags, const std::optional<std::string>& title) override {
            ++shown;
            return DefaultDialogBackend::ShowMessage(text, flags, title);
        }
        int shown = 0;
    } backend;
    SetDialogBackend(&backend);
    SetNextAnswer(mb::IdNo);
    SetNextAnswer(mb::IdCancel);
    EXPECT_EQ(ShowMessage("Confermi uscita dal programma?", 292, std::string("Kora")), 7);
    EXPECT_EQ(LastShownMessage().text, "Confermi uscita dal programma?");
    EXPECT_EQ(LastShownMessage().flags, 292);
    EXPECT_EQ(LastShownMessage().title, "Kora");
    EXPECT_EQ(ShowMessage("b", 3), 2);
    EXPECT_EQ(backend.shown, 0);
    EXPECT_EQ(ShowMessage("c", 4), 6);
    EXPECT_EQ(backend.shown, 1);
}

TEST_F(DialogsTest, InputAndFileAnswers) {
    std::string result = "x";
    EXPECT_EQ(InputText("Nome", "Titolo", "PREDEFINITO", 0, result), 1);
    EXPECT_EQ(result, "PREDEFINITO");
    EXPECT_EQ(InputText("Codice", "Titolo", "123456789", 8, result), 1);
    EXPECT_EQ(result, "12345678");
    SetNextInput(1, "ROSSI");
    SetNextInput(2, "ignorato");
    EXPECT_EQ(InputText("Utente", "Login", "", 8, result), 1);
    EXPECT_EQ(result, "ROSSI");
    EXPECT_EQ(InputText("Utente", "Login", "", 8, result), 2);
    EXPECT_EQ(result, "") << "Cancel gives an empty result";

    EXPECT_EQ(GetFileName(std::string("File di scarico (*.prn)|*.PRN")), "") << "no operator: cancelled";
    SetNextFileName("/tmp/STAMPA.PRN");
    EXPECT_EQ(GetFileName(std::string("File di scarico (*.prn)|*.PRN"), 2), "/tmp/STAMPA.PRN");
}

TEST_F(DialogsTest, PointerAndWaitMessageWithoutWindows) {
    EXPECT_EQ(MousePointer(), PointerDefault);
    EXPECT_EQ(BeginWait(), PointerDefault);
    EXPECT_EQ(BeginWait(), PointerHourglass);
    EndWait(PointerHourglass);
    EXPECT_EQ(MousePointer(), PointerHourglass);
    ShowWaitMessage(std::string("Attendere prego..."));
    EXPECT_TRUE(WaitForm());
    EXPECT_EQ(WaitCaption().value_or(""), "Attendere prego...");
    EndWait();
    EXPECT_EQ(MousePointer(), PointerDefault);
    EXPECT_FALSE(WaitForm());
    EXPECT_FALSE(WaitCaption().has_value());
    Wait("Stampa lettera in corso...");
    EXPECT_TRUE(WaitForm());
    Wait();
    EXPECT_FALSE(WaitForm());
}

} // namespace
