#include "startup/access_log.h"

#include "data/db_dll.h"
#include "data/session.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "startup/formatting.h"
#include "startup/script.h"
#include "startup/globals.h"
#include "startup/sql_builders.h"

namespace startup {

int32_t gIdControlAcceso = 0;

namespace {
// Login of the suite's support account, which sees every program's task.
constexpr const char* kUsuarioSoporte = "MBDRVFNXEO ACEEZEZ NH";
// The suite's menu program: it writes its own rows.
constexpr const char* kProgramaMenu = "QX000MN";
}  // namespace

std::string sqlTareaAcceso(const std::string& usuario, const std::string& programa) {
  return "SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre "
         " FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave "
         " WHERE (TA_TAREAS.USUARIO = '" +
         platform::sqlQuote(usuario) + " ') AND (TA_MENU.Proceso LIKE '%" +
         platform::likeText(programa) + "%')";
}

std::string sqlRegistraEgreso(const std::string& egreso, int32_t id) {
  return "UPDATE CONTROL_ACCESO  SET EGRESO = '" + egreso + "' WHERE EGRESO IS NULL AND  ID = " +
         std::to_string(id);
}

void ControlAcceso(const std::string& pFormulario) {
  platform::Trap t(platform::ignoreAll);
  data::DB_Dll& base = data::gBase();
  std::string exe, programa;
  t([&] {
    exe = platform::exeName();
    programa = pFormulario.empty() ? exe : pFormulario;
  });
  t([&] { if (data::gUsuarioLogeado.empty()) data::gUsuarioLogeado = base.gUsuario; });

  // The task only names the row; it never refuses access.
  std::string tarea;
  data::Recordset rs;
  bool hayFila = false;
  t([&] {
    std::string sql = sqlTareaAcceso(data::gUsuarioLogeado, programa);
    base.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    hayFila = rs.isOpen() && !rs.EOF();
  });
  t([&] {
    if (hayFila) {
      tarea = gUtilidades().ValorATexto(rs["Nombre"]);
    } else if (vb::EqualsCI(base.gUsuario, base.gDBName) ||
               vb::EqualsCI(base.gUsuario, kUsuarioSoporte)) {
      tarea = exe;
    }
  });
  t([&] { if (rs.isOpen()) base.CierraRecordset(rs); });
  if (vb::EqualsCI(exe, kProgramaMenu)) return;

  t([&] { gSentencias.assign(1, std::string()); });
  // Local clock as "dd/mm/yy hh:mm" text; the SQLite dialect stores such a
  // day-first literal in its ISO form.
  const std::string ahora = vb::formatDate(platform::now(), FormatoFecha() + " " + FormatoHora());
  // AgregaCampo strips apostrophes from its argument: hand it copies, so the
  // shared user name keeps its real spelling (later logins look it up quoted).
  std::string maquina = vb::UCase(vb::Trim(platform::machineName()));
  std::string usuario = vb::UCase(vb::Trim(data::gUsuarioLogeado));
  std::string formulario = vb::UCase(vb::Trim(programa));
  std::string tareaMayus = vb::UCase(vb::Trim(tarea));
  std::string ingreso = ahora;
  std::string nombreUsuario = data::gUsuarioLogeado;
  t([&] { AgregaCampo("Maquina", maquina, "'", true); });
  t([&] { AgregaCampo("Usuario", usuario, "'", false); });
  t([&] { AgregaCampo("Formulario", formulario, "'", false); });
  t([&] { AgregaCampo("Tarea", tareaMayus, "'", false); });
  t([&] { AgregaCampo("Ingreso", ingreso, "'", false); });
  t([&] { AgregaCampo("NombreUsuario", nombreUsuario, "'", false); });
  t([&] {
    std::string donde;
    ArmaSentencia(gCampos, gSentencias, "Control_Acceso", false, donde, false);
  });
  bool huboError = true;
  int32_t codigo = -1;  // stays -1 when the runner leaves early
  t([&] {
    std::string script, mensaje;
    GActualizarDatoScript(gSentencias, huboError, codigo, false, false, script, mensaje, true);
  });
  // Only a committed row has an id of its own; after a rollback the last
  // insert on the connection is the AUX_ERR row.
  t([&] {
    if (!huboError && codigo == 0) gIdControlAcceso = int32_t(base.gCnn().lastInsertId());
  });
}

void RegistraEgreso() {
  // No access row was written (the login's was refused or left with Cancel
  // at the lock question): there is no row to close, and a statement that
  // can change none would only wait for a lock and ask about it.
  if (gIdControlAcceso == 0) return;
  try {
    std::string sql = sqlRegistraEgreso(
        vb::formatDate(platform::now(), FormatoFecha() + " " + FormatoHora()), gIdControlAcceso);
    long afectados = 0;
    data::gBase().EjecutaConsultaSQL(sql, afectados);
  } catch (const vb::Error& e) {
    platform::ui().msgBox(e.description, platform::mb::OKOnly, platform::appTitle());
  }
}

}  // namespace startup
