// The lookup list over a legacy archive made by the test writer and over
// the catalogue server's result, opened as the record editor's archive
// lookup opens it: keys and clicks on the offscreen platform, the record
// card of the chosen entry, and damaged files.
#include "ListTestSupport.h"
#include "catalogue/windows/ArchiveLookupList.h"
#include "catalogue/windows/ListWindows.h"
#include "catalogue/windows/Notizia.h"
#include "catalogue/windows/QList.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/StringUtilities.h"
#include "maintenance/formats/ArchiveReaders.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/com/Com.h"
#include "platform/forms/Application.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"
#include "support/ArchiveWriter.h"
#include "support/ListWindowHooks.h"
#include "support/ScratchDir.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace kora::lists {
namespace {

using kora::test::ArchiveRecord;
using kora::test::ArchiveWriter;

// Records in an order of their own; the lookup index sorts them by author.
const struct {
    const char* author;
    const char* title;
    const char* year;
} Books[] = {
    {"Verga, Giovanni", "I Malavoglia", "1881"},
    {"Calvino, Italo", "Il barone rampante", "1957"},
    {"Manzoni, Alessandro", "I promessi sposi", "1840"},
    {"Eco, Umberto", "Il nome della rosa", "1980"},
    {"Calvino, Italo", "Il visconte dimezzato", "1952"},
    {"Morante, Elsa", "La storia", "1974"},
    {"Pavese, Cesare", "La luna e i falo", "1950"},
    {"Sciascia, Leonardo", "Il giorno della civetta", "1961"},
    {"Svevo, Italo", "La coscienza di Zeno", "1923"},
    {"Fenoglio, Beppe", "Una questione privata", "1963"},
    {"Calvino, Italo", "Le citta invisibili", "1972"},
    {"Deledda, Grazia", "Canne al vento", "1913"},
    {"Pirandello, Luigi", "Il fu Mattia Pascal", "1904"},
    {"Levi, Primo", "Se questo e un uomo", "1947"},
    {"Moravia, Alberto", "Gli indifferenti", "1929"},
    {"Ginzburg, Natalia", "Lessico famigliare", "1963"},
    {"Buzzati, Dino", "Il deserto dei Tartari", "1940"},
    {"Tomasi di Lampedusa, Giuseppe", "Il Gattopardo", "1958"},
    {"Montale, Eugenio", "Ossi di seppia", "1925"},
    {"Gadda, Carlo Emilio", "La cognizione del dolore", "1963"},
    {"Bassani, Giorgio", "Il giardino dei Finzi-Contini", "1962"},
    {"Vittorini, Elio", "Conversazione in Sicilia", "1941"},
    {"Calvino, Italo", "Il sentiero dei nidi di ragno", "1947"},
    {"Silone, Ignazio", "Fontamara", "1933"},
    {"Tozzi, Federigo", "Con gli occhi chiusi", "1919"},
};
// Record numbers run from 1 to this count, 25, and record r is Books[r - 1].
constexpr int BookCount = static_cast<int>(sizeof Books / sizeof Books[0]);
// Request opens this index by the fixed names _I.001 and _L.001, so changing the number means
// changing those names too.
constexpr int LookupPair = 1;

// Takes a record number from 1 to BookCount, with no check. KeyOf(5) reads Books[4] and gives
// "Calvino, Italo Il visconte dimezzato 1952", the text that the list shows after a leading blank.
std::string KeyOf(int record) {
    const auto& b = Books[record - 1];
    return std::string(b.author) + " " + b.title + " " + b.year;
}

// Writes a new archive for each test and opens the lookup list on it through the registered hook.
// The hook call returns only when the list has closed, so a test first queues an action that works
// the list, copies what it needs into locals and closes it, and checks the locals afterwards. Two
// numberings meet here: an entry is a place in the sorted index, a record is a place in Books, and
// the answer carries the record.
class ArchiveLookupList : public ::testing::Test {
protected:
    void SetUp() override {
        ClearNextAnswers();
        ErrClear(true);
        ArchiveWriter w;
        std::map<std::string, std::vector<std::int32_t>> keys;
        for (int r = 1; r <= BookCount; ++r) {
            const auto& b = Books[r - 1];
            // Tag 17 holds the author, 5 the title and 3 the year; the tests read 5 and 3 back to
            // tell which record was loaded. Record 1 gets "CAT1000001" in tag 1.
            w.AddRecord({{{1, "CAT" + std::to_string(1000000 + r)},
                          {5, b.title},
                          {17, b.author},
                          {3, b.year}},
                         0});
            // The key has to be unique, since an equal one would overwrite the entry before it.
            // Title and year keep the four Calvino books apart.
            keys[KeyOf(r)] = {r};
        }
        w.AddIndex(LookupPair, 2, keys);
        base = dir.file("LIBRI");
        w.Write(base);
        // Installs the hooks through which the tests open the list; TearDown removes them so that
        // they do not outlast the fixture.
        RegisterListWindows([] { return nullptr; });
    }
    void TearDown() override {
        // The files are closed here because the scratch folder, a member, is destroyed only after
        // TearDown.
        CloseFiles();
        kora::test::UnregisterListWindows();
        ClearNextAnswers();
        SetDialogResult(0);
        ErrClear(true);
    }
    // Opens for binary reading and remembers the number for CloseFiles. A failed open marks the
    // test as failed but does not stop it, so the caller still gets a number.
    std::int16_t OpenFile(const std::string& path) {
        std::int16_t number = 0, length = 0;
        EXPECT_EQ(
            File_Open(path, fileflag::Read | fileflag::Binary, fileshare::Default, length, number),
            0)
            << path;
        numbers.push_back(number);
        return number;
    }
    // Clearing the numbers lets this be called again without closing a file twice, as when a test
    // closes its files and TearDown follows.
    void CloseFiles() {
        for (std::int16_t n : numbers)
            CloseFile(n);
        numbers.clear();
    }
    // Each call opens four more files, so a test that asks for several requests closes the files
    // in between. The list does its reading through these numbers, and they must stay open until
    // the hook returns.
    ArchiveLookupRequest Request(const std::string& sought) {
        ArchiveLookupRequest r;
        r.IH = OpenFile(base + "_I.001");
        r.LH = OpenFile(base + "_L.001");
        r.DBI = OpenFile(base + ".DBI");
        r.DBR = OpenFile(base + ".DBR");
        r.QDbRule = ReadKeyTable(base + ".FLR");
        // StartTid is an entry of the index, not a record. Without a key the list starts at entry
        // 1; otherwise the seek needs both index files and the key rule, which is why they are set
        // first. The beginning of a key is enough to find its entry.
        r.StartTid = sought.empty() ? 1 : IndexSeek(sought, r.IH, r.LH, r.QDbRule, 0);
        r.ListHeader = " Autore, titolo, anno";
        r.Caption = "VERIFICA SU: LIBRI";
        return r;
    }
    // The entries of the lookup index in key order: entry n files record SortedRecords[n-1].
    static std::vector<int> SortedRecords() {
        std::vector<int> records;
        for (int r = 1; r <= BookCount; ++r)
            records.push_back(r);
        // Compares in upper case, the order the tests expect of the index. No two keys are equal,
        // so the result is fixed: it begins with records 21 (Bassani), 17 (Buzzati) and 2
        // (Calvino, Il barone rampante).
        std::sort(records.begin(), records.end(),
                  [](int a, int b) { return vb::UCase(KeyOf(a)) < vb::UCase(KeyOf(b)); });
        return records;
    }
    // Gives an empty string when no row is selected, so a lost selection shows up as a failed
    // comparison.
    static std::string CurrentRow(QList& list) {
        const int row = list.List1.ListIndex();
        return row >= 0 ? list.List1.List(row) : std::string();
    }
    // Lets the events of the key run before returning, so the next line can read the new row or
    // the closed state.
    static void Press(QList& list, Qt::Key key) {
        QTest::keyClick(list.List1.Widget(), key);
        forms::DoEvents();
    }

