#pragma once
// A list box: single or multiple selection, TAB-separated columns at tab stops.

#include "platform/forms/ListControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QListWidget;

namespace forms {

class ListBox : public ListControl {
public:
    ListBox(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::ListBox; }
    void AddItem(const std::string& item, int index = -1) override;
    void RemoveItem(int index) override;
    void Clear() override;
    int ListCount() const override;
    std::string List(int index) const override;
    void SetList(int index, const std::string& item) override;
    int ListIndex() const override;
    void SetListIndex(int index) override;
    std::int32_t ItemData(int index) const override;
    void SetItemData(int index, std::int32_t value) override;
    int TopIndex() const override;
    void SetTopIndex(int index) override;
    bool Selected(int index) const;
    void SetSelected(int index, bool on);
    int SelCount() const;
    int MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(int mode); // 0 none, 1 simple, 2 extended
    std::string Text() const;
    int ItemHeightPixels() const;
    void SetItemHeightPixels(int pixels);
    // Items draw TAB-separated columns at these stops (pixels); none: a stop
    // every 32 dialog units; one: a stop at every multiple of it.
    void SetTabStopsPixels(const std::vector<int>& stops);
    const std::vector<int>& TabStopsPixels() const { return m_tabStops; }
    // Where a TAB that starts at x (pixels from the item's text) ends.
    int NextTabStop(int x) const;
    // The item's rectangle in the list's client area, pixels; false when the
    // index is out of range.
    bool ItemRect(int index, int& left, int& top, int& right, int& bottom) const;
    bool Redraw() const { return m_redraw; }
    void SetRedraw(bool on);
    std::unique_ptr<ListBox> CreateSibling(int index) const;
    QListWidget* ListWidget() const { return m_list; }
    // Button (1 left, 2 right, 4 middle; on a move the buttons held), shift
    // bits and the pointer's position in twips from the list's top left; a
    // pressed button keeps reporting while the pointer is outside the list.
    std::function<void(int button, int shift, double x, double y)> OnMouseDown;
    std::function<void(int button, int shift, double x, double y)> OnMouseMove;
    std::function<void(int button, int shift, double x, double y)> OnMouseUp;

private:
    QListWidget* m_list;
    int m_multiSelect = 0;
    int m_itemHeight = 0;
    std::vector<int> m_tabStops;
    bool m_redraw = true;
    bool m_setting = false;
};

} // namespace forms
