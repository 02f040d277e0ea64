/*
 * Implements the combo control on a QComboBox, which itself holds the items, their data and the
 * text, so the getters read the widget and no copy can drift. Style 2 has no edit field, hence the
 * tests of lineEdit(); in the other styles the text may match no item. m_setting is raised while
 * items are added or removed so that index moves caused by that do not fire OnClick, whereas a
 * selection changed by code does.
 */
#include "platform/forms/ComboBox.h"

#include "platform/vb/Error.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace forms {

ComboBox::ComboBox(Form& form, std::string name, Control* container, int index)
    : ListControl(form, std::move(name), container, index), m_combo(new QComboBox()) {
    m_backColor = White;
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    AttachWidget(m_combo);
    SetStyle(0);
    QObject::connect(m_combo, &QComboBox::currentIndexChanged, Guard(), [this](int) {
        if (!m_setting) Fire(OnClick);
    });
    Control::Move(0, 0, 1215, 315);
}

void ComboBox::SetStyle(int style) {
    m_style = style;
    m_combo->setEditable(style != 2);
    if (m_combo->lineEdit()) {
        // Making the combo editable again creates a new edit field, so the stored limit is applied
        // here too. Zero or less means 32767.
        m_combo->lineEdit()->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
        QObject::connect(m_combo->lineEdit(), &QLineEdit::textChanged, Guard(),
                         [this] { Fire(OnChange); });
    }
}

void ComboBox::SetMaxLength(int length) {
    m_maxLength = length;
    if (m_combo->lineEdit()) m_combo->lineEdit()->setMaxLength(length > 0 ? length : 32767);
}

void ComboBox::AddItem(const std::string& item, int index) {
    int count = ListCount();
    // -1 is the omitted index: at the end, or in order when sorted.
    if (index > count || index < -1) vb::Raise(5);
    // With 3 items, 0 to 3 are accepted and 3 appends. An explicit index is obeyed even in a
    // sorted list.
    int at = index >= 0 ? index : (m_sorted ? SortedPosition(item) : count);
    m_setting = true;
    std::string keep = Text();
    m_combo->insertItem(at, ToQString(item), 0);
    // Qt selects the first item put into an empty combo, which would overwrite typed text; the
    // selection is undone and the text put back.
    if (m_combo->currentIndex() == 0 && count == 0 && m_style != 2) {
        m_combo->setCurrentIndex(-1);
        if (m_combo->lineEdit()) m_combo->lineEdit()->setText(ToQString(keep));
    }
    m_setting = false;
}

void ComboBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) vb::Raise(5);
    m_setting = true;
    m_combo->removeItem(index);
    m_setting = false;
}

void ComboBox::Clear() {
    m_setting = true;
    m_combo->clear();
    m_setting = false;
}

int ComboBox::ListCount() const {
    return m_combo->count();
}

std::string ComboBox::List(int index) const {
    if (index < 0 || index >= ListCount()) return {};
    return FromQString(m_combo->itemText(index));
}

void ComboBox::SetList(int index, const std::string& item) {
    CheckIndex(index, ListCount());
    m_combo->setItemText(index, ToQString(item));
}

int ComboBox::ListIndex() const {
    // Once the text is edited away from the current item, no item counts as selected: with Rosso
    // current and Rossi typed, the answer is -1.
    if (m_style != 2 && m_combo->currentIndex() >= 0 &&
        m_combo->currentText() != m_combo->itemText(m_combo->currentIndex()))
        return -1;
    return m_combo->currentIndex();
}

void ComboBox::SetListIndex(int index) {
    if (index < -1 || index >= ListCount()) vb::Raise(380);
    m_combo->setCurrentIndex(index);
    // If the index was already -1, setting it changes nothing, so typed text has to be cleared
    // separately.
    if (index == -1 && m_combo->lineEdit()) m_combo->lineEdit()->clear();
}

std::int32_t ComboBox::ItemData(int index) const {
    CheckIndex(index, ListCount());
    return m_combo->itemData(index).toInt();
}

void ComboBox::SetItemData(int index, std::int32_t value) {
    CheckIndex(index, ListCount());
    m_combo->setItemData(index, value);
}

std::string ComboBox::Text() const {
    return FromQString(m_combo->currentText());
}

void ComboBox::SetText(const std::string& text) {
    if (m_combo->lineEdit()) {
        m_combo->lineEdit()->setText(ToQString(text));
        return;
    }
    // A drop-down list takes only one of its items (383 otherwise).
    int at = m_combo->findText(ToQString(text), Qt::MatchFixedString);
    if (at < 0) vb::Raise(383);
    m_combo->setCurrentIndex(at);
}

void ComboBox::ShowDropDown(bool open) {
    if (open)
        m_combo->showPopup();
    else
        m_combo->hidePopup();
}

bool ComboBox::IsDroppedDown() const {
    return m_combo->view() && m_combo->view()->isVisible();
}

// Copies settings only; the items are not carried over.
std::unique_ptr<ComboBox> ComboBox::CreateSibling(int index) const {
    auto c = std::make_unique<ComboBox>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    c->SetStyle(m_style);
    c->m_sorted = m_sorted;
    c->SetMaxLength(m_maxLength);
    return c;
}

} // namespace forms
