// The table structure viewer on the offscreen platform, over a table
// definition built in memory and shown without an owner window.
#include "catalogue/windows/TblStruct.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "platform/dao/Field.h"
#include "platform/dao/TableDef.h"
#include "platform/forms/Application.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace kora::lists {
namespace {

// Shows the viewer over a seven-field table definition held in memory and reads its controls after
// real mouse clicks. SetUp hands the definition to the window before showing it, because the
// window fills itself from there. No owner is set, so the record buttons have nothing to move and
// the stamps have no source. One test replaces the window with another that has no definition, to
// reach the error path.
class TblStructWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Prepared answers and the error state outlive a single test, so both are reset before the
        // window can use them.
        ClearNextAnswers();
        ErrClear(true);
        tdf = dao::TableDef::Create("PROVA");
        // Returns the field after appending it, so attributes set later still reach the table's
        // own field. Size 0 stands for a type that is given no size here.
        auto add = [&](const char* name, int type, int size = 0) {
            dao::FieldPtr f = tdf->CreateField(name, type, size);
            tdf->Fields().Append(f);
            return f;
        };
        // The order of these calls is the ordinal position the tests expect, from FLAG at 0 to
        // NOTE at 6.
        add("FLAG", dao::dbBoolean);
        dao::FieldPtr code = add("CODICE", dao::dbLong);
        // Both bits are given together, since the viewer is expected to tick fixed and automatic
        // increment for this field.
        code->SetAttributes(dao::dbFixedField | dao::dbAutoIncrField);
        add("DATA", dao::dbDate);
        dao::FieldPtr title = add("TITOLO", dao::dbText, 80);
        // Only this field gets these properties. NOTE keeps the defaults, which lets a test see
        // the controls change between the two.
        title->SetRequired(true);
        title->SetAllowZeroLength(true);
        title->SetValidationRule("Len([TITOLO]) > 1");
        title->SetValidationText("Titolo troppo corto");
        // The inner quotes belong to the default value expression and must appear in the viewer as
        // well.
        title->SetDefaultValue("\"Senza titolo\"");
        add("IMPRONTA", dao::dbBinary, 16);
        add("FOTO", dao::dbLongBinary);
        add("NOTE", dao::dbMemo);
        window = std::make_unique<TblStruct>();
        window->Tdf = tdf;
        window->Show();
        forms::DoEvents();
    }
    void TearDown() override {
        // Some tests close the window themselves, so it is unloaded only if it is still loaded.
        if (window && window->IsLoaded()) window->ForceUnload();
        window.reset();
        ClearNextAnswers();
    }
    // Finds the row by name and clicks its centre. The rectangle is in viewport coordinates, which
    // is why the click goes to the viewport and not to the list widget. An unknown name is
    // reported as a failure; otherwise the checks that follow would read the field shown before.
    void ClickField(const std::string& name) {
        for (int i = 0; i < window->lstFields.ListCount(); ++i) {
            if (window->lstFields.List(i) != name) continue;
            QListWidget* list = window->lstFields.ListWidget();
            const QRect r = list->visualItemRect(list->item(i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
            forms::DoEvents();
            return;
        }
        ADD_FAILURE() << "no field " << name;
    }

    dao::TableDefPtr tdf;
    std::unique_ptr<TblStruct> window;
};

TEST_F(TblStructWindow, ListsTheFieldsInTableOrderAndShowsTheFirst) {
    EXPECT_EQ(window->Caption(), "Struttura della tabella");
    EXPECT_EQ(window->TblName.Text(), "PROVA");
    // Asserted, because row 6 is read below.
    ASSERT_EQ(window->lstFields.ListCount(), 7);
    EXPECT_EQ(window->lstFields.List(0), "FLAG");
    EXPECT_EQ(window->lstFields.List(6), "NOTE");
    // The first field is selected on opening, without a click.
    EXPECT_EQ(window->lstFields.ListIndex(), 0);
    EXPECT_EQ(window->txtFieldName.Text(), "FLAG");
    EXPECT_EQ(window->cboFieldType.Text(), "Boolean");
    // Nothing can be edited; only the field list and the buttons answer.
    for (forms::Control* c : std::initializer_list<forms::Control*>{
             &window->cboFieldType, &window->txtFieldSize, &window->txtCollatingOrder,
             &window->chkFixedField, &window->chkVariable, &window->chkAutoInc,
             &window->chkAllowZeroLen, &window->txtOrdinalPos, &window->chkRequired,
             &window->txtValidationText, &window->txtValidationRule, &window->txtDefaultValue,
             &window->TxtDateCreation, &window->TxtIdCreator, &window->TxtDateLastUpdate,
             &window->TxtIDLastUpdate})
        EXPECT_FALSE(c->Enabled()) << c->Name();
    // The two name boxes are tested for being locked, while the controls above are tested for
    // being disabled.
    EXPECT_TRUE(window->TblName.Locked());
    EXPECT_TRUE(window->txtFieldName.Locked());
    EXPECT_TRUE(window->lstFields.Enabled());
}

TEST_F(TblStructWindow, AClickedFieldShowsItsTypeAndAttributes) {
    // Index is the row in the type list. Both binary types share row 9 and the name Binary, and
    // differ only in size. Fixed and variable exclude each other, with Text and Memo the variable
    // ones. Boolean, Long and Date were created without a size, yet must show 1, 4 and 8.
    const struct {
        const char* field;
        const char* type;
        int index;
        int fixed, variable, autoIncrement;
        const char* size;
    } cases[] = {
        {"FLAG", "Boolean", 0, 1, 0, 0, "1"},     {"CODICE", "Long", 3, 1, 0, 1, "4"},
        {"DATA", "Date/Time", 7, 1, 0, 0, "8"},   {"TITOLO", "Text", 8, 0, 1, 0, "80"},
        {"IMPRONTA", "Binary", 9, 1, 0, 0, "16"}, {"FOTO", "Binary", 9, 1, 0, 0, "0"},
        {"NOTE", "Memo", 10, 0, 1, 0, "0"},
    };
    // Counts along with the cases, which therefore have to stay in table order: TITOLO is the
    // fourth case and expects position 3.
    int position = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ClickField(c.field);
        EXPECT_EQ(window->txtFieldName.Text(), c.field);
        EXPECT_EQ(window->cboFieldType.ListIndex(), c.index);
        EXPECT_EQ(window->cboFieldType.Text(), c.type);
        EXPECT_EQ(window->chkFixedField.Value(), c.fixed);
        EXPECT_EQ(window->chkVariable.Value(), c.variable);
        EXPECT_EQ(window->chkAutoInc.Value(), c.autoIncrement);
        EXPECT_EQ(window->txtFieldSize.Text(), c.size);
        EXPECT_EQ(window->txtOrdinalPos.Text(), std::to_string(position++));
        // The same value is expected for every field, text or not.
        EXPECT_EQ(window->txtCollatingOrder.Text(), "1033");
    }
    // The properties of a text field.
    ClickField("TITOLO");
    EXPECT_EQ(window->chkRequired.Value(), 1);
    EXPECT_EQ(window->chkAllowZeroLen.Value(), 1);
    EXPECT_EQ(window->txtValidationRule.Text(), "Len([TITOLO]) > 1");
    EXPECT_EQ(window->txtValidationText.Text(), "Titolo troppo corto");
    EXPECT_EQ(window->txtDefaultValue.Text(), "\"Senza titolo\"");
    // Clicked straight after TITOLO, so a control that was not refreshed would still show that
    // field's rule, default or ticks.
    ClickField("NOTE");
    EXPECT_EQ(window->chkRequired.Value(), 0);
    EXPECT_EQ(window->chkAllowZeroLen.Value(), 0);
    EXPECT_EQ(window->txtValidationRule.Text(), "");
    EXPECT_EQ(window->txtDefaultValue.Text(), "");
}

