#include "data/sqlite_backend.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>

#include "data/backends.h"
#include "data/connection.h"
#include "data/fault_backend.h"
#include "data/sqlite_reader.h"
#include "kit/sqlite_fixture.h"
#include "kit/wait_spy.h"
#include "platform/environment.h"
#include "platform/text.h"

namespace {

using vb::Variant;

const char* kScript = R"(
CREATE TABLE MA_CUENTAS (CODIGO VARCHAR(11) COLLATE TSQL_CI PRIMARY KEY, DESCRIPCION VARCHAR(60) COLLATE TSQL_CI, TITULO BIT);
CREATE TABLE MV (ID INTEGER PRIMARY KEY, CUENTA VARCHAR(11) COLLATE TSQL_CI REFERENCES MA_CUENTAS(CODIGO),
                 FECHA DATETIME, IMPORTE MONEY NOT NULL, TC VARCHAR(4) COLLATE TSQL_CI);
INSERT INTO MA_CUENTAS VALUES ('1','Activo',1),('11','Caja',1),('11101','Caja chica',0),('0001','Ñandú',0);
INSERT INTO MV (CUENTA,FECHA,IMPORTE,TC) VALUES ('11101','05/03/2024',0.10,'FC'), ('11101','2024-03-05 00:00:00',0.20,'fc'),
  ('11101','2024-03-06 00:00:00',1000000.5,'NC'), ('11101','2024-03-05 10:30:00',5,'FC');
)";

using kit::WaitSpy;

class SqliteBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cs_ = kit::makeSqliteDb("Demo", kScript);
    cn_.Open(cs_);
  }
  Variant scalar(const std::string& sql) {
    auto r = cn_.query(sql);
    EXPECT_FALSE(r.rows.empty()) << sql;
    return r.rows.empty() ? Variant() : r.rows[0][0];
  }
  std::string cs_;
  data::Connection cn_;
};

TEST_F(SqliteBackendTest, ServerSemanticsOnTheFixture) {
  platform::setClock([] { return vb::Date{2024, 7, 9, 13, 45, 10}; });
  struct Case {
    const char* sql;
    Variant expected;
  };
  const Case cases[] = {
      {"select count(*) from MV where TC = 'FC  '", int64_t(3)},
      {"select count(*) from MV where 'fc' = 'FC  '", int64_t(4)},
      {"select count(*) from MA_CUENTAS where CODIGO = '1'", int64_t(1)},          // '1' <> '0001'
      {"select count(*) from MA_CUENTAS where CODIGO = ' 1'", int64_t(0)},         // leading blanks count
      {"select count(*) from MA_CUENTAS where DESCRIPCION = 'ÑANDÚ'", int64_t(1)}, // Latin-1 folds
      {"select count(*) from MA_CUENTAS where DESCRIPCION = 'Nandu'", int64_t(0)}, // accents count
      {"select count(*) from MA_CUENTAS where LTRIM(RTRIM(DESCRIPCION)) ='CAJA'", int64_t(1)},
      {"select count(*) from MA_CUENTAS where rtrim(CODIGO) in ('11 ','1')", int64_t(2)},
      {"select isnull(sum(IMPORTE),0) from MV where 1=0", int64_t(0)},
      {"select sum(IMPORTE) as total from MV where FECHA = '05/03/2024'", vb::Currency::fromRaw(3000)},
      {"select sum(IMPORTE) from MV", vb::Currency::fromRaw(10000058000)},
      {"SELECT TOP 1 CODIGO FROM dbo.MA_CUENTAS with(nolock) ORDER BY CODIGO DESC", "11101"},
      {"select count(*) from MA_CUENTAS where len(CODIGO)=5and (TITULO=0)", int64_t(1)},
      {"select count(*) from MV where FECHA <= '31/12/2024' and FECHA >= '5/3/24'", int64_t(4)},
      {"select count(*) from MA_CUENTAS where DESCRIPCION like 'CAJA%'", int64_t(2)},
      {"select count(*) from MA_CUENTAS where DESCRIPCION like 'ñand_'", int64_t(1)},
      {"select count(*) from MA_CUENTAS where CODIGO like '[0-1]1%'", int64_t(2)},
      {"select CODIGO + '-' + DESCRIPCION from MA_CUENTAS where CODIGO='11'", "11-Caja"},
      {"select len('ab  ')", int64_t(2)},
      {"select len('ñb  ' + '.') - 1", int64_t(4)},
      {"select datalength('ñb  ')", int64_t(5)},  // the text's bytes, trailing blanks kept
      {"select charindex('B','abc')", int64_t(2)},
      {"select substring('abcdef', 0, 3)", "ab"},
      {"select count(*) from MV where year(FECHA) = 2024 and month(FECHA) = 3 and day(FECHA) = 5", int64_t(3)},
      {"select getdate() as fecha", vb::Date{2024, 7, 9, 13, 45, 10}},
  };
  for (const Case& c : cases) EXPECT_EQ(scalar(c.sql), c.expected) << c.sql;
  platform::setClock(nullptr);
}

// Our SQL functions run inside SQLite's C code: arguments at the edges of
// the number range must give a value or a statement error, never an
// exception through C, an overflow or an endless loop.
TEST_F(SqliteBackendTest, FunctionsAtTheEdgesOfTheRange) {
  struct Case {
    const char* sql;
    double expected;
  };
  const Case sums[] = {
      // Whole numbers beyond the money range, then a fraction: a plain sum.
      {"select sum(v) from (select 1000000000000000 as v union all select 0.5)", 1000000000000000.5},
      // Two money values whose exact sum leaves the money range.
      {"select sum(v) from (select 900000000000000.5 as v union all select 900000000000000.5)", 1800000000000001.0},
  };
  for (const Case& c : sums) EXPECT_DOUBLE_EQ(vb::CDbl(scalar(c.sql)), c.expected) << c.sql;
  EXPECT_EQ(scalar("select substring('abc', 9223372036854775807, 10)"), Variant(""));
  EXPECT_EQ(scalar("select substring('abc', 2, 9223372036854775807)"), Variant("bc"));
  EXPECT_EQ(scalar("select replicate('', 9000000000000000000)"), Variant(""));
  EXPECT_THROW(cn_.query("select sum(v) from (select 9223372036854775807 as v union all select 1)"), vb::Error);
  EXPECT_EQ(scalar("select count(*) from MV"), Variant(int64_t(4)));  // the connection goes on
}

