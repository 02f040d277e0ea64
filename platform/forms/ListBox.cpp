/*
 * Implements a list box over a QListWidget, which holds the items, their numeric data and the
 * selection. A change of current row is turned into OnClick, whether it comes from the user or
 * from SetListIndex; m_setting mutes that while the list is cleared or deselected. FocusList
 * reports mouse events to the ListBox, and TabbedItemDelegate asks it for tab stops at each paint.
 * Sorting happens as items are added, through SortedPosition.
 */
#include "platform/forms/ListBox.h"

#include "platform/forms/Font.h"

#include "platform/vb/Error.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace forms {

namespace {
// Draws a list item's TAB-separated columns at the list's tab stops.
class TabbedItemDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the ListBox, which must therefore outlive any painting of the widget.
    TabbedItemDelegate(const ListBox& list, QObject* parent)
        : QStyledItemDelegate(parent), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!opt.text.contains(QChar('\t'))) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // Worked out while the option still has its text, as the style may lay out an item without
        // text differently.
        QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        QString text = opt.text;
        // With the text removed, the style draws just the background, selection and focus marks;
        // the columns are then painted over them.
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        painter->save();
        painter->setFont(opt.font);
        bool selected = opt.state & QStyle::State_Selected;
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFontMetrics metrics(opt.font);
        // x is the offset from the left of the text, the same origin NextTabStop uses. With stops
        // at 50 and 120, a first column 20 pixels wide puts the second at 50, while one 60 pixels
        // wide pushes it to 120.
        int x = 0;
        const QStringList columns = text.split(QChar('\t'));
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i > 0) x = m_list.NextTabStop(x);
            // Clamped at 0 so that a column starting beyond the right edge gets an empty
            // rectangle, not a negative width.
            QRect cell(textRect.left() + x, textRect.top(), std::max(0, textRect.width() - x),
                       textRect.height());
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              columns[i]);
            x += metrics.horizontalAdvance(columns[i]);
        }
        painter->restore();
    }

private:
    const ListBox& m_list;
};
// A list that takes the focus without choosing an item: Qt makes the first
// item current when a list without one gains the focus by key or by
// activation, which would read as a choice and raise Click. Such a focus is
// taken as a mouse focus is: nothing is current until a click or a key chooses.
class FocusList : public QListWidget {
public:
    explicit FocusList(ListBox* box) : m_box(box) {}

protected:
    void Mouse(QMouseEvent* e, const std::function<void(int, int, double, double)>& handler) {
        if (!handler) return;
        int button = e->button() == Qt::LeftButton     ? 1
                     : e->button() == Qt::RightButton  ? 2
                     : e->button() == Qt::MiddleButton ? 4
                                                       : 0;
        // Qt reports no single button for a move, so the held ones are combined: left and right
        // together give 3.
        if (e->type() == QEvent::MouseMove) {
            const Qt::MouseButtons b = e->buttons();
            button = (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
                     (b & Qt::MiddleButton ? 4 : 0);
        }
        const int shift = (e->modifiers() & Qt::ShiftModifier ? 1 : 0) |
                          (e->modifiers() & Qt::ControlModifier ? 2 : 0) |
                          (e->modifiers() & Qt::AltModifier ? 4 : 0);
        // The event's position is relative to the viewport; mapping it to the list adds the frame,
        // so that positions count from the control's own corner.
        const QPoint at = viewport()->mapTo(this, e->position().toPoint());
        handler(button, shift, at.x() * double(TwipsPerPixel), at.y() * double(TwipsPerPixel));
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Qt's handling runs first, so the current row has already moved, and OnClick has been
        // raised for it, when OnMouseDown is called.
        QListWidget::mousePressEvent(e);
        Mouse(e, m_box->OnMouseDown);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        QListWidget::mouseMoveEvent(e);
        Mouse(e, m_box->OnMouseMove);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QListWidget::mouseReleaseEvent(e);
        Mouse(e, m_box->OnMouseUp);
    }
    // The viewport takes a double-click on the items and keeps it from the
    // list's own event filter: the control's event is raised here.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QListWidget::mouseDoubleClickEvent(e);
        e->accept();
        m_box->Fire(m_box->OnDblClick);
    }
    void focusInEvent(QFocusEvent* event) override {
        // With a row already current Qt has none to pick, so the real focus reason can be passed
        // on.
        if (currentRow() >= 0 || event->reason() == Qt::MouseFocusReason) {
            QListWidget::focusInEvent(event);
            return;
        }
        QFocusEvent asByMouse(event->type(), Qt::MouseFocusReason);
        QListWidget::focusInEvent(&asByMouse);
    }

private:
    ListBox* m_box;
};

} // namespace

