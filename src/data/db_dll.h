#pragma once
// DB_Dll: the one data-access class. An instance owns one connection (gCnn)
// and the credentials it was opened with; every query, statement, lookup,
// schema check and SQL rewriting of the program goes through it. The shared
// instances are gBase() and gBaseEstadisticas() (statistics database).
//
// Some statements are taken by reference: the security-view substitution is
// written back into the caller's text.

#include <memory>
#include <optional>
#include <string>

#include "data/connection.h"
#include "platform/vb.h"

namespace data {

// The login-dialog exchange OpenServerADODB needs; the start-up layer
// installs the real dialog, tests a scripted one.
struct LoginRequest {
  std::string servidor, dbName, usuario, password;  // box contents going in
};
struct LoginResult {
  bool aceptar = false;            // the user confirmed
  std::string TxtServidor, TxtDbName, TxtUserId, TxtUserPassword;
  int CboPlataformaDB = 0;         // 0 "SQL Server", 1 "ORACLE"
};
class LoginDialog {
 public:
  virtual ~LoginDialog() = default;
  virtual LoginResult show(const LoginRequest& req) = 0;
};
void setLoginDialog(LoginDialog* d);
LoginDialog* loginDialog();

class DB_Dll {
 public:
  DB_Dll();
  ~DB_Dll();

  // ---- public variables (interface order)
  bool gOpenFlag = false;
  vb::Variant gIgnoraPassWord;
  Connection& gCnn();                  // created on first use
  Recordset glrcs;                     // spare slot; nothing uses it
  vb::Variant gCursorLocation;         // kept for callers; not used
  std::string gProveedor;
  std::string gDsn;
  std::string gServidor;
  std::string gDBName;
  std::string gUsuario;
  bool gEsAdmin = false;
  std::string gUserPassWord;
  std::string gConnString;
  std::string gExtended;
  std::string gLogErr;                 // behind ArchivoErrores
  bool ParametrosSQL = false;
  int gKVTimeOut = 0;

  // Set on an instance that opens a connection of its own beside the shared
  // one (the login dialog's registration): its open checks the users table
  // for the administrator on its own connection, its lookups and queries
  // recover and ask on that connection, and its questions name its own
  // server, user and database.
  bool standsAlone = false;
  // The dialog of this instance's login exchange; the installed one when null.
  LoginDialog* exchangeDialog = nullptr;

  std::string ArchivoErrores() const;
  void setArchivoErrores(const std::string& path);

  // ---- connection
  // Opens the SQL Server / Oracle connection, optionally through the login dialog.
  // Returns gOpenFlag, which is True only when gCnn is really open.
  // `cancelarEnBloqueo` says what Cancel at the lock question leads to at
  // the caller (after "Cancelar para "); the start-up cannot go on without
  // its connection.
  bool OpenServerADODB(const std::string& ConnString = {}, bool PideParametrosSQL = false, bool MuestraError = true,
                       bool ValidaAdmin = true, int lCursor = 3,
                       const std::string& cancelarEnBloqueo = "salir del programa");
  bool ReintentaConectar();
  // Opens a local database file (Jet provider string; SQLite underneath). A
  // blank gDBName asks for the file. Returns whether gCnn was opened;
  // gOpenFlag is left alone.
  bool OpenLocalADODB(const std::string& ConnString = {}, const std::string& CadenaID = "User Id",
                      const std::string& CadenaPWD = "Password");
  // Decides gEsAdmin for the user now logged in (gUsuarioLogeado); called at
  // open and again after each successful login.
  void DecideAdmin(bool ValidaAdmin = true, bool MuestraError = true);

  static std::string pJETOLEDB40() { return "Microsoft.Jet.OLEDB.4.0"; }
  static std::string pJETOLEDB35() { return "Microsoft.Jet.OLEDB.3.51"; }
  static std::string pSQLOLEDB() { return "SQLOLEDB"; }

  // Lost-connection recovery shared by the queries and the lookups. Estandar:
  // a failed first reconnect is followed by attempts until one succeeds
  // (retry, not counted) or the counter reaches 3 (then the dialog).
  // Existencia: one more attempt, counted on success, else the dialog at once.
  // "No" in the dialog ends the program.
  enum class Variante { Estandar, Existencia };
  enum class Recuperacion { Reintentar, Abandonar };
  Recuperacion RecuperarConexion(int& contador, Variante v = Variante::Estandar);

  // ---- queries and statements
  void AbrirRecordset(std::string& SentenciaSQL, Recordset& LRCS, Connection* Conexionactiva = nullptr,
                      int CursorType = 0, int LockType = 1, int Options = -1, bool ConvOracle = true);
  bool EjecutaConsultaSQL(std::string& SentenciaSQL, long& RecordsAffected, Recordset* LRCS = nullptr);
  bool EjecutaConsultaRSQL(std::string& SentenciaSQL, long& RecordsAffected, Recordset* LRCS = nullptr);
  void CierraRecordset(Recordset& LrcsTemp);
  void QConsulta() {}
  void QGridConsulta() {}

  // ---- data error report (returns the answer code)
  int TratamientoErrores(const vb::Error& e, int Botones = 0, const std::string& Rutina = {});

