/*
 * Feeds the archive lookup list from two kinds of source and opens that list as a modal window.
 * KeyIndexEntries goes by entry number from the index file to a position in the key list, while
 * ServerEntries reads the record on which the COM server stands, so its rows depend on the moves
 * made before. ShowArchiveLookup copies a request into the window and turns the dialog result into
 * an answer. InstallArchiveLookup ties this to three hooks, and the last two share the server kept
 * by ListedServer.
 */
#include "catalogue/windows/ArchiveLookupList.h"

#include "catalogue/windows/QList.h"
#include "common/ErrorConvention.h"
#include "common/ErrorNumbers.h"
#include "common/StringUtilities.h"
#include "common/TextKeys.h"
#include "common/TextUtilities.h"
#include "common/windows/ChildWindows.h"
#include "exchange/import/ArchiveLookup.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "platform/com/Com.h"
#include "platform/forms/Application.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::lists {

namespace {

// Never returns, so callers can go on reading after the check without a branch of their own.
[[noreturn]] void Damaged(std::int32_t entry) {
    vb::Raise(ErrGeneral, "LoadRecs",
              "Indice dell'archivio danneggiato: la voce " + std::to_string(entry) +
                  " punta oltre la fine del file delle chiavi");
}

} // namespace

std::int32_t KeyIndexEntries::Count() {
    if (m_indexI.Size() < 4) return 0;
    m_indexI.Seek(0);
    // An index cut short holds fewer positions than its count promises.
    const std::int64_t held = (m_indexI.Size() - 6) / 4;
    // An index of 26 bytes has room for (26 - 6) / 4 = 5 positions, so a stored count of 9 comes
    // back as 5 and a negative one as 0.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(m_indexI.ReadI32(), 0, std::max<std::int64_t>(held, 0)));
}

// Entries count from 1: entry 1 has its position in bytes 6 to 9, so the index must be at least 4
// * 1 + 6 = 10 bytes long. Entry 0 would read across the header.
bool KeyIndexEntries::SeekEntry(std::int32_t entry) {
    // An index cut short ends where its positions end.
    if (4 * static_cast<std::int64_t>(entry) + 6 > m_indexI.Size()) return false;
    m_indexI.Seek(4 * static_cast<std::int64_t>(entry) + 2);
    const std::int64_t position = m_indexI.ReadI32();
    // Positions count from 1 as well, hence the seek to position - 1. The test leaves room for the
    // two length bytes that both callers read next.
    if (position < 1 || position + 1 > m_indexL.Size()) Damaged(entry);
    m_indexL.Seek(position - 1);
    return true;
}

ArchiveEntries::Read KeyIndexEntries::Row(std::int32_t entry, std::string& row) {
    if (!SeekEntry(entry)) return Read::Exhausted;
    const std::int16_t length = m_indexL.ReadI16();
    // The length is a signed 16-bit number and can come out negative, so both ends are tested
    // before it is turned into a byte count.
    if (length < 0 || m_indexL.Tell() + length > m_indexL.Size()) Damaged(entry);
    std::string key = m_indexL.ReadBytes(static_cast<std::size_t>(length));
    DisplayMasked(key);
    row = " " + OemToAnsi(key);
    return Read::Row;
}

// Skips the key to reach the two 4-byte numbers after it, the posting count and the first record,
// which is why 8 more bytes must be there. An entry past the index also gives 0.
std::int32_t KeyIndexEntries::RecordOf(std::int32_t entry) {
    if (!SeekEntry(entry)) return 0;
    const std::int16_t length = m_indexL.ReadI16();
    if (length < 0 || m_indexL.Tell() + length + 8 > m_indexL.Size()) Damaged(entry);
    m_indexL.Seek(m_indexL.Tell() + length);
    if (m_indexL.ReadI32() < 1) return 0;
    return m_indexL.ReadI32();
}

std::int32_t ServerEntries::Count() {
    if (!m_server) return 0;
    return com::invoke(m_server, "RecordCount", com::PropertyGet).ToLong();
}