TEST(LikeTsql, PatternsAsOnTheServer) {
  struct Case {
    const char* pattern;
    const char* text;
    int escape;
    bool match;
  };
  const std::string many(200, 'a');
  const Case cases[] = {
      {"%", "", -1, true},
      {"%%a%", "xxA", -1, true},
      {"a%b%c", "aXbYc", -1, true},
      {"a%b%c", "aXbYcZ", -1, false},
      {"%ab", "aab", -1, true},  // the "%" must take one more character
      {"_b_", "abc", -1, true},
      {"_b_", "ab", -1, false},
      {"[a-c]%", "Bravo", -1, true},
      {"[^a-c]%", "bravo", -1, false},
      {"[]x", "[]x", -1, true},  // no closing bracket after the first: plain text
      {"[abc", "[abc", -1, true},
      {"[]a]%", "]b", -1, true},  // a "]" first in a class is one of its characters
      {"100!%", "100%", '!', true},
      {"100!%", "1000", '!', false},
      {"a%%", "a%", '%', true},  // "%%" with "%" as escape: a literal "%"
      {"a%%", "ab", '%', false},
      {"a%", "abc", '%', true},  // a last lone escape character is a wildcard
      {"%a%a%a%a%a%a%a%a%a%a%b", many.c_str(), -1, false},
      // a code's own "_", "%" and "[" in the bracket form stand for themselves
      {"1101010[_]%", "1101010_", -1, true},
      {"1101010[_]%", "11010101", -1, false},
      {"5[%]%", "5%x", -1, true},
      {"5[%]%", "55", -1, false},
      {"[[]a%", "[a", -1, true},
      {"[[]a%", "xa", -1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(data::likeTsql(c.pattern, c.text, c.escape), c.match) << c.pattern << " / " << c.text;
}

// An ASCII literal start and then "%" only is matched without decoding; a
// one-letter class in front ("[a]b%") means the same and takes the general
// matcher, so both must agree on every text.
TEST(LikeTsql, LiteralStartsAgreeWithTheGeneralMatcher) {
  const char* starts[] = {"", "1", "11", "ab", "AB", "a b", "11 ", "x]"};
  const char* ends[] = {"%", "%%"};
  const char* texts[] = {"",       "1",        "11",       "110",  "11 ",        "1 1", "ab",   "ABc",
                         "aB\xc3\xb1", "\xc3\xa1" "b", "a b", "A B ", "a\x80" "b", "x]", "X]y", " ab"};
  for (const char* start : starts)
    for (const char* end : ends)
      for (const char* text : texts) {
        const std::string plain = std::string(start) + end;
        if (!*start) {
          EXPECT_TRUE(data::likeTsql(plain, text)) << plain << " / " << text;
          continue;
        }
        const std::string general = std::string("[") + start[0] + "]" + (start + 1) + end;
        EXPECT_EQ(data::likeTsql(plain, text), data::likeTsql(general, text)) << plain << " / " << text;
      }
}

// Money comes back from SQLite as a double; an amount of at most four
// decimals must still read and add up exactly, anything else as a double.
TEST_F(SqliteBackendTest, MoneyReadAndSummedExactly) {
  struct Case {
    const char* sql;
    Variant expected;
  };
  const Case cases[] = {
      {"select IMPORTE from MV where TC = 'NC'", vb::Currency::fromRaw(10000005000)},
      {"select sum(v) from (select 0.1 as v union all select 0.2 union all select -0.3)", vb::Currency()},
      {"select sum(v) from (select 99999999999.9999 as v union all select 0.0001)", vb::Currency::fromRaw(1000000000000000)},
      {"select 12.5 as v", vb::Currency::fromRaw(125000)},
      // beyond 1e11 the printed value decides
      {"select sum(v) from (select 123456789012.5 as v union all select 1)", vb::Currency::fromRaw(1234567890135000)},
  };
  for (const Case& c : cases) EXPECT_EQ(scalar(c.sql), c.expected) << c.sql;
  for (const char* sql : {"select 0.12345 as v", "select sum(v) from (select 0.12345 as v union all select 1)"}) {
    const Variant v = scalar(sql);
    EXPECT_TRUE(v.isDouble()) << sql;
  }
  EXPECT_DOUBLE_EQ(vb::CDbl(scalar("select sum(v) from (select 0.12345 as v union all select 1)")), 1.12345);
}

TEST_F(SqliteBackendTest, ConstraintErrorsUseServerNumbers) {
  struct Case {
    const char* sql;
    int32_t native;
    int32_t number;  // raised, as the server's provider does
  };
  constexpr int32_t kIntegrity = vb::err::DB_E_INTEGRITYVIOLATION, kRefused = vb::err::DB_E_ERRORSINCOMMAND;
  const Case cases[] = {
      {"INSERT INTO MA_CUENTAS (CODIGO) VALUES ('caja'), ('1  ')", 2627, kIntegrity},
      {"INSERT INTO MV (CUENTA, IMPORTE) VALUES ('999', 1)", 547, kIntegrity},
      {"INSERT INTO MV (CUENTA, IMPORTE) VALUES ('1', NULL)", 515, kIntegrity},
      {"SELEC * FROM MV", 102, kRefused},
      {"SELECT * FROM NADA", 208, kRefused},
  };
  for (const Case& c : cases) {
    long before = cn_.statementCount();
    try {
      cn_.Execute(c.sql);
      ADD_FAILURE() << c.sql;
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number, c.number) << c.sql;
      EXPECT_FALSE(e.source.empty());
    }
    EXPECT_EQ(cn_.statementCount(), before + 1);
    ASSERT_EQ(cn_.errors().Count(), 1) << c.sql;
    EXPECT_EQ(cn_.errors()(0).nativeError, c.native) << c.sql;
    if (c.native == 2627) {
      EXPECT_EQ(cn_.errors()(0).sqlState, "23000");
    }
  }
  cn_.Execute("select 1");  // the next call starts clean
  EXPECT_EQ(cn_.errors().Count(), 0);
}

TEST_F(SqliteBackendTest, BatchGoesOnAfterAFailingPieceAndCollectsErrors) {
  std::string batch =
      "BEGIN TRANSACTION \r\r\rINSERT INTO MA_CUENTAS (CODIGO) VALUES ('2')\r"
      "INSERT INTO MA_CUENTAS (CODIGO) VALUES ('1')\rINSERT INTO MA_CUENTAS (CODIGO) VALUES ('3')\r"
      "INSERT INTO MA_CUENTAS (CODIGO) VALUES ('11')\r";
  long affected = 0;
  EXPECT_THROW(cn_.Execute(batch, &affected), vb::Error);
  ASSERT_EQ(cn_.errors().Count(), 2);
  EXPECT_EQ(cn_.errors()(0).nativeError, 2627);
  EXPECT_EQ(cn_.errors()(1).nativeError, 2627);
  EXPECT_EQ(affected, 2);
  EXPECT_EQ(scalar("select count(*) from MA_CUENTAS where CODIGO in ('2','3')"), Variant(int64_t(2)));
  cn_.Execute("ROLLBACK TRANSACTION");
  EXPECT_EQ(scalar("select count(*) from MA_CUENTAS where CODIGO in ('2','3')"), Variant(int64_t(0)));

  cn_.Execute("BEGIN TRANSACTION \r\r\rINSERT INTO MA_CUENTAS (CODIGO) VALUES ('4')\r");
  cn_.Execute("COMMIT TRANSACTION");
  EXPECT_EQ(scalar("select count(*) from MA_CUENTAS where CODIGO = '4'"), Variant(int64_t(1)));
  EXPECT_EQ(cn_.lastInsertId(), 5);
  // A statement's first word is read past a comment.
  affected = 0;
  cn_.Execute("/* alta */ INSERT INTO MA_CUENTAS (CODIGO) VALUES ('6')", &affected);
  EXPECT_EQ(affected, 1);

  // Another connection's write outlasts the whole wait of the transaction's
  // start: nothing after it runs, though the write ends the moment a
  // statement after it would wait; also where the BEGIN follows the ";" of
  // an empty statement.
  for (const char* begin : {"BEGIN TRANSACTION", ";BEGIN TRANSACTION"}) {
    SCOPED_TRACE(begin);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(kit::sqliteDbPath("Demo").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
      WaitSpy spy(30001, [other] { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); });
      cn_.Close();
      cn_.Open(cs_);  // through the spy
      EXPECT_THROW(cn_.Execute(std::string(begin) + " \r\r\rINSERT INTO MA_CUENTAS (CODIGO) VALUES ('5')\r"),
                   vb::Error);
      ASSERT_EQ(cn_.errors().Count(), 1);
      EXPECT_EQ(cn_.errors()(0).nativeError, 1222);
      EXPECT_FALSE(WaitSpy::released());
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(scalar("select count(*) from MA_CUENTAS where CODIGO = '5'"), Variant(int64_t(0)));
  }
}

// What SQLite runs of a text decides its rows affected and its locks:
// every statement of a piece by its own first word (past the ";" of an
// empty statement), and the rows SQLite itself counts as changed.
TEST_F(SqliteBackendTest, AffectedRowsAndTransactionsAsSqliteRunsThem) {
  struct Case {
    const char* sql;
    long affected;
    bool writeLockHeld;  // afterwards: a transaction that took the write lock is open
  };
  const Case cases[] = {
      {"BEGIN TRANSACTION; UPDATE MV SET TC = 'X' WHERE IMPORTE < 10; COMMIT TRANSACTION", 3, false},
      {";BEGIN", 0, true},
      {"SELECT 1;;BEGIN", 0, true},
      {"INSERT INTO MA_CUENTAS (CODIGO) VALUES ('7');;INSERT INTO MA_CUENTAS (CODIGO) VALUES ('8')", 2, false},
      {";UPDATE MV SET TC = 'Y'", 4, false},
      {"WITH c AS (SELECT '9' AS k) INSERT INTO MA_CUENTAS (CODIGO) SELECT k FROM c", 1, false},
      {"DELETE FROM MA_CUENTAS WHERE CODIGO = '9'; CREATE TABLE Z (A)", 1, false},
      {"UPDATE MV SET TC = 'R' WHERE IMPORTE < 10 RETURNING ID, TC", 3, false},
  };
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(kit::sqliteDbPath("Demo").c_str(), &other), SQLITE_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    long affected = 0;
    cn_.Execute(c.sql, &affected);
    EXPECT_EQ(affected, c.affected);
    // Another connection may write only when no write lock is held here.
    const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_EQ(rc, c.writeLockHeld ? SQLITE_BUSY : SQLITE_OK);
    if (c.writeLockHeld) cn_.Execute("ROLLBACK");
  }
  sqlite3_close(other);
  EXPECT_EQ(scalar("select count(*) from MV where TC = 'Y'"), Variant(int64_t(1)));
  EXPECT_EQ(scalar("select count(*) from MV where TC = 'R'"), Variant(int64_t(3)));
  EXPECT_EQ(scalar("select count(*) from MA_CUENTAS where CODIGO in ('7', '8', '9')"), Variant(int64_t(2)));
}

