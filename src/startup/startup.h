#pragma once
// The start-up routine every window's load runs: parameter string, shared
// and statistics connections, lookup service, default masks file, business
// parameters, user validation and the access-log row. Widget-free: the
// progress window, the INI, the command line and the shared services come in
// through StartupServices, so tests drive it with fixtures and stubs.

#include <functional>
#include <string>

namespace startup {

struct StartupServices {
  // Progress window of the outside library (modeless, not on top).
  std::function<void(const std::string& texto)> mostrarProgreso;
  std::function<void(const std::string& t1, const std::string& t2, const std::string& t3)>
      actualizarProgreso;
  std::function<void()> cerrarProgreso;          // must be idempotent
  // The process command line: argv[1..] joined with blanks.
  std::function<std::string()> lineaComando;
  // LeerIni(file, section, key, default).
  std::function<std::string(const std::string&, const std::string&, const std::string&,
                            const std::string&)> leerIni;
  std::function<void(const std::string& carpetaAplicacion)> cargarParametros;
  std::function<void()> grabaConsultasDefault;
  // Access-log row of this window (process name "").
  std::function<void(const std::string& proceso)> controlAcceso;
  // Audit row of a refused login attempt.
  std::function<void()> registraIntentoFallido;
};

// The production wiring (outside library, business parameters, access log, audit).
StartupServices defaultStartupServices();

// Runs the start-up. Ends the program through Terminator when the connection
// does not open, the login is cancelled or refused three times, or on any
// unexpected error (error 5 goes on).
void IniciarAplicacion(bool& pUsarIni, std::string& pParametros, std::string& pCadenaConexion,
                       long pCursor, const StartupServices& services);
// What every window calls: (False, "", "", 3) with the production services.
void IniciarAplicacion();

// Opens the statistics connection and sets data::gTimeOut (90 unless configured).
void AbrirBaseEstadisticas();

// Closes this run's access-log row (RegistraEgreso unless a test gives its
// own) and releases the global objects.
void FinalizarAplicacion(const std::function<void()>& registraEgreso = {});

}  // namespace startup
