/*
 * Connects the program's data layer to databases through the ODBC API. OdbcBackend implements
 * Backend by holding one environment and one connection handle, running SQL batches, catalog
 * queries and parameterised inserts and updates, and turning each result set into rows of
 * vb::Variant values. Driver diagnostics pass through HandleDiagnostics and readDiagnostics into
 * classify, which maps SQLSTATEs and native codes onto the ADO-style numbers the rest of the
 * program tests; makeFailure then bundles them into a thrown DbFailure. The dialect chosen at open
 * (SQL Server, Oracle or other, plus a separate SQLite flag) steers error mapping, name quoting,
 * date binding and identity queries. open must succeed first, because every statement checks the
 * connection before it is made.
 */
#include "data/odbc_backend.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "data/backends.h"
#include "platform/vb.h"

namespace data {
namespace odbc {
namespace {

// Integrity violation (&H80040E2F) and "row cannot be located for updating".
constexpr int32_t kIntegrity = vb::err::DB_E_INTEGRITYVIOLATION;
constexpr int32_t kRowNotFound = -2147217864;  // &H80040E38
// ADO binary types, for the few binary columns a query may return.
constexpr int kAdBinary = 128, kAdVarBinary = 204, kAdLongVarBinary = 205;

// True when p is a prefix of s; substr clamps to s's length, so a shorter s simply compares
// unequal.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Any positive position from vb::InStrCI counts as a match, so an empty result means the needle is
// absent.
bool containsCI(std::string_view hay, std::string_view needle) {
  return vb::InStrCI(hay, needle) > 0;
}

// Oracle numbers mapped onto the SQL Server ones the program tests.
int32_t oracleNative(int32_t n) {
  // Codes with no entry pass through unchanged, so classify's later switch reacts to them only if
  // they happen to equal a SQL Server number it lists.
  switch (n) {
    case 1: return 2627;                       // unique constraint violated
    case 2291: case 2292: return 547;          // parent key not found / child record found
    case 1400: case 1407: return 515;          // cannot insert NULL
    case 1401: case 12899: return 8152;        // value too large
    case 1017: return 18456;                   // invalid user name or password
    // All of these become 11, the native code that classify turns into E_FAIL and that lostLink
    // reads as a dropped link.
    case 3113: case 3114: case 3135: case 12170: case 12537: case 12571: return 11;
    default: return n;
  }
}

// Drivers such as SQLite's give their own result codes (11 there means a
// corrupt file, not a lost link): only constraint failures are recognised,
// by their text; other codes are not passed on.
int32_t otherNative(const std::string& message) {
  // The match is on message text, so a driver that words a failure differently yields 0 and
  // classify falls back to the SQLSTATE.
  if (containsCI(message, "UNIQUE constraint") || containsCI(message, "PRIMARY KEY must be unique") ||
      containsCI(message, "is not unique"))
    return 2627;
  if (containsCI(message, "FOREIGN KEY constraint")) return 547;
  if (containsCI(message, "NOT NULL constraint") || containsCI(message, "may not be NULL")) return 515;
  return 0;
}

}  // namespace

// Builds one ErrorEntry from a diagnostic record. The native code is mapped by dialect, and the
// ADO-style number is taken first from that mapped code and, when it is not listed, from the
// SQLSTATE class. Example: Oracle native 1 becomes 2627 with number kIntegrity; SQL Server state
// 08S01 with native 10054 falls through to the SQLSTATE test and gets native 11 and E_FAIL.
ErrorEntry classify(const std::string& sqlState, int32_t native, const std::string& message,
                    Dialect dialect) {
  ErrorEntry e;
  e.sqlState = sqlState;
  // "[unixODBC][FreeTDS][SQL Server]text": the tags name the source, the text is the description.
  std::string_view rest = message;
  // Only the first tag becomes the source. Example: "[unixODBC][FreeTDS][SQL Server]Login failed"
  // gives source "unixODBC" and description "Login failed"; an unclosed "[" ends the loop and
  // leaves the rest as the description.
  while (startsWith(rest, "[")) {
    size_t close = rest.find(']');
    if (close == std::string_view::npos) break;
    if (e.source.empty()) e.source = std::string(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
  }
  e.description = std::string(rest);
  if (e.source.empty()) e.source = "ODBC";

  switch (dialect) {
    case Dialect::SqlServer: e.nativeError = native; break;
    case Dialect::Oracle: e.nativeError = oracleNative(native); break;
    case Dialect::Other: e.nativeError = otherNative(message); break;
  }

  // Native codes decide first; a listed code returns here without looking at the SQLSTATE.
  switch (e.nativeError) {
    case 11: case 18456: e.number = vb::err::E_FAIL; return e;
    case 2627: case 2601: case 547: case 515: e.number = kIntegrity; return e;
    case 8152: e.number = vb::err::DB_E_ERRORSINCOMMAND; return e;
    default: break;
  }
  // These three states are rewritten to native 11 so that lostLink treats them as a lost link
  // whatever native code the driver gave. Other 08xxx states and 28000 get E_FAIL but keep their
  // native code, so lostLink does not stop on them.
  if (sqlState == "08S01" || sqlState == "08003" || sqlState == "08007") {
    e.nativeError = 11;
    e.number = vb::err::E_FAIL;
  } else if (startsWith(sqlState, "08") || sqlState == "28000") {
    e.number = vb::err::E_FAIL;
  } else if (startsWith(sqlState, "23")) {
    e.number = kIntegrity;
  } else {
    e.number = vb::err::DB_E_ERRORSINCOMMAND;  // 42xxx and everything else a statement can meet
  }
  return e;
}

// Appends one classified entry per record, in the source's order. r is reset after each record so
// a field the source leaves unset does not carry over from the previous one.
void readDiagnostics(DiagnosticsSource& src, Dialect dialect, std::vector<ErrorEntry>& entries) {
  DiagRecord r;
  while (src.next(r)) {
    entries.push_back(classify(r.sqlState, r.native, r.message, dialect));
    r = {};
  }
}

// An empty list gets one generic entry, so every failure carries at least one entry. The failure's
// number is E_FAIL if any entry ends up E_FAIL and DB_E_ERRORSINCOMMAND otherwise; connectionLevel
// forces every entry, and so the failure, to E_FAIL.
DbFailure makeFailure(std::vector<ErrorEntry> entries, bool connectionLevel) {
  if (entries.empty()) {
    ErrorEntry e;
    e.sqlState = connectionLevel ? "08001" : "HY000";
    e.description = connectionLevel ? "Unable to connect to the data source" : "The ODBC call failed";
    e.source = "ODBC";
    e.number = connectionLevel ? vb::err::E_FAIL : vb::err::DB_E_ERRORSINCOMMAND;
    entries.push_back(e);
  }
  DbFailure f;
  f.number = vb::err::DB_E_ERRORSINCOMMAND;
  for (auto& e : entries) {
    // A failed open is a connection failure whatever the driver's SQLSTATE says.
    if (connectionLevel) e.number = vb::err::E_FAIL;
    if (e.number == vb::err::E_FAIL) f.number = vb::err::E_FAIL;
  }
  f.entries = std::move(entries);
  return f;
}

// Example: "Oracle" gives Oracle, "Microsoft SQL Server" gives SqlServer and "SQLite" gives Other.
// An empty name, which is what open sees when SQLGetInfo writes nothing into its zeroed buffer,
// counts as SQL Server.
Dialect dialectFromDbmsName(const std::string& name) {
  if (containsCI(name, "Oracle")) return Dialect::Oracle;
  if (containsCI(name, "SQL Server") || containsCI(name, "Sybase") || name.empty())
    return Dialect::SqlServer;
  return Dialect::Other;
}

namespace {

// Records of one handle, as the driver manager keeps them after a call.
class HandleDiagnostics : public DiagnosticsSource {
 public:
  // Walks the handle's records once, starting at record 1; each successful next advances rec_, so
  // a fresh object is needed to read them again.
  HandleDiagnostics(SQLSMALLINT type, SQLHANDLE h) : type_(type), h_(h) {}
  // A null handle yields no records. The message is first read into 1024 bytes; when the driver
  // reports truncation, the buffer grows to the reported length plus the terminator and the same
  // record is read again.
  bool next(DiagRecord& out) override {
    if (!h_) return false;
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    std::vector<SQLCHAR> msg(1024);
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRec(type_, h_, rec_, state, &native, msg.data(), SQLSMALLINT(msg.size()), &len);
    if (rc == SQL_SUCCESS_WITH_INFO && len >= SQLSMALLINT(msg.size())) {
      msg.resize(size_t(len) + 1);
      rc = SQLGetDiagRec(type_, h_, rec_, state, &native, msg.data(), SQLSMALLINT(msg.size()), &len);
    }
    if (!SQL_SUCCEEDED(rc)) return false;  // SQL_NO_DATA after the last record
    ++rec_;
    out.sqlState = reinterpret_cast<const char*>(state);
    out.native = native;
    // len is clamped to zero below and to the buffer minus its terminator above, so the copy never
    // reads past the buffer.
    out.message.assign(reinterpret_cast<const char*>(msg.data()),
                       std::min<size_t>(size_t(std::max<SQLSMALLINT>(len, 0)), msg.size() - 1));
    return true;
  }

 private:
  SQLSMALLINT type_;
  SQLHANDLE h_;
  // 1-based index of the next record to request.
  SQLSMALLINT rec_ = 1;
};

// A high surrogate followed by a low one forms one code point, and any unpaired surrogate becomes
// U+FFFD. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::string utf16ToUtf8(const std::vector<SQLWCHAR>& w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    vb::appendUtf8(out, c);
  }
  return out;
}

// How SQLGetData reads a column, chosen once per column by columnKind.
enum class Fetch { Int, Double, Bool, Exact, Timestamp, Time, Text, Wide, Binary };

// A column's ADO type number paired with the way its values are fetched.
struct ColumnKind {
  int ado;
  Fetch fetch;
};

// Maps an ODBC SQL type and the driver's type name to an ADO type and fetch method. The declared
// name is tested before the SQL type, and any type not listed is read as text and reported as
// VarChar.
ColumnKind columnKind(SQLSMALLINT sqlType, const std::string& typeName) {
  std::string tn = vb::UCase(vb::Trim(typeName));
  // Money and decimals are read from their text, exactly. The SQLite driver
  // reports them as text or double columns, so their declared name decides.
  if (startsWith(tn, "MONEY") || startsWith(tn, "SMALLMONEY")) return {ado::Currency, Fetch::Exact};
  if (sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC || startsWith(tn, "DECIMAL") ||
      startsWith(tn, "NUMERIC"))
    return {ado::Numeric, Fetch::Exact};
  switch (sqlType) {
    case SQL_INTEGER: return {ado::Integer, Fetch::Int};
    case SQL_SMALLINT: return {ado::SmallInt, Fetch::Int};
    case SQL_TINYINT: return {ado::TinyInt, Fetch::Int};
    case SQL_BIGINT: return {ado::BigInt, Fetch::Int};
    case SQL_BIT: return {ado::Boolean, Fetch::Bool};
    case SQL_REAL: return {ado::Single, Fetch::Double};
    case SQL_FLOAT:
    case SQL_DOUBLE: return {ado::Double, Fetch::Double};
    case SQL_TYPE_DATE:
    case SQL_DATETIME: return {ado::Date, Fetch::Timestamp};
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return {ado::DBTimeStamp, Fetch::Timestamp};
    case SQL_TYPE_TIME:
    case SQL_TIME: return {ado::Date, Fetch::Time};
    case SQL_CHAR: return {ado::Char, Fetch::Text};
    case SQL_VARCHAR: return {ado::VarChar, Fetch::Text};
    case SQL_LONGVARCHAR: return {ado::LongVarChar, Fetch::Text};
    case SQL_WCHAR: return {ado::WChar, Fetch::Wide};
    case SQL_WVARCHAR: return {ado::VarWChar, Fetch::Wide};
    case SQL_WLONGVARCHAR: return {ado::LongVarWChar, Fetch::Wide};
    case SQL_GUID: return {ado::Guid, Fetch::Text};
    case SQL_BINARY: return {kAdBinary, Fetch::Binary};
    case SQL_VARBINARY: return {kAdVarBinary, Fetch::Binary};
    case SQL_LONGVARBINARY: return {kAdLongVarBinary, Fetch::Binary};
    default: return {ado::VarChar, Fetch::Text};
  }
}

// Text that vb::Currency::parsePlain accepts becomes Currency. Otherwise text that parses entirely
// as a double becomes Currency through fromDouble, or stays a double if fromDouble throws
// vb::Error; anything else is returned as the original, untrimmed text.
vb::Variant exactValue(const std::string& text) {
  std::string t = vb::Trim(text);
  if (auto c = vb::Currency::parsePlain(t)) return *c;
  // A double the driver wrote with an exponent, or a value past Currency's range.
  char* end = nullptr;
  double d = vb::plainDouble(t, &end);
  // end must sit on the terminator, so "12abc" is not taken as 12.
  if (!t.empty() && end && *end == '\0') {
    try {
      return vb::Currency::fromDouble(d);
    } catch (const vb::Error&) {
      return d;
    }
  }
  return text;  // SQLite keeps whatever text was stored
}

// Owns one statement handle and frees it on destruction. It can be moved but not copied, so only
// one owner ever frees a handle; a failed allocation leaves it null, which operator bool reports.
class Statement {
 public:
  explicit Statement(SQLHDBC dbc) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_))) h_ = SQL_NULL_HSTMT;
  }
  ~Statement() {
    if (h_) SQLFreeHandle(SQL_HANDLE_STMT, h_);
  }
  Statement(Statement&& o) noexcept : h_(o.h_) { o.h_ = SQL_NULL_HSTMT; }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT get() const { return h_; }
  explicit operator bool() const { return h_ != SQL_NULL_HSTMT; }

 private:
  SQLHSTMT h_ = SQL_NULL_HSTMT;
};

