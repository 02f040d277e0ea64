#pragma once
// One client context of the loan service: the request being prepared or the
// movement worked on, the patron read at identification, the holdings line
// chosen, the serial issues and the state the checks pass to one another.

#include "platform/vb/Variant.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kora {

struct DispoEntry;

class User {
public:
    User();
    ~User() { ShutDown(); }
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // ---- Public properties ----------------------------------------------
    std::string ID;
    std::string Cod;
    std::string tipo;
    std::string Bid;
    std::string Natura;
    std::string Tit, Aut, Anno, Dew, TitP, Edit;
    std::string Note;
    std::string Data;
    std::string DataRes;
    std::string Ora;
    std::string Conserv;
    std::string Proven;
    std::string Allegato;
    std::int16_t Giorni = 0;
    std::string InMulta;
    std::string LoanOption;
    std::string CreatorName;
    std::string GestBuffer;

    // ---- Members ----------------------------------------------------------
    void ClearLoans();
    void SetDefaults();
    void ShutDown() {}
    std::string CodBib() const;
    std::string TipoMov(const std::string& tip) const;
    void SerInfo(const std::string& text);
    std::string AnniSer(int index) const;

    std::string Coll() const { return m_coll; }
    void Coll(const std::string& value);
    std::string Inv() const { return m_inv; }
    void Inv(const std::string& value);
    std::string PosseBuf() const { return m_posseLine; }
    void PosseBuf(const std::string& line);

    vb::Variant Vars(const std::string& varName);
    void Vars(const std::string& varName, const vb::Variant& value);

    // Patron identification. A missing password is no check in the main
    // program; for an outside client it fails.
    std::string TestUteCod(const std::optional<std::string>& password = std::nullopt);
    std::string TestUteMissing(std::int16_t tipoAction) const;
    void ShowUser(const std::string& uteCod);
    // The patron's password is compared here and never handed out.
    bool PasswordMatches(const std::string& typed) const;
    bool HasPassword() const;

    // State read by the later checks.
    std::int32_t MovUnk = 0;
    std::int32_t MovFlags = 0;
    std::string Sala;
    std::string ReqNatura;
    std::string BibItem, BibReq, BibCon, BibTest;
    bool InPosse = false;
    std::string PosseStato;
    std::string Control;
    bool UteMissing = false;
    std::string UteNome = "UTENTE SCONOSCIUTO";
    std::string UteAutoriz;
    std::string UteTessera;
    vb::Variant UteDatIni, UteDatSca, UteSospFine;
    std::int16_t UteGioSosp = 0;
    bool UteSospeso = false;
    std::string UteAtte;
    std::int32_t UteTotLet = 0, UteTotPre = 0;
    std::string UteMateria;
    vb::Variant UteMatDtIni, UteMatDtEnd;
    const std::vector<std::string>& InvKeyFields() const { return m_invKeyFields; }

    bool IsRequest() const { return LoanOption == "LOAN0"; }
    bool IsConseGet() const { return m_consImme || m_isConse; }
    bool IsPreno() const { return m_preno || m_movPreno; }
    bool InCatalogo() const;
    bool InProvvisorio() const;