    kora::test::ScratchDir dir;
    // Path of the archive without extension; the index, list and record files add their own
    // endings to it.
    std::string base;
    std::vector<std::int16_t> numbers;
};

TEST_F(ArchiveLookupList, ShowsTheCandidatesOfATitleAndCapturesTheRecordTheEntryFiles) {
    // An incomplete key: the seek must reach the visconte among four books by the same author.
    ArchiveLookupRequest request = Request("Calvino, Italo Il visconte");
    const std::vector<int> sorted = SortedRecords();
    std::string caption, shown, header, elements, selected;
    std::vector<std::string> buttons;
    int rows = 0;
    std::int32_t secondBelow = 0;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<QList*>(&f);
        ASSERT_TRUE(list);
        caption = list->Caption();
        shown = CurrentRow(*list);
        rows = list->List1.ListCount();
        header = list->LabelHeader(0).Caption();
        elements = list->M_Elements.Caption();
        selected = list->M_Sel.Caption();
        // A button that is hidden or disabled gives an empty text, so one comparison checks
        // caption, visibility and state together.
        for (forms::CommandButton* b : {&list->CmdConfirm, &list->CmdShow, &list->CmdNew})
            buttons.push_back(b->Visible() && b->Enabled() ? b->Caption() : "");
        test::Screenshot(list->Window(), "qlist_archive_lookup");
        Press(*list, Qt::Key_Down);
        Press(*list, Qt::Key_Down);
        // Read before Return closes the list, because the entry of a row is known only to the
        // list's source.
        secondBelow = list->ArchiveSource()->EntryOfRow(list->List1.ListIndex());
        Press(*list, Qt::Key_Return);
    });
    const ArchiveLookupAnswer answer = ArchiveLookupHook()(request);
    EXPECT_EQ(caption, "VERIFICA SU: LIBRI");
    EXPECT_EQ(shown, " " + KeyOf(5)) << "the found entry is selected";
    EXPECT_GT(rows, 3);
    EXPECT_EQ(header, " Autore, titolo, anno");
    EXPECT_EQ(elements, "Elementi:" + std::to_string(BookCount));
    EXPECT_EQ(selected, "Selezionati:0");
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Cattura", "&Mostra", "&Assente"}));
    EXPECT_EQ(answer.Code, 3);
    // The entry is used as sorted[secondBelow - 1] below, so 0 would index before the start.
    ASSERT_GT(secondBelow, 0);
    // Two rows below the visconte, entry 5, stands entry 7, Deledda, which is record 12. An answer
    // giving the entry's place would be 7 and fail here.
    EXPECT_EQ(answer.CapturingTid, sorted[secondBelow - 1])
        << "the record the entry files, not the entry's place in the index";
    ArchiveFile dbi, dbr;
    ASSERT_TRUE(dbi.Open(base + ".DBI") && dbr.Open(base + ".DBR"));
    // Loads the record into the shared tag buffers, from which GetTagText then reads.
    ASSERT_EQ(LoadDbr(dbi, dbr, answer.CapturingTid), 0);
    EXPECT_EQ(GetTagText(5), Books[sorted[secondBelow - 1] - 1].title);
}

