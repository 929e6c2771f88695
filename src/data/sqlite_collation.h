#pragma once
// The TSQL_CI collation of the SQLite back end: the server's
// case-insensitive, accent-sensitive order, the key of its equality, the
// LIKE ranges built on it, and the version of the order a database file's
// indexes were built in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace data {

// The server's case-insensitive comparison: letters sort by their base
// letter (accented letters beside it, Ñ between N and O), then by accent;
// the letters of Windows-1252 fold, trailing blanks are ignored; accents and
// leading blanks count. <0, 0, >0.
int compareTsqlCi(std::string_view a, std::string_view b);
// A text that two values share exactly when compareTsqlCi finds them equal.
std::string collationKey(std::string_view s);

// Bounds [low, high) that every text matching `pattern` (no ESCAPE) lies in
// under compareTsqlCi: the pattern's literal start up to the first "%", "_"
// or "[". None when that start is empty or blank, or not clean UTF-8.
struct LikeRange {
  std::string low, high;
};
std::optional<LikeRange> likePrefixRange(std::string_view pattern);

// Registers TSQL_CI on `db`.
void registerTsqlCollation(sqlite3* db);
// Registers on `db` the TSQL_CI order the indexes of the file open on it
// were built in, as its user version records it, and writes nothing; an
// order we do not know (a newer or another program's file) is read in the
// current one. True when the file is stamped with the current order: only
// then may LIKE ranges, bounds in that order, be used.
bool readInFileOrder(sqlite3* db);
// Stamps a file this program has just created, still without tables, with
// the current order.
void stampNewFile(sqlite3* db);
// A file of ours (its configuration table's key declared TSQL_CI) in a known
// older order has its TSQL_CI indexes rebuilt in the current order and is
// stamped with it; any other file is left as it is. True when the file is
// then in the current order and `db` reads it so. Another copy of ours
// rebuilding it meanwhile is waited for; then the file is found rebuilt.
// When the rebuild cannot be done now (a read-only file, another program's
// lock, keys that the current order makes equal in a unique index), the
// file keeps its order. Leaves the busy timeout changed.
bool upgradeFileOrder(sqlite3* db);
// Whether the file open on `db` is stamped with the current order.
bool collationIsCurrent(sqlite3* db);
// Whether the file open on `db` is one of ours: its configuration table's
// key declared TSQL_CI.
bool isOurFile(sqlite3* db);

// UTF-8 text as the collation, LIKE and the string functions read it.
namespace codepoints {

// Next code point of UTF-8 text; invalid bytes come back as themselves.
inline uint32_t nextCp(const unsigned char*& p, const unsigned char* end) {
  uint32_t c = *p++;
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra == 0 || end - p < extra) return c;
  uint32_t cp = c & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return c;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  p += extra;
  return cp;
}

// The collation's case fold: ASCII and Latin-1 capitals to small letters,
// and the other case pairs of Windows-1252 (Œ, Š, Ž, Ÿ).
inline uint32_t fold(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c < 0x152) return c;
  if (c == 0x152 || c == 0x160 || c == 0x17D) return c + 1;
  return c == 0x178 ? 0xFF : c;
}

std::vector<uint32_t> foldedCps(std::string_view s);
std::vector<uint32_t> rawCps(std::string_view s);
// UTF-8 of cps[from, to).
std::string encode(const std::vector<uint32_t>& cps, size_t from, size_t to);

inline std::string_view rtrimBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace codepoints

}  // namespace data
