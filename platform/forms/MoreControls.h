#pragma once
// The further controls of the windows: the grid, the 3-D panel and the
// three-dimensional look-alikes of the standard controls, the tab control,
// the spin button, the picture strip and the serial port.

#include "platform/forms/Controls.h"

#include <QImage>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTableWidget;
class QTabBar;
class QFrame;
class QSerialPort;

namespace forms {

// A grid of text cells with fixed (grey) heading rows and columns.
class Grid : public Control {
public:
    Grid(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Grid; }
    int Rows() const;
    int Cols() const;
    void SetRows(int rows);
    void SetCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    int FixedCols() const { return m_fixedCols; }
    void SetFixedRows(int n);
    void SetFixedCols(int n);
    int Row() const { return m_row; }
    int Col() const { return m_col; }
    void SetRow(int row);
    void SetCol(int col);
    std::string Text() const { return TextMatrix(m_row, m_col); }
    void SetText(const std::string& text) { SetTextMatrix(m_row, m_col, text); }
    std::string TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const std::string& text);
    double ColWidth(int col) const;
    void SetColWidth(int col, double twips);
    double RowHeight(int row) const;
    void SetRowHeight(int row, double twips);
    int TopRow() const;
    void SetTopRow(int row);
    // Cells of the new row separated by TAB; index -1 appends.
    void AddItem(const std::string& item, int index = -1);
    void RemoveItem(int index);
    std::function<void()> OnRowColChange;
    QTableWidget* Table() const { return m_table; }

private:
    void CheckCell(int row, int col) const;
    void Paint();
    QTableWidget* m_table;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_row = 1;
    int m_col = 1;
};

// A raised or sunken panel with a caption; also a container.
class Panel3D : public Control {
public:
    Panel3D(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Other; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    // 0 none, 1 inset, 2 raised.
    int BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(int bevel);
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment);
    std::function<void()> OnChange;

private:
    QFrame* m_frame;
    QLabel* m_label;
    std::string m_caption;
    int m_bevelOuter = 2;
    int m_alignment = 7; // centred
};

// The three-dimensional look-alikes behave as the standard controls.
using SSCommand = CommandButton;
using SSCheck = CheckBox;
using SSFrame = Frame;
using SSOption = OptionButton;
using SSPanel = Panel3D;

// Tabs over one area; each control is placed on a tab and shows only there.
class TabControl : public Control {
public:
    TabControl(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Other; }
    int Tabs() const;
    void SetTabs(int count);
    int Tab() const;
    void SetTab(int tab);
    std::string TabCaption(int tab) const;
    void SetTabCaption(int tab, const std::string& caption);
    bool TabEnabled(int tab) const;
    void SetTabEnabled(int tab, bool on);
    void PlaceOnTab(int tab, Control& control);
    // Raised with the previous tab.
    std::function<void(int previousTab)> OnTabClick;

private:
    void ShowTab(int tab);
    QTabBar* m_bar;
    std::map<int, std::vector<Control*>> m_members;
    int m_current = 0;
    bool m_setting = false;
};

class SpinButton : public Control {
public:
    SpinButton(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Other; }
    std::function<void()> OnSpinUp;
    std::function<void()> OnSpinDown;
    void SpinUp() { Fire(OnSpinUp); }
    void SpinDown() { Fire(OnSpinDown); }
};

// A strip of equal pictures in rows and columns.
class PictureClip : public Control {
public:
    PictureClip(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Other; }
    bool HasGeometry() const override { return false; }
    bool HasFont() const override { return false; }
    void SetPicture(const QImage& image) { m_image = image; }
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    void SetRows(int rows);
    void SetCols(int cols);
    // Cell i, counted along the rows from 0; 380 out of range.
    QImage GraphicCell(int index) const;

private:
    QImage m_image;
    int m_rows = 1;
    int m_cols = 1;
};

// The serial port control. Port n is /dev/ttyS(n-1) unless $KORA_COMn names
// another device.
class SerialPort : public Control {
public:
    SerialPort(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ~SerialPort() override;
    ControlKind Kind() const override { return ControlKind::SerialPort; }
    bool HasGeometry() const override { return false; }
    bool HasFont() const override { return false; }
    int CommPort() const { return m_port; }
    void SetCommPort(int port);
    // "baud,parity,data,stop", for example "9600,n,8,1".
    const std::string& Settings() const { return m_settings; }
    void SetSettings(const std::string& settings);
    // 0 none, 1 XON/XOFF, 2 RTS/CTS.
    int Handshaking() const { return m_handshaking; }
    void SetHandshaking(int mode) { m_handshaking = mode; }
    bool PortOpen() const;
    // Opening a port that cannot be opened raises 8002 (invalid port) or 8005 (already open).
    void SetPortOpen(bool open);
    void Output(const std::string& bytes);
    std::string Input();
    int InBufferCount() const;
    static std::string DeviceOf(int port);

private:
    std::unique_ptr<QSerialPort> m_serial;
    int m_port = 1;
    std::string m_settings = "9600,n,8,1";
    int m_handshaking = 0;
};

} // namespace forms