TEST_F(ArchiveLookupList, EscapeClosesInsertAnswersAbsentAndTheCloseBoxCloses) {
    // Key_unknown is no key press here: it marks the case that closes the window as its close box
    // does. Leaving the list either way answers 2, and Insert answers 1.
    const struct {
        Qt::Key key;
        std::int16_t code;
    } cases[] = {{Qt::Key_Escape, 2}, {Qt::Key_Insert, 1}, {Qt::Key_unknown, 2}};
    for (const auto& c : cases) {
        ArchiveLookupRequest request = Request("Eco");
        forms::QueueModalAction([&](forms::Form& f) {
            auto* list = dynamic_cast<QList*>(&f);
            ASSERT_TRUE(list);
            if (c.key == Qt::Key_unknown)
                list->Unload(forms::UnloadFromControlMenu);
            else
                Press(*list, c.key);
        });
        const ArchiveLookupAnswer answer = ArchiveLookupHook()(request);
        EXPECT_EQ(answer.Code, c.code);
        // No record is captured in these cases, not even the one selected when the list closed.
        EXPECT_EQ(answer.CapturingTid, 0);
        // The next round opens the same four files again.
        CloseFiles();
    }
}

TEST_F(ArchiveLookupList, TheFindSeeksTheTypedKeyInTheIndexAndAnEmptyAnswerChangesNothing) {
    ArchiveLookupRequest request = Request("");
    std::string found, afterEmpty, afterEnd;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<QList*>(&f);
        ASSERT_TRUE(list);
        // Queued before the key, because the find prompt is answered while the key is being
        // handled. Typing a letter opens the prompt just as F3 does below.
        SetNextInput(1, "Pirandello");
        QTest::keyClick(list->List1.Widget(), Qt::Key_P);
        forms::DoEvents();
        found = CurrentRow(*list);
        // An empty answer must leave the selection on Pirandello, not move it to the first entry.
        SetNextInput(1, "");
        QTest::keyClick(list->List1.Widget(), Qt::Key_F3);
        forms::DoEvents();
        afterEmpty = CurrentRow(*list);
        Press(*list, Qt::Key_End);
        afterEnd = CurrentRow(*list);
        // The page is built again around the same row on the next activation.
        list->LinkLabel("current");
        EXPECT_EQ(CurrentRow(*list), afterEnd);
        Press(*list, Qt::Key_Escape);
    });
    ArchiveLookupHook()(request);
    EXPECT_EQ(found, " " + KeyOf(13));
    EXPECT_EQ(afterEmpty, found);
    // The last entry in key order is Vittorini, record 22, not record 25, the last one stored.
    EXPECT_EQ(afterEnd, " " + KeyOf(SortedRecords().back()));
}

