#include "maintenance/CatalogueDump40.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "maintenance/CatalogueDump30.h"
#include "maintenance/JobFrame.h"
#include "maintenance/formats/TagBlock.h"
#include "maintenance/formats/TagBuffers.h"
#include "maintenance/formats/UnitFile.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

constexpr const char* Section = "EXPORT330";

struct CheckpointNeeded {};

std::string SameKey(const std::string& text) {
    return vb::UCase(vb::RTrim(text));
}

class Family {
public:
    Family(CatalogueDump40Source& source, bool isbd, bool display, bool noPosse)
        : m_source(source), m_plan(source.Plan()), m_isbd(isbd), m_display(display),
          m_noPosse(noPosse) {}

    // The blocks of the walked row's family.
    std::string Row(bool deleted) {
        std::string out;
        if (deleted) {
            TagBlock block(TagFileWriter::CatalogueDump);
            block.Line(1000, MakeRecordId(m_source.RowUnk(), m_plan[0].Prefix));
            block.Line(1001, "D");
            return block.Take();
        }
        if (!m_source.PassesFilters(0) || m_source.IsChildOfMainRecord()) return out;
        Visit(0, -1, 0, out);
        return out;
    }

private:
    // The card text: lines joined by ESC "l", an empty text an empty line.
    struct Card {
        std::string text;
        bool any = false;
        void Add(const std::string& line) {
            text += (any ? "\x1bl" : "") + line;
            any = true;
        }
    };

    static std::string Reference(int titleTag, int idTag, int ordinal) {
        return "\x05" + std::to_string(titleTag) + ":" + std::to_string(ordinal) + "," +
               std::to_string(idTag) + ":" + std::to_string(ordinal) + "\x05";
    }

    static std::string HeadingReference(int triple) {
        const std::string n = std::to_string(triple);
        return "\x07"
               "1500:" +
               n + ",1501:" + n + ",1502:" + n + "\x07";
    }

    // Writes the related record's heading triple; whether the card gets a
    // heading reference to it (a 501 or 502 value).
    bool Triple(TagBlock& block, int entry, int& triples) {
        if (!m_source.HasFieldTag(entry, "500")) return false;
        const std::string h501 = m_source.FieldByTag(entry, "501");
        const std::string h502 = m_source.FieldByTag(entry, "502");
        block.Line(1500, m_source.FieldByTag(entry, "500"));
        block.Line(1501, h501);
        block.Line(1502, h502);
        ++triples;
        return !h501.empty() || !h502.empty();
    }

    void Refer(Card& card, const std::string& reference, bool heading, int triples) {
        if (!m_isbd) return;
        card.Add(reference);
        if (heading) card.Add(HeadingReference(triples));
    }

    // Tags 6 and 12 of the composition stand once for all their fields.
    bool ComposedOnce(int fieldTag, bool& done6, bool& done12, std::string& value) {
        bool is6 = fieldTag == 6 || fieldTag == 106;
        bool is12 = fieldTag >= 131 && fieldTag <= 137;
        if (!is6 && !is12) return true;
        if (m_isbd) return true;
        bool& done = is6 ? done6 : done12;
        if (done) return false;
        done = true;
        value = GetTagText(is6 ? 6 : 12);
        return true;
    }

