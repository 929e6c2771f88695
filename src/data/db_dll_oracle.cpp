#include "data/db_dll_oracle.h"

#include "data/db_dll.h"
#include "data/oracle_batch.h"
#include "data/oracle_dialect.h"

namespace data {

std::string DB_Dll::ORACLE_Dicc(const std::string& sql) {
  // Only an Oracle connection string of this instance asks for the rewrite.
  if (vb::InStrCI(gConnString, "ORACLE") == 0) return sql;
  return oracleDicc(sql);
}

void runOracleScript(DB_Dll& db, std::string& script, long& affected) {
  EjecutaScriptOracle(db.gCnn(), script, affected);
}

}  // namespace data