TEST_F(ArchiveLookupList, ShowOpensTheCardOfTheSelectedEntryAndKeypadKeysWalkTheList) {
    ArchiveLookupRequest request = Request("Bassani");
    const std::vector<int> sorted = SortedRecords();
    std::string firstTitle, nextTitle, cardText;
    int cardMode = 0;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<QList*>(&f);
        ASSERT_TRUE(list);
        const std::int32_t entry = list->ArchiveSource()->EntryOfRow(list->List1.ListIndex());
        // Bassani is entry 1 but record 21, so the card opened below must load the record and not
        // the entry number.
        EXPECT_EQ(sorted[entry - 1], 21);
        // Queued before the click, since the click opens the card as a second modal window and
        // does not return until that card is closed.
        forms::QueueModalAction([&](forms::Form& card) {
            auto* notizia = dynamic_cast<Notizia*>(&card);
            ASSERT_TRUE(notizia);
            cardMode = notizia->Mode();
            // Taken before the keypad key, which loads the next record into the same tag buffers.
            firstTitle = GetTagText(5);
            test::Screenshot(notizia->Window(), "notizia_archive_record");
            int key = 107; // keypad +: the next row's record
            notizia->Form_KeyDown(key, 0);
            nextTitle = GetTagText(5);
            // Written to a file, the archive card has no sections.
            std::int16_t file = 0, length = 0;
            const std::string path = dir.file("card.sca");
            ASSERT_EQ(File_Open(path,
                                fileflag::Write | fileflag::MayCreate | fileflag::Text |
                                    fileflag::Truncate,
                                fileshare::Default, length, file),
                      0);
            // Holdings text is put in on purpose: with an empty buffer the heading would be absent
            // anyway and the check below would prove nothing.
            notizia->PosseBuf = "BIB\tSEZ 1\xFF";
            EXPECT_EQ(notizia->RecordDisplay(file, false), 0);
            // Closed before the file is read back, so that all the text written is on disk.
            CloseFile(file);
            std::ifstream in(path, std::ios::binary);
            cardText.assign(std::istreambuf_iterator<char>(in), {});
            // Ends the modal card; only then does the click on CmdShow return and the outer action
            // go on to Escape.
            card.Unload();
        });
        QTest::mouseClick(list->CmdShow.Widget(), Qt::LeftButton);
        forms::DoEvents();
        Press(*list, Qt::Key_Escape);
    });
    ArchiveLookupHook()(request);
    EXPECT_EQ(cardMode, 4);
    EXPECT_EQ(firstTitle, "Il giardino dei Finzi-Contini");
    // Buzzati follows Bassani in the index. Stepping by record number would have shown record 22,
    // Conversazione in Sicilia.
    EXPECT_EQ(nextTitle, "Il deserto dei Tartari") << "the next entry's record";
    EXPECT_EQ(cardText.find("Materiale posseduto:"), std::string::npos) << cardText;
}

