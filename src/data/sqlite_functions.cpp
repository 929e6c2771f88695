/*
 * Puts SQL Server's string, date and LIKE functions and an exact SUM on an SQLite connection.
 * registerSqliteFunctions installs the key collation and each function, every one wrapped by safe
 * or safeFinal so a C++ exception becomes the statement's error instead of crossing into SQLite's
 * C code. Text functions decode UTF-8 into code points (rawCps, or foldedCps where case must not
 * count) and encode the slice they keep. LIKE goes through likeTsql, which compares bytes for a
 * plain prefix followed by "%" and otherwise runs likeAt and matchOne over folded code points. SUM
 * keeps a SumState per group in SQLite's aggregate context, and sumFinal picks its integer, money
 * or double total.
 */
#include "data/sqlite_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "data/sqlite_collation.h"
#include "platform/environment.h"
#include "platform/vb.h"

namespace data {

using namespace codepoints;

// Scales to ten-thousandths and rounds, then keeps the result only when it is below 1e15 and
// dividing it back gives exactly d. For example, 0.1 gives 1000 units, since 1000 / 10000.0 is the
// same double, while 0.00001 rounds to 0 and fails the check.
std::optional<int64_t> moneyUnits(double d) {
  const double units = std::nearbyint(d * 10000.0);
  if (std::fabs(units) < 1e15 && units / 10000.0 == d) return int64_t(units);
  return std::nullopt;
}

namespace {

// Length of the pattern piece at `pi` when it matches the one character `c`
// (an escaped character, "_", a "[...]" class or a plain character); 0 when
// it does not.
size_t matchOne(const std::vector<uint32_t>& p, size_t pi, uint32_t c, int esc) {
  const uint32_t pc = p[pi];
  // An escape that is the last pattern character is not treated as an escape; it falls through to
  // the checks below.
  if (esc >= 0 && pc == uint32_t(esc) && pi + 1 < p.size()) return c == p[pi + 1] ? 2 : 0;
  if (pc == '_') return 1;
  if (pc == '[') {
    size_t close = pi + 1;
    // A "^" and then a "]" straight after the "[" belong to the set, so the search for the closing
    // bracket starts past them: "[]a]" matches "]" or "a".
    if (close < p.size() && p[close] == '^') ++close;
    if (close < p.size() && p[close] == ']') ++close;
    while (close < p.size() && p[close] != ']') ++close;
    // With no closing "]", the "[" is matched below as a plain character.
    if (close < p.size()) {
      size_t k = pi + 1;
      bool neg = false;
      if (p[k] == '^') { neg = true; ++k; }
      bool hit = false;
      for (; k < close; ++k) {
        // A range needs three characters before the close, so a "-" at the start or end of the set
        // is literal. For example, "[a-c]" hits "b".
        if (k + 2 < close && p[k + 1] == '-') {
          if (c >= p[k] && c <= p[k + 2]) hit = true;
          k += 2;
        } else if (c == p[k]) {
          hit = true;
        }
      }
      // On a match this is the length of the whole piece, "[^0-9]" being 6; hit != neg inverts the
      // test for a negated set.
      return hit != neg ? close + 1 - pi : 0;
    }
  }
  // Callers pass folded code points, so this equality ignores case.
  return c == pc ? 1 : 0;
}

// Matching with one remembered "%": on a mismatch the last "%" takes one
// more character. Time grows with pattern times text, never exponentially.
bool likeAt(const std::vector<uint32_t>& p, const std::vector<uint32_t>& t, int esc) {
  auto isWild = [&](size_t pi) {
    // A "%" that is itself the escape, with a character after it, is an escape and not a wildcard.
    return p[pi] == '%' && !(esc == '%' && pi + 1 < p.size());
  };
  const size_t none = size_t(-1);
  // starP is the pattern index just past the last run of "%", and starT is the text index where
  // that run last began matching.
  size_t pi = 0, ti = 0, starP = none, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && isWild(pi)) {
      while (pi < p.size() && isWild(pi)) ++pi;
      starP = pi;
      starT = ti;
      continue;
    }
    if (pi < p.size()) {
      if (size_t n = matchOne(p, pi, t[ti], esc)) {
        pi += n;
        ++ti;
        continue;
      }
    }
    // With no "%" seen, a mismatch is final. Otherwise the "%" absorbs one more text character and
    // matching restarts after it. For example, "%ab" on "aab" fails at the second "a", then
    // retries from text index 1 and matches.
    if (starP == none) return false;
    pi = starP;
    ti = ++starT;
  }
  while (pi < p.size() && isWild(pi)) ++pi;
  return pi == p.size();
}

}  // namespace

