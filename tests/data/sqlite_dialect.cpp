/*
 * Tests for the layer that rewrites server SQL into SQLite SQL. Most tests hold a table of input
 * and expected-output pairs and check each pair against one function. `rewriteForSqlite` is called
 * with no catalog, with a predicate that names the text columns, or with `DateColumns`; the
 * catalog decides which LIKE conditions get a range and which literals become ISO dates. Other
 * tests cover converting day-first dates, splitting a script into statements, and finding the
 * single table of a query. One test opens a real SQLite file through `Connection` and `Recordset`.
 */
#include "data/sqlite_dialect.h"
#include "data/sqlite_backend.h"

#include <gtest/gtest.h>

#include "data/connection.h"
#include "kit/sqlite_fixture.h"
#include "platform/vb.h"

using data::rewriteForSqlite;

namespace {

// An input and the output wanted for it; for `dayFirstToIso` an empty output means the text is
// rejected.
struct Case {
  const char* in;
  const char* out;
};

// Each kind of rewrite appears here with no catalog given. TOP moves to a LIMIT at the end of its
// own SELECT, even inside a subquery. Literals and bracketed names pass through untouched. A
// comparison with a text literal gains the collation clause unless one is already written.
TEST(SqliteDialect, RewritesServerText) {
  const Case cases[] = {
      // hints, owner, ISNULL
      {"select * from AUX_ERR  with(nolock) ", "select * from AUX_ERR   "},
      {"SELECT a FROM T WITH ( NOLOCK ) WHERE b=1", "SELECT a FROM T  WHERE b=1"},
      {"select * from dbo.C_MV_Cpte", "select * from C_MV_Cpte"},
      {"select isnull(sum(x),0) from t", "select IFNULL(sum(x),0) from t"},
      {"select ISNULL (a, '') from t", "select IFNULL (a, '') from t"},
      // TOP n -> LIMIT n of that SELECT
      {"select  top 1 * from AUX_ERR  with(nolock) ", "select   * from AUX_ERR LIMIT 1   "},
      {"SELECT TOP 1  * FROM T ORDER BY a", "SELECT   * FROM T ORDER BY a LIMIT 1"},
      {"SELECT DISTINCT TOP (5) a FROM T", "SELECT DISTINCT  a FROM T LIMIT 5"},
      {"select a from T where b in (select top 1 c from U) and d=1",
       "select a from T where b in (select  c from U LIMIT 1) and d=1"},
      // a digit glued to a keyword
      {"where len(CODIGO)=5and (x=1)", "where len(CODIGO)=5 and (x=1)"},
      // + beside a text literal is concatenation, also along the chain
      {"select CODIGO + '     ' from t", "select CODIGO || '     ' from t"},
      {"select a + b + 'x' + c, d + 1 from t", "select a || b || 'x' || c, d + 1 from t"},
      {"select rtrim(a) + '-' + ltrim(b) from t", "select rtrim(a) || '-' || ltrim(b) from t"},
      // SET NOCOUNT dropped
      {"SET NOCOUNT ON; select 1", " select 1"},
      // day-first dates; no collation on them
      {"where fecha<='31/12/2024'", "where fecha<='2024-12-31 00:00:00'"},
      {"values ('5/3/24 14:07')", "values ('2024-03-05 14:07:00')"},
      {"where f = '1/2/2024 08:05:09'", "where f = '2024-02-01 08:05:09'"},
      // text compared with an expression keeps the server comparison
      {"where LTRIM(RTRIM(col)) ='x'", "where LTRIM(RTRIM(col)) ='x' COLLATE TSQL_CI"},
      {"where a <> '' and b>='M'", "where a <> '' COLLATE TSQL_CI and b>='M' COLLATE TSQL_CI"},
      {"where rtrim(tc) in ('FC','NC')", "where rtrim(tc) COLLATE TSQL_CI in ('FC','NC')"},
      {"where tc not in ('FC')", "where tc COLLATE TSQL_CI not in ('FC')"},
      {"where a = 'x' collate nocase", "where a = 'x' collate nocase"},
      {"where a = 'it''s'", "where a = 'it''s' COLLATE TSQL_CI"},
      // literals and brackets are never rewritten inside
      {"select '[dbo.x] isnull( top 1' as [dbo. with(nolock)]", "select '[dbo.x] isnull( top 1' as [dbo. with(nolock)]"},
      {"select [FECHA DESDE] as FECHADESDE from MV_EJERCICIOS", "select [FECHA DESDE] as FECHADESDE from MV_EJERCICIOS"},
      // transactions
      {"BEGIN TRAN", "BEGIN TRANSACTION"},
      {"COMMIT TRANSACTION", "COMMIT TRANSACTION"},
      // text columns added or created get the collation
      {"ALTER TABLE dbo.T ADD C varchar(10) Not Null ", "ALTER TABLE T ADD C varchar(10) COLLATE TSQL_CI Not Null "},
      {"CREATE TABLE T (A varchar(4), B INTEGER, C TEXT COLLATE TSQL_CI, D char(2))",
       "CREATE TABLE T (A varchar(4) COLLATE TSQL_CI, B INTEGER, C TEXT COLLATE TSQL_CI, D char(2) COLLATE TSQL_CI)"},
      {"select getdate() as fecha", "select getdate() as fecha"},
      {"where a = N'x'", "where a = 'x' COLLATE TSQL_CI"},
      // SQLite ends a comment at its first "*/": one that holds another goes
      {"select 1 /* /* */ , 2 */ from t", "select 1   from t"},
  };
  // Each pair is checked on its own; streaming the input names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(rewriteForSqlite(c.in), c.out) << c.in;
}

TEST(SqliteDialect, RefusesOracleQLiterals) {
  try {
    // Oracle's quoted literal is refused with an error, not rewritten. ADD_FAILURE runs only if
    // the call returns.
    rewriteForSqlite("select q'[it's]' from t");
    ADD_FAILURE() << "no error";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, vb::err::DB_E_ERRORSINCOMMAND);
    // The error text must name the q'...' form, so the user sees which literal was refused.
    EXPECT_NE(e.description.find("q'...'"), std::string::npos);
  }
}