TEST_F(TblStructWindow, TheTypeListCannotChangeTheShownType) {
    ClickField("CODICE");
    // Changes the Qt combo box directly, past the wrapper. Row 8 is Text, and the viewer must
    // return to row 3, Long.
    window->cboFieldType.Combo()->setCurrentIndex(8);
    forms::DoEvents();
    EXPECT_EQ(window->cboFieldType.ListIndex(), 3);
    EXPECT_EQ(window->cboFieldType.Text(), "Long");
    // The same attempt through the wrapper's own setter, with row 10, Memo.
    window->cboFieldType.SetListIndex(10);
    EXPECT_EQ(window->cboFieldType.Text(), "Long");
    // The field itself is untouched.
    EXPECT_EQ(tdf->Fields("CODICE")->Type(), dao::dbLong);
}

TEST_F(TblStructWindow, WithoutAnOwnerTheButtonsDoNothingAndTheStampsStayEmpty) {
    // DATA is neither first nor last, so a button that moved the field selection in either
    // direction would be noticed.
    ClickField("DATA");
    // Kept for comparison at the end: an unchanged text shows that the buttons raised no new
    // message.
    const std::string before = LastShownMessage().text;
    for (forms::CommandButton* b :
         {&window->cmdFirst, &window->cmdPrevious, &window->cmdNext, &window->cmdLast}) {
        QTest::mouseClick(b->Widget(), Qt::LeftButton);
        forms::DoEvents();
    }
    EXPECT_TRUE(window->IsLoaded());
    EXPECT_EQ(window->txtFieldName.Text(), "DATA");
    EXPECT_EQ(window->LblUnk.Caption(), "");
    for (forms::TextBox* t : {&window->TxtDateCreation, &window->TxtIdCreator,
                              &window->TxtDateLastUpdate, &window->TxtIDLastUpdate})
        EXPECT_EQ(t->Text(), "") << t->Name();
    EXPECT_EQ(LastShownMessage().text, before);
    QTest::mouseClick(window->cmdClose.Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_FALSE(window->IsLoaded());
    // Closing also drops the window's reference to the definition, while the fixture keeps its
    // own.
    EXPECT_FALSE(window->Tdf);
}

TEST_F(TblStructWindow, WithoutATableItReportsAndClosesAtItsActivation) {
    // The window from SetUp already has a definition, so it is replaced by a new one whose Tdf
    // stays unset.
    window->ForceUnload();
    window = std::make_unique<TblStruct>();
    // The answer for the report's message box has to be ready before the window is shown.
    SetNextAnswer(mb::IdOk);
    window->Show();
    forms::DoEvents();
    // The activation handler is called directly, so the test does not depend on the offscreen
    // platform activating the window.
    window->Form_Activate();
    forms::DoEvents();
    EXPECT_FALSE(window->IsLoaded());
    EXPECT_NE(LastShownMessage().text, "");
}

} // namespace
} // namespace kora::lists
