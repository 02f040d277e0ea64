// Copydata: the rows of a table or query of one database copied into a table
// of another, field by field; the guide's older layout (shelf mark in the
// word fields PARTE1..PARTE6) is converted on the way.

#include "catalogue/editor/SegnaGuide.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/RecordsetHolder.h"
#include "common/StringUtilities.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <vector>

namespace kora {

namespace {

constexpr int YesNoQuestion = 4 + 32;
constexpr int AnswerNo = 7;
constexpr int InformationIcon = 64;
constexpr int ErrDuplicate = 3022;

// Decides what a missing value becomes in Converted: 0 for these target types, an empty string for
// the rest. Only the pairs of a Yes/No field with a text field are settled before this list is
// asked.
bool IsNumeric(int type) {
    return type == dao::dbByte || type == dao::dbInteger || type == dao::dbLong ||
           type == dao::dbCurrency || type == dao::dbSingle || type == dao::dbDouble;
}

std::string AfterLastDot(const std::string& text) {
    const std::size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(dot + 1);
}

std::string TextOf(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

// A field the target lacks is passed over without an error, so ConvertOldRow can offer its fixed
// set of names to any table. Text longer than the field is cut to its size first; a reported size
// of 0 means no cut.
void Put(const dao::RecordsetPtr& rs, const char* field, const vb::Variant& value) {
    dao::FieldPtr f = rs->Fields().Find(field);
    if (!f) return;
    vb::Variant v = value;
    if (f->Type() == dao::dbText && v.IsString() && f->Size() > 0 &&
        static_cast<int>(v.ToString().size()) > f->Size())
        v = vb::Variant(v.ToString().substr(0, static_cast<std::size_t>(f->Size())));
    SetFieldValue(f, v);
}

// One source value as the target field takes it.
vb::Variant Converted(const dao::FieldPtr& from, const dao::FieldPtr& to) {
    const vb::Variant v = from->Value();
    if (from->Type() == dao::dbBoolean && to->Type() == dao::dbText)
        return vb::Variant(std::string(!v.IsNull() && vb::CBool(v) ? "S" : "N"));
    if (from->Type() == dao::dbText && to->Type() == dao::dbBoolean)
        return vb::Variant(SameTextTrimmed(TextOf(v), "S"));
    // The two Yes/No cases must come before this test because they give Null a meaning of their
    // own: a Null Boolean becomes "N", and Null text becomes false.
    if (v.IsNull() || v.IsEmpty())
        return IsNumeric(to->Type()) ? vb::Variant(0) : vb::Variant(std::string());
    if (to->Type() == dao::dbText && v.IsString() && to->Size() > 0 &&
        static_cast<int>(v.ToString().size()) > to->Size())
        return vb::Variant(v.ToString().substr(0, static_cast<std::size_t>(to->Size())));
    return v;
}

// The converted shelf mark of an older guide row, written with its key,
// values and start flag; the shelf mark itself for the error question.
void ConvertOldRow(const dao::RecordsetPtr& src, const dao::RecordsetPtr& dst, std::string& mark) {
    std::string joined;
    // Each word of each part becomes one segment, and absent parts or doubled blanks add none:
    // PARTE1 "A B" and PARTE2 "12" give "A.B.12".
    for (int i = 1; i <= 6; ++i) {
        dao::FieldPtr part = src->Fields().Find("PARTE" + std::to_string(i));
        if (!part) continue;
        for (const std::string& word : vb::Split(vb::Trim(TextOf(part->Value())), " ")) {
            if (word.empty()) continue;
            if (!joined.empty()) joined += ".";
            joined += word;
        }
    }
    mark = joined;
    // The mark is rewritten through the reference, and since it is the caller's string, the error
    // question can name the row even when a later step here fails.
    NormalizeSegna(mark);
    const std::string lastSegment = AfterLastDot(mark);
    std::string oldFirst = vb::Trim(TextOf(RsFieldValue(src, "FIRST")));
    std::string oldLast = vb::Trim(TextOf(RsFieldValue(src, "LAST")));
    const std::string first = AfterLastDot(NormalizeSegna(oldFirst));
    const std::string last = AfterLastDot(NormalizeSegna(oldLast));
    Put(dst, "DISPROW", vb::Variant(mark));
    Put(dst, "KEYROW", vb::Variant(SegnaKey(mark)));
    Put(dst, "FIRST", vb::Variant(first));
    Put(dst, "LAST", vb::Variant(last));
    // The row's place in its range follows from its last segment. With FIRST "A.10" and LAST
    // "A.20", mark "A.10" is the start row and "A.20" an end row, whose ISBEGIN is not written. A
    // mark such as "A.15" matches neither and raises an error, which Copydata turns into its
    // question for that row.
    if (SameTextTrimmed(lastSegment, first))
        Put(dst, "ISBEGIN", vb::Variant(true));
    else if (!SameTextTrimmed(lastSegment, last))
        vb::Raise(ErrGeneral, "Copydata", "Impossibile caricare " + mark);
}

// ConvertOldRow has already filled these fields, so the plain copy must leave them alone or it
// would put the old layout's values back over the converted ones.
bool IsConvertedField(const std::string& name) {
    for (const char* f : {"KEYROW", "ISBEGIN", "DISPROW", "FIRST", "LAST"})
        if (vb::SameText(name, f)) return true;
    return false;
}

} // namespace

bool Copydata(const dao::DatabasePtr& source, const dao::DatabasePtr& target,
              const std::string& sourceName, const std::string& targetTable) {
    try {
        RecordsetHolder src(source->OpenRecordset(sourceName, dao::dbOpenDynaset, dao::dbReadOnly));
        RecordsetHolder dst(target->OpenRecordset(targetTable, dao::dbOpenDynaset));
        // The pairs are matched by name once, before the loop. A DAO field object follows its
        // recordset's current row, so the same pairs serve every row. Source fields without a
        // namesake in the target are left out.
        std::vector<std::pair<dao::FieldPtr, dao::FieldPtr>> fields;
        for (const dao::FieldPtr& from : src.Get()->Fields())
            if (dao::FieldPtr to = dst.Get()->Fields().Find(from->Name()))
                fields.emplace_back(from, to);
        // Both conditions are needed: a Q_SEGNAT without PARTE1 is already in the newer layout and
        // is copied as it stands.
        const bool convert =
            vb::SameText(vb::Trim(sourceName), "Q_SEGNAT") && src.Get()->Fields().Find("PARTE1");
        while (!RsIsEmpty(src.Get()) && !src.Get()->Eof()) {
            std::string mark;
            try {
                dst.Get()->AddNew();
                if (convert) ConvertOldRow(src.Get(), dst.Get(), mark);
                for (const auto& [from, to] : fields) {
                    if (convert && IsConvertedField(to->Name())) continue;
                    // Autonumber fields are skipped along with read-only ones, so a copied row
                    // gets a new number in the target.
                    if ((to->Attributes() & dao::dbUpdatableField) == 0 ||
                        (to->Attributes() & dao::dbAutoIncrField) != 0)
                        continue;
                    SetFieldValue(to, Converted(from, to));
                }
                dst.Get()->Update();
            } catch (...) {
                vb::Err().CaptureCurrent();
                const vb::ErrObject& err = vb::Err();
                // A row that failed after AddNew is still pending in the copy buffer and has to be
                // dropped before the next AddNew. The EditMode test covers a failure that left no
                // edit open.
                IgnoreErrors([&] {
                    if (dst.Get()->EditMode() != dao::dbEditNone) dst.Get()->CancelUpdate();
                });
                std::string question = err.Number() == ErrDuplicate
                                           ? "Record duplicato: " + err.Description()
                                           : err.Description();
                if (convert) question += "\r\n" + mark;
                question += "\r\nVuoi passare al prossimo?";
                const int answer = ShowMessage(question, YesNoQuestion);
                vb::Err().Clear();
                ErrClear(true);
                // Only No ends the copy. Rows already written stay, as Copydata opens no
                // transaction of its own, and any other answer goes on with the next row.
                if (answer == AnswerNo) return true;
            }
            src.Get()->MoveNext();
        }
        if (convert) ShowMessage("Eseguire Verifica segnature Fase 1", InformationIcon);
    } catch (...) {
        ErrSaveCurrent("Copydata");
        ErrRaise();
    }
    vb::Err().Clear();
    ErrClear(true);
    return false;
}

} // namespace kora
