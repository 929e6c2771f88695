// Lookups by key: ExisteEnTabla, ExisteEnTablaST, DatosTabla. They have a
// trap of their own (not the data error report): a lost connection is
// recovered, anything else is shown with Abort/Retry/Ignore.
#include "data/db_dll.h"
#include "data/sql_tokens.h"
#include "data/sql_values.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "platform/ui.h"

namespace data {

namespace {
using platform::StepTable;

// The key type compared by value: a number, or text that reads as one.
bool typeIs(const vb::Variant& t, int n) {
  // Numbers compare by value, numeric text by its leading number, and Empty counts as 0. A
  // conversion error leaves false. For example, the text "8" matches 8.
  bool is = false;
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] {
    if (t.isNumber())
      is = vb::CDbl(t) == n;
    else if (t.isString())
      is = vb::IsNumeric(t) && vb::Val(t.get<std::string>()) == n;
    else if (t.isEmpty())
      is = n == 0;
  });
  return is;
}
// Types 3, 4 and 5 count as numeric keys.
bool isNumericType(const vb::Variant& t) { return typeIs(t, 3) || typeIs(t, 5) || typeIs(t, 4); }

// Leading number of the key, written back with "." in every locale.
std::string numericKey(const std::string& v) {
  // Val reads the leading number, so "12abc" becomes "12". Formatting with the en-US locale keeps
  // "." as the decimal point.
  return vb::CStr(vb::Variant(vb::Val(v)), vb::Locale::enUS());
}

std::string keyCondition(const vb::Variant& tipo, const std::string& C, const std::string& V,
                         bool st) {
  // Text keys (8) are quoted. The non-ST form trims both the column and the value, while ST
  // compares the raw value. Type 7 keys go in bare, numeric keys through numericKey, and any other
  // type as given.
  if (typeIs(tipo, 8))
    return st ? C + " ='" + platform::sqlQuote(V) + "'"
              : "LTRIM(RTRIM(" + C + ")) ='" + platform::sqlQuote(vb::Trim(V)) + "'";
  if (typeIs(tipo, 7)) return C + " = " + vb::Trim(V) + " ";
  if (isNumericType(tipo)) return C + " = " + numericKey(V);
  return C + " = " + V;
}

// Shows the error's description with Abort/Retry/Ignore and turns the answer into the step table's
// action.
platform::Action generalError(const vb::Error& e) {
  return platform::actionFromAnswer(platform::ui().msgBox(
      e.description, platform::mb::AbortRetryIgnore + platform::mb::Critical, "Aviso al Operador"));
}
}  // namespace

namespace {
// Shared body of the two existence methods; `st` selects ExisteEnTablaST.
bool existe(DB_Dll& db, bool st, const std::string& Tabla, const std::string& ValorBuscado,
            const std::string& Campo, Recordset* LRCS, const vb::Variant& Tipodato,
            const std::string& Condicion, bool SoloLectura) {
  bool result = false;
  std::string sql;
  Recordset own;
  int contador = 0;
  // ST always queries gBase's connection, whatever instance it was called on.
  Connection& cn = st ? gBase().gCnn() : db.gCnn();
  const std::string head = st ? "SELECT * FROM " + Tabla + " with(nolock)   WHERE "
                              : std::string(typeIs(Tipodato, 8) ? "SELECT TOP 1  * FROM "
                                                                : "SELECT TOP 1 * FROM ") +
                                    Tabla + " with(nolock)  WHERE ";
  auto handler = [&](const vb::Error& e) {
    // Only native error 11 on gBase's connection leads to recovery. Retry runs the failed step
    // again, and anything else goes to the Abort/Retry/Ignore box.
    const Errors& errs = gBase().gCnn().errors();
    if (errs.Count() > 0 && errs.Item(0).nativeError == 11 &&
        db.RecuperarConexion(contador, DB_Dll::Variante::Existencia) ==
            DB_Dll::Recuperacion::Reintentar)
      return platform::Action::Retry;
    return generalError(e);
  };
  // Each Sn is a step's index in the table below, counting from S1 = 0. For example, S3 is the
  // Condicion step and S10 opens the method's own recordset.
  enum { S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12 };
  StepTable::run(
      {
          [&] { return Condicion.empty() ? StepTable::next : int(S3); },
          [&] {
            sql = head + keyCondition(Tipodato, Campo, ValorBuscado, st);
            return int(S4);
          },
          [&] {
            // When findInCode finds " WHERE " in Condicion, it is appended after a blank instead
            // of a second WHERE.
            std::string j = findInCode(Condicion, " WHERE ") != std::string::npos ? " " : " WHERE ";
            sql = (st ? "SELECT * FROM " + Tabla + " with(nolock)  "
                      : "SELECT TOP 1 * FROM " + Tabla + " with(nolock) ") +
                  j + Condicion;
            return StepTable::next;
          },
          [&] {
            // Only the non-ST form is rewritten through SS_TSinonimos.
            if (!st) sql = db.SS_TSinonimos(sql);
            return StepTable::next;
          },
          [&] { return LRCS ? StepTable::next : int(S10); },
          [&] {
            if (LRCS->State() != ado::adStateClosed) LRCS->Close();
            return StepTable::next;
          },
          [&] {
            // Read-only opens forward-only and read-only and skips to the result step. Otherwise
            // the caller's own cursor and lock types are used.
            if (!SoloLectura) return StepTable::next;
            LRCS->Open(sql, cn, ado::adOpenForwardOnly, ado::adLockReadOnly);
            return int(S9);
          },
          [&] {
            LRCS->Open(sql, cn, LRCS->CursorType, LRCS->LockType);
            return StepTable::next;
          },
          [&] {
            result = !LRCS->BOF();  // left open on the found row for the caller
            return StepTable::end;
          },
          [&] {
            // The method's own recordset is used when no LRCS is passed. The non-ST form also
            // passes the SQL through ORACLE_Dicc, and the recordset is closed right after the
            // test.
            own.Open(st ? sql : db.ORACLE_Dicc(sql), cn, ado::adOpenForwardOnly, ado::adLockReadOnly);
            return StepTable::next;
          },
          [&] {
            result = !own.BOF();
            return StepTable::next;
          },
          [&] {
            own.Close();
            return StepTable::end;
          },
      },
      handler);
  return result;
}
}  // namespace