// The server's answer for each field, and its result as a list of records.
class FakeServer : public com::DispatchObject {
public:
    // One map for each record, from the server's field number to its text. These numbers differ
    // from the archive's tags: the title is 18 here and tag 5 there.
    std::vector<std::map<int, std::string>> records;
    // The current record counted from 0; a value equal to records.size() means the end of the
    // result.
    std::size_t at = 0;
    // The field whose reading fails on the third record; -1 matches no field the tests use, so
    // nothing is refused.
    int refusedField = -1;
    // The handlers capture this and share the one cursor, so the object must stay where it was
    // made; the tests hold it by shared_ptr.
    FakeServer() {
        Define("RecordCount", com::PropertyGet | com::Method, [this](std::vector<vb::Variant*>&) {
            return vb::Variant(static_cast<std::int32_t>(records.size()));
        });
        Define("MoveFirst", com::Method, [this](std::vector<vb::Variant*>&) {
            at = 0;
            return vb::Variant();
        });
        Define("MoveNext", com::Method, [this](std::vector<vb::Variant*>&) {
            // Stops at the end position, so further calls keep EOF true instead of running past
            // it.
            if (at < records.size()) ++at;
            return vb::Variant();
        });
        Define("MoveLast", com::Method, [this](std::vector<vb::Variant*>&) {
            // An empty result stays at 0, which EOF also reports as the end.
            at = records.empty() ? 0 : records.size() - 1;
            return vb::Variant();
        });
        Define("EOF", com::PropertyGet,
               [this](std::vector<vb::Variant*>&) { return vb::Variant(at >= records.size()); });
        Define("FieldValue", com::Method, [this](std::vector<vb::Variant*>& args) {
            const int field = args.at(0)->ToLong();
            // The refusal waits for the third record, so that two complete rows come before the
            // error.
            if (field == refusedField && at == 2)
                vb::Raise(5, "QCLISVR.QSRV", "campo non disponibile");
            // Reading at the end position throws from at(), so a caller has to test EOF first.
            const auto& r = records.at(at);
            auto it = r.find(field);
            const std::string value = it == r.end() ? std::string() : it->second;
            // The value is the third part after tabs, as in "18", "ALIAS", "I Malavoglia". A field
            // the record lacks gives an empty third part, not an error.
            return vb::Variant(std::to_string(field) + "\tALIAS\t" + value);
        });
    }
};