    // ---- Movement reading and request checks ---------------------------------
    // Loads the movement Unk into the context; raises 32000 for no such row.
    std::string ReadMovim(std::int32_t unk);
    std::string TestDatiRic();
    std::string TestMaxNumRic(bool& prenoObb, std::int32_t unk, std::int16_t& permissive);
    // Loads the circulation code into the MSG set; true when it failed (its
    // box has been shown).
    bool TestControl(std::string& code);
    std::string SerChiuso(const std::string& dIni, const std::string& dFine,
                          const std::string& dMsg, const std::string& dMesu,
                          const std::string& dNext, bool saturdayOpen, bool& force);
    std::string TestPausa();
    std::string GetSale();
    std::string GetColls(int index);
    // True when the inventory number was not found.
    bool TestInv(const std::string& inve, bool exact = false);
    // True when the shelf mark gives no inventory number; inve receives it.
    bool TestColl(const std::string& segna, std::string& inve);
    std::string TestCodBib(const std::string& c = {});
    // Request slips: the printer of the slip, the template filled with this
    // context, and the print (true when no slip was printed).
    std::string SlipPort(const std::optional<std::string>& pr = std::nullopt) const;
    std::string SlipText(std::string templateText);
    bool StpScheda(const std::optional<std::string>& pr = std::nullopt);
    // Reprints the slip of movement unk, or of every movement of the set
    // mySet when unk is 0; myAction 10 prints on the text printer role.
    std::string PrintSche(std::int32_t unk, const std::string& mySet, std::int16_t myAction);
    // A patron's own request for an item of another library.
    bool OtherBibRequest() const;
    void NumRic(std::int32_t value) { m_numRic = value; }
    // True when the provisional books hold nothing for the copy.
    bool SearchQLibri(const std::string& gesKey);
    bool QLibriFound() const { return m_qLibriFound; }
    // Availability of the requested copy, work or serial issues: a full check
    // asks the operator and trims the requested issues, a short one (views,
    // shelf-mark check) only reports. Unk defaults to the context's movement,
    // VarBid to its record id. Answers "<action>#MSG#<messages>#ANNI#<issues>#".
    std::string TestDispo(bool shortCheck = false,
                          const std::optional<std::int32_t>& unk = std::nullopt,
                          const std::optional<std::string>& varBid = std::nullopt,
                          const std::string& varGesKey = {});
    std::string ShortDispo(const std::string& bid = {}, const std::string& gesKey = {});
    // Where the copy is and under which rules it circulates: shelf mark and
    // inventory (missing: the context's own), the range guide, the room, the
    // card type and the short availability. Answers the tagged result the
    // desk reads field by field.
    std::string TestSegna(const std::optional<std::string>& segna,
                          const std::optional<std::string>& nre, bool& noRigid,
                          bool shortCheck = false, bool noSegna = false,
                          const std::string& collBib = {});
    bool DispoFlag() const { return m_dispoFlag; }
    bool ScafFlag() const { return m_scafFlag; }
    bool CollAperta() const { return m_collAperta; }
    // Reservation notices.
    std::string SetPrenoD(bool immediate = false, bool noFind = false, std::int32_t unk = 0);
    void CtrlPreno();
    void NoticeLines(const std::string& lineOne);
    // The operator's answer on one reservation: 12 shows its notice without
    // waiting (var: the owner window), 13 closes that prompt and records the
    // key in var, any other value records the key in var for the movement
    // already loaded.
    std::string SetPrenoA(std::int32_t unk, std::int16_t myAction, const vb::Variant& var);
    // Availability lines of the holdings lines of a record, and the open
    // movements of a collocation for a patron's own request.
    std::string VisNre(const std::string& buf);
    std::string VisStatus(const std::string& segna);

    const std::string& MovStato() const { return m_movStato; }
    bool MovPreno() const { return m_movPreno; }
    std::int16_t NumVol() const { return m_numVol; }
    const std::string& DataFmt() const { return m_dataFmt; }
    std::int16_t ContaRic() const { return m_contaRic; }
    std::int16_t ContaPre() const { return m_contaPre; }
    const std::string& Period() const { return m_period; }
    bool SerChiusoFlag() const { return m_serChiuso; }
    void Preno(bool value) { m_preno = value; }
    // What the shelf-mark check leaves for the later checks.
    std::string Materiale, Paga;
    vb::Variant DispoDal;
    std::int16_t MaxPre() const { return m_maxPre; }
    void MaxPre(std::int16_t value) { m_maxPre = value; }
    void VolRange(std::int16_t from, std::int16_t to) {
        m_volDa = from;
        m_volA = to;
    }
    std::string VolText;
    bool AllegatoFlag() const { return m_allegato; }
    const std::vector<std::string>& SerAnno() const { return m_serAnno; }
    const std::vector<std::string>& SerVolume() const { return m_serVolume; }
    const std::vector<std::string>& SerGiorno() const { return m_serGiorno; }

