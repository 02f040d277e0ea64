#pragma once
// What the step dispatcher asks of the desk's window: show a panel, the
// request slip or a list, redraw the message area, close. The
// window implements it over its controls; tests implement it in memory.
// Questions and messages go through the common dialogs and their seams.

#include "circulation/desk/ButtonKeys.h"
#include "circulation/desk/DeskMessages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora::desk {

// One box of the inventory panel, top box first (the key's last part).
struct InventoryBox {
    std::string Caption;
    std::string Text;
    int MaxLength = 0;
    int PartLength = 0;
};

// A list of the desk shown in the generic record list's lookup mode: the
// set the desk opened and positioned, and what the list shows of it.
struct DeskList {
    std::string Set;        // the desk's set under the loan service's form id
    std::string Origine;    // the SQL text of a movement list, else the table
    std::string Query, Key; // a movement list's query definition and key text
    std::string SetName;    // the movement table or the lookup table
    std::string Index;      // a table set's index
    std::string Option;     // a movement list's operation ("LOAN8", "LOAN11", ...)
    std::string Tag;        // "SHOWMOVIM", "SHOWUSERS", "SHOWCONSERV"
    std::string Caption;
    std::string InsertValue; // the value sought, for a new record
    int tipo = -2;           // 1 a table set
    int Row = -1;            // the row to show first
    std::string PatronCode;  // LOAN8: the patron shown over the list
};

// What the list answered: its result code (2 closed, 3 chosen, 1 new,
// 4 show, 11 the movement's patron, 6 to 8 reminders, 9 and 10 slip
// reprints) and the row it stood on.
struct ListAnswer {
    int Result = 2;
    int Row = -1;
};

class DeskView {
public:
    virtual ~DeskView() = default;
    // A patron panel ("COD", "COD2", "CODNOME") with its boxes' texts.
    virtual void ShowPatronPanel(const std::string& tag, const std::string& card,
                                 int codeLength) = 0;
    virtual void ShowInventoryPanel(const std::vector<InventoryBox>& boxes) = 0;
    // The collocation panel: the shelf mark and the inventory boxes;
    // request names what is asked ("", "ASKINV", "ASKSEGNA", "ASKSERIE").
    virtual void ShowCollocationPanel(const std::string& request, const std::string& shelfMark,
                                      const std::vector<InventoryBox>& boxes) = 0;
    // The room or collocation list of the guide: its guiding text, the
    // entries and the one selected; the desk learns the operator's entry
    // through ChooseGuideEntry.
    virtual void ShowGuideList(const std::string& message, const std::vector<std::string>& entries,
                               int selected) = 0;
    // The request slip with its action buttons (index 0 the step-back one).
    virtual void ShowSlip(const std::vector<DeskButton>& buttons) = 0;
    virtual void HidePanels() = 0;
    // The bottom bar: the step-back button's caption and the close button.
    virtual void ShowButtonBar(const std::vector<DeskButton>& buttons, const DeskButton& close) = 0;
    virtual void ShowMessages(const DeskMessages& messages, int lineLimit) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The list, modal; a list still open (a record window was shown over
    // it) is shown again after that window is closed.
    virtual ListAnswer ShowList(const DeskList& list) = 0;
    // Answers 1, 4 and 11: the record window over the open list (a new record
    // carrying the value sought, the listed record, the movement's patron);
    // false when it could not be shown.
    virtual bool ShowListRecord(const DeskList& list, int code) = 0;
    // A field of the record the record window over the list stands on (its
    // new record once saved); "" without one.
    virtual std::string ListRecordValue(const std::string& field) = 0;
    // The list and its record window are closed, when open.
    virtual void CloseList() = 0;
    virtual bool ListOpen() const = 0;
    // The patron card window with the shared patron-information lines, not
    // modal; fresh lines are drawn again, else it is only brought back.
    virtual void ShowPatronCard(bool freshLines) { (void)freshLines; }
    // Whether the operator still has the patron card window open.
    virtual bool PatronCardOpen() const { return false; }
    virtual void ClosePatronCard() {}
    virtual void CloseDesk() = 0;
};

} // namespace kora::desk