    void Visit(int e, int parent, int depth, std::string& out) {
        const Dump40PlanEntry& entry = m_plan[static_cast<std::size_t>(e)];
        TagBlock block(TagFileWriter::CatalogueDump);
        std::vector<Dump40Value> values = m_source.LoadValues(e, m_display);
        block.Line(1000, MakeRecordId(m_source.Unk(e), entry.Prefix));
        block.Line(1001, "C");
        if (!m_source.Compose(e, m_isbd || m_display)) throw CheckpointNeeded{};
        bool done6 = false;
        bool done12 = false;
        std::string headingSeen;
        for (Dump40Value& v : values) {
            const int fieldTag = static_cast<int>(vb::Val(v.Field->FieldTag));
            const int tag40 = static_cast<int>(vb::Val(v.Field->Export330Tag));
            std::string value = v.Value;
            if (fieldTag == 105) continue;
            if (fieldTag == 5) SetTag("5", value);
            if ((fieldTag == 500 || fieldTag == 501) && m_isbd) headingSeen += value;
            if (!ComposedOnce(fieldTag, done6, done12, value)) continue;
            block.FieldValue(*v.Field, tag40, value);
        }
        Card card;
        if (m_isbd) {
            // The card refers to the record's own heading fields.
            if (!headingSeen.empty()) SetTag("32000", "500:1,501:1,502:1\xfe" + GetTagText(32000));
            card.Add(m_source.LayoutCard(e));
        }
        int triples = 0;
        int holdingsWritten = 0;
        std::string posseLines;
        // The procedure's "no holdings" setting is honoured.
        if (entry.HoldingsEntry > 0 && !m_noPosse && m_source.QueryBelow(entry.HoldingsEntry, e)) {
            const int h = entry.HoldingsEntry;
            for (; !m_source.AtEnd(h); m_source.MoveNext(h)) {
                if (!m_source.PassesFilters(h)) continue;
                std::vector<Dump40Value> holding = m_source.LoadValues(h, m_display);
                block.ResetMarkers();
                block.Line(10000, "*");
                ++holdingsWritten;
                block.SetHoldings(true);
                bool holding12 = false;
                bool unused6 = true;
                std::string holdingHeading;
                for (Dump40Value& v : holding) {
                    std::string value = v.Value;
                    const int legacy = static_cast<int>(vb::Val(v.Field->QTag));
                    const bool untagged = vb::Trim(v.Field->FieldTag) == "0";
                    if (untagged && legacy >= 131 && legacy <= 137 &&
                        !ComposedOnce(131, unused6, holding12, value))
                        continue;
                    if (untagged && (legacy == 500 || legacy == 501) && m_isbd)
                        holdingHeading += value;
                    block.FieldValue(*v.Field, static_cast<int>(vb::Val(v.Field->Export330Tag)),
                                     value);
                }
                block.SetHoldings(false);
                if (m_isbd) {
                    if (!holdingHeading.empty()) {
                        const std::string n = std::to_string(holdingsWritten);
                        SetPosseTag("32000", "2500:" + n + ",2501:" + n + ",2502:" + n + "\xfe" +
                                                 GetPosseTagText(32000));
                    }
                    posseLines += (posseLines.empty() ? "" : "\xff") + m_source.PosseLine(h);
                }
            }
            if (m_isbd && holdingsWritten > 0) {
                const std::string text = m_source.HoldingsText(posseLines);
                if (!text.empty()) {
                    card.Add("");
                    card.Add("Materiale posseduto:");
                    card.Add("");
                    card.Add(text);
                }
            }
        }
        if (depth > 0) {
            block.Line(1003, MakeRecordId(m_source.Unk(parent),
                                          m_plan[static_cast<std::size_t>(parent)].Prefix));
            block.Line(1004, m_source.FieldByTag(parent, "5"));
            bool heading = Triple(block, parent, triples);
            if (m_isbd) {
                card.Add("");
                card.Add("Fa parte di:");
            }
            Refer(card, Reference(1004, 1003, 1), heading, triples);
        }
        int related = 0;
        std::vector<int> withRecords;
        for (int s = entry.FirstSub; s < entry.FirstSub + entry.SubCount; ++s) {
            if (m_plan[static_cast<std::size_t>(s)].Holdings || s == entry.HoldingsEntry) continue;
            if (!m_source.QueryBelow(s, e)) continue;
            withRecords.push_back(s);
            for (; !m_source.AtEnd(s); m_source.MoveNext(s)) {
                if (!m_source.PassesFilters(s)) continue;
                ++related;
                block.Line(1005, MakeRecordId(m_source.Unk(s),
                                              m_plan[static_cast<std::size_t>(s)].Prefix));
                block.Line(1006, m_source.FieldByTag(s, "5"));
                bool heading = Triple(block, s, triples);
                if (m_isbd && related == 1) {
                    card.Add("");
                    card.Add("Contiene:");
                }
                Refer(card, Reference(1006, 1005, related), heading, triples);
            }
            m_source.FirstRecord(s);
        }
        related = 0;
        for (const Dump40Related& r : m_source.Related(e)) {
            ++related;
            block.Line(r.Linked ? 1009 : 1007, MakeRecordId(r.Unk, r.Prefix));
            block.Line(r.Linked ? 1010 : 1008, r.Title);
            bool heading = false;
            if (r.HasHeading) {
                block.Line(1500, r.Heading[0]);
                block.Line(1501, r.Heading[1]);
                block.Line(1502, r.Heading[2]);
                ++triples;
                heading = !r.Heading[1].empty() || !r.Heading[2].empty();
            }
            if (m_isbd && related == 1) {
                card.Add("");
                card.Add(r.Linked ? "Legame di:" : "Vedi anche:");
            }
            Refer(card, r.Linked ? Reference(1010, 1009, related) : Reference(1008, 1007, related),
                  heading, triples);
        }
        if (m_isbd) block.Line(1002, card.text);
        out += block.Take();
        for (int s : withRecords) {
            for (m_source.FirstRecord(s); !m_source.AtEnd(s); m_source.MoveNext(s))
                if (m_source.PassesFilters(s)) Visit(s, e, depth + 1, out);
        }
    }

