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

void GActualizarDatoScript(std::vector<std::string>& pSentencias, bool& pHuboError,
                           int32_t& pCodError, bool pSilenciar2627, bool pSilenciar547,
                           std::string& pScript, std::string& pMensaje, bool pMostrarMensaje) {
  data::DB_Dll& base = data::gBase();
  platform::Trap trap([](const vb::Error& e) {
    return platform::actionFromAnswer(MuestraError(e, std::nullopt, "GActualizarDatoScript"));
  });
  platform::Trap ignorado(platform::ignoreAll);

  bool transaccionAbierta = false;
  auto ejecuta = [&](std::string sql) {
    long afectados = 0;
    base.EjecutaConsultaSQL(sql, afectados);
  };
  auto rollback = [&] {
    ignorado([&] { base.gCnn().errors().Clear(); });
    ignorado([&] { ejecuta("ROLLBACK TRANSACTION"); });
    transaccionAbierta = false;
  };
  // Leaving after the error report must not leave the BEGIN behind.
  auto salir = [&] {
    if (transaccionAbierta) rollback();
  };

  int32_t codigo = 0;
  std::string texto, script, aLoguear;
  if (!trap([&] { pHuboError = false; })) return salir();
  if (!trap([&] { script = armaScript(pSentencias); })) return salir();
  if (script.empty()) return;

  ignorado([&] { pScript = script; });
  // The log takes a copy made before the batch: the Oracle path consumes its argument.
  ignorado([&] { aLoguear = script; });
  // Reads the connection's errors into the code, the text and pMensaje.
  auto recogeErrores = [&]() -> bool {
    data::Errors& errores = base.gCnn().errors();
    if (errores.Count() == 0) return true;
    codigo = errores.Item(0).nativeError;
    pHuboError = true;
    texto = textoErrores(errores);
    pMensaje = texto;
    if ((pSilenciar2627 && codigo == 2627) || (pSilenciar547 && codigo == 547)) {
      pMensaje = errores.Item(0).description;
      texto.clear();
    }
    errores.Clear();
    return true;
  };

  bool avisado = false;  // the user has been asked about the failure already
  auto registraFallo = [&]() -> bool {
    rollback();
    if (!trap([&] {
          std::string proceso = platform::exeName();
          GrabaErrorAuxErr(aLoguear, proceso, codigo, texto);
        }))
      return false;
    return trap([&] {
      if (!vb::Trim(texto).empty() && pMostrarMensaje && !avisado)
        platform::ui().msgBox(texto, platform::mb::OKOnly | platform::mb::Critical, "Aviso al Operador!");
    });
  };

  // Another connection's lock outlasted the wait: rolled back, and run
  // again from the start when the user chooses to wait again.
  auto esperaDeNuevo = [&]() -> bool {
    if (codigo != 1222 || !pMostrarMensaje) return false;
    rollback();
    avisado = true;
    bool otraVez = false;
    ignorado([&] { otraVez = data::askRetryOnLock(); });
    if (!otraVez) return false;
    pHuboError = false;
    codigo = 0;
    texto.clear();
    pMensaje.clear();
    avisado = false;
    return true;
  };

  for (;;) {
    ignorado([&] {
      transaccionAbierta = true;
      ejecuta(script);
    });
    if (!trap(recogeErrores)) return salir();

    if (pHuboError) {
      if (esperaDeNuevo()) continue;
      if (!registraFallo()) return salir();
    } else {
      if (!trap([&] {
            ejecuta("COMMIT TRANSACTION");
            transaccionAbierta = false;
          }))
        return salir();
      // A COMMIT that reports an error did not commit: treat it as a failure.
      if (!trap([&] {
            if (base.gCnn().errors().Count() > 0) transaccionAbierta = true;
          }))
        return salir();
      if (transaccionAbierta) {
        if (!trap(recogeErrores)) return salir();
        if (esperaDeNuevo()) continue;
        if (!registraFallo()) return salir();
      }
    }
    break;
  }
  pCodError = codigo;
}

}  // namespace startup
