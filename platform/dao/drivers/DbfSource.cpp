// A folder of DBF files as an external database: each ".DBF" file a table.
#include <filesystem>
#include <fstream>

#include "platform/dao/drivers/DbfFile.h"
#include "platform/dao/drivers/DriverSupport.h"
#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/DateTime.h"
#include "platform/win/FilePath.h"

namespace dao::drivers {

namespace {

namespace fs = std::filesystem;

// Only the last extension goes: "Orders.2.dbf" gives "Orders.2", which is also the base name of
// its memo file.
std::string Stem(const std::string& file) {
    return fs::path(file).stem().string();
}

bool IsDbf(const std::string& file) {
    return SameNoCase(fs::path(file).extension().string(), ".DBF");
}

// Serves one folder. No file stays open and no header is cached: each call finds the table's file
// again and reads it anew. The flavor counts only for new tables and for memo files whose kind the
// version byte leaves open.
class DbfSource : public ExternalSource {
public:
    DbfSource(std::string folder, DbfFlavor flavor, bool readOnly)
        : m_folder(std::move(folder)), m_flavor(flavor), m_readOnly(readOnly) {}

    bool ReadOnly() const override { return m_readOnly; }

    std::vector<ExternalTable> Tables() const override {
        std::vector<ExternalTable> tables;
        for (const auto& file : FolderFiles(m_folder)) {
            if (!IsDbf(file)) continue;
            ExternalTable t;
            t.name = vb::Utf8ToAnsi(Stem(file));
            // Only headers are read, so listing a folder does not load its records.
            for (const auto& f : ReadHeader(file, t.name).fields)
                t.fields.push_back(ToExternalField(f));
            tables.push_back(std::move(t));
        }
        return tables;
    }

    void LoadInto(sqlite3* db, std::string_view table, std::string_view sqliteTable) override {
        const std::string file = FileOf(table);
        const std::string bytes = ReadWholeFile(Path(file));
        const DbfTable header = ParseDbfHeader(bytes, table);
        // The memo kind depends on the fields and the version byte, so the header is parsed on its
        // own before ParseDbf goes over the same bytes together with the memo.
        const MemoKind kind = MemoKindFor(header, file);
        std::string memo;
        if (kind != MemoKind::None) {
            const std::string memoFile = MemoFile(file, kind, false);
            // With no memo file beside the table, memo stays empty and the kind is passed on
            // unchanged.
            if (!memoFile.empty()) memo = ReadWholeFile(Path(memoFile));
        }
        const DbfTable t = ParseDbf(bytes, memo, kind, table);
        InsertRows(db, sqliteTable, Fields(t), t.rows);
    }

    void SaveFrom(sqlite3* db, std::string_view table, std::string_view sqliteTable) override {
        if (m_readOnly) Raise(3027, "Database", table);
        const std::string file = FileOf(table);
        // Fields, version and language byte come from the file being replaced, so a save keeps its
        // layout; the rows come from SQLite alone. Records marked deleted in the old file are
        // therefore not carried over.
        DbfTable t = ReadHeader(file, table);
        const MemoKind kind = MemoKindFor(t, file);
        t.rows = SelectRows(db, sqliteTable, Fields(t));
        Write(file, t, kind);
    }

    void CreateTable(std::string_view table, const std::vector<ExternalField>& fields) override {
        if (m_readOnly) Raise(3027, "Database", table);
        const std::string name = vb::AnsiToUtf8(table);
        // The name becomes a file name inside m_folder, so a separator, which would point into
        // another folder, is refused.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
            name == "..")
            Raise(3125, "Database", table);
        // The lookup ignores case, so an existing "orders.dbf" blocks a new table "ORDERS".
        if (!FindInFolder(m_folder, name + ".DBF").empty()) Raise(3010, "Database", table);
        DbfTable t;
        bool memo = false;
        for (const auto& f : fields) {
            DbfField d;
            d.name = f.name;
            // A DBF field descriptor has 11 bytes for the name, the last of them a zero, which
            // leaves 10.
            if (f.name.empty() || f.name.size() > 10) Raise(3125, "Field", f.name);
            // DBF numbers are stored as text, so a width counts sign and point too: type 4 gets
            // 11, room for "-2147483648". Type 7 without decimals gets 5 of them within its 20
            // characters.
            switch (f.type) {
            case 1:
                d.type = 'L', d.length = 1;
                break;
            case 2:
                d.type = 'N', d.length = 3;
                break;
            case 3:
                d.type = 'N', d.length = 6;
                break;
            case 4:
                d.type = 'N', d.length = 11;
                break;
            case 5:
                d.type = 'N', d.length = 20, d.decimals = 4;
                break;
            case 6:
            case 7:
                d.type = 'N', d.length = 20, d.decimals = f.decimals > 0 ? f.decimals : 5;
                break;
            case 8:
                d.type = 'D', d.length = 8;
                break;
            case 10:
                // No size given means 50; a size of 255 raises 3163.
                d.type = 'C', d.length = f.size > 0 ? f.size : 50;
                if (d.length > 254) Raise(3163, "Field", f.name);
                break;
            case 12:
                d.type = 'M', d.length = 10, memo = true;
                break;
            default:
                Raise(3259, "Field", f.name);
            }
            t.fields.push_back(std::move(d));
        }
        if (t.fields.empty()) Raise(3259, "Field", table);
        // Without a memo field all three flavors write 0x03; only with one does the byte tell the
        // layouts apart.
        switch (m_flavor) {
        case DbfFlavor::DBase3:
            t.version = memo ? 0x83 : 0x03;
            break;
        case DbfFlavor::DBase4:
            t.version = memo ? 0x8B : 0x03;
            break;
        case DbfFlavor::FoxPro:
            t.version = memo ? 0xF5 : 0x03;
            break;
        }
        // Windows ANSI, in each product's own numbering.
        t.language = m_flavor == DbfFlavor::FoxPro ? 0x03 : 0x57;
        Write(name + ".DBF", t, memo ? FlavorMemo() : MemoKind::None);
    }

private:
    std::string Path(const std::string& file) const { return (fs::path(m_folder) / file).string(); }

