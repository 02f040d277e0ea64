#pragma once
// The parts of the record window kept apart from its grid and keys: the
// field checks and their pick lists, the existence check before a new
// record, the verbs other windows send, the links to the father window and
// the record commands (ISBD, print, information).

#include "catalogue/editor/EditorButtons.h"
#include "catalogue/editor/FieldValidation.h"
#include "catalogue/editor/GridShape.h"
#include "catalogue/windows/EditorWindow.h"
#include "common/Hook.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MoreControls.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kora {
class DbObj;
}

namespace kora::editor {

class RecGrid;
class FrmVerify;

// The pick list of a lookup (the record-list subsystem installs it): shown
// over the lookup table's set, it answers later through the dialog result
// code and the window's verb CONTINUEVALIDATE. Answers the shown window,
// empty when none could be shown.
Hook<std::shared_ptr<forms::Form>(RecGrid& window, const std::string& lookupSet,
                                  const PickRequest& request)>&
ValidListHook();
// The check list of the existence check over a set positioned on the key:
// the dialog result code it leaves (3 a record taken, 1 none, 2 cancelled).
Hook<int(RecGrid& window, const std::string& set, const std::string& table, int mode)>&
CheckListHook();
// Loads record n of the comparison archive into the window's mask; false
// when it cannot (the merge subsystem installs it).
Hook<bool(RecGrid& window, int n)>& CompareRecordHook();
// The merge window's mailbox.
Hook<void(const std::string& verb)>& MergeWindowHook();
// The holdings lines (character 255 between them) of the record on which
// set stands, through the first holdings link of its links; the holdings set
// opened stays in holdingsSet for the caller to close. With gest, the loan
// holdings lines of the same records, owned by recordId, go there.
std::string HoldingsLines(DbObj& db, const std::string& formId, const std::string& set,
                          bool showAll, std::string& holdingsSet, std::string* gest = nullptr,
                          const std::string& recordId = {});

// What the ISBD display hands the record card: the description, the
// holdings text, the availability lines of the holdings for the loan
// service (TAB lines joined by CR LF, empty without loans) and the cards of
// the linked records, by kind.
struct RecordCardTexts {
    std::string Isbd, Posse, Gest;
    std::vector<std::string> Children, ChildrenPosse, Linked, SeeAlso;
};
// The record card of the ISBD display (the list windows' card installs
// it); the default shows the texts in a modal card window.
Hook<void(RecGrid& owner, const RecordCardTexts& texts)>& RecordCardHook();
// The main window's mailbox (LOGIN, LOCK).
Hook<void(const std::string& verb)>& MainMailboxHook();

class EditorParts {
public:
    explicit EditorParts(EditorWindow& window);
    ~EditorParts();
    EditorParts(const EditorParts&) = delete;
    EditorParts& operator=(const EditorParts&) = delete;

    FieldValidation& Validation() { return *m_validation; }

    // Verbs other windows send; false for a verb the grid handles itself.
    bool RunVerb(const std::string& text);
    void RestoreOrder(const std::string& entryOrder);
    // Reloads and shows the current record.
    void ShowRecord();
    // The buttons and menus kept here, after the window's own.
    void EnabledButtons(const EditorButtons& buttons);
    std::vector<forms::CommandButton*> Buttons() { return {&CmdVerify, &CmdDelLnk}; }

    // Validation of one row (the keys) and of the record (the save).
    bool CheckRow(bool validation);
    bool CheckRecord();
    void EndSave();
    // After a successful save: the opener of a capture or holdings window is told.
    void AfterSave();

    // The fields of the existence check, from the mask (once per window).
    void InitVerifyFields();
    // Before a new record: -1 when a check was made (answer in the dialog
    // result code), else 0.
    int Verifica(bool skip, const std::string& keyText, bool manual);
    // The opener's values in a new record (mode 1: slices of InsertValue).
    void ApplyInsertValues();
    // Editing in a capture window: its insert fields take the typed value.
    void ApplyInsertRows();
    // The verify entries typed in the check dialog into the new record.
    void ApplyVerifyEntries();
    // Closing from outside: the window opened from this one is asked first.
    bool ChildRefusesClose();
    // Close: the opener told and the window hidden; true when handled.
    bool TellFatherOnClose(bool abandoned);

    void CmdDelLnk_Click();
    void CmdVerify_Click();
    void CmdIsbd_Click();
    void MnuPrint_Click();
    void MnuActiveDb_Click();

    std::vector<VerifyEntry> VerifyEntries;
    std::vector<VerifyEntry> VerifyFields;
    std::string VerifyTables;
    std::string InsertFields, OtherField, OtherValue;
    std::int32_t FatherUnk = 0;
    std::string LastSQL;
    std::shared_ptr<forms::Form> ValidList;
    FrmVerify* VerifyDialog = nullptr;

    forms::CommandButton CmdVerify;
    forms::CommandButton CmdDelLnk;
    forms::Menu MnuInfo;
    forms::Menu MnuActiveDb;
    forms::Menu M_Login;
    forms::Menu M_Lock;

private:
    bool Merge(const std::string& verb, const std::string& argument);
    // The cards of the linked records; false when the display must stop.
    bool LinkedCards(RecordCardTexts& texts);
    void MergeFailed();
    RecGrid* Father() const;
    EditorWindow& m_view;
    RecGrid& m_window;
    std::unique_ptr<ValidationHost> m_host;
    std::unique_ptr<FieldValidation> m_validation;
    bool m_verifyInit = false;
    int m_rowBeforeSave = 0;
};

// A verb and its argument (the text after the first ",").
struct VerbCall {
    std::string Verb, Argument;
};
VerbCall SplitVerb(const std::string& text);

// The values of mode 1: consecutive slices of text, one per field length,
// each trimmed.
std::vector<std::string> SliceByLengths(const std::string& text, const std::vector<int>& lengths);

} // namespace kora::editor
