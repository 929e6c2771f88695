/*
 * Turns a connection string into a map of folded keys and values, and from that map into a
 * BackendTarget. A Jet provider names an existing local file that is opened as SQLite. A provider
 * starting with ORAOLEDB gives an Oracle ODBC string, and a "(sqlite)" host maps a database name
 * to a file in the data folder. Anything else gives a FreeTDS ODBC string with host, port,
 * database and credentials. Strings that cannot open throw DbFailure holding one openError entry,
 * and makeBackend picks a back end by the target's kind alone.
 */
#include "data/connection_string.h"

#include <sys/stat.h>

#include <cstdlib>

#include "data/backends.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/vb.h"

namespace data {
namespace {

// Keys and provider names in capitals by the program's own fold, never
// the regional settings' ("Provider" stays "PROVIDER" under Turkish ones).
std::string upperNoBlanks(const std::string& s) {
  // Spaces and tabs are dropped anywhere in the text, so "Data Source" and "User ID" become
  // "DATASOURCE" and "USERID".
  std::string r;
  for (char c : s)
    if (c != ' ' && c != '\t') r += c;
  return vb::UCase(r);
}

using platform::trimBlanks;

// Returns the value of the first key present, in the order given, so SERVER wins over ADDRESS. It
// returns "" when none is present, which cannot be told apart from a present empty value.
std::string get(const std::map<std::string, std::string>& m, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    auto it = m.find(k);
    if (it != m.end()) return it->second;
  }
  return {};
}

// Lets callers tell a key that is present with an empty value from a missing key, which get alone
// cannot.
bool has(const std::map<std::string, std::string>& m, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (m.count(k)) return true;
  return false;
}

// ODBC attribute value, braced when it holds a character the syntax uses.
std::string odbcValue(const std::string& v) {
  // The value is returned bare unless it holds one of ; { } = or leading or trailing blanks.
  // Otherwise it is braced with each '}' doubled, so "a}b" becomes "{a}}b}".
  if (v.find_first_of(";{}=") == std::string::npos && trimBlanks(v) == v) return v;
  std::string r = "{";
  for (char c : v) {
    r += c;
    if (c == '}') r += '}';
  }
  return r + "}";
}

std::string envOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset and gives the fallback.
  return v && *v ? std::string(v) : std::string(fallback);
}

// Every refusal carries E_FAIL and exactly one error entry; the native code defaults to 0.
[[noreturn]] void refuse(const std::string& state, const std::string& text, int32_t native = 0) {
  DbFailure f;
  f.number = vb::err::E_FAIL;
  f.entries.push_back(openError(state, text, native));
  throw f;
}

}  // namespace

ErrorEntry openError(const std::string& sqlState, const std::string& description, int32_t native) {
  ErrorEntry e;
  e.number = vb::err::E_FAIL;
  e.description = description;
  e.source = "dsh60 Connection";
  e.sqlState = sqlState;
  e.nativeError = native;
  return e;
}

// Trace of "Provider=SQLOLEDB; Data Source = srv ;x;Pwd='a;b'": the pieces give PROVIDER=SQLOLEDB
// and DATASOURCE=srv, "x" is skipped, and the quoted value gives PWD=a;b.
std::map<std::string, std::string> parseConnectionString(const std::string& s) {
  std::map<std::string, std::string> out;
  size_t i = 0, n = s.size();
  while (i < n) {
    size_t eq = s.find('=', i);
    size_t semi = s.find(';', i);
    // A piece whose next ';' comes before any '=' is skipped. When no ';' is left either, parsing
    // stops there.
    if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
      if (semi == std::string::npos) break;
      i = semi + 1;  // a piece without "=": ignored
      continue;
    }
    std::string key = upperNoBlanks(s.substr(i, eq - i));
    size_t v = eq + 1;
    while (v < n && (s[v] == ' ' || s[v] == '\t')) ++v;
    std::string value;
    // A quoted value runs to the matching quote even across ';', and to the end when the quote is
    // never closed. Text between the closing quote and the next ';' is dropped.
    if (v < n && (s[v] == '"' || s[v] == '\'')) {
      char q = s[v];
      size_t close = s.find(q, v + 1);
      if (close == std::string::npos) close = n;
      value = s.substr(v + 1, close - v - 1);
      size_t next = s.find(';', close);
      i = next == std::string::npos ? n : next + 1;
    } else {
      size_t end = semi == std::string::npos ? n : semi;
      value = trimBlanks(s.substr(v, end - v));
      i = end + 1;
    }
    // The first occurrence of a key wins, and a piece with an empty key is dropped.
    if (!key.empty() && !out.count(key)) out[key] = value;
  }
  return out;
}

