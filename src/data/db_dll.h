#pragma once
// DB_Dll: the one data-access class. An instance owns one connection (gCnn)
// and the credentials it was opened with; every query, statement, lookup,
// schema check and SQL rewriting of the program goes through it. The shared
// instances are gBase() and gBaseEstadisticas() (statistics database).
//
// Arguments the old interface passed by reference stay references here: the
// security-view substitution is written back into the caller's text.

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

  std::string ArchivoErrores() const;
  void setArchivoErrores(const std::string& path);

  // ---- connection
  // Opens the SQL Server / Oracle connection, optionally through the login dialog.
  bool OpenServerADODB(const std::string& ConnString = {}, bool PideParametrosSQL = false,
                       bool MuestraError = true, bool ValidaAdmin = true);
  bool ReintentaConectar();
  bool OpenLocalADODB(const std::string& ConnString = {});
  // Decides gEsAdmin for the user now logged in (called again after each login).
  void DecideAdmin(bool ValidaAdmin = true);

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

  // ---- schema
  bool ExisteTablaDB(const std::string& Tabla);
  bool ExisteCampoDB(const std::string& Tabla, const std::string& Campo);

  // ---- rewriting
  std::string SS_TSinonimos(const std::string& sql);
  std::string ORACLE_Dicc(const std::string& sql);

 private:
  std::unique_ptr<Connection> cnn_;
};

// The shared instances, created on first use and released by the shutdown routine.
DB_Dll& gBase();
DB_Dll& gBaseEstadisticas();
void releaseGlobals();

}  // namespace data
