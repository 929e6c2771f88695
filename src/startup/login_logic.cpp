#include "startup/login_logic.h"

#include "data/db_dll.h"
#include "data/session.h"
#include "platform/folders.h"
#include "platform/process_launcher.h"
#include "platform/trap.h"
#include "platform/ui.h"
#include "startup/bases_file.h"
#include "startup/error_report.h"
#include "startup/globals.h"

namespace startup {

namespace {

// The runtime's Str(): a leading blank for a number that is not negative.
std::string strNumero(int32_t n) { return (n >= 0 ? " " : "") + std::to_string(n); }

bool registrationGoesOn(int32_t n) {
  return n == 3704 || n == -2147023840 || n == 1056 || n == 440 || n == 20480;
}

// The registration's login shows the login dialog again after "Sí" to a
// failed open: the window that registers steps aside while it is shown.
class SteppingAside : public data::LoginDialog {
 public:
  explicit SteppingAside(AccesoLogic& window) : window_(window) {}
  data::LoginResult show(const data::LoginRequest& req) override {
    data::LoginDialog* dlg = data::loginDialog();
    if (!dlg) return {};
    struct Back {
      AccesoLogic& w;
      ~Back() {
        if (w.onAside) w.onAside(false);
      }
    };
    if (window_.onAside) window_.onAside(true);
    Back back{window_};
    return dlg->show(req);
  }

