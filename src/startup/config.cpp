/*
 * Reads and writes rows of a key/value configuration table through the data layer's recordsets.
 * Cfg and CfgKV build one statement with cfgStatement and share readValue; they differ only in
 * database, group filter and how an error dialog's answer maps to going on or leaving. CfgValores
 * batches several keys into one IN statement, and GrabaCfgKV opens the key's row for update or
 * adds one. gTablaConfiguracion is shared state: Cfg and CfgValores fill it with the default table
 * name when it is blank, while CfgKV and GrabaCfgKV always name TA_CONFIGURACION.
 */
#include "startup/config.h"
#include "startup/globals.h"

#include "data/db_dll.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "startup/error_report.h"

namespace startup {

std::string gTablaConfiguracion;

std::string cfgStatement(const std::string& tabla, const std::string& Clave, const std::string& Grupo,
                         bool groupFilter) {
  // Key and group are quoted: some callers build keys from data.
  std::string sql = "SELECT VALOR, valoraux FROM " + tabla + " with(nolock)  WHERE CLAVE = '" +
                    platform::sqlQuote(vb::Trim(Clave));
  // The group filter is dropped for "DATOS" in any case, so Cfg("X") matches X in every group;
  // CfgKV passes groupFilter false to drop it always.
  if (groupFilter && !vb::EqualsCI(Grupo, "DATOS"))
    sql += "' AND GRUPO ='" + platform::sqlQuote(Grupo) + "'";
  else
    sql += "'";
  const std::string k = vb::Trim(Clave);
  // For these two date keys the whole statement is upper-cased, the quoted group included.
  if (vb::EqualsCI(k, "[FECHA HASTA]") || vb::EqualsCI(k, "[FECHA DESDE]")) sql = vb::UCase(sql);
  return sql;
}

namespace {

// Shared body of Cfg and CfgKV; `handler` decides what a failing step does.
std::string readValue(data::DB_Dll& db, std::string sql, const std::string& Clave,
                      std::string* ValorAux, platform::Trap& trap) {
  std::string result;
  data::Recordset rs;
  // Every failure path goes through leave: it closes the recordset with its own errors ignored and
  // returns "", discarding any value already read.
  auto leave = [&] {
    platform::Trap ignored(platform::ignoreAll);
    ignored([&] {
      db.CierraRecordset(rs);
    });
    return std::string();
  };
  if (!trap([&] { db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true); })) return leave();
  auto atBof = trap.test([&] { return rs.BOF(); });
  if (!atBof) return leave();
  // With no row, " " tells a missing key apart from a stored empty value, and ValorAux is cleared.
  if (*atBof) {
    result = " ";
    if (ValorAux) *ValorAux = "";
  } else {
    if (!trap([&] { result = gUtilidades().ValorATexto(rs["Valor"]); })) return leave();
    if (!trap([&] {
          std::string aux = gUtilidades().ValorATexto(rs["ValorAux"]);
          if (ValorAux) *ValorAux = aux;
        }))
      return leave();
  }
  if (!trap([&] { db.CierraRecordset(rs); })) return leave();
  // A blank THEME, whether missing or stored, reads as "1"; the key is compared without trimming.
  if (vb::EqualsCI(Clave, "THEME") && vb::Trim(result).empty()) result = "1";
  return result;
}

}  // namespace

std::string Cfg(const std::string& Clave, std::string* ValorAux, const std::string& Grupo) {
  data::DB_Dll& db = data::gBase();
  if (!db.gOpenFlag) return {};
  if (vb::Trim(gTablaConfiguracion).empty()) gTablaConfiguracion = "TA_CONFIGURACION";
  // Only "go on" continues; a retry answer leaves like any other.
  platform::Trap trap([](const vb::Error& e) {
    return MuestraError(e, std::nullopt, "Cfg") == 5 ? platform::Action::Next
                                                      : platform::Action::Leave;
  });
  return readValue(db, cfgStatement(gTablaConfiguracion, Clave, Grupo, true), Clave, ValorAux, trap);
}

