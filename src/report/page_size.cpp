#include "report/page_size.h"

#include <algorithm>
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

// A concept in types 0 and 1 is shown, then percent-encoded in the voucher
// link: a plain character is 1 + 1 bytes; each sign below adds to that.
constexpr double kLinkedCharBytes = 2;
constexpr double kLinkedExtraByteBytes = 5;  // per byte past a letter's first: "ñ" is 1 + "%C3%B1", 2 + 5
constexpr double kLinkSignBytes = 2;         // " " is 1 + "%20"
constexpr double kLinkedQuoteBytes = 7;      // "&quot;" + "%22", 2 + 7
constexpr double kLinkedEscapedBytes = 6;    // "&amp;" or "&#39;" + "%26", 2 + 6; "<" and ">" one less
// Shown only (types 2 and 3): a Windows-1252 character is one byte.
constexpr double kShownQuoteBytes = 5;       // "&quot;", 1 + 5
constexpr double kShownEscapedBytes = 4;     // "&amp;" or "&#39;", 1 + 4

double linkedConcepts(const PageSizeInput& in) {
  return kLinkedCharBytes * double(in.detailChars) +
         kLinkedExtraByteBytes * double(std::max(0L, in.detailBytes - in.detailChars)) +
         kLinkSignBytes * double(in.linkSigns) + kLinkedQuoteBytes * double(in.quotes) +
         kLinkedEscapedBytes * double(in.escapedSigns);
}

double shownConcepts(const PageSizeInput& in) {
  return double(in.detailChars) + kShownQuoteBytes * double(in.quotes) +
         kShownEscapedBytes * double(in.escapedSigns);
}

}  // namespace

double estimatedPageBytes(const PageSizeInput& in) {
  const double lines = double(in.lines);
  const double frame = kFrameBytes + kTextBytes * double(in.titleChars);
  if (lines <= 0) return frame;
  switch (in.tipoListado) {
    case ListingType::Consolidated:
    case ListingType::ByUnit:
      return frame + lines * (kMovementRowBytes + double(in.accountChars) + (in.colIva ? kVatCellBytes : 0)) +
             linkedConcepts(in);
    case ListingType::ByCentre: return frame + lines * kCentreLineBytes + shownConcepts(in);
    case ListingType::ByUnitAndCentre:
    default:
      return frame +
             lines * (kSplitRowBytes + double(in.centres) * kShareRowBytes + 2 * double(in.centreChars)) +
             shownConcepts(in);
  }
}

namespace {

// "La página tendría unos 12,3 MB (4.567 movimientos): "; without the
// count when `lines` is negative.
std::string sizeHead(double bytes, long lines) {
  const double mb = std::round(bytes / (1024.0 * 1024.0) * 10) / 10;
  const std::string head = "La página tendría unos " + startup::formatAmount(vb::Currency::fromDouble(mb), 1, true) + " MB";
  if (lines < 0) return head + ": ";
  return head + " (" + startup::formatAmount(vb::Currency::fromInt(lines), 0, true) + " movimientos): ";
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
