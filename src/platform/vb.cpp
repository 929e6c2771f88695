/*
 * Implements the runtime side of the vb namespace: error texts, UTF-8 string functions that count
 * in code points, fixed-point Currency arithmetic, Date serials and parsing, and conversions of
 * Variant values. The string functions slice by code points through decodeAt, so each undecodable
 * byte counts as one character. Numeric text goes through lexLocaleNumber into an exact Decimal.
 * decimalToRaw turns that Decimal into Currency units with half-even rounding, or it is handed to
 * strtod under the C locale for doubles. Dates are proleptic Gregorian day counts measured from
 * the 30/12/1899 epoch. The current Locale is read lazily from Qt's system locale unless
 * setCurrent has replaced it.
 */
#include "platform/vb.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/environment.h"

namespace vb {

// ---------------------------------------------------------------- errors

std::string errorText(int32_t number) {
  // A number with no listed text falls to the generic application-defined message; 0 gives an
  // empty text.
  switch (number) {
    case 0: return "";
    case err::InvalidProcCall: return "Invalid procedure call or argument";
    case err::Overflow: return "Overflow";
    case 7: return "Out of memory";
    case err::SubscriptOutOfRange: return "Subscript out of range";
    case 11: return "Division by zero";
    case err::TypeMismatch: return "Type mismatch";
    case err::OutOfStackSpace: return "Out of stack space";
    case err::BadFileMode: return "Bad file name or number";
    case err::FileNotFound: return "File not found";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case err::InvalidUseOfNull: return "Invalid use of Null";
    case err::InvalidPropertyValue: return "Invalid property value";
    case err::KeyAlreadyAssociated:
      return "This key is already associated with an element of this collection";
    case err::ElementNotFound: return "Element not found";
    case err::NoCurrentRecord:
      return "Either BOF or EOF is True, or the current record has been deleted. Requested "
             "operation requires a current record.";
    case err::OperationNotAllowedInContext: return "Operation is not allowed in this context.";
    case err::ItemNotFound:
      return "Item cannot be found in the collection corresponding to the requested name or "
             "ordinal.";
    case err::ObjectClosed: return "Operation is not allowed when the object is closed.";
    case err::ObjectOpen: return "Operation is not allowed when the object is open.";
    case err::ConnectionClosed:
      return "The connection cannot be used to perform this operation. It is either closed or "
             "invalid in this context.";
    case err::E_FAIL: return "Unspecified error";
    default: return "Application-defined or object-defined error";
  }
}

void raise(int32_t number, std::string description, std::string source) {
  // An empty description takes the standard text for the number, so raise(err::Overflow) carries
  // "Overflow".
  if (description.empty()) description = errorText(number);
  throw Error(number, std::move(description), std::move(source));
}

// ---------------------------------------------------------------- utf-8 helpers
void appendUtf8(std::string& out, char32_t c) {
  // The length follows the limits 0x80, 0x800 and 0x10000, so U+00E9 gives C3 A9.
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

namespace {

std::string utf8(char32_t c) {
  std::string s;
  appendUtf8(s, c);
  return s;
}

// Decodes one code point at s[i]; invalid bytes come back as themselves with
// length 1 and `ok` false so callers can copy them through untouched.
char32_t decodeAt(std::string_view s, size_t i, size_t& len, bool& ok) {
  unsigned char b = (unsigned char)s[i];
  ok = true;
  len = 1;
  if (b < 0x80) return b;
  // Only the structure is checked: a lead from C2 to F7 and the right number of continuation
  // bytes. Unlike utf8At, the decoded value gets no range check.
  int n = (b >= 0xF0 && b < 0xF8) ? 3 : (b >= 0xE0 && b < 0xF0) ? 2 : (b >= 0xC2 && b < 0xE0) ? 1 : -1;
  if (n < 0) {
    ok = false;
    return b;
  }
  // 0x3F >> n keeps the payload bits of the lead: 5 for two-byte, 4 for three-byte and 3 for
  // four-byte sequences.
  char32_t c = b & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    // A cut-off or broken sequence reports only its lead byte, as one invalid character. The bytes
    // after it are examined again on the next call.
    if (i + k >= s.size()) {
      ok = false;
      return b;
    }
    unsigned char cb = (unsigned char)s[i + k];
    if ((cb & 0xC0) != 0x80) {
      ok = false;
      return b;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  len = size_t(n) + 1;
  return c;
}

// Byte offset of the code point with 0-based index `cp` (s.size() when past the end).
size_t byteOffset(std::string_view s, size_t cp) {
  // Advances one decoded character per step, so an invalid byte counts as one character. For "aé",
  // cp 2 gives byte offset 3.
  size_t i = 0;
  while (cp > 0 && i < s.size()) {
    size_t len;
    bool ok;
    decodeAt(s, i, len, ok);
    i += len;
    --cp;
  }
  return i;
}

size_t cpCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    size_t len;
    bool ok;
    decodeAt(s, i, len, ok);
    i += len;
    ++n;
  }
  return n;
}

// Changes ASCII letters only; bytes of multibyte characters are never touched.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ---------------------------------------------------------------- number core
// A number as decimal digits with a signed power of ten: value = digits * 10^exp10.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros are required
  int64_t exp10 = 0;
};

// Scales a decimal to Currency raw units, half-even to 4 places.
// Returns false on overflow.
bool decimalToRaw(const Decimal& d, int64_t& raw) {
  std::string ds = d.digits;
  int64_t shift = d.exp10 + 4;  // value * 10^4 = digits * 10^shift
  // strip leading zeros
  size_t nz = ds.find_first_not_of('0');
  // Digits that are all zeros give zero, whatever the exponent or sign.
  if (nz == std::string::npos) {
    raw = 0;
    return true;
  }
  ds = ds.substr(nz);
  unsigned __int128 acc = 0;
  // limit is 2^63, the magnitude of INT64_MIN. It is one past the largest positive raw value, so
  // only a negative amount may reach it.
  const unsigned __int128 limit = (unsigned __int128)std::numeric_limits<int64_t>::max() + 1;
  if (shift >= 0) {
    // More than 20 digits after scaling would exceed 10^20, which is past 2^63, so the input is
    // rejected before acc is built. Up to that size acc sits well inside 128 bits for the limit
    // test below.
    if (int64_t(ds.size()) + shift > 20) return false;
    for (char c : ds) acc = acc * 10 + unsigned(c - '0');
    for (int64_t k = 0; k < shift; ++k) acc *= 10;
  } else {
    // cut is the number of digits below the fourth decimal place; they are dropped with rounding.
    int64_t cut = -shift;
    if (cut > int64_t(ds.size())) {
      // everything is below the last place; only rounding can leave a unit
      if (cut == int64_t(ds.size())) {
        // first dropped digit is ds[0]
        bool up = ds[0] > '5' || (ds[0] == '5' && ds.find_first_not_of('0', 1) != std::string::npos);
        acc = up ? 1 : 0;  // half exactly rounds to even (0)
      } else {
        acc = 0;
      }
    } else {
      // Example: 1.23456 has digits "123456", exp10 -5, shift -1 and cut 1. The kept digits are
      // 12345, and the dropped 6 rounds up to raw 12346, which is 1.2346.
      size_t keep = ds.size() - size_t(cut);
      if (keep > 20) return false;
      for (size_t k = 0; k < keep; ++k) acc = acc * 10 + unsigned(ds[k] - '0');
      if (cut > 0) {
        char first = ds[keep];
        bool rest = ds.find_first_not_of('0', keep + 1) != std::string::npos;
        // An exact half (a 5 followed only by zeros) rounds up only when the kept value is odd.
        // 0.00005 gives 0 and 0.00015 gives 0.0002.
        bool up = first > '5' || (first == '5' && (rest || (acc & 1)));
        if (up) acc += 1;
      }
    }
  }
  // A magnitude of exactly 2^63 is accepted only for a negative value, where it is INT64_MIN.
  if (acc > limit || (acc == limit && !d.negative)) return false;
  if (d.negative) {
    // Negating 2^63 as an int64 would not fit, so INT64_MIN is written directly.
    raw = (acc == limit) ? std::numeric_limits<int64_t>::min() : -int64_t(acc);
  } else {
    raw = int64_t(acc);
  }
  return true;
}

// Builds text strtod reads exactly and that holds no locale decimal point: negative digits "1234"
// with exp10 -2 give "-1234e-2".
std::string decimalToCText(const Decimal& d) {
  std::string s = d.negative ? "-" : "";
  s += d.digits.empty() ? "0" : d.digits;
  s += "e" + std::to_string(d.exp10);
  return s;
}

// Locale-aware lexer: blanks trimmed, group separators skipped in the integer
// part, one decimal separator, optional leading sign, optional exponent.
std::optional<Decimal> lexLocaleNumber(std::string_view in, const Locale& loc) {
  // Only spaces are trimmed, so a tab or line break around the number makes it fail.
  std::string s = Trim(in);
  if (s.empty()) return std::nullopt;
  const std::string dec = utf8(loc.decimal);
  const std::string grp = utf8(loc.group);
  Decimal d;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') {
    d.negative = s[i] == '-';
    ++i;
  }
  bool anyDigit = false, seenDec = false;
  int64_t fracDigits = 0;
  while (i < s.size()) {
    char c = s[i];
    if (isDigit(c)) {
      d.digits += c;
      anyDigit = true;
      if (seenDec) ++fracDigits;
      ++i;
    } else if (!seenDec && s.compare(i, dec.size(), dec) == 0) {
      seenDec = true;
      i += dec.size();
    } else if (!seenDec && !grp.empty() && grp != dec && s.compare(i, grp.size(), grp) == 0) {
      i += grp.size();
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  int64_t exp = 0;
  // The exponent may be marked with D as well as E, and it needs at least one digit.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      eneg = s[i] == '-';
      ++i;
    }
    if (i >= s.size() || !isDigit(s[i])) return std::nullopt;
    while (i < s.size() && isDigit(s[i])) {
      // Digits are still consumed once the exponent reaches 100000 but no longer added, so its
      // value stays below 10^6.
      if (exp < 100000) exp = exp * 10 + (s[i] - '0');
      ++i;
    }
    if (eneg) exp = -exp;
  }
  if (i != s.size()) return std::nullopt;
  // Each digit after the decimal lowers the power by one. With a comma decimal, "12,5e2" gives
  // digits 125 and exp10 2 - 1 = 1, which is 1250.
  d.exp10 = exp - fracDigits;
  return d;
}

