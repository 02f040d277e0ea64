// Table rebuilds through a temporary database, and copies of structures,
// records and definitions.

#include "data/definition/TableChanges.h"

#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/Paths.h"
#include "common/RecordsetHolder.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "data/definition/KeyedCollections.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <vector>

namespace kora {

namespace {

// The loan engine's flag letters of a movement: "N", then A (1) .. H (128), W (256).
std::string MovementFlagLetters(std::int32_t flags) {
    // The position of a letter is its bit number, so the order of this text must not change. Flags
    // 5 (1 + 4) give "NAC", 256 gives "NW", 0 gives "N" alone, and bits above 256 are ignored.
    static const char letters[] = "ABCDEFGHW";
    std::string text = "N";
    for (int bit = 0; bit < 9; ++bit)
        if (flags & (1 << bit)) text += letters[bit];
    return text;
}

// Runs one step whose failure may be ignored. Clearing the error state matters as much as the
// catch: otherwise a later look at vb::Err would find an error that nobody raised on purpose. Do
// not wrap a step whose result the caller depends on.
template <class F> void Quietly(F&& f) {
    try {
        f();
    } catch (...) {
        vb::Err().Clear();
    }
}

// One field's value into the target field of the same name.
void CopyValue(const dao::FieldPtr& from, const dao::FieldPtr& to) {
    // The pair of types picks the conversion, so a column can change between yes/no and text
    // during a rebuild and keep its meaning. A Null in the yes/no column is written as no.
    if (from->Type() == dao::dbBoolean && to->Type() == dao::dbText) {
        vb::Variant v = from->Value();
        SetFieldValue(to, vb::Variant(YesNo(!v.IsNull() && v.ToBool())));
    } else if (from->Type() == dao::dbText && to->Type() == dao::dbBoolean) {
        // The way back: whatever IsYes does not accept becomes false.
        to->SetValue(vb::Variant(IsYes(FieldValueOf(from).ToString())));
    } else if (from->Type() == dao::dbLong && to->Type() == dao::dbText &&
               SameTextTrimmed(from->Name(), "M_FLAGS")) {
        // Only the column M_FLAGS is turned into letters; other Long columns that become text take
        // the general path below. Null counts as 0 and gives "N".
        vb::Variant v = from->Value();
        SetFieldValue(to, vb::Variant(MovementFlagLetters(
                              v.IsNull() ? 0 : static_cast<std::int32_t>(v.ToLong()))));
    } else {
        // The target's size is handed on only for text; 0 is passed for the other types.
        SetFieldValue(to, FieldValueOf(from, to->Type() == dao::dbText ? to->Size() : 0));
    }
}

std::vector<std::string> SharedFields(const dao::RecordsetPtr& source,
                                      const dao::RecordsetPtr& target) {
    // Fields are paired by name, not by position. A source column that the target lacks is left
    // out without an error, and a target column that the source lacks is not written at all, which
    // is how rebuilds drop and add columns.
    std::vector<std::string> names;
    for (const dao::FieldPtr& f : source->Fields())
        if (!KeyMissing(target->Fields(), f->Name())) names.push_back(f->Name());
    return names;
}

void CopyCurrent(const dao::RecordsetPtr& source, const dao::RecordsetPtr& target,
                 const std::vector<std::string>& names) {
    // The new row is stored only by Update. If a value fails to convert, the exception leaves
    // before that and the row is not added.
    target->AddNew();
    for (const std::string& name : names)
        CopyValue(source->Fields(name), target->Fields(name));
    target->Update();
}

// Call Open first and Close on each way out, as there is no destructor to do it. Close also copes
// with an Open that failed halfway, since the two file names stay empty until they are set.
struct TempDatabase {
    dao::WorkspacePtr ws;
    dao::DatabasePtr db;
    std::string reserved;
    std::string path;

