// The sheets of an Excel workbook (.xls) as read-only tables "Sheet$", read
// with libfreexl; the first row holds the column names. A workbook comes
// from outside and libfreexl does not survive every damaged one: it is read
// in a child process, which hands the sheets back through a pipe, so a
// crash there is only a workbook that cannot be read.
#include <freexl.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/dao/drivers/DriverSupport.h"
#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/DateTime.h"
#include "platform/win/FilePath.h"

namespace dao::drivers {

namespace {

// The form a name takes under the text comparison: two names are the same
// for SameNoCase exactly when their keys are equal.
std::string NameKey(const std::string& name) {
    // Built once, on the first call. Each byte maps to the lowest byte that SameNoCase holds equal
    // to it: if 'a' (97) equals 'A' (65), both map to 65, because y counts upwards and stops at
    // the first match. Asking SameNoCase itself keeps the keys in step with the comparison Find
    // uses.
    static const std::array<char, 256> canonical = [] {
        std::array<char, 256> table{};
        for (int x = 0; x < 256; ++x) {
            const char cx = static_cast<char>(x);
            table[x] = cx;
            for (int y = 0; y < x; ++y) {
                const char cy = static_cast<char>(y);
                if (SameNoCase(std::string_view(&cx, 1), std::string_view(&cy, 1))) {
                    table[x] = cy;
                    break;
                }
            }
        }
        return table;
    }();
    std::string key(name.size(), '\0');
    for (std::size_t i = 0; i < name.size(); ++i)
        key[i] = canonical[static_cast<unsigned char>(name[i])];
    return key;
}

// Each row holds one cell per field, in field order; blank cells are kept as Null so that
// positions match.
struct Sheet {
    ExternalTable table;
    std::vector<Row> rows;
};

// A date cell text "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
double CellDate(const char* text) {
    int y = 0, m = 0, d = 0, hh = 0, nn = 0, ss = 0;
    double date = 0;
    // A date alone fills three numbers and leaves the time at zero. "12:30:00" stops at the first
    // ':' with one number read, so the second pattern reads it as a time, and the result is 45000
    // / 86400 = 0.5208 with no day part.
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &m, &d, &hh, &nn, &ss) >= 3) {
        vb::DateFromParts(y, m, d, date);
    } else {
        std::sscanf(text, "%d:%d:%d", &hh, &nn, &ss);
    }
    return date + (hh * 3600.0 + nn * 60.0 + ss) / 86400.0;
}