// A statement waits for another connection's lock as long as the command
// timeout says, but never more than 30 s, after which the user is asked.
TEST_F(SqliteBackendTest, ALockIsWaitedForUpToThirtySeconds) {
  struct Case {
    int commandTimeout;  // s
    int64_t waitedMs;
  };
  const Case cases[] = {{30, 30000}, {90, 30000}, {10, 10000}};
  WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
  cn_.Close();
  cn_.Open(cs_);  // through the spy
  EXPECT_EQ(scalar("select count(*) from MV"), Variant(int64_t(4)));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(kit::sqliteDbPath("Demo").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandTimeout);
    const int64_t before = WaitSpy::sleptMs();
    cn_.CommandTimeout = c.commandTimeout;
    EXPECT_THROW(cn_.Execute("UPDATE MV SET TC = TC"), vb::Error);
    ASSERT_EQ(cn_.errors().Count(), 1);
    EXPECT_EQ(cn_.errors()(0).nativeError, 1222);
    EXPECT_EQ(WaitSpy::sleptMs() - before, c.waitedMs);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST_F(SqliteBackendTest, CatalogListsTablesAndViewsAndColumns) {
  cn_.Execute("CREATE VIEW TA_USUARIOS AS SELECT CODIGO AS NOMBRE FROM MA_CUENTAS");
  auto t = cn_.OpenSchema(data::ado::adSchemaTables);
  ASSERT_EQ(t.columns[0].name, "TABLE_NAME");
  std::vector<std::string> names;
  for (auto& r : t.rows) names.push_back(r[0].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"MA_CUENTAS", "MV", "TA_USUARIOS"}));
  auto c = cn_.OpenSchema(data::ado::adSchemaColumns, "mv");
  ASSERT_EQ(c.columns[1].name, "COLUMN_NAME");
  ASSERT_EQ(c.rows.size(), 5u);
  EXPECT_EQ(c.rows[2][1], Variant("FECHA"));
}

TEST_F(SqliteBackendTest, LostLinkAndFailedOpenFromTheFaultBackEnd) {
  auto faults = std::make_shared<data::FaultControl>();
  data::installFaultBackend(faults);
  data::Connection cn;
  cn.Open(cs_);
  faults->failNextCalls(2);
  for (int i = 0; i < 2; ++i) {
    try {
      cn.Execute("select 1");
      ADD_FAILURE();
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number, vb::err::E_FAIL);
    }
    ASSERT_EQ(cn.errors().Count(), 1);
    EXPECT_EQ(cn.errors()(0).nativeError, 11);
    EXPECT_EQ(cn.errors()(0).sqlState, "08S01");
  }
  EXPECT_EQ(cn.State(), data::ado::adStateOpen);  // as ADO: still "open" after a lost link
  cn.Execute("select 1");
  EXPECT_EQ(faults->runs(), 3);

  cn.Close();
  faults->failNextOpens(1);
  EXPECT_THROW(cn.Open(), vb::Error);
  EXPECT_EQ(cn.errors().Count(), 1);
  EXPECT_EQ(cn.State(), data::ado::adStateClosed);
  cn.Open();
  EXPECT_EQ(faults->opens(), 3);
  data::installFaultBackend(nullptr);
}

// Every LIKE on an indexed text column runs with its range; the rows must
// be those of the LIKE alone (likeTsql), for every pattern on every text.
TEST(LikeRange, SameRowsAsTheLikeAlone) {
  const std::vector<std::string> texts = {
      "", "a", "A", "ab", "AB", "ab ", "ab  x", "Ab c", "abc", "abd", "ac", "b", "aXbYc", "xxA", "aab", "Bravo",
      "bravo", "[]x", "[abc", "]b", "100%", "1000", "a%", "a_b", "a%b", "a[b", "a]b", "1", "11", "11 ", " 11", "110",
      "1101", "12", "2", "ÁRBOL", "árbol", "arbol", "ärbol", "Ñandú", "ñandu", "Ñ", "Ö", "ö", "×", "÷", "ÿ", "z",
      "Z", "{", "@", "`", "zz", "€uro", "O'Brien"};
  const std::vector<std::string> patterns = {
      "%", "%%a%", "a%b%c", "%ab", "_b_", "[a-c]%", "[^a-c]%", "[]x", "[abc", "[]a]%", "a%", "A%", "ab%", "AB %",
      "ab  %", "ab", "AB", "ab ", "a[_]b", "a[%]%", "a[[]%", "a_%", "11%", "11", "11 %", "1_%", "1[1]%", "Árb%",
      "árb%", "ÑAND%", "ñ%", "Ö%", "×%", "ÿ%", "z%", "Z", "@%", "`%", "{%", "€%", "O'B%", "o'b_ien"};
  std::string script =
      "CREATE TABLE T (ID INTEGER PRIMARY KEY, C VARCHAR(20) COLLATE TSQL_CI, N INTEGER);\n"
      "CREATE INDEX IX_T_C ON T (C);\n";
  for (size_t i = 0; i < texts.size(); ++i)
    script += "INSERT INTO T (C, N) VALUES ('" + platform::sqlQuote(texts[i]) + "', " + std::to_string(i) + ");\n";
  data::Connection cn;
  cn.Open(kit::makeSqliteDb("LikeRange", script));
  for (const auto& p : patterns) {
    SCOPED_TRACE(p);
    std::vector<Variant> expected;
    for (size_t i = 0; i < texts.size(); ++i)
      if (data::likeTsql(p, texts[i])) expected.push_back(int64_t(i + 1));
    std::vector<Variant> got;
    for (const auto& row : cn.query("SELECT ID FROM T WHERE C LIKE '" + platform::sqlQuote(p) + "' ORDER BY ID").rows)
      got.push_back(row[0]);
    EXPECT_EQ(got, expected);
  }
  // The rows above came through the index.
  auto plan = cn.query("EXPLAIN QUERY PLAN SELECT ID FROM T WHERE C LIKE 'ab%'");
  ASSERT_FALSE(plan.rows.empty());
  EXPECT_NE(vb::CStr(plan.rows.back().back()).find("INDEX IX_T_C (C>? AND C<?)"), std::string::npos)
      << vb::CStr(plan.rows.back().back());
  // The catalog is read again when the schema changes: a view with a number
  // column of the same name takes the range away; a view that no longer
  // compiles takes away nothing.
  const auto ranged = [&] {
    auto p = cn.query("EXPLAIN QUERY PLAN SELECT ID FROM T WHERE C LIKE 'ab%'");
    return vb::CStr(p.rows.back().back()).find("(C>? AND C<?)") != std::string::npos;
  };
  cn.Execute("CREATE VIEW VN AS SELECT N AS C FROM T");
  EXPECT_FALSE(ranged());
  EXPECT_EQ(cn.query("SELECT count(*) FROM VN WHERE C LIKE '1%'").rows[0][0], Variant(int64_t(11)));
  cn.Execute("DROP VIEW VN");
  cn.Execute("CREATE TABLE GONE (C INTEGER); CREATE VIEW VB AS SELECT C FROM GONE; DROP TABLE GONE");
  EXPECT_TRUE(ranged());
  // A number column keeps the LIKE alone: 1 and 10..19 and 100.. start with "1".
  EXPECT_EQ(cn.query("SELECT count(*) FROM T WHERE N LIKE '1%'").rows[0][0],
            Variant(int64_t(1 + 10 + (texts.size() > 100 ? 1 : 0))));
}