// Walks from the first record, so entry 4 costs three MoveNext calls. An entry out of range ends
// on the first or last record.
void ServerEntries::MoveTo(std::int32_t entry) {
    if (!m_server) return;
    const std::int32_t count = Count();
    if (entry <= 1) {
        com::invoke(m_server, "MoveFirst", com::Method);
        return;
    }
    if (entry >= count) {
        com::invoke(m_server, "MoveLast", com::Method);
        return;
    }
    com::invoke(m_server, "MoveFirst", com::Method);
    for (std::int32_t n = 1; n < entry; ++n) {
        com::invoke(m_server, "MoveNext", com::Method);
        // The result may end before its announced count; going back to the last record keeps the
        // server standing on one.
        if (com::invoke(m_server, "EOF", com::PropertyGet).ToBool()) {
            com::invoke(m_server, "MoveLast", com::Method);
            return;
        }
    }
}

void ServerEntries::Next() {
    if (m_server) com::invoke(m_server, "MoveNext", com::Method);
}

bool ServerEntries::Answer(int number, std::string& answer) {
    try {
        answer = com::invoke(m_server, "FieldValue", com::Method,
                             {vb::Variant(static_cast<std::int32_t>(number))})
                     .ToString();
        return true;
    } catch (const vb::Error& e) {
        // Kept for ReportError, which falls back on it when the server's LastError gives no usable
        // text.
        m_lastError = e.Description();
        vb::Err().Clear();
        return false;
    } catch (...) {
        vb::Err().Clear();
        return false;
    }
}

bool ServerEntries::Field(int number, std::string& value) {
    std::string answer;
    if (!Answer(number, answer)) return false;
    value.clear();
    const std::size_t first = answer.find('\t');
    // For "a TAB b TAB c TAB d" the value is "c". With fewer than two tabs it is empty and the
    // call still succeeds; with no third tab the length wraps to a huge number and substr takes
    // the rest.
    const std::size_t second = first == std::string::npos ? first : answer.find('\t', first + 1);
    if (second != std::string::npos)
        value = answer.substr(second + 1, answer.find('\t', second + 1) - second - 1);
    return true;
}

// Ignores entry and reads the current record, so the caller has to use Start and Next to move. A
// refused field is shown to the operator here before Stopped is returned.
ArchiveEntries::Read ServerEntries::Row(std::int32_t entry, std::string& row) {
    (void)entry;
    if (!m_server || com::invoke(m_server, "EOF", com::PropertyGet).ToBool())
        return Read::Exhausted;
    std::string text;
    bool firstColumn = true;
    for (const std::string& line : vb::Split(m_columns, "\r\n")) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const int tag = static_cast<int>(vb::Val(line.substr(0, tab)));
        const int width = static_cast<int>(vb::Val(line.substr(tab + 1)));
        std::string value;
        bool read = true;
        if (tag == 17) {
            read = Field(19, value);
            // Only a blank answer leads to field 7; a refusal of field 19 ends the row.
            if (read && vb::Trim(value).empty()) read = Field(7, value);
        } else if (tag == 5) {
            read = Field(18, value);
        } else if (tag == 3) {
            read = Field(17, value);
        } else {
            continue;
        }
        if (!read) {
            ReportError();
            return Read::Stopped;
        }
        // The bar goes before each column but the first one written, so lines with other tags
        // leave no empty column.
        if (!firstColumn) text += "|";
        firstColumn = false;
        text += FitLeft(value, width);
    }
    row = " " + text;
    return Read::Row;
}

