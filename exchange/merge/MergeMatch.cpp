/*
 * Finds the archive records that may describe the same work as a given record. OpenMergeArchive
 * opens the files and one index pair per criterion; FindCandidates then looks the record's values
 * up in those pairs, and a candidate has to satisfy each criterion that has a value to compare. In
 * a pair, the _I file tells where an entry lies in the _L file, which holds its key followed by
 * the record numbers filed under it. Reading depends on the current file position: the numbers can
 * be read only directly after their key. They pass through a sink, either into sorted lists or
 * into a bitset.
 */
#include "exchange/merge/MergeMatch.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/WordSplit.h"
#include "data/definition/Areas.h"
#include "maintenance/formats/ArchiveKeys.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Postings reach the library in chunks of this many record numbers.
constexpr std::int32_t PostingChunk = 16000;

// Searches by the field's own Index, which need not be its position in the collection.
const MaskField* FieldAt(MaskCollection& fields, std::int16_t index) {
    for (const MaskFieldRef& f : fields)
        if (f && f->Index == index) return f.get();
    return nullptr;
}

// A missing field, a Null and an Empty all become "", so the caller has one case to skip.
std::string ValueOf(const MaskField* field) {
    if (!field || field->FieldValue.IsNull() || field->FieldValue.IsEmpty()) return {};
    return field->FieldValue.ToString();
}

// Cuts at the first area separator and then at the first field separator; a value with neither is
// kept whole.
std::string FirstOccurrence(const std::string& value) {
    std::string first = value.substr(0, value.find(AreaSep()));
    return first.substr(0, first.find(FieldSep()));
}

std::string EntryKey(ArchiveFile& indexI, ArchiveFile& indexL, std::int32_t entry,
                     std::int16_t flags, const std::string& keyTable) {
    // The _I file starts with a 4-byte count and 2 bytes of flags, then one 4-byte position per
    // entry. Entry 1 is thus read at offset 6 and entry 2 at offset 10.
    indexI.Seek(4 * static_cast<std::int64_t>(entry) + 2);
    const std::int32_t position = indexI.ReadI32();
    // Stored positions count from 1, Seek counts from 0.
    indexL.Seek(static_cast<std::int64_t>(position) - 1);
    const std::int16_t length = indexL.ReadI16();
    // A negative length would turn into a huge size in the cast below, so the index is reported as
    // damaged instead.
    if (length < 0) vb::Raise(ErrGeneral, "IndexFind", "Indice dell'archivio danneggiato");
    return MergeEntryKey(indexL.ReadBytes(static_cast<std::size_t>(length)), flags, keyTable);
}

using PostingSink = std::function<void(const std::int32_t* numbers, std::int32_t count)>;

// The postings of the entry the _L file stands on, after its key.
void AddPostings(ArchiveFile& indexL, const PostingSink& sink) {
    // Works only right after EntryKey, which leaves the _L file just behind the key, where the
    // count stands.
    const std::int32_t count = indexL.ReadI32();
    if (count < 0) vb::Raise(ErrGeneral, "IndexFind", "Indice dell'archivio danneggiato");
    std::vector<std::int32_t> chunk;
    chunk.reserve(static_cast<std::size_t>(std::min(count, PostingChunk)));
    for (std::int32_t done = 0; done < count;) {
        // A count of 40000 goes out as 16000, 16000 and 8000; with a count of 0 the sink is not
        // called.
        const std::int32_t n = std::min(PostingChunk, count - done);
        chunk.clear();
        for (std::int32_t k = 0; k < n; ++k)
            chunk.push_back(indexL.ReadI32());
        sink(chunk.data(), n);
        done += n;
    }
}

// The sink keeps a reference to set, so it must not outlive it.
PostingSink IntoSet(BloomSet& set) {
    return [&set](const std::int32_t* numbers, std::int32_t count) {
        if (bitidx::IndexRead(set, numbers, count) != 0)
            vb::Raise(ErrGeneral, "IndexFind", "Errore di inizializzazione del filtro.");
    };
}

bool FindKey(const std::string& key, bool prefix, ArchiveFile& indexI, ArchiveFile& indexL,
             const std::string& keyTable, const PostingSink& sink);

using Numbers = std::vector<std::int32_t>;

