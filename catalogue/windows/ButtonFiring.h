#pragma once
// Whether a command button may act now, and the prompt for the value a
// window positions itself on. The list windows keep a button's logical
// state in its tag: "-1" may act, "0" may not, "-32000" acts always.

#include "platform/forms/Control.h"
#include "platform/forms/ControlArray.h"

#include <string>
#include <vector>

namespace kora {
class DbObj;
}

namespace kora::lists {

bool CanFireButton(const forms::Control& control);
template <class T> bool CanFireButton(const forms::ControlArray<T>& array, int index) {
    if (index < 0) return true;
    return array.Exists(index) && CanFireButton(array(index));
}

// A window whose set can be reordered from the position prompt.
class PositionHost {
public:
    virtual ~PositionHost() = default;
    virtual DbObj* PositionDb() = 0;
    virtual std::string PositionSet() = 0;
    // The window's current index ("" for none).
    virtual std::string CurrentIndex() = 0;
    // Reorders the window on its set's index i (0-based).
    virtual void O_Order_Click(int index) = 0;
};

// 1 OK, 2 Cancel. With a window the prompt offers its set's indexes.
int AskPosition(std::string& answer, std::string& defaultText, PositionHost* window = nullptr,
                const std::string& heading = {});
// Whether a record of the set holds exactly these keys (it is then the
// current one). The finds position on the nearest key at or after the
// answer; this tells the operator when that is not what was asked.
bool MatchesExactly(DbObj& db, const std::string& set, const std::vector<std::string>& keys);
// What the status shows after a find that found only the nearest key.
std::string NearestKeyText(const std::string& answer);
int PositionDialog(const std::string& prompt, const std::string& title,
                   const std::string& defaultText, int maxLength, std::string& answer,
                   PositionHost& window);

} // namespace kora::lists
