/*
 * Pads the branch and number filter boxes, and picks the F5 lookup for each box from its tag.
 * zeroPad reads a number with the locale, then pads it with zeros; paddedFieldText trims a box's
 * text and sends only the two padded fields through zeroPad.
 */
#include "dashboard/filter_fields.h"

#include <cmath>
#include <cstdio>

namespace dashboard {

std::string zeroPad(const std::string& value, int digits, const vb::Locale& loc) {
  if (!vb::IsNumeric(vb::Variant(value), loc)) return value;
  double d = vb::CDbl(vb::Variant(value), loc);
  double r = std::round(d);  // half away from zero, as Format rounds
  char buf[400];
  // The width counts the sign, so digits stay full: "-12" with 4 digits gives "-0012", "12.5"
  // gives "0013", and a longer number such as 123456 is not cut.
  std::snprintf(buf, sizeof buf, "%0*.0f", digits + (r < 0 ? 1 : 0), r);
  std::string s = buf;
  if (s == "-" + std::string(size_t(digits), '0')) s = std::string(size_t(digits), '0');
  return s;
}

std::optional<std::string> paddedFieldText(const std::string& dataField, const std::string& text,
                                           const vb::Locale& loc) {
  const std::string v = vb::Trim(text);
  if (vb::EqualsCI(dataField, "SUCURSAL")) return zeroPad(v, 4, loc);
  if (vb::EqualsCI(dataField, "NUMERO")) return zeroPad(v, 8, loc);
  return std::nullopt;
}

LookupKind lookupKind(const std::string& tag) {
  // A blank tag is tested before the names, and names match in any case, so the "Ma_cuentas" tag
  // is Accounts; any other non-blank tag falls to Resolve.
  if (vb::Trim(tag).empty()) return LookupKind::None;
  if (vb::EqualsCI(tag, "ma_cuentas")) return LookupKind::Accounts;
  if (vb::EqualsCI(tag, "VT_TA_CPTE")) return LookupKind::VoucherTypes;
  if (vb::EqualsCI(tag, "VT_V_TA_CPTE")) return LookupKind::Vouchers;
  if (vb::EqualsCI(tag, "FECHA")) return LookupKind::Date;
  return LookupKind::Resolve;
}

}  // namespace dashboard
