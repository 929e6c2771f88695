#pragma once
// Whether an account movement's amount stands in the sales or purchases VAT
// book of its voucher.

#include <optional>
#include <string>
#include <vector>

#include "platform/vb.h"

namespace startup {

// "V" when the amount is found in a sales-book row of the voucher's entry,
// "C" in a purchases-book row, "" otherwise. The amount is compared with the
// absolute value of each figure (and of the net, VAT and withholding sums);
// the first matching row decides. The entry number and month must be whole
// numbers (else "" without a query); a Null figure never matches.
std::string ValidaTCRegistraciones(const std::string& tc, const std::string& sucursal,
                                   const std::string& numero, const std::string& letra,
                                   const vb::Variant& tipoReg, const vb::Variant& numeroAsiento,
                                   const vb::Variant& mesOperativo, const std::string& noUsado,
                                   vb::Currency importe);

// The query for those keys, or nullopt when the entry number or the month is
// not a whole number.
std::optional<std::string> sqlValidaTC(const std::string& tc, const std::string& sucursal,
                                       const std::string& numero, const std::string& letra,
                                       const vb::Variant& tipoReg, const vb::Variant& numeroAsiento,
                                       const vb::Variant& mesOperativo);

// The rule on one VAT-book row held in memory: its figures in the order of
// columnasLibroIVA() (Null where the column is Null).
const std::vector<std::string>& columnasLibroIVA();
bool coincideLibroIVA(const std::vector<vb::Variant>& figuras, vb::Currency importe);

}  // namespace startup
