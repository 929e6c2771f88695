// Opening and re-opening the connection of a DB_Dll instance.
#include "data/db_dll.h"
#include "data/session.h"
#include "platform/folders.h"
#include "platform/trap.h"
#include "platform/ui.h"

namespace data {

namespace {
const char* const CR = "\r";
const char* const CRLF = "\r\n";

// Null or Empty reads as false, and so does a value whose CBool conversion throws vb::Error, so
// gIgnoraPassWord only enables the stored-password attempt in OpenLocalADODB when it holds a real
// true.
bool truthy(const vb::Variant& v) {
  if (v.isNull() || v.isEmpty()) return false;
  try {
    return vb::CBool(v).value_or(false);
  } catch (const vb::Error&) {
    return false;
  }
}
}  // namespace

// A standalone instance answers with its own fields; any other instance defers to gBase(), so the
// server, user and database named in the messages below come from the shared instance.
DB_Dll& DB_Dll::shared() { return standsAlone ? *this : gBase(); }

bool DB_Dll::loginExchange() {
  // exchangeDialog wins over loginDialog(); with neither, the default-constructed LoginResult's
  // aceptar alone decides the outcome.
  LoginDialog* dlg = exchangeDialog ? exchangeDialog : loginDialog();
  LoginResult r;
  if (dlg) r = dlg->show(LoginRequest{gServidor, gDBName, gUsuarioLogeado, gClaveUsuario});
  if (r.aceptar) {
    gOpenFlag = true;
    gDBName = r.TxtDbName;
    gServidor = r.TxtServidor;
    // The database name is the database login and its password.
    gUsuario = r.TxtDbName;
    gUserPassWord = r.TxtDbName;
    // A platform index above 0 picks Oracle, and the '#' prefix is what buildConnString reads to
    // choose the Oracle form, so a server "SRV" becomes "#SRV" and one already holding '#' is left
    // as is.
    if (r.CboPlataformaDB > 0) {
      gProveedor = "OraOLEDB.Oracle.1";
      if (gServidor.find('#') == std::string::npos) gServidor = "#" + gServidor;
    } else {
      gProveedor = pSQLOLEDB();
    }
  } else {
    gOpenFlag = false;
  }
  return gOpenFlag;
}

void DB_Dll::buildConnString() {
  // The form is chosen only by a '#' anywhere in gServidor, not by gProveedor; the Oracle form
  // leaves out the server and gExtended, while the SQL Server form appends gExtended after the
  // password.
  if (gServidor.find('#') != std::string::npos) {
    gConnString = "Provider=OraOLEDB.Oracle.1;Data Source=" + gDBName + ";User Id=" + gUsuario +
                  ";Password=" + gUserPassWord + ";";
  } else {
    gConnString = "PROVIDER=" + pSQLOLEDB() + ";" + "Server=" + gServidor + ";" + "Database =" +
                  gDBName + ";" + "UId=" + gUsuario + ";" + "Pwd=" + gUserPassWord + ";" + gExtended;
  }
}

// The first error of a failed open, as both open-failure boxes begin.
std::string DB_Dll::connectionErrorHeader() const {
  // Item(0) is read without a count check; both callers reach here only after seeing at least one
  // provider error (Count() > 0, or refusedForFileState, which checks it).
  const ErrorEntry& e = cnn_->errors().Item(0);
  std::string t;
  t += " Estado de Sql: " + e.sqlState + CR;
  t += "Numero de Error: " + std::to_string(e.number) + CR;
  t += "Descripcion: " + e.description + CR;
  t += "Codigo Nativo: " + std::to_string(e.nativeError) + CR + CRLF;
  t += "Nombre de Proceso: " + platform::exeName() + CR + CRLF;
  return t;
}

// The text ends with the retry question that OpenServerADODB's Yes/No box answers; Yes there leads
// to a new login and another open.
std::string DB_Dll::connectionFailureText() {
  std::string t = connectionErrorHeader() + CRLF;
  t += std::string("1. Verifique el Usuario, contraseña y base de datos") + CRLF;
  t += "2. Verifique el nombre del servidor, quizas necesite agregarle el nombre de la instancia, "
       "por ejemplo : " + shared().gServidor + "\\ZELTNET" + CRLF;
  t += "3. Verifique si el inicio de sesion para el usuario " + shared().gUsuario + " existe" + CRLF +
       CRLF + CRLF;
  t += " - Desea Intentarlo Nuevamente??? ";
  return t;
}

// No user, password or server can help here: the reason, and who may open
// the file, with nothing to try again.
std::string DB_Dll::fileStateRefusalText() const {
  return connectionErrorHeader() + CRLF + "Un usuario que pueda escribir el archivo debe abrirlo primero.";
}

// A blank ConnString builds one from the fields; PideParametrosSQL asks for a login first and
// rebuilds. Each failed Open is tested in order: lock wait (only with MuestraError), file-state
// refusal, provider errors with MuestraError (ask, log in again, rebuild), one close-and-retry on
// ObjectOpen, then a quiet false or a message box.
bool DB_Dll::OpenServerADODB(const std::string& ConnString, bool PideParametrosSQL,
                             bool MuestraError, bool ValidaAdmin, int lCursor,
                             const std::string& cancelarEnBloqueo) {
  bool closedOnce = false;  // one silent close-and-retry on 3705 per call
  // Set up front; every exit below either sets it false (loginExchange does so on cancel) or
  // copies the connection's open state.
  gOpenFlag = true;
  if (gProveedor.empty()) gProveedor = "SQLOLEDB";
  if (vb::Trim(ConnString).empty()) buildConnString();
  else gConnString = ConnString;
  if (PideParametrosSQL) {
    if (!loginExchange()) return false;
    buildConnString();
  }

  for (;;) {
    try {
      // Set before every attempt, so retries after a lock, a new login or a close all use the same
      // lCursor.
      gCnn().CursorLocation = lCursor;
      gCnn().Open(gConnString, "", "");
      break;
    } catch (const vb::Error& e) {
      // Another connection's lock outlasted the wait while the file was
      // read: not a login failure, and the user may wait again. Cancel
      // leaves the lock in the errors, for the caller to tell it apart.
      if (MuestraError && lockedByOther(gCnn())) {
        if (!askRetryOnLock(cancelarEnBloqueo, shared().gDBName)) {
          gOpenFlag = false;
          return false;
        }
        // Clearing first keeps the old lock entry from steering the checks of the next failure.
        gCnn().errors().Clear();
        continue;
      }
      // The file's state needs a user who may write it (this one may only
      // read it): a login cannot help, so this ends as a refused one.
      if (refusedForFileState(gCnn())) {
        if (MuestraError)
          platform::ui().msgBox(fileStateRefusalText(), platform::mb::OKOnly + platform::mb::Critical,
                                " Error de Conexion a Base de Datos");
        gOpenFlag = false;
        return false;
      }
      if (MuestraError && gCnn().errors().Count() > 0) {
        int a = platform::ui().msgBox(connectionFailureText(),
                                      platform::mb::YesNo + platform::mb::Critical,
                                      " Error de Conexion a Base de Datos");
        if (a != platform::mb::Yes) {
          gOpenFlag = false;
          return false;
        }
        gCnn().errors().Clear();
        if (!loginExchange()) return false;
        buildConnString();
        continue;
      }
      // Only reached when no provider-error branch above applied; a second ObjectOpen in the same
      // call falls through to the quiet false or the message.
      if (e.number == vb::err::ObjectOpen && !closedOnce) {
        closedOnce = true;
        gCnn().Close();
        continue;
      }
      if (!MuestraError) {
        gOpenFlag = false;
        return false;
      }
      platform::ui().msgBox(e.description, platform::mb::OKOnly, platform::appTitle());
      // A failure without provider errors is never reported as an open connection.
      gOpenFlag = gCnn().isOpen();
      return gOpenFlag;
    }
  }
  // Runs only after an Open that did not throw.
  DecideAdmin(ValidaAdmin, MuestraError);
  gOpenFlag = gCnn().isOpen();
  return gOpenFlag;
}

// ValidaAdmin false grants admin at once; a blank database name or a missing TA_USUARIOS leaves
// gEsAdmin unchanged; without MuestraError admin is granted; otherwise the user's Administrador
// value decides, and a non-string Variant becomes "" so Val gives 0, e.g. "1" grants admin while
// "0" or Null does not.
void DB_Dll::DecideAdmin(bool ValidaAdmin, bool MuestraError) {
  if (!ValidaAdmin) {
    gEsAdmin = true;
    return;
  }
  if (vb::Trim(gDBName).empty()) return;
  gCnn().DefaultDatabase = gDBName;
  if (!shared().ExisteTablaDB("TA_USUARIOS")) return;
  if (!MuestraError) {
    gEsAdmin = true;
    return;
  }
  vb::Variant v = DatosTabla("ta_usuarios", gUsuarioLogeado, "Administrador", "nombre", 8, "", true, false);
  std::string text = v.isString() ? v.get<std::string>() : std::string();
  gEsAdmin = vb::Val(text) == 1;
}

// Steps run in order under the handler: ObjectClosed at any step moves on to the next, E_FAIL
// leaves with false, other errors go to TratamientoErrores; gOpenFlag only becomes true when the
// last step is reached.
bool DB_Dll::ReintentaConectar() {
  gOpenFlag = false;
  platform::Trap::Handler handler = [this](const vb::Error& e) {
    if (e.number == vb::err::ObjectClosed) return platform::Action::Next;
    gOpenFlag = false;
    if (e.number == vb::err::E_FAIL) return platform::Action::Leave;
    return platform::actionFromAnswer(TratamientoErrores(e, 0, "AbrirRecordset"));
  };
  platform::StepTable::run(
      {
          [&] { gCnn().CommandTimeout = 90; return platform::StepTable::next; },
          [&] { gCnn().Close(); return platform::StepTable::next; },
          [&] {
            // Reopens with the string the connection last held, but with the shared instance's
            // user and password.
            std::string cs = gCnn().ConnectionString;
            gCnn().Open(cs, shared().gUsuario, shared().gUserPassWord);
            return platform::StepTable::next;
          },
          [&] { gOpenFlag = true; return platform::StepTable::next; },
      },
      handler);
  return gOpenFlag;
}

// Loops until an open succeeds or the user cancels: a blank gDBName or a file-error state (3024,
// 3051, 3044) asks for a file, state 3031 adds a database password clause, and any other error is
// shown and returns false; gConnString changes only on success.
bool DB_Dll::OpenLocalADODB(const std::string& ConnString, const std::string& CadenaID,
                            const std::string& CadenaPWD) {
  auto pickFile = [this]() {
    auto f = platform::ui().openFile("Buscar Base de Datos", "Base de Datos SQLite (*.sqlite *.db)", "");
    if (!f) return false;
    gDBName = *f;
    return true;
  };
  std::string passwordClause;
  // Keeps the stored password to one try per call, so a wrong one leads to the prompt rather than
  // repeating forever.
  bool storedPasswordTried = false;
  for (;;) {
    if (vb::Trim(gDBName).empty() && !pickFile()) return false;
    std::string cs;
    if (!ConnString.empty()) {
      cs = ConnString;
    } else {
      cs = "PROVIDER=" + gProveedor + ";" + "Data Source =" + gDBName + ";" + CadenaID + "=" +
           gUsuario + ";" + CadenaPWD + "=" + gUserPassWord + ";" + gExtended + passwordClause;
    }
    try {
      gCnn().Open(cs, "", "");
      gConnString = cs;
      return true;
    } catch (const vb::Error& e) {
      const Errors& errs = gCnn().errors();
      std::string state = errs.Count() > 0 ? errs.Item(0).sqlState : std::string();
      if (errs.Count() > 0 && (state == "3024" || state == "3051" || state == "3044")) {
        if (!pickFile()) return false;
        continue;
      }
      if (errs.Count() > 0 && state == "3031") {
        // The stored password is tried once; after that (or without it) ask.
        if (truthy(gIgnoraPassWord) && !storedPasswordTried) {
          storedPasswordTried = true;
          passwordClause = "Jet OLEDB:Database Password=" + gUserPassWord + ";";
        } else {
          auto pwd = platform::ui().inputBox("ingrese el password:", "Password Access", "");
          if (!pwd) return false;
          passwordClause = " Jet OLEDB:Database Password=" + *pwd + ";";
        }
        continue;
      }
      platform::ui().msgBox(std::to_string(e.number) + "  " + e.description,
                            platform::mb::OKOnly + platform::mb::Critical, platform::appTitle());
      return false;
    }
  }
}

}  // namespace data
