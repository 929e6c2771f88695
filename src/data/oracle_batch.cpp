#include "data/oracle_batch.h"

#include <string_view>
#include <utility>

#include "data/connection.h"
#include "data/oracle_dialect.h"
#include "data/sql_tokens.h"
#include "platform/text.h"
#include "platform/vb.h"

namespace data {
namespace {

// Searched without regard to case; the trailing blank is part of the keyword.
constexpr const char* kKeywords[] = {"INSERT ",   "DELETE ",         "UPDATE ", "CREATE ",
                                     "DROP ",     "ALTER ",          "SET TRANSACTION",
                                     "COMMIT",    "ROLLBACK",        "IF NOT EXIST",
                                     "IF EXIST",  "GRANT "};

// OLE DB status "no result" (DB_S_NORESULT) left alone in Errors by some statements.
constexpr int32_t kNoResult = 265929;

size_t firstKeyword(const std::string& text, size_t from) {
  size_t best = std::string::npos;
  for (const char* k : kKeywords) {
    size_t p = findInCode(text, k, from);
    if (p < best) best = p;
  }
  return best;
}

// Blanks and line feeds: a CR LF script would otherwise leave "SET TRANSACTION"
// followed by a line feed, which is no longer the verb.
std::string trimStatement(const std::string& s) { return platform::trimBlanks(s, " \n"); }

}  // namespace

// Batch separators and transaction verbs in the code; literals and comments
// keep their text (a CR inside a value stays a CR).
std::string normalizeOracleScript(const std::string& script) {
  // Replacements over the whole script, one after another in this order
  // (the "\r\nGO " pass runs twice, as it always has).
  static constexpr std::pair<std::string_view, std::string_view> steps[] = {
      {"SET NOCOUNT ON", ""},
      {"SET NOCOUNT OFF", ""},
      {" GO ", " "},
      {"\r\nGO ", " "},
      {"\r\nGO ", " "},
      {"\r\nGO\r\n", " "},
      {"\r", " "},
      {"BEGIN TRANSACTION", "SET TRANSACTION"},
      {"BEGIN TRANS", "SET TRANSACTION"},
      {"COMMIT TRANSACTION", "COMMIT"},
      {"COMMIT TRANS", "COMMIT"},
      {"ROLLBACK TRANSACTION", "ROLLBACK"},
      {"ROLLBACK TRANS", "ROLLBACK"},
  };
  std::string t = script;
  for (const auto& [from, to] : steps) t = replaceInCode(t, from, to);
  return t;
}

OracleCut cutOracleStatement(const std::string& text) {
  OracleCut cut;
  size_t start = firstKeyword(text, 0);
  if (start == std::string::npos) return cut;
  cut.found = true;
  size_t next = firstKeyword(text, start + 1);
  if (next == std::string::npos) {
    cut.statement = trimStatement(text.substr(start));
  } else {
    cut.statement = trimStatement(text.substr(start, next - start));
    cut.rest = text.substr(next);
  }
  return cut;
}

OracleStep::Kind oracleStepKind(const std::string& statement) {
  if (vb::EqualsCI(statement, "SET TRANSACTION")) return OracleStep::Kind::Begin;
  if (vb::EqualsCI(statement, "COMMIT")) return OracleStep::Kind::Commit;
  if (vb::EqualsCI(statement, "ROLLBACK")) return OracleStep::Kind::Rollback;
  return OracleStep::Kind::Exec;
}

OracleScript cutOracleScript(const std::string& script) {
  OracleScript out;
  std::string text = normalizeOracleScript(script);
  for (;;) {
    OracleCut cut = cutOracleStatement(text);
    if (!cut.found) break;
    OracleStep::Kind kind = oracleStepKind(cut.statement);
    out.steps.push_back({kind, kind == OracleStep::Kind::Exec ? cut.statement : std::string()});
    text = cut.rest;
  }
  out.leftover = text;
  return out;
}

std::string FiltraSentenciaOracle(std::string& Sentencia) {
  if (findInCode(Sentencia, "SET NOCOUNT") != std::string::npos ||
      findInCode(Sentencia, "IF NOT EXIST") != std::string::npos)
    Sentencia.clear();
  return Sentencia;
}

std::string EjecutaScriptOracle(Connection& cn, std::string& SentenciaSQL, long& RecordsAffected) {
  SentenciaSQL = normalizeOracleScript(SentenciaSQL);
  for (;;) {
    OracleCut cut = cutOracleStatement(SentenciaSQL);
    if (!cut.found) break;
    switch (oracleStepKind(cut.statement)) {
      case OracleStep::Kind::Begin: cn.BeginTrans(); break;
      case OracleStep::Kind::Commit: cn.CommitTrans(); break;
      case OracleStep::Kind::Rollback: cn.RollbackTrans(); break;
      case OracleStep::Kind::Exec: {
        std::string sentencia = oracleDicc(cut.statement);
        FiltraSentenciaOracle(sentencia);
        if (!vb::Trim(sentencia).empty()) {
          long n = 0;
          cn.Execute(sentencia, &n);
          RecordsAffected += n;
        }
        break;
      }
    }
    SentenciaSQL = cut.rest;
  }
  if (cn.errors().Count() == 1 && cn.errors().Item(0).number == kNoResult) cn.errors().Clear();
  return {};
}

}  // namespace data
