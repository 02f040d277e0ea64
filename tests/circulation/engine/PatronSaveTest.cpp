// The patron card's save rules as the record layer's save hook runs them:
// the password is never stored in clear, a new patron without one gets a
// random one, and a replacement card takes the lost card's movements.

#include "circulation/engine/PatronSave.h"
#include "LoanTestSupport.h"
#include "common/PasswordHash.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Conversion.h"

namespace kora::test {
namespace {

class PatronSaveTest : public DemoDatabase {
protected:
    void SetUp() override {
        DemoDatabase::SetUp();
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(Mdb());
    }
    // The mask of a set opened on table, with its password field when it has one.
    std::string Open(const std::string& table) { return m_db->OpenRecordset("T1", table, 2); }
    MaskFieldRef* PasswordField(const std::string& set) {
        return m_db->MFIELDS(set)->Find(Fields("UTEPASS"));
    }
    RecordSave Save(const std::string& set, const std::string& table, bool addNew) {
        return RecordSave{*m_db, "T1", set, table, *m_db->MFIELDS(set), addNew, !addNew,
                          {},    {},   {},  {}};
    }
    static std::string Text(const vb::Variant& v) {
        return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
    }
};

TEST_F(PatronSaveTest, ThePasswordIsStoredOnlyAsAHash) {
    const std::string aHash = HashPassword("vecchia");
    struct Case {
        const char* name;
        bool addNew;
        std::string typed;
        bool assigns;        // a random password is given and told
        std::string matches; // the stored value answers this password ("" none)
    } cases[] = {
        {"new without password", true, "", true, ""},
        {"new with a typed password", true, "Rosa", false, "Rosa"},
        {"edit with a typed password", false, "Nuova", false, "Nuova"},
        {"edit without password", false, "", false, ""},
        {"edit keeping the stored hash", false, aHash, false, "vecchia"},
    };
    const std::string set = Open("Q_UTENTI");
    ASSERT_FALSE(set.empty());
    MaskFieldRef* field = PasswordField(set);
    ASSERT_TRUE(field);
    PatronSaveRules rules;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*field)->FieldValue = vb::Variant(c.typed);
        RecordSave save = Save(set, "Q_UTENTI", c.addNew);
        rules.BeforeWrite(save);
        const std::string stored = Text((*field)->FieldValue);
        EXPECT_EQ(save.AssignedPassword.empty(), !c.assigns);
        if (c.assigns) {
            EXPECT_EQ(save.AssignedPassword.size(), 8u);
            EXPECT_TRUE(PasswordMatches(stored, save.AssignedPassword));
        }
        if (!c.matches.empty()) {
            EXPECT_TRUE(IsPasswordHash(stored)) << stored;
            EXPECT_TRUE(PasswordMatches(stored, c.matches));
        }
        if (!c.assigns && c.matches.empty()) {
            EXPECT_EQ(stored, "");
        }
        // A failed save drops an assigned password from the mask.
        rules.Failed(save);
        if (c.assigns) {
            EXPECT_EQ(Text((*field)->FieldValue), "");
        }
    }
}

TEST_F(PatronSaveTest, OtherTablesAreLeftAlone) {
    const std::string set = Open("CATALOGO");
    ASSERT_FALSE(set.empty());
    MaskCollection& mask = *m_db->MFIELDS(set);
    ASSERT_GT(mask.Count(), 0);
    MaskFieldRef& first = mask.Item(vb::Variant(1));
    first->FieldValue = vb::Variant(std::string("Rosa"));
    PatronSaveRules rules;
    RecordSave save = Save(set, "CATALOGO", true);
    save.OldCard = "00000001";
    rules.BeforeWrite(save);
    rules.AfterWrite(save);
    EXPECT_EQ(Text(first->FieldValue), "Rosa");
    EXPECT_EQ(save.AssignedPassword, "");
    EXPECT_EQ(save.NewCard, "");
}

TEST_F(PatronSaveTest, AReplacementCardMustReplaceALostCardAndTakesItsMovements) {
    m_db->SqlExecute("T0", "INSERT INTO Q_MOVIM (M_NUMRIC, M_CODICE) VALUES (1, '00000001')");
    const std::string set = Open("Q_UTENTI");
    ASSERT_FALSE(set.empty());
    ASSERT_FALSE(m_db->FindFirst(set, "U_CODICE='00000002'")); // true: no match
    MaskFieldRef* old = m_db->MFIELDS(set)->Find("U_OLDCOD");
    ASSERT_TRUE(old);
    PatronSaveRules rules;
    auto movements = [&](const std::string& card) {
        return m_db->SumExecute("Q_MOVIM", "1", "M_CODICE='" + card + "'");
    };

    // A card that is not lost cannot be replaced: the save is refused on
    // the field, and nothing moves.
    (*old)->FieldValue = vb::Variant(std::string("00000001"));
    RecordSave refused = Save(set, "Q_UTENTI", false);
    SetNextAnswer(mb::IdOk);
    EXPECT_FALSE(rules.BeforeWrite(refused));
    EXPECT_EQ(LastShownMessage().text, "LA TESSERA 00000001 NON RISULTA SMARRITA");
    EXPECT_EQ(refused.RefusedField, "U_OLDCOD");
    EXPECT_EQ(refused.OldCard, "");

    m_db->SqlExecute("T0", "UPDATE Q_UTENTI SET U_AUTORIZ='S' WHERE U_CODICE='00000001'");
    (*old)->FieldValue = vb::Variant(std::string("00000001"));
    RecordSave save = Save(set, "Q_UTENTI", false);
    ASSERT_TRUE(rules.BeforeWrite(save));
    EXPECT_EQ(save.OldCard, "00000001");
    m_db->BeginTrans("T1", true);
    rules.AfterWrite(save);
    m_db->CommitTrans("T1", true);
    EXPECT_EQ(save.NewCard, "00000002");
    EXPECT_EQ(movements("00000001"), 0);
    EXPECT_EQ(movements("00000002"), 1);
}

TEST_F(PatronSaveTest, TheRecordLayerRunsTheInstalledRules) {
    PatronSaveRules* none = dynamic_cast<PatronSaveRules*>(&RecordSaveRulesHook()());
    EXPECT_EQ(none, nullptr);
    InstallPatronSaveRules();
    EXPECT_NE(dynamic_cast<PatronSaveRules*>(&RecordSaveRulesHook()()), nullptr);
    RecordSaveRulesHook().Reset();
}

} // namespace
} // namespace kora::test
