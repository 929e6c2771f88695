#include "data/sqlite_collation.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace data {

using namespace codepoints;

namespace codepoints {

std::vector<uint32_t> foldedCps(std::string_view s) {
  std::vector<uint32_t> out;
  auto p = reinterpret_cast<const unsigned char*>(s.data());
  auto e = p + s.size();
  while (p < e) out.push_back(fold(nextCp(p, e)));
  return out;
}

std::vector<uint32_t> rawCps(std::string_view s) {
  std::vector<uint32_t> out;
  auto p = reinterpret_cast<const unsigned char*>(s.data());
  auto e = p + s.size();
  while (p < e) out.push_back(nextCp(p, e));
  return out;
}

std::string encode(const std::vector<uint32_t>& cps, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to && i < cps.size(); ++i) {
    uint32_t c = cps[i];
    if (c < 0x80) out += char(c);
    else if (c < 0x800) { out += char(0xC0 | (c >> 6)); out += char(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18)); out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace codepoints

namespace {

// Where a letter sorts: first by its base letter (primary), then by its
// accent (secondary); case never counts. Every folded character has its own
// (primary, secondary) pair, so two texts compare equal exactly when they
// fold to the same text. Primary weights are twice the code point, which
// leaves room for Ñ between N and O; accented Latin-1 letters take their
// base letter's weight.
struct Weight {
  uint32_t primary;
  uint32_t secondary;
};

enum Accent : uint8_t { kNone, kAcute, kGrave, kCircumflex, kDiaeresis, kTilde, kRing, kCedilla, kStroke };

// Base letter and accent of the folded Latin-1 letters 0xE0..0xFF; a zero
// base keeps the character's own place (æ, ð, ñ, ÷, þ).
struct Letter {
  char base;
  Accent accent;
};
constexpr Letter kLatin1[32] = {
    {'a', kGrave}, {'a', kAcute}, {'a', kCircumflex}, {'a', kTilde}, {'a', kDiaeresis}, {'a', kRing}, {0, kNone},
    {'c', kCedilla}, {'e', kGrave}, {'e', kAcute}, {'e', kCircumflex}, {'e', kDiaeresis}, {'i', kGrave},
    {'i', kAcute}, {'i', kCircumflex}, {'i', kDiaeresis}, {0, kNone}, {0, kNone}, {'o', kGrave}, {'o', kAcute},
    {'o', kCircumflex}, {'o', kTilde}, {'o', kDiaeresis}, {0, kNone}, {'o', kStroke}, {'u', kGrave},
    {'u', kAcute}, {'u', kCircumflex}, {'u', kDiaeresis}, {'y', kAcute}, {0, kNone}, {'y', kDiaeresis}};

constexpr uint32_t kEnye = 0xF1;

// `c` folded.
Weight weight(uint32_t c) {
  if (c < 0xE0 || c > 0xFF) return {2 * c, kNone};
  if (c == kEnye) return {2 * uint32_t('n') + 1, kNone};
  const Letter& l = kLatin1[c - 0xE0];
  return l.base ? Weight{2 * uint32_t(uint8_t(l.base)), l.accent} : Weight{2 * c, kNone};
}

// The smallest character that sorts after every character of `c`'s
// primary weight (none past the last code point).
std::optional<uint32_t> nextPrimary(uint32_t c) {
  const Weight w = weight(fold(c));
  if (w.primary == 2 * uint32_t('n')) return kEnye;
  if (w.primary == 2 * uint32_t('n') + 1) return uint32_t('o');
  for (uint32_t up = w.primary / 2 + 1; up <= 0x10FFFF; ++up) {
    if (up == 0xD800) up = 0xE000;
    if (fold(up) == up && weight(up).primary > w.primary) return up;
  }
  return std::nullopt;
}

}  // namespace

int compareTsqlCi(std::string_view a, std::string_view b) {
  a = rtrimBlanks(a);
  b = rtrimBlanks(b);
  auto pa = reinterpret_cast<const unsigned char*>(a.data());
  auto ea = pa + a.size();
  auto pb = reinterpret_cast<const unsigned char*>(b.data());
  auto eb = pb + b.size();
  // Primary weights decide; with equal primaries, the first accent that
  // differs.
  int accents = 0;
  while (pa < ea && pb < eb) {
    if (*pa < 0x80 && *pb < 0x80) {  // codes and most names: folded bytes, no decoding
      const uint32_t x = fold(*pa++), y = fold(*pb++);
      if (x != y) return x < y ? -1 : 1;
      continue;
    }
    const uint32_t cx = fold(nextCp(pa, ea)), cy = fold(nextCp(pb, eb));
    if (cx == cy) continue;
    const Weight x = weight(cx), y = weight(cy);
    if (x.primary != y.primary) return x.primary < y.primary ? -1 : 1;
    if (accents == 0) accents = x.secondary < y.secondary ? -1 : 1;
  }
  if (pa < ea) return 1;
  if (pb < eb) return -1;
  return accents;
}

std::string collationKey(std::string_view s) {
  s = rtrimBlanks(s);
  // Codes and most names are ASCII: their key is the text in lower case.
  std::string key(s);
  bool ascii = true;
  for (char& ch : key) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) {
      ascii = false;
      break;
    }
    ch = char(fold(b));
  }
  if (ascii) return key;
  const auto cps = foldedCps(s);
  return encode(cps, 0, cps.size());
}

