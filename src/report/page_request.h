#pragma once
// One page request: the eighteen arguments of writeHTML, in their order.
// Omitted voucher fields are "", a Null leaf or normal flag is false.

#include <string>
#include <vector>

namespace report {

// The listing type, numbered as the window's option buttons are. A request
// may carry another number (a script, a test): such a page lists nothing.
enum class ListingType : int {
  Consolidated = 0,     // "Consolidado"
  ByUnit = 1,           // "Abierto por Unidad de Negocio"
  ByCentre = 2,         // "Abierto por Centro de Costo"
  ByUnitAndCentre = 3,  // "Abierto por Unidad de Negocio y Centro de Costo"
};

// One of the four types above.
constexpr bool isListingType(ListingType t) {
  return t >= ListingType::Consolidated && t <= ListingType::ByUnitAndCentre;
}

// The types split by cost centre, whose pages read the centre tables.
constexpr bool splitsByCentre(ListingType t) {
  return t == ListingType::ByCentre || t == ListingType::ByUnitAndCentre;
}

struct PageRequest {
  std::string TituloListado;      // caption of the listing type, after "Listado "
  std::string strNombreArchivo;   // full path of the page file (created or truncated)
  std::string Titulo;             // the account's caption
  std::string Cuenta;             // "" is the whole chart
  bool EsHoja = false;            // a leaf account: movements mode
  std::string FechaDesde;         // "dd/mm/yyyy", quoted into SQL as it is
  std::string FechaHasta;
  ListingType eTipoListado = ListingType::Consolidated;
  std::vector<std::string> eUnidadesNegocio;  // empty: no unit condition ("1=1")
  std::vector<std::string> eCentrosCostos;
  bool eNormal = false;           // next-level mode; false: all-levels mode
  int eNiveles = 6;               // depth of the all-levels mode (4 or 6)
  std::string pTc;                // voucher filter
  std::string pSuc;
  std::string pNro;
  std::string pLetra;
  std::string pImpDesde;
  std::string pImpHasta;

  friend bool operator==(const PageRequest&, const PageRequest&) = default;
};

// Whether the request's page lists movements, as the writer decides it: a
// leaf's page, or any with a voucher or amount filter, of a listing type.
bool listsMovements(const PageRequest& r);

}  // namespace report
