#include "startup/startup.h"

#include "data/connection_string.h"
#include "data/db_dll.h"
#include "data/session.h"
#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/terminator.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "startup/access_log.h"
#include "startup/audit.h"
#include "startup/config.h"
#include "startup/globals.h"
#include "startup/lookup_state.h"
#include "startup/param_string.h"
#include "startup/params.h"
#include "startup/masks_file.h"
#include "startup/user_validation.h"

#include <QCoreApplication>
#include <QStringList>
#include <string>
#include <vector>

namespace startup {

namespace {

constexpr const char* kEstadisticas = "EP_VAJWZWOXVREC";

std::string cadenaOracle(const std::string& db, const std::string& usuario, const std::string& clave) {
  return "Provider=OraOLEDB.Oracle.1;Data Source=" + db + ";User Id=" + usuario +
         ";Password=" + clave + ";";
}

template <class F>
void call(const F& f, auto&&... args) {
  if (f) f(std::forward<decltype(args)>(args)...);
}

// The access-log and audit rows of the shared services.
void wireSharedServices(StartupServices& s) {
  s.controlAcceso = [](const std::string& proceso) { ControlAcceso(proceso); };
  s.registraIntentoFallido = [] {
    std::string complemento = "0";
    RegistraAccionCpte("", "", complemento, true, false, false, "Intento de inicio de sesion fallido", "",
                       false);
  };
}

}  // namespace

void AbrirBaseEstadisticas() {
  data::DB_Dll& base = data::gBase();
  data::DB_Dll& est = data::gBaseEstadisticas();
  // Every step is passed over when it fails; a failing test counts as true.
  platform::Trap t(platform::ignoreAll);
  t([&] { data::gTimeOut = 90; });
  if (t.test([&] { return est.gOpenFlag; }).value_or(true)) t([&] { est.gCnn().Close(); });
  t([&] {
    est.gProveedor = "SQLOLEDB";
    est.gServidor = base.gServidor;
    est.gDBName = est.gUsuario = est.gUserPassWord = kEstadisticas;
  });
  t([&] { est.OpenServerADODB("", false, false, true, 3); });
  if (t.test([&] { return est.gOpenFlag; }).value_or(true))
    t([&] { est.gCnn().DefaultDatabase = kEstadisticas; });
  // Without the statistics database there is nothing to read or write: a
  // query there would meet the lost-connection dialog and could end the program.
  if (!est.gOpenFlag) return;
  t([&] { data::gTimeOut = vb::CInt(vb::Val(CfgKV("TimeOut"))); });
  // A missing or zero time-out is written as 0 at every such start.
  if (t.test([&] { return data::gTimeOut == 0; }).value_or(true))
    t([&] { GrabaCfgKV("TimeOut", vb::Variant(0), "", false, "BaseDeDatos", true); });
  if (t.test([&] { return data::gTimeOut == 0; }).value_or(true)) t([&] { data::gTimeOut = 90; });
}

namespace {

// Ends the start-up with one message the user can act on.
[[noreturn]] void endWithMessage(const std::string& message) {
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] {
    platform::ui().msgBox(message, platform::mb::OKOnly + platform::mb::Critical, platform::appTitle());
  });
  platform::Terminator::endNow(platform::EndReason::StartupError, message);
}

// A local database file without the suite's tables (an empty file, another
// program's database) would fail at every query, one dialog each. The
// message for the user, "" when the tables are there.
std::string missingSuiteTables(data::DB_Dll& base) {
  std::string file;
  try {
    data::BackendTarget target = data::backendTargetFor(base.gCnn().ConnectionString);
    if (target.kind != data::BackendTarget::Kind::SQLite) return {};
    file = target.path;
  } catch (const std::exception&) {
    return {};
  }
  for (const char* tabla : {"TA_USUARIOS", "MA_CUENTAS"})
    if (!base.ExisteTablaDB(tabla))
      return "La base de datos " + file + " no tiene las tablas del sistema (falta " + tabla +
             "). Verifique que sea la base de datos correcta.";
  return {};
}

