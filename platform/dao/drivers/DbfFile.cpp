/*
 * Turns the bytes of a dBASE or FoxPro table and its memo file into rows of cells, and such rows
 * back into bytes. ParseDbf has ParseDbfHeader check the layout, then cuts each record by the
 * field lengths and follows memo block numbers through ReadMemo. WriteDbf goes the other way, with
 * MemoWriter handing out the block numbers that the records store. Whole files are held in memory.
 * Cell text is UTF-8, while the files use the code page named by the table's language byte. A
 * header that does not add up raises 3274.
 */
#include "platform/dao/drivers/DbfFile.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"

namespace dao::drivers {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kFieldSize = 32;
constexpr std::uint32_t kDbtBlock = 512;
constexpr std::uint32_t kFptBlock = 64;
// The header takes 512 / 64 = 8 blocks of the size used for writing, so the first memo written is
// block 8.
constexpr std::uint32_t kFptHeader = 512;

// The byte helpers do not check the offset; the caller must know that the bytes are there. The
// casts to unsigned char keep bytes above 0x7F from being extended with their sign.
std::uint32_t Le16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t Le32(std::string_view b, std::size_t at) {
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}
// FoxPro memo files store their numbers high byte first, unlike the table itself. The top byte is
// widened before the shift so that it does not run into the sign bit of an int.
std::uint32_t Be32(std::string_view b, std::size_t at) {
    return (std::uint32_t(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<unsigned char>(b[at + 1]) << 16) |
           (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
}
std::uint32_t Be16(std::string_view b, std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}
void PutLe16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void PutLe32(std::string& b, std::size_t at, std::uint32_t v) {
    PutLe16(b, at, v & 0xFFFF);
    PutLe16(b, at + 2, v >> 16);
}
void PutBe32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}
void PutBe16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>((v >> 8) & 0xFF);
    b[at + 1] = static_cast<char>(v & 0xFF);
}

[[noreturn]] void BadFormat(std::string_view table, std::string_view what) {
    Raise(3274, "Database", std::string(table) + " (" + std::string(what) + ")");
}

// Zero bytes count as padding like blanks, at both ends.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    return s;
}

// Returns the raw bytes of one memo, still in the table's code page. A block past the end of the
// file gives an empty text, and a length that runs past the end is cut there.
std::string ReadMemo(std::string_view memo, std::uint32_t block, MemoKind kind) {
    if (kind == MemoKind::FoxPro) {
        if (memo.size() < 8) return {};
        // The header gives the block size in bytes 6 and 7. Block 8 of size 64 starts at byte 512,
        // where the entry's 8 byte head comes before the text.
        std::uint32_t size = Be16(memo, 6);
        if (size == 0) size = kFptBlock;
        const std::size_t at = std::size_t(block) * size;
        if (at + 8 > memo.size()) return {};
        const std::uint32_t length = Be32(memo, at + 4);
        return std::string(
            memo.substr(at + 8, std::min<std::size_t>(length, memo.size() - at - 8)));
    }
    std::uint32_t size = kDbtBlock;
    if (kind == MemoKind::DBase4 && memo.size() >= 22) {
        const std::uint32_t declared = Le16(memo, 20);
        // Only a multiple of 64 is taken as the block size; otherwise 512 holds.
        if (declared >= 64 && declared % 64 == 0) size = declared;
    }
    const std::size_t at = std::size_t(block) * size;
    if (at >= memo.size()) return {};
    // A dBASE IV entry opens with FF FF 08 00 and a length that includes these 8 bytes: a stored
    // 13 means 5 bytes of text. An entry without the mark is read like a dBASE III one, up to the
    // end mark.
    if (kind == MemoKind::DBase4 && at + 8 <= memo.size() &&
        static_cast<unsigned char>(memo[at]) == 0xFF &&
        static_cast<unsigned char>(memo[at + 1]) == 0xFF && memo[at + 2] == 0x08 &&
        memo[at + 3] == 0x00) {
        const std::uint32_t length = Le32(memo, at + 4);
        if (length < 8) return {};
        return std::string(
            memo.substr(at + 8, std::min<std::size_t>(length - 8, memo.size() - at - 8)));
    }
    // There is no length here: the text runs to the first 0x1A, or to the end of the file if there
    // is none.
    const auto end = memo.find('\x1A', at);
    return std::string(memo.substr(at, (end == std::string_view::npos ? memo.size() : end) - at));
}

} // namespace

