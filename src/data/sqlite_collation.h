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
// ASCII and Latin-1 letters fold, trailing blanks are ignored; accents and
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
// Brings the TSQL_CI indexes of the file open on `db` to the current order:
// a file built in another order has them rebuilt once and is stamped (its
// user version). When that cannot be done now (a read-only file, another
// program's lock), registers the file's own order on `db` instead and
// returns false: the connection then reads the file exactly, and LIKE
// ranges, which are bounds in the current order, must not be used. May
// leave the busy timeout at 0.
bool adoptCurrentCollation(sqlite3* db);
// Whether the file open on `db` is stamped with the current order.
bool collationIsCurrent(sqlite3* db);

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

// The collation's case fold: ASCII and Latin-1 capitals to small letters.
inline uint32_t fold(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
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