TEST_F(ArchiveLookupList, TheServersResultShowsAuthorTitleAndYearAndCapturesItsEntry) {
    auto server = std::make_shared<FakeServer>();
    for (int r = 1; r <= 12; ++r) {
        const auto& b = Books[r - 1];
        std::map<int, std::string> fields = {{18, b.title}, {17, b.year}, {19, b.author}};
        // A record without the author's heading shows its statement of responsibility.
        if (r == 3) fields = {{18, b.title}, {17, b.year}, {7, "a cura di Rossi"}};
        server->records.push_back(fields);
    }
    ArchiveLookupRequest request;
    request.Server = server;
    // Each line holds a tag and a column width, so the author is cut to 10 characters and the
    // title to 12: "Verga, Giovanni" becomes "Verga, Gio". The rows expected below have no column
    // for tag 99.
    request.qFlds = "17\t10\r\n5\t12\r\n99\t5\r\n3\t4\r\n";
    request.ListHeader = " Autore    |Titolo      |Anno";
    request.Caption = "VERIFICA SU: SERVER";
    std::vector<std::string> rows;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<QList*>(&f);
        ASSERT_TRUE(list);
        for (int i = 0; i < 3; ++i)
            rows.push_back(list->List1.List(i));
        test::Screenshot(list->Window(), "qlist_server_lookup");
        Press(*list, Qt::Key_Down);
        Press(*list, Qt::Key_Down);
        Press(*list, Qt::Key_Down);
        Press(*list, Qt::Key_Return);
    });
    const ArchiveLookupAnswer answer = ArchiveLookupHook()(request);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], " Verga, Gio|I Malavoglia|1881");
    // The third record has no field 19, so its author column comes from field 7, cut to 10
    // characters like any other.
    EXPECT_EQ(rows[2], " a cura di |I promessi s|1840");
    EXPECT_EQ(answer.Code, 3);
    // Three steps down from the first row reach entry 4. The fake server counts from 0, so the
    // same record is position 3 there.
    EXPECT_EQ(answer.CapturingTid, 4);
    EXPECT_EQ(server->at, 3u) << "the server stands on the captured record";
}

// The record editor's lookup on the catalogue server: the list pages the
// server's result and the captured record is read from where it stands.
TEST_F(ArchiveLookupList, TheEditorsServerLookupReadsTheCapturedRecord) {
    auto server = std::make_shared<FakeServer>();
    for (int r = 1; r <= 5; ++r)
        server->records.push_back(
            {{18, Books[r - 1].title}, {17, Books[r - 1].year}, {19, Books[r - 1].author}});
    ArchiveListRequest lookup;
    lookup.Server = server;
    // Unlike the layout in the test above, the last line has no line end, and its year column must
    // still be taken.
    lookup.Layout = "17\t10\r\n5\t12\r\n3\t4";
    lookup.Header = " Autore    |Titolo      |Anno";
    lookup.Caption = "VERIFICA SU: SERVER";
    std::string caption;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<QList*>(&f);
        ASSERT_TRUE(list);
        caption = list->Caption();
        Press(*list, Qt::Key_Down);
        Press(*list, Qt::Key_Return);
    });
    std::int32_t chosen = 0;
    // This hook returns the code and hands the chosen entry back through its second argument.
    EXPECT_EQ(kora::ArchiveListHook()(lookup, chosen), 3);
    EXPECT_EQ(caption, "VERIFICA SU: SERVER");
    EXPECT_EQ(chosen, 2);
    // No archive files are open here; the zero file numbers make the load depend on the server,
    // which must still stand on the chosen record.
    ASSERT_EQ(LoadDbr(std::int16_t{0}, std::int16_t{0}, chosen), 0);
    EXPECT_EQ(GetTagText(5), Books[1].title);
    EXPECT_EQ(GetTagText(3), Books[1].year);
}

TEST_F(ArchiveLookupList, AFieldTheServerRefusesEndsThePageWithTheRowsReadAndItsError) {
    auto server = std::make_shared<FakeServer>();
    for (int r = 1; r <= 6; ++r)
        server->records.push_back({{18, Books[r - 1].title}, {19, Books[r - 1].author}});
    server->refusedField = 18;
    ArchiveLookupRequest request;
    request.Server = server;
    request.qFlds = "17\t10\r\n5\t12\r\n";
    int rows = -1;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<QList*>(&f);
        ASSERT_TRUE(list);
        rows = list->List1.ListCount();
        Press(*list, Qt::Key_Escape);
    });
    ArchiveLookupHook()(request);
    // The records at positions 0 and 1 are read in full; the refusal at position 2 ends the page
    // without adding a partial row.
    EXPECT_EQ(rows, 2);
    EXPECT_NE(vb::UCase(LastShownMessage().text).find("CAMPO NON DISPONIBILE"), std::string::npos)
        << LastShownMessage().text;
}