// The window's own set-up before any connection (progress window, folders,
// colours, INI section, toolbars). Returns the application folder and the
// parameter string: the caller's, the command line's, or the INI file's.
struct Preparacion {
  std::string carpeta, parametros;
};
Preparacion prepararVentana(bool pUsarIni, const std::string& pParametros, const StartupServices& s,
                            platform::Trap& t, const std::function<void()>& cerrarProgreso) {
  const data::DB_Dll& base = data::gBase();
  Preparacion r;
  // Progress window.
  t([&] {
    call(s.mostrarProgreso, "Conectando Base de Datos");
    call(s.actualizarProgreso, "Iniciando Aplicacion", platform::exeName(), "Espere por favor");
  });
  // Application folder.
  t([&] { r.carpeta = platform::normalizeFolder(platform::appFolder()); });
  // Logs, settings and the local databases live in the data folder: without
  // it nothing works, and the user must be told where it is.
  if (!base.gOpenFlag && !platform::folderWritable(platform::dataFolder())) {
    cerrarProgreso();
    // Named as the user would type it: without the separator the folder's
    // name ends in, which the sentence's stop would follow.
    std::string carpeta = platform::dataFolder();
    while (carpeta.size() > 1 && carpeta.back() == '/') carpeta.pop_back();
    endWithMessage("No se puede escribir en la carpeta de datos " + carpeta +
                   ". Verifique que exista y que el usuario tenga permiso de escritura en ella.");
  }
  // Colours, until the business parameters replace them.
  t([&] {
    gParametros.CLetra = 0;
    gParametros.CFondo = kColorBlanco;
  });
  // Parameter string.
  t([&] {
    r.parametros = !pParametros.empty() ? pParametros : (s.lineaComando ? s.lineaComando() : "");
    if (vb::Trim(r.parametros).empty() && pUsarIni && s.leerIni) {
      IniAccess ini;
      ini.leerIni = [&](const std::string& sec, const std::string& key, const std::string& def) {
        return s.leerIni("QX000MN.INI", sec, key, def);
      };
      ini.encriptar = Encriptar;
      ini.desencriptar = Desencriptar;
      r.parametros = ParametrosDesdeIni(platform::machineName(), platform::osUserName(), ini);
    }
  });
  // INI section of this machine and user.
  t([&] {
    gSeccionINI = vb::UCase(platform::machineName()) + "|" + vb::UCase(platform::osUserName());
    if (vb::Len(vb::Trim(gSeccionINI)) > 50) gSeccionINI = vb::Left(gSeccionINI, 50);
  });
  // Flat toolbars.
  t([&] {
    std::string v = s.leerIni ? s.leerIni("QX000MN.INI", gSeccionINI, "FlatToolbars", "1") : "1";
    gFlatToolbars = vb::Val(v);
  });
  return r;
}

// Where the start-up connects: first the parameter string's server and
// database, then the ones a login names instead.
struct Destino {
  std::string servidor, dbName, usuario;
  bool cadenaOracleNuestra = false;  // the connection string was built here for Oracle
};

// The parameter string read into the globals and the destination; a
// server written with a leading "#" is Oracle, reached through a connection
// string built here unless the caller gave one.
Destino leerDestino(const std::string& parametros, std::string& pCadenaConexion, platform::Trap& t,
                    const std::function<void()>& cerrarProgreso) {
  ParametrosConexion p;
  p.parametroAdicional = gParametroAdicional;
  p.usuarioLogeado = data::gUsuarioLogeado;
  p.caja = gCaja;
  ParseParametros(parametros, p, [&](const vb::Error& e) {
    cerrarProgreso();
    if (e.number == vb::err::InvalidProcCall) return platform::Action::Next;
    platform::Terminator::endNow(platform::EndReason::StartupError, e.description);
  });
  gParametroAdicional = p.parametroAdicional;
  data::gUsuarioLogeado = p.usuarioLogeado;
  if (p.clave) {
    data::gClaveUsuario = *p.clave;
    gClaveMarcadorDelParse = p.claveEsMarcador;
  }
  gCaja = p.caja;
  Destino d{p.servidor, p.dbName, p.usuario};
  t([&] {
    if (!vb::Trim(d.servidor).empty() && d.servidor.front() == '#') {
      d.servidor.erase(0, 1);
      if (pCadenaConexion.empty()) {
        pCadenaConexion = cadenaOracle(d.dbName, d.usuario, p.claveTexto);
        d.cadenaOracleNuestra = true;
      }
    }
  });
  return d;
}