    CatalogueDump40Source& m_source;
    const std::vector<Dump40PlanEntry>& m_plan;
    bool m_isbd;
    bool m_display;
    bool m_noPosse;
};

} // namespace

void DbScarica330(CatalogueDump40Source& source) {
    JobFrame job(Section, DbIni());
    const std::string procedure = source.ProcedureKey();
    bool resume = false;
    bool display = false;
    bool keepCheckpoint = false;
    bool interrupted = false;
    bool errorSaved = false;
    std::int64_t lastRec = 0;
    std::int64_t done = 0;
    std::int64_t outSize = -1;
    bool skipRun = false;
    if (job.Interrupted()) {
        std::string stored = job.ReadText("PROCID");
        if (!stored.empty() && SameKey(stored) != SameKey(procedure)) {
            if (ShowMessage("L'elaborazione \xe8 stata interrotta ma la procedura selezionata non "
                            "corrisponde\r\n"
                            "Vuoi ripartire dall'inizio?",
                            mb::YesNo | mb::Question) == mb::IdNo) {
                keepCheckpoint = true;
                skipRun = true;
            }
        } else if (JobFrame::AskResume()) {
            lastRec = job.ReadLong("LASTREC");
            done = job.ReadLong("RECSDONE");
            display = job.ReadLong("GETDISPLAY") != 0;
            if (!job.ReadText("OUTSIZE").empty()) outSize = job.ReadLong("OUTSIZE");
            resume = true;
        } else {
            skipRun = true;
        }
    } else {
        display =
            ShowMessage("Conversione campi codice?", mb::YesNo | mb::Question | mb::DefaultButton2,
                        std::string("SCARICO")) == mb::IdYes;
    }
    const bool full = source.Full();
    const bool isbd = source.Isbd();
    const std::string destination = source.ArchiveFile();
    UnitFile target;
    bool started = false;
    if (!skipRun && !destination.empty()) {
        try {
            bool append = false;
            if (FileSizeOf(destination) > 0)
                append = resume || ShowMessage(destination + " gi\xe0 presente: elimino?",
                                               mb::YesNo | mb::Question) == mb::IdNo;
            else
                resume = false;
            if (append)
                target.Resume(destination, resume ? outSize : -1);
            else
                target.Create(destination);
            std::int64_t total = source.RowCount();
            job.Start("Scarico in corso...", total);
            started = true;
            bool rows = true;
            if (resume) {
                rows = source.SeekRowAtLeast(static_cast<std::int32_t>(lastRec));
                if (!rows) keepCheckpoint = true; // beyond the last row: the checkpoint stays
            } else {
                done = 0;
                source.FirstRow();
            }
            Family family(source, isbd, display, source.NoPosse());
            bool finished = rows;
            while (rows && !source.RowsAtEnd()) {
                if (job.Step(done)) {
                    interrupted = true;
                    finished = false;
                    break;
                }
                bool deleted = !full && source.RowDeleted();
                if (full || deleted || source.MainOnRow()) {
                    // The family leaves in one write: a stop or an error
                    // never leaves part of it for the resume to repeat.
                    std::string blocks = family.Row(deleted);
                    if (!blocks.empty()) target.Append(blocks);
                }
                ++done;
                job.Status(std::to_string(done) + "/" + std::to_string(total));
                source.NextRow();
            }
            if (finished) {
                job.Console().SetProgress(100);
                source.PurgeChanges();
            }
        } catch (const CheckpointNeeded&) {
            interrupted = true;
        } catch (...) {
            ErrSaveCurrent(std::string("DbScarica330"));
            errorSaved = true;
            interrupted = started;
        }
        if (interrupted) {
            ErrLockGuard quiet;
            std::int64_t at = 0;
            try {
                at = source.RowsAtEnd() ? 0 : source.RowUnk();
            } catch (...) {
                ErrClear(true);
            }
            job.WriteQuietly("PROCID", procedure);
            job.WriteQuietly("LASTREC", static_cast<long long>(at));
            job.WriteQuietly("RECSDONE", static_cast<long long>(done));
            job.WriteQuietly("FULLMODE", full ? -1 : 0);
            job.WriteQuietly("ISBD", isbd ? -1 : 0);
            job.WriteQuietly("GETDISPLAY", display ? -1 : 0);
            job.WriteQuietly("OUTSIZE", static_cast<long long>(target.Size()));
            job.WriteQuietly("INTERRUPTED", -1);
            job.CheckpointWritten();
        }
    }
    {
        ErrLockGuard quiet;
        if (!keepCheckpoint) job.WriteQuietly("INTERRUPTED", interrupted ? -1 : 0);
        target.Close();
        job.Finish();
    }
    if (errorSaved) ErrRaise();
    ShowMessage("Elaborazione conclusa", mb::Information);
}

} // namespace kora
