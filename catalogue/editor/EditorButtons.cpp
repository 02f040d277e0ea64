/*
 * Derives all the flags from the state alone, with no memory between calls, so the window has to
 * ask again after each change. Adding or editing leaves the browsing commands off, and the later
 * flags build on the earlier ones, so the order of the steps matters.
 */
#include "catalogue/editor/EditorButtons.h"

namespace kora::editor {

EditorButtons EnabledButtons(const EditorState& s) {
    EditorButtons b;
    const bool editing = s.Adding || s.Editing;
    // In mode 1 editing blocks, while in mode 0 an empty set blocks until a record is being added.
    bool blocked = (s.Mode == 1 && editing) || (s.Mode == 0 && s.Empty && !editing);
    const bool status7 = s.Acquisitions && s.AcquiStatus == "7";
    if (editing) {
        b.Status = s.Adding ? "Aggiungi record" : "Modifica record";
        b.CloseCaption = "Ann&ulla";
        b.Update = true;
        b.MnuCopy = true;
        b.MnuPaste = s.CopyBufferFilled;
    } else {
        b.CloseCaption = "&Chiudi";
        b.New = s.Mode != 10 && !s.NoInser && s.Mode != 6 && s.Mode != 9 && s.HasEditableRow &&
                !s.Unattended;
        if (s.Mode == 5 || s.Mode == 7) b.New = b.New && s.Empty;
        // The override comes after the mode limits, so it wins over them.
        b.New = b.New || s.RulesOverride;
        // With NoEmpty the last record can't go: deletion needs at least two.
        b.Delete = (!s.NoInser && !s.NoDelete && !s.Empty && (!s.NoEmpty || s.RecordCount >= 2) &&
                    s.Mode != 10 && !s.Unattended) ||
                   s.RulesOverride;
        const bool browseBlocked = blocked || s.Unattended || s.Mode == 10;
        b.Edit = (!blocked && !s.Empty && s.HasEditableRow && !s.NoEditable && !status7 &&
                  !s.Unattended) ||
                 s.RulesOverride;
        b.First = b.Previous = b.Next = b.Last = !browseBlocked && s.Mode != 5;
        b.List = (s.Mode == 0 || (s.Mode == 10 && s.Holdings)) && !s.Unattended;
        b.Seek = !s.Empty && !s.Unattended;
        b.Show = s.HasAutoLinks && !s.Empty && !browseBlocked;
        b.MnuOrder = s.Mode == 0 && !s.Unattended;
        b.MnuLink = !browseBlocked && s.HasLinks;
        b.MnuConfig = !s.Unattended;
        b.MnuPrint = !(s.HasPrintTemplate && s.Empty);
        b.MnuCopy = b.MnuFind = !s.Empty && !s.Unattended;
        // Verify below must see the wider block, which includes unattended work and mode 10.
        blocked = browseBlocked;
    }
    b.Isbd = s.Mode == 10 || (!s.Unattended && !s.Empty);
    b.Isbd = b.Isbd && s.HasIsbd;
    b.Merge = s.CanMerge && (b.Edit || editing);
    const bool statusVerify = s.AcquiStatus == "4" || s.AcquiStatus == "5" || s.AcquiStatus == "6";
    // While editing, Verify depends on the field rules; while browsing it needs an editable
    // acquisition in status 4, 5 or 6.
    b.Verify = s.HasVerifyTables && !blocked &&
               (editing ? (!s.NoEditable && !status7) : (b.Edit && s.Acquisitions && statusVerify));
    b.VerifyCaption =
        (s.Acquisitions && s.AcquiStatus == "6" && !editing) ? "Catal&oga" : "&Verifica";
    b.Residuo = s.Acquisitions && s.HasResidual && !editing;
    b.MnuFile = !s.Unattended && !s.Merging && !s.LoansOn;
    b.MnuMerge = s.Mode == 0 && s.HasVerifyFields;
    b.MnuLoad = s.Mode == 0 && s.MainTable;
    // Comes last so that mode 1 overrules what was set above.
    if (s.Mode == 1) {
        b.MnuLink = false;
        b.List = false;
    }
    return b;
}

} // namespace kora::editor