bool DB_Dll::ExisteEnTabla(const std::string& Tabla, const std::string& ValorBuscado,
                           const std::string& Campo, Recordset* LRCS, vb::Variant Tipodato,
                           const std::string& Condicion, bool SoloLectura) {
  return existe(*this, false, Tabla, ValorBuscado, Campo, LRCS, Tipodato, Condicion, SoloLectura);
}

bool DB_Dll::ExisteEnTablaST(const std::string& Tabla, const std::string& ValorBuscado,
                             const std::string& Campo, Recordset* LRCS, vb::Variant Tipodato,
                             const std::string& Condicion, bool SoloLectura) {
  return existe(*this, true, Tabla, ValorBuscado, Campo, LRCS, Tipodato, Condicion, SoloLectura);
}

vb::Variant DB_Dll::DatosTabla(const std::string& Tabla, const std::string& ValorBuscado,
                               const std::string& CampoDevuelto, const std::string& Campo,
                               vb::Variant Tipodato, const std::string& Condicion, bool UsaTrim,
                               bool IgnoraError) {
  vb::Variant result;
  std::string sql;
  Recordset rs;
  int contador = 0;
  auto handler = [&](const vb::Error& e) {
    // With IgnoraError, any error yields "" and the lookup ends without a dialog.
    if (IgnoraError) {
      result = std::string();
      return platform::Action::Leave;
    }
    // Recovery looks at native error 11 on shared()'s connection and uses the Estandar variant.
    const Errors& errs = shared().gCnn().errors();
    if (errs.Count() > 0 && errs.Item(0).nativeError == 11 &&
        RecuperarConexion(contador, Variante::Estandar) == Recuperacion::Reintentar)
      return platform::Action::Retry;
    return generalError(e);
  };
  StepTable::run(
      {
          [&] {
            result = vb::Variant();
            return StepTable::next;
          },
          [&] {
            // A type given as a single quote is treated as the text type 8.
            if (Tipodato.isString() && Tipodato.get<std::string>() == "'") Tipodato = 8;
            return StepTable::next;
          },
          [&] {
            const std::string head = "SELECT TOP 1 * FROM " + Tabla + " with(nolock)  WHERE ";
            if (typeIs(Tipodato, 8))
              sql = head + (UsaTrim ? "LTRIM(RTRIM(" + Campo + ")) ='" +
                                          platform::sqlQuote(vb::Trim(ValorBuscado)) + "' "
                                    : Campo + " ='" + platform::sqlQuote(ValorBuscado) + "' ");
            else if (typeIs(Tipodato, 7))
              sql = head + Campo + " = #" + vb::Trim(ValorBuscado) + "# ";
            else if (isNumericType(Tipodato))
              sql = head + Campo + " = " + numericKey(ValorBuscado);
            else
              sql = head + Campo + " = " + ValorBuscado;
            // AND is added only for a non-blank Condicion, but the Condicion text is always
            // appended.
            if (!vb::Trim(Condicion).empty()) sql += " AND ";
            sql += Condicion;
            return StepTable::next;
          },
          [&] {
            // The query goes through AbrirRecordset on this instance's connection with Oracle
            // conversion on.
            AbrirRecordset(sql, rs, &gCnn(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
            return StepTable::next;
          },
          [&] { return gOpenFlag ? StepTable::next : StepTable::end; },
          [&] {
            // Reached only while gOpenFlag is set, otherwise the result stays Empty; no row gives
            // "".
            result = rs.BOF() ? std::string() : valorATexto(rs.Fields(CampoDevuelto).Value());
            return StepTable::next;
          },
          [&] {
            rs.Close();
            return StepTable::end;
          },
      },
      handler);
  return result;
}

}  // namespace data
