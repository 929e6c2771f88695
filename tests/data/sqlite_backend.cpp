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