    // Returns the name as the folder spells it, so that reads and writes reach that same file
    // whatever its case.
    std::string FileOf(std::string_view table) const {
        const std::string file = FindInFolder(m_folder, vb::AnsiToUtf8(table) + ".DBF");
        if (file.empty()) Raise(3078, "Database", table);
        return file;
    }

    // The first 32 bytes give the header's full length at offsets 8 and 9, low byte first: 0xA1
    // 0x00 is 161, so 129 more bytes are read, four 32-byte field descriptors and a terminator.
    DbfTable ReadHeader(const std::string& file, std::string_view table) const {
        std::ifstream in(Path(file), std::ios::binary);
        if (!in) Raise(3024, "Database", vb::Utf8ToAnsi(file));
        std::string head(32, '\0');
        in.read(head.data(), 32);
        if (in.gcount() < 32)
            return ParseDbfHeader(std::string_view(head.data(), in.gcount()), table);
        const std::size_t size =
            static_cast<unsigned char>(head[8]) | (static_cast<unsigned char>(head[9]) << 8);
        if (size > 32) {
            head.resize(size);
            in.read(head.data() + 32, static_cast<std::streamsize>(size - 32));
            // Cuts off what a truncated file did not deliver, so the parser does not take filler
            // zeros for header bytes.
            head.resize(32 + static_cast<std::size_t>(in.gcount()));
        }
        return ParseDbfHeader(head, table);
    }

    MemoKind FlavorMemo() const {
        switch (m_flavor) {
        case DbfFlavor::DBase3:
            return MemoKind::DBase3;
        case DbfFlavor::DBase4:
            return MemoKind::DBase4;
        default:
            return MemoKind::FoxPro;
        }
    }

    bool HasMemoField(const DbfTable& t) const {
        for (const auto& f : t.fields)
            if (f.type == 'M') return true;
        return false;
    }

    // The order matters: a table without an M field has no memo whatever its version byte says.
    // Next the version byte decides, then an .FPT file lying beside the table, and last the
    // folder's flavor.
    MemoKind MemoKindFor(const DbfTable& t, const std::string& file) const {
        if (!HasMemoField(t)) return MemoKind::None;
        const MemoKind byVersion = MemoKindOfVersion(t.version);
        if (byVersion != MemoKind::None) return byVersion;
        if (!FindInFolder(m_folder, Stem(file) + ".FPT").empty()) return MemoKind::FoxPro;
        return FlavorMemo() == MemoKind::FoxPro ? MemoKind::FoxPro : FlavorMemo();
    }

    // The memo file beside a table file: the existing one, or a new name.
    std::string MemoFile(const std::string& file, MemoKind kind, bool forWriting) const {
        const std::string ext = kind == MemoKind::FoxPro ? ".FPT" : ".DBT";
        const std::string found = FindInFolder(m_folder, Stem(file) + ext);
        if (!found.empty() || !forWriting) return found;
        // A new memo file follows the case of the table's extension: "orders.dbf" gets
        // "orders.fpt", "ORDERS.DBF" gets "ORDERS.FPT". Only an all-lowercase ".dbf" counts as
        // lower.
        const bool lower = fs::path(file).extension().string() == ".dbf";
        return Stem(file) + (lower ? (kind == MemoKind::FoxPro ? ".fpt" : ".dbt") : ext);
    }

    static std::vector<ExternalField> Fields(const DbfTable& t) {
        std::vector<ExternalField> fields;
        for (const auto& f : t.fields)
            fields.push_back(ToExternalField(f));
        return fields;
    }

    void Write(const std::string& file, const DbfTable& t, MemoKind kind) {
        // Both files are built in memory first, so a value that does not fit its field raises
        // before anything on disk has changed.
        const DbfBytes bytes = WriteDbf(t, kind, vb::Today());
        // The memo goes first: a table file never points into a memo file
        // that is not there yet.
        if (!bytes.memo.empty()) WriteFileAtomically(Path(MemoFile(file, kind, true)), bytes.memo);
        WriteFileAtomically(Path(file), bytes.dbf);
    }

    std::string m_folder;
    DbfFlavor m_flavor;
    bool m_readOnly;
};

} // namespace

std::unique_ptr<ExternalSource> OpenDbfFolder(const std::string& folder, DbfFlavor flavor,
                                              bool readOnly) {
    const std::string native = win::ResolvePathNoCase(folder);
    // With ec, a folder that cannot be examined counts as no directory and ends in 3044 rather
    // than in a filesystem exception.
    std::error_code ec;
    if (native.empty() || !fs::is_directory(native, ec)) Raise(3044, "Workspace", folder);
    return std::make_unique<DbfSource>(native, flavor, readOnly);
}

} // namespace dao::drivers
