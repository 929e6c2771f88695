#pragma once
// The one translator from the ADO connection string the program builds to a
// real back end: "(sqlite)" servers and Jet data sources open local SQLite
// files, OraOLEDB goes to an Oracle ODBC driver, anything else to FreeTDS.

#include <map>
#include <memory>
#include <string>

#include "data/connection.h"

namespace data {

// Keys upper-cased with inner blanks removed ("Data Source" -> "DATASOURCE");
// values trimmed, one pair of surrounding quotes removed.
std::map<std::string, std::string> parseConnectionString(const std::string& s);

// The back end for a logical string. `user`/`password` fill UID/PWD only when
// the string has none. Pure apart from looking the SQLite file up in the data
// folder. Throws DbFailure (SQLState "08001", "3024", "3044") for strings
// that can never open.
BackendTarget backendTargetFor(const std::string& connectionString, const std::string& user = {},
                           const std::string& password = {});

// A new, closed back end of the given kind.
std::unique_ptr<Backend> makeBackend(const BackendTarget& target);

// Builds one Errors entry for an open that failed.
ErrorEntry openError(const std::string& sqlState, const std::string& description, int32_t native = 0);

}  // namespace data
