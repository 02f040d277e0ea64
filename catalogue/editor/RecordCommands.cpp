// The commands on the shown record as a whole: its ISBD card with the
// holdings, its print through the option's template, and the information menu.
#include "catalogue/editor/EditorParts.h"

#include "catalogue/editor/IsbdCard.h"
#include "catalogue/editor/RecGrid.h"
#include "catalogue/lists/QueryTemplate.h"
#include "common/BusyArchive.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "data/definition/LinkedTbl.h"
#include "platform/dao/Database.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "printing/CardLayout.h"
#include "printing/HoldingsLines.h"
#include "printing/IsbdComposition.h"
#include "printing/RecordLayerPrinting.h"
#include "printing/TemplatePrinting.h"

#include <filesystem>

namespace kora::editor {

// The hook is a function-local static, so it is built on the first call and each caller shares the
// same one. CmdIsbd_Click gives it the window, the card text and the formatted holdings when
// something is installed, and opens an IsbdCard itself otherwise.
Hook<void(RecGrid&, const std::string&, const std::string&)>& RecordCardHook() {
    static Hook<void(RecGrid&, const std::string&, const std::string&)> hook;
    return hook;
}

namespace {

// Null and Empty become an empty string here, so callers can test a field with empty() and
// vb::CStr is not asked to convert a Null.
std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

// All four conditions must hold: the button is shown, enabled, tagged "-1", and no event lock is
// on. The command tests this itself because it can be called as a plain method, without a real
// click.
bool CanFire(const forms::CommandButton& b) {
    return b.Visible() && b.Enabled() && b.Tag() == "-1" && !EventLock;
}

// The card text of the record in the tag buffer; false after a failure.
bool CardText(MaskCollection& mask, const std::string& recordId, std::string& text) {
    // A result other than 0 from either step counts as failure. The text is cleared only after the
    // build succeeds, so a failed build leaves the caller's string as it was.
    if (BuildIsbd(mask, nullptr, true, recordId) != 0) return false;
    text.clear();
    return LayoutCard(nullptr, &text) == 0;
}

} // namespace

// Works in two stages: first it gathers the holdings lines, one per linked record or one from the
// record itself, then it builds the card text from the window's mask. PosseLine takes no argument
// and reads what the tag loading call just before it left in shared state, so those two calls must
// stay together and in that order.
void EditorParts::CmdIsbd_Click() {
    RecGrid& w = m_window;
    if (!CanFire(w.CmdIsbd) || !w.Db) return;
    std::string holdingsSet;
    try {
        BeginWait();
        // The object is not named again; it counts through its construction and its lifetime,
        // which lasts to the end of the try block. Keep it ahead of the tag and card calls.
        RecordLayerPrinting printing(*w.Db);
        // Changes not yet saved are put into the mask first, so the card shows what the grid
        // shows.
        if (w.m_recordChanged) w.m_rows.Compose(*w.m_mask);
        const bool books = SameTextTrimmed(w.SetName, w.Db->LibriName());
        const bool acquisitions = SameTextTrimmed(w.SetName, w.Db->AcquiName());
        std::string recordId;
        std::string lines;
        // In mode 4 and while a record is being added, no identifier is made and no holdings are
        // read; the card is then built with an empty identifier.
        if (w.Mode() != 4 && !w.mbAddNewFlag) {
            const std::string unk = Text(w.Db->FieldValue(w.MySet, "UNK"));
            // The prefix is "KOR" for the books table and otherwise the first three characters of
            // the set name, so a set called "Riviste" gives "Riv".
            if (!unk.empty()) recordId = MakeBid(unk, books ? "KOR" : vb::Left(w.SetName, 3));
            // The first holdings link gives the holdings of the record.
            const LinkedTbl* posse = nullptr;
            if (auto links = w.Db->LTABLES(w.MySet))
                for (int i = 1; i <= links->Count() && !posse; ++i)
                    if (links->Item(vb::Variant(i))->IsPosse)
                        posse = links->Item(vb::Variant(i)).get();
            if (posse) {
                const std::string sql = lists::SetQuery(*w.Db, w.MySet, posse->SQL, w.ShowAll());
                if (!sql.empty()) {
                    holdingsSet = w.Db->OpenRecordset(w.MyID, sql, 4, {}, true, posse->TableName);
                    auto mask = w.Db->MFIELDS(holdingsSet);
                    if (mask && !w.Db->TbEmpty(holdingsSet)) {
                        // MoveFirst and MoveNext answer true at the end of the set, which is why
                        // the loop runs while the result is false.
                        for (bool end = w.Db->MoveFirst(holdingsSet); !end;
                             end = w.Db->MoveNext(holdingsSet)) {
                            w.Db->LoadRecord(holdingsSet, *mask, 0);
                            if (!LoadTagsByFieldTag(*mask, true))
                                vb::Raise(32000, "CmdIsbd", "Posseduto non leggibile");
                            // The byte 0xFF goes between holdings, not after the last: two records
                            // give line, 0xFF, line.
                            if (!lines.empty()) lines += '\xFF';
                            lines += PosseLine();
                        }
                    }
                }
            } else if (books || acquisitions) {
                // Without a holdings link, books and acquisitions take a single line from their
                // own record's fields; other tables end up with no holdings.
                if (LoadTagsByQPTag(*w.m_mask, true)) lines = PosseLine();
            }
        }
        std::string holdings = lines;
        if (!holdings.empty()) FormatPosseText(holdings);
        std::string card;
        if (CardText(*w.m_mask, recordId, card)) {
            EndWait();
            if (RecordCardHook().IsInstalled()) {
                RecordCardHook()(w, card, holdings);
            } else {
                IsbdCard view;
                view.SetTexts(card, holdings);
                view.Show(1);
            }
        }
    } catch (...) {
        // The error is saved before EndWait runs, so the clean-up cannot replace the one that
        // ShowError reports.
        ErrSaveCurrent("CmdIsbd");
        EndWait();
        ShowError(true);
    }
    // This is reached after success and after a caught error alike. The name is declared outside
    // the try block so that a set opened before a failure is still closed.
    if (!holdingsSet.empty()) w.Db->CloseRecordset(holdingsSet);
    EndWait();
    w.SetText();
}

// The whole job sits in a loop: when AskRetryBusy answers true, the template name is looked up
// again and the print starts afresh. Other errors are shown once and end the command.
void EditorParts::MnuPrint_Click() {
    RecGrid& w = m_window;
    if (!w.Db) return;
    for (;;) {
        try {
            std::string name = w.Rules.PrintFile;
            // Rules.PrintFile is not the file name but the name of a stored value that holds it.
            // If either is empty, the command returns without a message.
            if (!name.empty()) name = vb::Trim(Text(w.Db->GetValue(name)));
            if (name.empty()) return;
            // A template is a file of the database's folder, never a path.
            if (name.find_first_of("/\\:") != std::string::npos ||
                name.find("..") != std::string::npos)
                vb::Raise(32000, "MnuPrint", "Nome del modello di stampa non valido: " + name);
            std::filesystem::path folder;
            if (w.Db->WorkDb())
                folder = std::filesystem::path(w.Db->WorkDb()->Name()).parent_path();
            ShowWaitMessage(std::string("Stampa in corso"));
            RecordLayerPrinting printing(*w.Db);
            if (w.m_recordChanged) w.m_rows.Compose(*w.m_mask);
            PrintStp(*w.m_mask, (folder / name).string(), w.Rules.PrinterName);
            ShowWaitMessage();
            return;
        } catch (...) {
            // The wait message is taken down first, so it does not stay on screen behind the retry
            // question or the error box.
            ShowWaitMessage();
            ErrSaveCurrent("MnuPrint");
            int number = vb::Err().Number();
            if (AskRetryBusy(number)) continue;
            ShowError(true);
            return;
        }
    }
}

void EditorParts::MnuActiveDb_Click() {
    RecGrid& w = m_window;
    std::string name;
    if (w.Db && w.Db->WorkDb()) name = w.Db->WorkDb()->Name();
    ShowMessage(name.empty() ? std::string("Nessun database attivo") : name, mb::Information);
    w.SetText();
}

} // namespace kora::editor