BackendTarget backendTargetFor(const std::string& connectionString, const std::string& user,
                           const std::string& password) {
  auto m = parseConnectionString(connectionString);
  std::string provider = get(m, {"PROVIDER"});
  std::string server = get(m, {"SERVER", "ADDRESS", "ADDR"});
  std::string dataSource = get(m, {"DATASOURCE"});
  std::string database = get(m, {"DATABASE", "INITIALCATALOG"});
  // A UID present in the string, even an empty one, overrides the user argument; the same holds
  // for PWD.
  std::string uid = has(m, {"UID", "USERID"}) ? get(m, {"UID", "USERID"}) : user;
  std::string pwd = has(m, {"PWD", "PASSWORD"}) ? get(m, {"PWD", "PASSWORD"}) : password;
  // The provider is folded like the keys, so "Microsoft.Jet.OLEDB.4.0" matches JET.OLEDB anywhere
  // in it. ORAOLEDB must be a prefix.
  std::string up = upperNoBlanks(provider);

  BackendTarget target;
  if (up.find("JET.OLEDB") != std::string::npos) {
    // A local file named by path: opened read-write, never created.
    target.kind = BackendTarget::Kind::SQLite;
    target.jet = true;
    if (dataSource.empty()) refuse("3044", "'' is not a valid path.", 3044);
    struct stat st {};
    // A path that cannot be stat'ed refuses with 3024, and a directory refuses with 3044.
    if (::stat(dataSource.c_str(), &st) != 0)
      refuse("3024", "Could not find file '" + dataSource + "'.", 3024);
    if (S_ISDIR(st.st_mode)) refuse("3044", "'" + dataSource + "' is not a valid path.", 3044);
    target.path = dataSource;
    return target;
  }
  if (up.rfind("ORAOLEDB", 0) == 0) {
    target.kind = BackendTarget::Kind::Odbc;
    target.oracle = true;
    target.odbc = "DRIVER={" + envOr("DSH60_ODBC_ORACLE_DRIVER", "Oracle") + "};DBQ=" + odbcValue(dataSource) +
                ";UID=" + odbcValue(uid) + ";PWD=" + odbcValue(pwd) + ";";
    return target;
  }
  // SERVER, ADDRESS or ADDR takes precedence over Data Source as the host.
  std::string host = server.empty() ? dataSource : server;
  if (vb::EqualsCI(trimBlanks(host), "(sqlite)")) {
    target.kind = BackendTarget::Kind::SQLite;
    // A database name with a slash, a backslash or ".." is refused, so the file name stays inside
    // the data folder.
    if (database.empty() || database.find_first_of("/\\") != std::string::npos ||
        database.find("..") != std::string::npos)
      refuse("08001", "Invalid database name '" + database + "'.");
    std::string folder = platform::dataFolder();
    std::string file = database + ".sqlite";
    auto found = platform::findFile(folder, file);
    // A found name without '/' is joined to the data folder, and anything else is used as given.
    // When nothing is found, the path is the folder plus "<database>.sqlite".
    if (found)
      target.path = found->find('/') == std::string::npos ? platform::joinPath(folder, *found) : *found;
    else
      target.path = platform::joinPath(folder, file);
    return target;
  }
  target.kind = BackendTarget::Kind::Odbc;
  std::string port;
  // The last ',' or ':' splits off the port, so "db01,1433" gives host "db01" and port "1433".
  size_t sep = host.find_last_of(",:");
  if (sep != std::string::npos) {
    port = trimBlanks(host.substr(sep + 1));
    host = trimBlanks(host.substr(0, sep));
  }
  std::string odbc = "DRIVER={" + envOr("DSH60_ODBC_DRIVER", "FreeTDS") + "};Server=" + odbcValue(host) + ";";
  if (!port.empty()) odbc += "Port=" + odbcValue(port) + ";";
  if (!database.empty()) odbc += "Database=" + odbcValue(database) + ";";
  // UID and PWD are always written, even when empty.
  odbc += "UID=" + odbcValue(uid) + ";PWD=" + odbcValue(pwd) + ";ClientCharset=UTF-8;TDS_Version=7.4;";
  target.odbc = odbc;
  return target;
}

std::unique_ptr<Backend> makeBackend(const BackendTarget& target) {
  return target.kind == BackendTarget::Kind::SQLite ? makeSqliteBackend() : makeOdbcBackend();
}

}  // namespace data
