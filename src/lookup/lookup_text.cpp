#include "lookup/lookup_text.h"

#include "platform/vb.h"
#include "startup/error_report.h"

namespace lookup {

std::string fold(std::string_view s) { return vb::UCase(s); }
bool sameText(std::string_view a, std::string_view b) { return fold(a) == fold(b); }
bool startsWithText(std::string_view s, std::string_view prefix) {
  const std::string f = fold(s), p = fold(prefix);
  return f.compare(0, p.size(), p) == 0;
}
bool containsText(std::string_view hay, std::string_view needle) {
  return fold(hay).find(fold(needle)) != std::string::npos;
}

platform::Trap::Handler reportAs(const std::string& rutina) {
  return [rutina](const vb::Error& e) {
    return platform::actionFromAnswer(startup::MuestraError(e, std::nullopt, rutina));
  };
}

long bgrToRgb(const std::string& colour) {
  std::string t = vb::Trim(colour);
  if (t.empty()) return -1;
  if (t.size() >= 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
    // Hex and octal as Val reads them; the Long suffix ("&HFF00&") keeps
    // every digit in 32 bits, as leading zeros do.
    if (t.size() > 2 && t.back() == '&') t = t.substr(0, 2) + "0000000" + t.substr(2, t.size() - 3);
    double v = 0;
    try {
      v = vb::Val(t);
    } catch (const vb::Error&) {
      return -1;
    }
    // A negative value is no colour of the palette.
    return v < 0 ? -1 : platform::rgbFromBgr(long(v));
  }
  auto n = vb::parseCurrency(t, vb::Locale::enUS());
  if (!n) return -1;
  long v = long(vb::roundHalfEven(n->toDouble()));
  return platform::rgbFromBgr(v);
}

}  // namespace lookup
