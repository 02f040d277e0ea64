/*
 * Decides whether a button may act and asks the operator for the value on which a window should
 * stand. AskPosition builds the prompt and, given a window, passes it to PositionDialog, which
 * offers the indexes of the window's set and sends a chosen one back to the window.
 */
#include "catalogue/windows/ButtonFiring.h"

#include "common/Dialogs.h"
#include "common/ErrorLocks.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "platform/forms/Application.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora::lists {

// The order matters: tag -32000 passes even under EventLock. Otherwise a tag replaces the Enabled
// test, and its part before "#" counts, so "-1#3" may act while visible.
bool CanFireButton(const forms::Control& control) {
    const std::string& tag = control.Tag();
    if (!tag.empty() && vb::Val(tag) == -32000) return true;
    if (EventLock) return false;
    if (!tag.empty()) {
        const std::string word = tag.substr(0, tag.find('#'));
        return vb::Val(word) == -1 && control.Visible();
    }
    return control.Visible() && control.Enabled();
}

bool MatchesExactly(DbObj& db, const std::string& set, const std::vector<std::string>& keys) {
    return !db.RsSeek(set, keys, "=");
}

std::string NearestKeyText(const std::string& answer) {
    return "Nessun elemento corrisponde a \"" + answer + "\": posizionato sul pi\xF9 vicino";
}

int AskPosition(std::string& answer, std::string& defaultText, PositionHost* window,
                const std::string& heading) {
    std::string prompt = heading.empty() ? std::string() : heading + "\r\n\r\n";
    prompt += "Introdurre l'elemento sul quale\r\nsi vuole il posizionamento:";
    if (window) return PositionDialog(prompt, "Posizionamento", defaultText, 100, answer, *window);
    answer.clear();
    const int code = InputText(prompt, "Posizionamento", defaultText, 100, answer, true);
    if (code != 1) answer.clear();
    return code;
}

int PositionDialog(const std::string& prompt, const std::string& title,
                   const std::string& defaultText, int maxLength, std::string& answer,
                   PositionHost& window) {
    // The earlier state is put back on both ways out, so a caller that already held the lock keeps
    // it.
    const bool wasBusy = EventLock;
    EventLock = true;
    ShowWaitMessage();
    const int pointer = MousePointer();
    EndWait();
    InputTextOptions options;
    const std::string current = window.CurrentIndex();
    if (!vb::Trim(current).empty()) {
        DbObj* db = window.PositionDb();
        const std::string set = window.PositionSet();
        for (std::int16_t i = 0; db && !set.empty(); ++i) {
            std::string name;
            try {
                // The number of indexes is not asked for; the first empty definition or an error
                // ends the list.
                if (db->Indexes(set, i).empty()) break;
                name = db->IndexNames(set, i);
            } catch (...) {
                break;
            }
            const bool isCurrent = SameTextTrimmed(db->Indexes(set, i), current);
            options.orders.emplace_back(Capitalize(vb::LCase(name)), isCurrent);
        }
        // The prompt counts orders from 1 and the window from 0, so choice 1 becomes index 0.
        options.orderClick = [&window](int index) { window.O_Order_Click(index - 1); };
    }
    answer.clear();
    int code = 2;
    try {
        code = InputText(prompt, title, defaultText, maxLength, answer, true, options);
    } catch (...) {
        EventLock = wasBusy;
        throw;
    }
    if (code != 1) answer.clear();
    // The wait pointer returns only if it was showing before the prompt.
    if (pointer == PointerHourglass) BeginWait();
    forms::DoEvents();
    EventLock = wasBusy;
    return code;
}

} // namespace kora::lists
