#pragma once
// SQL Server scripts run on an Oracle connection one statement at a time:
// the text is normalised, cut at statement keywords, transaction verbs become
// connection calls and every other statement is rewritten and executed alone.
// Not exercised against an Oracle server here; the cut is checked as text and
// the runner against a recording back end.

#include <string>
#include <vector>

namespace data {

class Connection;

struct OracleStep {
  enum class Kind { Begin, Commit, Rollback, Exec };
  Kind kind = Kind::Exec;
  std::string text;  // Exec: the statement as cut (before rewriting)
  friend bool operator==(const OracleStep&, const OracleStep&) = default;
};

// Removes SET NOCOUNT, GO separators and CRs (line feeds stay) and brings the
// transaction verbs to "SET TRANSACTION", "COMMIT" and "ROLLBACK".
std::string normalizeOracleScript(const std::string& script);

// One cut: the statement starting at the first keyword (trimmed of blanks and
// line feeds) and the text from the next keyword on. found is false when the
// text holds no keyword.
struct OracleCut {
  bool found = false;
  std::string statement;
  std::string rest;
};
OracleCut cutOracleStatement(const std::string& normalized);
OracleStep::Kind oracleStepKind(const std::string& statement);

// The whole cut of a script: its steps, and what the caller's text holds
// afterwards ("" once a keyword was found, else the normalised text).
struct OracleScript {
  std::vector<OracleStep> steps;
  std::string leftover;
};
OracleScript cutOracleScript(const std::string& script);

// Empties (and returns empty) a statement holding "SET NOCOUNT" or "IF NOT EXIST".
std::string FiltraSentenciaOracle(std::string& Sentencia);

// Runs the script on `cn`, consuming `SentenciaSQL` and adding the rows
// affected. No trap: the first error leaves the statements before it applied
// and any transaction the script began open, for the caller to roll back.
// Returns "" always.
std::string EjecutaScriptOracle(Connection& cn, std::string& SentenciaSQL, long& RecordsAffected);

}  // namespace data
