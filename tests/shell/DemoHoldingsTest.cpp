// The demo catalogue as the first start makes it, through the record layer:
// a holding stored from its title's link is linked to it.
#include "ShellTestSupport.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kora;

namespace {

class DemoHoldingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        ASSERT_EQ(shell::PrepareDemoCatalogue(m_install.Home(), test::Examples()), "");
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(m_install.HomeFile("CATALOGO.MDB"));
    }
    void TearDown() override {
        for (std::string& set : m_sets)
            m_db->CloseRecordset(set);
        m_db->ShutDown();
        ErrClear(true);
    }
    std::string Open(const std::string& table, const std::string& index = {}) {
        m_sets.push_back(m_db->OpenRecordset("DEMO", table, 1, index));
        return m_sets.back();
    }
    // Stores a new record with the given mask values; its UNK.
    std::int32_t Store(const std::string& set,
                       const std::vector<std::pair<std::string, std::string>>& values) {
        std::shared_ptr<MaskCollection> mask = m_db->MFIELDS(set);
        for (const MaskFieldRef& f : *mask)
            f->FieldValue = vb::Variant(std::string());
        for (const auto& [name, value] : values) {
            MaskFieldRef* f = mask->Find(name);
            EXPECT_TRUE(f) << name << " is not in the mask";
            if (f) (*f)->FieldValue = vb::Variant(value);
        }
        m_db->RecUpdate(set, *mask, true);
        return static_cast<std::int32_t>(m_db->FieldValue(set, "UNK").ToLong());
    }

    test::Installation m_install;
    DbObjRef m_db;
    std::vector<std::string> m_sets;
};

TEST_F(DemoHoldingsTest, AHoldingTypedFromItsTitlesLinkIsLinkedToIt) {
    const std::string titles = Open("CATALOGO");
    const std::int32_t title = Store(titles, {{"TITOLO", "Il fu Mattia Pascal"}});
    ASSERT_GT(title, 0);
    // What the title's holdings link gives the new holding's window.
    const std::string holdings = Open("POSSEDUTO");
    const std::int32_t holding =
        Store(holdings,
              {{"INV", "INV000020"}, {"COLLOCAZIONE", "A.2.1"}, {"UNKLNK", std::to_string(title)}});
    ASSERT_GT(holding, 0);
    EXPECT_EQ(m_db->FieldValue(holdings, "MAINUNK").ToLong(), title);
    EXPECT_EQ(m_db->FieldValue(holdings, "UNKLNK").ToLong(), title);
}

} // namespace