 private:
  AccesoLogic& window_;
};

}  // namespace

std::string AccesoLogic::hintOf(Box b) {
  switch (b) {
    case TxtUserId: return "Ingrese el usuario";
    case TxtDbName: return "ingrese el nombre de la base de datos";
    case TxtServidor: return "ingrese el nombre del servidor e instancia";
    default: return "";
  }
}

void AccesoLogic::MensajeInicial(Box b) {
  BoxState& s = boxes_[b];
  const std::string hint = hintOf(b);
  if (!(vb::Trim(s.text).empty() || s.text == hint)) return;
  s.text = hint;
  s.hintColour = true;
  s.selStart = 0;
  s.selLength = int(vb::Len(vb::Trim(s.text)));
  if (onBoxChanged) onBoxChanged(b);
}

void AccesoLogic::setText(Box b, const std::string& t) {
  BoxState& s = boxes_[b];
  s.text = t;
  s.selStart = s.selLength = 0;
  if (onBoxChanged) onBoxChanged(b);
  if (b == TxtDbName || b == TxtServidor || b == TxtUserPassword) MensajeInicial(b);
}

void AccesoLogic::focusIn(Box b) {
  if (b == TxtUserId) MensajeInicial(b);
}

void AccesoLogic::keyReturn(Box b) {
  Focus next;
  switch (b) {
    case TxtUserId: next = Focus::TxtUserPassword; break;
    case TxtUserPassword: next = Focus::TxtDbName; break;
    case TxtDbName: next = Focus::TxtServidor; break;
    case TxtServidor: next = Focus::bcAceptar; break;  // moves there; never presses it
    default: return;
  }
  focus = next;
  if (onFocus) onFocus(next);
}

void AccesoLogic::Form_Load() {
  llenarlist();
  MensajeInicial(TxtUserId);
  MensajeInicial(TxtUserPassword);
  MensajeInicial(TxtDbName);
  MensajeInicial(TxtServidor);
}

void AccesoLogic::llenarlist() {
  platform::Trap t([](const vb::Error& e) {
    return platform::actionFromAnswer(MuestraError(e, std::nullopt, "FormLoad"));
  });
  std::vector<BasesRecord> recs;
  std::string path;
  if (!t([&] { path = basesPath(); })) return;
  if (!t([&] { recs = leerBases(path); })) return;
  lista = clavesListables(recs);
  listIndex = -1;
  if (onListChanged) onListChanged();
  if (!lista.empty()) selectEntry(0);
}

void AccesoLogic::DatosBase(const std::string& Nombre) {
  try {
    auto r = buscarBase(leerBases(basesPath()), Nombre);
    if (!r) return;
    recServidor = r->servidor;
    recDbName = r->dbName;
    recUsuario = r->usuario;
    // A stored form we cannot read is an empty password, not a dialog.
    recPassword = Desencriptar(r->password);
  } catch (const vb::Error& e) {
    MuestraError(e, std::nullopt, "DatosBase");
  }
}

void AccesoLogic::AsignarDatosBase() {
  if (listIndex < 0 || listIndex >= int(lista.size())) return;
  DatosBase(vb::Trim(lista[size_t(listIndex)]));
  if (auto p = recServidor.find(':'); p != std::string::npos) {
    recPuerto = recServidor.substr(p + 1);
    recServidor = vb::UCase(vb::Trim(recServidor.substr(0, p)));
  }
  setText(TxtServidor, recServidor);
  setText(TxtUserId, "");
  setText(TxtUserPassword, "");
  setText(TxtDbName, recDbName);
  setText(TxtPuerto, recPuerto);
}

void AccesoLogic::selectEntry(int index) {
  if (index < 0 || index >= int(lista.size())) return;
  listIndex = index;
  if (onListChanged) onListChanged();
  AsignarDatosBase();
}

void AccesoLogic::doubleClickEntry(int index) {
  selectEntry(index);
  bcAceptar_Click();
}

void AccesoLogic::bcAceptar_Click() {
  data::gUsuarioLogeado = text(TxtUserId);
  data::gClaveUsuario = text(TxtUserPassword);
  Aceptar = true;
  RegistrarBases();
  // The window stays when the typed connection's file stopped its
  // registration: the caller could not open it either, and the user may
  // choose another connection or cancel.
  if (stoppedAtFile_) {
    Aceptar = false;
    return;
  }
  hidden = true;
  if (onHide) onHide();
}

void AccesoLogic::bcCancelar_Click() {
  Aceptar = false;
  hidden = true;
  if (onHide) onHide();
}

void AccesoLogic::Label8_Click() {
  if (abrirDocumento) abrirDocumento(kWebAddress);
}

void AccesoLogic::CmdLineaComando_Click() {
  if (crearAccesoDirecto) crearAccesoDirecto();
}

void AccesoLogic::RegistrarBases() {
  stoppedAtFile_ = false;
  if (!platform::findFile(platform::dataFolder(), "BASES.TXT")) registrar();
}

void AccesoLogic::CmdRegistrar_Click() { registrar(); }

bool AccesoLogic::ExisteBaseDeDatos(const std::string& Servidor, const std::string& Dbname,
                                    const std::string& Usuario, const std::string& Password,
                                    const std::string& Proveedor) {
  // A connection of its own: the shared one stays as it is.
  try {
    data::Connection cn;
    cn.Open("PROVIDER=" + Proveedor + ";" + "Server=" + Servidor + ";" + "Database =" + Dbname + ";" +
            "UId=" + Usuario + ";" + "Pwd=" + Password + ";");
    cn.Close();
    return true;
  } catch (const vb::Error&) {
    return false;
  }
}

bool AccesoLogic::EjecutarCmdRegDB(const std::string& Archivo, std::string* ErrDevuelto) {
  if (platform::launcher().runAndWait(Archivo)) return true;
  if (ErrDevuelto) *ErrDevuelto = "Error al ejecutar el comando";
  return false;
}

void AccesoLogic::registrar() {
  enum Step { Clave, Duplicado, Puerto, Normaliza, Prueba, Alternativa, Herramienta, Lista, Fin };
  std::string clave, dbHerramienta;
  std::string srvAbierto;  // the server the registration's own login opened
  stoppedAtFile_ = false;
  int step = Clave;
  while (step != Fin) {
    int next = step + 1;
    try {
      switch (step) {
        case Clave:
          clave = claveConexion(text(TxtDbName), text(TxtServidor));
          break;
        case Duplicado:
          recServidor.clear();
          DatosBase(clave);
          if (!vb::Trim(recServidor).empty()) {
            platform::ui().msgBox("La conexion que intenta registrar ya existe ", platform::mb::Information,
                                  "Atencion");
            return;
          }
          break;
        case Puerto: {
          vb::Currency port = gUtilidades().TextoAMoneda(text(TxtPuerto));
          recPuerto = port == vb::Currency() ? "1433" : port.plain();
          break;
        }
        case Normaliza:
          setText(TxtServidor, vb::Trim(text(TxtServidor)));
          setText(TxtUserId, vb::Trim(text(TxtUserId)));
          setText(TxtUserPassword, vb::Trim(text(TxtUserPassword)));
          setText(TxtDbName, vb::Trim(text(TxtDbName)));
          // The file has no quoting: such a name would shift every later record.
          for (Box b : {TxtDbName, TxtServidor}) validarCampoBases(text(b));
          break;
        case Prueba: {
          const std::string d = vb::UCase(text(TxtDbName));
          if (ExisteBaseDeDatos(text(TxtServidor), d, d, d, "SQLOLEDB")) {
            AgregarConexionBasesTxt(basesPath(), clave, text(TxtDbName), text(TxtDbName), text(TxtDbName),
                                    text(TxtServidor), false);
            dbHerramienta = data::gBase().gDBName;
            next = Herramienta;
          }
          break;
        }
        case Alternativa: {
          // The typed user may log in where the database name cannot. A
          // data-access object of its own leaves the shared connection as it
          // is (open after a refused user check, not yet open at a start
          // through this dialog); its login checks what it opened.
          data::DB_Dll prueba;
          prueba.standsAlone = true;
          prueba.gServidor = text(TxtServidor);
          prueba.gUsuario = text(TxtUserId);
          prueba.gUserPassWord = text(TxtUserPassword);
          prueba.gDBName = text(TxtDbName);
          SteppingAside aside(*this);
          prueba.exchangeDialog = &aside;
          prueba.OpenServerADODB("", false, true, true, 3, "volver a la ventana de acceso sin registrar la conexion");
          if (!prueba.gOpenFlag) {
            // The file itself stopped the login: the user would not wait
            // for another's lock any longer, or was told that only a user who
            // may write the file can mend its state. User and password were
            // not the matter, and no connection to it could open now.
            if (data::lockedByOther(prueba.gCnn()) || data::refusedForFileState(prueba.gCnn())) {
              stoppedAtFile_ = true;
              return;
            }
            platform::ui().msgBox("NO SE PUDO CONECTAR AL SERVIDOR " + prueba.gServidor +
                                      " VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO",
                                  platform::mb::Information, "AVISO AL OPERADOR");
            return;
          }
          platform::Trap ignored(platform::ignoreAll);
          ignored([&] {
            prueba.gCnn().Close();
          });
          // The record names what the login opened: after "Sí", the name
          // given in the login dialog then, which may be registered already.
          const std::string abierta = claveConexion(prueba.gDBName, prueba.gServidor);
          if (!buscarBase(leerBases(basesPath()), abierta))
            AgregarConexionBasesTxt(basesPath(), abierta, prueba.gDBName, prueba.gDBName, prueba.gDBName,
                                    prueba.gServidor, false);
          dbHerramienta = prueba.gDBName;
          srvAbierto = prueba.gServidor;
          break;
        }
        case Herramienta:
          if (auto tool = platform::findFile(platform::appFolder(), "ODBC.exe")) {
            const std::string srv = srvAbierto.empty() ? text(TxtServidor) : srvAbierto;
            int64_t pid = 0;
            platform::launcher().startDetached(*tool, "Server=" + srv + ";DB=" + dbHerramienta + ";", &pid);
          }
          break;
        case Lista:
          llenarlist();
          break;
      }
    } catch (const vb::Error& e) {
      if (!registrationGoesOn(e.number)) {
        platform::ui().msgBox("SQL Server start failed.  \rSQL-DMO error:  " + strNumero(e.number) + " " +
                                  e.description,
                              platform::mb::OKOnly, platform::appTitle());
        next = step < Herramienta ? int(Herramienta) : step + 1;
      }
    }
    step = next;
  }
}

}  // namespace startup
