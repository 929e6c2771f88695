#include "data/sqlite_collation.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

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
// leaves room for Ñ between N and O; accented Latin-1 letters, Š and Ž take
// their base letter's weight.
struct Weight {
  uint32_t primary;
  uint32_t secondary;
};

enum Accent : uint8_t { kNone, kAcute, kGrave, kCircumflex, kDiaeresis, kTilde, kRing, kCedilla, kStroke, kCaron };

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
constexpr uint32_t kSCaron = 0x161, kZCaron = 0x17E;

// fold() of an ASCII byte.
uint32_t foldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32u : c; }

// The fold of files stamped before the case pairs beyond Latin-1 folded.
uint32_t foldLatin1(uint32_t c) { return c < 0x100 ? fold(c) : c; }

// `c` folded. `kWindows1252`: the current order, with š and ž beside s and
// z; without it, the order of files stamped 2, where they keep their own place.
template <bool kWindows1252>
Weight weightIn(uint32_t c) {
  if constexpr (kWindows1252) {
    if (c == kSCaron) return {2 * uint32_t('s'), kCaron};
    if (c == kZCaron) return {2 * uint32_t('z'), kCaron};
  }
  if (c < 0xE0 || c > 0xFF) return {2 * c, kNone};
  if (c == kEnye) return {2 * uint32_t('n') + 1, kNone};
  const Letter& l = kLatin1[c - 0xE0];
  return l.base ? Weight{2 * uint32_t(uint8_t(l.base)), l.accent} : Weight{2 * c, kNone};
}

Weight weight(uint32_t c) { return weightIn<true>(c); }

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

template <bool kWindows1252>
int compareLetters(std::string_view a, std::string_view b) {
  a = rtrimBlanks(a);
  b = rtrimBlanks(b);
  auto pa = reinterpret_cast<const unsigned char*>(a.data());
  auto ea = pa + a.size();
  auto pb = reinterpret_cast<const unsigned char*>(b.data());
  auto eb = pb + b.size();
  const auto foldIn = [](uint32_t c) { return kWindows1252 ? fold(c) : foldLatin1(c); };
  // Primary weights decide; with equal primaries, the first accent that
  // differs.
  int accents = 0;
  while (pa < ea && pb < eb) {
    if (*pa < 0x80 && *pb < 0x80) {  // codes and most names: folded bytes, no decoding
      const uint32_t x = foldAscii(*pa++), y = foldAscii(*pb++);
      if (x != y) return x < y ? -1 : 1;
      continue;
    }
    const uint32_t cx = foldIn(nextCp(pa, ea)), cy = foldIn(nextCp(pb, eb));
    if (cx == cy) continue;
    const Weight x = weightIn<kWindows1252>(cx), y = weightIn<kWindows1252>(cy);
    if (x.primary != y.primary) return x.primary < y.primary ? -1 : 1;
    if (accents == 0) accents = x.secondary < y.secondary ? -1 : 1;
  }
  if (pa < ea) return 1;
  if (pb < eb) return -1;
  return accents;
}

}  // namespace

int compareTsqlCi(std::string_view a, std::string_view b) { return compareLetters<true>(a, b); }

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

// The order of files stamped 2: base letters first, Latin-1 letters fold.
int collateLatin1Letters(void*, int n1, const void* p1, int n2, const void* p2) noexcept {
  if (n1 == n2 && std::memcmp(p1, p2, size_t(n1)) == 0) return 0;
  return compareLetters<false>(std::string_view(static_cast<const char*>(p1), size_t(n1)),
                               std::string_view(static_cast<const char*>(p2), size_t(n2)));
}

// The order of files whose indexes were built before letters sorted by
// their base letter: folded code points.
int collateCodePoints(void*, int n1, const void* p1, int n2, const void* p2) noexcept {
  std::string_view a = rtrimBlanks(std::string_view(static_cast<const char*>(p1), size_t(n1)));
  std::string_view b = rtrimBlanks(std::string_view(static_cast<const char*>(p2), size_t(n2)));
  auto pa = reinterpret_cast<const unsigned char*>(a.data());
  auto ea = pa + a.size();
  auto pb = reinterpret_cast<const unsigned char*>(b.data());
  auto eb = pb + b.size();
  while (pa < ea && pb < eb) {
    const uint32_t x = foldLatin1(nextCp(pa, ea)), y = foldLatin1(nextCp(pb, eb));
    if (x != y) return x < y ? -1 : 1;
  }
  return pa < ea ? 1 : pb < eb ? -1 : 0;
}

