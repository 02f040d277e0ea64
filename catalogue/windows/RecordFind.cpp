// The record window's find: "&Trova" and F3 seek a value of the set's
// current order, the position prompt offers its indexes.
#include "catalogue/windows/RecGrid.h"

#include "catalogue/windows/ButtonFiring.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/TaggedStrings.h"
#include "data/access/FormTransaction.h"
#include "data/definition/Areas.h"
#include "data/definition/SupportRoutines.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Strings.h"
#include "printing/windows/ParmsFrm.h"

namespace kora::editor {

namespace {

// A button acts only when it shows as able to.
bool CanFire(const forms::CommandButton& b) {
    // The tag is tested besides Visible and Enabled because F3 and a typed character reach
    // cmdSeek_Click by a direct call, without a click on the button.
    return b.Visible() && b.Enabled() && b.Tag() == "-1" && !EventLock;
}

// The position prompt offers the window's indexes and reorders it.
class GridPositionHost : public lists::PositionHost {
public:
    explicit GridPositionHost(RecGrid& window) : m_window(window) {}
    DbObj* PositionDb() override { return m_window.Db; }
    std::string PositionSet() override { return m_window.MySet; }
    std::string CurrentIndex() override { return m_window.Db->Order(m_window.MySet); }
    // A choice made in the prompt reorders the window's own set while the prompt is still open, so
    // the set's order may differ once AskPosition returns.
    void O_Order_Click(int index) override { m_window.O_Order_Click(index); }

private:
    RecGrid& m_window;
};

} // namespace

void RecGrid::cmdSeek_Click(const std::string& initial) {
    if (!CanFire(cmdSeek)) return;
    try {
        bool moved = false;
        // An installed hook replaces the built-in search and is not given the initial text. It
        // only reports whether the set moved, so the record is loaded here; SeekByOrder loads
        // through RecSeek and sets the caption itself.
        if (FindListHook().IsInstalled()) {
            moved = FindListHook()(*this);
            if (moved) lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
        } else {
            moved = SeekByOrder(initial);
        }
        if (moved) DisplayRefresh();
    } catch (...) {
        ErrSaveCurrent("cmdSeek");
        // SeekByOrder can throw between its BeginWait and EndWait, so the wait is ended here
        // before the error is shown.
        EndWait();
        ShowError(true);
    }
    SetText();
}

// The find of "&Trova" and F3: a value of the set's current order.
bool RecGrid::SeekByOrder(const std::string& initial) {
    std::string answer;
    std::string defaultText = initial;
    std::vector<std::string> values;
    if (tipo == 1) {
        GridPositionHost host(*this);
        if (lists::AskPosition(answer, defaultText, &host) != 1 || answer.empty()) return false;
        // Read after the prompt, since the user may have picked another index in it.
        const std::string index = Db->Order(MySet);
        if (vb::Trim(index).empty()) {
            ShowMessage("NESSUN ORDINAMENTO ATTIVO");
            return false;
        }
        // The whole answer is the only value unless the index is found and its first field is a
        // text field of the mask.
        values.push_back(answer);
        // A key on text fields takes one slice of the answer per field.
        dao::TableDefPtr tdf = Db->TableDefs(SetName);
        dao::IndexPtr idx;
        if (tdf) {
            for (int i = 0; i < tdf->Indexes().Count(); ++i)
                if (SameTextTrimmed(tdf->Indexes(i)->Name(), index)) idx = tdf->Indexes(i);
        }
        auto textField = [this](const std::string& name) -> MaskField* {
            MaskFieldRef* f = m_mask->Find(name);
            return f && (*f)->FldType == dao::dbText ? f->get() : nullptr;
        };
        if (idx && idx->Fields().Count() > 0 && textField(idx->Fields(0)->Name())) {
            MaskField& first = *textField(idx->Fields(0)->Name());
            std::string rest = answer;
            // When the first key field is filled automatically from another field, the typed text
            // is first formatted by that other field's rules. An empty result keeps the text as
            // typed.
            if (!first.CopyField.empty() && IsAutoCopyField(*m_mask, first.Fieldname))
                if (MaskFieldRef* copy = m_mask->Find(first.CopyField)) {
                    const vb::Variant typed(rest);
                    const std::string formatted = FieldFormat(**copy, &typed);
                    if (!formatted.empty()) rest = formatted;
                }
            values.clear();
            // With field lengths 3 and 5, "AB 12345" gives "AB" and "12345". The shorter answer
            // "AB" gives "AB" and an empty value, so there is still one value per index field.
            for (int i = 0; i < idx->Fields().Count(); ++i) {
                MaskField* f = textField(idx->Fields(i)->Name());
                if (f && f->FieldLen > 0) {
                    const std::size_t n = static_cast<std::size_t>(f->FieldLen);
                    values.push_back(vb::Trim(rest.substr(0, std::min(n, rest.size()))));
                    rest = rest.size() > n ? rest.substr(n) : std::string();
                } else {
                    // A field that is not text, is missing from the mask or has no length takes
                    // all that is left, and the fields after it get empty values.
                    values.push_back(rest);
                    rest.clear();
                }
            }
        }
    } else {
        std::string order = Db->Order(MySet);
        if (order.empty()) {
            const std::string orderBy = vb::Trim(SplitSql(Origine).orderBy);
            // Only the first word of the ORDER BY is kept: "Titolo DESC" gives "Titolo". A list
            // written without spaces, such as "Titolo,Anno", stays whole here and is cut at the
            // comma when the field name is looked up.
            order = orderBy.substr(0, orderBy.find(' '));
        }
        if (order.empty()) {
            ShowMessage("NESSUN ORDINAMENTO ATTIVO");
            return false;
        }
        std::string heading;
        const std::string field = Db->GetMFieldName(MySet, order.substr(0, order.find(',')));
        if (!field.empty())
            if (MaskFieldRef* f = m_mask->Find(field)) heading = "Ordinamento: " + (*f)->FieldLabel;
        if (lists::AskPosition(answer, defaultText, nullptr, heading) != 1 || answer.empty())
            return false;
        values.push_back(answer);
    }
    BeginWait();
    // The exact test only chooses the caption and the beep; RecSeek moves the set in both cases.
    const bool exact = lists::MatchesExactly(*Db, MySet, values);
    const std::string status = Db->RecSeek(MySet, *m_mask, values);
    lblStatus.SetCaption(exact ? status : lists::NearestKeyText(answer));
    EndWait();
    if (!exact) forms::Beep();
    return true;
}

} // namespace kora::editor
