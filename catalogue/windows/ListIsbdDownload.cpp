// "Scarico &Isbd" of the table and linked-record lists: every listed record,
// or the selected ones, written into an ISBD text file by the record card
// window, loaded for the purpose and never shown, so that the file has the
// card window's own layout.
#include "catalogue/lists/QueryTemplate.h"
#include "catalogue/windows/EditorParts.h"
#include "catalogue/windows/Notizia.h"
#include "catalogue/windows/TList.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/ErrorNumbers.h"
#include "common/FileAccess.h"
#include "common/FileNumberHolder.h"
#include "common/WorkProgress.h"
#include "data/access/DbObj.h"
#include "data/definition/LinkedTbl.h"
#include "platform/vb/Strings.h"
#include "printing/CardLayout.h"
#include "printing/HoldingsLines.h"
#include "printing/IsbdComposition.h"
#include "printing/RecordLayerPrinting.h"

#include <memory>
#include <string>
#include <vector>

namespace kora::lists {

namespace {

// A stop that the routine has already shown or that the operator asked.
struct DownloadEnded {};

// Pairs the name of an opened set of linked records with the link definition it came from. The
// pointer is borrowed from the link collection, held only inside the try block of MnuIsbd_Click,
// so the closing after that block reads the set name alone.
struct LinkSet {
    std::string set;
    const LinkedTbl* link;
};

} // namespace

// The questions come first, then the file, the composition and the hidden card, then one pass over
// the records. Each linked record is composed to text and handed to the card, the listed record is
// composed last, and the card writes the whole to the file. What must be released is declared
// before the try block, so the tail of the method can close it after a normal end, a stop or an
// error.
void TList::MnuIsbd_Click() {
    if (!MnuIsbd.Visible() || m_mode == 4 || !m_db || MySet.empty()) return;
    DbObj& db = *m_db;
    FileNumberHolder file;
    std::vector<LinkSet> linkSets;
    std::shared_ptr<Notizia> card;
    std::unique_ptr<RecordLayerPrinting> printing;
    // Stays true for the rest of the run once one record has opened a holdings set, which turns
    // off the fallback to the record's own fields for those that follow.
    bool holdingsOpened = false;
    // Tells the tail whether the wait was reached, so that EndWait and WorkClose are not called
    // for a run that failed at opening the file.
    bool started = false;
    auto closeLinkSets = [&] {
        // Each close ignores its own error, so one failure leaves no later set open. Clearing the
        // list lets the same step run before every record and again at the end.
        for (LinkSet& l : linkSets)
            IgnoreErrors([&] { db.CloseRecordset(l.set); });
        linkSets.clear();
    };
    // The holdings text of the record on which set stands (step of each
    // record and of each contained record).
    auto holdingsText = [&](const std::string& set, bool books) {
        std::string holdingsSet;
        std::string lines;
        try {
            lines = editor::HoldingsLines(db, MyID, set, false, holdingsSet);
        } catch (...) {
            // The set name is filled by reference, so a set opened before the failure can still be
            // closed here.
            if (!holdingsSet.empty()) IgnoreErrors([&] { db.CloseRecordset(holdingsSet); });
            throw;
        }
        if (!holdingsSet.empty()) {
            holdingsOpened = true;
            db.CloseRecordset(holdingsSet);
        }
        // Acquisitions and books carry their one copy in their own fields.
        if (lines.empty() && !holdingsOpened && books) {
            if (auto mask = db.MFIELDS(set)) {
                if (LoadTagsByQPTag(*mask, true)) throw DownloadEnded{};
                lines = PosseLine();
            }
        }
        if (!lines.empty()) FormatPosseText(lines);
        return lines;
    };
    try {
        const bool books =
            db.TbGeneral(MySet, "ACQUISTI").Flag || db.TbGeneral(MySet, "LIBRI").Flag;
        std::string path;
        bool append = false;
        if (!ChooseIsbdFile(path, append)) return;
        bool withAbstract = false;
        bool withLinks = false;
        // For acquisitions and books neither question is put, and both answers stay no.
        if (!books) {
            withAbstract =
                ShowMessage("Scarico con Abstract?", mb::YesNo | mb::Question) == mb::IdYes;
            withLinks = ShowMessage("Scarico legami?", mb::YesNo | mb::Question) == mb::IdYes;
        }
        const bool withHoldings =
            ShowMessage("Scarico con posseduto?", mb::YesNo | mb::Question) == mb::IdYes;
        std::int16_t length = 0;
        // Truncation happens at the opening, so a run stopped later leaves a file with the records
        // written up to then.
        const int flags = fileflag::Write | fileflag::MayCreate | fileflag::Text |
                          (append ? fileflag::Append : fileflag::Truncate);
        if (File_Open(path, flags, fileshare::Default, length, file.Number()) != 0)
            vb::Raise(75, "MnuIsbd", "Impossibile scrivere il file " + path);
        // The composition reads this database's definition meanwhile.
        printing = std::make_unique<RecordLayerPrinting>(db);
        card = std::make_shared<Notizia>();
        card->SetMode(m_mode);
        card->ChildReset();
        started = true;
        BeginWait();
        WorkShow(std::string("Attendere..."));
        std::shared_ptr<MaskCollection> mask = db.MFIELDS(MySet);
        if (!mask) throw DownloadEnded{};
        const bool selection = db.SelElements(MySet) > 0;
        const std::int32_t total = selection ? db.SelElements(MySet) : db.RecordCount(MySet);
        std::shared_ptr<LinkCollection> links = withLinks ? db.LTABLES(MySet) : nullptr;
        // MoveFirst and MoveNext tell whether the set stayed, not its end.
        auto atEnd = [&](const std::string& set, std::int32_t done, std::int32_t count) {
            // With three records the tests after the moves are 1 >= 3, 2 >= 3 and 3 >= 3; the last
            // ends the loop without asking TbEOF. An empty set ends at 0 >= 0 before the first
            // step.
            return done >= count || db.TbEOF(set);
        };
        bool end = false;
        if (selection) {
            end = db.SelStart(MySet);
        } else {
            db.MoveFirst(MySet);
            end = atEnd(MySet, 0, total);
        }
        for (std::int32_t n = 1; !end; ++n) {
            WorkStatus(vb::Variant(std::to_string(n) + "/" + std::to_string(total)));
            if (WorkStopped()) throw DownloadEnded{};
            // A record without a bookmark is passed over in a full run, yet n still counts it, so
            // the end test stays in step with the moves.
            const bool skipped = !selection && db.BookMark(MySet).IsNull();
            if (!skipped) {
                card->ChildReset();
                if (links) {
                    WorkCaption("Lettura figli...");
                    // The sets of the previous record go first, since the links are expanded again
                    // for the record on which MySet now stands.
                    closeLinkSets();
                    long linkedTotal = 0;
                    for (int i = 1; i <= links->Count(); ++i) {
                        const LinkedTbl* link = links->Item(vb::Variant(i)).get();
                        if (!link->IsChild && !link->Linked && !link->Links) continue;
                        const std::string sql = SetQuery(db, MySet, link->SQL, ShowAll);
                        if (sql.empty()) break;
                        // A link to a query of the program names no table to list.
                        if (!link->TableName.empty() && link->TableName.front() == '$') continue;
                        linkSets.push_back(
                            {db.OpenRecordset(MyID, sql, 4, {}, true, link->TableName), link});
                        // The sets are opened before the first is read, so that the total is
                        // known: with sets of 4 and 3 records, the first of the second set shows
                        // as 5/7.
                        linkedTotal += db.RecordCount(linkSets.back().set);
                    }
                    long i = 0;
                    for (const LinkSet& l : linkSets) {
                        auto linkMask = db.MFIELDS(l.set);
                        if (!linkMask || db.TbEmpty(l.set)) continue;
                        const std::int32_t count = db.RecordCount(l.set);
                        db.MoveFirst(l.set);
                        for (std::int32_t k = 0; !atEnd(l.set, k, count); ++k, db.MoveNext(l.set)) {
                            WorkCaption("Preparazione figli: " + std::to_string(++i) + "/" +
                                        std::to_string(linkedTotal));
                            if (WorkStopped()) throw DownloadEnded{};
                            db.LoadRecord(l.set, *linkMask, 0);
                            std::string text;
                            if (BuildIsbd(*linkMask, nullptr, true) != 0 ||
                                LayoutCard(nullptr, &text, true) != 0)
                                throw DownloadEnded{};
                            if (l.link->Links) {
                                card->LinksBuf(text);
                            } else if (l.link->Linked) {
                                card->LinkedBuf(text);
                            } else {
                                card->ChildBuf(text);
                                // A child gets an entry here even when holdings are off, an empty
                                // one, so that this call stays paired with ChildBuf.
                                card->ChildPBuf(withHoldings ? holdingsText(l.set, false)
                                                             : std::string());
                            }
                        }
                    }
                }
                WorkCaption("Scrittura...");
                // The listed record is loaded and composed after its linked ones, because
                // BuildIsbd leaves its result for the step that follows, LayoutCard above and
                // RecordDisplay here. Another record composed in between would take its place.
                db.LoadRecord(MySet, *mask, 0);
                // Assigned for each record written, so no holdings text carries over from the one
                // before.
                card->PosseBuf = withHoldings ? holdingsText(MySet, books) : std::string();
                if (BuildIsbd(*mask, nullptr, true) != 0) throw DownloadEnded{};
                if (card->RecordDisplay(file, withAbstract) != 0) throw DownloadEnded{};
                if (!FilePrintLine(file, std::string(50, '-')))
                    vb::Raise(75, "MnuIsbd", "Impossibile scrivere il file " + path);
            }
            if (selection) {
                end = db.SelNext(MySet);
            } else {
                db.MoveNext(MySet);
                end = atEnd(MySet, n, total);
            }
        }
    } catch (const DownloadEnded&) {
    } catch (...) {

        ErrSaveCurrent("MnuIsbd");
        ShowError(true);
    }
    if (started) EndWait();
    closeLinkSets();
    card.reset();
    printing.reset();
    file.Close();
    // The loop has moved MySet, so it is put back on the list's current row; a failure here must
    // not keep the progress window open.
    IgnoreErrors([&] { MoveToCurrentRow(); });
    if (started) WorkClose();
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

} // namespace kora::lists
