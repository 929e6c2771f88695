// Oracle statement batches: the cut as text, the runner against a recording
// back end (there is no Oracle server here).
#include "data/oracle_batch.h"

#include <gtest/gtest.h>

#include "data/connection.h"
#include "platform/vb.h"

namespace {

using data::OracleStep;
using K = OracleStep::Kind;

// A script, the steps cutOracleScript must return for it, and the text it must leave over.
struct CutCase {
  std::string in;
  std::vector<OracleStep> steps;
  std::string leftover;
};

TEST(OracleBatch, CutsScriptsIntoSteps) {
  // Transaction verbs become steps with empty text. When no keyword is found there are no steps,
  // and the text comes back as leftover with GO and SET NOCOUNT OFF removed and each CR turned
  // into a blank.
  const std::vector<CutCase> cases = {
      {"BEGIN TRANSACTION\r\nINSERT INTO T (A) VALUES (1)\r\nGO\r\nCOMMIT TRANSACTION",
       {{K::Begin, ""}, {K::Exec, "INSERT INTO T (A) VALUES (1)"}, {K::Commit, ""}},
       ""},
      // SET NOCOUNT goes before the cut; the guard is a statement of its own
      {"SET NOCOUNT ON\r\nIF NOT EXISTS (SELECT * FROM X) CREATE TABLE X (A INT)",
       {{K::Exec, "IF NOT EXISTS (SELECT * FROM X)"}, {K::Exec, "CREATE TABLE X (A INT)"}},
       ""},
      // a column name ending in a keyword starts a new statement
      {"INSERT INTO T (LASTUPDATE ) VALUES (1)",
       {{K::Exec, "INSERT INTO T (LAST"}, {K::Exec, "UPDATE ) VALUES (1)"}},
       ""},
      {"SELECT * FROM T", {}, "SELECT * FROM T"},
      {"SELECT 1 GO SELECT 2\r\nSET NOCOUNT OFF", {}, "SELECT 1 SELECT 2 \n"},
      // words before the first keyword are dropped; short verb forms; LF-only lines
      {"  hola begin trans\ndelete from T\nrollback trans\n",
       {{K::Begin, ""}, {K::Exec, "delete from T"}, {K::Rollback, ""}},
       ""},
      {"IF EXISTS (SELECT 1 FROM X) DROP TABLE X\r\nGO CREATE TABLE X (A INT)",
       {{K::Exec, "IF EXISTS (SELECT 1 FROM X)"}, {K::Exec, "DROP TABLE X"}, {K::Exec, "CREATE TABLE X (A INT)"}},
       ""},
      // COMMITTED cuts too
      {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED",
       {{K::Exec, "SET TRANSACTION ISOLATION LEVEL READ"}, {K::Exec, "COMMITTED"}},
       ""},
      {"GRANT SELECT ON T TO U\r\nALTER TABLE T ADD B INT",
       {{K::Exec, "GRANT SELECT ON T TO U"}, {K::Exec, "ALTER TABLE T ADD B INT"}},
       ""},
  };
  // Steps are compared whole, kind and text, so trimming around each statement is checked as well.
  for (const CutCase& c : cases) {
    data::OracleScript s = data::cutOracleScript(c.in);
    EXPECT_EQ(s.steps, c.steps) << c.in;
    EXPECT_EQ(s.leftover, c.leftover) << c.in;
  }
}

// Verbs, separators and CRs inside a value, a quoted name or a comment
// neither cut the statement nor change: user text stays inside its statement.
TEST(OracleBatch, LiteralsNamesAndCommentsStayInTheirStatement) {
  const std::vector<CutCase> cases = {
      {"INSERT INTO T (A) VALUES ('x DELETE FROM T GO ')\r\nGO\r\nUPDATE T SET B = 1",
       {{K::Exec, "INSERT INTO T (A) VALUES ('x DELETE FROM T GO ')"}, {K::Exec, "UPDATE T SET B = 1"}},
       ""},
      {"INSERT INTO T (A) VALUES ('a\r\nGO\r\nb; commit trans')",
       {{K::Exec, "INSERT INTO T (A) VALUES ('a\r\nGO\r\nb; commit trans')"}},
       ""},
      {"INSERT INTO T ([DROP TABLE], \"SET NOCOUNT ON\") VALUES (1, 2) /* GRANT ALL */",
       {{K::Exec, "INSERT INTO T ([DROP TABLE], \"SET NOCOUNT ON\") VALUES (1, 2) /* GRANT ALL */"}},
       ""},
  };
  for (const CutCase& c : cases) {
    data::OracleScript s = data::cutOracleScript(c.in);
    EXPECT_EQ(s.steps, c.steps) << c.in;
    EXPECT_EQ(s.leftover, c.leftover) << c.in;
  }
  // FiltraSentenciaOracle must return these unchanged, because the NOCOUNT and guard words sit
  // inside a literal, a bracketed name or a line comment.
  for (const char* kept : {"INSERT INTO T VALUES ('SET NOCOUNT')", "UPDATE T SET [IF NOT EXISTS] = 1 -- set nocount"}) {
    std::string s = kept;
    EXPECT_EQ(data::FiltraSentenciaOracle(s), kept);
  }
}

TEST(OracleBatch, FilterEmptiesGuardsAndNocount) {
  // A lone IF NOT EXISTS guard and SET NOCOUNT are emptied both in the returned value and in the
  // argument, which is changed in place.
  for (const char* dropped : {"if not exists (select 1 from x)", "SET NOCOUNT ON"}) {
    std::string s = dropped;
    EXPECT_EQ(data::FiltraSentenciaOracle(s), "");
    EXPECT_EQ(s, "");
  }
  // Only the NOT EXISTS guard is dropped; IF EXISTS is kept.
  std::string kept = "IF EXISTS (SELECT 1 FROM X)";
  EXPECT_EQ(data::FiltraSentenciaOracle(kept), "IF EXISTS (SELECT 1 FROM X)");
}

// Records every call; Execute number `failAt` (1-based) is refused.
struct Recorder : data::Backend {
  // Log owned by the fixture, which outlives the Recorder.
  std::vector<std::string>* calls;
  // With 0, no Execute fails, since the count starts at 1.
  int failAt = 0;
  int execs = 0;
  bool open_ = false;
  explicit Recorder(std::vector<std::string>* c, int f) : calls(c), failAt(f) {}
  void open(const data::BackendTarget&) override { open_ = true; }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  std::vector<data::ResultSet> run(const std::string& sql, long& affected) override {
    calls->push_back("Execute " + sql);
    // The count is 1-based, so failAt 2 refuses the second Execute.
    if (++execs == failAt) {
      data::ErrorEntry e;
      e.number = vb::err::DB_E_ERRORSINCOMMAND;
      e.description = "ORA-00942: table or view does not exist";
      e.source = "Oracle";
      throw data::DbFailure{vb::err::DB_E_ERRORSINCOMMAND, {e}};
    }
    // Each accepted Execute adds 2, so the affected total shows how many ran.
    affected += 2;
    return {};
  }
  void beginTrans() override { calls->push_back("Begin"); }
  void commitTrans() override { calls->push_back("Commit"); }
  void rollbackTrans() override { calls->push_back("Rollback"); }
  data::ResultSet tables() override { return {}; }
  data::ResultSet columns(const std::string&) override { return {}; }
  int64_t lastInsertId() override { return 0; }
  void insertRow(const std::string&, const std::vector<std::string>&, const std::vector<vb::Variant>&) override {}
  void updateRow(const std::string&, const data::ResultSet&, size_t, const std::vector<std::string>&,
                 const std::vector<vb::Variant>&) override {}
};

class OracleRunner : public ::testing::Test {
 protected:
  void open(int failAt) {
    // The inner back end is discarded, so every call the Connection makes lands in the Recorder
    // and in calls.
    data::Connection::setBackendWrapper([this, failAt](std::unique_ptr<data::Backend>) {
      return std::unique_ptr<data::Backend>(new Recorder(&calls, failAt));
    });
    // An Oracle provider string; Recorder's open only marks it open, so no server is contacted.
    cn.Open("Provider=OraOLEDB.Oracle.1;Data Source=PRUEBA;User Id=u;Password=p;");
  }
  // Clears the wrapper so later tests build real back ends.
  void TearDown() override { data::Connection::setBackendWrapper(nullptr); }
  std::vector<std::string> calls;
  data::Connection cn;
};

TEST_F(OracleRunner, RunsVerbsAndRewrittenStatements) {
  open(0);
  std::string script =
      "SET NOCOUNT ON\r\nBEGIN TRANSACTION\r\nIF NOT EXISTS (SELECT * FROM X) CREATE TABLE X (A INT)\r\n"
      "GO\r\nUPDATE T SET B = '' WHERE A = ''\r\nINSERT INTO T (A) VALUES (ISNULL(1,0))\r\nCOMMIT TRANSACTION";
  long affected = 5;
  EXPECT_EQ(data::EjecutaScriptOracle(cn, script, affected), "");
  // The NOCOUNT line and the guard are never executed. = '' becomes IS NULL and ISNULL becomes NVL
  // before each Execute.
  EXPECT_EQ(calls, (std::vector<std::string>{"Begin", "Execute CREATE TABLE X (A INT)",
                                             "Execute UPDATE T SET B = '' WHERE A  IS NULL ",
                                             "Execute INSERT INTO T (A) VALUES (NVL(1,0))", "Commit"}));
  // Three Executes at 2 each are added to the starting 5, so affected accumulates and is not
  // overwritten.
  EXPECT_EQ(affected, 5 + 3 * 2);
  // A script that runs to the end leaves the caller's text empty.
  EXPECT_EQ(script, "");
}

TEST_F(OracleRunner, FirstErrorStopsWithTheTransactionOpen) {
  // The second Execute, the insert into NADA, is refused.
  open(2);
  std::string script =
      "BEGIN TRANSACTION\r\nINSERT INTO T (A) VALUES (1)\r\nINSERT INTO NADA (A) VALUES (2)\r\n"
      "INSERT INTO T (A) VALUES (3)\r\nCOMMIT TRANSACTION";
  long affected = 0;
  try {
    data::EjecutaScriptOracle(cn, script, affected);
    ADD_FAILURE() << "the refused statement did not raise";
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, vb::err::DB_E_ERRORSINCOMMAND);
  }
  // No Rollback is called, so the transaction is left open for the caller. The third insert and
  // the Commit never run.
  EXPECT_EQ(calls, (std::vector<std::string>{"Begin", "Execute INSERT INTO T (A) VALUES (1)",
                                             "Execute INSERT INTO NADA (A) VALUES (2)"}));
  // Only the first insert added its 2.
  EXPECT_EQ(affected, 2);
  // The refused statement's single entry is recorded in the connection's errors.
  EXPECT_EQ(cn.errors().Count(), 1);
  // the caller's text holds what was not run, from the failing statement on
  EXPECT_TRUE(vb::StartsWithCI(script, "INSERT INTO NADA")) << script;
}

TEST_F(OracleRunner, TextWithoutKeywordsRunsNothing) {
  open(0);
  std::string script = "SELECT * FROM T\r\n";
  long affected = 0;
  data::EjecutaScriptOracle(cn, script, affected);
  EXPECT_TRUE(calls.empty());
  // Nothing runs, and the text comes back as the cut's leftover, with its CR turned into a blank.
  EXPECT_EQ(script, "SELECT * FROM T \n");
}

}  // namespace