// The records filed under key (or every key beginning with it), ascending,
// each once.
Numbers KeyNumbers(const std::string& key, bool prefix, ArchiveFile& indexI, ArchiveFile& indexL,
                   const std::string& keyTable, bool& found) {
    Numbers numbers;
    found = FindKey(key, prefix, indexI, indexL, keyTable,
                    [&](const std::int32_t* posted, std::int32_t count) {
                        numbers.insert(numbers.end(), posted, posted + count);
                    });
    std::sort(numbers.begin(), numbers.end());
    // With a prefix, one record can be filed under several matching keys. Duplicates have to go
    // because MostWords counts a record once per word and Intersection expects clean ascending
    // lists.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// The records holding the most of the words, and that number. Counting
// over the postings keeps the cost to the words' own records, whatever
// the archive's size.
std::int32_t MostWords(const BoundedArray<std::string>& list, std::int16_t n, bool prefix,
                       ArchiveFile& indexI, ArchiveFile& indexL, const std::string& keyTable,
                       Numbers& chosen) {
    Numbers all;
    // The word list counts from 1.
    for (std::int16_t w = 1; w <= n; ++w) {
        bool found = false;
        const Numbers one = KeyNumbers(list[w], prefix, indexI, indexL, keyTable, found);
        all.insert(all.end(), one.begin(), one.end());
    }
    // Since a word contributes a record at most once, the length of a run of equal numbers is the
    // count of words that record holds. Words filed under {3, 7} and {7, 9} give 3, 7, 7, 9: the
    // best count is 2 and record 7 is chosen.
    std::sort(all.begin(), all.end());
    std::int32_t best = 0;
    chosen.clear();
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i;
        while (j < all.size() && all[j] == all[i])
            ++j;
        const auto run = static_cast<std::int32_t>(j - i);
        if (run > best) {
            // A longer run makes the records gathered so far second best, so they are dropped;
            // runs of equal length are collected together.
            best = run;
            chosen.clear();
        }
        if (run == best) chosen.push_back(all[i]);
        i = j;
    }
    return best;
}

// Both lists must be ascending, as KeyNumbers and MostWords deliver them; the result is ascending
// too and can be intersected again.
Numbers Intersection(const Numbers& a, const Numbers& b) {
    Numbers both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both;
}

void Reset(bitidx::HeldSet& held, std::int32_t capacity) {
    if (bitidx::Init(bitidx::Use(held), capacity) != 0)
        vb::Raise(ErrGeneral, "FindCandidates", "Errore di inizializzazione del filtro.");
}

// The share of words a field of n words must match; 0 when no range covers n.
float RequiredShare(const ProcValid& valid, int n) {
    // The last test that applies wins, so the order matters. With ranges 3, 6, 6 and percentages
    // 100, 80, 60 for indexes 0 to 2, 2 words first get 0.8 and then 1.0, 5 words get 0.8, and 9
    // words get 0.6.
    float share = 0;
    if (valid.Range[1] > 0 && n <= valid.Range[1]) share = valid.Percent[1] / 100.0f;
    if (valid.Range[0] > 0 && n <= valid.Range[0]) share = valid.Percent[0] / 100.0f;
    if (valid.Range[2] > 0 && n > valid.Range[2]) share = valid.Percent[2] / 100.0f;
    return share;
}

std::string ThreeDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

// An index pair up to this size is read once and searched in memory: the
// many scattered probes of a run would each read a window from the disk.
constexpr std::int64_t IndexInMemory = 64LL * 1024 * 1024;

void OpenOrRaise(ArchiveFile& file, const std::string& path, bool inMemory = false) {
    if (file.Open(path)) {
        if (inMemory && file.Size() <= IndexInMemory) {
            file.Seek(0);
            // The copy in memory replaces the file object, so later seeks and reads work on it in
            // the same way.
            file = ArchiveFile::FromBytes(file.ReadBytes(static_cast<std::size_t>(file.Size())));
        }
        return;
    }
    vb::Raise(ErrGeneral, "Merge",
              "Impossibile accedere al db di confronto " + path + "." + "\r\n" + vb::ErrorText(53));
}

} // namespace

// Cuts at the first dot of the file name; dots in folder names do not count.
// "C:\data.old\main.v1.dbi" gives "C:\data.old\main", and a name without a dot comes back
// unchanged.
std::string MergeArchiveBase(const std::string& archiveFile) {
    const std::size_t slash = archiveFile.find_last_of("\\/");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = archiveFile.find('.', nameStart);
    return dot == std::string::npos ? archiveFile : archiveFile.substr(0, dot);
}

