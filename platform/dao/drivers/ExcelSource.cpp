// The sheets of an Excel workbook (.xls) as read-only tables "Sheet$", read
// with libfreexl; the first row holds the column names.
#include <freexl.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dao/drivers/DriverSupport.h"
#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/DateTime.h"
#include "platform/win/FilePath.h"

namespace dao::drivers {

namespace {

struct Sheet {
    ExternalTable table;
    std::vector<Row> rows;
};

// A date cell text "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
double CellDate(const char* text) {
    int y = 0, m = 0, d = 0, hh = 0, nn = 0, ss = 0;
    double date = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &nn, &ss) >= 3) {
        vb::DateFromParts(y, m, d, date);
    } else {
        std::sscanf(text, "%d:%d:%d", &hh, &nn, &ss);
    }
    return date + (hh * 3600.0 + nn * 60.0 + ss) / 86400.0;
}

class Workbook {
public:
    // The file-system (UTF-8) path.
    explicit Workbook(const std::string& path) {
        if (freexl_open(path.c_str(), &m_handle) != FREEXL_OK) {
            Close();
            Raise(3274, "Database", win::ProgramPath(path));
        }
    }
    ~Workbook() { Close(); }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    std::vector<Sheet> ReadAll(const std::string& path) {
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            Raise(3274, "Database", path);
        std::vector<Sheet> sheets;
        for (unsigned short s = 0; s < count; ++s) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, s, &name) != FREEXL_OK || !name) continue;
            if (freexl_select_active_worksheet(m_handle, s) != FREEXL_OK) continue;
            unsigned int rows = 0;
            unsigned short columns = 0;
            // An empty sheet has no columns to make a table of.
            if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK || columns == 0)
                continue;
            Sheet sheet;
            sheet.table.name = vb::Utf8ToAnsi(name) + "$";
            std::vector<std::vector<FreeXL_CellValue>> cells(rows);
            for (unsigned int r = 0; r < rows; ++r) {
                cells[r].resize(columns);
                for (unsigned short c = 0; c < columns; ++c)
                    if (freexl_get_cell_value(m_handle, r, c, &cells[r][c]) != FREEXL_OK)
                        cells[r][c].type = FREEXL_CELL_NULL;
            }
            for (unsigned short c = 0; c < columns; ++c) {
                ExternalField f;
                if (rows > 0 && (cells[0][c].type == FREEXL_CELL_TEXT ||
                                 cells[0][c].type == FREEXL_CELL_SST_TEXT))
                    f.name = vb::Utf8ToAnsi(cells[0][c].value.text_value);
                if (f.name.empty()) f.name = "F" + std::to_string(c + 1);
                for (const auto& other : sheet.table.fields)
                    if (SameNoCase(other.name, f.name)) f.name += "_" + std::to_string(c + 1);
                // Numbers, dates or text, as the column's values say.
                int kind = 0;
                for (unsigned int r = 1; r < rows; ++r) {
                    const int t = cells[r][c].type;
                    const int k = t == FREEXL_CELL_INT || t == FREEXL_CELL_DOUBLE ? 7
                                  : t == FREEXL_CELL_DATE || t == FREEXL_CELL_DATETIME ||
                                          t == FREEXL_CELL_TIME
                                      ? 8
                                  : t == FREEXL_CELL_NULL ? 0
                                                          : 10;
                    if (k && kind && k != kind)
                        kind = 10;
                    else if (k)
                        kind = k;
                }
                f.type = kind ? kind : 10;
                f.size = f.type == 10 ? 255 : 8;
                sheet.table.fields.push_back(f);
            }
            for (unsigned int r = 1; r < rows; ++r) {
                Row row;
                for (unsigned short c = 0; c < columns; ++c) {
                    const FreeXL_CellValue& v = cells[r][c];
                    const bool asText = sheet.table.fields[c].type == 10;
                    switch (v.type) {
                    case FREEXL_CELL_INT:
                        row.push_back(asText ? Cell::Text(std::to_string(v.value.int_value))
                                             : Cell::Real(v.value.int_value));
                        break;
                    case FREEXL_CELL_DOUBLE: {
                        char buffer[64];
                        std::snprintf(buffer, sizeof buffer, "%.15g", v.value.double_value);
                        row.push_back(asText ? Cell::Text(buffer)
                                             : Cell::Real(v.value.double_value));
                        break;
                    }
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        row.push_back(Cell::Text(v.value.text_value));
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        row.push_back(asText ? Cell::Text(v.value.text_value)
                                             : Cell::Real(CellDate(v.value.text_value)));
                        break;
                    default:
                        row.push_back(Cell{});
                    }
                }
                sheet.rows.push_back(std::move(row));
            }
            sheets.push_back(std::move(sheet));
        }
        return sheets;
    }

private:
    void Close() {
        if (m_handle) freexl_close(m_handle);
        m_handle = nullptr;
    }
    const void* m_handle = nullptr;
};

class ExcelSource : public ExternalSource {
public:
    explicit ExcelSource(const std::string& path) {
        Workbook book(path);
        m_sheets = book.ReadAll(win::ProgramPath(path));
    }

    bool ReadOnly() const override { return true; }

    std::vector<ExternalTable> Tables() const override {
        std::vector<ExternalTable> tables;
        for (const auto& s : m_sheets)
            tables.push_back(s.table);
        return tables;
    }

    void LoadInto(sqlite3* db, std::string_view table, std::string_view sqliteTable) override {
        const Sheet& s = Find(table);
        InsertRows(db, sqliteTable, s.table.fields, s.rows);
    }

    void SaveFrom(sqlite3*, std::string_view table, std::string_view) override {
        Raise(3027, "Database", table);
    }
    void CreateTable(std::string_view table, const std::vector<ExternalField>&) override {
        Raise(3027, "Database", table);
    }

private:
    const Sheet& Find(std::string_view table) const {
        for (const auto& s : m_sheets)
            if (SameNoCase(s.table.name, table) ||
                SameNoCase(s.table.name, std::string(table) + "$"))
                return s;
        Raise(3078, "Database", table);
    }

    std::vector<Sheet> m_sheets;
};

} // namespace

std::unique_ptr<ExternalSource> OpenExcelWorkbook(const std::string& path) {
    const std::string native = win::ResolvePathNoCase(path);
    std::error_code ec;
    if (native.empty() || !std::filesystem::is_regular_file(native, ec))
        Raise(3024, "Workspace", path);
    return std::make_unique<ExcelSource>(native);
}

} // namespace dao::drivers
