/*
 * Wraps a Qt combo box as a list control whose items, selection and text are read from and written
 * to the widget itself. Style, length limit and the event flag are the state held beside it. The
 * style decides whether a line edit exists, and with it whether free text is possible or only the
 * listed items.
 */
#pragma once
// A combo box: drop-down combo, simple combo or drop-down list.

#include "platform/forms/ListControl.h"

#include <cstdint>
#include <memory>
#include <string>

class QComboBox;

namespace forms {

class ComboBox : public ListControl {
public:
    ComboBox(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::ComboBox; }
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
    // The list scrolls inside Qt's popup, so the top row is reported as 0 and setting it does
    // nothing.
    int TopIndex() const override { return 0; }
    void SetTopIndex(int) override {}
    std::string Text() const;
    void SetText(const std::string& text);
    int Style() const { return m_style; }
    void SetStyle(int style); // 0 drop-down combo, 1 simple, 2 drop-down list
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    void ShowDropDown(bool open);
    bool IsDroppedDown() const;
    std::unique_ptr<ComboBox> CreateSibling(int index) const;
    QComboBox* Combo() const { return m_combo; }

private:
    QComboBox* m_combo;
    int m_style = 0;
    int m_maxLength = 0;
    // True while the class itself changes the items, so that the index change this causes raises
    // no OnClick.
    bool m_setting = false;
};

} // namespace forms