// ---------------------------------------------------------------- calendar
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts days from 1970-01-01 using a year that starts in March, so the leap day comes last.
  // 1970-01-01 gives 0 and 1899-12-30 gives -25569.
  y -= m <= 2;
  // Floor division by 400 also for negative years, which keeps yoe within 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

// Inverse of daysFromCivil. z counts days from 1970-01-01, and mp counts months from March, so
// months 1 and 2 belong to the following civil year.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yy + (m <= 2));
}

// Day number of serial zero, 30/12/1899; each serial is a day count relative to it.
const int64_t kEpoch = daysFromCivil(1899, 12, 30);

int daysInMonth(int y, int m) {
  static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: February has 28 days in 1900 and 29 in 2000. Callers check that the month is
  // 1..12 first, because dm is indexed by m - 1.
  if (m == 2) return ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 29 : 28;
  return dm[m - 1];
}

std::string pad2(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string pad4(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", v);
  return b;
}

// Reads 1..maxLen digits at s[i].
bool readInt(std::string_view s, size_t& i, int minLen, int maxLen, int& out) {
  // Stops after maxLen digits even if more follow, leaving them for the caller's next check. With
  // fewer than minLen digits it fails and leaves out unchanged, though i has already moved.
  size_t start = i;
  int v = 0;
  while (i < s.size() && isDigit(s[i]) && int(i - start) < maxLen) {
    v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (int(i - start) < minLen) return false;
  out = v;
  return true;
}

// " hh:mm[:ss]" at s[i] (the blank already consumed). Accepts the whole rest.
bool readTime(std::string_view s, size_t i, Date& d) {
  int h, mi, se = 0;
  if (!readInt(s, i, 1, 2, h)) return false;
  if (i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!readInt(s, i, 2, 2, mi)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!readInt(s, i, 2, 2, se)) return false;
  }
  if (i != s.size()) return false;
  // The ranges are checked after the shape, so "24:00" is rejected.
  if (h > 23 || mi > 59 || se > 59) return false;
  d.hour = h;
  d.minute = mi;
  d.second = se;
  return true;
}

std::string formatDouble(double v, const Locale& loc) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);  // 15 significant digits
  std::string s = buf;
  bool neg = s[0] == '-';
  if (neg) s = s.substr(1);
  size_t epos = s.find('e');
  int exp = std::atoi(s.c_str() + epos + 1);
  std::string mant;
  for (size_t k = 0; k < epos; ++k)
    if (isDigit(s[k])) mant += s[k];
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  const std::string dec = utf8(loc.decimal);
  std::string out;
  // Scientific form is used from 1e15 up and below 1e-4: 1e15 gives "1E+15" and 0.00001234 gives
  // "1.234E-05". The mantissa uses the locale decimal.
  if (exp >= 15 || exp < -4) {
    out = mant.substr(0, 1);
    if (mant.size() > 1) out += dec + mant.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    out += eb;
  } else if (exp < 0) {
    // 0.05 has exp -2 and mantissa "5", so one zero goes between the separator and the digits:
    // "0.05".
    out = "0" + dec + std::string(size_t(-exp - 1), '0') + mant;
  } else {
    // Integers are padded with zeros: 1200 (mantissa "12", exp 3) gives "1200". Otherwise the
    // separator goes after exp + 1 digits, so 12.5 gives "12", the separator, then "5".
    if (mant.size() <= size_t(exp) + 1) {
      out = mant + std::string(size_t(exp) + 1 - mant.size(), '0');
    } else {
      out = mant.substr(0, size_t(exp) + 1) + dec + mant.substr(size_t(exp) + 1);
    }
  }
  return neg ? "-" + out : out;
}

