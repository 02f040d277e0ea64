/*
 * Keeps a text grid on top of a QTableWidget together with a notion of one current cell, held as
 * m_row and m_col. Text and SetText have no storage of their own: they pass that pair to
 * TextMatrix and SetTextMatrix, so what they read or write depends on the row and column set
 * before.
 */
#pragma once

#include "platform/forms/Control.h"

#include <functional>
#include <string>

class QTableWidget;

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
    // Empty until a handler is assigned; calling an empty std::function throws, so test it before
    // a direct call.
    std::function<void()> OnRowColChange;
    QTableWidget* Table() const { return m_table; }

private:
    void CheckCell(int row, int col) const;
    void MoveCurrentCell();
    void Paint();
    QTableWidget* m_table;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    // Starts at cell (1, 1), the first one past the single heading row and column that m_fixedRows
    // and m_fixedCols start with.
    int m_row = 1;
    int m_col = 1;
    bool m_setting = false;
};

} // namespace forms