// The range is added only where it can be exact: a text column standing as
// a whole condition, a literal start without wildcards, no ESCAPE.
TEST(SqliteDialect, LikeOnATextColumnGainsTheRangeOfItsLiteralStart) {
  // The catalog for this test: an exact-match test of the column name, so "periodo" counts as a
  // number column. "MV ASIENTOS" is the bracketed name without its brackets.
  const auto text = [](std::string_view c) { return c == "cuenta" || c == "CODIGO" || c == "MV ASIENTOS"; };
  // The upper bound comes from raising the last character of the literal start. '11%' gives >=
  // '11' and < '12'. 'ab[_]c%' stops at the bracket and gives 'ab' to 'ac'. 'z' gives '{'. The
  // expected bounds for 'Ñu' and 'O''B' show the upper bound written in lower case.
  const Case cases[] = {
      {"where cuenta like '11%' and x=1",
       "where (cuenta like '11%' AND cuenta >= '11' COLLATE TSQL_CI AND cuenta < '12' COLLATE TSQL_CI) and x=1"},
      {"WHERE a.CODIGO LIKE 'ab[_]c%'",
       "WHERE (a.CODIGO LIKE 'ab[_]c%' AND a.CODIGO >= 'ab' COLLATE TSQL_CI AND a.CODIGO < 'ac' COLLATE TSQL_CI)"},
      {"and(CODIGO like 'Ñu%')",
       "and((CODIGO like 'Ñu%' AND CODIGO >= 'Ñu' COLLATE TSQL_CI AND CODIGO < 'ñv' COLLATE TSQL_CI))"},
      {"where cuenta like 'O''B%'",
       "where (cuenta like 'O''B%' AND cuenta >= 'O''B' COLLATE TSQL_CI AND cuenta < 'o''c' COLLATE TSQL_CI)"},
      {"where not cuenta like 'a %'",
       "where not (cuenta like 'a %' AND cuenta >= 'a' COLLATE TSQL_CI AND cuenta < 'b' COLLATE TSQL_CI)"},
      {"where [MV ASIENTOS] like 'z'",
       "where ([MV ASIENTOS] like 'z' AND [MV ASIENTOS] >= 'z' COLLATE TSQL_CI AND [MV ASIENTOS] < '{' COLLATE TSQL_CI)"},
      // left alone
      {"where periodo like '20%'", "where periodo like '20%'"},             // not a text column
      {"where cuenta not like '11%'", "where cuenta not like '11%'"},
      {"where cuenta like '%11'", "where cuenta like '%11'"},              // no literal start
      {"where cuenta like '[1]1%'", "where cuenta like '[1]1%'"},
      {"where cuenta like '  %'", "where cuenta like '  %'"},              // a blank start
      {"where cuenta like '1!%' escape '!'", "where cuenta like '1!%' escape '!'"},
      {"where cuenta like '1' + x", "where cuenta like '1' || x"},
      {"select cuenta like '1%' from t", "select cuenta like '1%' from t"},  // a value, not a condition
      {"where x + cuenta like '1%'", "where x + cuenta like '1%'"},
      {"where cuenta like @p", "where cuenta like @p"},
      // a derived table or WITH may name a number after a text column
      {"select * from (select n as cuenta from t) x where cuenta like '1%'",
       "select * from (select n as cuenta from t) x where cuenta like '1%'"},
      {"select * from (select n as 'Cuenta' from t) x where cuenta like '1%'",
       "select * from (select n as 'Cuenta' from t) x where cuenta like '1%'"},
      {"with c as (select n cuenta from t) select * from c where cuenta like '1%'",
       "with c as (select n cuenta from t) select * from c where cuenta like '1%'"},
  };
  // The second argument is the catalog; without it no column counts as text.
  for (const Case& c : cases) EXPECT_EQ(rewriteForSqlite(c.in, text), c.out) << c.in;
  // With no catalog the same condition is left as it was written.
  EXPECT_EQ(rewriteForSqlite("where cuenta like '11%'"), "where cuenta like '11%'");  // no catalog, no range
}

