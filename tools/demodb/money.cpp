/*
 * Converts between Raw amounts and decimal text exactly, using floating point only for input in
 * exponent form.
 */
#include "money.h"

#include <cmath>
#include <cstdlib>

namespace demodb {

std::string moneyText(Raw v) {
  bool neg = v < 0;
  // Takes the magnitude as -(v+1)+1 in unsigned arithmetic, so the most negative value does not
  // overflow.
  uint64_t a = neg ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
  std::string s = std::to_string(a / kUnit);
  uint64_t frac = a % kUnit;
  if (frac) {
    std::string f = std::to_string(frac);
    // Zero-fills the fraction to four digits, then drops trailing zeros: 10500 gives "0500", then
    // "1.05".
    f.insert(0, 4 - f.size(), '0');
    while (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return neg ? "-" + s : s;
}

// A fifth decimal of 5 or more adds 1 raw to the magnitude before the sign is applied, so
// "-0.12345" gives -1235; later digits are ignored. A second "." or any other stray character
// gives nullopt. An e or E passes the unsigned remainder to strtod and llround.
std::optional<Raw> parseMoney(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  bool neg = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  Raw ip = 0, fp = 0;
  int fd = 0;
  bool dot = false, any = false, roundUp = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.' && !dot) { dot = true; continue; }
    if (c < '0' || c > '9') {
      // Binary floats read back as text may come in exponent form.
      if (c == 'e' || c == 'E') {
        double d = std::strtod(std::string(s).c_str(), nullptr);
        Raw r = Raw(std::llround(d * kUnit));
        return neg ? -r : r;
      }
      return std::nullopt;
    }
    any = true;
    if (!dot) ip = ip * 10 + (c - '0');
    else if (fd < 4) { fp = fp * 10 + (c - '0'); ++fd; }
    else if (fd == 4) { roundUp = c >= '5'; ++fd; }
  }
  if (!any) return std::nullopt;
  while (fd < 4) { fp *= 10; ++fd; }
  Raw r = ip * kUnit + fp + (roundUp ? 1 : 0);
  return neg ? -r : r;
}

}  // namespace demodb
