#pragma once

#include "platform/forms/Control.h"

#include <cstdint>
#include <functional>
#include <string>

namespace forms {

// List and combo boxes share their item model.
class ListControl : public Control {
public:
    using Control::Control;
    virtual void AddItem(const std::string& item, int index = -1) = 0;
    virtual void RemoveItem(int index) = 0;
    virtual void Clear() = 0;
    virtual int ListCount() const = 0;
    virtual std::string List(int index) const = 0;
    virtual void SetList(int index, const std::string& item) = 0;
    virtual int ListIndex() const = 0;
    virtual void SetListIndex(int index) = 0;
    virtual std::int32_t ItemData(int index) const = 0;
    virtual void SetItemData(int index, std::int32_t value) = 0;
    virtual int TopIndex() const = 0;
    virtual void SetTopIndex(int index) = 0;
    bool Sorted() const { return m_sorted; }
    virtual void SetSorted(bool on) { m_sorted = on; }
    std::function<void()> OnChange;

protected:
    // 381 unless 0 <= index < count.
    static void CheckIndex(int index, int count);
    // Position at which a new item goes in a sorted list.
    int SortedPosition(const std::string& item) const;
    bool m_sorted = false;
};

} // namespace forms
