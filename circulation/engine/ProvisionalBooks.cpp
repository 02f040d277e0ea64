/*
 * Fills the user object's work fields from the BOOK row found by key, for a work that is not in
 * the catalogue. The answer is inverted: false means the row was loaded, true that nothing was.
 */
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/User.h"
#include "common/ErrorConvention.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

std::string Text(const CirculationSet& set, const char* field) {
    const vb::Variant v = MaskValue(set, field);
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
}

} // namespace

bool User::SearchQLibri(const std::string& gesKey) {
    try {
        CirculationSet& set = LoanSet("BOOK");
        if (InCatalogo() || !set.IsOpen()) return true;
        if (!SeekLoanSet(set, vb::Variant(gesKey))) return true;
        Natura = Text(set, "M_NATURA");
        Aut = Text(set, "M_AUT");
        Tit = Text(set, "M_TIT");
        std::string complement = Text(set, "COMPLEMENTO");
        if (!complement.empty()) {
            // The complement is joined with a colon unless it brings its own: "Storia" and "fonti"
            // give "Storia : fonti".
            if (complement.front() != ':') complement = ": " + complement;
            Tit = Tit.empty() ? complement : Tit + " " + complement;
        }
        Edit = Text(set, "M_EDI");
        Coll(Text(set, "M_SEGNAT"));
        // The year is kept for nature "M" alone; other natures get an empty one.
        Anno = Natura == "M" ? Text(set, "M_ANNO") : std::string();
        Inv(Text(set, "M_NINVENT"));
        Proven = Text(set, "M_PROVEN");
        Conserv = Text(set, "M_CONSERV");
        // The class column is DEWEY, as the label batches read it; definitions
        // made before it was named so still call it M_DEWEY.
        Dew = Text(set, MaskFieldOf(set, "DEWEY") ? "DEWEY" : "M_DEWEY");
        MaskField* key = MaskFieldOf(LoanSet("MOVIM"), "M_CHIAVE");
        // The identifier becomes a run of asterisks as long as the M_CHIAVE field, or empty when
        // that field is missing.
        Bid = std::string(key ? static_cast<std::size_t>(key->FieldLen) : 0, '*');
        Allegato = Text(set, "M_ALLEGATO");
        // Set last, so an error while reading the fields does not mark the work as found.
        m_qLibriFound = true;
    } catch (...) {
        ErrSaveCurrent("SearchQLibri");
        ErrRaise();
        throw;
    }
    return false;
}

} // namespace kora