int CodePageOfLanguage(std::uint8_t language) {
    // The language driver bytes of dBASE and FoxPro and the code page each names.
    static const std::pair<std::uint8_t, int> kPages[] = {
        {0x01, 437},  {0x02, 850}, {0x03, 1252}, {0x04, 10000}, {0x08, 865},   {0x09, 437},
        {0x0A, 850},  {0x0B, 437}, {0x0C, 850},  {0x0D, 437},   {0x0E, 850},   {0x0F, 437},
        {0x10, 850},  {0x11, 437}, {0x12, 850},  {0x13, 932},   {0x14, 850},   {0x15, 437},
        {0x16, 850},  {0x17, 865}, {0x18, 437},  {0x19, 437},   {0x1A, 850},   {0x1B, 437},
        {0x1C, 863},  {0x1D, 850}, {0x1F, 852},  {0x20, 867},   {0x22, 852},   {0x23, 852},
        {0x24, 860},  {0x25, 850}, {0x26, 866},  {0x37, 850},   {0x40, 852},   {0x4D, 936},
        {0x4E, 949},  {0x4F, 950}, {0x50, 874},  {0x56, 932},   {0x57, 1252},  {0x58, 1252},
        {0x59, 1252}, {0x5E, 437}, {0x5F, 437},  {0x60, 850},   {0x61, 1252},  {0x62, 1252},
        {0x64, 852},  {0x65, 866}, {0x66, 865},  {0x67, 861},   {0x68, 895},   {0x69, 620},
        {0x6A, 737},  {0x6B, 857}, {0x6C, 863},  {0x78, 950},   {0x79, 949},   {0x7A, 936},
        {0x7B, 932},  {0x7C, 874}, {0x7D, 1255}, {0x7E, 1256},  {0x85, 862},   {0x86, 737},
        {0x87, 852},  {0x88, 857}, {0x8E, 868},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006},
        {0x9B, 1250}, {0x9C, 850}, {0xC8, 1250}, {0xC9, 1251},  {0xCA, 1254},  {0xCB, 1253},
        {0xCC, 1257},
    };
    // No byte: the OEM page 850 of the Italian systems the files come from.
    if (language == 0x00) return 850;
    for (const auto& [byte, page] : kPages)
        if (byte == language) return page;
    // Zero means that the byte is not in the table; callers turn it into an error or a fallback.
    return 0;
}

// Stricter than CodePageOfLanguage: the page must be known and also available through
// win::HasCodePage, or the table is refused. It returns only with a usable page.
CodePage PageOfLanguage(std::uint8_t language, std::string_view tableName) {
    const int page = CodePageOfLanguage(language);
    if (page != 0 && win::HasCodePage(page)) return static_cast<CodePage>(page);
    // Read as 1252 its letters would come back wrong, and be saved so.
    char what[96];
    if (page != 0)
        std::snprintf(what, sizeof what, "code page %d non disponibile (lingua 0x%02X)", page,
                      language);
    else
        std::snprintf(what, sizeof what, "lingua 0x%02X sconosciuta", language);
    BadFormat(tableName, what);
}

MemoKind MemoKindOfVersion(std::uint8_t version) {
    switch (version) {
    case 0x83:
        return MemoKind::DBase3;
    case 0x8B:
    case 0x8E:
    case 0xCB:
        return MemoKind::DBase4;
    case 0xF5:
    case 0xFB:
        return MemoKind::FoxPro;
    default:
        // With no memo kind ParseDbf leaves memo fields Null instead of following their block
        // numbers.
        return MemoKind::None;
    }
}

ExternalField ToExternalField(const DbfField& f) {
    ExternalField out;
    out.name = f.name;
    out.decimals = f.decimals;
    switch (f.type) {
    case 'C':
        out.type = 10, out.size = f.length;
        break;
    case 'N':
    case 'F':
        out.type = 7, out.size = 8;
        break;
    case 'L':
        out.type = 1, out.size = 1;
        break;
    case 'D':
        out.type = 8, out.size = 8;
        break;
    // ParseDbfHeader lets through only C, N, F, L, D and M, so for parsed fields this is the memo.
    default:
        out.type = 12, out.size = 0;
        break;
    }
    return out;
}