TEST(TsqlCollation, ComparesAsTheServer) {
  EXPECT_EQ(data::compareTsqlCi("fc", "FC  "), 0);
  EXPECT_NE(data::compareTsqlCi("1", "0001"), 0);
  EXPECT_NE(data::compareTsqlCi(" a", "a"), 0);
  EXPECT_EQ(data::compareTsqlCi("ñandú", "ÑANDÚ"), 0);
  EXPECT_LT(data::compareTsqlCi("abc", "ABD"), 0);
  EXPECT_GT(data::compareTsqlCi("b", "A"), 0);
  EXPECT_NE(data::compareTsqlCi("a", "á"), 0);
  EXPECT_EQ(data::compareTsqlCi("Caja ÑANDÚ 1", "caja ñandú 1  "), 0);  // ASCII and Latin-1 mixed
  EXPECT_LT(data::compareTsqlCi("CAJA a", "caja á"), 0);
  EXPECT_LT(data::compareTsqlCi("ab", "abc"), 0);
  // Batched cells match rows by key: equal keys exactly when the collation
  // finds the texts equal.
  const char* texts[] = {"", " ", "AB", "ab  ", " ab", "Ab1", "ñandú", "ÑANDÚ ", "nandu", "a\x80", "A\x80 ", "caja Ñ",
                         "Šœžÿ", "šŒŽŸ", "sœzÿ"};
  for (const char* a : texts)
    for (const char* b : texts)
      EXPECT_EQ(data::collationKey(a) == data::collationKey(b), data::compareTsqlCi(a, b) == 0) << a << " / " << b;
}

}  // namespace

TEST_F(SqliteBackendTest, TextColumnsKeepDateShapedTextByteForByte) {
  kit::runSql("Demo", "CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(20) COLLATE TSQL_CI, VALOR VARCHAR(60) COLLATE TSQL_CI)");
  cn_.Execute("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('CIERRE', '31/12/2024')");
  {
    data::Recordset rs;
    rs.Open("SELECT * FROM TA_CONFIGURACION WHERE CLAVE = 'nada'", cn_, data::ado::adOpenKeyset, data::ado::adLockOptimistic);
    rs.AddNew();
    rs.Fields("CLAVE").setValue("APERTURA");
    rs.Fields("VALOR").setValue("01/02/2024");
    rs.Update();
  }
  EXPECT_EQ(scalar("select VALOR from TA_CONFIGURACION where CLAVE = 'CIERRE'"), Variant("31/12/2024"));
  EXPECT_EQ(scalar("select CLAVE from TA_CONFIGURACION where VALOR = '01/02/2024'"), Variant("APERTURA"));
  cn_.Execute("UPDATE TA_CONFIGURACION SET VALOR = '5/3/24 14:07' WHERE CLAVE = 'CIERRE'");
  EXPECT_EQ(scalar("select VALOR from TA_CONFIGURACION where CLAVE = 'CIERRE'"), Variant("5/3/24 14:07"));
  // The date column beside it still reads day-first literals as dates.
  EXPECT_EQ(scalar("select count(*) from MV where FECHA between '05/03/2024' and '5/3/2024 23:59'"), Variant(int64_t(3)));
  // A table this connection creates is known at once.
  cn_.Execute("CREATE TABLE NUEVA (CUANDO DATETIME, TEXTO VARCHAR(20) COLLATE TSQL_CI)");
  cn_.Execute("INSERT INTO NUEVA VALUES ('31/12/2024', '31/12/2024')");
  EXPECT_EQ(scalar("select CUANDO from NUEVA"), Variant(vb::Date{2024, 12, 31, 0, 0, 0}));
  EXPECT_EQ(scalar("select TEXTO from NUEVA"), Variant("31/12/2024"));
}

// A number named after a text column in a derived table keeps every row its
// LIKE matches.
TEST_F(SqliteBackendTest, LikeOnADerivedNumberNamedAsATextColumn) {
  EXPECT_EQ(scalar("select count(*) from (select ID + 0 as CODIGO from MV) x where CODIGO like '1%'"),
            Variant(int64_t(1)));
  EXPECT_EQ(scalar("with x as (select ID + 0 as CUENTA from MV) select count(*) from x where CUENTA like '1%'"),
            Variant(int64_t(1)));
}

// A statement that meets another program's lock waits for it; the catalog,
// read without waiting, must not lose the date columns meanwhile.
TEST_F(SqliteBackendTest, DateLiteralsUnderALockReleasedWhileTheStatementWaits) {
  WaitSpy spy;
  cn_.Close();
  cn_.Open(cs_);  // through the spy
  EXPECT_EQ(scalar("select count(*) from MV"), Variant(int64_t(4)));
  data::Connection other;
  other.Open(cs_);
  other.Execute("BEGIN EXCLUSIVE");  // readers wait too
  // The lock goes once the statement is seen waiting (or after a long bound,
  // so that a statement that never waits fails below instead of hanging).
  std::thread release([&] {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!WaitSpy::waited && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
    other.Execute("ROLLBACK");
  });
  cn_.Execute("INSERT INTO MV (CUENTA,FECHA,IMPORTE,TC) VALUES ('11101','07/03/2024',1,'FC')");
  release.join();
  EXPECT_TRUE(WaitSpy::waited) << "the statement never waited for the lock";
  EXPECT_EQ(scalar("select FECHA from MV where IMPORTE = 1"), Variant(vb::Date{2024, 3, 7, 0, 0, 0}));
}

// A connection that has not read the catalog yet, whose first statement meets
// another program's lock, still writes day-first dates as dates.
TEST_F(SqliteBackendTest, DateLiteralsInTheFirstStatementUnderALock) {
  struct Case {
    const char* sql;
    int importe;  // of the row it writes
  };
  const Case cases[] = {
      {"INSERT INTO MV (CUENTA,FECHA,IMPORTE,TC) VALUES ('11101','07/03/2024',1,'FC')", 1},
      {"UPDATE MV SET FECHA = '07/03/2024' WHERE IMPORTE = 5", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string cs = kit::makeSqliteDb("Fresh", kScript);
    WaitSpy spy;
    data::Connection fresh;
    fresh.Open(cs);  // through the spy; nothing run on it yet
    data::Connection other;
    other.Open(cs);
    other.Execute("BEGIN EXCLUSIVE");
    WaitSpy::waited = false;
    // The lock goes once the connection is seen waiting (or after a long
    // bound, so that one that never waits fails below instead of hanging).
    std::thread release([&] {
      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!WaitSpy::waited && std::chrono::steady_clock::now() < bound) std::this_thread::yield();
      other.Execute("ROLLBACK");
    });
    fresh.Execute(c.sql);
    release.join();
    EXPECT_TRUE(WaitSpy::waited) << "the statement never waited for the lock";
    // The text stored, not a reading of it.
    auto r = fresh.query("select '<' || FECHA || '>' from MV where IMPORTE = " + std::to_string(c.importe));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].get<std::string>(), "<2024-03-07 00:00:00>");
  }
}

// ------------------------------------------------------------ read-only users
// A user who may only read a file: each case runs in a child process that
// gives up the super-user's rights (which would write anyway) for another
// user's; exit code 0 when all it checks holds.
namespace {

constexpr uid_t kOwner = 65534;  // owns the shared folder and the file
constexpr uid_t kReader = 65533;  // in the owner's group, may only read the file
constexpr gid_t kGroup = 65534;

// In a child: gives up the super-user's rights for `uid`'s, in the owner's group.
void becomeUser(uid_t uid) {
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kGroup) != 0 || setuid(uid) != 0)) _exit(90);
}

