/*
 * Decides whether a user may enter and runs the retry loop of the login dialog. ValidaUsuario lets
 * a name equal to the database name in at once; otherwise it reads the user's row through the
 * query of sentenciaUsuario and compares the decrypted stored password without regard to case.
 * IntentosLogin shows a refusal, then up to three times reads new credentials from the dialog into
 * the shared session globals and checks them with ValidaUsuario. endGivenUp is the exit on every
 * given-up path: it closes the shared connections, then Terminator ends the process.
 */
#include "startup/user_validation.h"

#include "data/db_dll.h"
#include "data/session.h"
#include "platform/folders.h"
#include "platform/terminator.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "startup/config.h"
#include "startup/globals.h"

namespace startup {

void endGivenUp(platform::EndReason reason, const std::string& detail) {
  data::closeSharedConnections();
  platform::Terminator::endNow(reason, detail);
}

std::string sentenciaUsuario(const std::string& pUsuario) {
  // The system filter depends on the executable's name, compared without regard to case; any other
  // name gets the two-system filter.
  const std::string sistema = vb::EqualsCI(platform::exeName(), "TORVEX")
                                  ? "SISTEMA = 'TORVEX'"
                                  : "(SISTEMA = 'qx000mn' OR SISTEMA = 'ZELT')";
  return "SELECT * FROM TA_USUARIOS WHERE NOMBRE = '" + platform::sqlQuote(vb::Trim(pUsuario)) +
         "' AND " + sistema;
}

bool ValidaUsuario(const std::string& pUsuario, const std::string& pClave) {
  data::DB_Dll& db = data::gBase();
  // This path runs no query and checks no password.
  if (vb::EqualsCI(db.gDBName, pUsuario)) {
    data::gUsuarioLogeado = pUsuario;
    return true;
  }
  std::string sql = sentenciaUsuario(pUsuario);
  data::Recordset rs;
  db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  bool ok = false;
  // A row exists when the recordset is not at BOF; only the first row's password is read.
  if (!rs.BOF()) {
    data::gUsuarioLogeado = pUsuario;
    // A stored form we cannot read refuses the login.
    auto plain = DesencriptarOpt(gUtilidades().ValorATexto(rs["Password"]));
    // Both an unreadable stored form and a mismatch leave ok false, while gUsuarioLogeado has
    // already been set.
    ok = plain && vb::EqualsCI(*plain, pClave);
  }
  db.CierraRecordset(rs);
  return ok;
}

LoginOutcome IntentosLogin(const std::function<void()>& registraIntentoFallido) {
  // Shown once, before the loop; each refused attempt inside the loop gets its own shorter
  // message.
  platform::ui().msgBox("El usuario o clave en la base de datos es incorrecto!\r\nIntentelo nuevamente",
                        platform::mb::Critical | platform::mb::OKOnly, "Atencion!");
  data::DB_Dll& db = data::gBase();
  for (int intento = 1; intento <= 3; ++intento) {
    // The dialog opens filled with the current server, database, user and password; after a
    // refusal these are the values typed last.
    data::LoginRequest req{db.gServidor, db.gDBName, data::gUsuarioLogeado, data::gClaveUsuario};
    data::LoginDialog* dlg = data::loginDialog();
    // endGivenUp does not return, so the dialog is never dereferenced when it is null.
    if (!dlg) endGivenUp(platform::EndReason::LoginCancelled, "no login dialog");
    data::LoginResult r = dlg->show(req);
    if (!r.aceptar) endGivenUp(platform::EndReason::LoginCancelled);
    // Typed text: a "% %" here is a password, never the stored-password marker.
    data::gUsuarioLogeado = r.TxtUserId;
    data::gClaveUsuario = r.TxtUserPassword;
    gClaveMarcadorDelParse = false;
    if (ValidaUsuario(data::gUsuarioLogeado, data::gClaveUsuario)) {
      LoginOutcome out;
      out.dbName = r.TxtDbName;
      out.servidor = r.TxtServidor;
      out.plataforma = r.CboPlataformaDB;
      // A reconnect is needed only when database or server differs beyond letter case: "ventas"
      // against "VENTAS" on the same server gives false.
      out.reconnect = !(vb::EqualsCI(r.TxtDbName, db.gDBName) && vb::EqualsCI(r.TxtServidor, db.gServidor));
      return out;
    }
    platform::ui().msgBox("Usuario o Clave incorrecta", platform::mb::Information | platform::mb::OKOnly,
                          "Atencion");
    // An empty callback is skipped, so the refusal goes unaudited.
    if (registraIntentoFallido) registraIntentoFallido();
  }
  platform::ui().msgBox(
      "Demasiados intentos para iniciar sesión!\r\nComuniquese con el administrador de sistemas",
      platform::mb::Critical | platform::mb::OKOnly, "Atencion!");
  // Reached only after the third refusal; endGivenUp does not return, so no LoginOutcome is needed
  // here.
  endGivenUp(platform::EndReason::TooManyAttempts);
}

}  // namespace startup