// Opens the shared connection on the destination (the database name
// is login and password), checks it holds the suite's tables, then opens the
// statistics connection and sets time-out and isolation.
void abrirBase(const Destino& d, const std::string& pCadenaConexion, long pCursor, platform::Trap& t,
               const std::function<void()>& cerrarProgreso) {
  data::DB_Dll& base = data::gBase();
  t([&] {
    base.gUsuario = base.gDBName = base.gUserPassWord = d.dbName;
    base.gServidor = ExtraeServidor(d.servidor);
  });
  t([&] {
    const bool pide = vb::Trim(d.servidor).empty() || vb::Trim(d.usuario).empty();
    base.OpenServerADODB(pCadenaConexion, pide, true, true, int(pCursor));
  });
  // The statistics connection may be open from a login before this one.
  if (!base.gOpenFlag) endGivenUp(platform::EndReason::ConnectionNotOpened);
  if (std::string falta = missingSuiteTables(base); !falta.empty()) {
    cerrarProgreso();
    endWithMessage(falta);
  }
  t([&] { AbrirBaseEstadisticas(); });
  t([&] {
    base.gCnn().CommandTimeout = data::gTimeOut;
    base.gCnn().IsolationLevel = data::ado::adXactReadUncommitted;
  });
}

// What every window needs of an open database: application folder, default
// database, the query masks, and the business parameters.
void prepararServicios(const std::string& carpeta, const StartupServices& s, platform::Trap& t) {
  data::DB_Dll& base = data::gBase();
  if (!t.test([&] { return !base.gDBName.empty(); }).value_or(false)) return;
  t([&] { gAplicacion().AsignarCarpeta(carpeta); });
  t([&] { base.gCnn().DefaultDatabase = base.gDBName; });
  t([&] { gConsulta().gConnString = base.gConnString; });
  t([&] { gConsulta().gUsarMascarasConsultas = true; });
  t([&] { gConsulta().gRutaMascaraConsultas = masksPath(); });
  t([&] {
    if (!platform::findFile(platform::dataFolder(), "consultas.kvr"))
      s.grabaConsultasDefault ? s.grabaConsultasDefault() : void();
  });
  t([&] { call(s.cargarParametros, carpeta); });
}

// The marker "% %" from the parameter string takes the stored password.
void claveDelMarcador(platform::Trap& t) {
  t([&] {
    if (!(gClaveMarcadorDelParse && vb::EqualsCI(data::gClaveUsuario, kPasswordMarker))) return;
    data::DB_Dll& base = data::gBase();
    std::string sql = "Select * from ta_usuarios  with(nolock)  where Nombre = '" +
                      platform::sqlQuote(data::gUsuarioLogeado) + "'";
    data::Recordset rs;
    base.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    if (!rs.BOF()) data::gClaveUsuario = Desencriptar(gUtilidades().ValorATexto(rs["Password"]));
    base.CierraRecordset(rs);
  });
}

// The database or server a login named instead: the destination, the
// Oracle connection string built for it (or the one built before dropped),
// and the shared connection closed for the next open.
void cambiarDestino(const LoginOutcome& r, Destino& d, std::string& pCadenaConexion, platform::Trap& t) {
  t([&] {
    d.servidor = r.servidor;
    d.dbName = r.dbName;
    bool oracle = r.plataforma > 0 || (!d.servidor.empty() && d.servidor.front() == '#');
    if (!d.servidor.empty() && d.servidor.front() == '#') d.servidor.erase(0, 1);
    if (oracle) {
      pCadenaConexion = cadenaOracle(d.dbName, data::gUsuarioLogeado, data::gClaveUsuario);
      d.cadenaOracleNuestra = true;
    } else if (d.cadenaOracleNuestra) {
      pCadenaConexion.clear();
      d.cadenaOracleNuestra = false;
    }
    data::DB_Dll& base = data::gBase();
    if (base.gOpenFlag) base.gCnn().Close();
  });
}

// Both connections' embedded files of ours: in the write-ahead log, so that
// no reader holds up this or another copy's writes (the access row below
// first), then rebuilt when in an older order of the collation.
void prepararArchivos() {
  for (data::DB_Dll* db : {&data::gBase(), &data::gBaseEstadisticas()}) {
    if (!db->gOpenFlag) continue;
    db->gCnn().useWriteAheadLog();
    db->gCnn().upgradeFileOrder();
  }
}

}  // namespace

