// Printing a set's list on the printer, paged with a repeated head and
// totals, or into a TAB-separated text file.

#include "data/access/ListPrinting.h"

#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "common/ErrorNumbers.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "data/access/DbObj.h"
#include "data/access/ListRows.h"
#include "data/access/RecordLayerServices.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kora {

// Prints the rows of a set as lines of column texts, to a printer surface with pages and totals or
// to a TAB-separated file. RecordServicesListPrint walks the selected rows, or the whole recordset
// when none is selected, and hands each line to PagedOutput or ListFile. The printer comes from a
// hook shared by the whole program, which has to be installed before a list is printed on paper;
// printing to a file works without it. The set's position is remembered before the walk and
// restored afterwards, also after an error.
Hook<ListPrintSurface*()>& ListSurfaceHook() {
    static Hook<ListPrintSurface*()> hook;
    return hook;
}

namespace {

// Fifteen digits hide the binary remainder of a sum: 0.1 + 0.2 gives 0.3. From 1e15 upwards the
// stream changes to exponent form.
std::string NumberText(double value) {
    std::ostringstream out;
    out.precision(15);
    out << value;
    return out.str();
}

// Returns true when the position was reached; RsSetBookmark reports failure with true, hence the
// negation. An empty or null bookmark returns before rs is used, so rs may still be null then.
bool GoTo(const dao::RecordsetPtr& rs, vb::Variant bookmark) {
    if (bookmark.IsNull() || bookmark.IsEmpty()) return false;
    try {
        return !RsSetBookmark(rs, &bookmark);
    } catch (const vb::Error&) {
        return false;
    }
}

// The output file is written beside its final name and renamed over it only
// when complete, so a failed print never leaves half a file.
class ListFile {
public:
    explicit ListFile(const std::string& path) : m_path(path) {
        const std::filesystem::path p(path);
        // The working file gets a derived name in the same folder, out/list.txt becoming
        // out/~list.txt.tmp, so the final rename stays within one folder.
        m_work = (p.parent_path() / ("~" + p.filename().string() + ".tmp")).string();
        m_out.open(m_work, std::ios::binary | std::ios::trunc);
        if (!m_out)
            vb::Raise(ErrGeneral, "ListSeek",
                      "Impossibile scrivere il file " + path + ": " + std::strerror(errno));
    }
    // Without a completed Finish the working file is deleted. It is closed first because Windows
    // doesn't remove a file held open this way, and the error code keeps the destructor from
    // throwing.
    ~ListFile() {
        if (m_out.is_open()) m_out.close();
        if (!m_done) {
            std::error_code ec;
            std::filesystem::remove(m_work, ec);
        }
    }
    void Line(std::string text) {
        // Drops the one separator left after the last column. An empty last column keeps its
        // place, since of two closing TABs one remains.
        if (!text.empty() && text.back() == '\t') text.pop_back();
        m_out << text << "\r\n";
        if (!m_out) vb::Raise(ErrGeneral, "ListSeek", "Impossibile scrivere il file " + m_path);
    }
    void Finish() {
        // Closing writes out what is still buffered, so a full disk may show up only here. The
        // rename therefore waits for this check, and m_done is set last, so that a failed rename
        // still deletes the working file.
        m_out.close();
        if (m_out.fail())
            vb::Raise(ErrGeneral, "ListSeek", "Impossibile scrivere il file " + m_path);
        std::error_code ec;
        std::filesystem::rename(m_work, m_path, ec);
        if (ec)
            vb::Raise(ErrGeneral, "ListSeek",
                      "Impossibile scrivere il file " + m_path + ": " + ec.message());
        m_done = true;
    }

private:
    std::string m_path;
    std::string m_work;
    std::ofstream m_out;
    bool m_done = false;
};

// Counts lines against the page length and repeats the head on each new page. The surface is held
// by reference and must outlive this object.
class PagedOutput {
public:
    PagedOutput(ListPrintSurface& printer, const std::string& head)
        : m_printer(printer), m_head(head) {
        m_pageLength = static_cast<int>(printer.ScaleHeight() / printer.TextHeight("fg"));
        PageHead(nullptr);
    }
    void Line(std::string text) {
        // Removes the separating blank after the last column, then cuts characters from the right
        // until the text fits the printable width.
        if (!text.empty() && text.back() == ' ') text.pop_back();
        while (!text.empty() && m_printer.TextWidth(text) > m_printer.ScaleWidth())
            text.pop_back();
        ++m_line;
        if (m_line <= m_pageLength) {
            m_printer.PrintLine(text);
            return;
        }
        m_printer.NewPage();
        PageHead(&text);
    }

private:
    // Lines of the head that end in a line break, such as the title, are printed uncut; the last
    // one, the column header, is cut to the page width. pendingLine is the record that no longer
    // fitted on the previous page.
    void PageHead(const std::string* pendingLine) {
        m_line = 1;
        std::string rest = m_head;
        for (std::size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1)) {
            m_printer.PrintLine(rest.substr(0, at));
            ++m_line;
        }
        std::string header = rest;
        if (!header.empty() && header.back() == ' ') header.pop_back();
        while (!header.empty() && m_printer.TextWidth(header) > m_printer.ScaleWidth())
            header.pop_back();
        m_printer.PrintLine(header);
        // The head takes one line more than it prints, as it always has: the
        // first page holds one record line fewer than the following ones.
        m_line += 2;
        if (pendingLine) m_printer.PrintLine(*pendingLine);
    }

    ListPrintSurface& m_printer;
    std::string m_head;
    int m_pageLength = 0;
    int m_line = 0;
};

} // namespace