std::string formatShortDate(const Date& d, const Locale& loc) {
  const std::string sep = utf8(loc.dateSep);
  std::string date;
  // DMY pads day and month to two digits and MDY leaves them unpadded; every order shows four year
  // digits.
  switch (loc.dateOrder) {
    case Locale::DateOrder::DMY:
      date = pad2(d.day) + sep + pad2(d.month) + sep + pad4(d.year);
      break;
    case Locale::DateOrder::MDY:
      date = std::to_string(d.month) + sep + std::to_string(d.day) + sep + pad4(d.year);
      break;
    case Locale::DateOrder::YMD:
      date = pad4(d.year) + sep + pad2(d.month) + sep + pad2(d.day);
      break;
  }
  std::string time;
  if (loc.dateOrder == Locale::DateOrder::MDY) {
    // The twelve-hour clock is used only for MDY: hour 0 shows as 12 AM and hour 13 as 1 PM.
    int h12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
    time = std::to_string(h12) + ":" + pad2(d.minute) + ":" + pad2(d.second) +
           (d.hour < 12 ? " AM" : " PM");
  } else {
    time = pad2(d.hour) + ":" + pad2(d.minute) + ":" + pad2(d.second);
  }
  bool noDate = d.year == 1899 && d.month == 12 && d.day == 30;
  // When isMidnight() holds, the date alone is returned, even on 30/12/1899. Otherwise a time on
  // that day prints without its date.
  if (d.isMidnight()) return date;
  if (noDate) return time;
  return date + " " + time;
}

}  // namespace

// ---------------------------------------------------------------- locale

Locale Locale::esAR() { return Locale{}; }

Locale Locale::enUS() {
  Locale l;
  l.decimal = U'.';
  l.group = U',';
  l.dateOrder = DateOrder::MDY;
  l.dateSep = U'/';
  l.currencyDigits = 2;
  return l;
}

Locale Locale::system() {
  QLocale q = QLocale::system();
  Locale l;
  QString dp = q.decimalPoint();
  QString gs = q.groupSeparator();
  // toUcs4().value takes the first code point, with '.' when there is none.
  l.decimal = dp.isEmpty() ? U'.' : dp.toUcs4().value(0, U'.');
  l.group = gs.isEmpty() ? (l.decimal == U'.' ? U',' : U'.') : gs.toUcs4().value(0, U',');
  // Group and decimal must differ, or lexLocaleNumber would read the group as the decimal. The
  // group becomes whichever of ',' and '.' the decimal is not.
  if (l.group == l.decimal) l.group = l.decimal == U'.' ? U',' : U'.';
  QString f = q.dateFormat(QLocale::ShortFormat);
  // The order comes from where d, M and y first appear in the short format. "yyyy-MM-dd" gives
  // YMD, "M/d/yy" gives MDY, and "dd/MM/yyyy" or anything unrecognised gives DMY.
  qsizetype pd = f.indexOf('d'), pm = f.indexOf('M'), py = f.indexOf('y');
  if (py >= 0 && pd >= 0 && pm >= 0 && py < pm && pm < pd) {
    l.dateOrder = DateOrder::YMD;
  } else if (pm >= 0 && pd >= 0 && pm < pd) {
    l.dateOrder = DateOrder::MDY;
  } else {
    l.dateOrder = DateOrder::DMY;
  }
  l.dateSep = U'/';
  // The first non-letter of the format is the separator, for instance '-' from "yyyy-MM-dd"; '/'
  // stays when there is none.
  for (QChar c : f) {
    if (!c.isLetter()) {
      l.dateSep = c.unicode();
      break;
    }
  }
  l.currencyDigits = 2;
  return l;
}