// Owns the libfreexl handle from opening to closing. It is not copyable, since two copies would
// close the same handle.
class Workbook {
public:
    // The file-system (UTF-8) path.
    explicit Workbook(const std::string& path) {
        // The destructor does not run when a constructor throws, so whatever handle the failed
        // open left is closed here first.
        if (freexl_open(path.c_str(), &m_handle) != FREEXL_OK) {
            Close();
            Raise(3274, "Database", win::ProgramPath(path));
        }
    }
    ~Workbook() { Close(); }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Turns each readable sheet into a table in three passes: fetch all cells, settle the name and
    // type of each column, then convert the rows to those types. The path serves only for the
    // error text.
    std::vector<Sheet> ReadAll(const std::string& path) {
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            Raise(3274, "Database", path);
        std::vector<Sheet> sheets;
        for (unsigned short s = 0; s < count; ++s) {
            const char* name = nullptr;
            // A sheet whose name cannot be had or that cannot be selected is left out; the others
            // are still read.
            if (freexl_get_worksheet_name(m_handle, s, &name) != FREEXL_OK || !name) continue;
            if (freexl_select_active_worksheet(m_handle, s) != FREEXL_OK) continue;
            unsigned int rows = 0;
            unsigned short columns = 0;
            // An empty sheet has no columns to make a table of.
            if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK || columns == 0)
                continue;
            Sheet sheet;
            sheet.table.name = vb::Utf8ToAnsi(name) + "$";
            // Folded column name -> the columns bearing it, in order.
            std::unordered_map<std::string, std::vector<std::size_t>> byName;
            std::vector<std::vector<FreeXL_CellValue>> cells(rows);
            for (unsigned int r = 0; r < rows; ++r) {
                cells[r].resize(columns);
                // A cell that cannot be read counts as blank, so it costs its own value and not
                // the sheet.
                for (unsigned short c = 0; c < columns; ++c)
                    if (freexl_get_cell_value(m_handle, r, c, &cells[r][c]) != FREEXL_OK)
                        cells[r][c].type = FREEXL_CELL_NULL;
            }
            for (unsigned short c = 0; c < columns; ++c) {
                ExternalField f;
                // Only text serves as a column name. A number, a date or a blank in the first row
                // gives the name by position, "F3" for the third column.
                if (rows > 0 && (cells[0][c].type == FREEXL_CELL_TEXT ||
                                 cells[0][c].type == FREEXL_CELL_SST_TEXT))
                    f.name = vb::Utf8ToAnsi(cells[0][c].value.text_value);
                if (f.name.empty()) f.name = "F" + std::to_string(c + 1);
                // A name met again among the earlier columns, in their order, takes
                // the column's number; found through the names' folded forms, so a
                // sheet of thousands of columns is not compared pair by pair.
                const std::string suffix = "_" + std::to_string(c + 1);
                std::size_t from = 0;
                for (;;) {
                    const auto same = byName.find(NameKey(f.name));
                    if (same == byName.end()) break;
                    const auto at =
                        std::lower_bound(same->second.begin(), same->second.end(), from);
                    if (at == same->second.end()) break;
                    f.name += suffix;
                    from = *at + 1;
                }
                // Columns are added in rising order, so each list stays sorted, as lower_bound
                // above requires.
                byName[NameKey(f.name)].push_back(sheet.table.fields.size());
                // Numbers, dates or text, as the column's values say.
                int kind = 0;
                // 0 stands for nothing seen yet, 7 for numbers, 8 for dates and times, 10 for
                // text. Blanks do not count. Two different kinds make the column text, and it
                // stays text: number, blank, date goes 7, 7, 10.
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
                // A column with blanks only becomes text.
                f.type = kind ? kind : 10;
                f.size = f.type == 10 ? 255 : 8;
                sheet.table.fields.push_back(f);
            }
            // Starts after the heading row, so a sheet with headings alone becomes a table without
            // rows.
            for (unsigned int r = 1; r < rows; ++r) {
                Row row;
                for (unsigned short c = 0; c < columns; ++c) {
                    const FreeXL_CellValue& v = cells[r][c];
                    const bool asText = sheet.table.fields[c].type == 10;
                    switch (v.type) {
                    // Whole numbers go in as Real as well, so a type 7 column does not mix two
                    // kinds of number.
                    case FREEXL_CELL_INT:
                        row.push_back(asText ? Cell::Text(std::to_string(v.value.int_value))
                                             : Cell::Real(v.value.int_value));
                        break;
                    case FREEXL_CELL_DOUBLE: {
                        char buffer[64];
                        // Fifteen significant digits keep a number in a text column as people read
                        // it: 0.1 gives "0.1", where seventeen would give "0.10000000000000001".
                        std::snprintf(buffer, sizeof buffer, "%.15g", v.value.double_value);
                        row.push_back(asText ? Cell::Text(buffer)
                                             : Cell::Real(v.value.double_value));
                        break;
                    }
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        // No asText test is needed: one text cell is enough to make the whole
                        // column text.
                        row.push_back(Cell::Text(v.value.text_value));
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        // In a text column a date keeps the text libfreexl gave; otherwise it
                        // becomes a day number with the time as its fraction.
                        row.push_back(asText ? Cell::Text(v.value.text_value)
                                             : Cell::Real(CellDate(v.value.text_value)));
                        break;
                    default:
                        // The Null cell has to be added, or the cells after it would slide into
                        // the wrong columns.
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

// The sheets as bytes through the pipe: counts and sizes as 8-byte numbers.
class Packer {
public:
    // The number goes out in the machine's own byte order, which suffices because both ends of the
    // pipe are the same program on the same machine.
    void Number(std::uint64_t n) { m_bytes.append(reinterpret_cast<const char*>(&n), sizeof n); }
    void Text(const std::string& text) {
        Number(text.size());
        m_bytes += text;
    }
    void Real(double d) { m_bytes.append(reinterpret_cast<const char*>(&d), sizeof d); }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Reads back what Packer wrote, in the same order. The bytes may be cut short, so each read checks
// what is left and throws through Bad. It holds only a reference, so the string must outlive it.
class Unpacker {
public:
    explicit Unpacker(const std::string& bytes) : m_bytes(bytes) {}
    std::uint64_t Number() {
        std::uint64_t n = 0;
        Take(&n, sizeof n);
        return n;
    }
    // A count of items each at least min bytes long, checked against what is left.
    std::size_t Count(std::size_t min) {
        const std::uint64_t n = Number();
        // Dividing what is left, rather than multiplying n, cannot overflow. With 240 bytes left
        // and items of at least 24 bytes, a count above 10 is refused before anyone allocates for
        // it.
        if (n > (m_bytes.size() - m_at) / std::max<std::size_t>(min, 1)) Bad();
        return static_cast<std::size_t>(n);
    }
    std::string Text() {
        const std::size_t n = Count(1);
        std::string text = m_bytes.substr(m_at, n);
        m_at += n;
        return text;
    }
    double Real() {
        double d = 0;
        Take(&d, sizeof d);
        return d;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }
    [[noreturn]] static void Bad() { throw std::runtime_error("excel"); }

private:
    void Take(void* to, std::size_t n) {
        // m_at never passes the end, so the subtraction cannot wrap round.
        if (m_bytes.size() - m_at < n) Bad();
        std::memcpy(to, m_bytes.data() + m_at, n);
        m_at += n;
    }
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

// Unpack must read exactly this order, so a change here needs the same change there. Of a field
// only name, type and size travel, the three that ReadAll sets; another member filled there would
// be lost on the way.
std::string Pack(const std::vector<Sheet>& sheets) {
    Packer p;
    p.Number(sheets.size());
    for (const auto& s : sheets) {
        p.Text(s.table.name);
        p.Number(s.table.fields.size());
        for (const auto& f : s.table.fields) {
            p.Text(f.name);
            p.Number(static_cast<std::uint64_t>(f.type));
            p.Number(static_cast<std::uint64_t>(f.size));
        }
        p.Number(s.rows.size());
        for (const auto& row : s.rows) {
            p.Number(row.size());
            for (const auto& cell : row) {
                p.Number(static_cast<std::uint64_t>(cell.kind));
                // A Null cell is its kind alone, with no value after it.
                if (cell.kind == Cell::Kind::Integer)
                    p.Number(static_cast<std::uint64_t>(cell.integer));
                if (cell.kind == Cell::Kind::Real) p.Real(cell.real);
                if (cell.kind == Cell::Kind::Text) p.Text(cell.text);
            }
        }
    }
    return p.Bytes();
}

std::vector<Sheet> Unpack(const std::string& bytes) {
    Unpacker u(bytes);
    // 24 is the least a sheet can take: three 8-byte numbers for the length of its name, its field
    // count and its row count.
    std::vector<Sheet> sheets(u.Count(24));
    for (auto& s : sheets) {
        s.table.name = u.Text();
        // A field also takes at least 24 bytes: name length, type and size.
        s.table.fields.resize(u.Count(24));
        for (auto& f : s.table.fields) {
            f.name = u.Text();
            f.type = static_cast<int>(u.Number());
            f.size = static_cast<int>(u.Number());
        }
        // A row takes at least its 8-byte cell count, and a cell at least its 8-byte kind.
        s.rows.resize(u.Count(8));
        for (auto& row : s.rows) {
            row.resize(u.Count(8));
            // InsertRows takes one column per field, so a row of another width must not get
            // through.
            if (row.size() != s.table.fields.size()) Unpacker::Bad();
            for (auto& cell : row) {
                // The case numbers are the positions of Null, Integer, Real and Text in
                // Cell::Kind; reordering that enum would break them.
                switch (u.Number()) {
                case 0:
                    break;
                case 1:
                    cell = Cell::Int(static_cast<long long>(u.Number()));
                    break;
                case 2:
                    cell = Cell::Real(u.Real());
                    break;
                case 3:
                    cell = Cell::Text(u.Text());
                    break;
                default:
                    Unpacker::Bad();
                }
            }
        }
    }
    // Bytes left over mean that the two sides disagree about the layout, so the whole result is
    // refused.
    if (!u.AtEnd()) Unpacker::Bad();
    return sheets;
}

// What a workbook must show before libfreexl is let at it: the header of a
// compound document (signature, byte order, sector sizes) and at least one
// sector after it.
bool LooksLikeWorkbook(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[512] = {};
    // A file shorter than the 512-byte header fails here.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (std::memcmp(head, signature, sizeof signature) != 0) return false;
    if (head[28] != 0xFE || head[29] != 0xFF) return false;
    // The sizes are stored as powers of two, low byte first: 9 means sectors of 512 bytes and 12
    // sectors of 4096, with 6 for mini sectors of 64.
    const unsigned shift = head[30] | (head[31] << 8);
    const unsigned miniShift = head[32] | (head[33] << 8);
    if ((shift != 9 && shift != 12) || miniShift != 6) return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The file must have at least 1024 bytes with small sectors, or 4608 with large ones.
    return !ec && size >= 512 + (std::uintmax_t{1} << shift);
}

// A child reading longer than this is taken for stuck.
constexpr auto kReadLimit = std::chrono::seconds(60);

// Reads the workbook in a child process; nothing when the child failed,
// crashed or hung.
std::optional<std::vector<Sheet>> ReadInChild(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    // The child starts with a copy of the parent's memory, so the path needs no passing; only the
    // result has to travel back.
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        // Stays 1 until every byte is written, so an exception or a broken pipe ends as a failure.
        // The child leaves through _exit, which skips the exit handlers and stream buffers
        // inherited from the parent.
        int status = 1;
        try {
            Workbook book(path);
            const std::string bytes = Pack(book.ReadAll(win::ProgramPath(path)));
            std::size_t done = 0;
            while (done < bytes.size()) {
                // A pipe may take only part of the bytes, so the loop goes on from where the last
                // write ended.
                const ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            status = done == bytes.size() ? 0 : 1;
        } catch (...) {
        }
        ::_exit(status);
    }
    ::close(fds[1]);
    // The parent has closed its own copy of the write end by now; while it stayed open, the read
    // below would never see the end of the data.
    std::string bytes;
    char buffer[65536];
    // One deadline covers the whole transfer. Each round waits only for the time left, so a child
    // that sends a byte now and then cannot stretch it, and a changed system clock does not move
    // it.
    const auto deadline = std::chrono::steady_clock::now() + kReadLimit;
    bool hung = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            hung = true;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            // Zero from poll means that time ran out; a negative result is an error of poll
            // itself.
            hung = ready == 0;
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes is the normal end: the child has closed its end by exiting.
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // Killing comes before waiting, or waitpid would block on a stuck child. Waiting comes after
    // the pipe is drained, because a child with more data than the pipe holds cannot exit until
    // someone reads it.
    if (hung) ::kill(child, SIGKILL);
    int status = 0;
    pid_t waited;
    // Collects the child so that no zombie remains; a signal only restarts the wait.
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    // Where the program reaps its children itself, the bytes alone tell: a
    // child that died half way leaves them incomplete.
    if (hung || (waited == child && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)))
        return std::nullopt;
    try {
        return Unpack(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Reads the whole workbook when it is made and answers from m_sheets afterwards, so later changes
// to the file are not seen. The header check comes first and spares a child process for files that
// are plainly something else.
class ExcelSource : public ExternalSource {
public:
    explicit ExcelSource(const std::string& path) {
        const std::string shown = win::ProgramPath(path);
        if (!LooksLikeWorkbook(path)) Raise(3274, "Database", shown);
        auto sheets = ReadInChild(path);
        if (!sheets) Raise(3274, "Database", shown);
        m_sheets = std::move(*sheets);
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
    // Accepts a name with or without the dollar sign: "sheet1" and "Sheet1$" both find "Sheet1$".
    // The first match in workbook order wins.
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
    // With ec, a file that cannot be examined ends in 3024, as a missing one does. A file that is
    // there but is no readable workbook raises 3274 from the constructor instead.
    if (native.empty() || !std::filesystem::is_regular_file(native, ec))
        Raise(3024, "Workspace", path);
    return std::make_unique<ExcelSource>(native);
}

} // namespace dao::drivers