void IniciarAplicacion(bool& pUsarIni, std::string& pParametros, std::string& pCadenaConexion,
                       long pCursor, const StartupServices& s) {
  const std::function<void()> cerrarProgreso = [&] {
    platform::Trap ignored(platform::ignoreAll);
    ignored([&] {
      call(s.cerrarProgreso);
    });
  };
  // One handler for the whole routine: close the progress window; error 5
  // goes on, anything else ends the program without a message.
  platform::Trap t([&](const vb::Error& e) {
    cerrarProgreso();
    if (e.number == vb::err::InvalidProcCall) return platform::Action::Next;
    platform::Terminator::endNow(platform::EndReason::StartupError,
                                 std::to_string(e.number) + " " + e.description);
  });
  data::DB_Dll& base = data::gBase();

  const Preparacion prep = prepararVentana(pUsarIni, pParametros, s, t, cerrarProgreso);
  // A later window finds the connection open.
  const bool conectar = !t.test([&] { return base.gOpenFlag; }).value_or(false);
  Destino destino;
  if (conectar) destino = leerDestino(prep.parametros, pCadenaConexion, t, cerrarProgreso);

  bool primeraVez = true;
  for (;;) {
    if (conectar || !primeraVez) abrirBase(destino, pCadenaConexion, pCursor, t, cerrarProgreso);
    primeraVez = false;
    prepararServicios(prep.carpeta, s, t);
    claveDelMarcador(t);

    // Login.
    bool aceptado = false;
    t([&] { aceptado = ValidaUsuario(data::gUsuarioLogeado, data::gClaveUsuario); });
    if (aceptado) break;
    LoginOutcome r;
    t([&] { r = IntentosLogin(s.registraIntentoFallido); });
    if (!r.reconnect) {
      // The user who finally got in decides the administrator flag.
      t([&] { base.DecideAdmin(true); });
      break;
    }
    cambiarDestino(r, destino, pCadenaConexion, t);
  }
  // The user is known: files of ours go over to the write-ahead log, and
  // those in an older order of the collation may now be rebuilt; one that
  // cannot be is read in its own order.
  {
    platform::Trap ignored(platform::ignoreAll);
    ignored([&] { prepararArchivos(); });
  }

  // Access-log row of this window.
  t([&] { call(s.controlAcceso, std::string()); });
  cerrarProgreso();
}

StartupServices defaultStartupServices() {
  StartupServices s;
  s.mostrarProgreso = [](const std::string& t) { gProgreso().MostrarProgreso(t, 0); };
  s.actualizarProgreso = [](const std::string& a, const std::string& b, const std::string& c) {
    gProgreso().ActualizarProgreso(0, a, b, c);
  };
  s.cerrarProgreso = [] { gProgreso().CerrarProgreso(); };
  s.lineaComando = [] {
    // Launchers may split the parameter string at its blanks; lineaComando
    // rejoins the arguments, each read from the system's encoding once.
    if (!QCoreApplication::instance()) return std::string();
    std::vector<std::string> args;
    for (const QString& a : QCoreApplication::arguments()) args.push_back(a.toStdString());
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return lineaComando(int(argv.size()), argv.data());
  };
  s.leerIni = [](const std::string& f, const std::string& sec, const std::string& key,
                 const std::string& def) { return gIni().LeerIni(f, sec, key, def); };
  s.cargarParametros = [](const std::string& carpeta) { CargarParametros(carpeta); };
  s.grabaConsultasDefault = [] { GrabaConsultasDefault(); };
  wireSharedServices(s);
  return s;
}

void IniciarAplicacion() {
  bool usarIni = false;
  std::string parametros, cadena;
  static const StartupServices services = defaultStartupServices();
  IniciarAplicacion(usarIni, parametros, cadena, 3, services);
}

void FinalizarAplicacion(const std::function<void()>& registraEgreso) {
  platform::Trap t(platform::ignoreAll);
  t([&] {
    if (registraEgreso)
      registraEgreso();
    else
      RegistraEgreso();
  });
  releaseOutsideLibrary();
}

}  // namespace startup