bool likeTsql(std::string_view pattern, std::string_view text, int escape) {
  // The pages' own patterns, "%" alone or an ASCII literal start and then
  // "%": compared byte by byte, as decoding would give the same answer.
  const size_t wild = pattern.find('%');
  if (escape < 0 && wild != std::string_view::npos &&
      pattern.find_first_not_of('%', wild) == std::string_view::npos) {
    const std::string_view start = pattern.substr(0, wild);
    bool plain = true;
    for (unsigned char c : start) plain = plain && c < 0x80 && c != '_' && c != '[';
    if (plain) {
      // Text shorter than the literal start cannot match; any bytes after it are covered by the
      // "%".
      if (text.size() < start.size()) return false;
      for (size_t i = 0; i < start.size(); ++i)
        if (fold(static_cast<unsigned char>(text[i])) != fold(static_cast<unsigned char>(start[i]))) return false;
      return true;
    }
  }
  // The escape is folded as well, so it compares equal to the folded pattern code point.
  return likeAt(foldedCps(pattern), foldedCps(text), escape >= 0 ? int(fold(uint32_t(escape))) : -1);
}

namespace {

std::string valueText(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  // A null pointer (a NULL value or a failed conversion) yields an empty string.
  return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_value_bytes(v))) : std::string();
}

void resultText(sqlite3_context* ctx, const std::string& s) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, because `s` may be gone once the call returns.
  sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// The value's text in SQLite's own buffer, valid until the value changes.
std::string_view valueView(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string_view(reinterpret_cast<const char*>(t), size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// Runs on every balance row of a whole-chart page: counts code points in
// place instead of copying and decoding the text.
void fnLen(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  // Trailing blanks are dropped first. An ASCII byte steps by one and any other lead byte by its
  // whole sequence, so "né  " counts 2.
  const std::string_view s = rtrimBlanks(valueView(a[0]));
  auto p = reinterpret_cast<const unsigned char*>(s.data());
  const auto e = p + s.size();
  int64_t n = 0;
  for (; p < e; ++n) {
    if (*p < 0x80) ++p;
    else nextCp(p, e);
  }
  sqlite3_result_int64(ctx, n);
}

// The bytes the value takes as kept here: a text's UTF-8 bytes, trailing
// blanks included (the server's DATALENGTH counts its own storage).
void fnDataLength(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, sqlite3_value_bytes(a[0]));
}

// Registered without SQLITE_DETERMINISTIC below, since its value changes from call to call.
void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, platform::now().iso()); }