// Raises at the first file that cannot be opened, leaving archive partly filled.
void OpenMergeArchive(const ProcParms& procedure, bool holdings, MergeArchive& archive) {
    archive.Base = MergeArchiveBase(procedure.ArchiveFile);
    archive.Holdings = holdings;
    const std::string& base = archive.Base;
    OpenOrRaise(archive.Dbi, base + ".DBI");
    archive.Dbi.Seek(0);
    // The header holds the record count; sets written without it (0 there)
    // still have their directory, whose length is the count as well.
    const std::int32_t header = archive.Dbi.Size() >= 4 ? archive.Dbi.ReadI32() : 0;
    // A directory of 404 bytes gives 404 / 4 - 1 = 100 records. An empty file gives -1, which is
    // why 0 takes part in the maximum below.
    const auto entries = static_cast<std::int32_t>(archive.Dbi.Size() / 4 - 1);
    archive.RecordCount = std::max({header, entries, std::int32_t{0}});
    OpenOrRaise(archive.Dbr, base + ".DBR");
    if (holdings) {
        OpenOrRaise(archive.HoldI, base + "_I.996");
        OpenOrRaise(archive.HoldL, base + "_L.996");
        OpenOrRaise(archive.Dbg, base + ".DBG");
    }
    archive.KeyTable = ReadKeyTable(base + ".FLR");
    archive.CriterionI.clear();
    archive.CriterionL.clear();
    // The index pairs stand in the order of procedure.Valids, and FindCandidates pairs them by
    // position, so it needs the same procedure. Index number 7 opens "_I.007" and "_L.007".
    for (const ProcValid& valid : procedure.Valids) {
        archive.CriterionI.push_back(std::make_unique<ArchiveFile>());
        archive.CriterionL.push_back(std::make_unique<ArchiveFile>());
        OpenOrRaise(*archive.CriterionI.back(), base + "_I." + ThreeDigits(valid.IndexNo), true);
        OpenOrRaise(*archive.CriterionL.back(), base + "_L." + ThreeDigits(valid.IndexNo), true);
    }
}

// Does not empty set first, so the caller decides what it holds before the call.
bool IndexFind(const std::string& key, bool prefix, ArchiveFile& indexI, ArchiveFile& indexL,
               const std::string& keyTable, BloomSet& set) {
    return FindKey(key, prefix, indexI, indexL, keyTable, IntoSet(set));
}

namespace {

bool FindKey(const std::string& key, bool prefix, ArchiveFile& indexI, ArchiveFile& indexL,
             const std::string& keyTable, const PostingSink& sink) {
    try {
        indexI.Seek(0);
        const std::int32_t entries = indexI.ReadI32();
        const std::int16_t flags = indexI.ReadI16();
        // The sought key is converted with the same flags and table as the stored ones; otherwise
        // the comparisons below would not be meaningful.
        const std::string wanted = MergeSearchKey(key, flags, keyTable);
        // A blank key finds nothing. As an empty prefix it would equal each shortened key and
        // bring in the whole index.
        if (vb::Trim(wanted).empty()) return false;
        auto keyAt = [&](std::int32_t entry) {
            std::string k = EntryKey(indexI, indexL, entry, flags, keyTable);
            // Shortened to the sought length, a stored key compares equal exactly when it begins
            // with the prefix, and the ascending order that the binary search needs is kept.
            if (prefix && k.size() > wanted.size()) k.resize(wanted.size());
            return k;
        };
        std::int32_t low = 1;
        std::int32_t high = entries;
        std::int32_t first = 0;
        while (low <= high) {
            // Added in 64 bits, because the sum of two large entry numbers could overflow 32.
            const auto middle =
                static_cast<std::int32_t>((static_cast<std::int64_t>(low) + high) / 2);
            const int order = keyAt(middle).compare(wanted);
            if (order < 0) {
                low = middle + 1;
            } else if (order > 0) {
                high = middle - 1;
            } else if (!prefix) {
                // keyAt has just read this entry's key, so the _L file stands on its postings.
                AddPostings(indexL, sink);
                return true;
            } else {
                // Go on towards the first entry that begins with the key.
                first = middle;
                // For prefix CAS in ABBA, CASA, CASE, CASTELLO, DUE the search hits entry 3, goes
                // on to the left and ends with first = 2. The loop below then adds entries 2, 3
                // and 4 and stops at 5.
                high = middle - 1;
            }
        }
        // Entries count from 1, which leaves 0 free to mean that none matched.
        if (first == 0) return false;
        for (std::int32_t entry = first; entry <= entries; ++entry) {
            // Reading the key again is also what places the _L file on this entry's postings.
            if (keyAt(entry) != wanted) break;
            AddPostings(indexL, sink);
        }
        return true;
    } catch (...) {
        ErrSaveCurrent(std::string("IndexFind"));
        ErrRaise();
        return false;
    }
}

} // namespace

