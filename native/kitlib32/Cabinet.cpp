// Cabinet archives: create a set of cabinets, list and extract one.
// libgcab compresses and decompresses (MSZIP); the library itself splits a
// set by size, keeps the file table and sets the header and entry fields.

#include "native/kitlib32/CabinetFormat.h"
#include "native/kitlib32/LocalPath.h"
#include "native/kitlib32/kitlib32.h"
#include "platform/vb/Ansi.h"

#include <libgcab.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kitlib;

namespace {

// ---- Process-wide state --------------------------------------------------

constexpr std::size_t FileTableSize = 10000;
// Written into every cabinet, so all sets carry the same number; the cabinets of one set differ
// only in their index.
constexpr uint16_t SetIdentifier = 12345;
constexpr uint32_t CabinetHeaderBytes = CabinetHeaderSize;

// One row of the file table, which serves two uses: a listing fills every field from the cabinet,
// while an extraction by name enters only the requested names and leaves the other fields zero.
struct FileTableEntry {
    std::string name;
    uint32_t size = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    uint16_t attributes = 0;
};

// CABCreate answers these numbers, and CreateErrorText switches on them as plain literals, so the
// two must change together.
enum CreateError : int32_t {
    CreateOpenFile = 1,
    CreateReadFile = 2,
    CreateNoMemory = 3,
    CreateTempFile = 4,
    CreateBadCompression = 5,
    CreateCabinetFile = 6,
    CreateAbort = 7,
    CreateCompress = 8,
};

enum ExtractFlags : int32_t {
    ExtractFiles = KITCAB_EXTRACT,
    ExtractAll = KITCAB_ALL,
    ListOnly = KITCAB_LIST_ONLY,
    KeepTable = KITCAB_KEEP_TABLE
};

// The variables from here on are shared by all exported functions without a lock, so calls must
// not overlap. A nonzero size passed to CABCreate replaces this limit for later calls as well.
uint32_t g_defaultSize = 1457664;
std::string g_cabinetName;
std::string g_cabinetPath;
std::string g_destination;
int32_t g_flags = 0;
std::vector<FileTableEntry> g_table;
// After a creation this is 0 for a set of one cabinet and otherwise the number of the last cabinet
// begun. After an extraction or listing it is the cabinet's position in its set, counted from 1.
int32_t g_counter = 0;
int32_t g_lastCode = 0;
// The longest messages, such as "Failure opening file to be stored in cabinet", have 44 characters
// and just fill this buffer with their terminator; SetLastError cuts anything longer.
char g_lastText[45] = "";

void SetLastError(int32_t code, const char* text) {
    g_lastCode = code;
    std::snprintf(g_lastText, sizeof g_lastText, "%s", text);
}

const char* CreateErrorText(int32_t code) {
    switch (code) {
    case 0:
        return "No error";
    case 1:
        return "Failure opening file to be stored in cabinet";
    case 2:
        return "Failure reading file to be stored in cabinet";
    case 3:
        return "Insufficient memory in FCI";
    case 4:
        return "Could not create a temporary file";
    case 5:
        return "Unknown compression type";
    case 6:
        return "Could not create cabinet file";
    case 7:
        return "Client requested abort";
    case 8:
        return "Failure compressing data";
    default:
        return "Unknown error";
    }
}

const char* ExtractErrorText(int32_t code) {
    switch (code) {
    case CabNotFound:
        return "Cabinet file not found";
    case CabNotACabinet:
        return "File is not a cabinet";
    case CabUnknownVersion:
        return "Unknown cabinet version";
    case CabCorrupt:
        return "Corrupt cabinet";
    case CabNoMemory:
        return "Insufficient memory";
    case CabBadCompression:
        return "Unknown compression type";
    case CabDecompressFailed:
        return "Failure decompressing data";
    case CabTargetFile:
        return "Failure writing a file from the cabinet";
    case CabUnsafeName:
        return "File name leads outside the destination";
    default:
        return "Unknown error";
    }
}

// The list is a run of terminated strings closed by an empty one: "a\0b\0\0" gives two items. An
// empty item therefore ends the list, and a null list counts as empty.
std::vector<std::string> ReadList(const char* list) {
    std::vector<std::string> items;
    if (!list) return items;
    for (const char* p = list; *p; p += std::strlen(p) + 1)
        items.emplace_back(p);
    return items;
}

// Folds only a to z, independent of the locale. Bytes above 127 must match exactly, so accented
// letters that differ in case count as different.
bool SameNameAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// ---- GLib ownership ------------------------------------------------------

struct ObjectUnref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
// Owns one reference and drops it at the end of the scope, so the early returns below release
// whatever was created before them.
template <typename T> using GPtr = std::unique_ptr<T, ObjectUnref>;

// Pass the address of the member to a GLib call; an error stored there is freed with the holder.
// The pointer must still be null when the call is made.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    void Clear() { g_clear_error(&error); }
};

