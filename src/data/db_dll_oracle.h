#pragma once
// The Oracle side of DB_Dll: the statement-script runner used by the
// statement operations on an Oracle connection.

#include <string>

namespace data {

class DB_Dll;

// Runs a SQL Server script on the instance's Oracle connection one statement
// at a time, consuming `script` and adding the rows affected.
void runOracleScript(DB_Dll& db, std::string& script, long& affected);

}  // namespace data