namespace {
// A function-local static, empty until current() first needs it or setCurrent fills it.
std::optional<Locale>& currentLocaleSlot() {
  static std::optional<Locale> slot;
  return slot;
}
}  // namespace

const Locale& Locale::current() {
  auto& slot = currentLocaleSlot();
  // The system locale is read once, on first use; after that only setCurrent changes what every
  // caller sees.
  if (!slot) slot = system();
  return *slot;
}

void Locale::setCurrent(const Locale& l) { currentLocaleSlot() = l; }

// ---------------------------------------------------------------- currency

Currency Currency::fromInt(int64_t v) {
  int64_t r;
  // Multiplies whole units into raw units; a product past int64 raises Overflow instead of
  // wrapping.
  if (__builtin_mul_overflow(v, Scale, &r)) raise(err::Overflow);
  return fromRaw(r);
}

Currency Currency::fromDouble(double d) {
  if (!std::isfinite(d)) raise(err::Overflow);
  // Through the 15-digit decimal text, so 0.1 is 0.1 and not its binary neighbour.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", d);
  Decimal dec;
  std::string s = buf;
  if (s[0] == '-') {
    dec.negative = true;
    s = s.substr(1);
  }
  size_t epos = s.find('e');
  int exp = std::atoi(s.c_str() + epos + 1);
  for (size_t k = 0; k < epos; ++k)
    if (isDigit(s[k])) dec.digits += s[k];
  // %.14e writes 15 digits with one before the point, so the power is shifted down by 14. 0.1
  // gives fifteen digits starting with 1 and exp10 -15.
  dec.exp10 = int64_t(exp) - 14;
  int64_t raw;
  if (!decimalToRaw(dec, raw)) raise(err::Overflow);
  return fromRaw(raw);
}

// Reads text with '.' as the decimal point whatever the current locale. Text that is not a number
// gives nullopt, while a number too large for Currency raises Overflow.
std::optional<Currency> Currency::parsePlain(std::string_view s) {
  Locale plain;
  plain.decimal = U'.';
  plain.group = U'.';  // same as decimal: no group separator
  auto d = lexLocaleNumber(s, plain);
  if (!d) return std::nullopt;
  int64_t raw;
  if (!decimalToRaw(*d, raw)) raise(err::Overflow);
  return fromRaw(raw);
}

Currency Currency::rounded(int decimals) const {
  if (decimals >= 4) return *this;
  if (decimals < 0) decimals = 0;
  int64_t unit = 1;
  for (int k = decimals; k < 4; ++k) unit *= 10;
  // Example with 2 decimals: unit 100, raw 12345 gives q 123 and r 45, which is below half, so the
  // result is 1.23. Raw 12350 is an exact half with q 123 odd, so it becomes 1.24. Division
  // truncates toward zero, so the step away from zero takes raw_'s sign.
  int64_t q = raw_ / unit, r = raw_ % unit;
  int64_t half = unit / 2;
  int64_t ar = r < 0 ? -r : r;
  if (ar > half || (ar == half && (q % 2 != 0))) q += (raw_ < 0 ? -1 : 1);
  return fromRaw(q * unit);
}

std::string Currency::plain() const {
  // The magnitude fits in 64 bits even for the most negative amount.
  const uint64_t a = raw_ < 0 ? uint64_t(-(raw_ + 1)) + 1 : uint64_t(raw_);
  // Raw -12345 gives magnitude 12345, integer part 1 and fraction 2345, printed as "-1.2345"; raw
  // 15000 prints "1.5".
  const uint64_t ip = a / uint64_t(Scale);
  uint64_t fp = a % uint64_t(Scale);
  char b[32];
  char* end = b + sizeof b;
  char* p = end;
  if (fp) {
    // Four decimals, trailing zeros dropped.
    int digits = 4;
    while (fp % 10 == 0) fp /= 10, --digits;
    // Digits are written backwards from the end of the buffer; even INT64_MIN's text fits well
    // inside 32 bytes.
    for (int i = 0; i < digits; ++i, fp /= 10) *--p = char('0' + fp % 10);
    *--p = '.';
  }
  uint64_t w = ip;
  do {
    *--p = char('0' + w % 10);
    w /= 10;
  } while (w);
  if (raw_ < 0) *--p = '-';
  return std::string(p, size_t(end - p));
}

Currency operator+(Currency a, Currency b) {
  int64_t r;
  // __builtin_add_overflow reports wrap-around, which becomes the Overflow error instead of a
  // wrong sum.
  if (__builtin_add_overflow(a.raw_, b.raw_, &r)) raise(err::Overflow);
  return Currency::fromRaw(r);
}

Currency operator-(Currency a, Currency b) {
  int64_t r;
  if (__builtin_sub_overflow(a.raw_, b.raw_, &r)) raise(err::Overflow);
  return Currency::fromRaw(r);
}

Currency operator*(Currency a, Currency b) {
  // The raw product carries 8 decimals, and 128 bits hold any product of two int64 values. It is
  // divided by Scale with half-even rounding back to 4 decimals. Raw 1 times raw 5000 is exactly
  // half a unit and rounds to the even 0.
  __int128 p = (__int128)a.raw_ * b.raw_;
  __int128 q = p / Currency::Scale, r = p % Currency::Scale;
  __int128 ar = r < 0 ? -r : r;
  if (ar * 2 > Currency::Scale || (ar * 2 == Currency::Scale && (q % 2 != 0))) q += (p < 0 ? -1 : 1);
  if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min())
    raise(err::Overflow);
  return Currency::fromRaw(int64_t(q));
}

// ---------------------------------------------------------------- dates

