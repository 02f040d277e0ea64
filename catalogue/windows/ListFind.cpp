/*
 * Asks for a text and moves the list to the first row whose key is not below it. FindInList gets
 * the answer from AskFindAnswer, hands a shelf mark to CheckSegna, and otherwise seeks and shows
 * the page again. When tipo is 1, SeekKeys splits the answer over the parts of the index named by
 * Indice; other lists seek it whole as one key.
 */
#include "catalogue/windows/TList.h"

#include "catalogue/lists/ListSource.h"
#include "catalogue/windows/ButtonFiring.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/StringUtilities.h"
#include "common/windows/TextMeasuring.h"
#include "data/access/DbObj.h"
#include "data/definition/Areas.h"
#include "data/definition/ListField.h"
#include "data/definition/MaskField.h"
#include "data/definition/ValueMasks.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include "platform/forms/Application.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::lists {

// False means the question was not accepted or was left empty. True with an empty answer means
// there is no order to search by, which FindInList reports.
bool TList::AskFindAnswer(std::string& answer, const std::string& defaultText, bool tableSet,
                          bool ignoreCase, std::string& label) {
    answer.clear();
    label.clear();
    std::string typed = defaultText;
    if (tableSet) {
        if (AskPosition(answer, typed, this) != 1 || answer.empty()) return false;
        if (vb::Trim(Indice).empty()) answer.clear();
        return true;
    }
    std::string order = m_source ? m_source->Order() : std::string();
    if (order.empty()) {
        // Only the copy that is searched is put in upper case; the position is then used on
        // Origine itself. From "SELECT * FROM T ORDER BY TITLE DESC, UNK" the 10 characters of "
        // ORDER BY " are skipped, the first comma leaves "TITLE DESC" and the first blank "TITLE".
        const std::string source = ignoreCase ? vb::UCase(Origine) : Origine;
        const std::size_t at = source.find(" ORDER BY ");
        if (at != std::string::npos)
            order = vb::Trim(Origine.substr(at + 10));
        else if (source.find("SELECT ") == std::string::npos)
            order = Origine;
    }
    order = vb::Trim(order.substr(0, order.find(',')));
    if (order.empty()) return true;
    label = BareFieldName(order.substr(0, order.find(' ')));
    if (auto list = m_db->LFIELDS(MySet))
        for (const auto& f : *list)
            if (SameTextTrimmed(f->Fieldname(), label) && !f->FieldLabel.empty())
                label = f->FieldLabel;
    return AskPosition(answer, typed, nullptr, "Ordinamento: " + label) == 1 && !answer.empty();
}

std::vector<std::string> TList::SeekKeys(std::string answer, const dao::TableDefPtr& given) {
    dao::TableDefPtr tdf = given ? given : m_db->TableDef(MySet);
    std::shared_ptr<MaskCollection> mask = m_db->MFIELDS(MySet);
    dao::IndexPtr index;
    try {
        if (tdf) index = tdf->Indexes(vb::Trim(Indice));
    } catch (...) {
        // A failed lookup of the index leaves index null, and the answer is then used whole.
        ErrClear(true);
    }
    if (!index || !mask || index->Fields().Count() == 0) return {answer};
    auto maskField = [&mask](const std::string& name) -> MaskField* {
        for (const MaskFieldRef& f : *mask)
            if (SameTextTrimmed(f->Fieldname, name)) return f.get();
        return nullptr;
    };
    MaskField* first = maskField(index->Fields(0)->Name());
    if (!first || first->FldType != dao::dbText) return {answer};
    // The answer takes the copy field's format before it is cut, as the lengths below count
    // characters of the formatted text.
    if (!first->CopyField.empty() && IsAutoCopyField(*mask, first->CopyField) != 0) {
        if (MaskField* copy = maskField(first->CopyField)) {
            const vb::Variant value(answer);
            answer = FieldFormat(*copy, &value);
        }
    }
    // Text parts take their field's length of the answer; any other part
    // the rest of it.
    std::vector<std::string> keys;
    // With text parts of 3 and 5, "ABC12" gives "ABC" and "12"; a further text part gets an empty
    // key, so there is one key for each index part.
    for (int i = 0; i < index->Fields().Count(); ++i) {
        MaskField* f = maskField(index->Fields(i)->Name());
        if (f && f->FldType == dao::dbText && f->FieldLen > 0) {
            const std::size_t n = static_cast<std::size_t>(f->FieldLen);
            keys.push_back(vb::Trim(answer.substr(0, std::min(n, answer.size()))));
            answer = answer.size() > n ? answer.substr(n) : std::string();
        } else {
            keys.push_back(answer);
            answer.clear();
        }
    }
    return keys;
}

void TList::FindInList(const std::string& text) {
    if (!m_db || !m_engine) return;
    std::string answer;
    std::string label;
    if (!AskFindAnswer(answer, text, tipo == 1, false, label)) return;
    // The guide list checks a shelf mark instead of seeking it.
    if (!answer.empty() && Tag() == "SEGNA" && SameTextTrimmed(BareFieldName(label), "KEYROW")) {
        CheckSegna(answer);
        return;
    }
    if (answer.empty()) {
        ShowMessage("NESSUN ORDINAMENTO ATTIVO");
        return;
    }
    BeginWait();
    try {
        const std::vector<std::string> keys =
            tipo == 1 ? SeekKeys(answer, m_db->TableDef(MySet)) : std::vector<std::string>{answer};
        // The seek is made whether or not the keys match; exact only chooses the status text and
        // the beep.
        const bool exact = MatchesExactly(*m_db, MySet, keys);
        // Without a match the seek stops at the next key: "CB" between "CA" and "CD" lands on
        // "CD".
        m_db->RsSeek(MySet, keys, ">=");
        m_engine->LoadRecs(PageAction::Reordered);
        ShowPage();
        // The list has no status line of its own: the main window's says it.
        SetStatusText(exact ? std::string() : NearestKeyText(answer));
        if (!exact) forms::Beep();
    } catch (...) {
        ErrSaveCurrent("FindInList");
    }
    EndWait();
    ShowError(true);
}

} // namespace kora::lists
