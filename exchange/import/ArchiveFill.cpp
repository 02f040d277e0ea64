#include "exchange/import/ArchiveFill.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "data/definition/Areas.h"
#include "data/definition/DbOptions.h"
#include "data/definition/ValueMasks.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

const std::string CrLf = "\r\n";

// Thrown inside a field to reject the record at once (the operator's No).
struct Rejected {};

std::string Text(const vb::Variant& value) {
    if (value.IsNull() || value.IsEmpty()) return {};
    return value.ToString();
}

bool Chosen(const ArchiveFillOptions& options, std::int16_t index) {
    if (!options.ChosenFields) return true;
    for (std::int16_t i : *options.ChosenFields)
        if (i == index) return true;
    return false;
}

// The occurrence values of one field, in order, already checked.
std::vector<std::string> FieldOccurrences(MaskCollection& mask, MaskField& field,
                                          const ArchiveFillOptions& options, PolicyMemory& memory,
                                          const ArchiveFieldCheck& check) {
    std::vector<std::string> values;
    for (int j = 1;; ++j) {
        std::string value;
        int occ = j;
        GetTag(field.FieldTag, value, occ);
        if (occ == 0) break;
        if (value.empty() && ((field.Level == 0 && field.Replicable) ||
                              (field.Level == 1 && field.MainField && j > 1)))
            break;
        field.FieldValue = vb::Variant(value);
        if (field.FldType == 10) {
            value = FieldFormat(field, &field.FieldValue);
            if (field.FldSize > 0 && static_cast<int>(value.size()) > field.FldSize) {
                if (!options.Truncate &&
                    ShowMessage("Campo " + field.FieldLabel + " troppo lungo." + CrLf +
                                    "Vuoi troncare il contenuto.",
                                mb::YesNo | mb::Question) != mb::IdYes)
                    throw Rejected{};
                value.resize(static_cast<std::size_t>(field.FldSize));
            }
            field.FieldValue = vb::Variant(value);
        }
        const bool runs =
            options.Validate || (!value.empty() && !field.Table.empty() && options.Authorities);
        std::string reason;
        if (runs && check &&
            check(mask, field.Index, options.Validate, options.Authorities, reason) != 0) {
            std::int16_t& policy = memory[static_cast<std::size_t>(field.Index)];
            if (policy == PolicyReject) throw Rejected{};
            if (policy != PolicyIgnore) {
                if (ShowMessage(reason + CrLf + "Scarto?", mb::YesNo | mb::Critical) == mb::IdYes) {
                    if (ShowMessage(reason + CrLf + "Scarto sempre per questo errore?",
                                    mb::YesNo | mb::Question) == mb::IdYes)
                        policy = PolicyReject;
                    throw Rejected{};
                }
                if (ShowMessage(reason + CrLf + "Ignoro sempre questo errore?",
                                mb::YesNo | mb::Question) == mb::IdYes)
                    policy = PolicyIgnore;
            }
        }
        values.push_back(value);
    }
    return values;
}

void StoreOccurrences(MaskField& field, const std::vector<std::string>& values) {
    if (values.empty()) return;
    field.FValueOccs(static_cast<std::int32_t>(values.size()));
    for (std::size_t j = 0; j < values.size(); ++j)
        field.FValue(static_cast<std::int32_t>(j + 1), vb::Variant(values[j]));
    field.FieldValue = vb::Variant(values.front());
}

