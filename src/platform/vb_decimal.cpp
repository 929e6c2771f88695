/*
 * Builds and prints normalised Decimal values. Every constructor ends in fromParts, which checks
 * the range and strips trailing fractional zeros, so equal values share one set of parts. parse
 * splits the text into sign, integer digits, fraction digits and exponent, and reduces the
 * significant digits to a digits * 10^exp10 form. It then picks the widest scale that fits both 28
 * places and 96 bits, rounding the dropped digits half-even. text turns the parts back into plain
 * digits with a point.
 */
#include "platform/vb_decimal.h"

#include <algorithm>

#include "platform/vb.h"

namespace vb {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Callers pass at most 29 digits, so the 128-bit accumulator never overflows (10^29 is far below
// 2^128).
Decimal::Magnitude digitsValue(std::string_view d) {
  Decimal::Magnitude m = 0;
  for (char c : d) m = m * 10 + Decimal::Magnitude(c - '0');
  return m;
}

}  // namespace

// Trailing zeros are stripped, so 1.50 (150, scale 2) becomes 15 with scale 1. A zero magnitude
// also drops its sign and scale, so -0.00 equals 0.
Decimal Decimal::fromParts(bool negative, Magnitude magnitude, int scale) {
  if (magnitude > MaxMagnitude || scale < 0 || scale > MaxScale) raise(err::Overflow);
  while (scale > 0 && magnitude % 10 == 0) {
    magnitude /= 10;
    --scale;
  }
  Decimal d;
  d.negative_ = negative && magnitude != 0;
  d.magnitude_ = magnitude;
  d.scale_ = magnitude == 0 ? 0 : scale;
  return d;
}

Decimal Decimal::fromInt(int64_t v) {
  const bool neg = v < 0;
  // Negating as -(v+1)+1 maps INT64_MIN to 2^63 without overflowing int64.
  const Magnitude m = neg ? Magnitude(-(v + 1)) + 1 : Magnitude(v);
  return fromParts(neg, m, 0);
}

Decimal Decimal::parse(std::string_view s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // The significant digits, without the point; value = digits * 10^exp10.
  const size_t intStart = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  const std::string_view intPart = s.substr(intStart, i - intStart);
  std::string_view fracPart;
  bool point = false;
  if (i < s.size() && s[i] == '.') {
    point = true;
    const size_t f = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    fracPart = s.substr(f, i - f);
  }
  // There must be a digit on at least one side of the point: "5.", ".5" and "5" pass, while "."
  // and "" raise 13.
  if (intPart.empty() && (!point || fracPart.empty())) raise(err::TypeMismatch);
  int64_t exp10 = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i >= s.size() || !isDigit(s[i])) raise(err::TypeMismatch);
    // Saturate: beyond this size every value is 0 or an overflow anyway.
    for (; i < s.size() && isDigit(s[i]); ++i) exp10 = std::min<int64_t>(exp10 * 10 + (s[i] - '0'), 1'000'000'000'000);
    if (eneg) exp10 = -exp10;
  }
  // Any character left over, including a trailing blank, makes the whole text a type mismatch.
  if (i != s.size()) raise(err::TypeMismatch);

  std::string digits;
  digits.reserve(intPart.size() + fracPart.size());
  digits.append(intPart).append(fracPart);
  // The fraction digits are folded into the exponent: "12.50e1" gives digits "1250" and exp10 1 -
  // 2 = -1.
  exp10 -= int64_t(fracPart.size());
  const size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return Decimal();
  digits.erase(0, lead);
  const size_t trail = digits.find_last_not_of('0');  // the last digit is then non-zero
  // Trailing zeros move into the exponent: "1250" with exp10 -1 becomes "125" with exp10 0.
  exp10 += int64_t(digits.size() - trail - 1);
  digits.resize(trail + 1);

  const int64_t n = int64_t(digits.size());
  const int64_t intLen = n + exp10;  // digits before the point
  // More than 29 integer digits can never fit 96 bits. Exactly 29 may still exceed MaxMagnitude,
  // which fromParts or the loop below then rejects.
  if (intLen > 29) raise(err::Overflow);
  if (exp10 >= 0) {
    Magnitude m = digitsValue(digits);
    // This cannot overflow, because n + exp10 <= 29.
    for (int64_t k = 0; k < exp10; ++k) m *= 10;
    return fromParts(neg, m, 0);
  }
  // Keep as many places as fit in 28 and in 96 bits; the rest rounds half-even.
  for (int64_t scale = std::min<int64_t>(MaxScale, -exp10); scale >= 0; --scale) {
    const int64_t keep = intLen + scale;  // <= n because scale <= -exp10
    if (keep > 29) continue;
    // A negative keep puts the first significant digit beyond the last kept place, so the value
    // rounds to zero. With keep 0, "6e-29" still rounds up to 1e-28.
    if (keep < 0) return Decimal();
    Magnitude m = digitsValue(std::string_view(digits).substr(0, size_t(keep)));
    if (keep < n) {
      const char first = digits[size_t(keep)];
      const bool more = keep + 1 < n;  // the last digit is non-zero
      // Trailing zeros were stripped, so any digit after `first` means the remainder is above a
      // half. An exact 5 therefore rounds up only when such a digit follows or when m is odd: 12|5
      // stays 12, 13|5 becomes 14.
      if (first > '5' || (first == '5' && (more || (m & 1)))) ++m;
    }
    // Rounding up can push m past 96 bits; the loop then drops one more place and rounds again.
    if (m <= MaxMagnitude) return fromParts(neg, m, int(scale));
  }
  // This is reached only when even scale 0 does not fit, that is, when a 29-digit integer part
  // exceeds MaxMagnitude.
  raise(err::Overflow);
}

std::string Decimal::text() const {
  std::string digits;
  Magnitude m = magnitude_;
  // Digits come out least significant first and are reversed afterwards. The do-loop writes "0"
  // for a zero magnitude.
  do {
    digits += char('0' + int(m % 10));
    m /= 10;
  } while (m != 0);
  while (int(digits.size()) <= scale_) digits += '0';
  std::reverse(digits.begin(), digits.end());
  if (scale_ > 0) digits.insert(digits.size() - size_t(scale_), 1, '.');
  if (negative_) digits.insert(0, 1, '-');
  return digits;
}

}  // namespace vb
