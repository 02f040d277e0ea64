#pragma once
// The desk on a copy of the demo catalogue, with a view that keeps what the
// desk showed and a dialog backend that keeps every message.

#include "../engine/LoanTestSupport.h"
#include "circulation/desk/DeskHooks.h"
#include "circulation/desk/LoanDesk.h"
#include "circulation/desk/MovementLists.h"
#include "circulation/engine/LoanParameters.h"
#include "common/IgnoreErrors.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Strings.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kora::test {

class RecordingDialogs : public DefaultDialogBackend {
public:
    int ShowMessage(const std::string& text, int flags,
                    const std::optional<std::string>& title) override {
        shown.push_back(text);
        // Answers given in turn, each seen like any other message.
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        return DefaultDialogBackend::ShowMessage(text, flags, title);
    }
    int SystemMessage(const std::string& text, int flags, const std::string& title) override {
        shown.push_back(text);
        return DefaultDialogBackend::SystemMessage(text, flags, title);
    }
    bool Saw(const std::string& part) const {
        // The loan messages come upper-cased.
        for (const auto& s : shown)
            if (vb::UCase(s).find(vb::UCase(part)) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> shown;
    std::vector<int> answers;
};

class FakeDeskView : public desk::DeskView {
public:
    void ShowPatronPanel(const std::string& tag, const std::string& card, int) override {
        panels.push_back(tag);
        shownCard = card;
    }
    void ShowInventoryPanel(const std::vector<desk::InventoryBox>& boxes) override {
        panels.push_back("INV");
        invBoxes = boxes;
    }
    void ShowCollocationPanel(const std::string& request, const std::string&,
                              const std::vector<desk::InventoryBox>& boxes) override {
        panels.push_back("COLL" + (request.empty() ? std::string() : ":" + request));
        invBoxes = boxes;
    }
    void ShowGuideList(const std::string& message, const std::vector<std::string>& entries,
                       int selected) override {
        panels.push_back("GUIDE");
        guideMessage = message;
        guide = entries;
        guideSelected = selected;
    }
    void ShowSlip(const std::vector<desk::DeskButton>& buttons) override {
        panels.push_back("SCHEDA");
        slip.clear();
        for (std::size_t i = 1; i < buttons.size(); ++i)
            if (buttons[i].Visible) slip.push_back(buttons[i].Caption);
    }
    void HidePanels() override {}
    void ShowButtonBar(const std::vector<desk::DeskButton>& buttons,
                       const desk::DeskButton&) override {
        backCaption = buttons[0].Caption;
    }
    void ShowMessages(const desk::DeskMessages& m, int) override { messages = m; }
    void SetCaption(const std::string& c) override { caption = c; }
    // The list as the operator answers it: a movement list takes its first
    // movement (or closes with closeLists), a lookup list its row pickRow
    // counted from the row the list opens on (-1 closes it); listAnswers,
    // when given, are the answers in turn.
    desk::ListAnswer ShowList(const desk::DeskList& list) override {
        shownLists.push_back(list);
        cardWithList.push_back(cardOpen);
        DbObjRef& db = LoanDb();
        const bool movements = list.Tag == "SHOWMOVIM";
        if (movements) {
            lists.push_back(list.Query + " " + list.Key);
            listCaption = list.Caption;
            // What the list's first row shows beside the movement.
            firstRow.clear();
            for (const char* f : {"M_NINVENT", "U_NOME", "U_TELEFONO", "DIOGGI"})
                IgnoreErrors(
                    [&] { firstRow[f] = vb::Trim(db->FieldValue(list.Set, f).ToString()); });
        } else {
            panels.push_back(list.Tag == "SHOWUSERS" ? "USERS" : list.Tag);
            lookupCaption = list.Caption;
            // The rows from the first one, and the row the list opens on.
            const vb::Variant mark = db->BookMark(list.Set);
            lookupOpensOn = vb::Trim(db->FieldValue(list.Set, lookupShown).ToString());
            lookupRows.clear();
            if (db->RecordCount(list.Set) > 0) {
                db->MoveFirst(list.Set);
                do
                    lookupRows.push_back(
                        vb::Trim(db->FieldValue(list.Set, lookupShown).ToString()));
                while (!db->MoveNext(list.Set));
            }
            db->BookMark(list.Set, mark);
        }
        open = true;
        if (!listAnswers.empty()) {
            const int code = listAnswers.front();
            listAnswers.erase(listAnswers.begin());
            if (code == 3 && !movements && pickRow > 0)
                for (int i = 0; i < pickRow; ++i)
                    db->MoveNext(list.Set);
            return {code, 0};
        }
        if (movements) return {closeLists ? 2 : 3, 0};
        if (pickRow < 0) return {2, -1};
        for (int i = 0; i < pickRow; ++i)
            db->MoveNext(list.Set);
        return {3, pickRow};
    }
    bool ShowListRecord(const desk::DeskList&, int code) override {
        records.push_back(code);
        return recordShown;
    }
    std::string ListRecordValue(const std::string&) override { return savedValue; }
    void CloseList() override { open = false; }
    bool ListOpen() const override { return open; }
    void ShowPatronCard(bool fresh) override {
        cardShows.push_back(fresh);
        cardOpen = true;
    }
    bool PatronCardOpen() const override { return cardOpen; }
    void ClosePatronCard() override { cardOpen = false; }
    void CloseDesk() override { closed = true; }

    std::string Panel() const { return panels.empty() ? std::string() : panels.back(); }

    std::vector<std::string> panels, lists, slip;
    std::vector<desk::InventoryBox> invBoxes;
    std::vector<std::string> guide;
    std::vector<desk::DeskList> shownLists;
    std::vector<int> listAnswers, records;
    std::vector<std::string> lookupRows;
    std::map<std::string, std::string> firstRow;
    std::string lookupShown = "U_NOME", lookupOpensOn, lookupCaption, listCaption;
    int pickRow = -1;
    bool recordShown = true;
    std::string savedValue; // the record window's saved record
    bool open = false;
    std::string guideMessage;
    int guideSelected = -1;
    std::string shownCard, caption, backCaption;
    desk::DeskMessages messages;
    bool closed = false;
    bool closeLists = false;
    std::vector<bool> cardShows;
    std::vector<bool> cardWithList; // the patron card was open as each list showed
    bool cardOpen = false;
};

class DeskTest : public DemoDatabase {
protected:
    void SetUp() override {
        DemoDatabase::SetUp();
        m_backend = std::make_unique<RecordingDialogs>();
        DialogBackendHook().Install(ServiceOf<DialogBackend>(*m_backend));
    }
    void TearDown() override {
        m_desk.reset();
        DialogBackendHook().Reset();
        DemoDatabase::TearDown();
    }
    // The desk of an operation, activated on the main program's service.
    desk::LoanDesk& Open(const std::string& option, bool outside = false) {
        m_desk.reset();
        Loans& loans = outside ? OutsideService() : (m_loans ? *m_loans : MainService());
        if (!outside) loans.OpenDatabase();
        // The demo's inventories have nine characters, its field twelve.
        DbOptions().InventoryLen = 9;
        m_desk = std::make_unique<desk::LoanDesk>(loans, m_view);
        m_desk->LoanOption = option;
        m_desk->MyCaption = desk::LoanDesk::CaptionOf(option);
        m_desk->Init();
        m_desk->Activate();
        return *m_desk;
    }
    void Key(int code, int shift = 0) {
        m_desk->KeyDown(code);
        m_desk->KeyUp(code, shift);
    }
    // A patron scans a card, the operator types the copy's number and
    // confirms: the slip of a direct delivery waits.
    void ToSlip(const std::string& card, const std::string& number) {
        m_desk->TypeCard(card);
        ASSERT_EQ(m_view.Panel(), "COLL");
        m_desk->TypeInventory(0, number);
        Key(desk::KeyEnter);
        ASSERT_EQ(m_view.Panel(), "SCHEDA");
        // Without the catalogue server the operator types the title.
        m_desk->TypeSlipField("TIT", "Il nome della rosa");
    }
    vb::Variant Value(const std::string& sql) {
        dao::RecordsetPtr rs = LoanDb()->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
        vb::Variant v = rs->Eof() ? vb::Variant() : rs->Fields(0)->Value();
        rs->Close();
        return v;
    }
    long Count(const std::string& where = "TRUE") {
        return Value("SELECT COUNT(*) FROM Q_MOVIM WHERE " + where).ToLong();
    }

    FakeDeskView m_view;
    std::unique_ptr<RecordingDialogs> m_backend;
    std::unique_ptr<desk::LoanDesk> m_desk;
};

} // namespace kora::test
