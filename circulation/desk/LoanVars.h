#pragma once
// The desk's state of one client context: the step of the dialogue, the tab
// positions of the shown panel, the fields of the request slip, the serial
// issues and the messages of the message area.

#include "circulation/desk/DeskMessages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora::desk {

class LoanVars {
public:
    // An empty id becomes a unique tick count.
    explicit LoanVars(const std::string& id = {});

    std::string ID;
    bool InputFlag = false;
    std::int16_t FirstTab = 0;
    std::int16_t LastTab = 0;
    std::int16_t ActTab = 0;
    std::int16_t TipoAction = 0;
    bool FlagInCatalogo = false;
    std::int16_t ActStep = 0;
    bool FlagInProvvisorio = false;
    bool AskNat = false;
    bool FlagAllegato = false;
    std::int16_t MaxAnniSer = 0;
    std::int16_t NumPartsInv = 0;
    bool FromCodeBar = false;
    bool RequestDone = false;
    bool FromUteCod = false;
    bool NoGetVars = false;
    std::string MyDispo;
    std::int16_t Permissive = 0;
    std::string XCOD;
    std::string tipo = "1";
    std::string Bid, Nat, Tit, Aut, Edit, Anno, Dew, TitP, Note;
    std::int16_t Giorni = 0;
    std::string Coll;
    std::string XINV;
    std::string Bib;
    std::string Data, Conserv, Proven, Allegato;
    // The display text of Conserv, shown on the slip.
    std::string DConserv;
    std::string CollPrefix, CollBib;
    std::string Sala, Control;
    std::string Period;
    std::string Nome;
    std::int32_t Unk = 0;
    std::int32_t NumRic = 0;
    std::string UTEATTE;
    std::string MOVDESCRI;
    std::int16_t ActSala = -1;
    std::int16_t ActColl = -1;
    DeskMessages Messages;

    // The four issue arrays re-made with entries 0 to 3, all empty.
    void CLEARANNO();
    // Upper bound of ANNOSER.
    std::int16_t MAXSER() const;
    // A get beyond an array's bound raises 9; a let enlarges that array only.
    std::string ANNOSER(int index) const;
    std::string GIORNOSER(int index) const;
    std::string MESSASER(int index) const;
    std::string NOTESER(int index) const;
    void ANNOSER(int index, const std::string& value);
    void GIORNOSER(int index, const std::string& value);
    void MESSASER(int index, const std::string& value);
    void NOTESER(int index, const std::string& value);

private:
    std::vector<std::string> m_anno, m_giorno, m_messa, m_note;
};

} // namespace kora::desk