// One bound parameter; the vector holding them is sized before binding.
struct Param {
  // These defaults describe a one-character VARCHAR bound from text, and they remain for null
  // values; fillParam changes them for every other kind of value.
  SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
  SQLULEN size = 1;
  SQLSMALLINT digits = 0;
  std::string text;
  SQLBIGINT i = 0;
  double d = 0;
  unsigned char b = 0;
  SQL_TIMESTAMP_STRUCT ts{};
  // Length indicator passed to SQLBindParameter by address: the byte length for text,
  // SQL_NULL_DATA for null and 0 for fixed-size types.
  SQLLEN ind = 0;
};

// Backend over one ODBC environment and connection. env_ and dbc_ live from open to close, while
// each call makes its own statement and frees it on return, so no cursor outlives a call. inTrans_
// records a manual-commit transaction so that close can roll it back.
class OdbcBackend : public Backend {
 public:
  ~OdbcBackend() override { close(); }

  // Any earlier connection is closed first. A failure to allocate or connect reads the diagnostics
  // of the handle that failed, frees both handles and throws a connection-level failure, so a
  // failed open leaves the object closed.
  void open(const BackendTarget& target) override {
    close();
    dialect_ = target.oracle ? Dialect::Oracle : Dialect::SqlServer;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
      env_ = SQL_NULL_HENV;
      throw makeFailure({}, true);
    }
    // The ODBC 3 version is set before the connection handle is allocated, as the driver manager
    // requires.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
      dbc_ = SQL_NULL_HDBC;
      std::vector<ErrorEntry> entries;
      HandleDiagnostics src(SQL_HANDLE_ENV, env_);
      readDiagnostics(src, dialect_, entries);
      freeHandles();
      throw makeFailure(std::move(entries), true);
    }
    // SQLDriverConnect takes a non-const buffer, hence the local copy.
    std::string cs = target.odbc;
    SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                                    SQLSMALLINT(cs.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      std::vector<ErrorEntry> entries;
      HandleDiagnostics src(SQL_HANDLE_DBC, dbc_);
      readDiagnostics(src, dialect_, entries);
      freeHandles();
      throw makeFailure(std::move(entries), true);
    }
    connected_ = true;
    inTrans_ = false;
    char name[256] = {0};
    SQLSMALLINT len = 0;
    // The DBMS name decides SQLite handling and, unless the target asked for Oracle, the dialect.
    SQLGetInfo(dbc_, SQL_DBMS_NAME, name, sizeof name, &len);
    sqlite_ = containsCI(name, "SQLite");
    if (!target.oracle) dialect_ = dialectFromDbmsName(name);
    // Date literals are sent day-first whatever the desktop's settings; the
    // server must read them so, whatever the login's language says.
    if (dialect_ == Dialect::SqlServer && !sqlite_) {
      // Runs on its own statement, which is freed as the block ends; its result does not affect
      // open.
      Statement st = statement();
      std::string set = "SET DATEFORMAT dmy";
      SQLExecDirect(st.get(), reinterpret_cast<SQLCHAR*>(set.data()), SQLINTEGER(set.size()));
    }
  }

  // Can be called at any time: when nothing is open it only clears the flags and leaves the
  // handles null. Disconnecting comes before freeHandles because a connected handle cannot be
  // freed.
  void close() override {
    if (connected_) {
      // A pending transaction is rolled back, as closing an ADO connection does.
      if (inTrans_) SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
      SQLDisconnect(dbc_);
    }
    connected_ = false;
    inTrans_ = false;
    freeHandles();
  }

  bool isOpen() const override { return connected_; }

  // Returns one ResultSet for each result that has columns and adds each positive row count to
  // affected, which is added to rather than reset. Errors and warnings from every result are
  // gathered; any error throws all of them once the loop ends, while warnings are kept for
  // takeWarnings.
  std::vector<ResultSet> run(const std::string& sql, long& affected) override {
    Statement st = statement();
    std::vector<ResultSet> results;
    std::vector<ErrorEntry> entries;
    bool failed = false;
    std::string text = sql;
    SQLRETURN rc = SQLExecDirect(st.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()));
    // Every result of the batch is read, and the diagnostics of each with it,
    // so that an error in a later statement is not lost.
    for (int guard = 0; guard < 100000; ++guard) {
      // The loop runs for at most 100000 results. After SQL_ERROR it goes on to later results
      // unless the call added no diagnostics or a lost link was reported; in those cases it stops.
      if (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO) {
        size_t before = entries.size();
        collect(SQL_HANDLE_STMT, st.get(), entries);
        if (rc == SQL_ERROR) {
          failed = true;
          if (entries.size() == before || lostLink(entries)) break;
        }
      } else if (rc == SQL_INVALID_HANDLE) {
        failed = true;
        break;
      }
      if (SQL_SUCCEEDED(rc)) {
        SQLSMALLINT nc = 0;
        SQLNumResultCols(st.get(), &nc);
        if (nc > 0) {
          results.push_back(readResult(st.get(), nc, entries, failed));
          if (failed && lostLink(entries)) break;
        } else {
          // A result without columns contributes its row count; an unknown count (-1) or 0 adds
          // nothing.
          SQLLEN n = 0;
          if (SQL_SUCCEEDED(SQLRowCount(st.get(), &n)) && n > 0) affected += long(n);
        }
      }
      // SQL_NO_DATA means there are no more results; any other code goes round again and is
      // handled at the top of the loop.
      rc = SQLMoreResults(st.get());
      if (rc == SQL_NO_DATA) break;
    }
    if (failed) throw makeFailure(std::move(entries), false);
    // Success with info: the warnings reach Errors as ADO's would.
    warnings_ = std::move(entries);
    return results;
  }

  // Hands over the warnings of the last successful run and leaves none behind, so each warning is
  // reported once.
  std::vector<ErrorEntry> takeWarnings() override { return std::exchange(warnings_, {}); }

  // Switches the connection to manual commit; the transaction lasts until commitTrans or
  // rollbackTrans turns autocommit back on.
  void beginTrans() override {
    requireOpen();
    SQLRETURN rc = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                     reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc)) failOnConnection();
    inTrans_ = true;
  }
  void commitTrans() override { endTran(SQL_COMMIT); }
  void rollbackTrans() override { endTran(SQL_ROLLBACK); }

  // SQLTables returns TABLE_CAT, TABLE_SCHEM, TABLE_NAME and TABLE_TYPE first, so indices 2 and 3
  // carry the name and type; rows shorter than four values are skipped.
  ResultSet tables() override {
    Statement st = statement();
    SQLRETURN rc = SQLTables(st.get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    ResultSet all = catalogResult(st.get(), rc);
    ResultSet out;
    out.columns = {{"TABLE_NAME", ado::VarWChar, 128, "TABLE_NAME"},
                   {"TABLE_TYPE", ado::VarWChar, 128, "TABLE_TYPE"}};
    for (auto& row : all.rows)
      if (row.size() >= 4) out.rows.push_back({row[2], row[3]});
    return out;
  }

  // In SQLColumns' result, index 2 is TABLE_NAME, 3 is COLUMN_NAME, 4 is DATA_TYPE and 5 is
  // TYPE_NAME. The type is passed through columnKind, so each column reports the same ADO number
  // that a query on it would get.
  ResultSet columns(const std::string& table) override {
    Statement st = statement();
    std::string pattern = table;
    SQLRETURN rc = SQLColumns(st.get(), nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(pattern.data()),
                              SQLSMALLINT(pattern.size()), nullptr, 0);
    ResultSet all = catalogResult(st.get(), rc);
    ResultSet out;
    out.columns = {{"TABLE_NAME", ado::VarWChar, 128, "TABLE_NAME"},
                   {"COLUMN_NAME", ado::VarWChar, 128, "COLUMN_NAME"},
                   {"DATA_TYPE", ado::Integer, 0, "DATA_TYPE"}};
    // The table argument is a search pattern: "_" and "%" match other
    // tables too (MA_CUENTAS finds MAXCUENTAS), so only the exact name stays.
    for (auto& row : all.rows) {
      if (row.size() < 6 || !row[2].isString() || !vb::EqualsCI(row[2].get<std::string>(), table)) continue;
      // A DATA_TYPE that is not an integer becomes 0, which columnKind maps to VarChar unless the
      // type name starts with a money or decimal name.
      int64_t sqlType = row[4].isInteger() ? row[4].get<int64_t>() : 0;
      std::string typeName = row[5].isString() ? row[5].get<std::string>() : std::string();
      out.rows.push_back({row[2], row[3], int64_t(columnKind(SQLSMALLINT(sqlType), typeName).ado)});
    }
    return out;
  }

  // Fetches the last identity through run, so it shares run's error handling and replaces any
  // pending warnings. The value is converted by its kind: Currency is divided by its scale and a
  // double is cast, both dropping any fraction, and a string is parsed as decimal. No row, or any
  // other kind, gives 0.
  int64_t lastInsertId() override {
    long n = 0;
    auto results = run(sqlite_ ? "SELECT last_insert_rowid()" : "SELECT @@IDENTITY", n);
    if (results.empty() || results[0].rows.empty() || results[0].rows[0].empty()) return 0;
    const vb::Variant& v = results[0].rows[0][0];
    if (v.isInteger()) return v.get<int64_t>();
    if (v.isCurrency()) return v.get<vb::Currency>().raw() / vb::Currency::Scale;
    if (v.isDouble()) return int64_t(v.get<double>());
    if (v.isString()) return std::strtoll(v.get<std::string>().c_str(), nullptr, 10);
    return 0;
  }

  // Names are quoted for the dialect by quoteName, and the values are bound in order as parameters
  // by execParams.
  void insertRow(const std::string& table, const std::vector<std::string>& cols,
                 const std::vector<vb::Variant>& values) override {
    std::string sql = insertSql(table, cols, [this](const std::string& n) { return quoteName(n); });
    execParams(sql, values);
  }

  // Updates one row read earlier into source, and does nothing when cols is empty. A SQLite row
  // with a known rowid is matched by rowid; otherwise the row is matched by the value of source's
  // first column, under its base column name when the driver gave one. A missing, null or empty
  // key throws the row-not-found failure.
  void updateRow(const std::string& table, const ResultSet& source, size_t row,
                 const std::vector<std::string>& cols, const std::vector<vb::Variant>& values) override {
    if (cols.empty()) return;
    std::string sql = updateSetSql(table, cols, [this](const std::string& n) { return quoteName(n); });
    std::vector<vb::Variant> params = values;
    if (sqlite_ && row < source.rowids.size()) {
      sql += " WHERE rowid = ?";
      params.push_back(source.rowids[row]);
    } else {
      // The row is found by the source's first column, as read.
      if (source.columns.empty() || row >= source.rows.size() || source.rows[row].empty() ||
          source.rows[row][0].isNull() || source.rows[row][0].isEmpty())
        throw rowNotFound();
      const Column& key = source.columns[0];
      sql += " WHERE " + quoteName(key.baseName.empty() ? key.name : key.baseName) + " = ?";
      params.push_back(source.rows[row][0]);
    }
    // execParams counts an unknown row count as 1, so only a definite 0 reaches this throw.
    if (execParams(sql, params) == 0) throw rowNotFound();
  }

  // Negative seconds become 0, which ODBC reads as no timeout. The value applies only to
  // statements made after this call.
  void setCommandTimeout(int seconds) override { timeout_ = seconds < 0 ? 0 : seconds; }

 private:
  // The connection is freed before the environment, because an environment cannot be freed while
  // it still has a connection.
  void freeHandles() {
    if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    dbc_ = SQL_NULL_HDBC;
    env_ = SQL_NULL_HENV;
  }

  // classify turns 08003 into native 11 and E_FAIL, so the failure thrown here counts as a lost
  // link and carries E_FAIL even though it is not connection level.
  void requireOpen() const {
    if (connected_) return;
    std::vector<ErrorEntry> entries{classify("08003", 0, "Connection not open", dialect_)};
    throw makeFailure(std::move(entries), false);
  }

  // Reports the connection's diagnostics as a statement-level failure; when there are none,
  // makeFailure supplies its generic "The ODBC call failed" entry.
  [[noreturn]] void failOnConnection() {
    std::vector<ErrorEntry> entries;
    collect(SQL_HANDLE_DBC, dbc_, entries);
    throw makeFailure(std::move(entries), false);
  }

  void collect(SQLSMALLINT type, SQLHANDLE h, std::vector<ErrorEntry>& entries) const {
    HandleDiagnostics src(type, h);
    readDiagnostics(src, dialect_, entries);
  }

  // True when any entry has native 11 together with E_FAIL, the pair that classify gives to
  // dropped links.
  static bool lostLink(const std::vector<ErrorEntry>& entries) {
    for (auto& e : entries)
      if (e.nativeError == 11 && e.number == vb::err::E_FAIL) return true;
    return false;
  }

  // Each call checks the connection, allocates a new statement and applies the timeout only after
  // setCommandTimeout has stored one.
  Statement statement() {
    requireOpen();
    Statement st(dbc_);
    if (!st) failOnConnection();
    if (timeout_ >= 0)
      SQLSetStmtAttr(st.get(), SQL_ATTR_QUERY_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout_)), 0);
    return st;
  }

  // Ends the transaction, then turns autocommit back on so later statements commit on their own.
  // If SQLEndTran fails, the throw leaves autocommit off and inTrans_ still set.
  void endTran(SQLSMALLINT how) {
    requireOpen();
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, how))) failOnConnection();
    SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      SQL_IS_UINTEGER);
    inTrans_ = false;
  }

  // SQL Server names go in brackets with ] doubled. For Oracle, a non-empty name made only of
  // letters, digits, _, $ and # stays bare; every other name, and every name under Other, is
  // double-quoted with " doubled. Example: Oracle MA_CUENTAS stays bare, while Mi Tabla becomes
  // "Mi Tabla".
  std::string quoteName(const std::string& name) const {
    if (dialect_ == Dialect::SqlServer) return "[" + vb::Replace(name, "]", "]]") + "]";
    // Oracle folds unquoted names to upper case; quote only what needs it.
    bool plain = !name.empty();
    for (char c : name)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
            c == '#'))
        plain = false;
    if (plain && dialect_ == Dialect::Oracle) return name;
    return "\"" + vb::Replace(name, "\"", "\"\"") + "\"";
  }

  // Builds the failure ADO gives when an update finds no row. It is returned, and the callers
  // throw it.
  DbFailure rowNotFound() const {
    ErrorEntry e;
    e.number = kRowNotFound;
    e.sqlState = "HY000";
    e.source = "ODBC";
    e.description = "Row cannot be located for updating. Some values may have been changed since it was last read.";
    DbFailure f;
    f.number = kRowNotFound;
    f.entries.push_back(e);
    return f;
  }

  // Runs a statement with parameters; returns the rows it affected.
  long execParams(const std::string& sql, const std::vector<vb::Variant>& values) {
    // Binding happens in a second pass after every Param has been filled, and params lives until
    // SQLExecDirect has run, because the driver reads the bound buffers and indicators only at
    // execution.
    Statement st = statement();
    std::vector<Param> params(values.size());
    for (size_t i = 0; i < values.size(); ++i) fillParam(params[i], values[i]);
    for (size_t i = 0; i < params.size(); ++i) {
      Param& p = params[i];
      SQLPOINTER ptr = nullptr;
      SQLLEN bufLen = 0;
      switch (p.cType) {
        case SQL_C_SBIGINT: ptr = &p.i; break;
        case SQL_C_DOUBLE: ptr = &p.d; break;
        case SQL_C_BIT: ptr = &p.b; break;
        case SQL_C_TYPE_TIMESTAMP: ptr = &p.ts; break;
        // Text and Currency bind their text buffer. A null value keeps the VARCHAR defaults with
        // empty text, and its ind is SQL_NULL_DATA.
        default:
          ptr = p.text.data();
          bufLen = SQLLEN(p.text.size());
          break;
      }
      SQLRETURN rc = SQLBindParameter(st.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, p.cType, p.sqlType,
                                      p.size, p.digits, ptr, bufLen, &p.ind);
      if (!SQL_SUCCEEDED(rc)) {
        std::vector<ErrorEntry> entries;
        collect(SQL_HANDLE_STMT, st.get(), entries);
        throw makeFailure(std::move(entries), false);
      }
    }
    std::string text = sql;
    SQLRETURN rc = SQLExecDirect(st.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()));
    // SQL_NO_DATA from a searched UPDATE or DELETE means no row matched, and it is reported as 0.
    if (rc == SQL_NO_DATA) return 0;
    if (!SQL_SUCCEEDED(rc)) {
      std::vector<ErrorEntry> entries;
      collect(SQL_HANDLE_STMT, st.get(), entries);
      throw makeFailure(std::move(entries), false);
    }
    SQLLEN n = 0;
    if (!SQL_SUCCEEDED(SQLRowCount(st.get(), &n)) || n < 0) n = 1;  // unknown: assume it did
    return long(n);
  }

  // Chooses C and SQL types by the kind of variant. Currency is sent as its plain text declared
  // DECIMAL(19,4); dates go as timestamps, except on SQLite where they go as text from d.iso().
  // Strings over 4000 bytes are declared LONGVARCHAR. Example: a 5000-byte string gets
  // SQL_LONGVARCHAR with size 5000, and an empty string gets size 1 and ind 0.
  void fillParam(Param& p, const vb::Variant& v) const {
    if (v.isNull() || v.isEmpty()) {
      p.ind = SQL_NULL_DATA;
    } else if (v.isBool()) {
      p.cType = SQL_C_BIT;
      p.sqlType = SQL_BIT;
      p.b = v.get<bool>() ? 1 : 0;
    } else if (v.isInteger()) {
      p.cType = SQL_C_SBIGINT;
      p.sqlType = SQL_BIGINT;
      p.size = 19;
      p.i = v.get<int64_t>();
    } else if (v.isDouble()) {
      p.cType = SQL_C_DOUBLE;
      p.sqlType = SQL_DOUBLE;
      p.size = 15;
      p.d = v.get<double>();
    } else if (v.isCurrency()) {
      p.sqlType = SQL_DECIMAL;
      p.size = 19;
      p.digits = 4;
      p.text = v.get<vb::Currency>().plain();
      p.ind = SQLLEN(p.text.size());
    } else if (v.isDate()) {
      const vb::Date& d = v.get<vb::Date>();
      if (sqlite_) {
        // Stored as text in the form every SQLite database of ours uses.
        p.text = d.iso();
        p.size = p.text.size();
        p.ind = SQLLEN(p.text.size());
      } else {
        p.cType = SQL_C_TYPE_TIMESTAMP;
        p.sqlType = SQL_TYPE_TIMESTAMP;
        // Column size 23 with 3 fractional digits on SQL Server, or 19 with none elsewhere; the
        // fraction stays 0 because ts starts zeroed.
        p.size = dialect_ == Dialect::SqlServer ? 23 : 19;
        p.digits = dialect_ == Dialect::SqlServer ? 3 : 0;
        p.ts.year = SQLSMALLINT(d.year);
        p.ts.month = SQLUSMALLINT(d.month);
        p.ts.day = SQLUSMALLINT(d.day);
        p.ts.hour = SQLUSMALLINT(d.hour);
        p.ts.minute = SQLUSMALLINT(d.minute);
        p.ts.second = SQLUSMALLINT(d.second);
      }
    } else {
      p.text = v.get<std::string>();
      p.sqlType = p.text.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
      p.size = std::max<size_t>(p.text.size(), 1);
      p.ind = SQLLEN(p.text.size());
    }
  }

  // Shared by tables and columns. It throws with any diagnostics when the catalog call failed,
  // otherwise reads every row through readResult and throws if a fetch failed; warnings are
  // gathered but dropped on success.
  ResultSet catalogResult(SQLHSTMT st, SQLRETURN rc) {
    std::vector<ErrorEntry> entries;
    bool failed = false;
    if (rc == SQL_SUCCESS_WITH_INFO || rc == SQL_ERROR) collect(SQL_HANDLE_STMT, st, entries);
    if (!SQL_SUCCEEDED(rc)) throw makeFailure(std::move(entries), false);
    SQLSMALLINT nc = 0;
    SQLNumResultCols(st, &nc);
    ResultSet rs = nc > 0 ? readResult(st, nc, entries, failed) : ResultSet{};
    if (failed) throw makeFailure(std::move(entries), false);
    return rs;
  }

  // Describes every column first, recording its name, ADO type, size capped at 0x7fffffff and base
  // column name, and then fetches rows until SQL_NO_DATA. On a failed fetch or value, failed is
  // set and the rows read so far are returned, with the diagnostics added to entries.
  ResultSet readResult(SQLHSTMT st, SQLSMALLINT nc, std::vector<ErrorEntry>& entries, bool& failed) {
    ResultSet rs;
    std::vector<Fetch> fetch;
    std::string commonTable;
    bool oneTable = true;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(nc); ++c) {
      SQLCHAR name[512] = {0};
      SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      SQLDescribeCol(st, c, name, sizeof name, &nameLen, &sqlType, &size, &digits, &nullable);
      char typeName[128] = {0};
      SQLSMALLINT tl = 0;
      SQLColAttribute(st, c, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &tl, nullptr);
      char base[256] = {0};
      SQLSMALLINT bl = 0;
      // A failed attribute call empties the buffer, so its contents are never used.
      if (!SQL_SUCCEEDED(SQLColAttribute(st, c, SQL_DESC_BASE_TABLE_NAME, base, sizeof base, &bl, nullptr)))
        base[0] = 0;
      char baseColumn[256] = {0};
      if (!SQL_SUCCEEDED(SQLColAttribute(st, c, SQL_DESC_BASE_COLUMN_NAME, baseColumn, sizeof baseColumn,
                                         &bl, nullptr)))
        baseColumn[0] = 0;
      ColumnKind k = columnKind(sqlType, typeName);
      rs.columns.push_back({reinterpret_cast<const char*>(name), k.ado,
                            int(std::min<SQLULEN>(size, 0x7fffffff)), baseColumn});
      fetch.push_back(k.fetch);
      std::string b = base;
      // rs.table is set only when every column names the same base table, compared
      // case-insensitively. Example: "Cuentas" and "CUENTAS" keep it, while "Cuentas" and "" or
      // "Cuentas" and "Pagos" clear it.
      if (b.empty() || (!commonTable.empty() && !vb::EqualsCI(b, commonTable))) oneTable = false;
      if (commonTable.empty()) commonTable = b;
    }
    if (oneTable) rs.table = commonTable;

    for (;;) {
      SQLRETURN rc = SQLFetch(st);
      if (rc == SQL_NO_DATA) break;
      if (rc == SQL_SUCCESS_WITH_INFO || rc == SQL_ERROR) collect(SQL_HANDLE_STMT, st, entries);
      if (!SQL_SUCCEEDED(rc)) {
        failed = true;
        break;
      }
      std::vector<vb::Variant> row;
      row.reserve(fetch.size());
      for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(nc); ++c) {
        auto v = value(st, c, fetch[c - 1], entries);
        if (!v) {
          failed = true;
          return rs;
        }
        row.push_back(std::move(*v));
      }
      rs.rows.push_back(std::move(row));
    }
    return rs;
  }

  // One value of the current row; nullopt when the driver failed.
  std::optional<vb::Variant> value(SQLHSTMT st, SQLUSMALLINT c, Fetch kind, std::vector<ErrorEntry>& entries) {
    // failedCall gathers the statement's diagnostics whenever rc is not a success.
    SQLLEN ind = 0;
    SQLRETURN rc = SQL_SUCCESS;
    auto failedCall = [&]() -> bool {
      if (SQL_SUCCEEDED(rc)) return false;
      collect(SQL_HANDLE_STMT, st, entries);
      return true;
    };
    switch (kind) {
      case Fetch::Int: {
        SQLBIGINT i = 0;
        rc = SQLGetData(st, c, SQL_C_SBIGINT, &i, 0, &ind);
        if (failedCall()) return std::nullopt;
        if (ind == SQL_NULL_DATA) return vb::Variant(vb::Null{});
        return vb::Variant(int64_t(i));
      }
      case Fetch::Double: {
        double d = 0;
        rc = SQLGetData(st, c, SQL_C_DOUBLE, &d, 0, &ind);
        if (failedCall()) return std::nullopt;
        if (ind == SQL_NULL_DATA) return vb::Variant(vb::Null{});
        return vb::Variant(d);
      }
      case Fetch::Bool: {
        unsigned char b = 0;
        rc = SQLGetData(st, c, SQL_C_BIT, &b, 0, &ind);
        if (failedCall()) return std::nullopt;
        if (ind == SQL_NULL_DATA) return vb::Variant(vb::Null{});
        return vb::Variant(b != 0);
      }
      case Fetch::Timestamp: {
        SQL_TIMESTAMP_STRUCT ts{};
        rc = SQLGetData(st, c, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
        if (failedCall()) return std::nullopt;
        if (ind == SQL_NULL_DATA) return vb::Variant(vb::Null{});
        return vb::Variant(vb::Date{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second});
      }
      case Fetch::Time: {
        SQL_TIME_STRUCT t{};
        rc = SQLGetData(st, c, SQL_C_TYPE_TIME, &t, sizeof t, &ind);
        if (failedCall()) return std::nullopt;
        if (ind == SQL_NULL_DATA) return vb::Variant(vb::Null{});
        // A time-only value is placed on the date 1899-12-30, keeping only its time of day.
        return vb::Variant(vb::Date{1899, 12, 30, t.hour, t.minute, t.second});
      }
      // Long text arrives in pieces: a truncated call yields a full buffer minus its terminator,
      // and SQL_SUCCESS marks the last piece. Example: 5000 units arrive as 2047, 2047 and then
      // 906.
      case Fetch::Wide: {
        std::vector<SQLWCHAR> all;
        SQLWCHAR buf[2048];
        for (;;) {
          rc = SQLGetData(st, c, SQL_C_WCHAR, buf, sizeof buf, &ind);
          if (rc == SQL_NO_DATA) break;
          if (failedCall()) return std::nullopt;
          if (ind == SQL_NULL_DATA) return vb::Variant(vb::Null{});
          size_t units = (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || size_t(ind) >= sizeof buf))
                             ? sizeof buf / sizeof(SQLWCHAR) - 1
                             : size_t(ind) / sizeof(SQLWCHAR);
          all.insert(all.end(), buf, buf + units);
          if (rc == SQL_SUCCESS) break;
        }
        return vb::Variant(utf16ToUtf8(all));
      }
      case Fetch::Text:
      case Fetch::Exact:
      // The same piecewise read, keeping one byte for the terminator on text and none on binary.
      // Example: 10000 bytes of text arrive as 4095, 4095 and then 1810; as binary they arrive as
      // 4096, 4096 and then 1808.
      case Fetch::Binary: {
        std::string all;
        char buf[4096];
        SQLSMALLINT cType = kind == Fetch::Binary ? SQL_C_BINARY : SQL_C_CHAR;
        size_t room = kind == Fetch::Binary ? sizeof buf : sizeof buf - 1;  // text ends in NUL
        for (;;) {
          rc = SQLGetData(st, c, cType, buf, sizeof buf, &ind);
          if (rc == SQL_NO_DATA) break;
          if (failedCall()) return std::nullopt;
          if (ind == SQL_NULL_DATA) return vb::Variant(vb::Null{});
          size_t n = (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || size_t(ind) > room))
                         ? room
                         : size_t(ind);
          all.append(buf, n);
          if (rc == SQL_SUCCESS) break;
        }
        if (kind == Fetch::Exact) return exactValue(all);
        return vb::Variant(std::move(all));
      }
    }
    // Reached only for a kind that none of the cases handles.
    return vb::Variant(vb::Null{});
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
  bool inTrans_ = false;
  // Set at open from the DBMS name; it chooses rowid updates, text dates, last_insert_rowid and
  // skipping SET DATEFORMAT.
  bool sqlite_ = false;
  Dialect dialect_ = Dialect::SqlServer;
  // Warnings of the last successful run, waiting for takeWarnings.
  std::vector<ErrorEntry> warnings_;
  int timeout_ = -1;  // not set: the driver's default
};

}  // namespace
}  // namespace odbc

// Exposes the backend only through the Backend interface.
std::unique_ptr<Backend> makeOdbcBackend() { return std::make_unique<odbc::OdbcBackend>(); }

}  // namespace data