  // ---- lookups by key
  bool ExisteEnTabla(const std::string& Tabla, const std::string& ValorBuscado,
                     const std::string& Campo = "Codigo", Recordset* LRCS = nullptr,
                     vb::Variant Tipodato = 8, const std::string& Condicion = {}, bool SoloLectura = true);
  bool ExisteEnTablaST(const std::string& Tabla, const std::string& ValorBuscado,
                       const std::string& Campo = "Codigo", Recordset* LRCS = nullptr,
                       vb::Variant Tipodato = 8, const std::string& Condicion = {}, bool SoloLectura = false);
  // Text of one field of the first matching row; "" when none; Empty when not open.
  vb::Variant DatosTabla(const std::string& Tabla, const std::string& ValorBuscado,
                         const std::string& CampoDevuelto, const std::string& Campo = "Codigo",
                         vb::Variant Tipodato = 8, const std::string& Condicion = {},
                         bool UsaTrim = true, bool IgnoraError = false);

  // ---- aggregates (untrapped; Empty when the query gives no row)
  // Tipo 7 gives the text of the maximum; anything else a number. A passed
  // Condicion (even empty) adds " WHERE "; on V_MA_ARTICULOS a maximum
  // starting with "0" adds a filter (written back) and runs once more.
  vb::Variant BuscaMaximo(const std::string& QueTabla, const std::string& QueCampo,
                          const vb::Variant& Tipo, std::optional<std::string>& Condicion);
  vb::Variant BuscaMaximo(const std::string& QueTabla, const std::string& QueCampo,
                          const vb::Variant& Tipo = vb::Empty{});
  vb::Variant BuscaMinimo(const std::string& QueTabla, const std::string& QueCampo,
                          const vb::Variant& Tipo = vb::Empty{},
                          const std::optional<std::string>& Condicion = std::nullopt);
  vb::Variant BuscaUltimoCodigo(const std::string& QueTabla, const std::string& QueCampo,
                                const vb::Variant& Tipo = 8, const std::string& Condicion = {});

  // ---- schema
  bool ExisteTablaDB(const std::string& Tabla);
  bool ExisteCampoDB(const std::string& Tabla, const std::string& Campo);
  void AddField(const std::string& Tabla, const std::string& Campo, const std::string& Tipo,
                bool PermiteNulos, const std::optional<vb::Variant>& ValorDefault = std::nullopt);
  bool VerCampoDB(const std::string& Tabla, const std::string& Campo, bool Agregar = true,
                  const std::string& Tipo = {}, bool PermiteNulos = false,
                  const std::optional<vb::Variant>& ValorDefault = std::nullopt);

  // ---- SQL values and object names (see sql_values.h)
  static bool adodate(int Qtype);
  static bool ADOText(int Qtype);
  static bool ADONumeric(int Qtype);
  static bool ADOCurrency(int Qtype);
  static bool ADOBoolean(int Qtype);
  static std::string ADOComilla(int Qtype);
  static std::string SQLValue(const vb::Variant& Valor, const std::string& Tipo);
  static std::string SQLValue2(const vb::Variant& Valor, const std::string& Tipo);
  static std::string stSTF(std::string& rsName, bool rnPart);
  static std::string AddBrackets(const std::string& rObjName);
  static std::string StripConnect(const std::string& rsTblName);
  static std::string StripBrackets(const std::string& rsObjName);
  static std::string StripOwner(std::string& rsTblName);
  static std::string StripFileName(const std::string& rsFileName);

  // ---- rewriting
  std::string SS_TSinonimos(const std::string& sql);
  std::string ORACLE_Dicc(const std::string& sql);

 private:
  DB_Dll& shared();
  bool loginExchange();
  void buildConnString();
  std::string connectionErrorHeader() const;
  std::string connectionFailureText();
  std::string fileStateRefusalText() const;
  vb::Variant aggregate(const std::string& sql, const char* field, bool asText);
  std::unique_ptr<Connection> cnn_;
};

// The shared instances, created on first use and released by the shutdown routine.
DB_Dll& gBase();
DB_Dll& gBaseEstadisticas();
DB_Dll& gBaseR();          // read only by EjecutaConsultaRSQL; nothing opens it
void releaseGlobals();
// Closes the shared instances' open connections before the program ends at
// once (a login given up): the last connection to close a file in the
// write-ahead log writes the log back and removes its -wal and -shm.
void closeSharedConnections();

// The connection's first error is another connection's lock that outlasted
// the wait (lock timeout, native 1222).
bool lockedByOther(const Connection& cn);

// The connection's first error is the back end's refusal of a user who may
// only read the file while the file's state needs a writer first (a hot
// rollback journal, a write-ahead log lying alone; native 926).
bool refusedForFileState(const Connection& cn);

// Another connection's lock outlasted the wait: asks the user whether to
// wait again (Retry) or give up (Cancel); true for Retry. `cancelar` says
// what Cancel does where the question is asked, after "Cancelar para ".
// The question names the shared connection's database, or `baseDeDatos`.
inline constexpr const char* kDejarConsulta = "dejar la consulta";  // a query's or a statement's
bool askRetryOnLock(const std::string& cancelar = kDejarConsulta);
bool askRetryOnLock(const std::string& cancelar, const std::string& baseDeDatos);

}  // namespace data
