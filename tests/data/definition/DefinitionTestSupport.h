#pragma once
// Shared helpers of the definition tests: column sources without a
// database, a set that answers with them, and a clean error state.

#include "common/ErrorConvention.h"
#include "data/definition/ColumnSource.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Err.h"
#include "support/DaoTables.h"
#include "support/RaisedErrors.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace kora::test {

inline ColumnSource Columns(const std::string& name, std::initializer_list<ColumnInfo> columns) {
    ColumnSource source;
    source.Name = name;
    source.Columns = columns;
    return source;
}

// A set whose recordset columns are given by the test.
class FakeSet : public RecsDefinition {
public:
    explicit FakeSet(ColumnSource columns) : m_columns(std::move(columns)) {
        Name = m_columns.Name;
        SetName = m_columns.Name;
    }
    std::optional<ColumnSource> Columns() const override { return m_columns; }

private:
    ColumnSource m_columns;
};

// Every test starts with no pending error and the default database options.
class DefinitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        vb::Err().Clear();
        m_saved = DbOptions();
        DbOptions() = DbOptionsRecord{};
        m_libCode = LibCode();
        m_libCodeAlt = LibCodeAlt();
    }
    void TearDown() override {
        DbOptions() = m_saved;
        LibCode() = m_libCode;
        LibCodeAlt() = m_libCodeAlt;
        ErrClear(true);
        vb::Err().Clear();
    }

private:
    DbOptionsRecord m_saved;
    std::string m_libCode;
    std::string m_libCodeAlt;
};

} // namespace kora::test
