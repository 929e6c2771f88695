/*
 * Builds the account title queries with the code quoted, then reads the first row's description
 * into the caption "code - description" and derives the leaf flag.
 */
#include "dashboard/account_title.h"

#include "data/db_dll.h"
#include "platform/text.h"
#include "startup/globals.h"

namespace dashboard {

std::string linkTitleQuery(const std::string& code) {
  return "select  descripcion, titulo from MA_CUENTAS  with(nolock) where codigo='" + platform::sqlQuote(code) + "'";
}

std::string checkTitleQuery(const std::string& code) {
  return "select descripcion, titulo from MA_CUENTAS  with(nolock) where codigo='" + platform::sqlQuote(code) + "'";
}

std::optional<AccountTitle> lookUpTitle(std::string sql, const std::string& code, data::Recordset& rs) {
  data::gBase().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  if (rs.EOF()) return std::nullopt;
  AccountTitle t;
  // A Null description still gives "code - ".
  t.titulo = code + " - " + startup::gUtilidades().ValorATexto(rs["descripcion"]);
  vb::Variant titulo = rs["titulo"];
  // The checks short-circuit, so CDbl only sees numeric values: "0" gives a leaf, while Null,
  // "abc" or "2" do not.
  t.esHoja = !titulo.isNull() && vb::IsNumeric(titulo) && vb::CDbl(titulo) == 0;
  return t;
}

}  // namespace dashboard
