#include "startup/script.h"

#include "data/db_dll.h"
#include "platform/folders.h"
#include "platform/trap.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "startup/audit.h"
#include "startup/error_report.h"

namespace startup {

std::string armaScript(const std::vector<std::string>& sentencias) {
  std::string cuerpo;
  for (const std::string& s : sentencias)
    if (!vb::Trim(s).empty()) cuerpo += "\r" + s;
  if (cuerpo.empty()) return {};
  return "BEGIN TRANSACTION \r\r" + cuerpo + "\r";
}

std::string textoErrores(const data::Errors& errores) {
  std::string texto;
  const int n = errores.Count();
  const int hasta = n == 1 ? 1 : n - 1;
  for (int i = 0; i < hasta; ++i) {
    const data::ErrorEntry& e = errores.Item(i);
    texto += std::to_string(e.nativeError) + " : " + e.description + "\r\n";
  }
  return texto;
}

namespace {

// The routine's error handler: the program-wide report, whose answer says
// whether to retry, go on or leave.
platform::Action informaError(const vb::Error& e) {
  return platform::actionFromAnswer(MuestraError(e, std::nullopt, "GActualizarDatoScript"));
}

// One run of GActualizarDatoScript: its trap, the transaction's state and
// what the failure left for the caller.
class ScriptRun {
 public:
  ScriptRun(bool& huboError, std::string& mensaje, bool silenciar2627, bool silenciar547, bool mostrarMensaje)
      : base_(data::gBase()),
        trap_(informaError),
        ignorado_(platform::ignoreAll),
        huboError_(huboError),
        mensaje_(mensaje),
        silenciar2627_(silenciar2627),
        silenciar547_(silenciar547),
        mostrarMensaje_(mostrarMensaje) {}

  // Runs the script until it commits, fails, or the user stops waiting for
  // another connection's lock; false when the error report chose to leave.
  bool corre(const std::string& script) {
    script_ = script;
    for (;;) {
      ignorado_([&] {
        transaccionAbierta_ = true;
        ejecuta(script_);
      });
      if (!trap_([&] { recogeErrores(); })) return false;
      if (!huboError_) {
        switch (confirma()) {
          case Confirmacion::Hecha: return true;
          case Confirmacion::Salir: return false;
          case Confirmacion::Fallida:
            if (!trap_([&] { recogeErrores(); })) return false;
            break;
        }
      }
      if (esperaDeNuevo()) continue;
      return registraFallo();
    }
  }

  // Leaving after the error report must not leave the BEGIN behind.
  void sale() {
    if (transaccionAbierta_) deshace();
  }

  int32_t codigo() const { return codigo_; }

 private:
  // What a COMMIT came to: done, refused (a COMMIT that reports an error
  // did not commit, and the transaction may still be open), or the error
  // report chose to leave.
  enum class Confirmacion { Hecha, Fallida, Salir };

  void ejecuta(std::string sql) {
    long afectados = 0;
    base_.EjecutaConsultaSQL(sql, afectados);
  }

  void deshace() {
    ignorado_([&] { base_.gCnn().errors().Clear(); });
    ignorado_([&] { ejecuta("ROLLBACK TRANSACTION"); });
    transaccionAbierta_ = false;
  }

  Confirmacion confirma() {
    bool hecha = false;
    if (!trap_([&] {
          ejecuta("COMMIT TRANSACTION");
          hecha = true;
        }))
      return Confirmacion::Salir;
    if (!trap_([&] {
          if (base_.gCnn().errors().Count() > 0) hecha = false;
        }))
      return Confirmacion::Salir;
    if (!hecha) return Confirmacion::Fallida;
    transaccionAbierta_ = false;
    return Confirmacion::Hecha;
  }

  // Reads the connection's errors into the code, the text and the message.
  void recogeErrores() {
    data::Errors& errores = base_.gCnn().errors();
    if (errores.Count() == 0) return;
    codigo_ = errores.Item(0).nativeError;
    huboError_ = true;
    texto_ = textoErrores(errores);
    mensaje_ = texto_;
    if ((silenciar2627_ && codigo_ == 2627) || (silenciar547_ && codigo_ == 547)) {
      mensaje_ = errores.Item(0).description;
      texto_.clear();
    }
    errores.Clear();
  }

  // Another connection's lock outlasted the wait: rolled back, and the user
  // is asked (when the caller shows messages) whether to wait again; true
  // when the script is to run again from the start, as if for the first time.
  bool esperaDeNuevo() {
    if (codigo_ != 1222 || !mostrarMensaje_) return false;
    deshace();
    bool otraVez = false;
    ignorado_([&] { otraVez = data::askRetryOnLock(); });
    if (!otraVez) {
      bloqueoDejado_ = true;
      return false;
    }
    huboError_ = false;
    codigo_ = 0;
    texto_.clear();
    mensaje_.clear();
    return true;
  }

  // Rolled back, written to AUX_ERR and shown. After the user chose not to
  // wait for a lock, AUX_ERR is not written: its row would wait for that
  // same lock, unseen, and be lost all the same; the user is told instead.
  bool registraFallo() {
    deshace();
    if (bloqueoDejado_) {
      return trap_([&] {
        platform::ui().msgBox("No se registró el error: la base de datos " + base_.gDBName +
                                  " sigue bloqueada por otro usuario o programa.",
                              platform::mb::OKOnly | platform::mb::Exclamation, "Aviso al Operador!");
      });
    }
    if (!trap_([&] {
          std::string proceso = platform::exeName();
          GrabaErrorAuxErr(script_, proceso, codigo_, texto_);
        }))
      return false;
    return trap_([&] {
      if (!vb::Trim(texto_).empty() && mostrarMensaje_)
        platform::ui().msgBox(texto_, platform::mb::OKOnly | platform::mb::Critical, "Aviso al Operador!");
    });
  }

  data::DB_Dll& base_;
  platform::Trap trap_;
  platform::Trap ignorado_;
  bool& huboError_;
  std::string& mensaje_;
  const bool silenciar2627_, silenciar547_, mostrarMensaje_;
  // The batch as built; the log keeps this copy, as the Oracle path
  // consumes the text it runs.
  std::string script_;
  bool transaccionAbierta_ = false;
  bool bloqueoDejado_ = false;  // the user chose not to wait for a lock again
  int32_t codigo_ = 0;
  std::string texto_;
};

}  // namespace

void GActualizarDatoScript(std::vector<std::string>& pSentencias, bool& pHuboError,
                           int32_t& pCodError, bool pSilenciar2627, bool pSilenciar547,
                           std::string& pScript, std::string& pMensaje, bool pMostrarMensaje) {
  ScriptRun corrida(pHuboError, pMensaje, pSilenciar2627, pSilenciar547, pMostrarMensaje);
  platform::Trap trap(informaError);
  std::string script;
  if (!trap([&] { pHuboError = false; })) return;
  if (!trap([&] { script = armaScript(pSentencias); })) return;
  if (script.empty()) return;
  pScript = script;
  if (!corrida.corre(script)) return corrida.sale();
  pCodError = corrida.codigo();
}

}  // namespace startup
