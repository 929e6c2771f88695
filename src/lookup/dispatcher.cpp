/*
 * Maps a table name to the columns a lookup shows, keys on and returns, then runs that lookup
 * through a Lib_ClsCons3 and writes the outcome back into the caller's strings. reglaConsulta is
 * one first-match chain over names compared with sameText, followed by a single override.
 * ResolverConsulta applies those rules and then takes one of two paths. On the masks path, when
 * usaMascaras allows it, the table and a fallback statement go to the long ConsultaSearch call. On
 * the direct path the function builds and runs the select itself; both paths read the chosen value
 * from ValorDevuelto.
 */
#include "lookup/dispatcher.h"

#include <filesystem>
#include <initializer_list>

#include "lookup/lib_cls_cons3.h"
#include "platform/folders.h"
#include "platform/vb.h"
#include "startup/globals.h"
#include "startup/lookup_state.h"

namespace lookup {

namespace {
// True when t equals any of the names under sameText; an empty list gives false.
bool oneOf(const std::string& t, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (sameText(t, n)) return true;
  return false;
}
// "ID" + the name after `marker` (case kept), a final S dropped.
std::string derived(const std::string& t, const std::string& marker) {
  // The position is read as 1-based, with 0 meaning absent: p - 1 + marker.size() is the first
  // character after the marker, and a name without the marker keeps its whole text as the tail.
  const size_t p = vb::InStrCI(t, marker);
  std::string tail = p ? t.substr(p - 1 + marker.size()) : t;
  // Only one final S or s goes, so derived("V_TA_Rubros", "V_TA_") keeps "Rubros", trims it to
  // "Rubro" and returns "IDRubro"; "MA_ARTICULOS" with "MA_" gives "IDARTICULO".
  if (!tail.empty() && (tail.back() == 'S' || tail.back() == 's')) tail.pop_back();
  return "ID" + tail;
}
// Upper-cased first six characters, so "ma_Proveedores" and "MA_PROV" both give "MA_PRO"; names
// shorter than six give all they have.
std::string first6(const std::string& t) { return vb::UCase(vb::Left(t, 6)); }
}  // namespace

ColumnasConsulta reglaConsulta(const std::string& t, const std::string& descripcion, const std::string& clave,
                               const std::string& extra) {
  // Starts from the caller's values with matched set, so a name no branch knows keeps every value
  // passed in and only the final else clears matched.
  ColumnasConsulta c{descripcion, clave, extra, t, true};
  // Each rule replaces all three columns together; tabla changes only where a branch assigns it.
  auto set = [&](const char* d, std::string k, const char* e) {
    c.descripcion = d;
    c.clave = std::move(k);
    c.extra = e;
  };
  // Tested in order and the first match wins, so exact names must stay above the TA_ and MA_
  // prefix rules below: TA_Cpte gets CODIGO and DESCRIPCION here, not from the generic TA_ rule.
  if (oneOf(t, {"vt_proveedores", "vt_clientes"})) set("Razon_Social", "Codigo", "");
  else if (oneOf(t, {"TA_COMPROBANTES", "V_TA_Cpte"})) {
    set("Descripcion", "Codigo", "");
    // The only branch that renames the table; callers read VT_TA_Cpte afterwards.
    c.tabla = "VT_TA_Cpte";
  } else if (oneOf(t, {"V_TA_PERCEPCION"})) set("DESCRIPCION", "IDPERCEPCION", "");
  else if (oneOf(t, {"V_TA_RETENCIONES"})) set("DESCRIPCION", "IDRETENCION", "");
  else if (oneOf(t, {"V_TA_UNIDADNEGOCIO"})) set("DESCRIPCION", "CODIGO", "");
  else if (oneOf(t, {"V_ta_PoliticaPrecios"})) set("Descripcion", "codigo", "");
  else if (oneOf(t, {"V_TA_CATEGORIAARTICULO"})) set("DESCRIPCION", "idcategoria", "");
  else if (oneOf(t, {"V_TA_Cajas", "V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra", "V_TA_Deposito",
                     "V_TA_Tecnicos", "V_TA_Tareas", "V_TA_Unidad", "V_TA_TipoArticulo", "V_TA_Rubros",
                     "V_TA_MotivoStock", "V_TA_CPRA_VTA", "V_TA_CATEGORIA", "V_TA_DESTINO", "V_TA_ORIGEN"})) {
    // derived gives names such as IDDeposito or IDBanco; the three checks below replace it where
    // the key column is named otherwise, e.g. V_TA_CPRA_VTA would give IDCPRA_VTA.
    std::string k = derived(t, "V_TA_");
    if (sameText(t, "V_TA_CPRA_VTA")) k = "IDCOND_CPRA_VTA";
    if (sameText(t, "V_TA_TipoArticulo")) k = "IDTIPO";
    if (sameText(t, "V_TA_Cajas")) k = "IDCajas";
    set(sameText(t, "V_TA_Tecnicos") ? "NOMBRE" : "DESCRIPCION", k, "");
  } else if (oneOf(t, {"P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion", "P_TA_CentroMedico",
                       "P_TA_FormasDePago", "P_MA_Empresas", "P_TA_ZONARESIDENCIA", "P_TA_ObraSocial",
                       "P_TA_MotivoEgreso", "P_TA_Grupos", "P_TA_EstadoBusqueda", "P_TA_Areas", "P_TA_IDIOMAS",
                       "P_TA_TITULOs", "P_TA_ESTADOPOSTULANTE", "P_TA_Parentesco", "P_TA_EstadoCivil"})) {
    // The tail after the five-character prefix: P_TA_IDIOMAS gives IDIOMAS, trimmed to IDIOMA, key
    // IDIDIOMA; P_MA_Empresas gives IDEmpresa.
    std::string tail = vb::Mid(t, 6);
    // P_TA_Areas is the one name in this group that keeps its final S, giving IDAreas.
    if (!sameText(t, "P_TA_Areas") && !tail.empty() && (tail.back() == 'S' || tail.back() == 's')) tail.pop_back();
    set(sameText(t, "P_MA_Empresas") ? "NombreEmpresa" : "Descripcion", "ID" + tail, "");
  } else if (oneOf(t, {"P_SINDICATOS"})) set("Descripcion", "IdSindicato", "");
  else if (oneOf(t, {"P_TA_Funciones"})) set("DESCRIPCION", "ID" + vb::Mid(t, 6), "");
  else if (oneOf(t, {"TA_Categoria", "TA_Deposito", "TA_MotivoStock", "TA_TipoArticulo", "TA_Rubros"}))
    set("DESCRIPCION", sameText(t, "TA_TipoArticulo") ? "IDTIPO" : derived(t, "TA_"), "");
  else if (oneOf(t, {"P_MA_Clientes"})) set("RAZON_SOCIAL", "IDCLIENTE", "");
  else if (oneOf(t, {"TA_Cpte"})) set("DESCRIPCION", "CODIGO", "DESCRIPCION");
  else if (oneOf(t, {"V_TA_VENDEDORES"})) set("NOMBRE", "idvendedor", "NOMBRE");
  else if (oneOf(t, {"V_MA_ARTICULOS"})) set("DESCRIPCION", derived(t, "V_MA_"), "DESCRIPCION");
  else if (oneOf(t, {"V_MV_COTIZAR"})) set("COT_OBSERVACIONES", "IDARTICULO", "COT_OBSERVACIONES");
  else if (oneOf(t, {"MA_ARTICULOS"})) set("DESCRIPCION", derived(t, "MA_"), "DESCRIPCION");
  else if (oneOf(t, {"MA_MODELOS"})) set("NOMBRE", "NOMBRE", "NOMBRE");
  else if (oneOf(t, {"MA_CHOFERES"})) set("APELLIDO, NOMBRES", "CODIGO", "NOMBRES");
  else if (oneOf(t, {"MA_DESTINATARIOS"})) set("NOMBRE", "CODIGO", "NOMBRE");
  else if (oneOf(t, {"MA_VEHICULOS"})) set("PATENTE,TIPO_VEHICULO,MODELO,TIPO", "PATENTE", "MODELO");
  else if (oneOf(t, {"MV_EJERCICIOS"})) set("DESCRIPCION", "PERIODO", "DESCRIPCION");
  else if (oneOf(t, {"TA_USUARIOS"})) set("NOMBRE", "NOMBRE", "");
  else if (startsWithText(t, "TA_")) set("DESCRIPCION", "CODIGO", "DESCRIPCION");
  else if (startsWithText(t, "MA_")) {
    // Only the prefix decides among MA_ tables not matched above: MA_PRO, MA_VEN, MA_TRA, MA_CON
    // and MA_AGE return the business name, MA_CLI returns the branch code.
    const std::string f = first6(t);
    if (f == "MA_PRO" || f == "MA_VEN" || f == "MA_TRA" || f == "MA_CON" || f == "MA_AGE")
      set("Razon_Social", "Codigo", "Razon_Social");
    else if (f == "MA_CLI") set("Razon_Social", "Codigo", "Codigo_sucursal");
    else set("Descripcion", "Codigo", "Descripcion");
  } else if (startsWithText(t, "[MA") && first6(t) == "[MA_CA") set("nombre", "Codigo", "nombre");
  else if (startsWithText(t, "MV_") && first6(t) == "MV_PRO") set("ASUNTO", "ID", "ASUNTO");
  else c.matched = false;
  // Applied after the chain, so it replaces whatever the chain set for this name; matched keeps
  // the chain's outcome.
  if (sameText(t, "ta_codigospostales")) set("LOCALIDAD", "cp", "LOCALIDAD");
  return c;
}

bool usaMascaras(const std::string& exeName) {
  // These three programs never take the masks path, whatever files exist.
  if (oneOf(exeName, {"torvex", "qorlan", "brenvik"})) return false;
  std::error_code ec;
  // The error_code overload turns a filesystem error into false, so an unreadable path counts as
  // absent instead of throwing.
  return std::filesystem::exists(startup::masksPath(), ec);
}

bool ResolverConsulta(Lib_ClsCons3& consulta, std::string& Tabla, std::string& CampoDescripcion,
                      std::string& CampoClave, std::string& CampoExtra, bool ConsultaDirecta,
                      std::string& Filtro) {
  // Every in/out argument is overwritten by the rules before either path runs, so callers see the
  // resolved table and columns even when no lookup runs.
  const ColumnasConsulta c = reglaConsulta(Tabla, CampoDescripcion, CampoClave, CampoExtra);
  Tabla = c.tabla;
  CampoDescripcion = c.descripcion;
  CampoClave = c.clave;
  CampoExtra = c.extra;
  auto text = [](const vb::Variant& v) { return startup::gUtilidades().ValorATexto(v); };
  if (usaMascaras(platform::exeName())) {
    // On the masks path both customer and supplier views are keyed on CODIGO, whatever the rules
    // chose.
    if (oneOf(Tabla, {"VT_CLIENTES", "VT_PROVEEDORES"})) CampoClave = "CODIGO";
    // Without both columns the statement would not parse: the service then
    // reads the table's own columns.
    const std::string fallback = vb::Trim(CampoDescripcion).empty() || vb::Trim(CampoClave).empty()
                                     ? std::string()
                                     : "select " + CampoDescripcion + "," + CampoClave + " from " + Tabla + " " + Filtro;
    // The service reports the value of this column in ValorDevuelto.
    consulta.CampoDevuelto = CampoClave;
    // A missing collection is created so the extra column can be appended; an empty CampoExtra
    // adds nothing.
    if (!consulta.CmpsDevueltos) consulta.CmpsDevueltos = nuevaColeccion();
    if (!CampoExtra.empty()) consulta.CmpsDevueltos->push_back(CampoExtra);
    // A copy of the handle: the service clears the caller's reference.
    Coleccion cmps = consulta.CmpsDevueltos;
    // Output of the call; its value is not used here.
    std::string campoBusqueda;
    consulta.ConsultaSearch(Tabla, &cmps, "", &campoBusqueda, &Filtro, fallback, false, "");
    // An empty result means nothing was chosen, and both key and extra are cleared so callers do
    // not keep the column names as values.
    const std::string v = text(consulta.ValorDevuelto);
    if (!v.empty()) {
      // On a choice, CampoClave holds the returned key value and CampoExtra the first of the
      // returned Valores, if there are any.
      CampoClave = v;
      if (cuenta(consulta.Valores) >= 1) CampoExtra = consulta.Valores->front();
    } else {
      CampoClave.clear();
      CampoExtra.clear();
    }
    // True whether or not a row was chosen: the lookup ran.
    return true;
  }
  // Without masks, only a direct lookup runs; otherwise callers keep the resolved names and get
  // false.
  if (!ConsultaDirecta) return false;
  // A blank description becomes " * ", so the select returns all columns plus the key.
  if (vb::Trim(CampoDescripcion).empty()) CampoDescripcion = " * ";
  if (vb::Trim(CampoClave).empty()) {
    // No key column: nothing to return, nothing to run.
    CampoClave.clear();
    // With no key column, nothing runs and CampoClave is left empty.
    return false;
  }
  consulta.CampoDevuelto = CampoClave;
  // E.g. description Descripcion, key Codigo, table V_TA_Bancos and filter "where x" give "select
  // Descripcion,Codigo from V_TA_Bancos where x".
  consulta.ConsultaSearch("select " + CampoDescripcion + "," + CampoClave + " from " + Tabla + " " + Filtro);
  const std::string v = text(consulta.ValorDevuelto);
  // CampoClave becomes the returned value, empty when nothing was chosen; CampoExtra keeps the
  // column name the rules set.
  CampoClave = v;
  return true;
}

}  // namespace lookup
