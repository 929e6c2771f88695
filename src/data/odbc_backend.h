#pragma once
// The ODBC back end (unixODBC): SQL Server through FreeTDS, Oracle through
// its driver, and the SQLite ODBC driver for our own tests. The factory is
// makeOdbcBackend() in backends.h.
//
// Diagnostics are read record by record and classified here, apart from the
// driver calls, so that the rules can be checked without a server.

#include <cstdint>
#include <string>
#include <vector>

#include "data/connection.h"

namespace data::odbc {

// Whose native error numbers a driver reports. Callers test SQL Server
// numbers (11, 547, 2627, 8152...), so other databases are mapped onto them.
enum class Dialect { SqlServer, Oracle, Other };

// One diagnostic record as SQLGetDiagRec gives it.
struct DiagRecord {
  std::string sqlState;
  int32_t native = 0;
  std::string message;
};

// Classifies one record: native number first, SQLSTATE second. The entry's
// number is E_FAIL for connection-level trouble (lost link -> native 11,
// login), the integrity number for constraint failures and
// DB_E_ERRORSINCOMMAND for anything else. The description loses the
// "[vendor][driver]" tags drivers put in front.
ErrorEntry classify(const std::string& sqlState, int32_t native, const std::string& message,
                    Dialect dialect = Dialect::SqlServer);

// Where records come from: the driver (until SQL_NO_DATA) or a test script.
class DiagnosticsSource {
 public:
  virtual ~DiagnosticsSource() = default;
  // Fills the next record; false when there are no more.
  virtual bool next(DiagRecord& out) = 0;
};

// Reads every record of `src`, classified, appending to `entries`.
void readDiagnostics(DiagnosticsSource& src, Dialect dialect, std::vector<ErrorEntry>& entries);

// The failure raised for a set of entries: E_FAIL when any of them is a
// connection-level one or `connectionLevel` (an open), else
// DB_E_ERRORSINCOMMAND. An empty set gets one generic entry.
DbFailure makeFailure(std::vector<ErrorEntry> entries, bool connectionLevel);

// The dialect a DBMS name (SQLGetInfo SQL_DBMS_NAME) stands for.
Dialect dialectFromDbmsName(const std::string& dbmsName);

}  // namespace data::odbc
