#pragma once
// Business parameters of configuration group "DATOS" and the current user's
// row, reloaded at every run of the start-up routine. The start-up routine
// sets the colours CFondo to white and CLetra to black before the load.

#include <cstdint>
#include <string>

#include "platform/vb.h"

namespace startup {

// Every business parameter in one value; gParametros is the program's one
// instance, which CargarParametros fills and the rest of the program reads.
struct ParametrosNegocio {
  // ---- read by other parts of the program
  std::string CantidadDecimales;  // raw configured text (" " when missing)
  int16_t Periodo = 0;
  int32_t CFondo = 0;  // Windows BGR colour value
  int32_t CLetra = 0;  // Windows BGR colour value
  bool UtilizarFechaDia = false;
  std::string UNegocio;  // "   1" when the user has none
  int16_t CondIvaEmpresa = 0;
  std::string CondicionIva;  // set by DatosEmpresa

  // ---- loaded, not read elsewhere in this program
  bool MostrarStockEnConsultas = false;
  std::string TituloClientes, TituloProveedores;
  std::string ArchivoDocTareas;
  bool ExigeClaveConsultaLikeArticulos = false, UsaConsultaLike = false;
  bool UsaMultilesMonedas = false, UsaFacturaProforma = false, UsaCCosto = false, UsaStkStockUdKg = false;
  std::string ClasePUsa;
  std::string UnidadMedidaM3, UnidadMedidaBL, UnidadMedidaKG;
  bool RazonSocialPorUneg = false, ValidaCodigoBarra = false, ModuloOrdenDeTrabajo = false;
  bool VModificaCPrecio = false, CModificaCPrecio = false, Maderera = false;
  std::string MadTiras, MadP2, MadML, MadM2, MadHojas, MadMLP2, MadM2P2, MadMLM2;
  std::string CuentaCtroDist;
  vb::Currency MaxDto, MaxDtoProforma;
  bool PideClaveStockNeg = false, PideClaveMarkUpBase = false, PideClaveLimiteCredito = false;
  bool BloqueoActivo = false;
  bool AsignacionAutomaticaDeLoteING = false, AsignacionAutomaticaDeLoteINGOP = false;
  std::string TopDefault;
};
extern ParametrosNegocio gParametros;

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