std::map<std::string, std::string> CfgValores(const std::vector<std::string>& Claves) {
  std::map<std::string, std::string> out;
  // Every asked key starts as "", which is what a closed database or a failed read returns.
  for (const auto& k : Claves) out[k] = "";
  data::DB_Dll& db = data::gBase();
  if (!db.gOpenFlag || Claves.empty()) return out;
  if (vb::Trim(gTablaConfiguracion).empty()) gTablaConfiguracion = "TA_CONFIGURACION";
  // The key column ignores case and trailing blanks: each key is sent once.
  auto same = [](const std::string& a, const std::string& b) { return vb::EqualsCI(vb::Trim(a), vb::Trim(b)); };
  std::string lista;
  std::vector<std::string> enviadas;
  for (const auto& k : Claves) {
    bool repetida = false;
    // Example: {"Theme", "THEME "} sends only 'Theme'; both asked spellings later pick up its row.
    for (const auto& e : enviadas) repetida = repetida || same(e, k);
    if (repetida) continue;
    enviadas.push_back(k);
    lista += (lista.empty() ? "'" : ",'") + platform::sqlQuote(vb::Trim(k)) + "'";
  }
  std::string sql = "SELECT CLAVE, VALOR FROM " + gTablaConfiguracion + " with(nolock)  WHERE CLAVE IN (" + lista + ")";
  data::Recordset rs;
  platform::Trap trap([](const vb::Error& e) {
    MuestraError(e, std::nullopt, "Cfg");
    return platform::Action::Leave;
  });
  std::map<std::string, std::string> leidas;  // first row of each key, by the row's spelling
  std::vector<std::pair<std::string, std::string>> filas;
  // The rows are copied out inside the trap so the recordset can be closed whatever happened.
  bool ok = trap([&] {
    db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    for (; !rs.EOF(); rs.MoveNext())
      filas.emplace_back(gUtilidades().ValorATexto(rs["Clave"]), gUtilidades().ValorATexto(rs["Valor"]));
  });
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] {
    db.CierraRecordset(rs);
  });
  if (!ok) return out;
  // Unlike Cfg, no THEME default is applied here.
  for (const auto& k : Claves) {
    out[k] = " ";
    for (const auto& [clave, valor] : filas)
      if (same(clave, k)) {
        out[k] = valor;
        break;
      }
  }
  return out;
}

// Any group matches, no open-flag check is made before the query, and the dialog's answer is
// mapped by actionFromAnswer rather than by Cfg's rule.
std::string CfgKV(const std::string& Clave, std::string* ValorAux) {
  data::DB_Dll& db = data::gBaseEstadisticas();
  platform::Trap trap([](const vb::Error& e) {
    return platform::actionFromAnswer(MuestraError(e, std::nullopt, "CfgKV"));
  });
  return readValue(db, cfgStatement("TA_CONFIGURACION", Clave, "DATOS", false), Clave, ValorAux,
                   trap);
}

void GrabaCfgKV(const std::string& Clave, const vb::Variant& Valor, const std::string& ValorAux,
                bool PoliticaNegocio, const std::string& Grupo, bool RecortarValor) {
  data::DB_Dll& db = data::gBaseEstadisticas();
  std::string sql = "SELECT * FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = '" +
                    platform::sqlQuote(Clave) + "'";
  data::Recordset rs;
  platform::Trap t(platform::ignoreAll);
  t([&] { db.AbrirRecordset(sql, rs, &db.gCnn(), 2, 3, -1, true); });
  auto bof = t.test([&] { return rs.BOF(); });
  // A BOF test that itself failed counts as no row, so a new row is added.
  if (bof.value_or(true))
    t([&] { rs.AddNew(); });
  else
    t([&] { rs.MoveFirst(); });
  t([&] { rs.Fields("Grupo").setValue(gUtilidades().ValorATexto(Grupo)); });
  t([&] { rs.Fields("Clave").setValue(vb::UCase(vb::Trim(Clave))); });
  t([&] {
    std::string v = gUtilidades().ValorATexto(Valor);
    rs.Fields("Valor").setValue(RecortarValor ? vb::Trim(v) : v);
  });
  t([&] { rs.Fields("PoliticaNegocio").setValue(gUtilidades().ValorATexto(PoliticaNegocio ? 1 : 0)); });
  // An empty ValorAux leaves the stored auxiliary value of an existing row untouched.
  if (!ValorAux.empty()) t([&] { rs.Fields("valoraux").setValue(vb::Trim(ValorAux)); });
  t([&] { rs.Update(); });
  t([&] { db.CierraRecordset(rs); });
}

}  // namespace startup
