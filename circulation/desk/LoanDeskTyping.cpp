// What the operator types into the shown panel: cards, slip numbers,
// names, inventories, shelf marks, the slip's fields and its serial issues.

#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/LoanDeskShared.h"
#include "circulation/engine/LoanCodes.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "platform/vb/Strings.h"

#include <cstdlib>

namespace kora::desk {

void LoanDesk::TypeCard(const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    IgnoreErrors([&] {
        m_cardBox = text;
        // Another card drops the override of the card before it.
        SetXCod(vb::UCase(text));
    });
    TestCodeBar(text, m_codeLength);
}

void LoanDesk::TypeCardOrSlip(const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    if (static_cast<int>(text.size()) == m_codeLength && !text.empty() &&
        (text[0] == 'N' || text[0] == 'n') && IsDigits(text.substr(1))) {
        m_noEvents = true;
        m_cardBox.clear();
        SetXCod({});
        m_noEvents = false;
        TypeSlipNumber(text);
        return;
    }
    TypeCard(text);
}

void LoanDesk::TypeSlipNumber(const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    m_slipBox = text;
    if (static_cast<int>(text.size()) == m_codeLength && !text.empty() &&
        (text[0] == 'N' || text[0] == 'n') && IsDigits(text.substr(1)))
        Vars().NumRic = std::atoi(text.substr(1).c_str());
    else
        Vars().NumRic = LeadingNumber(text);
    TestCodeBar(text, m_codeLength);
}

void LoanDesk::TypeName(const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    m_nameBox = text;
    Vars().Nome = text;
}

void LoanDesk::TypeInventory(int box, const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    if (box < 0 || box >= static_cast<int>(m_invBoxes.size())) return;
    m_invBoxes[static_cast<std::size_t>(box)].Text = text;
    // Only the top box takes a whole number; filling a lower one never confirms.
    if (box == 0) TestCodeBar(text, m_invBoxes[0].MaxLength);
}

void LoanDesk::TypeShelfMark(const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    m_shelfBox = text;
    Vars().Coll = text;
}

void LoanDesk::TypeSlipField(const std::string& tag, const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    LoanVars& v = Vars();
    const std::string t = vb::UCase(tag);
    if (t == "TIT")
        v.Tit = text;
    else if (t == "AUT")
        v.Aut = text;
    else if (t == "ANNO")
        v.Anno = text;
    else if (t == "EDIT")
        v.Edit = text;
    else if (t == "DEW")
        v.Dew = text;
    else if (t == "TITP")
        v.TitP = text;
    else if (t == "COLL")
        v.Coll = text;
    else if (t == "NOTE")
        v.Note = text;
    else if (t == "ALLEGATO") {
        // A first attachment text proposes "SI"; with the text gone the
        // options hide on "NO".
        const bool shown = AttachOptionsShown();
        v.Allegato = text;
        if (!shown) ChooseAttachmentHandedOver(true);
        if (text.empty()) ChooseAttachmentHandedOver(false);
    } else if (t == "DATA")
        v.Data = text;
    else if (t == "NAT")
        v.Nat = vb::UCase(text);
    else if (t == "GIORNI")
        v.Giorni = static_cast<std::int16_t>(LeadingNumber(text));
    else if (t == "INV")
        SetXInv(text);
}

void LoanDesk::SetIssue(int row, int year, int number) {
    LoanVars& v = Vars();
    v.ANNOSER(row, std::to_string(year));
    v.GIORNOSER(row, std::to_string(number));
    v.MESSASER(row, PeriodLabel(v.Period, v.GIORNOSER(row), v.ANNOSER(row)));
}

void LoanDesk::SetIssueYear(int row, const std::string& text) {
    LoanVars& v = Vars();
    v.ANNOSER(row, text);
    v.GIORNOSER(row, {});
    v.MESSASER(row, PeriodLabel(v.Period, {}, text));
}

void LoanDesk::SetIssueNote(int row, const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    Vars().NOTESER(row, text);
}

void LoanDesk::ClearIssue(int row) {
    LoanVars& v = Vars();
    v.ANNOSER(row, {});
    v.GIORNOSER(row, {});
    v.MESSASER(row, {});
}

} // namespace kora::desk
