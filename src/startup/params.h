#pragma once
// Business parameters of configuration group "DATOS" and the current user's
// row, reloaded at every run of the start-up routine. The start-up routine
// sets gCFondo to white and gCLetra to black before the load.

#include <cstdint>
#include <string>

#include "platform/vb.h"

namespace startup {

// ---- read by other parts of the program
extern std::string gCantidadDecimales;   // raw configured text (" " when missing)
extern int16_t gPeriodo;
extern int32_t gCFondo;                  // Windows BGR colour value
extern int32_t gCLetra;                  // Windows BGR colour value
extern bool gUtilizarFechaDia;
extern std::string gUNegocio;            // "   1" when the user has none
extern int16_t gCondIvaEmpresa;
extern std::string gCondicionIva;        // set by DatosEmpresa

// ---- loaded, not read elsewhere in this program
extern bool gMostrarStockEnConsultas;
extern std::string gTituloClientes, gTituloProveedores;
extern std::string gArchivoDocTareas;
extern bool gExigeClaveConsultaLikeArticulos, gUsaConsultaLike;
extern bool gUsaMultilesMonedas, gUsaFacturaProforma, gUsaCCosto, gUsaStkStockUdKg;
extern std::string gClasePUsa;
extern std::string gUnidadMedidaM3, gUnidadMedidaBL, gUnidadMedidaKG;
extern bool gRazonSocialPorUneg, gValidaCodigoBarra, gModuloOrdenDeTrabajo;
extern bool gVModificaCPrecio, gCModificaCPrecio, gMaderera;
extern std::string gMadTiras, gMadP2, gMadML, gMadM2, gMadHojas, gMadMLP2, gMadM2P2, gMadMLM2;
extern std::string gCuentaCtroDist;
extern vb::Currency gMaxDto, gMaxDtoProforma;
extern bool gPideClaveStockNeg, gPideClaveMarkUpBase, gPideClaveLimiteCredito;
extern bool gBloqueoActivo;
extern bool gAsignacionAutomaticaDeLoteING, gAsignacionAutomaticaDeLoteINGOP;
extern std::string gTopDefault;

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
