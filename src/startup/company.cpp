/*
 * Fills a business unit's company data. The name, tax number and point of sale come from the
 * v_ta_unidadNegocio view, and the other fields from per-unit settings. Any output still empty is
 * then taken from company-wide settings, and the VAT condition is copied into gParametros. Outputs
 * are not cleared on entry, so a value the caller passes in non-empty is kept unless the unit's
 * data replaces it.
 */
#include "startup/company.h"

#include "data/db_dll.h"
#include "platform/trap.h"
#include "platform/vb.h"
#include "startup/config.h"
#include "startup/params.h"
#include "startup/globals.h"

namespace startup {

namespace {
// Closes the unit's recordset however the call ends.
struct Cierre {
  data::Recordset& rs;
  ~Cierre() {
    // The trap keeps a failing Close from throwing out of the destructor.
    platform::Trap ignored(platform::ignoreAll);
    ignored([&] {
      if (rs.isOpen()) rs.Close();
    });
  }
};
}  // namespace

void DatosEmpresa(const std::string& UNegocio, std::string& RazonSocial, std::string& Cuit,
                  std::string& InicioActividades, std::string& NroIngresosBrutos,
                  std::string& CondicionIva, std::string& PDV, std::string& Domicilio) {
  data::Recordset rs;
  // Declared after rs, so it is destroyed first and closes rs on every return or throw.
  Cierre cierre{rs};
  if (!UNegocio.empty()) {
    // The view stores the code as the key helper writes it; the keys use the code as passed.
    const std::string codigo = gUtilidades().RellenarCeros(UNegocio, 4);
    if (data::gBase().ExisteEnTabla("v_ta_unidadNegocio", codigo, "codigo", &rs, 8, "", true)) {
      RazonSocial = gUtilidades().ValorATexto(rs["razon_social"]);
      Cuit = gUtilidades().ValorATexto(rs["Cuit"]);
      // A unit without a CUIT loses its name and settings, keeping only PDV, so every field falls
      // back to the company values below.
      if (!Cuit.empty()) {
        const std::string un = vb::Trim(UNegocio);
        InicioActividades = vb::Trim(Cfg("INICIO_ACTIVIDADES_UN_" + un));
        NroIngresosBrutos = vb::Trim(Cfg("INGRESOS_BRUTOS_UN_" + un));
        CondicionIva = vb::Trim(Cfg("CONDICIONIVA_UN_" + un));
        Domicilio = vb::Trim(Cfg("DOMICILIO_UN_" + un));
      } else {
        RazonSocial.clear();
        InicioActividades.clear();
        NroIngresosBrutos.clear();
        CondicionIva.clear();
        Domicilio.clear();
      }
      PDV = vb::Trim(gUtilidades().ValorATexto(rs["PDV"]));
    }
  }
  // Company fallbacks; name, tax number and VAT condition stay untrimmed.
  if (RazonSocial.empty()) RazonSocial = Cfg("NOMBRE");
  if (Cuit.empty()) Cuit = Cfg("cuit");
  if (CondicionIva.empty()) CondicionIva = Cfg("CONDIVAEMPRESA");
  if (InicioActividades.empty()) InicioActividades = vb::Trim(Cfg("INICIOACTIVIDADES"));
  if (NroIngresosBrutos.empty()) NroIngresosBrutos = vb::Trim(Cfg("NROINGRESOSBRUTOS"));
  if (Domicilio.empty()) {
    std::string calle = Cfg("CALLE");
    std::string numero = Cfg("NUMERO");
    std::string piso = Cfg("PISO");
    std::string depto = Cfg("Departamento");
    // Pieces are joined as they are: "Mitre", "100" and an empty floor and apartment give "Mitre
    // 100   ".
    Domicilio = calle + " " + numero + "  " + piso + " " + depto;
  }
  gParametros.CondicionIva = CondicionIva;
  gParametros.CondIvaEmpresa = vb::CInt(vb::Variant(CondicionIva));
}

}  // namespace startup