// `meanwhile` runs in this process while the child runs.
int runAs(uid_t uid, const std::function<int()>& body, const std::function<void()>& meanwhile = nullptr) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    becomeUser(uid);
    int rc = 91;
    try {
      rc = body();
    } catch (const data::DbFailure&) {
      rc = 92;  // refused by the back end
    } catch (...) {
      rc = 93;
    }
    _exit(rc);
  }
  if (meanwhile) meanwhile();
  int status = -1;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two processes taking turns: one says it has come to a point and waits
// there until the other, having done its part, lets it go on. A process
// that ended closes its ends, so neither waits forever for a dead one.
struct Turns {
  int reached[2] = {-1, -1}, goOn[2] = {-1, -1};
  Turns() {
    if (pipe(reached) != 0 || pipe(goOn) != 0) throw std::runtime_error("pipe");
  }
  ~Turns() {
    for (int fd : {reached[0], reached[1], goOn[0], goOn[1]}) close(fd);
  }
  // In the child: here, and wait.
  void reach() {
    char c = 'r';
    if (write(reached[1], &c, 1) != 1 || read(goOn[0], &c, 1) != 1) _exit(94);
  }
  // In the parent: wait for the child to reach its point; let it go on.
  bool awaitChild() {
    close(std::exchange(reached[1], -1));
    char c = 0;
    return read(reached[0], &c, 1) == 1;
  }
  void letGo() {
    char c = 'g';
    if (write(goOn[1], &c, 1) != 1) ADD_FAILURE() << "the child is gone";
    close(std::exchange(goOn[1], -1));
  }
};

// A query's first value through our own back end, as the program reads it.
Variant firstValue(data::Backend& be, const std::string& sql) {
  long affected = 0;
  const auto r = be.run(sql, affected);
  return r.at(0).rows.at(0).at(0);
}

std::unique_ptr<data::Backend> openBackend(const std::string& path) {
  auto be = data::makeSqliteBackend();
  data::BackendTarget target;
  target.path = path;
  be->open(target);
  return be;
}

// In a child as `uid`: 0 when `sql` on `path` through our back end gives
// `expected`, 3 when it gives another value, 92 when the file is refused.
int readsAs(uid_t uid, const std::string& path, const char* sql, int64_t expected) {
  return runAs(uid, [&] {
    auto be = openBackend(path);
    return firstValue(*be, sql) == Variant(expected) ? 0 : 3;
  });
}

// 0 when opening `path` through our back end is refused for the file's
// state with exactly `text`; 3 when it reads, 4 when it is refused
// otherwise (what it said on standard error).
int refusalIs(const std::string& path, const std::string& text) {
  try {
    openBackend(path);
  } catch (const data::DbFailure& f) {
    const data::ErrorEntry& e = f.entries.at(0);
    if (e.description == text && e.nativeError == 926 && e.sqlState == "08004") return 0;
    std::fprintf(stderr, "refused: %d %s %s\n", int(e.nativeError), e.sqlState.c_str(), e.description.c_str());
    return 4;
  }
  return 3;
}

int refusedAs(uid_t uid, const std::string& path, const std::string& text) {
  return runAs(uid, [&] { return refusalIs(path, text); });
}

bool besideFile(const std::string& path, const char* suffix, struct stat* st = nullptr) {
  struct stat own {};
  return ::stat((path + suffix).c_str(), st ? st : &own) == 0;
}

// A temporary folder holding the file Solo.sqlite: table T of `rows` rows.
struct SharedFolder {
  std::string folder, path;
  explicit SharedFolder(const std::string& stem, const char* journalMode = "WAL", int rows = 3) {
    std::string made = "/tmp/" + stem + "XXXXXX";
    if (!mkdtemp(made.data())) throw std::runtime_error("mkdtemp");
    folder = made;
    path = folder + "/Solo.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string sql = "CREATE TABLE T (C TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < " + std::to_string(rows) + ") INSERT INTO T SELECT printf('%0500d', i) FROM n; "
                            "PRAGMA journal_mode = " + journalMode + ";";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("fixture");
  }
  // The file may only be read, and nothing made beside it.
  void closeToWriters() const {
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  }
  ~SharedFolder() {
    chmod(folder.c_str(), 0755);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
    rmdir(folder.c_str());
  }
};

}  // namespace