std::optional<LikeRange> likePrefixRange(std::string_view pattern) {
  std::string_view prefix = pattern.substr(0, std::min(pattern.find_first_of("%_["), pattern.size()));
  prefix = rtrimBlanks(prefix);  // the collation ignores trailing blanks on both sides
  if (prefix.empty()) return std::nullopt;
  std::vector<uint32_t> raw = rawCps(prefix);
  if (encode(raw, 0, raw.size()) != prefix) return std::nullopt;  // invalid bytes read as Latin-1 letters
  std::vector<uint32_t> cps = foldedCps(prefix);
  // A matching text starts with the prefix's primary weights: it sorts at
  // or after the prefix itself and before the prefix whose last character
  // is the next primary weight up.
  uint32_t& last = cps.back();
  if (last < 0x20) return std::nullopt;
  const auto up = nextPrimary(last);
  if (!up) return std::nullopt;
  last = *up;
  return LikeRange{std::string(prefix), encode(cps, 0, cps.size())};
}

namespace {

int collateTsqlCi(void*, int n1, const void* p1, int n2, const void* p2) noexcept {
  // Grouping and sorting compare equal keys most of the time.
  if (n1 == n2 && std::memcmp(p1, p2, size_t(n1)) == 0) return 0;
  return compareTsqlCi(std::string_view(static_cast<const char*>(p1), size_t(n1)),
                       std::string_view(static_cast<const char*>(p2), size_t(n2)));
}

// The order of files whose indexes were built before letters sorted by
// their base letter: folded code points. Equality is the same in both.
int collateCodePoints(void*, int n1, const void* p1, int n2, const void* p2) noexcept {
  std::string_view a = rtrimBlanks(std::string_view(static_cast<const char*>(p1), size_t(n1)));
  std::string_view b = rtrimBlanks(std::string_view(static_cast<const char*>(p2), size_t(n2)));
  auto pa = reinterpret_cast<const unsigned char*>(a.data());
  auto ea = pa + a.size();
  auto pb = reinterpret_cast<const unsigned char*>(b.data());
  auto eb = pb + b.size();
  while (pa < ea && pb < eb) {
    const uint32_t x = fold(nextCp(pa, ea)), y = fold(nextCp(pb, eb));
    if (x != y) return x < y ? -1 : 1;
  }
  return pa < ea ? 1 : pb < eb ? -1 : 0;
}

// Versions of the TSQL_CI order, kept in the file's user version: 0 and 1
// folded code points, 2 base letters first.
constexpr int64_t kCollationVersion = 2;

// The file's user version; -1 when it cannot be read.
int64_t fileVersion(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int64_t version = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    version = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return version;
}

}  // namespace

void registerTsqlCollation(sqlite3* db) {
  sqlite3_create_collation(db, "TSQL_CI", SQLITE_UTF8, nullptr, collateTsqlCi);
}

bool collationIsCurrent(sqlite3* db) { return fileVersion(db) == kCollationVersion; }

bool adoptCurrentCollation(sqlite3* db) {
  bool done = collationIsCurrent(db);
  if (!done && sqlite3_db_readonly(db, "main") != 1) {
    sqlite3_busy_timeout(db, 0);  // tried again at the next open rather than waited for
    const std::string sql = "BEGIN IMMEDIATE; REINDEX TSQL_CI; PRAGMA user_version = " +
                            std::to_string(kCollationVersion) + "; COMMIT;";
    done = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!done && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (!done) sqlite3_create_collation(db, "TSQL_CI", SQLITE_UTF8, nullptr, collateCodePoints);
  return done;
}

}  // namespace data
