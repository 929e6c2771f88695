/*
 * Decides whether an amount appears in the sales or purchases VAT book of a voucher's entry.
 * sqlValidaTC builds the query from the voucher keys, or gives nullopt when the entry number or
 * month is not whole. ValidaTCRegistraciones runs that query under a platform::Trap and walks the
 * rows in order. For each row, coincide reads the twelve columns of kColumnas and hands them to
 * coincideLibroIVA. The first matching row's liva_tipo gives "V" or "C". The rule works on plain
 * Variants, so it can be checked without a database.
 */
#include "startup/vat_book.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "data/db_dll.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "data/sql_values.h"
#include "startup/error_report.h"
#include "startup/globals.h"

namespace startup {

namespace {


// kSumas refers to these positions, and columnasLibroIVA hands out this order, so reordering
// changes which figures are summed; Liva_Total at 8 is only compared alone.
constexpr std::array<const char*, 12> kColumnas = {
    "LIVA_ImpNetoGrav",   "LIVA_ImpNetoNGrav", "Liva_Exento", "Liva_ImpIva",
    "Liva_ImpIvaRec",     "LIVA_Ret_Perc",     "LIVA_Ret_IBtos", "LIVA_Ret_Ganancias",
    "Liva_Total",         "Liva_ImpIva2",      "Liva_ImpIva3", "LIVA_ImpIVA4"};
// Index groups of the three sums, in the order they are tested.
const std::vector<std::vector<size_t>> kSumas = {
    {0, 1, 2},         // net: taxed + untaxed + exempt
    {3, 4, 9, 10, 11}, // VAT
    {5, 7, 6}};        // withholdings: perception + income tax + gross income

// Whether the amount equals the absolute value of a figure or a sum, on the
// current row of a VAT-book query.
bool coincide(data::Recordset& rs, vb::Currency importe) {
  // One Variant per column, read from the current row.
  std::vector<vb::Variant> figuras;
  for (const char* c : kColumnas) figuras.push_back(rs[c]);
  return coincideLibroIVA(figuras, importe);
}

}  // namespace

const std::vector<std::string>& columnasLibroIVA() {
  // Built once, on the first call.
  static const std::vector<std::string> v(kColumnas.begin(), kColumnas.end());
  return v;
}

bool coincideLibroIVA(const std::vector<vb::Variant>& figuras, vb::Currency importe) {
  // A slot stays empty for a Null figure, or when fewer than twelve figures come; figures past
  // twelve are ignored.
  std::array<std::optional<vb::Currency>, 12> v;
  for (size_t i = 0; i < kColumnas.size() && i < figuras.size(); ++i)
    if (!figuras[i].isNull()) v[i] = vb::CCur(figuras[i]);
  // Each figure is compared by absolute value, the amount as given: a figure of -121.00 matches
  // 121.00.
  for (const auto& c : v)
    if (c && importe == c->abs()) return true;
  // A sum with any Null member is not tested at all. The sum is taken first, then its absolute
  // value: net 100 + 20 + 0 matches 120, but -100 + 20 + 0 matches 80.
  for (const auto& suma : kSumas) {
    vb::Currency total;
    bool nula = false;
    for (size_t i : suma) {
      if (!v[i]) { nula = true; break; }
      total += *v[i];
    }
    if (!nula && importe == total.abs()) return true;
  }
  return false;
}

std::optional<std::string> sqlValidaTC(const std::string& tc, const std::string& sucursal,
                                       const std::string& numero, const std::string& letra,
                                       const vb::Variant& tipoReg, const vb::Variant& numeroAsiento,
                                       const vb::Variant& mesOperativo) {
  // Both values enter the SQL unquoted, so only whole-number text is accepted.
  auto asiento = data::wholeNumberText(numeroAsiento);
  auto mes = data::wholeNumberText(mesOperativo);
  if (!asiento || !mes) return std::nullopt;
  using platform::sqlQuote;
  // tc and letra are trimmed and sucursal and numero are not; every text value is quoted.
  return "SELECT * FROM MV_ASIENTOS with(nolock) WHERE TC = '" + sqlQuote(vb::Trim(tc)) +
         "' AND SUCURSAL = '" + sqlQuote(sucursal) + "' AND NUMERO = '" + sqlQuote(numero) +
         "' AND LETRA = '" + sqlQuote(vb::Trim(letra)) + "' AND [NUMERO ASIENTO] = " + *asiento +
         "  AND MES_OPERATIVO = " + *mes + " AND Tipo_Reg = '" +
         sqlQuote(gUtilidades().ValorATexto(tipoReg)) +
         "' AND (ESRESUMEN = 0) AND (LIVA_TIPO = 'Compras' or LIVA_TIPO = 'Ventas')";
}

std::string ValidaTCRegistraciones(const std::string& tc, const std::string& sucursal,
                                   const std::string& numero, const std::string& letra,
                                   const vb::Variant& tipoReg, const vb::Variant& numeroAsiento,
                                   const vb::Variant& mesOperativo, const std::string& /*noUsado*/,
                                   vb::Currency importe) {
  std::string resultado;
  auto sql = sqlValidaTC(tc, sucursal, numero, letra, tipoReg, numeroAsiento, mesOperativo);
  if (!sql) return resultado;

  data::Recordset rs;
  platform::Trap trap([](const vb::Error& e) {
    return platform::actionFromAnswer(MuestraError(e, std::nullopt, "ValidaTCRegistraciones"));
  });
  auto liberar = [&] {
    platform::Trap ignored(platform::ignoreAll);
    ignored([&] {
      if (rs.isOpen()) rs.Close();
    });
  };
  // If the query does not open, the result is "".
  if (!trap([&] { data::gBase().AbrirRecordset(*sql, rs, nullptr, 0, 1, -1, true); })) {
    liberar();
    return resultado;
  }
  for (;;) {
    // The loop stops at EOF, at the first match or at any trapped error, and resultado stays ""
    // unless a row matched.
    auto fin = trap.test([&] { return rs.EOF(); });
    if (!fin) break;
    if (*fin) break;
    auto hay = trap.test([&] { return coincide(rs, importe); });
    if (!hay) break;
    if (*hay) {
      // The loop stops after the first match, even if reading liva_tipo fails; the type is
      // compared without regard to case.
      trap([&] {
        std::string tipo = gUtilidades().ValorATexto(rs["liva_tipo"]);
        if (vb::EqualsCI(tipo, "Ventas")) resultado = "V";
        else if (vb::EqualsCI(tipo, "Compras")) resultado = "C";
      });
      break;
    }
    if (!trap([&] { rs.MoveNext(); })) break;
  }
  // Runs on every path after the open; errors while closing are ignored.
  liberar();
  return resultado;
}

}  // namespace startup
