#pragma once
// The loan parameters: the library's row of Q_PARBIB and the [LOANPARMS]
// keys of the database INI, the general rules of Q_PARPRE, the card types
// of Q_PARTES (ParmTes) and the reading rooms of Q_PARSAL with their weekly
// hours from Q_ORASAL (ParmSale). One set per process, read by every check.

#include "data/access/DbObj.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kora {

// One card type.
class ParmTes {
public:
    std::int16_t Index = 0;
    std::int16_t TESSERA = 0;
    std::string DESCRIZ, AUTORIZ_L, AUTORIZ_P, PERSONALE;
    std::int16_t RICLET = 0, PRELET = 0, RICPRE = 0, PREPRE = 0;
    std::int16_t MAXANNI = 3;
    std::int16_t GIOPRE = 0, ANNOLET = 0, ANNOPRE = 0;
    std::int16_t NUMSALE = 0;

    std::string Name() const { return DESCRIZ; }
    // Positions from 1; reading past the end lengthens the list with zeros.
    std::int16_t SALE(int index);
    // Resizes the list to exactly index elements.
    void SALE(int index, std::int16_t value);

private:
    std::vector<std::int16_t> m_sale = {0};
};

// One reading room.
class ParmSale {
public:
    std::int16_t Index = 0;
    std::int16_t Sala = 0;
    std::string DESCRIZ, SALACONS, LPTLET, LPTPRE, ORAPREIN, ORAPREFI;
    std::string MESSLET, MESSPRE, MESPLET, MESPPRE, CHIUSA_DAL, CHIUSA_AL, CHIUSA_MES;

    std::string Name() const { return DESCRIZ; }
    // Hours of weekday 1..7: "ORAIN", "ORAFI", "ORAIN_P", "ORAFI_P".
    std::string ParSet(int weekday, const std::string& var) const;
    void ParSet(int weekday, const std::string& var, const std::string& value);

private:
    std::array<std::array<std::string, 4>, 7> m_hours;
};

// A collection keyed by the decimal number, in load order.
template <class T> class ParmCollection {
public:
    void Clear() {
        m_items.clear();
        m_order.clear();
    }
    // Raises 457 naming the key when it is already present.
    void Add(const std::shared_ptr<T>& item, const std::string& key);
    // nullptr when absent.
    std::shared_ptr<T> Find(const std::string& key) const {
        auto it = m_items.find(key);
        return it == m_items.end() ? nullptr : it->second;
    }
    // Raises 5 when absent, as the collection did.
    std::shared_ptr<T> Item(const std::string& key) const;
    std::size_t Count() const { return m_order.size(); }
    const std::vector<std::shared_ptr<T>>& Items() const { return m_order; }

private:
    std::map<std::string, std::shared_ptr<T>> m_items;
    std::vector<std::shared_ptr<T>> m_order;
};

// The process-wide settings, named after their columns.
struct LoanParmsRecord {
    // [LOANPARMS] of the database INI. NAVOPASSWORD holds the deciphered
    // value, in memory only.
    std::string IniIdBib, NAVOREGISTRY, NAVOUSER, NAVOPASSWORD, NAVODB;
    // Q_PARBIB.
    std::string SIGBIB, IDBIB, CODBIB, CODBIBALT, NOMEBIB, CITTA;
    bool LETTURA = false, PRESTITO = false, LOGIN = false;
    std::string FSCHEDA, FTESSERA, FETICHE, FSCHEDA2, FSCHEDA3, FSOLLE1STP, FSOLLE2STP;
    // Q_PARPRE.
    bool POSS_OBB = false, COLL_OBB = false, RIC_X_ANNO = false, SESABATO = false,
         TIPO_GEST = false, TIPO_PREN = false, TIPO_MULT = false;
    std::int16_t GIOPRE = 0, TIPO_SCAF = 0, GIOSOL = 0, GIOPRS = 0, GIODEP = 0, ORERIDISP = 0,
                 MAXPRENO = 0, P_GGLEVPR = 0, P_GGLEVRES = 0;
    std::string INILET, FINELET, MESSLET, NEXTLET, INIPRE, FINEPRE, MESSPRE, NEXTPRE, MESTXTPRE,
        MESSELSALA, MESSELCOLL, MESRICCOLL, MESASKCOLL, P_FLLEVPR;
    bool P_MOVDEP = false, P_MOVLET = false, P_INSSCA = false, P_GESUTE = false, P_NOBID = false,
         P_STPRIC = false, P_STPPRENOT = false, P_ASKINV = false, P_GENINV = false,
         P_UNIQUECOLL = false, P_SHOWGUIDE = false, P_ASKINVMON = false, P_ASKINVSER = false;
    // Multi-collection code and flag; kept when TIPO_MULT is off.
    std::string MultiCollCode;
    bool MultiColl = false;
};

LoanParmsRecord& LoanParms();
ParmCollection<ParmTes>& ParmTesCollection();
ParmCollection<ParmSale>& ParmSaleCollection();

// `ReadPGen`: the [LOANPARMS] keys and the library row, on db.
void ReadLibraryParameters(DbObj& db);
// Steps of `OpenDatabase` after ReadPGen: the general rules, the card types
// and the rooms. The failure names the table being read in its description.
void ReadLoanRules(DbObj& db);

} // namespace kora
