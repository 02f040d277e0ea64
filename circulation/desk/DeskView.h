#pragma once
// What the step dispatcher asks of the desk's window: show a panel, the
// request slip or the movement list, redraw the message area, close. The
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

// What a movement list answered: the dialog result (3 a movement chosen,
// 2 closed without a choice, 4 and 11 and 1 the desk waits) and the key.
struct MovementChoice {
    int Result = 2;
    std::int32_t Unk = 0;
};

// One patron of the lookup list by name.
struct PatronRow {
    std::string Code;
    std::string Name;
};

// What the patron lookup list answered: 3 a patron chosen, 2 closed without
// a choice, 1 "Nuovo" (a new patron with the name typed), 4 "Mostra" (the
// card of the patron the list is on). Code: the patron the list was on.
struct PatronChoice {
    int Result = 2;
    std::string Code;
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
    // The movement list of a query definition and its key text; modal.
    virtual MovementChoice ShowMovim(const std::string& queryName, const std::string& keyText,
                                     const std::string& caption) = 0;
    // The patron lookup list, on row first; modal. The chosen patron's card,
    // "" when the list is closed without a choice.
    virtual std::string ShowPatronList(const std::string& caption,
                                       const std::vector<PatronRow>& rows, int first) = 0;
    // The patron lookup with its "Nuovo" and "Mostra"; a view without them
    // answers with the plain list.
    virtual PatronChoice ChoosePatron(const std::string& caption,
                                      const std::vector<PatronRow>& rows, int first) {
        const std::string code = ShowPatronList(caption, rows, first);
        return code.empty() ? PatronChoice{2, {}} : PatronChoice{3, code};
    }
    // The patron record window on a new patron with the surname typed;
    // modal. The new patron's card, "" when none was saved.
    virtual std::string NewPatron(const std::string& surname) {
        (void)surname;
        return {};
    }
    // The patron card window with the shared patron-information lines, not
    // modal; fresh lines are drawn again, else it is only brought back.
    virtual void ShowPatronCard(bool freshLines) { (void)freshLines; }
    // Whether the operator still has the patron card window open.
    virtual bool PatronCardOpen() const { return false; }
    virtual void ClosePatronCard() {}
    // The note typed in issue row i of the slip.
    virtual std::string IssueNote(int row) = 0;
    virtual void CloseDesk() = 0;
};

} // namespace kora::desk
