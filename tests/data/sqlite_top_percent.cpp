// TOP n PERCENT on SQLite: 100 percent is every row (no LIMIT 100), another
// share is counted from the statement's own rows, rounded up; the families
// query of the tree picker runs with its inner TOP 1 kept in its parentheses.

#include <gtest/gtest.h>

#include "data/connection.h"
#include "data/sqlite_dialect.h"
#include "kit/sqlite_fixture.h"

namespace {

TEST(SqliteTopPercent, Text) {
  EXPECT_EQ(data::rewriteForSqlite("SELECT     TOP 100 PERCENT a FROM T ORDER BY a"), "SELECT      a FROM T ORDER BY a");
  EXPECT_EQ(data::rewriteForSqlite("select top 100 percent a, (select top 1 b from U order by b desc) as r from T"),
            "select  a, (select  b from U order by b desc LIMIT 1) as r from T");
}

TEST(SqliteTopPercent, Rows) {
  kit::makeSqliteDb("PCT", "CREATE TABLE T (a INTEGER);\n"
                           "INSERT INTO T VALUES (1),(2),(3),(4),(5),(6),(7),(8),(9),(10),(11);\n");
  data::Connection cn;
  cn.Open(kit::sqliteConnString("PCT"));
  struct Case {
    const char* sql;
    size_t rows;
    int64_t first;
  };
  for (const Case& c : {Case{"SELECT TOP 100 PERCENT a FROM T ORDER BY a DESC", 11, 11},
                        Case{"SELECT TOP 50 PERCENT a FROM T ORDER BY a", 6, 1},
                        Case{"SELECT TOP 10 PERCENT a FROM T WHERE a > 1 ORDER BY a DESC", 1, 11},
                        Case{"SELECT TOP (100) PERCENT a FROM T", 11, 1}}) {
    auto rs = cn.query(c.sql);
    ASSERT_EQ(rs.rows.size(), c.rows) << c.sql;
    EXPECT_EQ(rs.rows[0][0], vb::Variant(c.first)) << c.sql;
  }
}

// The share is counted over the same rows: a text column's day-first text
// stays text in the count as in the statement.
TEST(SqliteTopPercent, CountsTheRowsTheStatementReads) {
  kit::makeSqliteDb("PCT2", "CREATE TABLE U (a INTEGER, s VARCHAR(10), d DATETIME);\n"
                            "INSERT INTO U VALUES (1,'01/02/2024','2024-02-01 00:00:00'),(2,'01/02/2024','2024-02-01 00:00:00'),"
                            "(3,'x','2024-02-01 00:00:00'),(4,'01/02/2024','2024-02-02 00:00:00');\n");
  data::Connection cn;
  cn.Open(kit::sqliteConnString("PCT2"));
  EXPECT_EQ(cn.query("SELECT TOP 50 PERCENT a FROM U WHERE s = '01/02/2024' ORDER BY a").rows.size(), 2u);
  EXPECT_EQ(cn.query("SELECT TOP 50 PERCENT a FROM U WHERE d = '01/02/2024' ORDER BY a").rows.size(), 2u);
}

}  // namespace
