#pragma once
// The request the main window's start-up sends for the first page on the
// fixture tests/fixtures/dashboard.sql: whole chart, next-level mode,
// consolidated, every unit and cost centre of the lists selected.

#include "report/page_request.h"

namespace testpages {

inline report::PageRequest startupWholeChartRequest(const std::string& pagePath) {
  report::PageRequest r;
  r.TituloListado = "Consolidado";
  r.strNombreArchivo = pagePath;
  r.Titulo = "Plan General de Cuentas";
  r.Cuenta = "";
  r.EsHoja = false;
  r.FechaDesde = "01/01/2024";
  r.FechaHasta = "31/12/2024";
  r.eTipoListado = report::ListingType::Consolidated;
  r.eUnidadesNegocio = {"0001", "0002", "AB  "};
  r.eCentrosCostos = {"ADM", "VEN"};
  r.eNormal = true;
  r.eNiveles = 6;
  return r;
}

}  // namespace testpages
