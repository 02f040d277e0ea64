#pragma once
// Which commands of the record window can act, as a function of its state:
// the window copies the answer onto its buttons and menus, and the keys test
// the same flags.

#include <string>

namespace kora::editor {

struct EditorState {
    int Mode = 0;
    bool Adding = false;
    bool Editing = false;
    bool Empty = false; // the set has no record
    long RecordCount = 0;
    bool Unattended = false;
    bool HasEditableRow = true;
    bool NoInser = false, NoDelete = false, NoEditable = false, NoEmpty = false;
    bool RulesOverride = false;
    bool Acquisitions = false; // table option ACQUISTI
    bool Holdings = false;     // table option ISPOSSE
    bool HasResidual = false;  // the acquisition's budget line has a residual
    std::string AcquiStatus;   // the record's acquisition status
    bool HasLinks = false;
    bool HasAutoLinks = false;
    bool HasPrintTemplate = false;
    bool CopyBufferFilled = false;
    bool CanMerge = false, HasIsbd = false, HasVerifyTables = false;
    bool HasVerifyFields = false;
    bool Merging = false;   // a merge review is under way
    bool LoansOn = false;   // the database enables loans
    bool MainTable = false; // the set is on the database's main table
};

struct EditorButtons {
    bool New = false, Edit = false, Delete = false, Update = false, Seek = false, List = false;
    bool First = false, Previous = false, Next = false, Last = false;
    bool Verify = false, Isbd = false, Show = false, Merge = false;
    bool MnuCopy = false, MnuPaste = false, MnuFind = false, MnuPrint = false;
    bool MnuOrder = false, MnuLink = false, MnuConfig = false;
    // The legacy loaders and the automatic merge.
    bool MnuFile = false, MnuLoad = false, MnuMerge = false;
    bool Residuo = false; // the "Residuo:" menu shows
    std::string CloseCaption;
    std::string VerifyCaption;
    std::string Status; // empty while browsing: the window shows the set's status
};

EditorButtons EnabledButtons(const EditorState& s);

} // namespace kora::editor
