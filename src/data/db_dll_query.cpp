// Queries, statements and the lost-connection recovery.
#include "data/db_dll.h"
#include "data/db_dll_oracle.h"
#include "data/session.h"
#include "data/sql_tokens.h"
#include "platform/environment.h"
#include "platform/query_failure.h"
#include "platform/terminator.h"
#include "platform/trap.h"
#include "platform/ui.h"

namespace data {

namespace {
// `db` is the shared instance, or one standing alone whose link was lost.
std::string lostConnectionText(const DB_Dll& db) {
  const std::string CRLF = "\r\n";
  return CRLF + CRLF + CRLF + "Se perdio la conexion con la base de datos " + db.gDBName + CRLF +
         " Servidor " + db.gServidor + CRLF + CRLF + "Elija SI para reintentar conectarse" + CRLF +
         "Elija NO para cerrar la aplicacion" + CRLF + CRLF + CRLF;
}

// Yes goes on; any other answer ends the program at once (no shutdown routine).
void askLostConnection(const DB_Dll& db) {
  int a = platform::ui().msgBox(lostConnectionText(db), platform::mb::YesNo + platform::mb::Critical,
                                "AVISO AL OPERADOR");
  if (a != platform::mb::Yes)
    platform::Terminator::endNow(platform::EndReason::ConnectionLost, "lost connection: user chose No");
}

// A transaction verb in the code; a value such as 'Transporte' is none.
bool hasTrans(const std::string& sql) { return findInCode(sql, "TRANS") != std::string::npos; }

}  // namespace

bool lockedByOther(const Connection& cn) {
  const Errors& errs = cn.errors();
  return errs.Count() > 0 && errs.Item(0).nativeError == 1222;
}

bool refusedForFileState(const Connection& cn) {
  const Errors& errs = cn.errors();
  return errs.Count() > 0 && errs.Item(0).nativeError == 926;
}

bool askRetryOnLock(const std::string& cancelar) { return askRetryOnLock(cancelar, gBase().gDBName); }

bool askRetryOnLock(const std::string& cancelar, const std::string& baseDeDatos) {
  const std::string CRLF = "\r\n";
  int a = platform::ui().msgBox("La base de datos " + baseDeDatos +
                                    " esta bloqueada por otro usuario o programa." + CRLF + CRLF +
                                    "Elija Reintentar para esperar de nuevo, Cancelar para " + cancelar + ".",
                                platform::mb::RetryCancel + platform::mb::Exclamation, "AVISO AL OPERADOR");
  return a == platform::mb::Retry;
}

DB_Dll::Recuperacion DB_Dll::RecuperarConexion(int& contador, Variante v) {
  auto counted = [&] { return ++contador < 3 ? Recuperacion::Reintentar : Recuperacion::Abandonar; };
  if (ReintentaConectar()) return counted();
  for (;;) {
    if (ReintentaConectar()) return v == Variante::Estandar ? Recuperacion::Reintentar : counted();
    // The counter only grows, so after the third failure every further one asks.
    if (v == Variante::Estandar && ++contador < 3) continue;
    askLostConnection(shared());
  }
}

void DB_Dll::AbrirRecordset(std::string& SentenciaSQL, Recordset& LRCS, Connection* Conexionactiva,
                            int CursorType, int LockType, int /*Options*/, bool ConvOracle) {
  int contador = 2;
  bool failed = false;  // an error reached the user (or a lock wait was cancelled)
  platform::Trap trap([&](const vb::Error& e) {
    failed = true;
    if ((e.number == vb::err::E_FAIL || e.number == vb::err::ConnectionClosed) &&
        gCnn().errors().Count() > 0) {
      if (RecuperarConexion(contador) == Recuperacion::Reintentar) return platform::Action::Retry;
    }
    Connection& cn = Conexionactiva ? *Conexionactiva : gCnn();
    if (lockedByOther(cn)) {
      if (askRetryOnLock(kDejarConsulta, shared().gDBName)) return platform::Action::Retry;
      platform::refuseQueriesForAWhile();
      return platform::Action::Leave;
    }
    return platform::actionFromAnswer(TratamientoErrores(e, 0, "AbrirRecordset"));
  });
  // Whatever happens below, the user has been told when a failure leaves the
  // recordset closed; a statement without rows leaves it closed with no news.
  struct Shown {
    Recordset& rs;
    const bool& failed;
    ~Shown() { platform::noteQueryFailureShown(failed && !rs.isOpen()); }
  } shown{LRCS, failed};
  std::string source;
  if (!trap([&] { CierraRecordset(LRCS); })) return;
  if (!trap([&] { SentenciaSQL = SS_TSinonimos(SentenciaSQL); })) return;
  if (!trap([&] {
        // Only rewritten when "ORACLE" stands after the first character.
        source = vb::InStrCI(gCnn().ConnectionString, "ORACLE") >= 2 && ConvOracle
                     ? ORACLE_Dicc(SentenciaSQL)
                     : SentenciaSQL;
      }))
    return;
  // The user cancelled waiting for a lock a moment ago: this action's
  // further queries are dropped rather than each waiting and asking again.
  if (platform::queriesRefused()) {
    failed = true;
    return;
  }
  if (!trap([&] { LRCS.Open(source, Conexionactiva ? *Conexionactiva : gCnn(), CursorType, LockType); }))
    return;
  trap([] { platform::DoEvents(); });
}

namespace {
// Step 1 of the statement runners: texts that create and drop objects get the
// security views unless they delete or carry the marker; all others only lose
// the marker.
void prepareStatement(DB_Dll& db, std::string& s) {
  auto has = [&](const char* w) { return findInCode(s, w) != std::string::npos; };
  bool createDrop = has("CREATE") && has("DROP");
  if (!createDrop || has("DELETE") || has("@ADMIN_"))
    s = replaceInCode(s, "@Admin_", "");
  else
    s = db.SS_TSinonimos(s);
}

void runStatement(DB_Dll& db, std::string& s, long& affected, Recordset* LRCS) {
  Connection& cn = db.gCnn();
  if (vb::InStrCI(cn.ConnectionString, "ORACLE") > 0) {
    runOracleScript(db, s, affected);
  } else if (!LRCS) {
    cn.Execute(s, &affected);
  } else {
    cn.Execute(s, &affected, *LRCS);
  }
}

// Truncation warning only: one or two entries, no "TRANS", first native 8152.
void clearTruncationWarning(Connection& cn, const std::string& s) {
  Errors& errs = cn.errors();
  if ((errs.Count() == 1 || errs.Count() == 2) && !hasTrans(s) && errs.Item(0).nativeError == 8152)
    errs.Clear();
}
}  // namespace

bool DB_Dll::EjecutaConsultaSQL(std::string& SentenciaSQL, long& RecordsAffected, Recordset* LRCS) {
  prepareStatement(*this, SentenciaSQL);
  int contador = 0;
  for (;;) {
    try {
      runStatement(*this, SentenciaSQL, RecordsAffected, LRCS);
      clearTruncationWarning(gBase().gCnn(), SentenciaSQL);
      return true;
    } catch (const vb::Error&) {
      // Silent by design (but for a lock the user may wait for again): the
      // caller (the transactional script) reads Errors.
      Errors& errs = gBase().gCnn().errors();
      if (errs.Count() == 0 || hasTrans(SentenciaSQL)) return false;
      int native = errs.Item(0).nativeError;
      if (native == 11) {
        if (RecuperarConexion(contador) == Recuperacion::Reintentar) continue;
        return false;
      }
      if (native == 8152) errs.Clear();
      // Another connection's write outlasted the wait: the user decides
      // whether the statement waits again.
      if (native == 1222 && askRetryOnLock()) continue;
      return false;
    }
  }
}

bool DB_Dll::EjecutaConsultaRSQL(std::string& SentenciaSQL, long& RecordsAffected, Recordset* LRCS) {
  prepareStatement(*this, SentenciaSQL);
  try {
    runStatement(*this, SentenciaSQL, RecordsAffected, LRCS);
    clearTruncationWarning(gBaseR().gCnn(), SentenciaSQL);
    return true;
  } catch (const vb::Error& e) {
    Errors& errs = gBaseR().gCnn().errors();
    if (errs.Count() > 0 && !hasTrans(SentenciaSQL) && errs.Item(0).nativeError == 8152) {
      errs.Clear();
      return false;
    }
    bool quiet = e.number == vb::err::E_FAIL || e.number == vb::err::DB_E_ERRORSINCOMMAND ||
                 e.number == vb::err::DB_E_NOTABLE || e.number == vb::err::DB_E_INTEGRITYVIOLATION ||
                 hasTrans(SentenciaSQL);
    if (!quiet)
      platform::ui().msgBox(e.description, platform::mb::OKOnly + platform::mb::Critical,
                            "Aviso al operador!!!");
    return false;
  }
}

void DB_Dll::CierraRecordset(Recordset& LrcsTemp) {
  bool pendingEdit = false;
  platform::Trap trap([&](const vb::Error& e) {
    if (e.number == vb::err::OperationNotAllowedInContext) {
      pendingEdit = true;
      return platform::Action::Leave;
    }
    return platform::actionFromAnswer(TratamientoErrores(e, 0, "CierraRecordset"));
  });
  auto open = trap.test([&] { return LrcsTemp.State() != ado::adStateClosed; });
  if (open && *open) trap([&] { LrcsTemp.Close(); });
  if (pendingEdit) {
    // From here on errors are ignored.
    platform::Trap ignored(platform::ignoreAll);
    ignored([&] {
      LrcsTemp.CancelUpdate();
    });
    ignored([&] {
      if (LrcsTemp.State() != ado::adStateClosed) LrcsTemp.Close();
    });
  }
}

}  // namespace data
