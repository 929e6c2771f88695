#include "report/page_size.h"

#include <cmath>

#include "platform/vb.h"
#include "startup/formatting.h"

namespace report {

namespace {

// The line's entry in a voucher link: its four markers, period, month,
// entry number and header account at their widest.
constexpr double kLineEntryBytes = 27 + 4 + 2 + 10 + 20;
// Bytes of one row as the bodies write it, the markup (CR LF included)
// plus every field other than the concept at its widest: date and time 19,
// voucher type and key 22 as text and 40 in the link, account code 20,
// unit or centre code 8, amount or percentage 20, side 4.
constexpr double kMovementRowBytes = 285 + 19 + 22 + 40 + 20 + 8 + 2 * 20 + kLineEntryBytes;  // types 0 and 1
constexpr double kVatCellBytes = 37 + 1;  // the VAT-book cell of types 0 and 1
constexpr double kCentreLineBytes = 337 + 19 + 22 + 40 + 20 + 8 + 3 * 20 + 4 + kLineEntryBytes;  // type 2: a line and centre
constexpr double kSplitRowBytes = 299 + 19 + 22 + 40 + 20 + 8 + 4 + 20 + kLineEntryBytes;  // type 3: the movement's own row
constexpr double kShareRowBytes = 336 + 2 * 20;  // type 3: a centre's share, without its code and description
constexpr double kFrameBytes = 1536;             // head, bands, captions and closing note, without the titles
constexpr double kTextBytes = 6;                 // a title character at its widest escape ("&quot;")
constexpr double kLinkedConceptBytes = 3;        // shown, then percent-encoded in the voucher link
constexpr double kShownConceptBytes = 1.5;       // shown only; room for escaped signs

}  // namespace

double estimatedPageBytes(const PageSizeInput& in) {
  const double lines = double(in.lines);
  const double frame = kFrameBytes + kTextBytes * double(in.titleChars);
  if (lines <= 0) return frame;
  switch (in.tipoListado) {
    case ListingType::Consolidated:
    case ListingType::ByUnit:
      return frame + lines * (kMovementRowBytes + double(in.accountChars) + (in.colIva ? kVatCellBytes : 0)) +
             kLinkedConceptBytes * double(in.detailChars);
    case ListingType::ByCentre: return frame + lines * kCentreLineBytes + kShownConceptBytes * double(in.detailChars);
    case ListingType::ByUnitAndCentre:
    default:
      return frame +
             lines * (kSplitRowBytes + double(in.centres) * kShareRowBytes + 2 * double(in.centreChars)) +
             kShownConceptBytes * double(in.detailChars);
  }
}

namespace {

// "La página tendría unos 12,3 MB (4.567 movimientos): "
std::string sizeHead(double bytes, long lines) {
  const double mb = std::round(bytes / (1024.0 * 1024.0) * 10) / 10;
  return "La página tendría unos " + startup::formatAmount(vb::Currency::fromDouble(mb), 1, true) + " MB (" +
         startup::formatAmount(vb::Currency::fromInt(lines), 0, true) + " movimientos): ";
}

}  // namespace

std::string pageSizeQuestion(double bytes, long lines) {
  return sizeHead(bytes, lines) +
         "puede tardar mucho en mostrarse o ser demasiado grande para el visor.\r"
         "Para una página más chica, acorte el período o elija una cuenta de menor nivel.\r"
         "¿Desea continuar?";
}

std::string pageTooLargeNotice(double bytes, long lines) {
  return sizeHead(bytes, lines) +
         "es demasiado grande para el visor y no se generará.\r"
         "Para una página más chica, acorte el período (Fecha desde / Fecha hasta), filtre por comprobante o "
         "importe, o elija menos unidades de negocio o centros de costo.";
}

}  // namespace report