bool Date::valid() const {
  // Only years 100..9999 are valid, the same range fromSerial accepts.
  if (year < 100 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > daysInMonth(year, month)) return false;
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// Fixed-width "yyyy-mm-dd hh:mm:ss", a form parseIso reads back.
std::string Date::iso() const {
  return pad4(year) + "-" + pad2(month) + "-" + pad2(day) + " " + pad2(hour) + ":" + pad2(minute) +
         ":" + pad2(second);
}

// Accepts "yyyy-m-d" with an optional time after a blank or 'T', optional seconds, a fraction that
// is read and dropped, and a trailing 'Z'.
std::optional<Date> Date::parseIso(std::string_view s) {
  Date d;
  size_t i = 0;
  if (!readInt(s, i, 4, 4, d.year) || i >= s.size() || s[i++] != '-') return std::nullopt;
  if (!readInt(s, i, 1, 2, d.month) || i >= s.size() || s[i++] != '-') return std::nullopt;
  if (!readInt(s, i, 1, 2, d.day)) return std::nullopt;
  // The time fields start at zero, so a date without a time is midnight.
  d.hour = d.minute = d.second = 0;
  if (i < s.size()) {
    if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
    ++i;
    if (!readInt(s, i, 1, 2, d.hour) || i >= s.size() || s[i++] != ':') return std::nullopt;
    if (!readInt(s, i, 2, 2, d.minute)) return std::nullopt;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!readInt(s, i, 2, 2, d.second)) return std::nullopt;
      if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i;  // fraction cut
      }
    }
    if (i < s.size() && s[i] == 'Z') ++i;
    if (i != s.size()) return std::nullopt;
  }
  if (!d.valid()) return std::nullopt;
  return d;
}

double Date::serial() const {
  // The day after the epoch at 18:00 gives 1.75.
  int64_t days = daysFromCivil(year, unsigned(month), unsigned(day)) - kEpoch;
  double frac = (hour * 3600 + minute * 60 + second) / 86400.0;
  // The runtime keeps the time part positive before the epoch: -1.25 is 29/12/1899 06:00.
  return days < 0 ? double(days) - frac : double(days) + frac;
}

Date Date::fromSerial(double s) {
  // Only serials of years 100..9999 are dates: 1/1/100 is -657434 and
  // 31/12/9999 ends before 2958466. Anything else (NaN too) overflows.
  if (!(s > -657435.0 && s < 2958466.0)) raise(err::Overflow, errorText(err::Overflow));
  double ip = std::trunc(s);
  // The fraction is taken as a magnitude, so a negative serial such as -1.25 still means 06:00,
  // matching serial().
  double frac = std::fabs(s - ip);
  int64_t days = int64_t(ip);
  int64_t secs = std::llround(frac * 86400.0);
  // Rounding to the second can reach a full day: a fraction of 0.9999999 gives 86400 seconds. The
  // date then moves one day further from the epoch, at 00:00.
  if (secs >= 86400) {
    secs -= 86400;
    days += (s < 0 ? -1 : 1);
  }
  Date d;
  civilFromDays(days + kEpoch, d.year, d.month, d.day);
  if (d.year > 9999) raise(err::Overflow, errorText(err::Overflow));  // rounded past the last second
  d.hour = int(secs / 3600);
  d.minute = int(secs / 60 % 60);
  d.second = int(secs % 60);
  return d;
}

// Reads day, month and four-digit year separated by '/' or '-', the same one both times, whatever
// the locale. A time after one blank is accepted only when allowTime is set.
std::optional<Date> parseDayFirst(std::string_view in, bool allowTime) {
  std::string s = Trim(in);
  Date d;
  size_t i = 0;
  if (!readInt(s, i, 1, 2, d.day) || i >= s.size()) return std::nullopt;
  char sep = s[i];
  if (sep != '/' && sep != '-') return std::nullopt;
  ++i;
  if (!readInt(s, i, 1, 2, d.month) || i >= s.size() || s[i] != sep) return std::nullopt;
  ++i;
  if (!readInt(s, i, 4, 4, d.year)) return std::nullopt;
  d.hour = d.minute = d.second = 0;
  if (i < s.size()) {
    if (!allowTime || s[i] != ' ') return std::nullopt;
    if (!readTime(s, i + 1, d)) return std::nullopt;
  }
  if (!d.valid()) return std::nullopt;
  return d;
}

std::optional<Date> parseLocaleDate(std::string_view in, const Locale& loc) {
  std::string s = Trim(in);
  if (s.empty()) return std::nullopt;
  // The ISO form is tried first, so a four-digit year followed by dashes reads as year-month-day
  // whatever the locale order.
  if (auto iso = Date::parseIso(s)) return iso;
  // Split the date part into numbers.
  size_t i = 0;
  int parts[3];
  int lens[3];
  int n = 0;
  while (n < 3) {
    size_t st = i;
    // Each part is 1..4 digits, and its length later decides whether a year was written with two
    // digits.
    if (!readInt(s, i, 1, 4, parts[n])) return std::nullopt;
    lens[n] = int(i - st);
    ++n;
    // A blank ends the date part and leaves i on it for the time check below.
    if (i >= s.size() || s[i] == ' ') break;
    // '/', '-' and '.' are accepted in every locale besides the locale's own separator, and the
    // two separators may differ.
    if (s[i] != '/' && s[i] != '-' && s[i] != '.' && std::string(1, s[i]) != utf8(loc.dateSep))
      return std::nullopt;
    ++i;
  }
  if (n < 2) return std::nullopt;
  Date d;
  d.hour = d.minute = d.second = 0;
  int y = 0, m = 0, dd = 0, ylen = 4;
  if (n == 2) {
    // day and month only: the current year, as the runtime does
    y = platform::now().year;
    if (loc.dateOrder == Locale::DateOrder::MDY) {
      m = parts[0];
      dd = parts[1];
    } else {
      dd = parts[0];
      m = parts[1];
    }
  } else {
    switch (loc.dateOrder) {
      case Locale::DateOrder::DMY: dd = parts[0]; m = parts[1]; y = parts[2]; ylen = lens[2]; break;
      case Locale::DateOrder::MDY: m = parts[0]; dd = parts[1]; y = parts[2]; ylen = lens[2]; break;
      case Locale::DateOrder::YMD: y = parts[0]; m = parts[1]; dd = parts[2]; ylen = lens[0]; break;
    }
    // Two-digit years pivot at 30: 29 becomes 2029 and 30 becomes 1930. A three-digit year stays
    // as written.
    if (ylen <= 2) y += (y < 30) ? 2000 : 1900;
  }
  d.year = y;
  d.month = m;
  d.day = dd;
  if (i < s.size()) {
    // Anything after the date must be a single blank followed by a complete time, or the whole
    // text is rejected.
    if (s[i] != ' ' || !readTime(s, i + 1, d)) return std::nullopt;
  }
  if (!d.valid()) return std::nullopt;
  return d;
}

