/*
 * Wraps Qt widgets, a QImage and a QSerialPort as form controls: a grid, a captioned panel, a tab
 * strip, a spin button, a picture strip cut into cells, and a serial port. The visual constructors
 * build the widget, hand it to AttachWidget and then set a default place with Control::Move. Qt
 * signals come in through lambdas tied to Guard() and go out as the control's own events.
 * Arguments outside the accepted range are mostly reported through vb::Raise with a numeric error,
 * before any state changes.
 */
#include "platform/forms/MoreControls.h"

#include "platform/forms/Form.h"
#include "platform/vb/Error.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSerialPort>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>

namespace forms {

// ---------------------------------------------------------------- Grid

Grid::Grid(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_table(new QTableWidget(2, 2)) {
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    QObject::connect(m_table, &QTableWidget::currentCellChanged, Guard(), [this](int r, int c, int, int) {
        // Qt reports -1 when no cell is current; such a change is dropped, so the stored position
        // and OnRowColChange deal with real cells.
        if (r < 0 || c < 0) return;
        m_row = r;
        m_col = c;
        Fire(OnRowColChange);
    });
    QObject::connect(m_table, &QTableWidget::cellClicked, Guard(), [this](int, int) { Fire(OnClick); });
    AttachWidget(m_table);
    Control::Move(0, 0, 2400, 1200);
    Paint();
}

int Grid::Rows() const { return m_table->rowCount(); }
int Grid::Cols() const { return m_table->columnCount(); }

void Grid::SetRows(int rows) {
    if (rows < m_fixedRows + 1 && rows < 1) vb::Raise(30009);
    m_table->setRowCount(rows);
    // Shrinking pulls the current row back inside: from 10 rows to 4, a current row of 7 becomes
    // 3.
    if (m_row >= rows) m_row = rows - 1;
    Paint();
}

void Grid::SetCols(int cols) {
    if (cols < 1) vb::Raise(30010);
    m_table->setColumnCount(cols);
    if (m_col >= cols) m_col = cols - 1;
    Paint();
}

void Grid::SetFixedRows(int n) {
    // At least one row must stay outside the fixed ones, so a grid of 2 rows accepts 0 or 1 here.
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
    // This moves the stored position alone. The table's own current cell stays where it is, and no
    // OnRowColChange follows from here.
    m_row = row;
}

void Grid::SetCol(int col) {
    if (col < 0 || col >= Cols()) vb::Raise(30010);
    m_col = col;
}

std::string Grid::TextMatrix(int row, int col) const {
    CheckCell(row, col);
    QTableWidgetItem* item = m_table->item(row, col);
    // A cell without an item reads as empty text rather than as an error.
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
    // Row 0 stands in for the row, so the one range check serves for columns too; RowHeight does
    // the same with column 0.
    CheckCell(0, col);
    return m_table->columnWidth(col) * double(TwipsPerPixel);
}

void Grid::SetColWidth(int col, double twips) {
    CheckCell(0, col);
    // Qt keeps widths in whole pixels, so ColWidth gives back a multiple of TwipsPerPixel, which
    // can differ a little from the value set.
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
    // rowAt(0) is the row at the top edge of the view, or -1 when there is none. Both -1 and a
    // fixed row are answered with the first non-fixed row: with one fixed row, 0 becomes 1.
    int row = m_table->rowAt(0);
    return row < m_fixedRows ? m_fixedRows : row;
}

void Grid::SetTopRow(int row) {
    CheckCell(row, 0);
    m_table->scrollToItem(m_table->item(row, 0) ? m_table->item(row, 0) : new QTableWidgetItem(),
                          QAbstractItemView::PositionAtTop);
    m_table->verticalScrollBar()->setValue(row - m_fixedRows);
}

void Grid::AddItem(const std::string& item, int index) {
    // A negative index appends. An index equal to Rows() does the same, and a larger one is
    // refused.
    int at = index < 0 ? Rows() : index;
    if (at > Rows()) vb::Raise(381);
    m_table->insertRow(at);
    size_t start = 0;
    for (int c = 0; c < Cols(); ++c) {
        size_t tab = item.find('\t', start);
        // One TAB-separated field goes into each column. For "a\tb" in three columns, start runs
        // 0, 2, 4: the cells get "a" and "b", and since 4 is past the length 3, the last one is
        // empty. The test on start matters because substr throws beyond the end of the text.
        // Fields beyond the last column are dropped.
        std::string cell = start <= item.size() ? item.substr(start, tab == std::string::npos ? std::string::npos : tab - start) : std::string();
        m_table->setItem(at, c, new QTableWidgetItem(ToQString(cell)));
        if (tab == std::string::npos) start = item.size() + 1;
        else start = tab + 1;
    }
    Paint();
}

void Grid::RemoveItem(int index) {
    // Fixed rows cannot be removed, so those that remain keep their indexes and their grey colour
    // without a repaint.
    if (index < m_fixedRows || index >= Rows()) vb::Raise(381);
    // The last non-fixed row cannot go (error 30015, as the grid refused it).
    if (Rows() - 1 <= m_fixedRows) vb::Raise(30015);
    m_table->removeRow(index);
}

// Gives every cell an item and colours it grey if its row or column is fixed, white otherwise. It
// walks the whole table, so its cost grows with rows times columns, and SetTextMatrix pays it on
// every call. Methods that add cells or move the fixed area must end with it, or new cells would
// lack an item and colours would be stale.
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

// ---------------------------------------------------------------- Panel3D

Panel3D::Panel3D(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_frame(new QFrame()), m_label(new QLabel(m_frame)) {
    m_frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_label);
    // Plain text keeps Qt from reading a caption with tags in it as rich text.
    m_label->setTextFormat(Qt::PlainText);
    AttachWidget(m_frame);
    SetBevelOuter(2);
    SetAlignment(7);
    Control::Move(0, 0, 1215, 375);
}

void Panel3D::SetCaption(const std::string& caption) {
    bool changed = caption != m_caption;
    m_caption = caption;
    m_label->setText(ToQString(caption));
    // OnChange comes last, so a handler sees the new caption in both the member and the label.
    // Setting the same text again raises nothing.
    if (changed) Fire(OnChange);
}

void Panel3D::SetBevelOuter(int bevel) {
    m_bevelOuter = bevel;
    m_frame->setFrameStyle(bevel == 0 ? QFrame::NoFrame : (QFrame::Panel | (bevel == 1 ? QFrame::Sunken : QFrame::Raised)));
}

void Panel3D::SetAlignment(int alignment) {
    m_alignment = alignment;
    // 0-2 left top/middle/bottom, 3-5 right, 6-8 centre.
    Qt::Alignment h = alignment < 3 ? Qt::AlignLeft : alignment < 6 ? Qt::AlignRight : Qt::AlignHCenter;
    // The remainder picks the vertical place within each group of three: 5 is in the right-hand
    // group, and 5 % 3 = 2 puts it at the bottom.
    int v = alignment % 3;
    m_label->setAlignment(h | (v == 0 ? Qt::AlignTop : v == 1 ? Qt::AlignVCenter : Qt::AlignBottom));
    if (alignment == 7) m_label->setAlignment(Qt::AlignCenter);
}

// ---------------------------------------------------------------- TabControl

TabControl::TabControl(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_bar(new QTabBar()) {
    AttachWidget(m_bar);
    // The first tabs are made before the signal is connected, so building the control raises no
    // tab event.
    SetTabs(3);
    QObject::connect(m_bar, &QTabBar::currentChanged, Guard(), [this](int tab) {
        if (m_setting || tab < 0) return;
        // ShowTab overwrites m_current, so the tab being left is saved first; OnTabClick receives
        // that one, not the new one.
        int previous = m_current;
        ShowTab(tab);
        if (OnTabClick) OnTabClick(previous);
    });
    Control::Move(0, 0, 4800, 360);
}

int TabControl::Tabs() const { return m_bar->count(); }

void TabControl::SetTabs(int count) {
    if (count < 1) vb::Raise(380);
    // Adding the first tab or removing the current one makes Qt emit currentChanged. The flag
    // makes the handler ignore this, so changing the count is not taken for a click. New tabs are
    // named from their zero-based position: three tabs become "Tab 0" to "Tab 2".
    m_setting = true;
    while (m_bar->count() < count) m_bar->addTab(QString("Tab %1").arg(m_bar->count()));
    while (m_bar->count() > count) m_bar->removeTab(m_bar->count() - 1);
    m_setting = false;
}

int TabControl::Tab() const { return m_current; }

void TabControl::SetTab(int tab) {
    if (tab < 0 || tab >= Tabs()) vb::Raise(380);
    // When the bar's index changes, the signal handler runs inside this call, shows the tab and
    // raises OnTabClick, so setting the tab from code counts as a click. The next line covers the
    // case where the bar was already on this tab and sent no signal.
    m_bar->setCurrentIndex(tab);
    if (m_current != tab) ShowTab(tab);
}

std::string TabControl::TabCaption(int tab) const {
    if (tab < 0 || tab >= Tabs()) vb::Raise(380);
    return FromQString(m_bar->tabText(tab));
}

void TabControl::SetTabCaption(int tab, const std::string& caption) {
    if (tab < 0 || tab >= Tabs()) vb::Raise(380);
    m_bar->setTabText(tab, ToQString(caption));
}

bool TabControl::TabEnabled(int tab) const { return m_bar->isTabEnabled(tab); }
void TabControl::SetTabEnabled(int tab, bool on) { m_bar->setTabEnabled(tab, on); }

void TabControl::PlaceOnTab(int tab, Control& control) {
    // The list holds plain pointers and owns nothing. ShowTab follows them at each switch, so a
    // control placed here must stay alive as long as tabs can change.
    m_members[tab].push_back(&control);
    if (QWidget* w = control.Widget()) w->setVisible(tab == m_current && control.Visible());
}

// Shows the widgets placed on the given tab and hides those of the others. A control's own Visible
// still counts, so one hidden by the program stays hidden when its tab comes to the front.
void TabControl::ShowTab(int tab) {
    m_current = tab;
    for (auto& [t, members] : m_members)
        for (Control* c : members)
            if (QWidget* w = c->Widget()) w->setVisible(t == tab && c->Visible());
}

// ---------------------------------------------------------------- SpinButton

SpinButton::SpinButton(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index) {
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(box);
    auto* down = new QToolButton(box);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    // While a button is held down, Qt repeats its clicked signal, so SpinUp or SpinDown runs again
    // and again until release.
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    up->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    down->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(up);
    layout->addWidget(down);
    QObject::connect(up, &QToolButton::clicked, Guard(), [this] { SpinUp(); });
    QObject::connect(down, &QToolButton::clicked, Guard(), [this] { SpinDown(); });
    AttachWidget(box);
    Control::Move(0, 0, 255, 495);
}

// ---------------------------------------------------------------- PictureClip

PictureClip::PictureClip(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index) {}

void PictureClip::SetRows(int rows) {
    // Refusing counts below 1 here and in SetCols keeps zero out of the divisions in GraphicCell.
    if (rows < 1) vb::Raise(380);
    m_rows = rows;
}

void PictureClip::SetCols(int cols) {
    if (cols < 1) vb::Raise(380);
    m_cols = cols;
}

QImage PictureClip::GraphicCell(int index) const {
    if (index < 0 || index >= m_rows * m_cols || m_image.isNull()) vb::Raise(380);
    // Cells are numbered from 0, left to right and then down. With 4 columns and 2 rows on a 64 by
    // 32 image each cell is 16 by 16, and index 5 is column 1, row 1, copied from (16, 16). The
    // divisions round down, so leftover pixels at the right and bottom belong to no cell.
    int w = m_image.width() / m_cols;
    int h = m_image.height() / m_rows;
    return m_image.copy((index % m_cols) * w, (index / m_cols) * h, w, h);
}

// ---------------------------------------------------------------- SerialPort

SerialPort::SerialPort(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_serial(std::make_unique<QSerialPort>()) {}

SerialPort::~SerialPort() {
    if (m_serial->isOpen()) m_serial->close();
}

// An environment variable can redirect a port number to any device: port 3 looks at KORA_COM3
// first. If that is unset or empty, the number becomes a zero-based system name, here /dev/ttyS2.
std::string SerialPort::DeviceOf(int port) {
    std::string variable = "KORA_COM" + std::to_string(port);
    if (const char* device = std::getenv(variable.c_str()); device && *device) return device;
    return "/dev/ttyS" + std::to_string(port - 1);
}

void SerialPort::SetCommPort(int port) {
    if (port < 1 || port > 99) vb::Raise(8002);
    // The number cannot change while the port is open, since the open device was chosen from it.
    if (PortOpen()) vb::Raise(8005);
    m_port = port;
}

void SerialPort::SetSettings(const std::string& settings) {
    // "baud,parity,data,stop"; a malformed text is refused (380).
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        size_t comma = settings.find(',', start);
        // Splits at each comma and keeps empty fields, so "9600,n,8,1" gives four and "9600,,8,1"
        // does too.
        f.push_back(settings.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Just the field count and a positive baud rate are checked. The other fields are read when
    // the port opens, where unknown values fall back to defaults.
    if (f.size() != 4 || std::atoi(f[0].c_str()) <= 0) vb::Raise(380);
    // The text is stored, not applied: a port that is already open keeps its line settings until
    // it is opened again.
    m_settings = settings;
}

bool SerialPort::PortOpen() const { return m_serial->isOpen(); }

void SerialPort::SetPortOpen(bool open) {
    if (!open) {
        // Closing a port that is not open does nothing, whereas opening one twice raises 8005.
        if (m_serial->isOpen()) m_serial->close();
        return;
    }
    if (m_serial->isOpen()) vb::Raise(8005);
    m_serial->setPortName(QString::fromStdString(DeviceOf(m_port)));
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        size_t comma = m_settings.find(',', start);
        f.push_back(m_settings.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (!m_serial->open(QIODevice::ReadWrite)) vb::Raise(8002);
    m_serial->setBaudRate(std::atoi(f[0].c_str()));
    // The first letter decides, in either case; an empty or unknown one means no parity. The cast
    // to unsigned char is needed because tolower is undefined for negative values.
    char parity = f[1].empty() ? 'n' : static_cast<char>(std::tolower(static_cast<unsigned char>(f[1][0])));
    m_serial->setParity(parity == 'e' ? QSerialPort::EvenParity
                        : parity == 'o' ? QSerialPort::OddParity
                        : parity == 'm' ? QSerialPort::MarkParity
                        : parity == 's' ? QSerialPort::SpaceParity
                                        : QSerialPort::NoParity);
    int bits = std::atoi(f[2].c_str());
    // A data size other than 5, 6 or 7 gives 8 bits, and a stop field other than exactly "2" gives
    // one stop bit.
    m_serial->setDataBits(bits == 5 ? QSerialPort::Data5 : bits == 6 ? QSerialPort::Data6 : bits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    m_serial->setStopBits(f[3] == "2" ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_serial->setFlowControl(m_handshaking == 1 ? QSerialPort::SoftwareControl
                             : m_handshaking == 2 ? QSerialPort::HardwareControl
                                                  : QSerialPort::NoFlowControl);
}

void SerialPort::Output(const std::string& bytes) {
    if (!PortOpen()) vb::Raise(8018);
    if (m_serial->write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        vb::Raise(8015);
    // write() may just queue the bytes, so this blocks the caller for up to 3 seconds while they
    // go out.
    m_serial->waitForBytesWritten(3000);
}

std::string SerialPort::Input() {
    if (!PortOpen()) vb::Raise(8018);
    QByteArray data = m_serial->readAll();
    // The explicit length keeps zero bytes in the data, which a plain C string would cut off.
    // Reading empties the receive buffer, and with nothing received the result is an empty string.
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

// A closed port counts as 0 here instead of raising an error as Input does.
int SerialPort::InBufferCount() const { return PortOpen() ? static_cast<int>(m_serial->bytesAvailable()) : 0; }

} // namespace forms
