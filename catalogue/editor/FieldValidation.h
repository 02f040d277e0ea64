#pragma once
// The checks of what the operator types: one field at a time against its
// format, the mandatory rule, its allowed values and its lookup table, and
// the walk over every row when a record is saved. A value the lookup table
// lacks opens a pick list; the check then waits, keeping its place, until
// the list answers and the window resumes it.

#include "catalogue/editor/GridRows.h"
#include "data/definition/MaskField.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kora::editor {

// One open lookup table, positioned on its current candidate.
class LookupTable {
public:
    virtual ~LookupTable() = default;
    // The fields of the seek index, in order, with their lengths.
    virtual std::vector<std::pair<std::string, int>> KeyFields() = 0;
    // Positions on the first record whose key equals key; false when none.
    virtual bool SeekEqual(const std::vector<std::string>& key) = 0;
    // The next record with the same key; false at the end.
    virtual bool NextEqual(const std::vector<std::string>& key) = 0;
    // Positions on the first record not below key (for the pick list).
    virtual void SeekAtLeast(const std::vector<std::string>& key) = 0;
    // A field (or comma list) of the current record.
    virtual std::string Value(const std::string& field) = 0;
    // The lookup mask's field of that name, null when none.
    virtual MaskField* Field(const std::string& name) = 0;
    // Stores a new record of the given values (the others at their defaults).
    virtual void Add(const std::map<std::string, std::string>& values) = 0;
};

// What the check asks of the pick list when it opens.
struct PickRequest {
    std::string Table, Index, TableField;
    std::string InsertValue, OtherField, OtherValue;
    int KeyDown = 0;
};

// What the checks need of the record window.
class ValidationHost {
public:
    virtual ~ValidationHost() = default;
    virtual MaskCollection& Mask() = 0;
    virtual GridRows& Rows() = 0;
    virtual int GridRow() = 0;
    virtual void SetGridRow(int row) = 0;
    // The row's text and its cell repainted.
    virtual void PutRowText(int row, const std::string& text) = 0;
    virtual bool Adding() = 0;
    virtual bool Editing() = 0;
    // The "Validazione" box (critical, OK only).
    virtual void Message(const std::string& text) = 0;
    // A plain box (format errors).
    virtual void PlainMessage(const std::string& text) = 0;
    virtual void Status(const std::string& text) = 0;
    virtual void OpenZoom() = 0;
    // The site profile "TARNO" looks up untouched rows again in the save.
    virtual bool SiteTarno() { return false; }
    // A field the record cannot be without although its mask does not say
    // so: the value a lookup list waits for in the record it adds.
    virtual bool KeyField(const MaskField& field) {
        (void)field;
        return false;
    }
    virtual std::unique_ptr<LookupTable> OpenLookup(const std::string& table,
                                                    const std::string& index) = 0;
    // Shows the pick list; false when it could not be shown. The list
    // answers later through the dialog result code (3 a row was taken) and
    // the window's resume.
    virtual bool ShowPickList(LookupTable& table, const PickRequest& request) = 0;
};

struct ValidationContext {
    int NextField = 0, RowCursor = 0;
    std::int16_t FieldIndex = 0;
    bool Validation = true;
    int FieldOcc = 0, AreaOcc = 1, AreaCount = 1;
    std::vector<std::string> Values;
    std::string Result, Value;
    bool Multi = false;
    int Row = -1; // the grid row under check (outside Multi)
};

class FieldValidation {
public:
    explicit FieldValidation(ValidationHost& host) : m_host(host) {}

    // 0 valid, -1 failed, 1 waiting for the pick list. With no field the
    // waiting check is resumed.
    int Datavalidate(std::int16_t fieldIndex, bool validation, std::string* msg = nullptr,
                     bool quiet = false, bool autoinser = false, bool noLookup = false);
    int Resume();
    // The current row, the whole record in the save pass, or every field
    // with autoinser; -1 also while a pick list is open.
    int ValidFields(bool validation = true, bool autoinser = false);
    // The check that resumes after the pick list answered.
    int ContinueValidation();

    void SetBadValidate(int value);
    int GetBadValidate();
    void CloseLookups() { m_lookups.clear(); }

    bool PickPending = false;
    bool SavePass = false;
    bool Unattended = false;
    int MergeState = 0;
    bool ArchiveMerged = false;
    std::string PickedValue;
    std::vector<std::string> SeekKey;
    ValidationContext Context;

private:
    struct Lookup {
        std::unique_ptr<LookupTable> table;
        std::vector<std::string> indexFields;
    };
    int CheckRow();
    int RunOccurrences(MaskField& field, MaskField& source, bool autoinser, bool quiet,
                       std::string* msg, Lookup* lookup);
    int LookupOccurrence(MaskField& field, MaskField& source, bool autoinser, Lookup& lookup,
                         std::string* msg, bool quiet);
    int Accept(MaskField& field, MaskField& source, Lookup* lookup, std::string* msg, bool quiet);
    int Finish(int result, MaskField& field);
    void Report(const std::string& text, std::string* msg, bool quiet);
    std::string OccurrenceText(MaskField& field);
    MaskField* FieldByName(const std::string& name);
    Lookup* TakeLookup(MaskField& source, bool noLookup);

    ValidationHost& m_host;
    std::map<std::string, Lookup> m_lookups;
    Lookup* m_pending = nullptr;
    bool m_pendingAutoinser = false;
};

} // namespace kora::editor