    void Open() {
        // The empty file TempFileName makes stays until the end: it keeps the
        // name, and the database beside it, from any other process.
        reserved = TempFileName(std::nullopt, "mdb");
        if (reserved.empty())
            vb::Raise(ErrGeneral, "Mod_Fields", "Impossibile creare il database temporaneo");
        // A reserved "X.mdb" leads to the database "X-T.mdb" beside it; CreateDatabase needs a
        // name that is not yet taken, so the reserved file itself cannot serve.
        path = PathNoExt(reserved) + "-T.mdb";
        dao::DBEngine& engine = dao::engine();
        ws = engine.CreateWorkspace(std::to_string(UniqueTick()), engine.Workspaces(0)->UserName(),
                                    "");
        db = ws->CreateDatabase(path, dao::dbLangGeneral, dao::dbVersion30);
    }
    // keep: the temporary file holds the only whole copy of the rows.
    void Close(bool keep) {
        // The database is closed before its workspace, and both before the file is deleted,
        // because an open database file cannot be removed. The reserved file goes last, so that
        // the name stays taken until then. With keep set, only the reserved file is deleted.
        Quietly([&] { dao::engine().Idle(1); });
        CloseDb(db);
        CloseWs(ws);
        if (!keep && !path.empty()) KillFile(path);
        if (!reserved.empty()) KillFile(reserved);
    }
};

// Indexes all of whose fields stay.
std::vector<dao::IndexPtr> KeptIndexes(const dao::TableDefPtr& stored,
                                       const dao::TableDefPtr& wanted,
                                       const std::string& renamedFrom) {
    // The copies are created from wanted but not appended to it. They hold the definitions apart
    // from the stored table, which Rebuild deletes before it uses them.
    std::vector<dao::IndexPtr> kept;
    for (const dao::IndexPtr& index : stored->Indexes()) {
        bool keep = true;
        // One missing field is enough to drop the whole index: an index on (A, B) goes when B is
        // removed, and is not narrowed to A.
        for (const dao::FieldPtr& f : index->Fields())
            if (KeyMissing(wanted->Fields(), f->Name())) keep = false;
        if (!renamedFrom.empty() &&
            vb::InStr(vb::UCase(index->FieldsText()), vb::UCase(renamedFrom)) > 0)
            keep = false;
        if (!keep) continue;
        dao::IndexPtr copy = wanted->CreateIndex(index->Name());
        CopyIndexDef(copy, index);
        kept.push_back(copy);
    }
    return kept;
}

std::vector<dao::PropertyPtr> KeptProperties(const dao::TableDefPtr& stored) {
    std::vector<dao::PropertyPtr> kept;
    for (const dao::PropertyPtr& p : stored->Properties()) {
        if (p->IsBuiltIn()) continue;
        vb::Variant v = p->Value();
        // Only user-defined properties with a non-empty text are carried over; numbers, dates and
        // flags are left behind. Null and Empty are ruled out before the value is read as text.
        if (v.IsNull() || v.IsEmpty() || !v.IsString() || v.ToString().empty()) continue;
        kept.push_back(p);
    }
    return kept;
}

// The rebuild shared by Mod_Fields and Mod_Field: wanted holds the fields
// of the new table in order.
void Rebuild(const dao::DatabasePtr& db, const dao::TableDefPtr& wanted,
             const std::string& renamedFrom) {
    // Copies the rows to a temporary database, deletes the table, creates it again from wanted and
    // brings the rows back, followed by indexes and properties. The table must already exist under
    // wanted's name. keepTemp tells the error path whether the temporary file may be deleted.
    TempDatabase temp;
    bool keepTemp = false;
    try {
        temp.Open();
        const std::string name = wanted->Name();
        dao::TableDefPtr stored = db->TableDefs(name);

        // The temporary UNK is a plain Long so that the rows keep their numbers.
        dao::TableDefPtr tempDef = temp.db->CreateTableDef(name);
        for (const dao::FieldPtr& f : wanted->Fields()) {
            // The new field types apply from this first copy on, so conversions happen in
            // CopyValue on the way out and the return trip is between equal types.
            dao::FieldPtr copy = tempDef->CreateField(f->Name(), f->Type(), f->Size());
            CopyFieldDef(copy, f);
            // These three calls must follow CopyFieldDef, which has just copied the opposite
            // settings. Lifting the conditions lets rows with a Null in a required field, or
            // against the rule, into the temporary copy; the new table applies them again.
            Quietly([&] { copy->SetAttributes(f->Attributes() & ~dao::dbAutoIncrField); });
            Quietly([&] { copy->SetRequired(false); });
            Quietly([&] { copy->SetValidationRule(""); });
            tempDef->Fields().Append(copy);
        }
        temp.db->TableDefs().Append(tempDef);
        temp.db->TableDefs().Refresh();

        // Indexes and properties are gathered while the stored table still exists.
        std::vector<dao::IndexPtr> indexes = KeptIndexes(stored, wanted, renamedFrom);
        std::vector<dao::PropertyPtr> properties = KeptProperties(stored);
        std::vector<std::pair<std::string, vb::Variant>> propertyValues;
        std::vector<int> propertyTypes;
        for (const dao::PropertyPtr& p : properties) {
            // Name, value and type are copied out now, because the property objects belong to the
            // table that is deleted below. The two lists run in step: entry i of one goes with
            // entry i of the other.
            propertyValues.emplace_back(p->Name(), p->Value());
            propertyTypes.push_back(p->Type());
        }

        // CopyRecords answers true on failure. Up to here the database itself has not been
        // changed, so the temporary file can simply be thrown away.
        if (CopyRecords(db, temp.db, name, name))
            vb::Raise(ErrGeneral, "Mod_Fields",
                      "Impossibile copiare i record della tabella " + name +
                          vb::Ansi(": la tabella non è stata modificata"));

        db->TableDefs().Delete(name);
        db->TableDefs().Refresh();
        dao::engine().Idle(1);

        // From here the temporary file holds the only whole copy of the rows.
        keepTemp = true;
        // Here the definition is taken over in full, with auto-increment, required and rule as
        // wanted has them.
        dao::TableDefPtr fresh = db->CreateTableDef(name);
        for (const dao::FieldPtr& f : wanted->Fields()) {
            dao::FieldPtr copy = fresh->CreateField(f->Name(), f->Type(), f->Size());
            CopyFieldDef(copy, f);
            fresh->Fields().Append(copy);
        }
        db->TableDefs().Append(fresh);
        db->TableDefs().Refresh();

        if (db->OnServer()) {
            // A server catalogue reaches no file: the rows go back one by one,
            // the server's identity taking the numbers it is given.
            if (CopyRecords(temp.db, db, name, name))
                vb::Raise(ErrGeneral, "Mod_Fields",
                          "Impossibile copiare i record della tabella " + name);
        } else {
            // An append query keeps the numbers of an auto-increment UNK.
            std::string columns;
            // Builds "[UNK], [NAME]" for fields UNK and NAME. The same list serves both sides of
            // the query, so each value lands in the column of its own name whatever the column
            // order.
            for (const dao::FieldPtr& f : wanted->Fields())
                columns += (columns.empty() ? "[" : ", [") + f->Name() + "]";
            // An apostrophe in the path is doubled, as it would otherwise end the SQL literal.
            // dbFailOnError turns a rejected row into an error; without it the query could leave
            // rows out and still seem to succeed.
            db->Execute("INSERT INTO [" + name + "] (" + columns + ") SELECT " + columns +
                            " FROM [" + name + "] IN '" + vb::Replace(temp.path, "'", "''") + "'",
                        dao::dbFailOnError);
        }

        dao::TableDefPtr rebuilt = db->TableDefs(name);
        // Indexes come after the rows, so a unique index meets repeated values here and not during
        // the insert. Such a failure still finds keepTemp set, and the rows remain in the
        // temporary file.
        for (const dao::IndexPtr& index : indexes) {
            dao::IndexPtr copy = rebuilt->CreateIndex(index->Name());
            CopyIndexDef(copy, index);
            rebuilt->Indexes().Append(copy);
        }
        for (std::size_t i = 0; i < propertyValues.size(); ++i) {
            // Appending a property that the new table already has would fail, so it is skipped and
            // its present value stands.
            if (!KeyMissing(rebuilt->Properties(), propertyValues[i].first)) continue;
            rebuilt->Properties().Append(rebuilt->CreateProperty(
                propertyValues[i].first, propertyTypes[i], propertyValues[i].second));
        }
        // Rows, indexes and properties are all back, and only now may the temporary copy go.
        keepTemp = false;
    } catch (...) {
        // The error is captured before any clean-up, because Quietly clears vb::Err when a step
        // fails and the cause would be lost.
        vb::Err().CaptureCurrent();
        vb::Error failure = vb::Err().ToError();
        // The message names the file that was kept, since the user has no other way to learn where
        // the rows are. The original source and description stay in front.
        if (keepTemp) {
            failure = vb::Error(ErrGeneral, failure.Source(),
                                failure.Description() + "\r\nI record della tabella " +
                                    wanted->Name() + " sono conservati in " + temp.path);
        }
        Quietly([&] { db->TableDefs().Refresh(); });
        temp.Close(keepTemp);
        throw failure;
    }
    Quietly([&] { db->TableDefs().Refresh(); });
    temp.Close(false);
}

} // namespace

void Mod_Fields(const dao::DatabasePtr& db, const dao::TableDefPtr& newDef) {
    try {
        // With no renamed field given, only fields missing from newDef decide which indexes are
        // dropped.
        Rebuild(db, newDef, {});
    } catch (...) {
        ErrSaveCurrent("Mod_Fields");
        ErrRaise();
    }
}

void Mod_Field(const dao::DatabasePtr& db, dao::TableDefPtr& tdf, const dao::FieldPtr& newField,
               int position) {
    // Builds a full definition from the stored fields with newField in place of one of them, then
    // has the table rebuilt. A position of 0 or more counts from zero and wins over the name; a
    // negative one looks for the exact name. With fields UNK and NAME, position 1 replaces NAME.
    // If nothing matches, the table is rebuilt with its present fields.
    try {
        const std::string name = tdf->Name();
        dao::TableDefPtr stored = db->TableDefs(name);
        // This definition is not appended to the database; it only tells Rebuild which fields to
        // create and in which order.
        dao::TableDefPtr wanted = dao::TableDef::Create(name);
        std::string renamedFrom;
        int i = 0;
        for (const dao::FieldPtr& f : stored->Fields()) {
            bool replace = position >= 0 ? i == position : f->Name() == newField->Name();
            const dao::FieldPtr& from = replace ? newField : f;
            dao::FieldPtr copy = wanted->CreateField(from->Name(), from->Type(), from->Size());
            CopyFieldDef(copy, from);
            wanted->Fields().Append(copy);
            // A change only in case or outer blanks is no rename, so indexes on the field survive
            // it.
            if (replace && !SameTextTrimmed(from->Name(), f->Name())) renamedFrom = f->Name();
            ++i;
        }
        Rebuild(db, wanted, renamedFrom);
        // The caller's object stood for the deleted table, so it is replaced by the new one. After
        // a failure it is left as it was.
        tdf = db->TableDefs(name);
    } catch (...) {
        ErrSaveCurrent("Mod_Field");
        ErrRaise();
    }
}

// Copies the structure without rows. A table already stored under targetName is deleted first,
// with its contents. Fields take over name, type, size and attributes only; defaults, rules and
// the required setting are not copied, in contrast to CopyFieldDef. The result is always 0, and
// errors reach the caller as exceptions.
std::int16_t CopyTableStruct(const dao::DatabasePtr& source, const dao::DatabasePtr& target,
                             const std::string& sourceName, std::string& targetName,
                             std::int16_t withIndexes) {
    if (target->TableDefs().Find(targetName)) target->TableDefs().Delete(targetName);
    // Changes the caller's string as well: "dbo.USERS" comes back as "USERS", the name under which
    // the table is created.
    if (auto dot = targetName.find('.'); dot != std::string::npos)
        targetName = targetName.substr(dot + 1);
    dao::TableDefPtr from = source->TableDefs(sourceName);
    dao::TableDefPtr def = target->CreateTableDef(targetName);
    for (const dao::FieldPtr& f : from->Fields()) {
        dao::FieldPtr copy = def->CreateField(f->Name(), f->Type(), f->Size());
        copy->SetAttributes(f->Attributes());
        def->Fields().Append(copy);
    }
    std::vector<dao::PropertyPtr> kept;
    for (const dao::PropertyPtr& p : from->Properties()) {
        if (p->IsBuiltIn() || !KeyMissing(def->Properties(), p->Name())) continue;
        kept.push_back(p);
    }
    if (withIndexes) {
        for (const dao::IndexPtr& index : from->Indexes()) {
            dao::IndexPtr copy = def->CreateIndex(index->Name());
            for (const dao::FieldPtr& f : index->Fields())
                copy->Fields().Append(copy->CreateField(f->Name()));
            copy->SetPrimary(index->Primary());
            copy->SetRequired(index->Required());
            copy->SetUnique(index->Unique());
            def->Indexes().Append(copy);
        }
    }
    target->TableDefs().Append(def);
    // DAO accepts user-defined properties only on a table that is already stored, so they are
    // added after the Append and to the object fetched again.
    dao::TableDefPtr stored = target->TableDefs(targetName);
    for (const dao::PropertyPtr& p : kept)
        stored->Properties().Append(stored->CreateProperty(p->Name(), p->Type(), p->Value()));
    return 0;
}

// Appends the source rows to the target and answers true when it failed. There is no transaction,
// so rows copied before a failure stay in the target. The cause is not passed on, which is why
// callers raise an error of their own.
bool CopyRecords(const dao::DatabasePtr& source, const dao::DatabasePtr& target,
                 const std::string& sourceName, const std::string& targetName) {
    bool failed = true;
    RecordsetHolder from;
    RecordsetHolder to;
    try {
        from = source->OpenRecordset(sourceName, dao::dbOpenDynaset, dao::dbReadOnly);
        to = target->OpenRecordset(targetName, dao::dbOpenDynaset);
        std::vector<std::string> names = SharedFields(from, to);
        // MoveFirst raises an error on an empty recordset; an empty table thus copies nothing and
        // counts as success.
        if (!from->Eof()) from->MoveFirst();
        while (!from->Eof()) {
            CopyCurrent(from, to, names);
            SafeDoEvents();
            from->MoveNext();
        }
        failed = false;
    } catch (...) {
        failed = true;
    }
    // Reached on success and on failure alike. The error state is cleared last, so that it also
    // covers the closing.
    from.Close();
    to.Close();
    vb::Err().Clear();
    return failed;
}

// Adds the source's current record to the target, so source must stand on one. It is not moved,
// and a loop over several records has to do that itself.
std::int16_t CopyRec(const dao::RecordsetPtr& source, const dao::RecordsetPtr& target) {
    try {
        CopyCurrent(source, target, SharedFields(source, target));
    } catch (...) {
        ErrSaveCurrent("CopyRec");
        ErrRaise();
    }
    return 0;
}

// Each part is tried separately, so that a refused name or type does not keep the value from being
// copied.
void CopyProperty(const dao::PropertyPtr& target, const dao::PropertyPtr& source) {
    Quietly([&] { target->SetName(source->Name()); });
    Quietly([&] { target->SetType(source->Type()); });
    Quietly([&] { target->SetValue(source->Value()); });
    vb::Err().Clear();
}

// Each setting has its own Quietly because DAO refuses some of them depending on field type and
// state. A refusal is not reported; compare with SameFieldDef where the result matters. Callers
// that want a different setting must apply it afterwards, as Rebuild does.
void CopyFieldDef(const dao::FieldPtr& target, const dao::FieldPtr& source) {
    Quietly([&] { target->SetName(source->Name()); });
    Quietly([&] { target->SetType(source->Type()); });
    Quietly([&] { target->SetSize(source->Size()); });
    Quietly([&] { target->SetOrdinalPosition(source->OrdinalPosition()); });
    Quietly([&] { target->SetRequired(source->Required()); });
    Quietly([&] { target->SetAllowZeroLength(source->AllowZeroLength()); });
    Quietly([&] { target->SetAttributes(source->Attributes()); });
    Quietly([&] { target->SetValidationText(source->ValidationText()); });
    Quietly([&] { target->SetValidationRule(source->ValidationRule()); });
    Quietly([&] { target->SetDefaultValue(source->DefaultValue()); });
    vb::Err().Clear();
}

// Call this before target is appended to a table, because DAO makes these settings read-only from
// then on. Fields are added to those target already has, so it should start empty.
void CopyIndexDef(const dao::IndexPtr& target, const dao::IndexPtr& source) {
    Quietly([&] { target->SetName(source->Name()); });
    Quietly([&] { target->SetPrimary(source->Primary()); });
    Quietly([&] { target->SetRequired(source->Required()); });
    Quietly([&] { target->SetUnique(source->Unique()); });
    Quietly([&] { target->SetClustered(source->Clustered()); });
    for (const dao::FieldPtr& f : source->Fields()) {
        Quietly([&] {
            dao::FieldPtr copy = target->CreateField(f->Name());
            CopyFieldDef(copy, f);
            target->Fields().Append(copy);
        });
    }
    vb::Err().Clear();
}

namespace {

// A property that cannot be read counts as equal.
template <class F> bool Agree(F&& f) {
    // A difference therefore shows only when both sides could be read. The catch also clears
    // vb::Err, so comparing leaves no error behind.
    try {
        return f();
    } catch (...) {
        vb::Err().Clear();
        return true;
    }
}

} // namespace

bool SameFieldDef(const dao::FieldPtr& a, const dao::FieldPtr& b) {
    // Names must match exactly here, including case, while SameIndexDef ignores outer blanks. The
    // ordinal position is not compared, so a field that only moved counts as the same.
    return Agree([&] { return a->Name() == b->Name(); }) &&
           Agree([&] { return a->Type() == b->Type(); }) &&
           Agree([&] { return a->Size() == b->Size(); }) &&
           Agree([&] { return a->Required() == b->Required(); }) &&
           Agree([&] { return a->AllowZeroLength() == b->AllowZeroLength(); }) && Agree([&] {
               // dbUpdatableField tells whether the value can be written, not how the field was
               // defined, so it is masked out on both sides.
               return (a->Attributes() & ~dao::dbUpdatableField) ==
                      (b->Attributes() & ~dao::dbUpdatableField);
           }) &&
           Agree([&] { return a->ValidationText() == b->ValidationText(); }) &&
           Agree([&] { return a->ValidationRule() == b->ValidationRule(); }) &&
           Agree([&] { return a->DefaultValue() == b->DefaultValue(); });
}

bool SameIndexDef(const dao::IndexPtr& a, const dao::IndexPtr& b) {
    if (!Agree([&] { return SameTextTrimmed(a->Name(), b->Name()); })) return false;
    if (!Agree([&] { return a->Primary() == b->Primary(); })) return false;
    if (!Agree([&] { return a->Required() == b->Required(); })) return false;
    if (!Agree([&] { return a->Unique() == b->Unique(); })) return false;
    if (!Agree([&] { return a->Clustered() == b->Clustered(); })) return false;
    // Equal counts are settled first, so that the loop can use one position for both indexes.
    // Order matters: (A, B) is not the same as (B, A).
    if (!Agree([&] { return a->Fields().Count() == b->Fields().Count(); })) return false;
    for (int i = 0; i < a->Fields().Count(); ++i)
        if (!Agree([&] { return SameTextTrimmed(a->Fields(i)->Name(), b->Fields(i)->Name()); }))
            return false;
    return true;
}

// Adds the source table's indexes to an existing table. Only fields and the unique flag are
// copied, so a primary index arrives as an ordinary one. Each index takes effect as it is
// appended, and those already added stay if a later one fails.
std::int16_t CopyIndexes(const dao::DatabasePtr& source, const dao::DatabasePtr& target,
                         const std::string& sourceName, const std::string& targetName) {
    dao::TableDefPtr to = target->TableDefs().Find(targetName);
    if (!to) vb::Raise(ErrGeneral, "CopyIndexes", targetName + " not exists!");
    dao::TableDefPtr from = source->TableDefs(sourceName);
    for (const dao::IndexPtr& index : from->Indexes()) {
        dao::IndexPtr copy = to->CreateIndex(index->Name());
        for (const dao::FieldPtr& f : index->Fields())
            copy->Fields().Append(copy->CreateField(f->Name()));
        copy->SetUnique(index->Unique());
        to->Indexes().Append(copy);
    }
    return 0;
}

} // namespace kora
