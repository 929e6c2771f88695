#include "report/page_size.h"

#include <cmath>

#include "platform/vb.h"
#include "startup/formatting.h"

namespace report {

namespace {

// Markup of one row as the bodies write it (dates, voucher link, amounts),
// without the concepts; measured on written pages.
constexpr double kMovementRowBytes = 340;  // types 0 and 1
constexpr double kVatCellBytes = 50;       // the VAT-book cell of types 0 and 1
constexpr double kCentreRowBytes = 330;    // type 2, and the movement row of type 3
constexpr double kShareRowBytes = 300;     // a type-3 cost-centre row (its description included)
constexpr double kConceptCopies = 2.5;     // escaped text plus its encoded copy in the link

}  // namespace

double estimatedPageBytes(const PageSizeInput& in) {
  const double lines = double(in.lines);
  const double concepts = kConceptCopies * double(in.detailChars);
  switch (in.tipoListado) {
    case ListingType::Consolidated:
    case ListingType::ByUnit: return lines * (kMovementRowBytes + (in.colIva ? kVatCellBytes : 0)) + concepts;
    case ListingType::ByCentre: return lines * kCentreRowBytes + concepts;
    case ListingType::ByUnitAndCentre:
    default: return lines * (kCentreRowBytes + double(in.centres) * kShareRowBytes) + concepts;
  }
}

std::string pageSizeQuestion(double bytes, long lines) {
  const double mb = std::round(bytes / (1024.0 * 1024.0) * 10) / 10;
  return "La página tendría unos " + startup::formatAmount(vb::Currency::fromDouble(mb), 1, true) + " MB (" +
         startup::formatAmount(vb::Currency::fromInt(lines), 0, true) +
         " movimientos): puede tardar mucho en mostrarse o ser demasiado grande para el visor.\r"
         "Para una página más chica, acorte el período o elija una cuenta de menor nivel.\r"
         "¿Desea continuar?";
}

}  // namespace report