// Checks and reads the header alone, so a table can be described without touching its rows. What
// it guarantees, ParseDbf relies on without checking again.
DbfTable ParseDbfHeader(std::string_view b, std::string_view tableName) {
    // The fixed offsets read below, up to byte 29, lie within this minimum.
    if (b.size() < kHeaderSize + 1) BadFormat(tableName, "intestazione troppo corta");
    DbfTable t;
    t.version = static_cast<std::uint8_t>(b[0]);
    t.language = static_cast<std::uint8_t>(b[29]);
    const std::size_t headerSize = Le16(b, 8);
    const std::size_t recordSize = Le16(b, 10);
    // The header must end within the file, or the field loop would read past it and the
    // subtraction in ParseDbf would wrap.
    if (headerSize < kHeaderSize + 1 || headerSize > b.size())
        BadFormat(tableName, "lunghezza dell'intestazione");
    // Field names are ASCII in practice: a page this layer lacks is refused
    // when the rows are read, so the other tables of the folder still list.
    const int number = CodePageOfLanguage(t.language);
    const CodePage page =
        win::HasCodePage(number) ? static_cast<CodePage>(number) : CodePage::Ansi1252;
    // Each record starts with one byte for the deletion mark, which belongs to no field.
    std::size_t total = 1;
    // The list of fields ends at the 0x0D byte, or where another whole descriptor no longer fits
    // in the header.
    for (std::size_t at = kHeaderSize; at + kFieldSize <= headerSize && b[at] != '\x0D';
         at += kFieldSize) {
        DbfField f;
        // The name takes up to 11 bytes and ends at the first zero byte, if there is one; what
        // follows it is ignored.
        std::string_view rawName = b.substr(at, 11);
        rawName = rawName.substr(0, rawName.find('\0'));
        f.name = vb::Utf8ToAnsi(ToUtf8(TrimBlanks(rawName), page));
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(b[at + 11])));
        f.length = static_cast<unsigned char>(b[at + 16]);
        f.decimals = static_cast<unsigned char>(b[at + 17]);
        // A character field has no decimals, so that byte serves as the high byte of the length:
        // 44 and 1 give 256 + 44 = 300.
        if (f.type == 'C')
            f.length |= f.decimals << 8, f.decimals = 0; // FoxPro's long character fields
        if (f.name.empty()) BadFormat(tableName, "campo senza nome");
        if (std::string_view("CNFLDM").find(f.type) == std::string_view::npos)
            BadFormat(tableName, std::string("tipo di campo ") + f.type);
        // A memo field holds its block number either as 10 characters of digits or as 4 binary
        // bytes.
        if (f.length == 0 || (f.type == 'D' && f.length != 8) || (f.type == 'L' && f.length != 1) ||
            (f.type == 'M' && f.length != 10 && f.length != 4))
            BadFormat(tableName, "lunghezza del campo " + f.name);
        total += static_cast<std::size_t>(f.length);
        t.fields.push_back(std::move(f));
    }
    if (t.fields.empty()) BadFormat(tableName, "nessun campo");
    // Fields of 10 and 5 bytes need a record size of 1 + 10 + 5 = 16. The match lets ParseDbf cut
    // every field inside its record, and keeps it from dividing by zero.
    if (total != recordSize) BadFormat(tableName, "lunghezza del record");
    return t;
}

