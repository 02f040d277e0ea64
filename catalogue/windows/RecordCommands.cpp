// The commands on the shown record as a whole: its ISBD card with the
// holdings, its print through the option's template, and the information menu.
#include "catalogue/windows/EditorParts.h"

#include "catalogue/lists/QueryTemplate.h"
#include "catalogue/windows/IsbdCard.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/TList.h"
#include "common/BusyArchive.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/WorkProgress.h"
#include "common/windows/ChildWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/LinkedTbl.h"
#include "data/definition/TagMaps.h"
#include "platform/dao/Database.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "printing/CardLayout.h"
#include "printing/HoldingsLines.h"
#include "printing/IsbdComposition.h"
#include "printing/RecordLayerPrinting.h"
#include "printing/TemplatePrinting.h"

#include <filesystem>

namespace kora::editor {

// Carries out the commands on the shown record: its ISBD card, its print, its list window and its
// order menu. For the card, CmdIsbd_Click brings pending edits into the mask, lets LinkedCards
// gather the linked records if the user agrees, collects the holdings and lays out the record's
// own card; the texts then go to the installed hook or to a modal card view. Card and holdings
// text pass through shared tag buffers, so each record's text must be taken out before the next
// record is loaded. cmdList_Click, SendSetOrder and SyncOrderMenu keep this window and its related
// windows on one set and order.
Hook<void(RecGrid&, const RecordCardTexts&)>& RecordCardHook() {
    static Hook<void(RecGrid&, const RecordCardTexts&)> hook;
    return hook;
}

namespace {

std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

// A handler called from code obeys the same state as a click on the button. EventLock also refuses
// a second command while one is opening a window.
bool CanFire(const forms::CommandButton& b) {
    return b.Visible() && b.Enabled() && b.Tag() == "-1" && !EventLock;
}

// The card text of the record in the tag buffer; false after a failure.
bool CardText(MaskCollection& mask, const std::string& recordId, std::string& text) {
    // BuildIsbd and LayoutCard both answer 0 for success. LayoutCard gets no mask, so it must
    // directly follow the build whose tags it lays out.
    if (BuildIsbd(mask, nullptr, true, recordId) != 0) return false;
    text.clear();
    return LayoutCard(nullptr, &text) == 0;
}

// The display line of the holdings tag buffer. A holdings layout that stops
// before the last tag of the line leaves the missing tags empty rather than
// unreadable.
std::string DisplayLine() {
    constexpr int lastTag = 12;
    // Setting tag 12 is enough to extend a shorter buffer: one that ends at tag 9 gets an empty
    // tag 12, while one with 12 or more is left alone.
    if (PosseTagCount() < lastTag) SetPosseTag(lastTag, {});
    return PosseLine();
}

// Appends the loan holdings line of the holdings record in fields to gest.
// It reloads the holdings tag buffer, so it comes after the display line.
// The loan service splits its holdings text at CR LF: character 255 there
// would run two copies into one line.
void AppendGest(MaskCollection& fields, const std::string& recordId, bool useQPTag,
                std::string& gest) {
    std::string line;
    // A true answer means failure; the raised error ends the whole card display through the
    // handler of the caller.
    if (DoGestBuffer(fields, line, recordId, useQPTag))
        vb::Raise(32000, "CmdIsbd", "Posseduto non leggibile");
    const std::string loan = GestBufferToLines(line);
    if (loan.empty()) return;
    // The separator goes only between texts that exist: copies "A", "" and "B" give A, CR LF, B,
    // with no blank line.
    if (!gest.empty()) gest += "\r\n";
    gest += loan;
}

} // namespace

// A holdings record that cannot be read (already shown) ends the display.
std::string HoldingsLines(DbObj& db, const std::string& formId, const std::string& set,
                          bool showAll, std::string& holdingsSet, std::string* gest,
                          const std::string& recordId) {
    std::string lines;
    const LinkedTbl* posse = FirstHoldingsLink(db.LTABLES(set).get());
    if (!posse) return lines;
    const std::string sql = lists::SetQuery(db, set, posse->SQL, showAll);
    if (sql.empty()) return lines;
    // The caller owns this set and must close it. The name is handed out before any record is
    // read, so the caller can close it even if a later record raises an error.
    holdingsSet = db.OpenRecordset(formId, sql, 4, {}, true, posse->TableName);
    auto mask = db.MFIELDS(holdingsSet);
    if (!mask || db.TbEmpty(holdingsSet)) return lines;
    // MoveFirst and MoveNext tell whether the set stayed, not its end.
    const std::int32_t count = db.RecordCount(holdingsSet);
    db.MoveFirst(holdingsSet);
    // The count bounds the loop as well as the end test: with 3 records the body runs at most 3
    // times, whatever MoveNext answers.
    for (std::int32_t i = 0; i < count && !db.TbEOF(holdingsSet); ++i, db.MoveNext(holdingsSet)) {
        db.LoadRecord(holdingsSet, *mask, 0);
        if (LoadTagsByFieldTag(*mask, true)) vb::Raise(32000, "CmdIsbd", "Posseduto non leggibile");
        // A holdings record with a card of its own carries it as element
        // 32000 of the holdings buffer.
        StringsCollection isbdTags;
        LoadTags(*mask, isbdTags);
        if (isbdTags.Count() > 0) {
            std::string card;
            // The card must be in the buffer before DisplayLine reads it. If the card cannot be
            // built, the holdings line is still made without it.
            if (CardText(*mask, {}, card)) SetPosseTag(32000, card);
        }
        // Character 255 separates the copies, so two records give one string with a single
        // separator; FormatPosseText later receives it whole.
        if (!lines.empty()) lines += '\xFF';
        lines += DisplayLine();
        if (gest) AppendGest(*mask, recordId, false, *gest);
    }
    return lines;
}

void EditorParts::CmdIsbd_Click() {
    RecGrid& w = m_window;
    if (!CanFire(w.CmdIsbd) || !w.Db) return;
    // Declared outside the try block so that the set is closed below after an error too.
    std::string holdingsSet;
    try {
        BeginWait();
        RecordLayerPrinting printing(*w.Db);
        // Typed changes live in the rows until they are composed into the mask, and the card is
        // built from the mask.
        if (w.m_recordChanged) w.m_rows.Compose(*w.m_mask);
        const bool books = SameTextTrimmed(w.SetName, w.Db->LibriName());
        const bool acquisitions = SameTextTrimmed(w.SetName, w.Db->AcquiName());
        RecordCardTexts texts;
        // The question stands last in the chain, so the user is asked only when every other
        // condition holds. The default button is the second one, No.
        const bool withLinks = !DbOptions().LoanOn && w.MnuLink.Visible() && !w.M_Lnk.empty() &&
                               !w.mbAddNewFlag && !books && !acquisitions &&
                               ShowMessage("Vuoi visualizzare anche i legami?",
                                           mb::YesNo | mb::Question | mb::DefaultButton2,
                                           std::string("Visualizzazione Isbd")) == mb::IdYes;
        // A stop or a failure while gathering cancels the whole display, so no card with only part
        // of its links appears.
        if (withLinks && !LinkedCards(texts)) {
            EndWait();
            w.SetText();
            return;
        }
        std::string recordId;
        std::string lines;
        if (w.Mode() != 4 && !w.mbAddNewFlag) {
            const std::string unk = Text(w.Db->FieldValue(w.MySet, "UNK"));
            // The id stays empty for a new record, in mode 4 or when UNK is empty. Otherwise its
            // prefix is KOR for books or the first three characters of the table name, so a table
            // ACQUISTI would give ACQ.
            if (!unk.empty()) recordId = MakeBid(unk, books ? "KOR" : vb::Left(w.SetName, 3));
            const bool hasPosse = FirstHoldingsLink(w.Db->LTABLES(w.MySet).get()) != nullptr;
            // The loan engine runs exactly when the database uses loans.
            std::string* gest = DbOptions().LoanOn ? &texts.Gest : nullptr;
            if (hasPosse) {
                lines =
                    HoldingsLines(*w.Db, w.MyID, w.MySet, w.ShowAll(), holdingsSet, gest, recordId);
            } else if (books || acquisitions) {
                // The record holds its own copy.
                if (!LoadTagsByQPTag(*w.m_mask, true) && PosseTagCount() > 0) {
                    lines = DisplayLine();
                    if (gest) AppendGest(*w.m_mask, recordId, true, *gest);
                }
            }
        }
        std::string holdings = lines;
        if (!holdings.empty()) FormatPosseText(holdings);
        if (CardText(*w.m_mask, recordId, texts.Isbd)) {
            texts.Posse = holdings;
            // The wait state ends before the card opens, because a modal view would otherwise stay
            // under it until closed.
            EndWait();
            if (RecordCardHook().IsInstalled()) {
                RecordCardHook()(w, texts);
            } else {
                IsbdCard view;
                view.SetTexts(texts);
                view.Show(1);
            }
        }
    } catch (...) {
        // The error is saved first, so that the cleanup cannot replace it before ShowError shows
        // it.
        ErrSaveCurrent("CmdIsbd");
        EndWait();
        ShowError(true);
    }
    if (!holdingsSet.empty()) w.Db->CloseRecordset(holdingsSet);
    EndWait();
    w.SetText();
}

// Works in two passes: the first opens every wanted set and adds up the records, the second reads
// them. That way the progress text can show a true total from the first card, such as 1/12.
bool EditorParts::LinkedCards(RecordCardTexts& texts) {
    RecGrid& w = m_window;
    struct Opened {
        std::string set;
        const LinkedTbl* link;
    };
    std::vector<Opened> sets;
    bool done = true;
    try {
        WorkShow(std::string("Extracting..."));
        long total = 0;
        if (auto links = w.Db->LTABLES(w.MySet))
            for (int i = 1; i <= links->Count(); ++i) {
                const LinkedTbl* link = links->Item(vb::Variant(i)).get();
                if (!link->IsChild && !link->Linked && !link->Links) continue;
                const std::string sql = lists::SetQuery(*w.Db, w.MySet, link->SQL, w.ShowAll());
                // An empty query ends the gathering: later links are not opened, but the sets
                // opened so far are still read.
                if (sql.empty()) break;
                std::string table = link->TableName;
                if (!table.empty() && table.front() == '$') continue;
                sets.push_back({w.Db->OpenRecordset(w.MyID, sql, 4, {}, true, table), link});
                total += w.Db->RecordCount(sets.back().set);
            }
        long n = 0;
        for (const Opened& o : sets) {
            auto mask = w.Db->MFIELDS(o.set);
            if (!mask || w.Db->TbEmpty(o.set)) continue;
            // MoveFirst and MoveNext answer true when there is no record to stand on, which ends
            // the loop.
            for (bool end = w.Db->MoveFirst(o.set); !end; end = w.Db->MoveNext(o.set)) {
                WorkStatus(vb::Variant(std::to_string(++n) + "/" + std::to_string(total)));
                if (WorkStopped()) {
                    done = false;
                    break;
                }
                w.Db->LoadRecord(o.set, *mask, 0);
                std::string card;
                if (!CardText(*mask, {}, card)) {
                    done = false;
                    break;
                }
                // Links is tested first, so a link with both Links and IsChild set goes to
                // SeeAlso. Children takes only child links that are not also Linked; whatever
                // remains goes to Linked.
                if (o.link->Links) {
                    texts.SeeAlso.push_back(card);
                } else if (o.link->IsChild && !o.link->Linked) {
                    texts.Children.push_back(card);
                    std::string childSet;
                    std::string posse = HoldingsLines(*w.Db, w.MyID, o.set, false, childSet);
                    if (!childSet.empty()) w.Db->CloseRecordset(childSet);
                    if (!posse.empty()) FormatPosseText(posse);
                    // Pushed even when empty, because ChildrenPosse runs parallel to Children:
                    // entry 2 here belongs to card 2 there.
                    texts.ChildrenPosse.push_back(posse);
                } else {
                    texts.Linked.push_back(card);
                }
            }
            if (!done) break;
        }
    } catch (...) {
        done = false;
        ErrSaveCurrent("CmdIsbd");
        ShowError(true);
    }
    WorkClose();
    // Reached after a stop, a failed card or an exception as well, so each set in the list is
    // closed exactly once.
    for (Opened& o : sets)
        w.Db->CloseRecordset(o.set);
    return done;
}

void EditorParts::MnuPrint_Click() {
    RecGrid& w = m_window;
    if (!w.Db) return;
    // The loop repeats only when the user chooses to retry after a busy error. A retry starts from
    // the beginning, reading the template name and composing the changes again.
    for (;;) {
        try {
            std::string name = w.Rules.PrintFile;
            // The option does not name the template itself but a value of the database that holds
            // the file name. When either is empty, nothing is printed and no message appears.
            if (!name.empty()) name = vb::Trim(Text(w.Db->GetValue(name)));
            // "card.txt" passes, while "sub/card.txt", "C:card.txt" and "a..b" are refused. The
            // error is raised inside the try block, so it is shown like any other print error.
            if (name.empty()) return;
            // A template is a file of the database's folder, never a path.
            if (name.find_first_of("/\\:") != std::string::npos ||
                name.find("..") != std::string::npos)
                vb::Raise(32000, "MnuPrint", "Nome del modello di stampa non valido: " + name);
            std::filesystem::path folder;
            if (w.Db->WorkDb())
                folder = std::filesystem::path(w.Db->WorkDb()->Name()).parent_path();
            ShowWaitMessage(std::string("Stampa in corso"));
            RecordLayerPrinting printing(*w.Db);
            if (w.m_recordChanged) w.m_rows.Compose(*w.m_mask);
            PrintStp(*w.m_mask, (folder / name).string(), w.Rules.PrinterName);
            ShowWaitMessage();
            return;
        } catch (...) {
            ErrSaveCurrent("MnuPrint");
            ShowWaitMessage();
            int number = vb::Err().Number();
            if (AskRetryBusy(number)) continue;
            ShowError(true);
            return;
        }
    }
}

void EditorParts::MnuActiveDb_Click() {
    RecGrid& w = m_window;
    std::string name;
    if (w.Db && w.Db->WorkDb()) name = w.Db->WorkDb()->Name();
    ShowMessage(name.empty() ? std::string("Nessun database attivo") : name, mb::Information);
    w.SetText();
}

void RecGrid::cmdList_Click() {
    if (!CanFire(cmdList)) return;
    // These three states are set before any window opens and are taken back at the end only if no
    // list was shown.
    m_noResize = true;
    BeginWait();
    EventLock = true;
    bool shown = false;
    try {
        // A list that is still loaded is shown again rather than made anew, so it keeps its place
        // and state.
        if (LinkedForm && LinkedForm->IsLoaded()) {
            FormRef ref = LinkedForm;
            shown = ShowChild(ref, 0) == 0;
        } else if (auto* father = dynamic_cast<lists::TList*>(m_father);
                   father && father->LinkedForm && father->IsLoaded()) {
            // A record window opened by its father's list goes back there;
            // the father outlives this window, the reference must not own it.
            FormRef ref(father, [](forms::Form*) {});
            shown = ShowChild(ref, 0) == 0;
        } else {
            auto list = std::make_shared<lists::TList>(Db);
            list->MySet = MySet;
            list->SetName = SetName;
            list->Origine = Origine;
            list->tipo = tipo;
            list->Indice = Indice;
            list->MyCaption = MyCaption;
            list->SetMode(m_mode);
            list->SetTag(Tag());
            list->SetFatherForm(this);
            // Kept before the list is shown, so the window already knows its list while that one
            // loads; a failed show drops it again.
            LinkedForm = list;
            FormRef ref = list;
            shown = ShowChild(ref, 1) == 0;
            if (!shown) LinkedForm.reset();
        }
    } catch (...) {
        ErrSaveCurrent("cmdList");
    }
    if (shown) return;
    // Also reached when ShowChild answers nonzero without throwing, so a failed opening is
    // reported either way.
    ShowError(true);
    m_noResize = false;
    EndWait();
    EventLock = false;
    SetText();
}

void RecGrid::SendSetOrder() {
    // Answers the form only if it is loaded, is a list or record window, and stands on this
    // window's set; a null form is accepted and gives null.
    auto sameSet = [this](forms::Form* form) -> ChildWindow* {
        if (!form || !form->IsLoaded()) return nullptr;
        if (auto* l = dynamic_cast<lists::TList*>(form); l && SameTextTrimmed(l->MySet, MySet))
            return l;
        if (auto* g = dynamic_cast<RecGrid*>(form); g && SameTextTrimmed(g->MySet, MySet)) return g;
        return nullptr;
    };
    // A window with a father tells only the father, and only if it shares the set. The list and
    // child of this window are told just when there is no father.
    if (m_father) {
        if (ChildWindow* w = sameSet(m_father)) w->LinkLabel("SETORDER");
        return;
    }
    if (ChildWindow* w = sameSet(LinkedForm.get())) w->LinkLabel("SETORDER");
    if (ChildWindow* w = sameSet(ChildForm.get())) w->LinkLabel("SETORDER");
}

void RecGrid::SyncOrderMenu() {
    try {
        std::string order = BareFieldName(Db->Order(MySet));
        const dao::TableDefPtr tdf = Db->TableDef(MySet);
        bool matched = false;
        if (M_Order.Visible()) {
            if (tdf) {
                // The set may report its order as fields, while the menu items are tagged with
                // index names. If no index matches, the order text is compared as it stands.
                const std::string index = IndexByFields(tdf, order);
                if (!index.empty()) order = index;
            }
            for (std::size_t i = 0; i < O_Order.size(); ++i) {
                if (!SameTextTrimmed(O_Order[i]->Tag(), order)) continue;
                matched = true;
                if (!O_Order[i]->Checked()) {
                    // Events are held back so that the click handler only moves the tick. The
                    // earlier value is put back rather than false, so a caller that already held
                    // events back keeps them so.
                    const bool was = m_noEvents;
                    m_noEvents = true;
                    O_Order_Click(static_cast<int>(i));
                    m_noEvents = was;
                }
                break;
            }
        }
        // A hidden menu or an order without an item leaves no tick, rather than the tick of the
        // former order.
        if (!matched)
            for (auto& item : O_Order)
                item->SetChecked(false);
        // The order is remembered even if no menu item matched it; the window's index follows only
        // for tipo 1.
        m_order = order;
        if (tipo == 1) Indice = order;
    } catch (...) {
        // A failure is cleared without a message, and the remembered order then stays as it was.
        ErrClear(true);
    }
}

} // namespace kora::editor