// Letters are read in runs and compared without case: d/dd day, m/mm month or minute, y/yy
// two-digit year, three or more y four digits, h/hh, n/nn and s/ss. Any other character is copied.
std::string formatDate(const Date& d, std::string_view mask) {
  std::string out;
  bool afterHour = false;
  size_t i = 0;
  auto run = [&](char c) {
    size_t n = 0;
    while (i + n < mask.size() && asciiLower(mask[i + n]) == c) ++n;
    return n;
  };
  while (i < mask.size()) {
    char c = asciiLower(mask[i]);
    size_t n;
    switch (c) {
      case 'd':
        n = run('d');
        out += n >= 2 ? pad2(d.day) : std::to_string(d.day);
        i += n;
        break;
      case 'm':
        n = run('m');
        // An m run that follows an h run, with only literals between them, means minutes, as in
        // "hh:mm"; any other field in between resets this.
        if (afterHour) {
          out += n >= 2 ? pad2(d.minute) : std::to_string(d.minute);
          afterHour = false;
        } else {
          out += n >= 2 ? pad2(d.month) : std::to_string(d.month);
        }
        i += n;
        break;
      case 'y':
        n = run('y');
        // "yy" keeps the last two digits, so year 1905 gives "05".
        out += n >= 3 ? pad4(d.year) : pad2(d.year % 100);
        i += n;
        break;
      case 'h':
        n = run('h');
        out += n >= 2 ? pad2(d.hour) : std::to_string(d.hour);
        afterHour = true;
        i += n;
        continue;
      case 'n':
        n = run('n');
        out += n >= 2 ? pad2(d.minute) : std::to_string(d.minute);
        i += n;
        break;
      case 's':
        n = run('s');
        out += n >= 2 ? pad2(d.second) : std::to_string(d.second);
        i += n;
        break;
      default:
        out += mask[i];
        ++i;
        continue;  // literals keep an "h" in effect ("hh:mm")
    }
    afterHour = false;
  }
  return out;
}

// ---------------------------------------------------------------- conversions

std::string CStr(const Variant& v, const Locale& loc) {
  // Each Variant alternative has its own text rule: Null raises InvalidUseOfNull, booleans give
  // "True" or "False", doubles go through formatDouble and dates use the short locale form.
  struct V {
    const Locale& loc;
    std::string operator()(Empty) const { return ""; }
    std::string operator()(Null) const { raise(err::InvalidUseOfNull); }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return formatDouble(d, loc); }
    std::string operator()(Currency c) const {
      std::string s = c.plain();
      size_t p = s.find('.');
      // Currency text swaps its '.' for the locale decimal, so 1.5 with a comma decimal gives
      // "1,5"; no group separators are added.
      if (p != std::string::npos) s.replace(p, 1, utf8(loc.decimal));
      return s;
    }
    std::string operator()(const Date& d) const { return formatShortDate(d, loc); }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(V{loc}, v.storage());
}

double plainDouble(const std::string& s, char** end) {
  // The C library's own reader, pinned to the "C" locale: a "." is the
  // decimal point whatever the desktop's settings say.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  return strtod_l(s.c_str(), end, c);
}

// Blanks, tabs and line feeds are removed everywhere first, so "1 2 3" reads as 123. The number
// ends at the first character that cannot continue it, and text with no digits gives 0.
double Val(std::string_view s) {
  std::string t;
  t.reserve(s.size());
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n') t += c;
  size_t i = 0;
  // hex and octal forms
  if (t.size() >= 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
    bool hex = t[1] == 'H' || t[1] == 'h';
    uint64_t v = 0;
    size_t n = 0;
    for (i = 2; i < t.size(); ++i) {
      char c = t[i];
      int dv;
      if (isDigit(c)) dv = c - '0';
      else if (hex && c >= 'a' && c <= 'f') dv = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') dv = c - 'A' + 10;
      else break;
      if (!hex && dv > 7) break;
      v = v * (hex ? 16 : 8) + uint64_t(dv);
      ++n;
      // A value past 32 bits raises Overflow as soon as it appears.
      if (v > 0xFFFFFFFFull) raise(err::Overflow);
    }
    // Up to four hex digits read as a 16-bit integer, more as a 32-bit one.
    if ((hex && n <= 4) || (!hex && v <= 0xFFFF && n <= 6)) return double(int16_t(uint16_t(v)));
    // "&HFFFF" and "&HFFFFFFFF" both give -1, while "&H10000" gives 65536.
    return double(int32_t(uint32_t(v)));
  }
  std::string num;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) num += t[i++];
  bool any = false;
  while (i < t.size() && isDigit(t[i])) { num += t[i++]; any = true; }
  if (i < t.size() && t[i] == '.') {
    num += t[i++];
    while (i < t.size() && isDigit(t[i])) { num += t[i++]; any = true; }
  }
  if (!any) return 0;
  // An exponent mark without digits is ignored, so "12e" reads as 12. D is written as e for
  // strtod.
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    size_t j = i + 1;
    std::string e = "e";
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) e += t[j++];
    if (j < t.size() && isDigit(t[j])) {
      while (j < t.size() && isDigit(t[j])) e += t[j++];
      num += e;
    }
  }
  double r = plainDouble(num);
  // Underflow toward zero is kept as strtod returns it; only infinity raises Overflow.
  if (std::isinf(r)) raise(err::Overflow);
  return r;
}