void fnCharIndex(sqlite3_context* ctx, int n, sqlite3_value** a) {
  // Any NULL argument gives NULL. Positions are 1-based on folded text, and an empty needle gives
  // 0. For example, CHARINDEX('b','abcb',3) starts at index 2 and returns 4.
  for (int i = 0; i < n; ++i)
    if (sqlite3_value_type(a[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  auto needle = foldedCps(valueText(a[0]));
  auto hay = foldedCps(valueText(a[1]));
  int64_t start = n > 2 ? sqlite3_value_int64(a[2]) : 1;
  if (start < 1) start = 1;
  if (needle.empty()) return sqlite3_result_int64(ctx, 0);
  for (size_t i = size_t(start - 1); i + needle.size() <= hay.size(); ++i)
    if (std::equal(needle.begin(), needle.end(), hay.begin() + long(i)))
      return sqlite3_result_int64(ctx, int64_t(i + 1));
  sqlite3_result_int64(ctx, 0);
}

// SUBSTRING with the server's rule: positions before 1 eat into the length.
void fnSubstring(sqlite3_context* ctx, int n, sqlite3_value** a) {
  for (int i = 0; i < n; ++i)
    if (sqlite3_value_type(a[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  auto cps = rawCps(valueText(a[0]));
  int64_t start = sqlite3_value_int64(a[1]);
  // With no length, the slice reaches past the last character.
  int64_t len = n > 2 ? sqlite3_value_int64(a[2]) : int64_t(cps.size()) + 1;
  if (len < 0) return sqlite3_result_error(ctx, "Invalid length parameter passed to the substring function.", -1);
  int64_t end = 0;  // a huge start plus length must not overflow
  if (__builtin_add_overflow(start, len, &end)) end = INT64_MAX;
  // The window [start, start+len) is clipped to the text's positions 1..size. For example,
  // SUBSTRING('abcde', -1, 4) gives end 3 and returns "ab".
  int64_t from = std::max<int64_t>(start, 1), to = std::min<int64_t>(end, int64_t(cps.size()) + 1);
  if (to <= from) return resultText(ctx, "");
  resultText(ctx, encode(cps, size_t(from - 1), size_t(to - 1)));
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  auto cps = rawCps(valueText(a[0]));
  // A negative count gives "", and a count past the end gives the whole text.
  int64_t k = std::max<int64_t>(0, sqlite3_value_int64(a[1]));
  resultText(ctx, encode(cps, 0, size_t(std::min<int64_t>(k, int64_t(cps.size())))));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  auto cps = rawCps(valueText(a[0]));
  // The count is clamped to 0..size, so the start index cannot underflow.
  int64_t k = std::min<int64_t>(std::max<int64_t>(0, sqlite3_value_int64(a[1])), int64_t(cps.size()));
  resultText(ctx, encode(cps, cps.size() - size_t(k), cps.size()));
}

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  int64_t k = sqlite3_value_int64(a[0]);
  if (k < 0) return sqlite3_result_null(ctx);
  // The result is capped at 8000 blanks.
  resultText(ctx, std::string(size_t(std::min<int64_t>(k, 8000)), ' '));
}

void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  int64_t k = sqlite3_value_int64(a[1]);
  if (k < 0) return sqlite3_result_null(ctx);
  std::string s = valueText(a[0]), out;
  if (s.empty()) return resultText(ctx, out);  // else a huge count spins for ever
  // This stops once the output reaches 8000 bytes, so it may exceed 8000 by less than one copy of
  // `s`.
  for (int64_t i = 0; i < k && out.size() < 8000; ++i) out += s;
  resultText(ctx, out);
}

// YEAR(), MONTH(), DAY() of a stored date.
void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  auto d = vb::Date::parseIso(valueText(a[0]));
  if (!d) return sqlite3_result_null(ctx);
  // The user data set at registration (0, 1 or 2) picks the year, month or day. Text that does not
  // parse as a date gives NULL.
  intptr_t part = reinterpret_cast<intptr_t>(sqlite3_user_data(ctx));
  sqlite3_result_int(ctx, part == 0 ? d->year : part == 1 ? d->month : d->day);
}

void fnLike(sqlite3_context* ctx, int n, sqlite3_value** a) {
  if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  int esc = -1;
  if (n > 2) {
    auto e = rawCps(valueText(a[2]));
    // The escape must be exactly one code point, not one byte.
    if (e.size() != 1) return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
    esc = int(e[0]);
  }
  sqlite3_result_int(ctx, likeTsql(valueView(a[0]), valueView(a[1]), esc) ? 1 : 0);
}

// Exact decimal sum: money adds up to the cent (0.10 + 0.20 = 0.30). Values
// with more than four decimals fall back to a plain double sum.
struct SumState {
  bool any = false;
  // Stays true only while every value has numeric type integer; the total is then returned as an
  // integer.
  bool allInt = true;
  // True while csum holds every value exactly; once false, only dsum is used.
  bool exact = true;
  bool overflow = false;  // the whole-number sum left 64 bits
  int64_t isum = 0;
  vb::Currency csum;
  double dsum = 0;
};

void sumStep(sqlite3_context* ctx, int, sqlite3_value** a) {
  auto* st = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
  if (!st) return sqlite3_result_error_nomem(ctx);
  const int stored = sqlite3_value_type(a[0]);
  // numeric_type applies numeric affinity, so the text '12' counts as an integer here, while
  // `stored` keeps the type as it was stored.
  int t = sqlite3_value_numeric_type(a[0]);
  if (t == SQLITE_NULL) return;
  // SQLite hands out zeroed memory on the first call. The first non-NULL value replaces it with a
  // properly built state, and NULL values never touch it.
  if (!st->any) *st = SumState{};
  st->any = true;
  if (t == SQLITE_INTEGER) {
    int64_t v = sqlite3_value_int64(a[0]), raw = 0;
    // An integer overflow is only recorded here; sumFinal reports it only when every value was an
    // integer.
    if (__builtin_add_overflow(st->isum, v, &st->isum)) st->overflow = true;
    // The integer is scaled to money units; overflow in the scaling or the addition ends exact
    // summing.
    if (st->exact && (__builtin_mul_overflow(v, vb::Currency::Scale, &raw) ||
                      __builtin_add_overflow(st->csum.raw(), raw, &raw)))
      st->exact = false;
    else if (st->exact)
      st->csum = vb::Currency::fromRaw(raw);
    st->dsum += double(v);
    return;
  }
  st->allInt = false;
  double d = sqlite3_value_double(a[0]);
  st->dsum += d;
  if (!st->exact) return;
  // Only stored doubles take the moneyUnits shortcut; text and any other double go through the
  // text parse.
  if (stored == SQLITE_FLOAT) {
    if (auto units = moneyUnits(d)) {  // what the text below would give
      int64_t raw = 0;
      if (__builtin_add_overflow(st->csum.raw(), *units, &raw)) st->exact = false;
      else st->csum = vb::Currency::fromRaw(raw);
      return;
    }
  }
  std::string txt = valueText(a[0]);
  size_t dot = txt.find('.');
  // A value counts as plain without an exponent and with at most four decimals. "1.23456" is not
  // plain, so a float like it ends exact summing.
  bool plain = txt.find_first_of("eE") == std::string::npos && (dot == std::string::npos || txt.size() - dot - 1 <= 4);
  std::optional<vb::Currency> c;
  try {
    if (plain) c = vb::Currency::parsePlain(txt);
  } catch (const vb::Error&) {  // beyond the money range
  }
  int64_t raw = 0;
  if (c && __builtin_add_overflow(st->csum.raw(), c->raw(), &raw)) st->exact = false;
  else if (c) st->csum = vb::Currency::fromRaw(raw);
  else if (t == SQLITE_TEXT) {}  // text that is no number adds 0, as SQLite's sum
  else st->exact = false;
}

void sumFinal(sqlite3_context* ctx) {
  auto* st = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
  // No rows, or only NULL values, give NULL.
  if (!st || !st->any) return sqlite3_result_null(ctx);
  if (st->allInt && st->overflow)
    return sqlite3_result_error(ctx, "Arithmetic overflow error converting expression to data type bigint.", -1);
  if (st->allInt) return sqlite3_result_int64(ctx, st->isum);
  // Money units become a double only once, at the end, so 0.10 + 0.20 returns 0.3 rather than the
  // double sum's 0.30000000000000004.
  if (st->exact) return sqlite3_result_double(ctx, st->csum.toDouble());
  sqlite3_result_double(ctx, st->dsum);
}

// SQLite calls these from C: no exception may leave them. A failure becomes
// the statement's error.
void failCall(sqlite3_context* ctx) noexcept {
  // Rethrows the exception being handled, so this must be called only from inside a catch block.
  try {
    throw;
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (...) {
    sqlite3_result_error(ctx, "Unexpected failure in a SQL function.", -1);
  }
}

// The function is a template argument, so each wrapper is a plain noexcept function that SQLite
// can call.
template <void (*F)(sqlite3_context*, int, sqlite3_value**)>
void safe(sqlite3_context* ctx, int n, sqlite3_value** a) noexcept {
  try {
    F(ctx, n, a);
  } catch (...) {
    failCall(ctx);
  }
}

template <void (*F)(sqlite3_context*)>
void safeFinal(sqlite3_context* ctx) noexcept {
  try {
    F(ctx);
  } catch (...) {
    failCall(ctx);
  }
}

}  // namespace

void registerSqliteFunctions(sqlite3* db) {
  registerTsqlCollation(db);
  const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  // SQLITE_DETERMINISTIC lets SQLite use these functions in index expressions.
  sqlite3_create_function(db, "len", 1, det, nullptr, safe<fnLen>, nullptr, nullptr);
  sqlite3_create_function(db, "datalength", 1, det, nullptr, safe<fnDataLength>, nullptr, nullptr);
  sqlite3_create_function(db, "getdate", 0, SQLITE_UTF8, nullptr, safe<fnGetDate>, nullptr, nullptr);
  // One C++ function serves both arities; `n` tells it whether a start was given.
  sqlite3_create_function(db, "charindex", 2, det, nullptr, safe<fnCharIndex>, nullptr, nullptr);
  sqlite3_create_function(db, "charindex", 3, det, nullptr, safe<fnCharIndex>, nullptr, nullptr);
  sqlite3_create_function(db, "substring", 2, det, nullptr, safe<fnSubstring>, nullptr, nullptr);
  sqlite3_create_function(db, "substring", 3, det, nullptr, safe<fnSubstring>, nullptr, nullptr);
  sqlite3_create_function(db, "left", 2, det, nullptr, safe<fnLeft>, nullptr, nullptr);
  sqlite3_create_function(db, "right", 2, det, nullptr, safe<fnRight>, nullptr, nullptr);
  sqlite3_create_function(db, "space", 1, det, nullptr, safe<fnSpace>, nullptr, nullptr);
  sqlite3_create_function(db, "replicate", 2, det, nullptr, safe<fnReplicate>, nullptr, nullptr);
  // The pointer carries only the number 0, 1 or 2, read back by fnDatePart.
  sqlite3_create_function(db, "year", 1, det, reinterpret_cast<void*>(intptr_t(0)), safe<fnDatePart>, nullptr, nullptr);
  sqlite3_create_function(db, "month", 1, det, reinterpret_cast<void*>(intptr_t(1)), safe<fnDatePart>, nullptr, nullptr);
  sqlite3_create_function(db, "day", 1, det, reinterpret_cast<void*>(intptr_t(2)), safe<fnDatePart>, nullptr, nullptr);
  // Defining like() also replaces SQLite's LIKE operator, with and without ESCAPE.
  sqlite3_create_function(db, "like", 2, det, nullptr, safe<fnLike>, nullptr, nullptr);
  sqlite3_create_function(db, "like", 3, det, nullptr, safe<fnLike>, nullptr, nullptr);
  // An aggregate: step per row and final per group, each wrapped so no exception escapes.
  sqlite3_create_function(db, "sum", 1, det, nullptr, nullptr, safe<sumStep>, safeFinal<sumFinal>);
}

}  // namespace data
