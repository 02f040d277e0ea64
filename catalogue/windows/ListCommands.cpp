// The list window's commands on the whole set: the print of its rows, the
// database name, the totals, the duplicates and the fusion of two records.
#include "catalogue/windows/TList.h"

#include "catalogue/lists/DuplicateSearch.h"
#include "catalogue/lists/ListFusion.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "common/windows/MainWindow.h"
#include "printing/RecordLayerPrinting.h"

namespace kora::lists {

namespace {

// Gives the print code the set's name and a way to return the focus. It refers to the list without
// owning it, so it must not outlive it; PrintRows keeps it for a single call.
class PrintAdapter : public ListPrintWindow {
public:
    explicit PrintAdapter(TList& list) : m_list(list) {}
    std::string MySet() const override { return m_list.MySet; }
    void FocusList() override {
        if (m_list.IsLoaded()) m_list.List1.SetFocus();
    }

private:
    TList& m_list;
};

} // namespace

std::string TList::OptionCaption(const std::string& key) {
    MainWindowHost* main = MainWindowServices();
    return main ? StripAmpersand(main->OptionCaption(key)) : std::string();
}

void TList::PrintRows() {
    try {
        PrintAdapter adapter(*this);
        // The rows are laid out by the record layer of the list's own
        // database, unless a printing of the whole program is in place.
        std::optional<RecordLayerPrinting> printing;
        // printing is declared outside this condition so that it lasts through PrintList and is
        // destroyed when the try block ends, by an exception too.
        if (m_db && !MainListPrintHook().IsInstalled()) printing.emplace(*m_db);
        PrintList(adapter, Caption());
    } catch (...) {
        ErrSaveCurrent("MnuPrint");
        ShowError(true);
    }
}

void TList::ShowDatabaseName() {
    MainWindowHost* main = MainWindowServices();
    const std::string name = main ? main->DatabaseName() : std::string();
    ShowMessage(name.empty() ? "Nessun database attivo" : name);
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

void TList::SetTotals() {
    if (!m_db || MySet.empty() || !m_totals) return;
    BeginWait();
    try {
        m_db->Totals(MySet);
        auto fields = m_db->LFIELDS(MySet);
        const int count = fields ? fields->Count() : 0;
        for (int i = 1; i <= count; ++i) {
            const ListFieldRef& f = fields->Item(vb::Variant(i));
            // Fields count from 1 and labels from 0, so field 3 writes LabelTotal(2).
            if (!f->ListTotal || !LabelTotal.Exists(i - 1)) continue;
            forms::Label& label = LabelTotal(i - 1);
            // The present caption's length is taken as the column's width. At 10 characters, a
            // column with another after it gets the total in 9 plus the bar; the last column uses
            // all 10.
            const int width = static_cast<int>(label.Caption().size());
            const bool last = !LabelTotal.Exists(i);
            label.SetCaption(last ? FitRight(vb::Variant(f->FieldTotal), width)
                                  : FitRight(vb::Variant(f->FieldTotal), width - 1) + "|");
        }
    } catch (...) {
        ErrSaveCurrent("SetTotals");
    }
    // The wait ends on both paths before a saved error is shown.
    EndWait();
    ShowError(true);
}

void TList::FindDuplicatesCommand(bool remove) {
    if (!m_db || !m_engine || m_noEvents || !TableCommands()) return;
    try {
        MoveToCurrentRow();
        // While the search runs, the flag makes a second call return at the test above. It is
        // cleared on the error path as well, or this command and Fusion would stay refused.
        m_noEvents = true;
        FindDuplicates(*m_db, {MySet, MyID, Indice, remove});
        m_noEvents = false;
        m_engine->SetCurrentRow(0);
        m_engine->LoadRecs(PageAction::Current);
        ShowPage();
    } catch (const std::exception& e) {
        m_noEvents = false;
        Report(e);
    }
}

void TList::Fusion() {
    if (!m_db || !m_engine || m_noEvents || !TableCommands()) return;
    try {
        FusionRequest request{
            MySet, MyID, SetName, Tag(), NoEditable, NoDelete, m_engine->CurrentRow()};
        // The namespace must be named, since the method's own name hides the free function.
        const FusionOutcome outcome = lists::Fusion(*m_db, request, m_links);
        // Other outcomes leave the page as it is. After a failed fusion the rows are read again
        // too, but only a completed one refreshes the recordset first.
        if (outcome == FusionOutcome::Fused || outcome == FusionOutcome::Failed) {
            if (outcome == FusionOutcome::Fused) m_db->RefreshRecordset(MySet, {}, true, false);
            MoveToCurrentRow();
            m_engine->LoadRecs(PageAction::Reordered);
            ShowPage();
        }
    } catch (const std::exception& e) {
        Report(e);
    }
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

} // namespace kora::lists