DbfTable ParseDbf(std::string_view b, std::string_view memo, MemoKind memoKind,
                  std::string_view tableName) {
    DbfTable t = ParseDbfHeader(b, tableName);
    // The header was read with a fallback page, but cell text needs the real one, so an unknown
    // page stops here before any row.
    const CodePage page = PageOfLanguage(t.language, tableName);
    const std::size_t headerSize = Le16(b, 8);
    const std::size_t recordSize = Le16(b, 10);
    const std::size_t declared = Le32(b, 4);
    // Only whole records count. With a header of 97 bytes and records of 16, a file of 146 bytes
    // holds 49 / 16 = 3, and the odd byte at the end is left out. The smaller of this and the
    // declared count is read.
    const std::size_t present = (b.size() - headerSize) / recordSize;
    const std::size_t count = std::min(declared, present);
    for (std::size_t r = 0; r < count; ++r) {
        const std::string_view rec = b.substr(headerSize + r * recordSize, recordSize);
        // An asterisk marks a deleted record. It stays in the file until the table is packed, but
        // is not returned as a row.
        if (rec[0] == '*') continue;
        Row row;
        std::size_t at = 1;
        for (const auto& f : t.fields) {
            const std::string_view raw = rec.substr(at, static_cast<std::size_t>(f.length));
            at += static_cast<std::size_t>(f.length);
            const std::string_view v = TrimBlanks(raw);
            Cell c;
            switch (f.type) {
            case 'C': {
                // Only the padding at the end goes; leading blanks belong to the text. A field of
                // nothing but blanks becomes Null.
                std::string_view text = raw;
                while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
                    text.remove_suffix(1);
                if (!text.empty()) c = Cell::Text(ToUtf8(text, page));
                break;
            }
            case 'N':
            case 'F': {
                // A blank number is Null, and so is a field filled with asterisks, the usual sign
                // of a value too wide for it. Other text that is no number refuses the table.
                if (v.empty() || v.find_first_not_of('*') == std::string_view::npos) break;
                double value = 0;
                if (!vb::ParseNumber(v, value))
                    BadFormat(tableName, "valore numerico " + std::string(v));
                c = Cell::Real(value);
                break;
            }
            case 'L':
                // True is -1, as in Visual Basic. Any other character, such as the question mark
                // for "not set", leaves the cell Null.
                if (!v.empty() && std::string_view("TtYy").find(v[0]) != std::string_view::npos)
                    c = Cell::Int(-1);
                else if (!v.empty() &&
                         std::string_view("FfNn").find(v[0]) != std::string_view::npos)
                    c = Cell::Int(0);
                break;
            case 'D': {
                // The digits are checked first, so that the three parts can be cut at fixed
                // places. A blank or impossible date becomes Null and does not refuse the table.
                bool digits = v.size() == 8;
                for (char ch : v)
                    digits = digits && std::isdigit(static_cast<unsigned char>(ch));
                double date = 0;
                if (digits &&
                    vb::DateFromParts(std::atoi(std::string(v.substr(0, 4)).c_str()),
                                      std::atoi(std::string(v.substr(4, 2)).c_str()),
                                      std::atoi(std::string(v.substr(6, 2)).c_str()), date))
                    c = Cell::Real(date);
                break;
            }
            case 'M': {
                std::uint32_t block = 0;
                if (f.length == 4) {
                    // The number is taken from the untrimmed bytes, since a binary value may well
                    // contain zero bytes or 0x20.
                    block = Le32(raw, 0);
                } else {
                    // A blank field has no digits, so the block stays 0 and the cell Null; "
                    // 12" gives 12.
                    for (char ch : v) {
                        if (!std::isdigit(static_cast<unsigned char>(ch)))
                            BadFormat(tableName, "blocco del memo");
                        block = block * 10 + static_cast<std::uint32_t>(ch - '0');
                    }
                }
                // Block 0 is the memo file's own header, so it can only mean that there is no
                // memo.
                if (block == 0 || memoKind == MemoKind::None) break;
                const std::string text = ReadMemo(memo, block, memoKind);
                if (!text.empty()) c = Cell::Text(ToUtf8(text, page));
                break;
            }
            }
            row.push_back(std::move(c));
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

namespace {

// Builds a memo file by appending. Between calls m_bytes is a whole number of blocks, header
// included, so its size alone gives the number of the next free block. The first text goes to
// block 8 for FoxPro and to block 1 for the others.
class MemoWriter {
public:
    explicit MemoWriter(MemoKind kind) : m_kind(kind) {
        if (kind == MemoKind::FoxPro) {
            m_bytes.assign(kFptHeader, '\0');
            PutBe16(m_bytes, 6, kFptBlock);
        } else {
            m_bytes.assign(kDbtBlock, '\0');
            if (kind == MemoKind::DBase4) {
                PutLe32(m_bytes, 4, kDbtBlock);
                PutLe16(m_bytes, 20, kDbtBlock);
            } else {
                m_bytes[16] = 0x03; // dBase III memo version
            }
        }
    }

    // Returns the block where the text starts, which the caller must store in the record. The text
    // must already be in the table's code page.
    std::uint32_t Add(std::string_view text) {
        const std::uint32_t size = m_kind == MemoKind::FoxPro ? kFptBlock : kDbtBlock;
        const auto block = static_cast<std::uint32_t>(m_bytes.size() / size);
        if (m_kind == MemoKind::FoxPro) {
            std::string head(8, '\0');
            PutBe32(head, 0, 1); // text
            // FoxPro counts the text alone; the dBASE IV length below adds the 8 bytes of the
            // head. ReadMemo makes the same distinction.
            PutBe32(head, 4, static_cast<std::uint32_t>(text.size()));
            m_bytes += head;
            m_bytes += text;
        } else if (m_kind == MemoKind::DBase4) {
            std::string head(8, '\0');
            head[0] = '\xFF', head[1] = '\xFF', head[2] = 0x08, head[3] = 0x00;
            PutLe32(head, 4, static_cast<std::uint32_t>(text.size() + 8));
            m_bytes += head;
            m_bytes += text;
        } else {
            m_bytes += text;
            m_bytes += "\x1A\x1A";
        }
        // Fills up the last block. A FoxPro text of 100 bytes after the header ends at 512 + 8 +
        // 100 = 620, and 20 zero bytes bring it to 640, so the next text gets block 10. The outer
        // remainder avoids adding a whole block when the end already falls on a boundary.
        m_bytes.append((size - m_bytes.size() % size) % size, '\0');
        return block;
    }

    // Writes the number of the next free block at the start of the header, so it must come after
    // the last Add.
    std::string Finish() {
        const std::uint32_t size = m_kind == MemoKind::FoxPro ? kFptBlock : kDbtBlock;
        const auto next = static_cast<std::uint32_t>(m_bytes.size() / size);
        if (m_kind == MemoKind::FoxPro)
            PutBe32(m_bytes, 0, next);
        else
            PutLe32(m_bytes, 0, next);
        return m_bytes;
    }

private:
    MemoKind m_kind;
    std::string m_bytes;
};

[[noreturn]] void DoesNotFit(const DbfField& f) {
    Raise(3163, "Field", f.name);
}
[[noreturn]] void WrongKind(const DbfField& f) {
    Raise(3421, "Field", f.name);
}

// Text is accepted if it reads as a number; otherwise 3421 is raised for the field. Null gives 0,
// but the callers deal with Null before they get here.
double NumberOf(const Cell& c, const DbfField& f) {
    switch (c.kind) {
    case Cell::Kind::Integer:
        return static_cast<double>(c.integer);
    case Cell::Kind::Real:
        return c.real;
    case Cell::Kind::Text: {
        double v = 0;
        if (!vb::ParseNumber(vb::Utf8ToAnsi(c.text), v)) WrongKind(f);
        return v;
    }
    default:
        return 0;
    }
}

} // namespace

// Lays out the table in the form that ParseDbf reads. Values that do not fit their field raise an
// error and are never shortened, so nothing is returned unless every row could be written.
DbfBytes WriteDbf(const DbfTable& t, MemoKind memoKind, double today) {
    const CodePage page = PageOfLanguage(t.language, {});
    bool hasMemo = false;
    std::size_t recordSize = 1;
    for (const auto& f : t.fields) {
        recordSize += static_cast<std::size_t>(f.length);
        hasMemo = hasMemo || f.type == 'M';
    }
    // Memo fields need a memo file, so one is written in dBASE III form if the caller names no
    // kind.
    if (hasMemo && memoKind == MemoKind::None) memoKind = MemoKind::DBase3;
    // The last byte is the 0x0D that closes the field list: two fields give 32 + 64 + 1 = 97.
    const std::size_t headerSize = kHeaderSize + kFieldSize * t.fields.size() + 1;
    // Both sizes are stored in 16 bits and would wrap beyond that.
    if (headerSize > 0xFFFF || recordSize > 0xFFFF) Raise(3274, "Database", "troppi campi");

    std::string out(headerSize, '\0');
    out[0] = static_cast<char>(t.version);
    std::int32_t y, m, d, hh, nn, ss;
    vb::PartsFromDate(today, y, m, d, hh, nn, ss);
    // The year is a single byte counted from 1900, so 2010 is stored as 110.
    out[1] = static_cast<char>((y - 1900) & 0xFF);
    out[2] = static_cast<char>(m);
    out[3] = static_cast<char>(d);
    PutLe32(out, 4, static_cast<std::uint32_t>(t.rows.size()));
    PutLe16(out, 8, static_cast<std::uint32_t>(headerSize));
    PutLe16(out, 10, static_cast<std::uint32_t>(recordSize));
    out[29] = static_cast<char>(t.language);
    std::size_t at = kHeaderSize;
    // The first field starts after the deletion mark.
    std::uint32_t offset = 1;
    for (const auto& f : t.fields) {
        // The cut comes after the conversion because the limit is in bytes. Ten bytes at most
        // leave the eleventh zero to end the name.
        const std::string name = FromUtf8(vb::AnsiToUtf8(f.name), page).substr(0, 10);
        out.replace(at, name.size(), name);
        out[at + 11] = f.type;
        if (t.version == 0xF5 || t.version == 0x03)
            PutLe32(out, at + 12, offset); // FoxPro keeps the displacement
        // The reverse of the split in ParseDbfHeader: 300 is stored as 44 and 1.
        if (f.type == 'C' && f.length > 255) {
            out[at + 16] = static_cast<char>(f.length & 0xFF);
            out[at + 17] = static_cast<char>(f.length >> 8);
        } else {
            out[at + 16] = static_cast<char>(f.length);
            out[at + 17] = static_cast<char>(f.decimals);
        }
        offset += static_cast<std::uint32_t>(f.length);
        at += kFieldSize;
    }
    out[at] = '\x0D';

    MemoWriter memo(memoKind);
    // This decides only how an unset logical value is written, blank or question mark; ParseDbf
    // reads both as Null.
    const bool fox = memoKind == MemoKind::FoxPro || t.version == 0xF5;
    for (const auto& row : t.rows) {
        // A blank in the first byte marks the record as live.
        std::string rec(1, ' ');
        for (std::size_t i = 0; i < t.fields.size(); ++i) {
            const DbfField& f = t.fields[i];
            // A row shorter than the field list is filled up with Null cells, so that the record
            // keeps its full size.
            const Cell& c = i < row.size() ? row[i] : Cell{};
            const auto len = static_cast<std::size_t>(f.length);
            std::string v;
            switch (f.type) {
            case 'C': {
                if (c.kind == Cell::Kind::Text)
                    v = FromUtf8(c.text, page);
                else if (c.kind == Cell::Kind::Integer)
                    v = std::to_string(c.integer);
                else if (c.kind == Cell::Kind::Real)
                    v = vb::NumberText(c.real);
                // The length is compared in bytes of the table's code page, after the conversion
                // from UTF-8.
                if (v.size() > len) DoesNotFit(f);
                v.resize(len, ' ');
                break;
            }
            case 'N':
            case 'F': {
                // An empty text counts as Null here; NumberOf would otherwise have to read it as a
                // number.
                if (c.kind == Cell::Kind::Null || (c.kind == Cell::Kind::Text && c.text.empty())) {
                    v.assign(len, ' ');
                    break;
                }
                const double value = NumberOf(c, f);
                char buffer[400];
                // The width pads on the left: 3.5 in a field of 8 with 2 decimals becomes four
                // blanks and "3.50". The width is only a minimum, so a longer number comes out
                // longer and is caught by the size check.
                std::snprintf(buffer, sizeof buffer, "%*.*f", f.length, f.decimals, value);
                v = buffer;
                // Infinity and NaN print as short words that would fit the field, hence the
                // separate test.
                if (v.size() > len || !std::isfinite(value)) DoesNotFit(f);
                break;
            }
            case 'L':
                if (c.kind == Cell::Kind::Null)
                    v = fox ? " " : "?";
                else
                    v = NumberOf(c, f) != 0 ? "T" : "F";
                break;
            case 'D': {
                if (c.kind == Cell::Kind::Null) {
                    v.assign(8, ' ');
                    break;
                }
                // Text is refused for dates even if it would read as a number.
                if (c.kind == Cell::Kind::Text) WrongKind(f);
                const double date = NumberOf(c, f);
                if (date < vb::MinDate || date > vb::MaxDate) WrongKind(f);
                // This reuses the variables of the header date, which has already been written
                // out.
                vb::PartsFromDate(date, y, m, d, hh, nn, ss);
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", int(y), int(m), int(d));
                v = buffer;
                break;
            }
            case 'M': {
                std::string text;
                if (c.kind == Cell::Kind::Text)
                    text = FromUtf8(c.text, page);
                else if (c.kind != Cell::Kind::Null)
                    text = c.kind == Cell::Kind::Integer ? std::to_string(c.integer)
                                                         : vb::NumberText(c.real);
                // An empty memo takes no block; the record gets blanks in place of a number.
                if (text.empty()) {
                    v.assign(len, ' ');
                } else if (len == 4) {
                    v.assign(4, '\0');
                    PutLe32(v, 0, memo.Add(text));
                } else {
                    char buffer[16];
                    // The largest 32 bit number, 4294967295, has ten digits, so the text is
                    // exactly 10 characters, the other length that ParseDbfHeader allows.
                    std::snprintf(buffer, sizeof buffer, "%10u", memo.Add(text));
                    v = buffer;
                }
                break;
            }
            }
            rec += v;
        }
        out += rec;
    }
    // The end mark follows the last record; ParseDbf does not count it, as it is no whole record.
    out += '\x1A';
    DbfBytes files;
    files.dbf = std::move(out);
    // Without a memo field the memo bytes stay empty, even if a memo kind was passed.
    if (hasMemo) files.memo = memo.Finish();
    return files;
}

} // namespace dao::drivers
