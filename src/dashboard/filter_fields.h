#pragma once
// The nine filter boxes of the main window without their widgets: bound
// field names, lookup tags and typing limits, the check's padding of branch
// and number, and what F5 asks of the lookup service for each box.

#include <optional>
#include <string>

#include "lookup/key_map.h"
#include "platform/vb.h"

namespace dashboard {

struct FilterFieldDef {
  const char* dataField;
  const char* tag;
  int maxLen;
  const char* widthSample;  // the box is at least as wide as this text
};
// Bound field, lookup tag, typing limit and least width of txtFields(0..8).
inline constexpr FilterFieldDef kFilterFields[9] = {
    {"FechaDESDE", "FECHA", 10, "00/00/0000"}, {"FechaHASTA", "FECHA", 10, "00/00/0000"},
    {"CUENTA", "Ma_cuentas", 15, "0000000000"}, {"TC", "VT_TA_CPTE", 4, "WWWW"},
    {"SUCURSAL", "", 4, "0000"},               {"NUMERO", "VT_V_TA_CPTE", 8, "00000000"},
    {"LETRA", "VT_V_TA_CPTE", 1, "W"},          {"ImpDesde", "", 12, "0000000"},
    {"ImpHasta", "", 12, "0000000"}};

// Windows key codes the boxes' handlers speak.
using lookup::kKeyEnter, lookup::kKeyEsc, lookup::kKeyF5;

// The runtime's Format(value, "000...0") for `digits` zeros: a number (read
// with the locale, as IsNumeric reads it) is rounded half away from zero and
// padded; anything else comes back unchanged.
std::string zeroPad(const std::string& value, int digits, const vb::Locale& loc = vb::Locale::current());

// The check of a box, for the fields it pads: the new text of the box
// (trimmed, padded), nullopt for fields it leaves alone.
std::optional<std::string> paddedFieldText(const std::string& dataField, const std::string& text,
                                           const vb::Locale& loc = vb::Locale::current());

// What F5 does for a box's tag.
enum class LookupKind { None, Accounts, VoucherTypes, Vouchers, Date, Resolve };
LookupKind lookupKind(const std::string& tag);

inline constexpr const char* kVoucherTypesLookupSql =
    "SELECT CODIGO + '     ' AS CODIGO, DESCRIPCION FROM VT_TA_CPTE ORDER BY CODIGO";

}  // namespace dashboard