void JoinOccurrences(MaskCollection& mask) {
    const std::string fieldSep = DbOptions().FieldSep;
    const std::string areaSep = DbOptions().AreaSep;
    const std::int32_t count = mask.Count();
    for (std::int32_t i = 1; i <= count; ++i) {
        MaskField& field = *mask.Item(vb::Variant(i));
        if (field.Level == 0 && field.Replicable) {
            std::string joined;
            const std::int32_t n = field.FValueOccs();
            for (std::int32_t j = 1; j <= n; ++j)
                joined += (j > 1 ? fieldSep : std::string()) + Text(field.FValue(j));
            field.FieldValue = vb::Variant(joined);
            field.FieldOccs(1, static_cast<std::int16_t>(n));
        } else if (field.Level == 1 && field.MainField) {
            std::string joined;
            std::int16_t areas = 0;
            for (std::int32_t j = 1; j <= field.FValueOccs(); ++j) {
                const std::string v = Text(field.FValue(j));
                if (v.empty()) break;
                joined += (areas ? areaSep : std::string()) + v;
                ++areas;
            }
            field.FieldValue = vb::Variant(joined);
            field.AreaOccs = areas;
            // Each area occurrence is its own father's: the save joins the
            // occurrences of the area's fields with the area separator.
            for (std::int16_t a = 1; a <= areas; ++a)
                field.FathersOcc(a, a);
            for (std::int32_t k = i + 1; k <= count; ++k) {
                MaskField& area = *mask.Item(vb::Variant(k));
                if (area.Level < 1 || (area.Level == 1 && area.MainField)) break;
                std::string text;
                for (std::int16_t a = 1; a <= areas; ++a) {
                    text += (a > 1 ? areaSep : std::string()) +
                            (a <= area.FValueOccs() ? Text(area.FValue(a)) : std::string());
                    area.FieldOccs(a, 1);
                    if (area.Level == 1) area.FathersOcc(a, a);
                }
                area.FieldValue = vb::Variant(text);
                area.AreaOccs = areas;
            }
        }
    }
}

} // namespace

MaskField* MaskAt(MaskCollection& mask, std::int16_t index) {
    for (const MaskFieldRef& f : mask)
        if (f->Index == index) return f.get();
    return nullptr;
}

std::int16_t TagPosition(MaskCollection& mask, const std::string& tag) {
    const std::int16_t wanted = TagNumber(tag);
    if (wanted == 0) return 0;
    for (const MaskFieldRef& f : mask)
        if (!f->NoInMask && TagNumber(f->FieldTag) == wanted) return f->Index;
    // A field numbered in a layout of its own answers for the archive tags
    // it takes (its legacy tags), as the set's tag map does.
    for (const MaskFieldRef& f : mask) {
        if (f->NoInMask || TagNumber(f->FieldTag) == 0) continue;
        for (const std::string& item : vb::Split(f->QTag, "-"))
            if (TagNumber(vb::Trim(item)) == wanted) return f->Index;
    }
    return 0;
}

std::int16_t FillFromArchive(MaskCollection& mask, const ArchiveFillOptions& options,
                             const ArchiveFieldCheck& check, std::string* reason) {
    if (reason) reason->clear();
    PolicyMemory fresh;
    PolicyMemory& memory = options.Memory ? *options.Memory : fresh;
    if (memory.size() < static_cast<std::size_t>(mask.Count()) + 1)
        memory.resize(static_cast<std::size_t>(mask.Count()) + 1, PolicyAsk);
    if (options.SetFlags & 1) FieldsInit(mask);
    for (const MaskFieldRef& ref : mask) {
        MaskField& field = *ref;
        if (options.NewRecord) {
            field.FieldValue = vb::Variant(field.Default());
            field.FValueOccs(1);
            field.FValue(1, field.FieldValue);
        }
        if (field.NoInMask || TagNumber(field.FieldTag) == 0 || field.ForceNoWrite ||
            field.NoImport || (!options.NewRecord && field.NoWrite) ||
            !Chosen(options, field.Index))
            continue;
        // An error in a field (a lookup table that cannot be read) is shown
        // and the field tried again, a bounded number of times.
        for (int attempt = 1;; ++attempt) {
            try {
                StoreOccurrences(field, FieldOccurrences(mask, field, options, memory, check));
                break;
            } catch (const Rejected&) {
                return -1;
            } catch (...) {
                ErrSaveCurrent(std::string("FillFromArchive"));
                const std::string text = ErrState().Description;
                ShowError(true);
                if (attempt >= options.Attempts) {
                    if (reason) *reason = "Campo " + field.FieldLabel + ": " + text;
                    return -1;
                }
            }
        }
    }
    if (options.SetFlags & 1) JoinOccurrences(mask);
    if (!options.Acquisitions) {
        if (MaskFieldRef* proven = mask.Find("PROVEN"))
            (*proven)->FieldValue = vb::Variant(options.ArchiveName);
    } else if (options.RecordIdIndex > 0) {
        if (vb::UCase(vb::Trim(options.ArchiveName)).rfind("SBN", 0) != 0)
            if (MaskField* id = MaskAt(mask, options.RecordIdIndex)) {
                id->FieldValue = vb::Variant(std::string());
                id->FValueOccs(1);
                id->FValue(1, id->FieldValue);
            }
    }
    return 0;
}

} // namespace kora