// Text that is not a number gives nullopt, while a number out of Currency range raises Overflow.
std::optional<Currency> parseCurrency(std::string_view s, const Locale& loc) {
  auto d = lexLocaleNumber(s, loc);
  if (!d) return std::nullopt;
  int64_t raw;
  if (!decimalToRaw(*d, raw)) raise(err::Overflow);
  return Currency::fromRaw(raw);
}

Currency CCur(const Variant& v, const Locale& loc) {
  struct V {
    const Locale& loc;
    Currency operator()(Empty) const { return Currency(); }
    Currency operator()(Null) const { raise(err::InvalidUseOfNull); }
    // True converts as -1, as it does in CDbl.
    Currency operator()(bool b) const { return Currency::fromInt(b ? -1 : 0); }
    Currency operator()(int64_t i) const { return Currency::fromInt(i); }
    Currency operator()(double d) const { return Currency::fromDouble(d); }
    Currency operator()(Currency c) const { return c; }
    // A date converts through its serial, so noon on the epoch day gives 0.5.
    Currency operator()(const Date& d) const { return Currency::fromDouble(d.serial()); }
    Currency operator()(const std::string& s) const {
      auto c = parseCurrency(s, loc);
      if (!c) raise(err::TypeMismatch);
      return *c;
    }
  };
  return std::visit(V{loc}, v.storage());
}