ListBox::ListBox(Form& form, std::string name, Control* container, int index)
    : ListControl(form, std::move(name), container, index), m_list(new FocusList(this)) {
    m_backColor = White;
    // The view does not take ownership of a delegate; the parent given here is what deletes it.
    m_list->setItemDelegate(new TabbedItemDelegate(*this, m_list));
    QObject::connect(m_list, &QListWidget::currentRowChanged, Guard(), [this](int) {
        if (!m_setting) Fire(OnClick);
    });
    AttachWidget(m_list);
    Control::Move(0, 0, 1215, 1035);
    QPalette p = m_list->palette();
    // Item views fill their background from the palette's Base colour.
    p.setColor(QPalette::Base, ToQColor(m_backColor));
    m_list->setPalette(p);
}

void ListBox::AddItem(const std::string& item, int index) {
    int count = ListCount();
    // -1 is the omitted index: at the end, or in order when sorted.
    if (index > count || index < -1) vb::Raise(5);
    // An explicit index wins even in a sorted list. With three items, 3 appends and 4 raises error
    // 5. A sorted insert goes before the first greater item, so an equal one lands after those
    // already there.
    int at = index >= 0 ? index : (m_sorted ? SortedPosition(item) : count);
    auto* w = new QListWidgetItem(ToQString(item));
    w->setData(Qt::UserRole, 0);
    // Gives a new item the height that SetItemHeightPixels applied to the existing ones.
    if (m_itemHeight > 0) w->setSizeHint(QSize(0, m_itemHeight));
    m_list->insertItem(at, w);
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) vb::Raise(5);
    // takeItem hands the item over to the caller, who has to delete it.
    delete m_list->takeItem(index);
}

void ListBox::Clear() {
    // Clearing drops the current row, which would otherwise be raised as a click.
    m_setting = true;
    m_list->clear();
    m_setting = false;
}

int ListBox::ListCount() const {
    return m_list->count();
}

std::string ListBox::List(int index) const {
    // Reading out of range yields an empty string, whereas SetList and ItemData raise an error.
    if (index < 0 || index >= ListCount()) return {};
    return FromQString(m_list->item(index)->text());
}

void ListBox::SetList(int index, const std::string& item) {
    CheckIndex(index, ListCount());
    m_list->item(index)->setText(ToQString(item));
}

int ListBox::ListIndex() const {
    return m_list->currentRow();
}

void ListBox::SetListIndex(int index) {
    if (index < -1 || index >= ListCount()) vb::Raise(380);
    // Deselecting is silent. Qt tracks the current row and the selection separately, so both are
    // reset.
    if (index == -1) {
        m_setting = true;
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
        m_setting = false;
        return;
    }
    // Not muted: moving to another row raises OnClick as a user's choice does, and setting the row
    // that is already current raises nothing.
    m_list->setCurrentRow(index);
}

std::int32_t ListBox::ItemData(int index) const {
    CheckIndex(index, ListCount());
    return m_list->item(index)->data(Qt::UserRole).toInt();
}

void ListBox::SetItemData(int index, std::int32_t value) {
    CheckIndex(index, ListCount());
    m_list->item(index)->setData(Qt::UserRole, value);
}

