#include "startup/params.h"

#include <array>

#include "data/db_dll.h"
#include "data/session.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "startup/company.h"
#include "startup/config.h"
#include "startup/globals.h"

namespace startup {

ParametrosNegocio gParametros;

bool reglaS(const std::string& v) { return vb::EqualsCI(v, "SI"); }
bool reglaST(const std::string& v) { return vb::EqualsCI(vb::Trim(v), "SI"); }
bool reglaN(const std::string& first, const std::string& second) {
  return !(vb::Trim(first).empty() || vb::EqualsCI(second, "NO"));
}
bool reglaNN(const std::string& v) { return !vb::EqualsCI(vb::Trim(v), "NO"); }

bool esProgramaDeVentas(const std::string& exe) {
  // The suite's sales and order-entry programs; this program is not one of them.
  static const std::array<const char*, 10> kVentas = {
      "QX100FA", "QX101FA", "QX102PE", "QX103RE", "QX104PR",
      "QX105MO", "QX106PV", "QX107CO", "QX108DV", "QX109NC"};
  for (const char* n : kVentas)
    if (vb::EqualsCI(exe, n)) return true;
  return false;
}

namespace {

int16_t numero(const std::string& v) { return vb::CInt(vb::Val(v)); }
vb::Currency moneda(const std::string& v) { return gUtilidades().TextoAMoneda(vb::Trim(v)); }
int32_t color(const std::string& v) {
  vb::Currency c = gUtilidades().TextoAMoneda(v);
  return vb::CLng(vb::Variant(c));
}
bool leeS(const char* k) { return reglaS(Cfg(k)); }
bool leeN(const char* k) {
  std::string a = Cfg(k);
  std::string b = Cfg(k);
  return reglaN(a, b);
}

}  // namespace

void CargarParametros(const std::string& CarpetaAplicacion) {
  // Ignored style: every failing statement is skipped on its own.
  platform::Trap t(platform::ignoreAll);

  // 1.
  t([&] { gTablaConfiguracion = "ta_configuracion"; });
  // 2.
  t([&] { gMostrarStockEnConsultas = reglaS(gUtilidades().ValorATexto(vb::Variant(Cfg("MostrarStockenConsultas")))); });
  t([&] { gTituloClientes = vb::Trim(Cfg("TituloClientes")); });
  t([&] { gTituloProveedores = vb::Trim(Cfg("TituloProveedores")); });
  // 3.
  t([&] { gArchivoDocTareas = CarpetaAplicacion + "KVDOCTareas.kvr"; });
  // 4.
  t([&] { gExigeClaveConsultaLikeArticulos = leeS("EXIGECLAVECONSULTALIKEARTICULOS"); });
  t([&] { gUsaConsultaLike = leeS("UsaConsultaLike"); });
  // 5.
  t([&] { gCantidadDecimales = Cfg("CantidadDecimales"); });
  // 6.
  t([&] { data::gConfidencialidad = leeS("SS_CONFIDENCIALIDAD"); });
  // 7.-9.
  std::string exe;
  t([&] { exe = platform::exeName(); });
  bool ventas = true;
  if (auto r = t.test([&] { return esProgramaDeVentas(exe); })) ventas = *r;
  if (ventas) {
    bool mayor = true;
    if (auto r = t.test([&] { return numero(Cfg("CantidadDecimalesVentas")) > 0; })) mayor = *r;
    if (mayor) t([&] { gCantidadDecimales = Cfg("CantidadDecimalesVentas"); });
  }
  // 10.
  t([&] { gUsaMultilesMonedas = leeS("UsaMultilesMonedas"); });
  t([&] { gUsaFacturaProforma = leeS("UsaFacturaProforma"); });
  t([&] { gUsaCCosto = leeS("USACCOSTO"); });
  t([&] { gUsaStkStockUdKg = leeS("USA_STK_STOCK_UDKG"); });
  // 11. The user name is typed text: quoted.
  data::Recordset rs;
  t([&] {
    std::string sql = "Select * from ta_usuarios  with(nolock)  where Nombre = '" +
                      platform::sqlQuote(data::gUsuarioLogeado) + "'";
    data::gBase().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  });
  // A failing test counts as passed (the step after it runs, and fails on its own).
  auto hayFila = [&] { return t.test([&] { return !rs.EOF(); }).value_or(true); };
  // 12.
  if (hayFila()) t([&] { gUNegocio = gUtilidades().ValorATexto(rs["UNegocio"]); });
  // 13. A Null verproforma is no Boolean: the configured value stays.
  if (hayFila() && t.test([&] { return gUsaFacturaProforma; }).value_or(true)) {
    t([&] {
      vb::Variant v = rs["verproforma"];
      if (v.isNull()) vb::raise(vb::err::InvalidUseOfNull, vb::errorText(vb::err::InvalidUseOfNull));
      auto b = vb::CBool(v);
      if (!b) vb::raise(vb::err::TypeMismatch, vb::errorText(vb::err::TypeMismatch));
      gUsaFacturaProforma = *b;
    });
  }
  // 14.
  if (hayFila())
    t([&] { gClasePUsa = gUtilidades().LimpiarTexto(vb::Trim(gUtilidades().ValorATexto(rs["clasepusa"])), ","); });
  // 15.
  t([&] { if (gUNegocio.empty()) gUNegocio = "   1"; });
  // 16.
  t([&] { gUnidadMedidaM3 = vb::Trim(Cfg("UNIDADDEMEDIDA_M3")); });
  t([&] { gUnidadMedidaBL = vb::Trim(Cfg("UNIDADDEMEDIDA_BL")); });
  t([&] { gUnidadMedidaKG = vb::Trim(Cfg("UNIDADDEMEDIDA_KG")); });
  // 17.
  t([&] { gPeriodo = numero(Cfg("PERIODO")); });
  // 18.
  t([&] { gRazonSocialPorUneg = reglaST(Cfg("RazonSocialPorUneg")); });
  t([&] {
    Cfg("VALIDACODIGOBARRA");
    gValidaCodigoBarra = reglaST(Cfg("VALIDACODIGOBARRA"));
  });
  // 19.-20. Windows BGR values; 0 means "not configured" for the back colour.
  t([&] { gCFondo = color(Cfg("CFondo")); });
  t([&] { gCLetra = color(Cfg("CLetra")); });
  t([&] { if (gCFondo == 0) gCFondo = kColorCyan; });
  // 21.
  t([&] { gModuloOrdenDeTrabajo = reglaNN(Cfg("ModuloOrdenDeTrabajo")); });
  // 22.
  t([&] { gVModificaCPrecio = leeN("V_ModificaCPrecio"); });
  t([&] { gCModificaCPrecio = leeN("C_ModificaCPrecio"); });
  t([&] { gMaderera = leeN("MADERERA"); });
  // 23.
  t([&] { gMadTiras = vb::Trim(Cfg("MAD_TIRAS")); });
  t([&] { gMadP2 = vb::Trim(Cfg("MAD_P2")); });
  t([&] { gMadML = vb::Trim(Cfg("MAD_ML")); });
  t([&] { gMadM2 = vb::Trim(Cfg("MAD_M2")); });
  t([&] { gMadHojas = vb::Trim(Cfg("MAD_HOJAS")); });
  t([&] { gMadMLP2 = vb::Trim(Cfg("MAD_ML_P2")); });
  t([&] { gMadM2P2 = vb::Trim(Cfg("MAD_M2_P2")); });
  t([&] { gMadMLM2 = vb::Trim(Cfg("MAD_ML_M2")); });
  t([&] { gCuentaCtroDist = vb::Trim(Cfg("CuentaCtroDist")); });
  // 24.
  t([&] { gMaxDto = moneda(Cfg("MaxDto")); });
  t([&] { gMaxDtoProforma = moneda(Cfg("MaxDtoProforma")); });
  // 25.
  t([&] { gPideClaveStockNeg = leeN("PideClave_StockNeg"); });
  t([&] { gPideClaveMarkUpBase = leeN("PideClave_MarkUpBase"); });
  t([&] { gPideClaveLimiteCredito = leeN("PideClave_LimiteCredito"); });
  t([&] { gBloqueoActivo = leeS("SS_BloqueoActivo"); });
  t([&] { gUtilizarFechaDia = leeS("UTILIZARFECHADIA"); });
  t([&] { gAsignacionAutomaticaDeLoteING = leeS("AsignacionAutomaticaDeLoteING"); });
  t([&] { gAsignacionAutomaticaDeLoteINGOP = leeS("AsignacionAutomaticaDeLoteINGOP"); });
  // 26.
  t([&] { gCondIvaEmpresa = numero(Cfg("CONDIVAEMPRESA")); });
  t([&] { if (gCondIvaEmpresa == 0) gCondIvaEmpresa = numero(Cfg("CONDIVA")); });
  // 27. DatosEmpresa may stop at its CInt; so may the CInt here.
  t([&] {
    std::string razon, cuit, inicio, iibb, cond, pdv, domicilio;
    DatosEmpresa(gUNegocio, razon, cuit, inicio, iibb, cond, pdv, domicilio);
  });
  t([&] { gCondIvaEmpresa = vb::CInt(vb::Variant(gCondicionIva)); });
  // 28.
  t([&] { if (gCondIvaEmpresa == 0) gCondIvaEmpresa = 1; });
  // 29. Kept as stored, blanks included.
  t([&] {
    gTopDefault = Cfg("Top_Default");
    if (vb::Trim(gTopDefault).empty()) gTopDefault = "1000";
  });

  t([&] { if (rs.isOpen()) rs.Close(); });
}

}  // namespace startup