TEST_F(ArchiveLookupList, AnIndexPointingPastItsKeysGivesAClearMessageAndKeepsThePage) {
    // The last position of the key index points past the end of its key list.
    {
        // Opened for reading and writing so that the rest of the index is kept. The block closes
        // the stream, and so writes the change, before Request opens the file.
        std::fstream index(base + "_I.001", std::ios::in | std::ios::out | std::ios::binary);
        // With 25 books this is byte 102. The four bytes written there make 65536 when read low
        // byte first.
        index.seekp(4 * BookCount + 2);
        const char past[4] = {'\x00', '\x00', '\x01', '\x00'};
        index.write(past, 4);
    }
    ArchiveLookupRequest request = Request("");
    bool loaded = false;
    std::string endMessage, before, after;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<QList*>(&f);
        ASSERT_TRUE(list);
        before = CurrentRow(*list);
        ClearNextAnswers();
        Press(*list, Qt::Key_End);
        // Read at once, before later keys can show a message of their own.
        endMessage = LastShownMessage().text;
        loaded = list->IsLoaded();
        after = CurrentRow(*list);
        // The rows still show their own entries.
        EXPECT_EQ(list->ArchiveSource()->EntryOfRow(0), 1);
        // After the failed jump the list must still work: one step down from entry 1 and Return
        // capture entry 2, which is record 17.
        Press(*list, Qt::Key_Down);
        Press(*list, Qt::Key_Return);
    });
    const ArchiveLookupAnswer answer = ArchiveLookupHook()(request);
    EXPECT_TRUE(loaded);
    EXPECT_NE(vb::UCase(endMessage).find("INDICE DELL'ARCHIVIO DANNEGGIATO"), std::string::npos)
        << endMessage;
    EXPECT_EQ(after, before);
    EXPECT_EQ(answer.Code, 3);
    EXPECT_EQ(answer.CapturingTid, SortedRecords()[1]);
}

TEST_F(ArchiveLookupList, FilesTheOpenerDidNotOpenCloseTheListWithItsMessage) {
    ArchiveLookupRequest request = Request("");
    // Not a number that OpenFile returned. The real one stays in numbers, so TearDown still closes
    // that file.
    request.IH = 99;
    ClearNextAnswers();
    // No action is queued, since the list closes by itself; were it to stay open, nothing here
    // would close it.
    const ArchiveLookupAnswer answer = ArchiveLookupHook()(request);
    EXPECT_EQ(answer.Code, 2);
    EXPECT_NE(vb::UCase(LastShownMessage().text).find("FILE DELL'ARCHIVIO NON APERTO"),
              std::string::npos)
        << LastShownMessage().text;
}

TEST_F(ArchiveLookupList, ARecordFileCutShortShowsAnEmptyCardAfterItsReadError) {
    // Cut before Request opens the files. The index files stay whole, so the seek still finds
    // Tozzi, record 25 and the last one added to the archive.
    std::filesystem::resize_file(base + ".DBR", std::filesystem::file_size(base + ".DBR") / 2);
    ArchiveLookupRequest request = Request("Tozzi");
    // Starts with a text that is not empty, so the check for "" passes only if the buffer was read
    // and held nothing.
    std::string title = "unset", message;
    bool loaded = false;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<QList*>(&f);
        ASSERT_TRUE(list);
        ClearNextAnswers();
        // Asks the list to load its selected record into the tag buffers without opening a card.
        list->LinkLabel("LOADDBR");
        title = GetTagText(5);
        message = LastShownMessage().text;
        loaded = list->IsLoaded();
        Press(*list, Qt::Key_Escape);
    });
    ArchiveLookupHook()(request);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(title, "");
    EXPECT_FALSE(message.empty()) << "the read error is shown";
}

} // namespace
} // namespace kora::lists