// ---- Creation ------------------------------------------------------------

struct SourceFile {
    std::string path; // as the file system takes it
    CabinetEntry entry;
};

// The stored name is the text after the last separator.
std::string StoredName(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Checks that the listed file can be opened and is a regular file, then collects what its cabinet
// entry needs. The stored name keeps the caller's bytes; only the path used to open the file is
// converted.
int32_t PrepareSource(const std::string& listed, SourceFile& source) {
    source.path = LocalPath(listed.c_str());
    source.entry.name = StoredName(listed);
    int fd = open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return CreateOpenFile;
    struct stat info {};
    int statResult = fstat(fd, &info);
    close(fd);
    if (statResult != 0 || !S_ISREG(info.st_mode)) return CreateOpenFile;
    // Sizes must fit a signed 32-bit number: 2147483647 bytes is the largest file accepted.
    if (static_cast<uint64_t>(info.st_size) > 0x7FFFFFFFull) return CreateReadFile;
    source.entry.size = static_cast<uint32_t>(info.st_size);
    ToDosDateTime(info.st_mtim.tv_sec, source.entry.date, source.entry.time);
    // Linux keeps no archive bit; every file counts as not yet backed up.
    source.entry.attributes = static_cast<uint16_t>(0x20 | ((info.st_mode & S_IWUSR) ? 0 : 0x01));
    return 0;
}

// libgcab writes one folder per cabinet, so each file is compressed alone
// and the cabinets of the set are assembled from the pieces.
int32_t CompressFile(const SourceFile& source, CompressedFile& piece) {
    GPtr<GCabCabinet> cabinet(gcab_cabinet_new());
    GPtr<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    GPtr<GFile> file(g_file_new_for_path(source.path.c_str()));
    GPtr<GCabFile> cabFile(gcab_file_new_with_file(source.entry.name.c_str(), file.get()));
    if (!cabinet || !folder || !file || !cabFile) return CreateNoMemory;
    ErrorHolder error;
    if (!gcab_folder_add_file(folder.get(), cabFile.get(), FALSE, nullptr, &error.error))
        return CreateOpenFile;
    if (!gcab_cabinet_add_folder(cabinet.get(), folder.get(), &error.error)) return CreateNoMemory;
    // The one-file cabinet is built in memory, since only its pieces are needed, never the cabinet
    // as a file.
    GPtr<GOutputStream> out(g_memory_output_stream_new_resizable());
    if (!gcab_cabinet_write_simple(cabinet.get(), out.get(), nullptr, nullptr, nullptr,
                                   &error.error)) {
        // The output goes to memory, so an I/O error here is put down to reading the source file.
        bool reading = error.error && error.error->domain == G_IO_ERROR;
        return reading ? CreateReadFile : CreateCompress;
    }
    if (!g_output_stream_close(out.get(), nullptr, &error.error)) return CreateCompress;
    auto* memory = G_MEMORY_OUTPUT_STREAM(out.get());
    const auto* data = static_cast<const unsigned char*>(g_memory_output_stream_get_data(memory));
    // The stream owns its buffer and frees it when released, so the bytes are copied out before
    // the pieces are cut.
    std::vector<unsigned char> image(data, data + g_memory_output_stream_get_data_size(memory));
    return SplitSingleFileCabinet(image, piece) ? 0 : CreateCompress;
}

// Writes next to the target and renames, so no half-written cabinet is left.
int32_t WriteCabinet(const std::string& target, const std::vector<unsigned char>& image) {
    std::string temporary = target + ".XXXXXX";
    // mkstemp replaces the six X characters in place, so the string then holds the real name that
    // the rename and unlink below need.
    int fd = mkstemp(temporary.data());
    if (fd < 0) return CreateCabinetFile;
    // mkstemp creates the file readable by its owner only; the finished cabinet is to be readable
    // by others too.
    bool good = fchmod(fd, 0644) == 0;
    std::size_t done = 0;
    while (good && done < image.size()) {
        ssize_t n = write(fd, image.data() + done, image.size() - done);
        // A write broken off by a signal before any byte went out is repeated; a short write just
        // moves the position on.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            good = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // The close comes first in the expression so that it runs even after a failed write. Its own
    // failure counts too, because a delayed write error can show up there.
    good = (close(fd) == 0) && good;
    if (good) good = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!good) {
        unlink(temporary.c_str());
        return CreateCabinetFile;
    }
    return 0;
}

// Gathers compressed files until the next one would exceed the size limit, then writes them as one
// numbered cabinet. The pieces and entries run in parallel: the same index means the same file.
// The last group is written only when the caller calls Flush after the final Add.
class CabinetSetWriter {
public:
    explicit CabinetSetWriter(std::string prefix) : m_prefix(std::move(prefix)) {}

    // Every file is a folder of its own, so a cabinet's size is its header
    // plus the shares of its files; a file too big for any cabinet gets one
    // to itself.
    int32_t Add(const CompressedFile& piece, const CabinetEntry& entry) {
        // With a limit of 1457664 and 1000036 bytes used, a share of 457628 still fits exactly,
        // while 457629 starts a new cabinet. The test for an empty group keeps an oversized file
        // from flushing a cabinet without files.
        bool full = !m_pieces.empty() && (m_used + piece.Share() > g_defaultSize ||
                                          m_pieces.size() >= MaxFilesPerCabinet);
        if (full) {
            if (int32_t code = Flush()) return code;
            // The number moves on only after the previous cabinet was written, since Flush takes
            // the file name and index from it.
            ++m_number;
            g_counter = m_number;
        }
        m_pieces.push_back(piece);
        m_entries.push_back(entry);
        m_used += piece.Share();
        return 0;
    }

    int32_t Flush() {
        std::vector<const CompressedFile*> files;
        for (const auto& piece : m_pieces)
            files.push_back(&piece);
        // File names count from 1 and the stored index from 0, so the cabinet ending in "1.CAB"
        // has index 0.
        auto index = static_cast<uint16_t>(m_number - 1);
        std::vector<unsigned char> image = AssembleCabinet(files, SetIdentifier, index);
        // The assembled image still has the dates and attributes libgcab gave each file; this
        // replaces them with those PrepareSource collected.
        if (!PatchCabinet(image, SetIdentifier, index, m_entries)) return CreateCompress;
        char number[16];
        std::snprintf(number, sizeof number, "%d", m_number);
        int32_t code = WriteCabinet(m_prefix + number + ".CAB", image);
        // The pointers in files refer to these pieces, so they may be cleared only once the image
        // has been built.
        m_pieces.clear();
        m_entries.clear();
        m_used = CabinetHeaderBytes;
        return code;
    }

private:
    // Each file takes a folder number of its own, so the numbers must stay below 0xFFFD, where the
    // marks for continued files begin.
    static constexpr std::size_t MaxFilesPerCabinet = 0xFFF0;
    std::string m_prefix;
    int m_number = 1;
    uint64_t m_used = CabinetHeaderBytes;
    std::vector<CompressedFile> m_pieces;
    std::vector<CabinetEntry> m_entries;
};

// Handles the files in list order and stops at the first failure; cabinets already written stay on
// disk. Path and name are joined with no separator added here, and the number and extension
// follow: "out/" and "SET" give "out/SET1.CAB".
int32_t CreateSet(const char* fileList, const char* cabinetPath, const char* cabinetName) {
    CabinetSetWriter writer(LocalPath(cabinetPath) + LocalPath(cabinetName));
    for (const std::string& listed : ReadList(fileList)) {
        SourceFile source;
        if (int32_t code = PrepareSource(listed, source)) return code;
        CompressedFile piece;
        if (int32_t code = CompressFile(source, piece)) return code;
        if (int32_t code = writer.Add(piece, source.entry)) return code;
    }
    // Writes the last group. For an empty list this is a cabinet of just the 36-byte header.
    return writer.Flush();
}

// ---- Extraction ------------------------------------------------------------

// A stored name must stay inside the destination folder.
bool IsSafeName(const std::string& name) {
    // Refuses names that start at the root, with either kind of separator; the next test refuses a
    // drive such as "C:".
    if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        // Compares whole parts between separators, so "docs\..\x" is refused but "a..b" is
        // accepted.
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::string WithSlashes(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

// Names are stored in 1252, as callers give them; a cabinet made elsewhere
// may store a UTF-8 name and say so in this attribute bit.
constexpr uint16_t NameIsUtf8 = 0x80;

// The name in the caller's character set, used for listings and for matching requested names;
// FileSystemName gives the UTF-8 form with slashes used on disk.
std::string ProgramName(const CabinetEntry& entry) {
    return (entry.attributes & NameIsUtf8) ? vb::Utf8ToAnsi(entry.name) : entry.name;
}

std::string FileSystemName(const CabinetEntry& entry) {
    return WithSlashes((entry.attributes & NameIsUtf8) ? entry.name : vb::AnsiToUtf8(entry.name));
}

// True for a file that began in an earlier cabinet. One that only runs on into the next is not
// counted, so a listing of each cabinet in a set names a split file once, where it starts.
bool Continued(const CabinetEntry& entry) {
    return entry.folder == ContinuedFromPrevious || entry.folder == ContinuedBothWays;
}

void EnterInTable(const CabinetEntry& entry) {
    if (g_table.size() >= FileTableSize) return; // a full table takes no more
    g_table.push_back({ProgramName(entry), entry.size, entry.date, entry.time, entry.attributes});
}

// What ChooseFile needs to pair libgcab's files with the entries read by this library. Both
// vectors share one index, and the pointers lead into the directory's entries, which must stay
// unchanged during the run.
struct ExtractRun {
    std::vector<const CabinetEntry*> order; // in the order libgcab visits files
    std::vector<bool> wanted;
    std::string namePrefix;
    std::size_t next = 0;
    bool outOfStep = false; // libgcab met a file other than the one expected
};

// Called by libgcab once per file, with the answer deciding whether it is extracted. The position
// advances for refused files too, or every later file would be paired with the wrong entry.
gboolean ChooseFile(GCabFile* file, gpointer data) {
    auto* run = static_cast<ExtractRun*>(data);
    std::size_t index = run->next++;
    if (index >= run->order.size()) {
        run->outOfStep = true;
        return FALSE;
    }
    const CabinetEntry* entry = run->order[index];
    // The size is a cross-check on the pairing; a difference means that the two readings of the
    // cabinet disagree, and the whole run is then reported as corrupt.
    if (gcab_file_get_size(file) != entry->size) {
        run->outOfStep = true;
        return FALSE;
    }
    if (!run->wanted[index]) return FALSE;
    // The name comes from the entry, not from libgcab, so that 1252 names are converted and the
    // destination's prefix is put in front.
    std::string target = run->namePrefix + FileSystemName(*entry);
    gcab_file_set_extract_name(file, target.c_str());
    return TRUE;
}

// Turns a GLib error into an answer of this library. An I/O error becomes CabTargetFile, and
// whatever is not recognised counts as a corrupt cabinet.
int32_t MapReadError(const GError* error) {
    if (!error) return CabCorrupt;
    if (error->domain == GCAB_ERROR) {
        if (error->code == GCAB_ERROR_NOT_SUPPORTED) return CabBadCompression;
        if (error->code == GCAB_ERROR_INVALID_DATA) return CabDecompressFailed;
        return CabCorrupt;
    }
    if (error->domain == G_IO_ERROR) return CabTargetFile;
    return CabCorrupt;
}

// Dates and attributes from the cabinet. Linux has no creation time to set;
// the last-access time stays as it is.
void ApplyStoredAttributes(const std::string& path, const CabinetEntry& entry) {
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(FromDosDateTime(entry.date, entry.time));
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    // Only the read-only bit has an effect: it removes all write permissions, so mode 0644 becomes
    // 0444. Failures to set times or mode are not reported.
    if ((entry.attributes & 0x27) & 0x01) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0)
            chmod(path.c_str(), info.st_mode & ~static_cast<mode_t>(0222));
    }
}

int32_t ExtractCabinet(const std::string& cabinetFile, const CabinetDirectory& directory) {
    // libgcab visits the files folder by folder, each in file-table order.
    ExtractRun run;
    // Takes only files whose data lies wholly in this cabinet; those continued from or into
    // another are left out.
    for (const auto& entry : directory.entries)
        if (!Continued(entry) && entry.folder != ContinuedToNext) run.order.push_back(&entry);
    // The sort must be stable to keep table order within a folder: entries in folders 1, 0, 1 are
    // visited as second, first, third.
    std::stable_sort(
        run.order.begin(), run.order.end(),
        [](const CabinetEntry* a, const CabinetEntry* b) { return a->folder < b->folder; });
    bool all = (g_flags & ExtractAll) != 0;
    for (const CabinetEntry* entry : run.order) {
        bool want = all;
        // Here the table holds the requested names. A name that matches no entry is passed over
        // without an error.
        for (std::size_t i = 0; !want && i < g_table.size(); ++i)
            want = SameNameAscii(g_table[i].name, ProgramName(*entry));
        // This runs before anything is extracted, so one refused name among the wanted files stops
        // the call with nothing written. Unwanted entries are not checked.
        if (want && !IsSafeName(entry->name)) return CabUnsafeName;
        run.wanted.push_back(want);
    }

    // The destination is a prefix: its folder part is where files go, and
    // whatever follows the last separator begins every file name.
    std::string destination = LocalPath(g_destination.c_str());
    // "out/pre" gives the folder "out" and the prefix "pre", so a.txt becomes out/prea.txt; "out/"
    // gives no prefix, and a text without a slash is all prefix in the current folder.
    std::size_t cut = destination.rfind('/');
    std::string baseFolder =
        cut == std::string::npos ? "." : (cut == 0 ? "/" : destination.substr(0, cut));
    run.namePrefix = cut == std::string::npos ? destination : destination.substr(cut + 1);

    ErrorHolder error;
    GPtr<GFile> cabinetPath(g_file_new_for_path(cabinetFile.c_str()));
    GPtr<GFileInputStream> input(g_file_read(cabinetPath.get(), nullptr, &error.error));
    if (!input) return CabNotFound;
    GPtr<GCabCabinet> cabinet(gcab_cabinet_new());
    if (!gcab_cabinet_load(cabinet.get(), G_INPUT_STREAM(input.get()), nullptr, &error.error))
        return MapReadError(error.error);
    GPtr<GFile> base(g_file_new_for_path(baseFolder.c_str()));
    if (!gcab_cabinet_extract_simple(cabinet.get(), base.get(), ChooseFile, &run, nullptr,
                                     &error.error))
        return MapReadError(error.error);
    // Files named after the wrong entries would be worse than none.
    if (run.outOfStep || run.next != run.order.size()) return CabCorrupt;
    // Runs after the extraction has finished, so that writing the contents cannot change the
    // stored times again.
    for (std::size_t i = 0; i < run.order.size(); ++i) {
        if (!run.wanted[i]) continue;
        std::string target = baseFolder + "/" + run.namePrefix + FileSystemName(*run.order[i]);
        ApplyStoredAttributes(target, *run.order[i]);
    }
    return 0;
}

// Sets up the shared state, reads the directory, then lists or extracts. The flags are stored
// early because CABExtract looks at them afterwards to decide whether the table is kept.
int32_t RunExtract(const char* cabinetFile, const char* nameList, const char* destination,
                   int32_t flags) {
    g_destination = destination ? destination : "";
    g_counter = 0;
    g_flags = flags;
    if (!(g_flags & ListOnly)) g_flags |= ExtractFiles;
    g_table.clear();
    std::vector<std::string> names = ReadList(nameList);
    // No names means every file; the table then stays empty and the matching is skipped.
    if (names.empty()) g_flags |= ExtractAll;
    for (const auto& name : names)
        if (g_table.size() < FileTableSize) g_table.push_back({name, 0, 0, 0, 0});

    std::string local = LocalPath(cabinetFile);
    CabinetDirectory directory;
    if (int32_t code = ReadCabinetDirectory(local, directory)) return code;
    // The stored index starts at 0, so the first cabinet of a set gives 1. If the directory cannot
    // be read, the counter stays 0.
    g_counter = directory.cabinetIndex + 1;
    if (!(g_flags & ExtractFiles)) {
        for (const auto& entry : directory.entries)
            if (!Continued(entry)) EnterInTable(entry);
        return 0;
    }
    return ExtractCabinet(local, directory);
}

// Writes the low byte first whatever the machine's byte order: 0x1234 in two bytes becomes 34 12.
void WriteLittleEndian(unsigned char* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

} // namespace

extern "C" {

int32_t CABCreate(const char* fileList, const char* cabinetPath, const char* cabinetName,
                  int32_t cabinetSize) {
    int32_t code;
    // No exception may leave a function called from C, so each one is caught here and answered as
    // lack of memory.
    try {
        g_counter = 0;
        if (cabinetSize != 0) g_defaultSize = static_cast<uint32_t>(cabinetSize);
        g_cabinetName = cabinetName ? cabinetName : "";
        g_cabinetPath = cabinetPath ? cabinetPath : "";
        code = CreateSet(fileList, cabinetPath, cabinetName);
    } catch (...) {
        code = CreateNoMemory;
    }
    if (code != 0) SetLastError(code, CreateErrorText(code));
    return code;
}

int32_t CABExtract(const char* cabinetFile, const char* nameList, const char* destination,
                   int32_t flags) {
    int32_t code;
    try {
        code = RunExtract(cabinetFile, nameList, destination, flags);
    } catch (...) {
        code = CabNoMemory;
    }
    if (code != 0) SetLastError(code, ExtractErrorText(code));
    // The table is emptied after success and failure alike, unless the caller asked to keep it, as
    // CABInfo does to read the listing.
    if (!(g_flags & KeepTable)) g_table.clear();
    return code;
}

// Fills the buffer with one record per file: the name, its terminator and, with details, ten bytes
// of size, date, time and attributes. The room goes in through the pointer and the bytes needed
// come back through it, so a first call with no buffer tells the size to provide. On failure the
// room is left unchanged.
int32_t CABInfo(const char* cabinetFile, void* buffer, int32_t* room, int32_t details) {
    try {
        g_counter = 0;
        int32_t code = CABExtract(cabinetFile, nullptr, nullptr, ListOnly | KeepTable);
        if (code != 0) {
            g_table.clear();
            return code;
        }
        auto* out = static_cast<unsigned char*>(buffer);
        int64_t limit = room ? *room : 0;
        // A buffer of no room takes not even the terminator.
        if (out && limit > 0) out[0] = 0;
        int64_t total = 0;
        for (const auto& entry : g_table) {
            if (entry.name.empty()) continue;
            int64_t start = total;
            // A name of 5 characters takes 6 bytes, or 16 with details. The total grows even for
            // records that do not fit, so once one is left out all later ones are too.
            total += static_cast<int64_t>(entry.name.size()) + 1 + (details ? 10 : 0);
            if (total <= limit && out) {
                unsigned char* record = out + start;
                std::memcpy(record, entry.name.c_str(), entry.name.size() + 1);
                if (details) {
                    record += entry.name.size() + 1;
                    WriteLittleEndian(record, entry.size, 4);
                    WriteLittleEndian(record + 4, entry.date, 2);
                    WriteLittleEndian(record + 6, entry.time, 2);
                    WriteLittleEndian(record + 8, entry.attributes, 2);
                }
            }
        }
        // With room for 20 bytes and two records of 16, the first is written, 32 is stored here
        // and the answer is still 0; the caller must compare the two numbers to notice a cut
        // listing.
        if (room) *room = static_cast<int32_t>(total);
        g_table.clear();
        return 0;
    } catch (...) {
        g_table.clear();
        SetLastError(CabNoMemory, ExtractErrorText(CabNoMemory));
        return CabNoMemory;
    }
}

int32_t CABCount(void) {
    return g_counter;
}

// Gives the most recent failure; a successful call does not reset it. Either pointer may be null,
// and the text buffer should hold 45 bytes, the size of the stored message.
void CABLastError(char* text, int32_t* code) {
    if (text) std::memcpy(text, g_lastText, std::strlen(g_lastText) + 1);
    if (code) *code = g_lastCode;
}

} // extern "C"
