/*
 * Decodes records, holdings and sorted-key indexes of an archive by following positions from one
 * file into another. A record number leads through the directory to the record's items and
 * trailer; a key leads through a binary search to an index entry, whose postings lead to holdings
 * records. The overloads taking file numbers find a lasting ArchiveFile for each number and hand
 * over to those taking ArchiveFile. Record tags, trailer, holdings tags and holdings field count
 * are shared state that later calls read. Stored positions count from 1, hence the minus 1 before
 * seeking to them.
 */
#include "maintenance/formats/ArchiveReaders.h"

#include <algorithm>
#include <map>

#include <sys/stat.h>

#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/StringUtilities.h"
#include "common/TextKeys.h"
#include "data/definition/TagMaps.h"
#include "maintenance/formats/ArchiveKeys.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "platform/win/CodePage.h"

namespace kora {

namespace {

constexpr int RecordTagTop = 98;

// Shared by all holdings sequences: StartHoldings sets it and the reading calls rely on it, so
// finish one sequence before starting another on an archive with a different field count.
int& HoldingsFieldCount() {
    static int count = 4;
    return count;
}

// A length read from a file: a negative one is damage, not a text.
std::size_t CheckedLength(std::int16_t length) {
    if (length < 0) vb::Raise(ErrGeneral, "", "Archivio danneggiato: lunghezza negativa");
    return static_cast<std::size_t>(length);
}

// Has no Seek of its own: the 18 bytes are read from where the last tag item ended. The shared
// trailer is replaced only once all five values are read, so a failed read keeps the earlier one.
void ReadTrailer(ArchiveFile& dbr) {
    DbrTrailer trailer;
    trailer.Father = dbr.ReadI32();
    trailer.ChildCount = dbr.ReadI16();
    trailer.FirstChild = dbr.ReadI32();
    trailer.Reserved = dbr.ReadI32();
    trailer.NextSibling = dbr.ReadI32();
    RecordTrailer() = trailer;
}

// Reads the record's tag items; false for record 0 or a deleted record.
template <class Store>
bool ReadRecordItems(ArchiveFile& dbi, ArchiveFile& dbr, std::int32_t recordNo,
                     const Store& store) {
    if (recordNo <= 0) return false;
    // Entry n lies at byte 4 * n, so record 3 is looked up at byte 12.
    dbi.Seek(4 * static_cast<std::int64_t>(recordNo));
    std::int32_t position = dbi.ReadI32();
    if (position == 0) return false;
    dbr.Seek(static_cast<std::int64_t>(position) - 1);
    std::int16_t tagCount = dbr.ReadI16();
    if (tagCount < 0) vb::Raise(ErrGeneral, "", "Archivio danneggiato: numero di campi negativo");
    for (int i = 0; i < tagCount; ++i) {
        int tag = dbr.ReadI16();
        std::size_t length = CheckedLength(dbr.ReadI16());
        // The view lasts only until the next read, so its text is converted into a separate string
        // at once.
        std::string text = ArchiveTagText(dbr.ReadView(length));
        store(tag, std::move(text));
    }
    ReadTrailer(dbr);
    return true;
}

bool& ReadErrorShown() {
    static bool shown = false;
    return shown;
}

void ReportRead(const char* where) {
    ErrSaveCurrent(std::string(where));
    ShowError(true);
    ReadErrorShown() = true;
}

// Depends on where indexL stands: StartHoldings leaves it just behind the posting count, and each
// call here takes the next four bytes as a position. A seek on that file between two calls breaks
// the sequence.
std::vector<std::string> ReadHoldingsFields(ArchiveFile& indexL, ArchiveFile& dbg) {
    std::int32_t position = indexL.ReadI32();
    dbg.Seek(static_cast<std::int64_t>(position) - 1);
    std::vector<std::string> fields(static_cast<std::size_t>(HoldingsFieldCount()) + 1);
    for (int i = 1; i <= HoldingsFieldCount(); ++i) {
        std::size_t length = CheckedLength(dbg.ReadI16());
        fields[static_cast<std::size_t>(i)] = win::OemToChar(dbg.ReadBytes(length));
    }
    return fields;
}

// The first call of a holdings sequence: field count and posting count.
void StartHoldings(ArchiveFile& indexI, ArchiveFile& indexL, ArchiveFile& dbg,
                   const std::string& keyTable, const std::string& recordId, std::int32_t& count) {
    // An archive without any holdings may have an empty ".DBG" and an empty
    // pair 996: no record of it has holdings, which is no read error.
    if (dbg.Size() == 0) {
        HoldingsFieldCount() = 4;
        return;
    }
    dbg.Seek(0);
    std::uint8_t first = dbg.ReadByte();
    // A leading 0 byte announces the field count in the second byte: 0, 6 gives six fields. Any
    // other first byte means four.
    HoldingsFieldCount() = first == 0 ? dbg.ReadByte() : 4;
    // IndexSeek would raise on the header of an empty index; returning here leaves count at 0.
    if (indexI.Size() == 0) return;
    if (IndexSeek(recordId, indexI, indexL, keyTable, 1) != 0) {
        // Works only directly after an exact match, which leaves indexL just behind the key, where
        // the posting count stands.
        std::int32_t postings = indexL.ReadI32();
        if (postings < 0)
            vb::Raise(ErrGeneral, "", "Archivio danneggiato: numero di collocazioni negativo");
        count = postings;
    }
}

} // namespace

std::string ArchiveTagText(std::string_view stored) {
    std::string masked;
    std::string_view source = stored;
    if (stored.find('\\') != std::string_view::npos) {
        masked = std::string(stored);
        DisplayMasked(masked);
        source = masked;
    }
    // One pass: OEM to ANSI, "*" dropped, "_" shown as a blank.
    std::string text;
    text.reserve(source.size());
    for (char c : source) {
        char ansi = static_cast<char>(win::OemByteToAnsi(static_cast<unsigned char>(c)));
        // Tested on the converted character. La_*casa becomes "La casa".
        if (ansi == '*') continue;
        text += ansi == '_' ? ' ' : ansi;
    }
    return text;
}

bool LastReadErrorShown() {
    return ReadErrorShown();
}

std::int16_t LoadDbr(ArchiveFile& dbiFile, ArchiveFile& dbrFile, std::int32_t recordNo) {
    ReadErrorShown() = false;
    TagBuffer& tags = RecordTags();
    tags.Reset(RecordTagTop);
    try {
        bool found = ReadRecordItems(dbiFile, dbrFile, recordNo, [](int tag, std::string text) {
            // A tag that occurs twice keeps the later text; an empty item
            // still makes the occurrence exist.
            if (tag <= 0) return;
            if (tag > RecordTags().Top())
                RecordTags().Slots().resize(static_cast<std::size_t>(tag) + 1);
            RecordTags().Slots()[static_cast<std::size_t>(tag)] =
                std::vector<std::string>{std::move(text)};
        });
        return found ? 0 : -1;
    } catch (...) {
        ReportRead("LoadDbr");
        return -1;
    }
}

std::int16_t LoadDbrWorkList(ArchiveFile& dbiFile, ArchiveFile& dbrFile, std::int32_t recordNo,
                             TagWorkList& workList) {
    ReadErrorShown() = false;
    // One slot more than the top tag, so that tag 98 is workList[98]. Cleared before the lookup,
    // so a missing record leaves no texts of an earlier one.
    workList.assign(RecordTagTop + 1, std::string());
    try {
        bool found = ReadRecordItems(dbiFile, dbrFile, recordNo, [&](int tag, std::string text) {
            // A tag above the legacy layout's (a part kept on its own) takes
            // its own position too.
            if (tag < 1) return;
            if (static_cast<std::size_t>(tag) >= workList.size())
                workList.resize(static_cast<std::size_t>(tag) + 1);
            workList[static_cast<std::size_t>(tag)] = std::move(text);
        });
        return found ? 0 : -1;
    } catch (...) {
        ReportRead("LoadDbr");
        return -1;
    }
}

std::int16_t LoadDbrFromServer(const ServerFieldReader& readField) {
    RecordTags().Reset(RecordTagTop);
    for (int tag = 1; tag <= RecordTagTop; ++tag) {
        std::string answer;
        // A failure part way leaves the tags already answered in the buffer; the caller must go by
        // the -1.
        if (!readField(static_cast<std::int16_t>(tag), answer)) return -1;
        // The value is the third TAB-separated item of the server's answer.
        std::string value;
        std::size_t first = answer.find('\t');
        // npos is passed on as it is, since npos + 1 is 0 and would start the search over. For the
        // items 7, 200, Rossi and x with TABs between them, first is 1 and second is 5, which
        // gives Rossi. Without a third TAB the count is huge and substr stops at the end of the
        // answer; with fewer than two TABs the value stays empty.
        std::size_t second = first == std::string::npos ? first : answer.find('\t', first + 1);
        if (second != std::string::npos)
            value = answer.substr(second + 1, answer.find('\t', second + 1) - second - 1);
        RecordTags().Slots()[static_cast<std::size_t>(tag)] =
            std::vector<std::string>{std::move(value)};
    }
    return 0;
}

namespace {

// The archive view of a file opened by number; its read position lives on
// between calls, as a holdings sequence needs. A number closed and opened
// again on another file often gets the same descriptor back: the view
// knows its file by what the system says of it, not by the descriptor.
struct NumberedView {
    ArchiveFile file;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

// Returns the view of a file number, attached again when the file behind the number differs from
// the one remembered or has changed in size or modification time. Attaching drops the cached
// window and puts the position back to 0. The reference stays valid while other numbers are added,
// because std::map does not move its elements; callers hold two or three at once.
ArchiveFile& Numbered(std::int16_t number) {
    static std::map<std::int16_t, NumberedView> views;
    win::SharedFile* shared = FileOfNumber(number);
    if (shared == nullptr) vb::Raise(52);
    struct stat st {};
    if (fstat(shared->Handle(), &st) != 0) vb::Raise(52);
    NumberedView& v = views[number];
    const bool same = v.fd == shared->Handle() && v.file.Descriptor() == v.fd &&
                      v.device == st.st_dev && v.inode == st.st_ino && v.size == st.st_size &&
                      v.modified.tv_sec == st.st_mtim.tv_sec &&
                      v.modified.tv_nsec == st.st_mtim.tv_nsec;
    if (!same) {
        // Cleared first, so that after a failed Attach the next call cannot take this view for a
        // match.
        v.fd = -1;
        if (!v.file.Attach(shared->Handle())) vb::Raise(52);
        v.fd = shared->Handle();
        v.device = st.st_dev;
        v.inode = st.st_ino;
        v.size = st.st_size;
        v.modified = st.st_mtim;
    }
    return v.file;
}

} // namespace

Hook<bool(std::int16_t serverField, std::string& value)>& ServerFieldHook() {
    static Hook<bool(std::int16_t, std::string&)> hook;
    return hook;
}

std::int16_t LoadDbr(std::int16_t dbiFileNumber, std::int16_t dbrFileNumber,
                     std::int32_t recordNo) {
    if (dbiFileNumber == 0) {
        return LoadDbrFromServer([](std::int16_t tag, std::string& value) {
            return ServerFieldHook()(ServerFieldOf(TagText(tag)), value);
        });
    }
    ArchiveFile* dbi = nullptr;
    ArchiveFile* dbr = nullptr;
    try {
        dbi = &Numbered(dbiFileNumber);
        dbr = &Numbered(dbrFileNumber);
    } catch (...) {
        ReportRead("LoadDbr");
        return -1;
    }
    return LoadDbr(*dbi, *dbr, recordNo);
}

std::int16_t LoadDbg(std::int16_t holdIndexI, std::int16_t holdIndexL, std::int16_t dbgFile,
                     const std::string& keyTable, const std::string& recordId,
                     std::int32_t& count) {
    ArchiveFile* files[3] = {};
    try {
        files[0] = &Numbered(holdIndexI);
        files[1] = &Numbered(holdIndexL);
        files[2] = &Numbered(dbgFile);
    } catch (...) {
        ReportRead("LoadDbg");
        return -1;
    }
    return LoadDbg(*files[0], *files[1], *files[2], keyTable, recordId, count);
}

std::int32_t IndexSeek(const std::string& searchKey, std::int16_t indexI, std::int16_t indexL,
                       const std::string& keyTable, std::int16_t exact) {
    ArchiveFile* i = nullptr;
    ArchiveFile* l = nullptr;
    try {
        i = &Numbered(indexI);
        l = &Numbered(indexL);
    } catch (...) {
        ErrSaveCurrent(std::string("IndexSeek"));
        ErrRaise();
        return 0;
    }
    return IndexSeek(searchKey, *i, *l, keyTable, exact);
}

// This and the next three functions answer from the trailer of the last record read in full. A
// missing record or a failed read does not clear it, so check the load's result first.
std::int32_t DbrFather() {
    return RecordTrailer().Father;
}
bool DbrHasFather() {
    return RecordTrailer().Father != 0;
}
std::int16_t DbrChildCount() {
    return RecordTrailer().ChildCount;
}
std::int32_t DbrChildLink(std::int16_t firstChild) {
    return firstChild != 0 ? RecordTrailer().FirstChild : RecordTrailer().NextSibling;
}

int DbgFieldCount() {
    return HoldingsFieldCount();
}

// count chooses the step and is not changed by a reading call, so the caller keeps its own tally.
// Three holdings take four calls: one with count 0, then three that read. Passing 0 again starts a
// new search.
std::int16_t LoadDbg(ArchiveFile& holdIndexI, ArchiveFile& holdIndexL, ArchiveFile& dbgFile,
                     const std::string& keyTable, const std::string& recordId,
                     std::int32_t& count) {
    try {
        if (count == 0) {
            StartHoldings(holdIndexI, holdIndexL, dbgFile, keyTable, recordId, count);
            return 0;
        }
        // All fields are read before the buffer is reset, so a failed read leaves the earlier
        // holdings record in it.
        std::vector<std::string> fields = ReadHoldingsFields(holdIndexL, dbgFile);
        TagBuffer& posse = PosseTags();
        posse.Reset(HoldingsFieldCount());
        for (int i = 1; i <= HoldingsFieldCount(); ++i)
            posse.Slots()[static_cast<std::size_t>(i)] =
                std::vector<std::string>{fields[static_cast<std::size_t>(i)]};
        return 0;
    } catch (...) {
        ReportRead("LoadDbg");
        return -1;
    }
}

std::int16_t LoadDbgWorkList(ArchiveFile& holdIndexI, ArchiveFile& holdIndexL, ArchiveFile& dbgFile,
                             const std::string& keyTable, const std::string& recordId,
                             std::int32_t& count, TagWorkList& workList) {
    try {
        if (count == 0) {
            StartHoldings(holdIndexI, holdIndexL, dbgFile, keyTable, recordId, count);
            return 0;
        }
        workList = ReadHoldingsFields(holdIndexL, dbgFile);
        return 0;
    } catch (...) {
        ReportRead("LoadDbg");
        return -1;
    }
}

// Needs the entries in ascending byte order of their ArchiveEntryKey form, built with this index's
// own flags. Among equal keys it returns the one a probe meets first, not necessarily the first in
// the index.
std::int32_t IndexSeek(const std::string& searchKey, ArchiveFile& indexI, ArchiveFile& indexL,
                       const std::string& keyTable, std::int16_t exact) {
    try {
        indexI.Seek(0);
        std::int32_t entries = indexI.ReadI32();
        std::int16_t flags = indexI.ReadI16();
        std::string wanted = ArchiveSearchKey(searchKey, flags, keyTable);
        std::int32_t lo = 1;
        std::int32_t hi = entries;
        std::int32_t found = 0;
        std::int32_t mid = 1;
        while (lo <= hi) {
            // Added in 64 bits, since lo + hi can exceed 32 bits when the entry count is large.
            mid = static_cast<std::int32_t>((static_cast<std::int64_t>(lo) + hi) / 2);
            // The header takes 6 bytes (entry count and flags), so the position of entry 1 is at 4
            // * 1 + 2 = 6 and that of entry 5 at 22.
            indexI.Seek(4 * static_cast<std::int64_t>(mid) + 2);
            std::int32_t position = indexI.ReadI32();
            indexL.Seek(static_cast<std::int64_t>(position) - 1);
            std::size_t length = CheckedLength(indexL.ReadI16());
            std::string entry = ArchiveEntryKey(indexL.ReadBytes(length), flags, keyTable);
            int order = entry.compare(wanted);
            if (order < 0) {
                lo = mid + 1;
            } else if (order == 0) {
                found = mid;
                break;
            } else {
                hi = mid - 1;
            }
        }
        // The inexact answer may lie on either side of the key. With three entries, a key behind
        // them all probes 2, then 3, and gives 3; a key before them all probes 2, then 1, and
        // gives 1.
        return exact != 0 ? found : mid;
    } catch (...) {
        ErrSaveCurrent(std::string("IndexSeek"));
        ErrRaise();
        return 0;
    }
}

// Looks only at the first "(Vol.", in this exact spelling. In "Storia (Vol. 3)" start is 7 and
// close is 14, so the two characters from 12 are taken and trimmed to 3.
bool HasVolumeNumber(const std::string& title) {
    std::size_t start = title.find("(Vol.");
    if (start == std::string::npos) return false;
    std::size_t close = title.find(')', start);
    if (close == std::string::npos) return false;
    return IsNumberText(vb::Trim(title.substr(start + 5, close - start - 5)));
}

std::string ReadKeyTable(const std::string& flrPath) {
    ArchiveFile file;
    if (!file.Open(flrPath) || file.Size() != 256)
        vb::Raise(ErrGeneral, "ReadKeyTable",
                  "Tabella di ordinamento dell'archivio mancante o danneggiata: " + flrPath);
    return file.ReadBytes(256);
}

} // namespace kora
