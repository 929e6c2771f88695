/*
 * Writes two kinds of log row: voucher actions into V_MV_CPTEACCIONES and failed statements into
 * AUX_ERR. RegistraAccionCpte stamps the server time, takes its INSERT text from
 * sentenciaAccionCpte, clears the shared gCampos list and runs the statement. GrabaErrorAuxErr
 * adds its row through an updatable recordset instead of an INSERT. Each step of both runs under
 * an ignore-all trap, so a failing step is skipped and the later steps still run.
 */
#include "startup/audit.h"

#include "data/db_dll.h"
#include "data/session.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "platform/vb.h"
#include "startup/formatting.h"
#include "startup/globals.h"
#include "startup/sql_builders.h"

namespace startup {

namespace {

// After trimming, accepts one optional sign and then one to nine digits, so the value fits a
// 32-bit int: " -123 " passes, "+" and "" fail because nothing follows the sign, and "1234567890"
// fails with ten digits.
bool esEntero(const std::string& s) {
  std::string t = vb::Trim(s);
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (i == t.size() || t.size() - i > 9) return false;
  for (size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return false;
  return true;
}

// Cut or padded first, quoted afterwards, so a doubled quote is never split.
std::string q(const std::string& v) { return "'" + platform::sqlQuote(v) + "'"; }

}  // namespace

std::string sentenciaAccionCpte(const std::string& pTC, const std::string& pIdComprobante,
                                std::string& pIdComplemento, bool pAccionA, bool pAccionM,
                                const std::string& pSystemUser, const std::string& pCuenta,
                                bool pAccionER, const std::string& fechaHora) {
  // The id goes in unquoted: only a whole number may pass.
  if (!esEntero(pIdComplemento)) pIdComplemento = "0";
  // The first true flag wins, ER before A before M: with pAccionA and pAccionM both true the row
  // gets 'A', and with no flag set it gets 'B'.
  const char* tipo = pAccionER ? "'ER'" : pAccionA ? "'A'" : pAccionM ? "'M'" : "'B'";
  // Each text is cut or padded to its width before q quotes it. IdComplemento alone is unquoted
  // and relies on the esEntero check above.
  std::vector<CampoSQL> campos = {
      {"TC", q(gUtilidades().RellenarCeros(vb::Trim(pTC), 4))},
      {"IdComprobante", q(pIdComprobante)},
      {"IdComplemento", vb::Trim(pIdComplemento)},
      {"Tipo_accion", tipo},
      {"FECHAHORA", q(fechaHora)},
      {"Usuario", q(data::gUsuarioLogeado)},
      {"PC", q(platform::machineName())},
      {"SYSTEMUSER", q(vb::Trim(gUtilidades().RellenarTexto(pSystemUser, 255)))},
      {"Proceso", q(gUtilidades().RellenarTexto(vb::Trim(platform::exeName()) + " " + gParametroAdicional, 255))},
      {"ProcesoLote", "''"},
      {"Cuenta", q(vb::Trim(gUtilidades().RellenarTexto(vb::Trim(pCuenta), 15)))},
  };
  std::string sentencia = " INSERT INTO V_MV_CPTEACCIONES ";
  ArmaInsert(sentencia, campos, true);
  return sentencia;
}

void RegistraAccionCpte(const std::string& pTC, const std::string& pIdComprobante,
                        std::string& pIdComplemento, bool pAccionA, bool pAccionM, bool /*pAccionB*/,
                        const std::string& pSystemUser, const std::string& pCuenta, bool pAccionER) {
  platform::Trap t(platform::ignoreAll);
  // Turns an empty id into "0" before the statement is built; sentenciaAccionCpte then replaces
  // any other non-integer with "0" too.
  t([&] { if (pIdComplemento.empty()) pIdComplemento = "0"; });
  std::string sentencia;
  t([&] {
    // Day first and 24-hour whatever the machine's locale; the dialect turns
    // the quoted day-first literal into the stored form.
    std::string fecha = vb::formatDate(FechaServidor(), "dd/mm/yyyy hh:mm:ss");
    sentencia = sentenciaAccionCpte(pTC, pIdComprobante, pIdComplemento, pAccionA, pAccionM,
                                    pSystemUser, pCuenta, pAccionER, fecha);
  });
  // The shared list of fields is used once: discarded after the statement is built.
  t([&] { gCampos.clear(); });
  t([&] {
    // If building the statement failed under the trap, the text is still empty and nothing is sent
    // to the database.
    if (sentencia.empty()) return;
    long afectados = 0;
    data::gBase().EjecutaConsultaSQL(sentencia, afectados);
  });
}

void GrabaErrorAuxErr(const std::string& pSQL, std::string& pProceso, int32_t pError,
                      const std::string& pDescripcion) {
  platform::Trap t(platform::ignoreAll);
  t([&] { if (pProceso.empty()) pProceso = platform::exeName(); });
  data::Recordset rs;
  t([&] {
    // The query only gives an updatable recordset on AUX_ERR to add a row to; TOP 1 keeps the read
    // to a single row.
    std::string sql = "select  top 1 * from AUX_ERR  with(nolock) ";
    data::gBase().AbrirRecordset(sql, rs, nullptr, 2, 3, -1, true);
  });
  // Each field below is set under its own trap, so one failing field is skipped and the others are
  // still written before Update.
  t([&] { rs.AddNew(); });
  t([&] { rs.Fields("Proceso").setValue(pProceso); });
  t([&] { rs.Fields("fecha").setValue(vb::formatDate(platform::now(), FormatoFechaHora())); });
  t([&] { rs.Fields("Error").setValue(vb::Variant(int64_t(pError))); });
  // The description is passed through RellenarTexto with 250, unlike the other fields, which are
  // stored as given.
  t([&] { rs.Fields("Descripcion").setValue(gUtilidades().RellenarTexto(pDescripcion, 250)); });
  t([&] { rs.Fields("SQL").setValue(pSQL); });
  t([&] { rs.Fields("PC").setValue(platform::machineName()); });
  t([&] { rs.Fields("Usuario").setValue(data::gUsuarioLogeado); });
  t([&] { rs.Update(); });
  t([&] { if (rs.isOpen()) data::gBase().CierraRecordset(rs); });
}

}  // namespace startup