double CDbl(const Variant& v, const Locale& loc) {
  struct V {
    const Locale& loc;
    double operator()(Empty) const { return 0; }
    double operator()(Null) const { raise(err::InvalidUseOfNull); }
    double operator()(bool b) const { return b ? -1 : 0; }
    double operator()(int64_t i) const { return double(i); }
    double operator()(double d) const { return d; }
    double operator()(Currency c) const { return c.toDouble(); }
    double operator()(const Date& d) const { return d.serial(); }
    double operator()(const std::string& s) const {
      auto d = lexLocaleNumber(s, loc);
      if (!d) raise(err::TypeMismatch);
      // The exact decimal goes to strtod as text, so the locale's separators never reach the C
      // reader.
      double r = plainDouble(decimalToCText(*d));
      if (std::isinf(r)) raise(err::Overflow);
      return r;
    }
  };
  return std::visit(V{loc}, v.storage());
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 (floor -3, diff 0.5,
// -3 is odd).
double roundHalfEven(double d) {
  double f = std::floor(d);
  double diff = d - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

int16_t CInt(double d) {
  double r = roundHalfEven(d);
  // The negated test also sends NaN to Overflow.
  if (!(r >= -32768.0 && r <= 32767.0)) raise(err::Overflow);
  return int16_t(r);
}

int32_t CLng(double d) {
  double r = roundHalfEven(d);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) raise(err::Overflow);
  return int32_t(r);
}

int16_t CInt(const Variant& v, const Locale& loc) {
  // Currency is rounded half-even in fixed point first, so no binary rounding enters. After
  // rounding to 0 decimals the division by Scale is exact.
  if (v.isCurrency()) return CInt(double(v.get<Currency>().rounded(0).raw() / Currency::Scale));
  return CInt(CDbl(v, loc));
}

int32_t CLng(const Variant& v, const Locale& loc) {
  if (v.isCurrency()) return CLng(double(v.get<Currency>().rounded(0).raw() / Currency::Scale));
  return CLng(CDbl(v, loc));
}

bool IsNumeric(const Variant& v, const Locale& loc) {
  // Strings must pass the locale lexer, with no range check; any value that is neither Empty, a
  // number nor a string gives false.
  if (v.isEmpty() || v.isNumber()) return true;
  if (v.isString()) return lexLocaleNumber(v.get<std::string>(), loc).has_value();
  return false;
}

// Null gives nullopt here, where CStr and CDbl raise.
std::optional<bool> CBool(const Variant& v, const Locale& loc) {
  struct V {
    const Locale& loc;
    std::optional<bool> operator()(Empty) const { return false; }
    std::optional<bool> operator()(Null) const { return std::nullopt; }
    std::optional<bool> operator()(bool b) const { return b; }
    std::optional<bool> operator()(int64_t i) const { return i != 0; }
    std::optional<bool> operator()(double d) const { return d != 0; }
    std::optional<bool> operator()(Currency c) const { return c.raw() != 0; }
    std::optional<bool> operator()(const Date& d) const { return d.serial() != 0; }
    std::optional<bool> operator()(const std::string& s) const {
      std::string t = Trim(s);
      if (EqualsCI(t, "True")) return true;
      if (EqualsCI(t, "False")) return false;
      auto d = lexLocaleNumber(t, loc);
      if (!d) return std::nullopt;
      // A numeric string is true when any of its digits is non-zero, so "0e5" is false without
      // computing a value. Text that is neither a number nor True/False gives nullopt.
      return d->digits.find_first_not_of('0') != std::string::npos;
    }
  };
  return std::visit(V{loc}, v.storage());
}

std::optional<Date> CDate(const Variant& v, const Locale& loc) {
  // Empty gives a default Date. Null, booleans and unreadable strings give nullopt. Numbers go
  // through their double serial, so a serial outside the date range raises Overflow.
  if (v.isDate()) return v.get<Date>();
  if (v.isEmpty()) return Date{};
  if (v.isNull() || v.isBool()) return std::nullopt;
  if (v.isString()) {
    if (auto d = parseLocaleDate(v.get<std::string>(), loc)) return d;
    return std::nullopt;
  }
  return Date::fromSerial(CDbl(v, loc));
}

// ---------------------------------------------------------------- text

std::string Trim(std::string_view s) {
  // Only the blank ' ' is stripped; trimBlanks in platform/text.h also takes tabs.
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

std::string LTrim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? "" : std::string(s.substr(b));
}

std::string RTrim(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? "" : std::string(s.substr(0, e + 1));
}

namespace {
template <class Map>
std::string mapCase(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  // Bytes that do not decode are copied unchanged, so case mapping never alters text it cannot
  // read.
  for (size_t i = 0; i < s.size();) {
    size_t len;
    bool ok;
    char32_t c = decodeAt(s, i, len, ok);
    if (!ok) {
      out += s[i];
    } else {
      appendUtf8(out, map(c));
    }
    i += len;
  }
  return out;
}
}  // namespace

std::string UCase(std::string_view s) {
  return mapCase(s, [](char32_t c) -> char32_t {
    if (c >= 'a' && c <= 'z') return c - 32;
    // Besides ASCII, U+00E0..U+00FE move down by 32, except U+00F7, the division sign; ñ becomes
    // Ñ, while ÿ and characters past Latin-1 stay as they are.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
  });
}

std::string LCase(std::string_view s) {
  return mapCase(s, [](char32_t c) -> char32_t {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // The mirror of UCase; U+00D7, the multiplication sign, is skipped.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
  });
}

size_t Len(std::string_view s) { return cpCount(s); }

// Counts are in code points, so Left("éa", 1) gives both bytes of é, and an n past the end gives
// the whole string.
std::string Left(std::string_view s, size_t n) { return std::string(s.substr(0, byteOffset(s, n))); }

std::string Right(std::string_view s, size_t n) {
  size_t total = cpCount(s);
  // n at or past the length gives the whole string; otherwise the cut falls on a code-point
  // boundary.
  if (n >= total) return std::string(s);
  return std::string(s.substr(byteOffset(s, total - n)));
}

std::string Mid(std::string_view s, int64_t start, std::optional<int64_t> length) {
  // start is 1-based. A start past the text gives an empty string, and length is measured in code
  // points from there.
  if (start < 1) raise(err::InvalidProcCall);
  if (length && *length < 0) raise(err::InvalidProcCall);
  size_t b = byteOffset(s, size_t(start - 1));
  if (b >= s.size()) return "";
  std::string_view rest = s.substr(b);
  if (!length) return std::string(rest);
  return std::string(rest.substr(0, byteOffset(rest, size_t(*length))));
}

std::string Space(size_t n) { return std::string(n, ' '); }

namespace {
// start is a 1-based character position and the result is one too, with 0 when nothing is found.
// The match compares bytes, folding only ASCII case when ci is set.
size_t findFrom(std::string_view hay, std::string_view needle, size_t start, bool ci) {
  if (start < 1) raise(err::InvalidProcCall);
  size_t from = byteOffset(hay, start - 1);
  // A start past the end gives 0, except with an empty needle. byteOffset caps from at the length,
  // so start itself is returned: InStr("ab", "", 3) is 3.
  if (start - 1 > 0 && from >= hay.size() && !(needle.empty() && from == hay.size())) return 0;
  if (needle.empty()) return start;
  if (needle.size() > hay.size()) return 0;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    bool match = true;
    for (size_t k = 0; k < needle.size(); ++k) {
      char a = hay[i + k], b = needle[k];
      if (ci ? asciiLower(a) != asciiLower(b) : a != b) {
        match = false;
        break;
      }
    }
    // The byte index of the match is turned back into a character position: finding "x" in "é-x"
    // at byte 3 gives 3.
    if (match) return cpCount(hay.substr(0, i)) + 1;
  }
  return 0;
}

std::string replaceAll(std::string_view s, std::string_view find, std::string_view repl, bool ci) {
  // An empty find returns the text unchanged. Matches are taken left to right without overlap, so
  // replacing "aa" in "aaa" makes one replacement.
  if (find.empty() || find.size() > s.size()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    bool match = i + find.size() <= s.size();
    for (size_t k = 0; match && k < find.size(); ++k) {
      char a = s[i + k], b = find[k];
      if (ci ? asciiLower(a) != asciiLower(b) : a != b) match = false;
    }
    if (match) {
      out += repl;
      i += find.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}
}  // namespace

size_t InStrCI(std::string_view hay, std::string_view needle, size_t start) {
  return findFrom(hay, needle, start, true);
}

size_t InStr(std::string_view hay, std::string_view needle, size_t start) {
  return findFrom(hay, needle, start, false);
}

std::string ReplaceCI(std::string_view s, std::string_view find, std::string_view repl) {
  return replaceAll(s, find, repl, true);
}

std::string Replace(std::string_view s, std::string_view find, std::string_view repl) {
  return replaceAll(s, find, repl, false);
}

// ASCII case folding only; other bytes must match exactly.
bool EqualsCI(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

bool StartsWithCI(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsCI(s.substr(0, prefix.size()), prefix);
}

// ---------------------------------------------------------------- misc

std::string reportMessage(const Error& e) {
  // A fixed Spanish prefix followed by the error number and the space-trimmed description.
  return "Ha ocurrido el Siguiente Error (" + std::to_string(e.number) + ") " + Trim(e.description);
}

// The word for a message-box answer code from platform/ui.h; OK (1) and unknown codes give an
// empty string.
std::string answerWord(int answer) {
  switch (answer) {
    case 2: return "Cancelar";
    case 3: return "Abortar";
    case 4: return "Reintentar";
    case 5: return "Ignorar";
    case 6: return "Sí";
    case 7: return "No";
    default: return "";
  }
}

}  // namespace vb
