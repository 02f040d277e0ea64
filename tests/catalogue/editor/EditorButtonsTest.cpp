/*
 * Checks the rules that turn a record window's state into its enabled buttons, menus, captions and
 * status text. Each test fills a plain EditorState, passes it to EnabledButtons and compares the
 * returned value, so no window or database is involved. The tables change a few inputs per row
 * against a permissive one, which shows which input switches a button off. Captions and status are
 * compared as the exact Italian text, mnemonic ampersand included.
 */
#include "catalogue/editor/EditorButtons.h"

#include <gtest/gtest.h>

namespace kora::editor {
namespace {

TEST(EditorButtons, BrowsingAnEmptySetOffersOnlyNew) {
    EditorState s;
    s.Empty = true;
    EditorButtons b = EnabledButtons(s);
    EXPECT_TRUE(b.New);
    // The flags are joined with "or", so a single enabled button fails the line. New is tested
    // apart, as the one action that makes sense without a current record.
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
    // NoEmpty depends on the record count: with one record Delete is off, with two it is on again.
    // The last row sets all four restrictions on a single record, and the override still gives
    // back New, Edit and Delete.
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
    // In acquisitions the status decides: "7" blocks Edit, while "6" enables Verify and gives it
    // the cataloguing caption.
    EXPECT_FALSE(EnabledButtons(s).Edit);
    s.AcquiStatus = "6";
    EditorButtons b = EnabledButtons(s);
    EXPECT_EQ(b.VerifyCaption, "Catal&oga");
    EXPECT_TRUE(b.Verify);
    // A fresh state drops the acquisition flags, so the two Next checks differ only in Mode: 5
    // blocks moving on, 7 allows it.
    s = EditorState{};
    s.RecordCount = 2;
    s.Mode = 5;
    EXPECT_FALSE(EnabledButtons(s).Next);
    s.Mode = 7;
    EXPECT_TRUE(EnabledButtons(s).Next);
}

TEST(EditorButtons, TheLoadersAndTheMergeRun) {
    struct Case {
        int mode;
        bool unattended, merging, loans, mainTable, verifyFields;
        bool file, load, merge;
    } cases[] = {
        {0, false, false, false, true, true, true, true, true},
        {0, false, false, false, false, false, true, false, false},
        {3, false, false, false, true, true, true, false, false},
        {0, true, false, false, true, true, false, true, true},
        {0, false, true, false, true, true, false, true, true},
        {0, false, false, true, true, true, false, true, true},
    };
    // The first row has everything on. Without a main table and verify fields, load and merge go
    // off but the file menu stays, and mode 3 does the same. Unattended, merging and loans each
    // switch off the file menu alone.
    for (const Case& c : cases) {
        EditorState s;
        s.RecordCount = 3;
        s.Mode = c.mode;
        s.Unattended = c.unattended;
        s.Merging = c.merging;
        s.LoansOn = c.loans;
        s.MainTable = c.mainTable;
        s.HasVerifyFields = c.verifyFields;
        const EditorButtons b = EnabledButtons(s);
        EXPECT_EQ(b.MnuFile, c.file) << c.mode << c.unattended << c.merging << c.loans;
        EXPECT_EQ(b.MnuLoad, c.load) << c.mode << c.mainTable;
        EXPECT_EQ(b.MnuMerge, c.merge) << c.mode << c.verifyFields;
    }
}

} // namespace
} // namespace kora::editor