void ServerEntries::ReportError() {
    std::string description =
        m_lastError.empty() ? std::string("Errore del server di catalogo") : m_lastError;
    std::string source = "QCLISVR.QSRV";
    try {
        vb::Variant last = com::invoke(m_server, "LastError", com::PropertyGet);
        vb::ObjectRef error = last.ToObject();
        const std::int32_t number = com::invoke(error, "Number", com::PropertyGet).ToLong();
        const std::string text = com::invoke(error, "Description", com::PropertyGet).ToString();
        source = com::invoke(error, "Source", com::PropertyGet).ToString();
        // Number 5 with text "x" shows as "(5) x". Without a number or a text the earlier
        // description stays, though the source may already be the server's.
        if (number != 0 && !text.empty()) description = "(" + std::to_string(number) + ") " + text;
    } catch (...) {
        vb::Err().Clear();
    }
    // Raised and caught on the spot because ErrSaveCurrent takes the exception in flight, which
    // ShowError then presents.
    try {
        vb::Raise(ErrServer, source, description);
    } catch (...) {
        ErrSaveCurrent("LoadRecs");
        ShowError(true);
    }
}

ArchiveLookupAnswer ShowArchiveLookup(const ArchiveLookupRequest& request, forms::Form* owner) {
    ArchiveLookupAnswer answer;
    auto list = std::make_shared<QList>();
    list->SetMode(4);
    list->IH = request.IH;
    list->LH = request.LH;
    list->DBI = request.DBI;
    list->DBR = request.DBR;
    list->StartTid = request.StartTid;
    list->QDbRule = request.QDbRule;
    list->qFlds = request.qFlds;
    list->ListHeader = request.ListHeader;
    list->MyCaption = request.Caption;
    list->Server = request.Server;
    list->SetFatherForm(owner);
    list->OnCapture = [&answer](std::int32_t tid) { answer.CapturingTid = tid; };
    // Cleared first, or a window that closes during Load would hand back the result of an earlier
    // dialog.
    SetDialogResult(0);
    list->Load();
    if (list->IsLoaded()) list->Show(1);
    if (list->IsLoaded()) {
        FormRef ref = list;
        CloseForm(ref, true);
    }
    answer.Code = DialogResult();
    // A record captured before the operator left in another way does not count.
    if (answer.Code != 3) answer.CapturingTid = 0;
    return answer;
}

namespace {
// The catalogue server of the last server list the record editor opened.
vb::ObjectRef& ListedServer() {
    // Outlives the list window, so that the field hook can still query the server after the list
    // has closed.
    static vb::ObjectRef server;
    return server;
}
} // namespace

ArchiveLookupRequest ListRequestOf(const ArchiveListRequest& lookup) {
    ArchiveLookupRequest request;
    if (lookup.IndexI) {
        request.IH = lookup.NumberI;
        request.LH = lookup.NumberL;
        request.DBI = lookup.NumberDbi;
        request.DBR = lookup.NumberDbr;
    }
    request.StartTid = lookup.StartEntry;
    request.QDbRule = lookup.KeyTable;
    request.qFlds = lookup.Layout;
    request.ListHeader = lookup.Header;
    request.Caption = lookup.Caption;
    request.Server = lookup.Server;
    return request;
}

void InstallArchiveLookup() {
    ArchiveLookupHook().Install([](const ArchiveLookupRequest& request) {
        return ShowArchiveLookup(request, forms::Screen::ActiveForm());
    });
    // The record editor's lookup shows its archive in this list.
    ArchiveListHook().Install([](const ArchiveListRequest& lookup, std::int32_t& chosen) {
        // The server's record the list captures is read where the server
        // then stands.
        if (!lookup.IndexI) ListedServer() = lookup.Server;
        // Goes through the hook and not straight to ShowArchiveLookup, so whatever is installed
        // there serves the record editor too.
        const ArchiveLookupAnswer answer = ArchiveLookupHook()(ListRequestOf(lookup));
        chosen = answer.CapturingTid;
        return static_cast<int>(answer.Code);
    });
    ServerFieldHook().Install([](std::int16_t field, std::string& answer) {
        if (!ListedServer()) return false;
        // The columns may stay empty because Answer does not use them; the temporary object shares
        // the server and its current record.
        return ServerEntries(ListedServer(), std::string()).Answer(field, answer);
    });
}

} // namespace kora::lists