// Returns the number of candidates, 0 when the record has no match, and -1 when the search could
// not be carried out. The bitset is prepared first but receives its numbers only at the end, so
// the early returns leave no partial result in it.
std::int32_t FindCandidates(const ProcParms& procedure, MaskCollection& fields,
                            MergeArchive& archive, bitidx::HeldSet& candidates) {
    const std::int32_t capacity = archive.RecordCount;
    try {
        Reset(candidates, capacity);
    } catch (...) {
        ShowMessage("Errore di inizializzazione del filtro.", mb::Critical);
        return -1;
    }
    try {
        // The sets are combined as sorted lists of record numbers: their
        // cost follows the records found, not the archive's size; the
        // candidates reach the bitset at the end.
        Numbers found;
        // Tells "no criterion applied yet" from "nothing left". If none applies, found stays empty
        // and the answer is 0.
        bool anyCriterion = false;
        for (std::size_t c = 0; c < procedure.Valids.size(); ++c) {
            const ProcValid& valid = procedure.Valids[c];
            ArchiveFile& indexI = *archive.CriterionI.at(c);
            ArchiveFile& indexL = *archive.CriterionL.at(c);
            Numbers criterion;
            // The same distinction among the fields of one criterion: the first field with a value
            // supplies the list, the later ones narrow it.
            bool restricted = false;
            const bool prefix = valid.Stem != 0 || valid.FirstWord != 0;
            for (std::int16_t slot : valid.FieldIdx) {
                if (slot == 0) continue;
                const std::string value = ValueOf(FieldAt(fields, slot));
                // An empty field neither narrows the criterion nor makes it fail.
                if (value.empty()) continue;
                bool matched = false;
                Numbers records;
                if (valid.Words == 0) {
                    std::string key = value;
                    // "ROSSI MARIO" is sought as ROSSI; since prefix is on in this case, longer
                    // keys that begin with it match as well.
                    if (valid.FirstWord != 0) key = key.substr(0, key.find(' '));
                    records = KeyNumbers(key, prefix, indexI, indexL, archive.KeyTable, matched);
                } else {
                    std::string text = FirstOccurrence(value);
                    BoundedArray<std::string> list;
                    std::int16_t n = 0;
                    if (SplitWords(text, list, n) != 0) return -1;
                    // A value that yields no words is treated like an empty one, which also keeps
                    // the division below from having a zero divisor.
                    if (n == 0) continue;
                    const float share = RequiredShare(valid, n);
                    if (share <= 0) {
                        ShowMessage("Impossibile determinare la percentuale per la validazione.",
                                    mb::Critical);
                        return -1;
                    }
                    const std::int32_t best =
                        MostWords(list, n, prefix, indexI, indexL, archive.KeyTable, records);
                    // With 5 words and a share of 80 percent, 4 matching words pass (0.8) and 3 do
                    // not (0.6). The records that go on are those with the best count: if one
                    // holds all 5 words, another with 4 is not among them.
                    matched = static_cast<float>(best) / static_cast<float>(n) >= share;
                }
                // A value the archive does not hold: this is not the same work.
                if (!matched) return 0;
                criterion = restricted ? Intersection(criterion, records) : std::move(records);
                restricted = true;
                if (criterion.empty()) return 0;
            }
            // A criterion whose fields were all empty or without words has no say in the result.
            if (!restricted) continue;
            found = anyCriterion ? Intersection(found, criterion) : std::move(criterion);
            anyCriterion = true;
            if (found.empty()) return 0;
        }
        // A posting beyond the archive's records names no record.
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](std::int32_t r) { return r < 1 || r > capacity; }),
                    found.end());
        for (std::size_t done = 0; done < found.size(); done += PostingChunk) {
            const auto count =
                static_cast<std::int32_t>(std::min<std::size_t>(PostingChunk, found.size() - done));
            // Hands the numbers over in pieces of at most PostingChunk; a refusal by the library
            // raises and ends in the handler below with -1.
            IntoSet (*candidates)(found.data() + done, count);
        }
        // The list holds no duplicates, so its length is the number of candidates.
        return static_cast<std::int32_t>(found.size());
    } catch (...) {
        ErrSaveCurrent(std::string("MatchRecord"));
        ShowError(true);
        return -1;
    }
}

} // namespace kora