// The installed hook may return null when there is no printer; the print then ends with an error.
void SetListPrintSurface(ListPrintSurfaceHook hook) {
    ListSurfaceHook().Install(std::move(hook));
}

void RecordServicesListPrint(RecordLayerServices& services, DbObj& db, const std::string& workSet,
                             const std::string& title, const std::string& printFile) {
    vb::Variant remembered = vb::Variant::Null();
    dao::RecordsetPtr rs;
    try {
        // The set stays active after the print; the previous active set is not restored.
        if (workSet != db.ActiveSet()) db.LetActiveSet(workSet);
        Recs& set = *db.ActiveSetObject();
        rs = set.RecordSet();
        // An empty set ends here, before a file is created or a printer asked for.
        if (RsIsEmpty(rs)) return;
        db.RecUndo(workSet);
        // With no current record the bookmark stays null, and GoTo then leaves the position alone.
        if (!rs->Bof() && !rs->Eof()) remembered = rs->Bookmark();
        // The first character of the header is dropped. The test for empty is needed because
        // substr(1) throws on an empty string.
        const std::string h = set.ListHeader.empty() ? std::string() : set.ListHeader.substr(1);
        const bool toFile = !printFile.empty();
        const std::string head = !toFile && !title.empty() ? title + "\n" + h : h;
        const bool totals = !toFile && (set.Flags & 4);
        const std::int32_t columns = set.LFIELDS->Count();
        // The totals are kept in the set's own list fields and would otherwise still hold the sums
        // of an earlier print.
        if (totals)
            for (std::int32_t k = 1; k <= columns; ++k)
                set.LFIELDS->Item(vb::Variant(k))->FieldTotal = 0;
        const std::int32_t n = services.SelElements(db, workSet);
        if (n > 0) {
            // True means that the selection has no row to start from. This is settled before the
            // output is opened, so no file or page is begun.
            if (services.SelStart(db, workSet)) {
                GoTo(rs, remembered);
                return;
            }
        } else {
            rs->MoveFirst();
        }
        ListPrintSurface* printer = nullptr;
        std::unique_ptr<ListFile> file;
        std::unique_ptr<PagedOutput> paged;
        if (toFile) {
            file = std::make_unique<ListFile>(printFile);
            std::string first = h;
            for (char& c : first)
                if (c == '|') c = '\t';
            file->Line(first);
        } else {
            printer = ListSurfaceHook()();
            if (!printer) vb::Raise(ErrGeneral, "ListSeek", "Stampante non disponibile");
            paged = std::make_unique<PagedOutput>(*printer, head);
        }
        // Width of a column in the totals line: the set length, or the display length of the first
        // field named before a slash when that is 0, but at least the label's length. Length 0,
        // display length 8 and a label of 11 characters give 11.
        auto widthOf = [&](const ListFieldRef& l) {
            int w = l->FieldLen;
            const std::vector<std::string> names = vb::Split(l->Fieldname(), "/");
            const dao::FieldPtr f =
                names.empty() ? nullptr
                              : rs->Fields().Find(vb::UCase(BareFieldName(names.front())));
            if (w == 0 && f) w = FieldDisplayLen(f);
            return std::max<int>(w, static_cast<int>(l->FieldLabel.size()));
        };
        for (;;) {
            // Selected rows are printed as SelStart and SelNext place them. In the full walk a row
            // is left out when there is no current record or RsSetBookmark reports failure.
            if (n > 0 || (!rs->Bof() && !rs->Eof() && !RsSetBookmark(rs))) {
                std::string line;
                for (std::int32_t k = 1; k <= columns; ++k) {
                    const ListFieldRef& l = set.LFIELDS->Item(vb::Variant(k));
                    const std::string v =
                        ListColumnText(db, set, static_cast<std::int16_t>(k), ColumnUse::Print);
                    // The sum is built from the printed text, not from the field, so the total
                    // agrees with the figures on the page.
                    if (totals && l->ListTotal) l->FieldTotal += vb::Val(vb::Trim(v));
                    // The printer keeps the padding, which lines up the columns; in the file the
                    // TAB separates them and the padding is trimmed.
                    line += toFile ? vb::Trim(v) + "\t" : v + " ";
                }
                if (file)
                    file->Line(line);
                else
                    paged->Line(line);
            }
            if (n > 0) {
                // SelNext returns true when no selected row is left.
                if (services.SelNext(db, workSet)) break;
            } else {
                rs->MoveNext();
                if (rs->Eof()) break;
            }
        }
        if (totals) {
            std::string line;
            for (std::int32_t k = 1; k <= columns; ++k) {
                const ListFieldRef& l = set.LFIELDS->Item(vb::Variant(k));
                int w = widthOf(l);
                if (w == 0) w = 10;
                // Columns without a total are filled with blanks of the same width, so that the
                // totals after them stay under their own columns.
                line += (l->ListTotal ? PadNumber(vb::Variant(NumberText(l->FieldTotal)), w, " ")
                                      : std::string(static_cast<std::size_t>(w), ' ')) +
                        " ";
            }
            paged->Line(line);
        }
        // Reached after the last row only. An error before this point destroys the ListFile
        // unfinished, and a file already under the final name stays as it was.
        if (file) file->Finish();
        GoTo(rs, remembered);
    } catch (...) {
        // Saved first, because moving back to the remembered row may raise an error of its own.
        ErrSaveCurrent("ListSeek");
        {
            ErrLockGuard quiet;
            GoTo(rs, remembered);
        }
        ErrRaise();
    }
}

void RecordLayerServices::ListPrint(DbObj& db, const std::string& workSet, const std::string& title,
                                    const std::string& printFile) {
    RecordServicesListPrint(*this, db, workSet, title, printFile);
}

} // namespace kora
