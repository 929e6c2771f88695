#pragma once
// Business parameters of configuration group "DATOS" and the current user's
// row, reloaded at every run of the start-up routine. The start-up routine
// sets gCFondo to white and gCLetra to black before the load.

#include <cstdint>
#include <string>

#include "platform/vb.h"

namespace startup {

// Every business parameter in one value; gParametros is the program's one
// instance, which CargarParametros fills. Each member also goes by its own
// name below (a reference into gParametros).
struct ParametrosNegocio {
  // ---- read by other parts of the program
  std::string gCantidadDecimales;          // raw configured text (" " when missing)
  int16_t gPeriodo = 0;
  int32_t gCFondo = 0;                     // Windows BGR colour value
  int32_t gCLetra = 0;                     // Windows BGR colour value
  bool gUtilizarFechaDia = false;
  std::string gUNegocio;                   // "   1" when the user has none
  int16_t gCondIvaEmpresa = 0;
  std::string gCondicionIva;               // set by DatosEmpresa

  // ---- loaded, not read elsewhere in this program
  bool gMostrarStockEnConsultas = false;
  std::string gTituloClientes, gTituloProveedores;
  std::string gArchivoDocTareas;
  bool gExigeClaveConsultaLikeArticulos = false, gUsaConsultaLike = false;
  bool gUsaMultilesMonedas = false, gUsaFacturaProforma = false, gUsaCCosto = false, gUsaStkStockUdKg = false;
  std::string gClasePUsa;
  std::string gUnidadMedidaM3, gUnidadMedidaBL, gUnidadMedidaKG;
  bool gRazonSocialPorUneg = false, gValidaCodigoBarra = false, gModuloOrdenDeTrabajo = false;
  bool gVModificaCPrecio = false, gCModificaCPrecio = false, gMaderera = false;
  std::string gMadTiras, gMadP2, gMadML, gMadM2, gMadHojas, gMadMLP2, gMadM2P2, gMadMLM2;
  std::string gCuentaCtroDist;
  vb::Currency gMaxDto, gMaxDtoProforma;
  bool gPideClaveStockNeg = false, gPideClaveMarkUpBase = false, gPideClaveLimiteCredito = false;
  bool gBloqueoActivo = false;
  bool gAsignacionAutomaticaDeLoteING = false, gAsignacionAutomaticaDeLoteINGOP = false;
  std::string gTopDefault;
};
extern ParametrosNegocio gParametros;

inline std::string& gCantidadDecimales = gParametros.gCantidadDecimales;
inline int16_t& gPeriodo = gParametros.gPeriodo;
inline int32_t& gCFondo = gParametros.gCFondo;
inline int32_t& gCLetra = gParametros.gCLetra;
inline bool& gUtilizarFechaDia = gParametros.gUtilizarFechaDia;
inline std::string& gUNegocio = gParametros.gUNegocio;
inline int16_t& gCondIvaEmpresa = gParametros.gCondIvaEmpresa;
inline std::string& gCondicionIva = gParametros.gCondicionIva;
inline bool& gMostrarStockEnConsultas = gParametros.gMostrarStockEnConsultas;
inline std::string& gTituloClientes = gParametros.gTituloClientes;
inline std::string& gTituloProveedores = gParametros.gTituloProveedores;
inline std::string& gArchivoDocTareas = gParametros.gArchivoDocTareas;
inline bool& gExigeClaveConsultaLikeArticulos = gParametros.gExigeClaveConsultaLikeArticulos;
inline bool& gUsaConsultaLike = gParametros.gUsaConsultaLike;
inline bool& gUsaMultilesMonedas = gParametros.gUsaMultilesMonedas;
inline bool& gUsaFacturaProforma = gParametros.gUsaFacturaProforma;
inline bool& gUsaCCosto = gParametros.gUsaCCosto;
inline bool& gUsaStkStockUdKg = gParametros.gUsaStkStockUdKg;
inline std::string& gClasePUsa = gParametros.gClasePUsa;
inline std::string& gUnidadMedidaM3 = gParametros.gUnidadMedidaM3;
inline std::string& gUnidadMedidaBL = gParametros.gUnidadMedidaBL;
inline std::string& gUnidadMedidaKG = gParametros.gUnidadMedidaKG;
inline bool& gRazonSocialPorUneg = gParametros.gRazonSocialPorUneg;
inline bool& gValidaCodigoBarra = gParametros.gValidaCodigoBarra;
inline bool& gModuloOrdenDeTrabajo = gParametros.gModuloOrdenDeTrabajo;
inline bool& gVModificaCPrecio = gParametros.gVModificaCPrecio;
inline bool& gCModificaCPrecio = gParametros.gCModificaCPrecio;
inline bool& gMaderera = gParametros.gMaderera;
inline std::string& gMadTiras = gParametros.gMadTiras;
inline std::string& gMadP2 = gParametros.gMadP2;
inline std::string& gMadML = gParametros.gMadML;
inline std::string& gMadM2 = gParametros.gMadM2;
inline std::string& gMadHojas = gParametros.gMadHojas;
inline std::string& gMadMLP2 = gParametros.gMadMLP2;
inline std::string& gMadM2P2 = gParametros.gMadM2P2;
inline std::string& gMadMLM2 = gParametros.gMadMLM2;
inline std::string& gCuentaCtroDist = gParametros.gCuentaCtroDist;
inline vb::Currency& gMaxDto = gParametros.gMaxDto;
inline vb::Currency& gMaxDtoProforma = gParametros.gMaxDtoProforma;
inline bool& gPideClaveStockNeg = gParametros.gPideClaveStockNeg;
inline bool& gPideClaveMarkUpBase = gParametros.gPideClaveMarkUpBase;
inline bool& gPideClaveLimiteCredito = gParametros.gPideClaveLimiteCredito;
inline bool& gBloqueoActivo = gParametros.gBloqueoActivo;
inline bool& gAsignacionAutomaticaDeLoteING = gParametros.gAsignacionAutomaticaDeLoteING;
inline bool& gAsignacionAutomaticaDeLoteINGOP = gParametros.gAsignacionAutomaticaDeLoteINGOP;
inline std::string& gTopDefault = gParametros.gTopDefault;

constexpr int32_t kColorBlanco = 0xFFFFFF;
constexpr int32_t kColorCyan = 0xFFFF00;   // BGR: blue + green

// Loads every parameter; errors ignored step by step. CarpetaAplicacion ends
// with one separator.
void CargarParametros(const std::string& CarpetaAplicacion);

// Yes/no rules of the configuration values (without regard to case).
bool reglaS(const std::string& v);    // untrimmed "SI"
bool reglaST(const std::string& v);   // trimmed "SI"
bool reglaN(const std::string& first, const std::string& second);  // key read twice
bool reglaNN(const std::string& v);   // false only for trimmed "NO"

// Sales programs that take "CantidadDecimalesVentas" (never this program).
bool esProgramaDeVentas(const std::string& exe);

}  // namespace startup