// A file this user may only read, in a folder the user may not write (where
// the log's shared index cannot be made), still opens and reads: read as it
// lies, whatever the folder's name holds that a URI would read otherwise.
// A data folder given by a relative path reads the same.
TEST(SqliteReadOnlyFile, InTheWriteAheadLogStillOpensAndReads) {
  struct Case {
    const char* stem;
    bool relative;  // opened as "Solo.sqlite" from inside its folder
  };
  const Case cases[] = {{"dsh60-readonly-", false},
                        {"dsh60-read%41only-", false},
                        {"dsh60-read?only#-", false},
                        {"dsh60-readonly-", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stem) + (c.relative ? " relative" : ""));
    SharedFolder shared(c.stem);
    shared.closeToWriters();
    const int rc = runAs(kOwner, [&] {
      if (c.relative && chdir(shared.folder.c_str()) != 0) return 4;
      auto be = openBackend(c.relative ? "Solo.sqlite" : shared.path);
      return firstValue(*be, "SELECT count(*) FROM T") == Variant(int64_t(3)) ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
  }
}

// A user who may only read a file still in the rollback journal reads it
// as usual: a row its owner commits later is there at the next read.
TEST(SqliteReadOnlyFile, InTheRollbackJournalSeesTheOwnersLaterCommit) {
  SharedFolder shared("dsh60-rollback-", "DELETE");
  ASSERT_EQ(chmod(shared.path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(shared.folder.c_str(), 0755), 0);
  Turns turns;
  const int rc = runAs(
      kOwner,
      [&] {
        auto be = openBackend(shared.path);
        const Variant before = firstValue(*be, "SELECT count(*) FROM T");
        turns.reach();
        const Variant after = firstValue(*be, "SELECT count(*) FROM T");
        return before == Variant(int64_t(3)) && after == Variant(int64_t(4)) ? 0 : 3;
      },
      [&] {
        ASSERT_TRUE(turns.awaitChild());
        // The owner's commit, the reader's file open meanwhile.
        ASSERT_EQ(chmod(shared.path.c_str(), 0644), 0);
        sqlite3* owners = nullptr;
        ASSERT_EQ(sqlite3_open(shared.path.c_str(), &owners), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(owners, "INSERT INTO T VALUES ('d')", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(owners);
        turns.letGo();
      });
  EXPECT_EQ(rc, 0) << "3: the owner's commit not seen";
  EXPECT_FALSE(besideFile(shared.path, "-journal"));
}

// A log or its index alone is what a writer that ended badly leaves: a user
// who may only read the file is refused it, told why, and leaves it as it
// lies. One that goes while the reader pauses between two looks (its
// writer was closing the file) is read.
TEST(SqliteReadOnlyFile, ALogOrIndexAloneIsRefused) {
  struct Case {
    const char* alone;
    bool goesAtThePause;  // removed once the reader has paused after its first look
  };
  const Case cases[] = {{"-wal", false}, {"-shm", false}, {"-wal", true}, {"-shm", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alone) + (c.goesAtThePause ? ", gone at the pause" : ""));
    SharedFolder shared("dsh60-alone-");
    FILE* f = std::fopen((shared.path + c.alone).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    shared.closeToWriters();
    if (!c.goesAtThePause) {
      EXPECT_EQ(refusedAs(kOwner, shared.path,
                          "Cannot open database: its write-ahead log is not whole; a user who may write the "
                          "file must open it first"),
                0)
          << "3: read as it lies";
      EXPECT_EQ(besideFile(shared.path, "-wal"), std::string(c.alone) == "-wal");
      EXPECT_EQ(besideFile(shared.path, "-shm"), std::string(c.alone) == "-shm");
      continue;
    }
    Turns turns;
    const int rc = runAs(
        kOwner,
        [&] {
          // The first pause between looks lets the file's writer finish.
          WaitSpy spy(20, [&] { turns.reach(); });
          auto be = openBackend(shared.path);
          return firstValue(*be, "SELECT count(*) FROM T") == Variant(int64_t(3)) ? 0 : 3;
        },
        [&] {
          ASSERT_TRUE(turns.awaitChild());
          ASSERT_EQ(chmod(shared.folder.c_str(), 0755), 0);
          ASSERT_EQ(std::remove((shared.path + c.alone).c_str()), 0);
          ASSERT_EQ(chmod(shared.folder.c_str(), 0555), 0);
          turns.letGo();
        });
    EXPECT_EQ(rc, 0) << "92: refused though the log went";
  }
}

// A writer that died in the middle of a transaction left its rollback
// journal beside the file: a user who may not roll it back is refused the
// file rather than shown rows half updated, also where the file's header
// already says write-ahead log (a writer that died switching it).
TEST(SqliteReadOnlyFile, AHotJournalIsRefusedNotReadHalfWritten) {
  for (bool walHeader : {false, true}) {
    SCOPED_TRACE(walHeader ? "write-ahead log header" : "rollback journal header");
    SharedFolder shared("dsh60-hot-journal-", "DELETE", 3000);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      sqlite3* db = nullptr;
      sqlite3_open(shared.path.c_str(), &db);
      // A small cache spills the unfinished update into the file itself.
      sqlite3_exec(db, "PRAGMA cache_size = 10; BEGIN; UPDATE T SET C = 'x' || C;", nullptr, nullptr, nullptr);
      _exit(0);  // no commit, no rollback
    }
    int status = -1;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(besideFile(shared.path, "-journal"));
    if (walHeader) {
      FILE* f = std::fopen(shared.path.c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      const unsigned char two[2] = {2, 2};
      ASSERT_EQ(std::fseek(f, 18, SEEK_SET), 0);
      ASSERT_EQ(std::fwrite(two, 1, 2, f), 2u);
      std::fclose(f);
    }
    shared.closeToWriters();
    EXPECT_EQ(refusedAs(kOwner, shared.path,
                        "Cannot open database: a program ended in the middle of a write; a user who may write "
                        "the file must open it first"),
              0)
        << "3: read";
    EXPECT_EQ(readsAs(kOwner, shared.path, "SELECT count(*) FROM T WHERE C LIKE 'x%'", 0), 92)
        << "0: read as it was before the update; 3: read half written";
  }
}

// In a folder shared by a group, or open to all, a user who may only read
// the file leaves nothing beside it that its owner cannot use: the owner's
// next write succeeds. With the owner's program running the reader reads
// through the owner's log; a log alone (its writer ended badly) is refused.
// The owner's program may also close the file after the reader has looked
// beside it and before its first read, and so remove its log and index.
TEST(SqliteReadOnlyFile, AReaderNeverLocksTheOwnerOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  enum class Beside { Nothing, OwnersLog, LogAlone, OwnerClosesMeanwhile };
  struct Case {
    mode_t folderMode;
    Beside beside;
    int readerExit;  // 0: read every row; 92: refused
  };
  const Case cases[] = {
      {00775, Beside::Nothing, 0},   {01777, Beside::Nothing, 0},  {00775, Beside::OwnersLog, 0},
      {01777, Beside::OwnersLog, 0}, {00775, Beside::LogAlone, 92},  {00775, Beside::OwnerClosesMeanwhile, 0},
      {01777, Beside::OwnerClosesMeanwhile, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.folderMode << " " << int(c.beside));
    SharedFolder shared("dsh60-shared-");
    ASSERT_EQ(chown(shared.folder.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(chmod(shared.folder.c_str(), c.folderMode), 0);
    ASSERT_EQ(chown(shared.path.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(chmod(shared.path.c_str(), 0644), 0);
    // The owner's program, running: a row written, its log and index beside
    // the file (SQLite gives the super-user's to the file's owner).
    sqlite3* owners = nullptr;
    int rows = 3;
    if (c.beside == Beside::OwnersLog || c.beside == Beside::OwnerClosesMeanwhile) {
      ASSERT_EQ(sqlite3_open(shared.path.c_str(), &owners), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(owners, "INSERT INTO T VALUES ('d')", nullptr, nullptr, nullptr), SQLITE_OK);
      rows = 4;
    } else if (c.beside == Beside::LogAlone) {
      FILE* f = std::fopen((shared.path + "-wal").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
      ASSERT_EQ(chown((shared.path + "-wal").c_str(), kOwner, kGroup), 0);
    }
    Turns turns;
    const bool closes = c.beside == Beside::OwnerClosesMeanwhile;
    const int read = runAs(
        kReader,
        [&] {
          if (closes) data::reader::setSeam([&, first = true]() mutable {
            if (std::exchange(first, false)) turns.reach();
          });
          auto be = openBackend(shared.path);
          return firstValue(*be, "SELECT count(*) FROM T") == Variant(int64_t(rows)) ? 0 : 3;
        },
        [&] {
          if (!closes) return;
          // The owner's close writes its log back into the file and
          // removes the log and its index.
          ASSERT_TRUE(turns.awaitChild());
          sqlite3_close(std::exchange(owners, nullptr));
          ASSERT_FALSE(besideFile(shared.path, "-wal"));
          ASSERT_FALSE(besideFile(shared.path, "-shm"));
          turns.letGo();
        });
    EXPECT_EQ(read, c.readerExit);
    // Nothing of the reader's lies beside the file.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      struct stat st {};
      if (besideFile(shared.path, suffix, &st)) {
        EXPECT_EQ(st.st_uid, kOwner) << suffix;
      }
    }
    if (c.beside == Beside::Nothing || closes) {
      EXPECT_FALSE(besideFile(shared.path, "-wal"));
      EXPECT_FALSE(besideFile(shared.path, "-shm"));
    }
    if (owners) sqlite3_close(owners);
    // The owner's next run writes.
    const int wrote = runAs(kOwner, [&] {
      auto be = openBackend(shared.path);
      long affected = 0;
      be->run("INSERT INTO T VALUES ('e')", affected);
      return affected == 1 && firstValue(*be, "SELECT count(*) FROM T") == Variant(int64_t(rows + 1)) ? 0 : 3;
    });
    EXPECT_EQ(wrote, 0);
  }
}

namespace {

// Another program that writes the file, in a process of its own forked
// while this one holds no connection to it (a fork of a process that holds
// one shares SQLite's state for the file and never opens it itself). It
// runs each text sent to it on one of two connections, "open" and "close"
// among them, and answers whether it ran. It ends when every process that
// may send it a text has let go of its pipe.
class OtherProgram {
 public:
  OtherProgram(const std::string& path, uid_t uid) {
    if (pipe(texts_) != 0 || pipe(answers_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ > 0) return;
    close(texts_[1]);
    close(answers_[0]);
    becomeUser(uid);
    sqlite3* db[2] = {nullptr, nullptr};
    for (;;) {
      uint32_t n = 0;
      if (::read(texts_[0], &n, sizeof n) != sizeof n) _exit(0);
      std::string text(n, '\0');
      if (n && ::read(texts_[0], text.data(), n) != ssize_t(n)) _exit(95);
      sqlite3*& cn = db[text[0] == '1' ? 1 : 0];
      text.erase(0, 1);
      int rc = SQLITE_OK;
      if (text == "open") rc = sqlite3_open(path.c_str(), &cn);
      else if (text == "close") rc = sqlite3_close(std::exchange(cn, nullptr));
      else rc = sqlite3_exec(cn, text.c_str(), nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) std::fprintf(stderr, "other program: %s: %s\n", text.c_str(), sqlite3_errstr(rc));
      const char ok = rc == SQLITE_OK ? 'y' : 'n';
      if (::write(answers_[1], &ok, 1) != 1) _exit(96);
    }
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  ~OtherProgram() {
    for (int fd : {texts_[0], texts_[1], answers_[0], answers_[1]}) close(fd);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // Runs each text in turn on connection `cn` (0 or 1); false at the first that fails.
  bool run(std::initializer_list<std::string> texts, int cn = 0) {
    for (const std::string& t : texts) {
      const std::string sent = std::to_string(cn) + t;
      const uint32_t n = uint32_t(sent.size());
      char ok = 'n';
      if (::write(texts_[1], &n, sizeof n) != sizeof n || ::write(texts_[1], sent.data(), n) != ssize_t(n) ||
          ::read(answers_[0], &ok, 1) != 1 || ok != 'y')
        return false;
    }
    return true;
  }

 private:
  int texts_[2] = {-1, -1}, answers_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// A book whose amounts sum to 0 in every committed state, over enough pages
// that a read mixing two states shows.
constexpr int kBookRows = 2000;
void makeBook(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "DROP TABLE T; CREATE TABLE A (ID INTEGER PRIMARY KEY, V INTEGER, P TEXT); "
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(kBookRows) +
                          ") INSERT INTO A SELECT i, CASE WHEN i % 2 THEN i ELSE 1 - i END, "
                          "printf('%0200d', i) FROM n;";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// One committed move: amounts between the first and last rows, and a row more.
const char* const kMove = "BEGIN; UPDATE A SET V = V + 7 WHERE ID = 1; "
                          "UPDATE A SET V = V - 7 WHERE ID = (SELECT max(ID) FROM A); "
                          "INSERT INTO A (V, P) VALUES (0, printf('%0200d', 0)); COMMIT";

std::string countAndSum(data::Backend& be) {
  long affected = 0;
  const auto r = be.run("SELECT count(*), sum(V) FROM A", affected);
  return vb::CStr(r.at(0).rows.at(0).at(0)) + " " + vb::CStr(r.at(0).rows.at(0).at(1));
}

std::string committed(int moves) { return std::to_string(kBookRows + moves) + " 0"; }

}  // namespace

// What a user who may only read a file reads while another program writes
// it: a state that was committed, or a refusal that says why, and from the
// next statement on what the other program committed since. The other
// program opens, writes, checkpoints and closes the file between two of the
// reader's statements, just before one (after the reader has looked at the
// file), or as the reader opens it; its log's index may go at the reader's
// open.
TEST(SqliteReadOnlyFile, ReadsCommittedStatesAndLaterCommits) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  struct Case {
    const char* name;
    bool ownerOpen;  // the other program has the file open (a move written) at the reader's start
    // The reader's part, on the back end opened after `atOpen` ran at the
    // open's seam; 0 when all it reads is right.
    std::function<void(OtherProgram&)> atOpen;
    std::function<int(data::Backend&, OtherProgram&)> reads;
  };
  const auto beforeNextRead = [](std::function<void()> action) {
    data::reader::setSeam([action = std::move(action)]() mutable {
      if (action) std::exchange(action, nullptr)();
    });
  };
  const auto expect = [](data::Backend& be, const std::string& want) {
    const std::string got = countAndSum(be);
    if (got != want) std::fprintf(stderr, "read %s, committed %s\n", got.c_str(), want.c_str());
    return got == want;
  };
  const Case cases[] = {
      {"written and closed between two reads", false, nullptr,
       [&](data::Backend& be, OtherProgram& other) {
         if (!expect(be, committed(0))) return 3;
         if (!other.run({"open", kMove, "PRAGMA wal_checkpoint(TRUNCATE)", "close"})) return 5;
         return expect(be, committed(1)) && expect(be, committed(1)) ? 0 : 3;
       }},
      {"written and closed after the look, before the read", false, nullptr,
       [&](data::Backend& be, OtherProgram& other) {
         if (!expect(be, committed(0))) return 3;
         bool wrote = false;
         beforeNextRead([&] { wrote = other.run({"open", kMove, "PRAGMA wal_checkpoint(TRUNCATE)", "close"}); });
         if (!expect(be, committed(1)) || !wrote) return 3;
         return expect(be, committed(1)) ? 0 : 3;
       }},
      {"reopened and written again before the first read", false, nullptr,
       [&](data::Backend& be, OtherProgram& other) {
         bool wrote = false;
         beforeNextRead([&] { wrote = other.run({"open", kMove, "close", "open", kMove}); });
         if (!expect(be, committed(2)) || !wrote) return 3;
         if (!other.run({kMove})) return 5;
         return expect(be, committed(3)) && other.run({"close"}) ? 0 : 3;
       }},
      {"its log comes as the reader opens the file", false,
       [](OtherProgram& other) { EXPECT_TRUE(other.run({"open", kMove})); },
       [&](data::Backend& be, OtherProgram& other) {
         if (!expect(be, committed(1))) return 3;
         if (!other.run({kMove})) return 5;
         return expect(be, committed(2)) && other.run({"close"}) ? 0 : 3;
       }},
      {"read through its log, written while open", true, nullptr,
       [&](data::Backend& be, OtherProgram& other) {
         if (!expect(be, committed(1))) return 3;
         if (!other.run({kMove})) return 5;
         return expect(be, committed(2)) && other.run({"close"}) ? 0 : 3;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedFolder shared("dsh60-committed-");
    makeBook(shared.path);
    ASSERT_EQ(chown(shared.folder.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(chmod(shared.folder.c_str(), 00775), 0);
    ASSERT_EQ(chown(shared.path.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(chmod(shared.path.c_str(), 0644), 0);
    ASSERT_FALSE(besideFile(shared.path, "-wal"));
    OtherProgram other(shared.path, kOwner);
    if (c.ownerOpen) {
      ASSERT_TRUE(other.run({"open", kMove}));
    }
    const int read = runAs(kReader, [&] {
      if (c.atOpen) beforeNextRead([&] { c.atOpen(other); });
      auto be = openBackend(shared.path);
      data::reader::setSeam(nullptr);
      return c.reads(*be, other);
    });
    EXPECT_EQ(read, 0) << "3: a read not of the last committed state; 5: the other program failed";
    // Nothing of the reader's lies beside the file; the owner's next run writes.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      struct stat st {};
      if (besideFile(shared.path, suffix, &st)) {
        EXPECT_EQ(st.st_uid, kOwner) << suffix;
      }
    }
    EXPECT_TRUE(other.run({"open", kMove, "close"}));
  }
}

// The owner's program has the file open and its log's index goes (its
// close removed it) as the reader opens the file: a reader never makes the
// index itself, which would lock the owner out; it is refused and leaves
// nothing beside the file.
TEST(SqliteReadOnlyFile, TheOwnersIndexGoneAtTheOpenIsNeverMadeByTheReader) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  SharedFolder shared("dsh60-index-gone-");
  ASSERT_EQ(chown(shared.folder.c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(chmod(shared.folder.c_str(), 00775), 0);
  ASSERT_EQ(chown(shared.path.c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(chmod(shared.path.c_str(), 0644), 0);
  OtherProgram owner(shared.path, kOwner);
  ASSERT_TRUE(owner.run({"open", "INSERT INTO T VALUES ('d')"}));
  ASSERT_TRUE(besideFile(shared.path, "-shm"));
  const int read = runAs(kReader, [&] {
    data::reader::setSeam([&, first = true]() mutable {
      if (std::exchange(first, false)) std::remove((shared.path + "-shm").c_str());
    });
    return refusalIs(shared.path,
                     "Cannot open database: its write-ahead log is not whole; a user who may write the file "
                     "must open it first");
  });
  EXPECT_EQ(read, 0) << "3: read; 4: refused otherwise";
  EXPECT_FALSE(besideFile(shared.path, "-shm"));
  EXPECT_TRUE(owner.run({"INSERT INTO T VALUES ('e')", "close"}));
}

// A user who may only read a file met by another program's lock as it opens
// the file (a commit waiting for a third connection's read holds every new
// read back) waits for it once, as any statement does, and is then asked.
TEST(SqliteReadOnlyFile, BehindAnotherProgramsLockWaitsOnceThenAsks) {
  SharedFolder shared("dsh60-reader-lock-", "DELETE");
  ASSERT_EQ(chmod(shared.folder.c_str(), 0755), 0);
  OtherProgram other(shared.path, geteuid());
  ASSERT_TRUE(other.run({"open", "BEGIN", "SELECT count(*) FROM T"}, 0));
  ASSERT_TRUE(other.run({"open", "PRAGMA busy_timeout = 0", "BEGIN", "INSERT INTO T VALUES ('x')"}, 1));
  ASSERT_FALSE(other.run({"COMMIT"}, 1)) << "the commit was not held back by the read";
  ASSERT_EQ(chmod(shared.path.c_str(), 0444), 0);
  const int rc = runAs(kOwner, [&] {
    WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
    try {
      openBackend(shared.path);
    } catch (const data::DbFailure& f) {
      const data::ErrorEntry& e = f.entries.at(0);
      if (e.nativeError == 1222 && WaitSpy::sleptMs() == 30000) return 0;
      std::fprintf(stderr, "refused after %lld ms: %d %s\n", static_cast<long long>(WaitSpy::sleptMs()),
                   int(e.nativeError), e.description.c_str());
      return 4;
    }
    return 3;
  });
  EXPECT_EQ(rc, 0) << "3: read; 4: not one wait of 30 s, then the lock";
  EXPECT_TRUE(other.run({"ROLLBACK"}, 1));
  EXPECT_TRUE(other.run({"ROLLBACK"}, 0));
}

// A reader's statement that fails because the owner's program opened or
// closed the file under it is run again on the file looked at anew; one
// that fails for what it asks (a write, a lock, a half-written file) is
// not, and says so at once.
TEST(SqliteReadOnlyFile, OnlyTheFilesOwnChangesAreLookedAtAgain) {
  struct Case {
    int code;
    bool again;
  };
  const Case cases[] = {
      {SQLITE_READONLY_CANTINIT, true}, {SQLITE_READONLY_RECOVERY, true}, {SQLITE_READONLY_DBMOVED, true},
      {SQLITE_CANTOPEN, true},          {SQLITE_IOERR_SHORT_READ, true},  {SQLITE_BUSY_RECOVERY, true},
      {SQLITE_CORRUPT, true},           {SQLITE_READONLY, false},         {SQLITE_READONLY_ROLLBACK, false},
      {SQLITE_BUSY, false},             {SQLITE_LOCKED, false},           {SQLITE_CONSTRAINT_UNIQUE, false},
      {SQLITE_ERROR, false},
  };
  for (const Case& c : cases) EXPECT_EQ(data::reader::changedUnder(c.code), c.again) << sqlite3_errstr(c.code);
  // A write refused fails at once, with no look again.
  SharedFolder shared("dsh60-reader-write-");
  shared.closeToWriters();
  const int rc = runAs(kOwner, [&] {
    WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
    auto be = openBackend(shared.path);
    try {
      long affected = 0;
      be->run("INSERT INTO T VALUES ('x')", affected);
    } catch (const data::DbFailure& f) {
      return f.entries.at(0).nativeError == 3906 && WaitSpy::sleptMs() == 0 ? 0 : 4;
    }
    return 3;
  });
  EXPECT_EQ(rc, 0) << "3: written; 4: not refused at once";
}

// The switch to the write-ahead log waits for another connection's read to
// end, as a read waits, rather than leaving the file as it was at once.
TEST(SqliteWriteAheadLog, TheSwitchWaitsForAnotherConnectionsRead) {
  const std::string cs = kit::makeSqliteDb("Ours", "CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(40) COLLATE TSQL_CI)");
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(kit::sqliteDbPath("Ours").c_str(), &reader), SQLITE_OK);
  sqlite3_stmt* reading = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT name FROM sqlite_schema", -1, &reading, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
  {
    // The read ends once the switch has waited a second for it.
    WaitSpy spy(1000, [&] { sqlite3_reset(reading); });
    data::Connection cn;
    cn.Open(cs);
    cn.useWriteAheadLog();
    EXPECT_TRUE(WaitSpy::released());
    EXPECT_EQ(cn.query("PRAGMA journal_mode").rows.at(0).at(0), Variant("wal"));
  }
  sqlite3_finalize(reading);
  // Behind a read that never ends it gives up after 2 s, not after a
  // statement's whole wait, and leaves the file in the rollback journal.
  const std::string other = kit::makeSqliteDb("Held", "CREATE TABLE TA_CONFIGURACION (CLAVE VARCHAR(40) COLLATE TSQL_CI)");
  sqlite3* held = nullptr;
  ASSERT_EQ(sqlite3_open(kit::sqliteDbPath("Held").c_str(), &held), SQLITE_OK);
  ASSERT_EQ(sqlite3_prepare_v2(held, "SELECT name FROM sqlite_schema", -1, &reading, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
  {
    WaitSpy spy(std::numeric_limits<int>::max(), nullptr);
    data::Connection cn;
    cn.CommandTimeout = 90;
    cn.Open(other);
    cn.useWriteAheadLog();
    EXPECT_EQ(WaitSpy::sleptMs(), 2000);
    EXPECT_EQ(cn.query("PRAGMA journal_mode").rows.at(0).at(0), Variant("delete"));
  }
  sqlite3_finalize(reading);
  sqlite3_close(held);
  sqlite3_close(reader);
}

// SQLite reads no further than a NUL: a text holding one is refused whole,
// never run in part, never read forever.
TEST_F(SqliteBackendTest, ATextHoldingANulIsRefusedWhole) {
  using namespace std::string_literals;
  for (const std::string& sql : {"SELECT 1\0"s, "SELECT 1;\0"s, "UPDATE MV SET IMPORTE = 7;\0;SELECT 1"s,
                                "\0 UPDATE MV SET IMPORTE = 7"s, "SELECT 'a\0b'"s, "UPDATE MV SET IMPORTE = 7;\0"s,
                                "UPDATE MV SET IMPORTE = 7\0"s}) {
    SCOPED_TRACE(sql.size());
    EXPECT_THROW(cn_.Execute(sql), vb::Error);
    ASSERT_EQ(cn_.errors().Count(), 1);
    EXPECT_EQ(cn_.errors()(0).nativeError, 102);
    EXPECT_EQ(cn_.errors()(0).description, "Incorrect syntax: the statement text holds a NUL character.");
  }
  EXPECT_EQ(scalar("select count(*) from MV where IMPORTE = 7"), Variant(int64_t(0)));
}

// A statement's first word as SQLite reads the text it runs: its block
// comments end at the first "*/" and do not nest.
TEST(SqliteStatementStart, IsReadAsSqliteReadsIt) {
  struct Case {
    const char* sql;
    const char* word;
    bool starts;
  };
  const Case cases[] = {
      {"/* /* */ SELECT 1 -- */ begin", "select", true},
      {"/* /* */ SELECT 1 -- */ begin", "begin", false},
      {"/* /* */ INSERT INTO T VALUES (1) -- */ begin", "insert", true},
      {"-- begin\r\n  begin immediate", "begin", true},
      {"--x\rbegin\nupdate", "update", true},  // a lone CR does not end SQLite's line comment
      {"\t/* a */\f/**/Delete FROM T", "delete", true},
      {"beginning", "begin", false},
      {"/* begin", "begin", false},
      {"'begin'", "begin", false},
      {"/*/ begin */ SELECT 1", "select", true},  // "/*/" opens a comment and does not close it
      {"/*/ begin */ SELECT 1", "begin", false},
      {";BEGIN", "begin", true},  // SQLite skips an empty statement
      {" ;\n;/* */; begin", "begin", true},
      {"; -- begin\n SELECT 1", "select", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(data::sqliteStatementStartsWith(c.sql, c.word), c.starts) << c.sql << " / " << c.word;
}

// "distinct", "group" or "having" inside a value or a comment leaves the
// statement updatable row by row: the edit lands on the row it was read from,
// never on an equal row before it.
TEST_F(SqliteBackendTest, UpdateFindsItsRowWhenAValueHoldsAClauseWord) {
  kit::runSql("Demo", "CREATE TABLE DOBLE (A VARCHAR(10) COLLATE TSQL_CI, B VARCHAR(10) COLLATE TSQL_CI)");
  for (const char* where : {"WHERE A <> 'group'", "WHERE A <> 'x distinct' -- having\n",
                            "/* group */ WHERE [A] <> 'select'"}) {
    cn_.Execute("DELETE FROM DOBLE");
    cn_.Execute("INSERT INTO DOBLE VALUES ('x', '1')");
    cn_.Execute("INSERT INTO DOBLE VALUES ('x', '1')");
    {
      data::Recordset rs;
      rs.Open(std::string("SELECT * FROM DOBLE ") + where, cn_, data::ado::adOpenKeyset, data::ado::adLockOptimistic);
      rs.MoveNext();
      rs.Fields("B").setValue("2");
      rs.Update();
    }
    EXPECT_EQ(scalar("select group_concat(B, ',') from (select B from DOBLE order by rowid)"), Variant("1,2")) << where;
  }
}