TEST(SqliteDialect, DayFirstDates) {
  // Two-digit years read as 20xx ("24" becomes 2024), and seconds default to 00. Rejected inputs,
  // each of which yields "": a day past the month's end (29/02/2023 is not a leap year), month 13,
  // an ISO date, a date with only two parts, hour 25, and trailing text.
  const Case cases[] = {
      {"31/12/2024", "2024-12-31 00:00:00"}, {"1/2/2024", "2024-02-01 00:00:00"},
      {"05/03/24 14:07", "2024-03-05 14:07:00"}, {"29/02/2024 23:59:59", "2024-02-29 23:59:59"},
      {"29/02/2023", ""}, {"32/01/2024", ""}, {"1/13/2024", ""}, {"2024-01-05", ""},
      {"12/2024", ""}, {"1/1/2024 25:00", ""}, {"1/1/2024x", ""}, {"abc", ""}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(data::dayFirstToIso(c.in), c.out) << c.in;
}

TEST(SqliteDialect, SplitsBatchesAtStatementWords) {
  // "\r" ends lines here. The blank lines after BEGIN stay with the first piece, and the
  // "\rDELETE" inside the quotes causes no cut.
  std::string script = "BEGIN TRANSACTION \r\r\rINSERT INTO T (a) VALUES ('x\rDELETE')\rINSERT INTO T (a) VALUES (1)\r";
  auto pieces = data::splitBatch(script);
  // ASSERT stops the test here, so the indexed checks below never run past the vector's end.
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], "BEGIN TRANSACTION \r\r\r");
  EXPECT_EQ(pieces[1], "INSERT INTO T (a) VALUES ('x\rDELETE')\r");
  EXPECT_EQ(pieces[2], "INSERT INTO T (a) VALUES (1)\r");
  // Inside parentheses, or before other words, nothing is cut.
  EXPECT_EQ(data::splitBatch("select a from (\nselect 1 as a)\nwhere a = 1").size(), 1u);
  // WHERE continues the UPDATE; DELETE at the start of a line begins a second piece.
  EXPECT_EQ(data::splitBatch("UPDATE T SET a = 1\n  WHERE b = 2\nDELETE FROM T").size(), 2u);
  // Input of blanks and line ends only gives no pieces at all.
  EXPECT_TRUE(data::splitBatch(" \r\n ").empty());
  // A statement on one line is never cut; blanks alone are no statement.
  EXPECT_EQ(data::splitBatch(" select 1; DELETE FROM T "), std::vector<std::string>{" select 1; DELETE FROM T "});
  // Tab, vertical tab and form feed count as blanks too.
  EXPECT_TRUE(data::splitBatch(" \t\v\f ").empty());
}

