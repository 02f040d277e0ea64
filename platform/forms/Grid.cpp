/*
 * Wraps a QTableWidget as a grid of text cells whose leading fixed rows and columns are shaded
 * grey. Text, counts and sizes live in the widget, while the current cell and the fixed counts are
 * members kept beside it. A move by the user arrives through the table's signal and raises
 * OnRowColChange; a move by code goes through MoveCurrentCell, which silences that signal.
 */
#include "platform/forms/Grid.h"

#include "platform/vb/Error.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

namespace forms {

Grid::Grid(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_table(new QTableWidget(2, 2)) {
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(m_table, &QTableWidget::currentCellChanged, Guard(),
                     [this](int r, int c, int, int) {
                         // Qt reports -1 when no cell is current, which must not reach Row or Col.
                         // Both are stored before the event fires, so a handler reads the new
                         // position.
                         if (r < 0 || c < 0 || m_setting) return;
                         m_row = r;
                         m_col = c;
                         Fire(OnRowColChange);
                     });
    QObject::connect(m_table, &QTableWidget::cellClicked, Guard(),
                     [this](int, int) { Fire(OnClick); });
    AttachWidget(m_table);
    Control::Move(0, 0, 2400, 1200);
    Paint();
    MoveCurrentCell();
}

int Grid::Rows() const {
    return m_table->rowCount();
}
int Grid::Cols() const {
    return m_table->columnCount();
}

void Grid::SetRows(int rows) {
    if (rows < m_fixedRows + 1 && rows < 1) vb::Raise(30009);
    m_table->setRowCount(rows);
    // Shrinking pulls the current row back inside: with Row at 8, cutting the grid to 5 rows
    // leaves Row at 4.
    if (m_row >= rows) m_row = rows - 1;
    Paint();
    MoveCurrentCell();
}

void Grid::SetCols(int cols) {
    if (cols < 1) vb::Raise(30010);
    m_table->setColumnCount(cols);
    if (m_col >= cols) m_col = cols - 1;
    Paint();
    MoveCurrentCell();
}

void Grid::SetFixedRows(int n) {
    // At least one row must stay unfixed, so a grid of 3 rows accepts 0 to 2.
    if (n < 0 || n >= Rows()) vb::Raise(30011);
    m_fixedRows = n;
    Paint();
}

void Grid::SetFixedCols(int n) {
    if (n < 0 || n >= Cols()) vb::Raise(30012);
    m_fixedCols = n;
    Paint();
}

void Grid::CheckCell(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) vb::Raise(381);
}

// The grid's own numbers for a current row or column out of range.
void Grid::SetRow(int row) {
    if (row < 0 || row >= Rows()) vb::Raise(30009);
    m_row = row;
    MoveCurrentCell();
}

void Grid::SetCol(int col) {
    if (col < 0 || col >= Cols()) vb::Raise(30010);
    m_col = col;
    MoveCurrentCell();
}

// The table's current cell follows Row and Col, so that the next arrow key
// moves on from there; code raises no RowColChange.
void Grid::MoveCurrentCell() {
    // The table signals during setCurrentCell itself, so the flag has to span the call.
    m_setting = true;
    m_table->setCurrentCell(m_row, m_col);
    m_setting = false;
}

std::string Grid::TextMatrix(int row, int col) const {
    CheckCell(row, col);
    QTableWidgetItem* item = m_table->item(row, col);
    return item ? FromQString(item->text()) : std::string();
}

void Grid::SetTextMatrix(int row, int col, const std::string& text) {
    CheckCell(row, col);
    QTableWidgetItem* item = m_table->item(row, col);
    if (!item) {
        item = new QTableWidgetItem();
        m_table->setItem(row, col, item);
    }
    item->setText(ToQString(text));
    Paint();
}

double Grid::ColWidth(int col) const {
    // Only the column is in question; row 0 merely completes the pair to check.
    CheckCell(0, col);
    // The table stores whole pixels, so a width read back is a multiple of TwipsPerPixel and may
    // differ from the one set.
    return m_table->columnWidth(col) * double(TwipsPerPixel);
}

void Grid::SetColWidth(int col, double twips) {
    CheckCell(0, col);
    m_table->setColumnWidth(col, TwipsToPixels(twips));
}

double Grid::RowHeight(int row) const {
    CheckCell(row, 0);
    return m_table->rowHeight(row) * double(TwipsPerPixel);
}

void Grid::SetRowHeight(int row, double twips) {
    CheckCell(row, 0);
    m_table->setRowHeight(row, TwipsToPixels(twips));
}

int Grid::TopRow() const {
    int row = m_table->rowAt(0);
    // Never answers a fixed row; the -1 that rowAt gives when no row is there also becomes
    // FixedRows.
    return row < m_fixedRows ? m_fixedRows : row;
}

void Grid::SetTopRow(int row) {
    CheckCell(row, 0);
    m_table->scrollToItem(m_table->item(row, 0) ? m_table->item(row, 0) : new QTableWidgetItem(),
                          QAbstractItemView::PositionAtTop);
    m_table->verticalScrollBar()->setValue(row - m_fixedRows);
}

void Grid::AddItem(const std::string& item, int index) {
    // A negative index appends, as does one equal to Rows().
    int at = index < 0 ? Rows() : index;
    if (at > Rows()) vb::Raise(381);
    m_table->insertRow(at);
    size_t start = 0;
    // Tabs separate the cells. A start beyond the text's end means it is used up: "a\tb" in three
    // columns gives "a", "b" and an empty cell. Fields beyond the last column are dropped.
    for (int c = 0; c < Cols(); ++c) {
        size_t tab = item.find('\t', start);
        std::string cell =
            start <= item.size()
                ? item.substr(start, tab == std::string::npos ? std::string::npos : tab - start)
                : std::string();
        m_table->setItem(at, c, new QTableWidgetItem(ToQString(cell)));
        if (tab == std::string::npos)
            start = item.size() + 1;
        else
            start = tab + 1;
    }
    Paint();
}

void Grid::RemoveItem(int index) {
    // A fixed row cannot be removed. This test comes first, so a bad index raises 381 even when
    // only one unfixed row is left.
    if (index < m_fixedRows || index >= Rows()) vb::Raise(381);
    // The last non-fixed row cannot go (error 30015, as the grid refused it).
    if (Rows() - 1 <= m_fixedRows) vb::Raise(30015);
    m_table->removeRow(index);
}

// Colour belongs to the cell's item, so empty cells get one here. Each call walks the whole table,
// and SetTextMatrix calls it for every cell written.
void Grid::Paint() {
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Cols(); ++c) {
            QTableWidgetItem* item = m_table->item(r, c);
            if (!item) {
                item = new QTableWidgetItem();
                m_table->setItem(r, c, item);
            }
            bool fixed = r < m_fixedRows || c < m_fixedCols;
            item->setBackground(fixed ? QColor(192, 192, 192) : QColor(255, 255, 255));
        }
}

} // namespace forms