int ListBox::TopIndex() const {
    // Finds the item under a point just inside the viewport's top left corner; an empty list gives
    // 0.
    QListWidgetItem* top = m_list->itemAt(2, 2);
    return top ? m_list->row(top) : 0;
}

void ListBox::SetTopIndex(int index) {
    CheckIndex(index, ListCount());
    m_list->scrollToItem(m_list->item(index), QAbstractItemView::PositionAtTop);
}

bool ListBox::Selected(int index) const {
    CheckIndex(index, ListCount());
    return m_list->item(index)->isSelected();
}

void ListBox::SetSelected(int index, bool on) {
    CheckIndex(index, ListCount());
    m_list->item(index)->setSelected(on);
}

int ListBox::SelCount() const {
    return static_cast<int>(m_list->selectedItems().size());
}

void ListBox::SetMultiSelect(int mode) {
    m_multiSelect = mode;
    m_list->setSelectionMode(mode == 1   ? QAbstractItemView::MultiSelection
                             : mode == 2 ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
}

std::string ListBox::Text() const {
    return ListIndex() >= 0 ? List(ListIndex()) : std::string();
}

int ListBox::ItemHeightPixels() const {
    if (m_itemHeight > 0) return m_itemHeight;
    // Without a set height the value is computed from the font at each call, so it follows font
    // changes.
    return QFontMetrics(ToQFont(GetFont())).height();
}

void ListBox::SetItemHeightPixels(int pixels) {
    m_itemHeight = pixels;
    for (int i = 0; i < ListCount(); ++i)
        m_list->item(i)->setSizeHint(QSize(0, pixels));
}

void ListBox::SetTabStopsPixels(const std::vector<int>& stops) {
    m_tabStops = stops;
    // The stops are read while painting, so a repaint is enough to apply them.
    m_list->viewport()->update();
}

// The result is greater than x, so a column never starts where the previous one ended. Stops of
// zero or less are skipped, which also keeps the division below from dividing by zero.
int ListBox::NextTabStop(int x) const {
    std::vector<int> stops;
    for (int stop : m_tabStops)
        if (stop > 0) stops.push_back(stop);
    // One stop, or none (32 dialog units), repeats across the line.
    if (stops.size() <= 1) {
        // A horizontal dialog unit is a quarter of the base unit, so 32 of them make 8 base units.
        // With a single stop at 40, x = 0 gives 40, x = 40 gives 80 and x = 95 gives 120.
        int step = stops.empty() ? 8 * DialogBaseUnitX() : stops[0];
        return (x / step + 1) * step;
    }
    // Scanned in the order given, so the stops need to ascend for the nearest one to be found:
    // with 50 and 120, x = 50 gives 120.
    for (int stop : stops)
        if (stop > x) return stop;
    // Past the last stop a TAB is one blank.
    return x + std::max(1, TextWidthPixels(GetFont(), " "));
}

bool ListBox::ItemRect(int index, int& left, int& top, int& right, int& bottom) const {
    if (index < 0 || index >= ListCount()) return false;
    QRect r = m_list->visualItemRect(m_list->item(index));
    left = r.left();
    top = r.top();
    // Right and bottom are exclusive, unlike QRect::right(): left 0 and width 100 give 100, not
    // 99.
    right = r.left() + r.width();
    bottom = r.top() + r.height();
    return true;
}

void ListBox::SetRedraw(bool on) {
    m_redraw = on;
    // While off, Qt paints nothing of the list, so many changes can be made without flicker;
    // switching on queues a repaint that shows them.
    m_list->setUpdatesEnabled(on);
    if (on) m_list->viewport()->update();
}

std::unique_ptr<ListBox> ListBox::CreateSibling(int index) const {
    auto c = std::make_unique<ListBox>(Parent(), Name(), Container(), index);
    c->CopyBaseFrom(*this);
    // Copies settings and not items; the sort flag is in place before the new list receives its
    // first one.
    c->m_sorted = m_sorted;
    c->SetMultiSelect(m_multiSelect);
    c->SetTabStopsPixels(m_tabStops);
    return c;
}

} // namespace forms