// Versions of the TSQL_CI order, kept in the file's user version: 0 and 1
// folded code points, 2 base letters first, 3 also Œ, Š, Ž and Ÿ folded
// (Š and Ž beside S and Z).
constexpr int64_t kCollationVersion = 3;
// How long the commit of a rebuild waits for other connections' reads (on
// a file in the rollback journal: in the write-ahead log a commit waits for
// no reader, which goes on reading the file as it was).
constexpr int kCommitWaitMs = 2000;

bool knownOlderVersion(int64_t v) { return v >= 0 && v < kCollationVersion; }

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

// Another program's file may carry any user version: ours declares the
// key of the suite's configuration table in our collation (a text that only
// names it, in a default or a comment, is not a declaration).
bool isOurFile(sqlite3* db) {
  const char* collation = nullptr;
  return sqlite3_table_column_metadata(db, "main", "TA_CONFIGURACION", "CLAVE", nullptr, &collation, nullptr,
                                       nullptr, nullptr) == SQLITE_OK &&
         collation && sqlite3_stricmp(collation, "TSQL_CI") == 0;
}

void registerTsqlCollation(sqlite3* db) {
  sqlite3_create_collation(db, "TSQL_CI", SQLITE_UTF8, nullptr, collateTsqlCi);
}

bool collationIsCurrent(sqlite3* db) { return fileVersion(db) == kCollationVersion; }

bool readInFileOrder(sqlite3* db) {
  const int64_t version = fileVersion(db);
  if (version == 0 || version == 1)
    sqlite3_create_collation(db, "TSQL_CI", SQLITE_UTF8, nullptr, collateCodePoints);
  else if (version == 2)
    sqlite3_create_collation(db, "TSQL_CI", SQLITE_UTF8, nullptr, collateLatin1Letters);
  else
    registerTsqlCollation(db);
  return version == kCollationVersion;
}

void stampNewFile(sqlite3* db) {
  const std::string sql = "PRAGMA user_version = " + std::to_string(kCollationVersion);
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

namespace {

// Our copies take turns to rebuild: a copy holds a lock on the file's
// folder while it rebuilds, and another copy that finds the file in an
// older order waits for that rebuild rather than failing on the file's lock.
class RebuildTurn {
 public:
  explicit RebuildTurn(sqlite3* db) {
    const char* file = sqlite3_db_filename(db, "main");
    const std::string path = file ? file : "";
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
      folder_ = open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~RebuildTurn() {
    if (folder_ >= 0) close(folder_);  // and with it the lock
  }
  RebuildTurn(const RebuildTurn&) = delete;
  RebuildTurn& operator=(const RebuildTurn&) = delete;
  // False when another copy's rebuild has not ended within the wait. A
  // folder that cannot be locked takes no turns.
  bool take() const {
    if (folder_ < 0) return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRebuildWaitMs);
    while (flock(folder_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  // A rebuild of the 40-times demo takes about 4 s.
  static constexpr int kRebuildWaitMs = 120000;
  int folder_ = -1;
};

}  // namespace

bool upgradeFileOrder(sqlite3* db) {
  if (!knownOlderVersion(fileVersion(db)) || !isOurFile(db) || sqlite3_db_readonly(db, "main") == 1)
    return readInFileOrder(db);
  const RebuildTurn turn(db);
  if (!turn.take()) return readInFileOrder(db);
  sqlite3_busy_timeout(db, 0);  // another program's lock: tried again at the next login rather than waited for
  // The rebuilt indexes stay in memory until the commit, so that other
  // copies go on reading the file (in its older order) meanwhile, as they
  // do anyway in the write-ahead log; set before the transaction, as inside
  // one it does not take.
  sqlite3_exec(db, "PRAGMA cache_spill = OFF", nullptr, nullptr, nullptr);
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
    // Read again under the lock: another copy may have rebuilt it meanwhile.
    if (knownOlderVersion(fileVersion(db))) {
      registerTsqlCollation(db);
      const std::string sql = "REINDEX TSQL_CI; PRAGMA user_version = " + std::to_string(kCollationVersion) + ";";
      if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kCommitWaitMs);  // for other copies' reads to end
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      }
    }
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_exec(db, "PRAGMA cache_spill = ON", nullptr, nullptr, nullptr);
  return readInFileOrder(db);
}

}  // namespace data
