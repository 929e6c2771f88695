// Aggregate lookups: greatest, smallest and last code of a column. Untrapped,
// on the instance's own connection, without any SQL rewriting.
#include "data/db_dll.h"
#include "data/sql_values.h"

namespace data {

namespace {
const char* const kNoZeroArticles = " substring(ltrim(idarticulo),1,1)<>'0'";

// A numeric column gives its own value: the leading-number reading of its
// regional text would stop at the decimal comma.
vb::Variant numericResult(const vb::Variant& v) {
  if (v.isInteger()) return double(v.get<int64_t>());
  if (v.isDouble()) return v.get<double>();
  if (v.isCurrency()) return v.get<vb::Currency>().toDouble();
  return vb::Val(valorATexto(v));
}
}  // namespace

vb::Variant DB_Dll::BuscaMaximo(const std::string& QueTabla, const std::string& QueCampo,
                                const vb::Variant& Tipo) {
  std::optional<std::string> none;
  return BuscaMaximo(QueTabla, QueCampo, Tipo, none);
}

vb::Variant DB_Dll::BuscaMaximo(const std::string& QueTabla, const std::string& QueCampo,
                                const vb::Variant& Tipo, std::optional<std::string>& Condicion) {
  bool rerun = false;
  for (;;) {
    std::string sql = "SELECT MAX(" + QueCampo + ") AS MAYOR FROM " + QueTabla;
    if (Condicion) sql += " WHERE " + vb::Trim(*Condicion);
    Recordset rs;
    rs.Open(sql, gCnn(), ado::adOpenForwardOnly, ado::adLockReadOnly);
    if (rs.BOF()) return vb::Variant();
    rs.MoveFirst();
    vb::Variant value = rs.Fields("MAYOR").Value();
    // Article codes starting with "0" are not real codes: ask again without
    // them. Only once: another column's maximum may keep starting with "0".
    if (!rerun && vb::EqualsCI(QueTabla, "V_MA_ARTICULOS") &&
        vb::Left(vb::LTrim(valorATexto(value)), 1) == "0") {
      Condicion = (!Condicion || Condicion->empty()) ? std::string(kNoZeroArticles)
                                                      : *Condicion + " and" + kNoZeroArticles;
      rerun = true;
      continue;
    }
    bool passed = !Tipo.isEmpty();
    if (passed && !Tipo.isNull() && vb::IsNumeric(Tipo) && vb::CDbl(Tipo) == 7)
      return valorATexto(value);
    return numericResult(value);
  }
}

vb::Variant DB_Dll::BuscaMinimo(const std::string& QueTabla, const std::string& QueCampo,
                                const vb::Variant& /*Tipo*/,
                                const std::optional<std::string>& Condicion) {
  std::string sql = "SELECT MIN(" + QueCampo + ") AS MENOR FROM " + QueTabla + "  with(nolock) ";
  if (Condicion) sql += " WHERE " + vb::Trim(*Condicion);
  return aggregate(sql, "MENOR", false);
}

vb::Variant DB_Dll::BuscaUltimoCodigo(const std::string& QueTabla, const std::string& QueCampo,
                                      const vb::Variant& /*Tipo*/, const std::string& Condicion) {
  std::string sql = "SELECT MAX(" + QueCampo + ") AS MAYOR FROM " + QueTabla;
  if (!vb::Trim(Condicion).empty()) sql += " WHERE " + Condicion;
  return aggregate(sql, "MAYOR", false);
}

vb::Variant DB_Dll::aggregate(const std::string& sql, const char* field, bool asText) {
  Recordset rs;
  rs.Open(sql, gCnn(), ado::adOpenForwardOnly, ado::adLockReadOnly);
  vb::Variant result;
  if (!rs.BOF()) {
    rs.MoveFirst();
    vb::Variant v = rs.Fields(field).Value();
    result = asText ? vb::Variant(valorATexto(v)) : numericResult(v);
  }
  rs.Close();
  return result;
}

}  // namespace data
