#pragma once
// `DbSetEmiField`: for every holdings record that a dBase file "EMI.DBF"
// names by library code and inventory, its shelf mark ("COLL") or status
// ("STATUS") copied into the holdings field. Resumable: "SETEMIFIELD".

#include <string>

namespace kora {

struct EmiParms {
    std::string FileName;
    std::string Field;      // "COLL" or "STATUS"
    bool TestEmpty = false; // only into an empty destination
};

// The file, the field and the empty-destination question, as the job and
// the console's scheduling ask them; false when the operator gave up.
bool AskEmiParms(EmiParms& parms);

// mute: started by the console's timer with the parameters it asked at
// scheduling (a resumed run takes those of its checkpoint).
void DbSetEmiField(bool mute = false, EmiParms parms = {});

// The shelf mark of a dBase record: COL2, the classification from DEWEY in
// groups of three digits, COL1 ("R 853.914 CAL").
std::string EmiShelfMark(const std::string& dewey, const std::string& col1,
                         const std::string& col2);
// The holdings key of library code and inventory, padded to length.
std::string EmiKey(const std::string& bib, const std::string& inventory, int length);

} // namespace kora