    // ---- Registration of requests ----------------------------------------
    // Writes the movement rows of the request the context holds: 5 reading,
    // 6 loan, 7 deposit. Answers "<action>#MSG#<messages>#INV#<inventory>#".
    std::string CommitRequest(std::int16_t tipoAction);
    // The reservation the availability check asked for, and a closed serial
    // issue whose delivery waits until the given date.
    bool ReservationFlag() const { return m_preno; }
    void ReservationFlag(bool on) { m_preno = on; }
    void SerialClosed(bool on, const std::string& deliveryDate = {}) {
        m_serChiuso = on;
        m_serChiusoData = deliveryDate;
    }
    // The location's print flag and fines, as the shelf-mark check found them.
    void LocationRules(bool printSlip, const std::string& paga, double multa,
                       const std::string& tipoMul, const std::string& materia) {
        m_stampaSlip = printSlip;
        m_paga = paga;
        m_multa = multa;
        m_tipoMul = tipoMul;
        m_materia = materia;
        m_locationSet = true;
    }
    // Applies one operation to the movement unk, read before with its
    // last-update stamp in MovLastUpdate. Answers
    // "<action>#MSG#<messages>#WARNING#<lateness>#INV#<inventory>#".
    std::string MovOpera(std::int16_t tipoAction, std::int32_t unk, std::int16_t permissive = 0);
    // Reminders: 6 print and register, 7 print only, 8 register only, over
    // the selected rows of the list set mySet (every row when none is
    // selected); 12 shows the reminder window for movement unk: owned by
    // the window var, it answers "" and 13 acts on the window's key var
    // (113 register, 116 print, 117 print and register); modal, the key
    // chosen is acted on at once as 13 would.
    std::string Sollecita(std::int32_t unk, const std::string& mySet, std::int16_t myAction,
                          const vb::Variant& var = vb::Variant());
    // The last-update stamp of the movement as it was read (the movement
    // reading keeps the same member).
    vb::Variant MovLastUpdate;
    std::int32_t NumRic() const { return m_numRic; }
    // The volume text of the slip being printed.
    const std::string& SlipVolume() const { return m_slipVolume; }

    // ---- Catalogue copy, patron and library totals ---------------------------
    // Brings the copy's row of the loan-book table in step with the movement
    // held in the movement set's mask: totals counts the movement, forceUpdate
    // writes its state, dateTest is its last change (an older movement leaves
    // the descriptive fields alone), isInternal also counts its previous code.
    void SaveQLibri(bool totals, bool forceUpdate, const vb::Variant& dateTest = vb::Variant(),
                    bool isInternal = false);
    // A delivered reading ("3") or loan ("4") adds totPre to the patron's and
    // the library's yearly totals; any other code changes nothing.
    void UpDateTotals(const std::string& bib, const std::string& cod, const std::string& code,
                      const vb::Variant& datePre = vb::Variant(),
                      const vb::Variant& totPre = vb::Variant(1),
                      const vb::Variant& totSoll = vb::Variant(0));
    // One row of the loan statistics for the context's movement.
    void UpDateLoanStat();

private:
    // The new inventory number of a request that asks for one.
    void MakeNewInv();
    // The availability checks behind TestDispo and TestSegna.
    bool TestStatus(int caseNumber, int state, DispoEntry& entry, bool shortCheck);
    std::string TestDoPreno(bool& force, bool noService = false);
    std::string TestPrenota(int reservations, bool& force);
    std::string TestScaffale();
    std::string SlipToken(const std::string& name);
    bool FindNextPreno();
    // The notice's slip on the text printer role; false when none went out.
    bool PrintNoticeSlip(bool warnWithoutPrinter);
    std::string FlagsLetters() const;
    std::string m_serChiusoData, m_paga, m_tipoMul, m_materia, m_slipVolume;
    double m_multa = 0;
    bool m_locationSet = false;

    std::string TestDatiUte();
    void LoadInvKeyFields();
    // The identification a patron change makes stale.
    void ForgetPatron();
    void SetCod(const std::string& code);

    std::string m_coll, m_inv, m_posseLine;
    std::string m_utePass; // stored form: hash or legacy clear text
    std::string m_movStato;
    vb::Variant m_movBook = vb::Variant::Null();
    std::int32_t m_numRic = 0;
    bool m_movPreno = false, m_preno = false, m_serChiuso = false, m_isConse = false,
         m_isRinno = false, m_consImme = false, m_updateScheda = false, m_allegato = false,
         m_qLibriFound = false, m_dispoFlag = false, m_scafFlag = false, m_collAperta = false,
         m_segnaFlag = false, m_stampaSlip = false;
    std::int16_t m_newInv = 0, m_numVol = 0, m_volDa = 0, m_volA = 0, m_contaRic = 0,
                 m_contaPre = 0, m_maxPre = 0;
    std::string m_period, m_dataFmt, m_collHead, m_collNuova;
    std::string m_natSegna, m_collOld;
    bool m_askInv = false, m_askNat = false, m_askSerie = false;
    std::vector<std::string> m_serAnno, m_serVolume, m_serGiorno;
    std::vector<std::int32_t> m_serUnk;
    std::vector<std::string> m_collPrefix, m_collBib;
    std::vector<std::string> m_saleIdx;
    std::vector<std::string> m_invKeyFields;
    friend class Loans;
};

} // namespace kora
