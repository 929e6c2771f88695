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

  // Where Cfg reads from.
  t([&] { gTablaConfiguracion = "ta_configuracion"; });
  // Lookup display and titles.
  t([&] {
    gParametros.MostrarStockEnConsultas =
        reglaS(gUtilidades().ValorATexto(vb::Variant(Cfg("MostrarStockenConsultas"))));
  });
  t([&] { gParametros.TituloClientes = vb::Trim(Cfg("TituloClientes")); });
  t([&] { gParametros.TituloProveedores = vb::Trim(Cfg("TituloProveedores")); });
  // The task documents file, beside the program.
  t([&] { gParametros.ArchivoDocTareas = CarpetaAplicacion + "KVDOCTareas.kvr"; });
  // LIKE lookups.
  t([&] { gParametros.ExigeClaveConsultaLikeArticulos = leeS("EXIGECLAVECONSULTALIKEARTICULOS"); });
  t([&] { gParametros.UsaConsultaLike = leeS("UsaConsultaLike"); });
  // Decimal places of amounts.
  t([&] { gParametros.CantidadDecimales = Cfg("CantidadDecimales"); });
  // Confidentiality of the security views.
  t([&] { data::gConfidencialidad = leeS("SS_CONFIDENCIALIDAD"); });
  // Sales programs take their own decimal places when they have some.
  std::string exe;
  t([&] { exe = platform::exeName(); });
  bool ventas = true;
  if (auto r = t.test([&] { return esProgramaDeVentas(exe); })) ventas = *r;
  if (ventas) {
    bool mayor = true;
    if (auto r = t.test([&] { return numero(Cfg("CantidadDecimalesVentas")) > 0; })) mayor = *r;
    if (mayor) t([&] { gParametros.CantidadDecimales = Cfg("CantidadDecimalesVentas"); });
  }
  // Currencies, pro-forma invoices, cost centres, stock units.
  t([&] { gParametros.UsaMultilesMonedas = leeS("UsaMultilesMonedas"); });
  t([&] { gParametros.UsaFacturaProforma = leeS("UsaFacturaProforma"); });
  t([&] { gParametros.UsaCCosto = leeS("USACCOSTO"); });
  t([&] { gParametros.UsaStkStockUdKg = leeS("USA_STK_STOCK_UDKG"); });
  // The current user's row. The user name is typed text: quoted.
  data::Recordset rs;
  t([&] {
    std::string sql = "Select * from ta_usuarios  with(nolock)  where Nombre = '" +
                      platform::sqlQuote(data::gUsuarioLogeado) + "'";
    data::gBase().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  });
  // A failing test counts as passed (the step after it runs, and fails on its own).
  auto hayFila = [&] { return t.test([&] { return !rs.EOF(); }).value_or(true); };
  // The user's business unit.
  if (hayFila()) t([&] { gParametros.UNegocio = gUtilidades().ValorATexto(rs["UNegocio"]); });
  // Pro-forma invoices also need the user's leave. A Null verproforma is no
  // Boolean: the configured value stays.
  if (hayFila() && t.test([&] { return gParametros.UsaFacturaProforma; }).value_or(true)) {
    t([&] {
      vb::Variant v = rs["verproforma"];
      if (v.isNull()) vb::raise(vb::err::InvalidUseOfNull, vb::errorText(vb::err::InvalidUseOfNull));
      auto b = vb::CBool(v);
      if (!b) vb::raise(vb::err::TypeMismatch, vb::errorText(vb::err::TypeMismatch));
      gParametros.UsaFacturaProforma = *b;
    });
  }
  // The user's clasepusa list, without commas.
  if (hayFila())
    t([&] {
      gParametros.ClasePUsa = gUtilidades().LimpiarTexto(vb::Trim(gUtilidades().ValorATexto(rs["clasepusa"])), ",");
    });
  // A user without a business unit works in unit 1.
  t([&] { if (gParametros.UNegocio.empty()) gParametros.UNegocio = "   1"; });
  // Units of measure.
  t([&] { gParametros.UnidadMedidaM3 = vb::Trim(Cfg("UNIDADDEMEDIDA_M3")); });
  t([&] { gParametros.UnidadMedidaBL = vb::Trim(Cfg("UNIDADDEMEDIDA_BL")); });
  t([&] { gParametros.UnidadMedidaKG = vb::Trim(Cfg("UNIDADDEMEDIDA_KG")); });
  // Current fiscal period.
  t([&] { gParametros.Periodo = numero(Cfg("PERIODO")); });
  // Company name per business unit, barcode validation.
  t([&] { gParametros.RazonSocialPorUneg = reglaST(Cfg("RazonSocialPorUneg")); });
  t([&] {
    Cfg("VALIDACODIGOBARRA");
    gParametros.ValidaCodigoBarra = reglaST(Cfg("VALIDACODIGOBARRA"));
  });
  // Colours of the focused field: Windows BGR values; 0 means "not configured"
  // for the back colour.
  t([&] { gParametros.CFondo = color(Cfg("CFondo")); });
  t([&] { gParametros.CLetra = color(Cfg("CLetra")); });
  t([&] { if (gParametros.CFondo == 0) gParametros.CFondo = kColorCyan; });
  // Work orders.
  t([&] { gParametros.ModuloOrdenDeTrabajo = reglaNN(Cfg("ModuloOrdenDeTrabajo")); });
  // Price changes in sales and purchases, the timber trade.
  t([&] { gParametros.VModificaCPrecio = leeN("V_ModificaCPrecio"); });
  t([&] { gParametros.CModificaCPrecio = leeN("C_ModificaCPrecio"); });
  t([&] { gParametros.Maderera = leeN("MADERERA"); });
  // Timber units and the distribution centre account.
  t([&] { gParametros.MadTiras = vb::Trim(Cfg("MAD_TIRAS")); });
  t([&] { gParametros.MadP2 = vb::Trim(Cfg("MAD_P2")); });
  t([&] { gParametros.MadML = vb::Trim(Cfg("MAD_ML")); });
  t([&] { gParametros.MadM2 = vb::Trim(Cfg("MAD_M2")); });
  t([&] { gParametros.MadHojas = vb::Trim(Cfg("MAD_HOJAS")); });
  t([&] { gParametros.MadMLP2 = vb::Trim(Cfg("MAD_ML_P2")); });
  t([&] { gParametros.MadM2P2 = vb::Trim(Cfg("MAD_M2_P2")); });
  t([&] { gParametros.MadMLM2 = vb::Trim(Cfg("MAD_ML_M2")); });
  t([&] { gParametros.CuentaCtroDist = vb::Trim(Cfg("CuentaCtroDist")); });
  // Discount ceilings.
  t([&] { gParametros.MaxDto = moneda(Cfg("MaxDto")); });
  t([&] { gParametros.MaxDtoProforma = moneda(Cfg("MaxDtoProforma")); });
  // Password prompts, blocking, the server date, batch assignment.
  t([&] { gParametros.PideClaveStockNeg = leeN("PideClave_StockNeg"); });
  t([&] { gParametros.PideClaveMarkUpBase = leeN("PideClave_MarkUpBase"); });
  t([&] { gParametros.PideClaveLimiteCredito = leeN("PideClave_LimiteCredito"); });
  t([&] { gParametros.BloqueoActivo = leeS("SS_BloqueoActivo"); });
  t([&] { gParametros.UtilizarFechaDia = leeS("UTILIZARFECHADIA"); });
  t([&] { gParametros.AsignacionAutomaticaDeLoteING = leeS("AsignacionAutomaticaDeLoteING"); });
  t([&] { gParametros.AsignacionAutomaticaDeLoteINGOP = leeS("AsignacionAutomaticaDeLoteINGOP"); });
  // Company VAT condition, configured.
  t([&] { gParametros.CondIvaEmpresa = numero(Cfg("CONDIVAEMPRESA")); });
  t([&] { if (gParametros.CondIvaEmpresa == 0) gParametros.CondIvaEmpresa = numero(Cfg("CONDIVA")); });
  // Company VAT condition from the business unit's fiscal data. DatosEmpresa
  // may stop at its CInt; so may the CInt here.
  t([&] {
    std::string razon, cuit, inicio, iibb, cond, pdv, domicilio;
    DatosEmpresa(gParametros.UNegocio, razon, cuit, inicio, iibb, cond, pdv, domicilio);
  });
  t([&] { gParametros.CondIvaEmpresa = vb::CInt(vb::Variant(gParametros.CondicionIva)); });
  // Without any, the company is condition 1.
  t([&] { if (gParametros.CondIvaEmpresa == 0) gParametros.CondIvaEmpresa = 1; });
  // Top_Default, kept as stored, blanks included.
  t([&] {
    gParametros.TopDefault = Cfg("Top_Default");
    if (vb::Trim(gParametros.TopDefault).empty()) gParametros.TopDefault = "1000";
  });

  t([&] { if (rs.isOpen()) rs.Close(); });
}

}  // namespace startup
