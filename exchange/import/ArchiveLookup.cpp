#include "exchange/import/ArchiveLookup.h"

#include <algorithm>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/Paths.h"
#include "common/SharedResults.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "data/definition/DbOptions.h"
#include "data/definition/LeadingArticle.h"
#include "exchange/import/ArchiveFill.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "maintenance/formats/MaskedLoads.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "printing/ListPrinting.h"

namespace kora {

namespace {

const std::string CrLf = "\r\n";

void SetStatusText(const std::string& text) {
    MainStatusTextHook()(text);
}

std::string Text(const vb::Variant& value) {
    if (value.IsNull() || value.IsEmpty()) return {};
    return value.ToString();
}

// The four files of a legacy archive, opened by number and read through
// views of our own, held while its list is shown.
struct OpenArchive {
    ArchiveFile indexI, indexL, dbi, dbr;
    std::int16_t numbers[4] = {};
    OpenArchive() = default;
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    ~OpenArchive() {
        for (std::int16_t& n : numbers)
            if (n != 0) CloseFile(n);
    }
    void Open(const LookupArchive& a) {
        const std::string base = a.Folder + a.Base;
        ArchiveFile* views[] = {&indexI, &indexL, &dbi, &dbr};
        const char* suffixes[] = {"_I.000", "_L.000", ".DBI", ".DBR"};
        for (int i = 0; i < 4; ++i) {
            std::int16_t recordLength = 0;
            const bool opened = File_Open(base + suffixes[i], fileflag::Read | fileflag::Binary,
                                          fileshare::Shared, recordLength, numbers[i]) == 0;
            win::SharedFile* shared = opened ? FileOfNumber(numbers[i]) : nullptr;
            if (!shared || !views[i]->Attach(shared->Handle()))
                vb::Raise(ErrGeneral, "ArchiveLookup", "Errore apertura file");
        }
    }
};

} // namespace

Hook<int(const ArchiveListRequest&, std::int32_t&)>& ArchiveListHook() {
    static Hook<int(const ArchiveListRequest&, std::int32_t&)> hook(
        [](const ArchiveListRequest&, std::int32_t&) { return 2; });
    return hook;
}

LookupKeys BuildLookupKeys(const std::vector<LookupField>& fields) {
    LookupKeys keys;
    static const char* const tags[] = {"17", "5", "3"};
    static const int widths[] = {25, 40, 4};
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < fields.size() && i < 3; ++i) {
        const LookupField& f = fields[i];
        shown.push_back(f.Value.empty() ? "..." : f.Value);
        if (f.Fieldname.empty() || TagNumber(f.Tag) != TagNumber(tags[i])) continue;
        std::string key = FitLeft(f.Value, widths[i]);
        if (i == 1)
            key = FitLeft(
                SegnaSortKey(vb::Variant(key), DbOptions().StopArticles, DbOptions().Person),
                widths[i]);
        (i == 0 ? keys.Authors : i == 1 ? keys.Title : keys.Year) = key;
        if (i == 2) keys.HasYear = true;
        const int width = std::max(widths[i], static_cast<int>(f.FieldLabel.size()));
        keys.Layout += (keys.Layout.empty() ? "" : CrLf) + f.Tag + "\t" + std::to_string(width);
        keys.Header += (keys.Header.empty() ? " " : "|") + FitLeft(f.FieldLabel, width);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        keys.Display += (i ? "-" : "") + shown[i];
    return keys;
}

std::string ServerLookupQuery(const LookupKeys& keys) {
    std::string query;
    const std::pair<const char*, std::string> lines[] = {{"AUTORI", vb::Trim(keys.Authors)},
                                                         {"TITOLI", vb::Trim(keys.Title)},
                                                         {"ANNO", vb::Trim(keys.Year)}};
    for (const auto& [field, key] : lines) {
        if (key.empty()) continue;
        std::string line = ServerQueryLine(field, key + "*");
        // The first line opens the query; the others narrow it.
        if (!query.empty() && line.rfind("OR\t", 0) == 0) line = "AND" + line.substr(2);
        query += line;
    }
    return query;
}

ArchiveLookupResult ArchiveLookup(MaskCollection& mask, std::vector<LookupField> fields,
                                  const std::vector<LookupArchive>& archives) {
    ArchiveLookupResult result;
    result.Found = -1;
    TakeDialogResult();
    if (archives.empty() || fields.empty()) return result;
    try {
        for (LookupField& f : fields) {
            if (f.Fieldname.empty()) continue;
            MaskFieldRef* field = mask.Find(f.Fieldname);
            f.Value = field ? vb::Trim(Text((*field)->FValueOccs() >= 1 ? (*field)->FValue(1)
                                                                        : (*field)->FieldValue))
                            : std::string();
        }
        result.Found = 0;
        const LookupKeys keys = BuildLookupKeys(fields);
        if (!keys.HasYear) return result;
        for (const LookupArchive& archive : archives) {
            result.ArchiveName = archive.Base;
            SetStatusText("Verifica esistenza su " + archive.Caption + " [" +
                          vb::UCase(keys.Display) + "]");
            ArchiveListRequest request;
            request.Layout = keys.Layout;
            request.Header = keys.Header;
            request.Caption = "VERIFICA SU: " + archive.Caption;
            OpenArchive files;
            std::unique_ptr<CatalogueServer> server;
            if (archive.Version == "3.0") {
                files.Open(archive);
                request.IndexI = &files.indexI;
                request.IndexL = &files.indexL;
                request.Dbi = &files.dbi;
                request.Dbr = &files.dbr;
                request.NumberI = files.numbers[0];
                request.NumberL = files.numbers[1];
                request.NumberDbi = files.numbers[2];
                request.NumberDbr = files.numbers[3];
                request.KeyTable = archive.KeyTable;
                request.StartEntry = IndexSeek(keys.Authors + " " + keys.Title + " " + keys.Year,
                                               files.indexI, files.indexL, archive.KeyTable, 0);
            } else {
                const std::string query = ServerLookupQuery(keys);
                if (query.empty()) return result;
                server = CreateCatalogueServer();
                if (!server)
                    vb::Raise(ErrGeneral, "ArchiveLookup", "Server del catalogo non disponibile");
                if (!server->OpenDatabase(archive.Server)) return result;
                if (server->Query("MAIN", query) < 0) {
                    server->ReportError();
                    server->CloseDatabase();
                    return result;
                }
                if (server->RecordCount() == 0) {
                    server->CloseDatabase();
                    result.Found = -1;
                    return result;
                }
                request.Server = server->Object();
            }
            std::int32_t chosen = 0;
            const int answer = ArchiveListHook()(request, chosen);
            SetStatusText(std::string());
            if (answer == 3) {
                result.CapturingTid = chosen;
                const std::int16_t read = archive.Version == "3.0"
                                              ? LoadDbr(files.dbi, files.dbr, chosen, mask)
                                              : LoadServerDbr(mask);
                if (server) server->CloseDatabase();
                // A record that cannot be read is no record: the reader's error
                // (or ours, for a missing one) is shown and nothing is copied.
                if (read != 0) {
                    result.Error = "Lettura del record " + std::to_string(chosen) + " di " +
                                   archive.Caption + " non riuscita";
                    if (!LastReadErrorShown()) ShowMessage(result.Error, mb::Critical);
                    return result;
                }
                result.Result = 3;
                result.Found = -1;
                SetDialogResult(3);
                return result;
            }
            if (server) server->CloseDatabase();
            if (answer == 2) return result;
        }
        result.Found = -1;
    } catch (...) {
        ErrSaveCurrent(std::string("ArchiveLookup"));
        result.Error = ErrState().Description;
        result.Found = 0;
        result.Result = 0;
        ShowError(true);
    }
    IgnoreErrors([] { SetStatusText(std::string()); });
    return result;
}

bool CopyArchiveRecord(MaskCollection& mask, const std::string& archiveName, bool acquisitions) {
    const std::int16_t tag96 = TagPosition(mask, "96");
    MaskField* kept = tag96 ? MaskAt(mask, tag96) : nullptr;
    const std::int16_t noWrite = kept ? kept->NoWrite : 0;
    if (kept) kept->NoWrite = -1;
    ArchiveFillOptions options;
    options.ArchiveName = archiveName;
    options.Acquisitions = acquisitions;
    options.RecordIdIndex = TagPosition(mask, "1");
    std::int16_t result = -1;
    try {
        result = FillFromArchive(mask, options, ArchiveFieldCheck{});
    } catch (...) {
        ErrSaveCurrent(std::string("CmdMerge_Click"));
        ShowError(true);
        result = -1;
    }
    if (kept) kept->NoWrite = noWrite;
    return result == 0;
}

std::int16_t LoadCompareRecord(MaskCollection& mask, const ProcParms& merge, std::int32_t n,
                               bool acquisitions) {
    std::string drive, folder, name, ext;
    PathSplit(merge.ArchiveFile, drive, folder, name, ext);
    const std::string base = drive + folder + name;
    ArchiveFile dbi, dbr;
    if (!dbi.Open(base + ".DBI") || !dbr.Open(base + ".DBR")) {
        ShowMessage("File dell'archivio non trovato: " + base, mb::Critical);
        return -1;
    }
    if (LoadDbr(dbi, dbr, n, mask) != 0) {
        if (!LastReadErrorShown())
            ShowMessage("Lettura del record " + std::to_string(n) + " di " + base +
                            ".DBR non riuscita",
                        mb::Critical);
        return -1;
    }
    ArchiveFillOptions options;
    options.ArchiveName = name;
    options.Acquisitions = acquisitions;
    options.RecordIdIndex = TagPosition(mask, "1");
    options.ChosenFields = &merge.Fields;
    try {
        return FillFromArchive(mask, options, ArchiveFieldCheck{});
    } catch (...) {
        ErrSaveCurrent(std::string("LoadCompareRecord"));
        ShowError(true);
        return -1;
    }
}

} // namespace kora