TEST(SqliteDialect, SingleSourceTable) {
  // A name comes back only when FROM holds one plain table, which may carry an alias or brackets;
  // the brackets are dropped. Joins, comma lists, subqueries, UNION and UPDATE all give "".
  const Case cases[] = {
      {"select * from AUX_ERR LIMIT 1", "AUX_ERR"},
      {"SELECT * FROM TA_CONFIGURACION   WHERE CLAVE = 'TimeOut'", "TA_CONFIGURACION"},
      {"select a.x from [MV ASIENTOS] a where a.x=1", "MV ASIENTOS"},
      {"select * from T1, T2", ""},
      {"select * from T1 inner join T2 on 1=1", ""},
      {"select * from (select 1)", ""},
      {"select 1 union select 2", ""},
      {"update T set a=1", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(data::singleSourceTable(c.in), c.out) << c.in;
}

// A literal followed at once by a keyword: the collation clause must keep
// its own blanks, or the keyword glues to it and the statement fails.
TEST(SqliteDialect, CollationBeforeGluedKeyword) {
  // Without its own blanks the added clause would become "COLLATE TSQL_CIand", which SQLite cannot
  // parse.
  const Case cases[] = {
      {"LETRA='X   'and cuenta <> '1'", "LETRA='X   ' COLLATE TSQL_CI and cuenta <> '1' COLLATE TSQL_CI"},
      {"CODIGO='1'and DADA_DE_BAJA=0", "CODIGO='1' COLLATE TSQL_CI and DADA_DE_BAJA=0"},
      {"a='x'or b='y')", "a='x' COLLATE TSQL_CI or b='y' COLLATE TSQL_CI)"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewriteForSqlite(c.in), c.out) << c.in;

  data::Connection cn;
  // Both columns are declared with TSQL_CI. L is stored as 'X   ', so `L='x'` can match it only
  // under a comparison that ignores case and trailing blanks.
  cn.Open(kit::makeSqliteDb("Glued", "CREATE TABLE T (L VARCHAR(4) COLLATE TSQL_CI, C VARCHAR(4) COLLATE TSQL_CI);"
                                     "INSERT INTO T VALUES ('X   ', '2')"));
  data::Recordset rs;
  // The glued text is passed to Open as written, so a row comes back only when Open rewrites it
  // into a statement SQLite accepts.
  rs.Open("SELECT C FROM T WHERE L='x'and C <> '1'", cn);
  // ASSERT keeps the field read below from running on an empty recordset.
  ASSERT_FALSE(rs.EOF());
  EXPECT_EQ(vb::CStr(rs["C"]), "2");
}

}  // namespace

TEST(SqliteDialect, DateLiteralsOnlyWhereTheyMeetADateColumn) {
  // FECHA and [FECHA DESDE] hold dates; VALOR and everything else hold text.
  data::DateColumns dates;
  // Only FECHA and [FECHA DESDE] are date columns, matched by name with `compareTsqlCi`.
  dates.isDate = [](std::string_view c) { return data::compareTsqlCi(c, "fecha") == 0 || data::compareTsqlCi(c, "FECHA DESDE") == 0; };
  // Gives the columns of a table for an INSERT with no column list. For MV the second value of
  // each row is the date; any other table gives no columns, so none of its values are converted.
  dates.columnsOf = [](std::string_view t) {
    return data::compareTsqlCi(t, "MV") == 0 ? std::vector<std::string>{"CUENTA", "FECHA"} : std::vector<std::string>{};
  };
  // A literal is converted only where it meets a date column: in a comparison, BETWEEN, IN, SET or
  // the matching INSERT position. A literal inside a function call, or selected on its own, stays
  // as it is. `rtrim(fecha)` is an expression, so its literal is compared as text and gains the
  // collation clause. VALOR is text, so its date-like literal also gains the collation clause.
  const Case cases[] = {
      {"where fecha<='31/12/2024'", "where fecha<='2024-12-31 00:00:00'"},
      {"where '31/12/2024' >= a.Fecha", "where '2024-12-31 00:00:00' >= a.Fecha"},
      {"where [FECHA DESDE] = '1/2/2024'", "where [FECHA DESDE] = '2024-02-01 00:00:00'"},
      {"update T set FECHA = '05/03/24 14:07', VALOR = '01/02/2024'",
       "update T set FECHA = '2024-03-05 14:07:00', VALOR = '01/02/2024' COLLATE TSQL_CI"},
      {"where VALOR = '01/02/2024'", "where VALOR = '01/02/2024' COLLATE TSQL_CI"},
      {"where fecha between '1/1/2024' and '31/12/2024'",
       "where fecha between '2024-01-01 00:00:00' and '2024-12-31 00:00:00'"},
      {"where fecha not in ('1/1/2024', '2/1/2024')",
       "where fecha not in ('2024-01-01 00:00:00', '2024-01-02 00:00:00')"},
      {"insert into T (VALOR, FECHA) values ('31/12/2024', '31/12/2024')",
       "insert into T (VALOR, FECHA) values ('31/12/2024', '2024-12-31 00:00:00')"},
      {"insert into MV values ('1/1/2024', '1/1/2024'), ('x', '2/1/2024')",
       "insert into MV values ('1/1/2024', '2024-01-01 00:00:00'), ('x', '2024-01-02 00:00:00')"},
      {"insert into T (FECHA) values (upper('1/1/2024'))", "insert into T (FECHA) values (upper('1/1/2024'))"},
      {"select '31/12/2024' as x", "select '31/12/2024' as x"},
      {"where rtrim(fecha) = '1/1/2024'", "where rtrim(fecha) = '1/1/2024' COLLATE TSQL_CI"},
  };
  // This overload takes the date catalog in place of the text-column predicate.
  for (const Case& c : cases) EXPECT_EQ(rewriteForSqlite(c.in, dates), c.out) << c.in;
}
