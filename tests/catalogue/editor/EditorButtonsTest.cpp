#include "catalogue/editor/EditorButtons.h"

#include <gtest/gtest.h>

namespace kora::editor {
namespace {

TEST(EditorButtons, BrowsingAnEmptySetOffersOnlyNew) {
    EditorState s;
    s.Empty = true;
    EditorButtons b = EnabledButtons(s);
    EXPECT_TRUE(b.New);
    EXPECT_FALSE(b.Edit || b.Delete || b.Seek || b.MnuCopy || b.MnuFind || b.Next || b.First);
    s.NoInser = true;
    EXPECT_FALSE(EnabledButtons(s).New);
}

TEST(EditorButtons, EditingOffersSaveAndCancelOnly) {
    EditorState s;
    s.RecordCount = 5;
    s.Editing = true;
    EditorButtons b = EnabledButtons(s);
    EXPECT_TRUE(b.Update);
    EXPECT_EQ(b.CloseCaption, "Ann&ulla");
    EXPECT_EQ(b.Status, "Modifica record");
    EXPECT_FALSE(b.New || b.Edit || b.Delete || b.Seek || b.Next || b.List);
    s.Editing = false;
    s.Adding = true;
    EXPECT_EQ(EnabledButtons(s).Status, "Aggiungi record");
}

TEST(EditorButtons, RestrictionsAndTheirOverride) {
    struct Case {
        bool noEmpty, noDelete, noEditable, noInser, override;
        long count;
        bool newOn, editOn, deleteOn;
    } cases[] = {
        {false, false, false, false, false, 3, true, true, true},
        {true, false, false, false, false, 1, true, true, false}, // the last record stays
        {true, false, false, false, false, 2, true, true, true},
        {false, true, false, false, false, 3, true, true, false},
        {false, false, true, false, false, 3, true, false, true},
        {false, false, false, true, false, 3, false, true, false},
        {true, true, true, true, true, 1, true, true, true},
    };
    for (const Case& c : cases) {
        EditorState s;
        s.RecordCount = c.count;
        s.NoEmpty = c.noEmpty;
        s.NoDelete = c.noDelete;
        s.NoEditable = c.noEditable;
        s.NoInser = c.noInser;
        s.RulesOverride = c.override;
        EditorButtons b = EnabledButtons(s);
        EXPECT_EQ(b.New, c.newOn) << c.count << c.noInser;
        EXPECT_EQ(b.Edit, c.editOn) << c.noEditable;
        EXPECT_EQ(b.Delete, c.deleteOn) << c.noEmpty << c.noDelete;
    }
}

TEST(EditorButtons, AcquisitionStatusAndLinkModes) {
    EditorState s;
    s.RecordCount = 2;
    s.Acquisitions = true;
    s.HasVerifyTables = true;
    s.AcquiStatus = "7";
    EXPECT_FALSE(EnabledButtons(s).Edit);
    s.AcquiStatus = "6";
    EditorButtons b = EnabledButtons(s);
    EXPECT_EQ(b.VerifyCaption, "Catal&oga");
    EXPECT_TRUE(b.Verify);
    s = EditorState{};
    s.RecordCount = 2;
    s.Mode = 5;
    EXPECT_FALSE(EnabledButtons(s).Next);
    s.Mode = 7;
    EXPECT_TRUE(EnabledButtons(s).Next);
}

} // namespace
} // namespace kora::editor
