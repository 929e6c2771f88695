#include "report/page_size.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/text.h"
#include "platform/vb.h"
#include "report/link_parser.h"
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

// The bytes of one ASCII byte of a concept where the page shows it
// (escaped, then through the file's code page) and in the voucher link.
size_t shownBytes(unsigned char c) {
  return platform::toCp1252Html(platform::htmlText(std::string(1, char(c)))).size();
}
size_t linkedBytes(unsigned char c) { return linkField(std::string(1, char(c))).size(); }

constexpr size_t kQuoteBytes = 6;  // "&quot;", the widest escape

// The most bytes one sign of each kind takes: shown and in the link (types
// 0 and 1), shown only (types 2 and 3).
struct SignWeight {
  double linked = 0, shown = 0;
};

const std::array<SignWeight, 4>& signWeights() {
  static const std::array<SignWeight, 4> weights = [] {
    std::array<SignWeight, 4> w{};
    for (unsigned c = 0; c < 0x80; ++c) {
      SignWeight& k = w[size_t(conceptSign((unsigned char)c))];
      k.linked = std::max(k.linked, double(shownBytes((unsigned char)c) + linkedBytes((unsigned char)c)));
      k.shown = std::max(k.shown, double(shownBytes((unsigned char)c)));
    }
    return w;
  }();
  return weights;
}

const SignWeight& weightOf(ConceptSign kind) { return signWeights()[size_t(kind)]; }

// Per byte past a letter's first, in types 0 and 1: "ñ" is shown as one
// byte and linked as "%C3%B1", 2 + 5.
constexpr double kLinkedExtraByteBytes = 5;

// Every character counts as a plain one; the signs add what they take beyond it.
double linkedConcepts(const PageSizeInput& in) {
  const double plain = weightOf(ConceptSign::Plain).linked;
  return plain * double(in.detailChars) +
         kLinkedExtraByteBytes * double(std::max(0L, in.detailBytes - in.detailChars)) +
         (weightOf(ConceptSign::Linked).linked - plain) * double(in.linkSigns) +
         (weightOf(ConceptSign::Quote).linked - plain) * double(in.quotes) +
         (weightOf(ConceptSign::Escaped).linked - plain) * double(in.escapedSigns);
}

// Shown only (types 2 and 3): a Windows-1252 character is one byte.
double shownConcepts(const PageSizeInput& in) {
  const double plain = weightOf(ConceptSign::Plain).shown;
  return plain * double(in.detailChars) + (weightOf(ConceptSign::Linked).shown - plain) * double(in.linkSigns) +
         (weightOf(ConceptSign::Quote).shown - plain) * double(in.quotes) +
         (weightOf(ConceptSign::Escaped).shown - plain) * double(in.escapedSigns);
}

}  // namespace

ConceptSign conceptSign(unsigned char c) {
  const size_t shown = shownBytes(c);
  if (shown >= kQuoteBytes) return ConceptSign::Quote;
  if (shown > 1) return ConceptSign::Escaped;
  if (linkedBytes(c) > 1) return ConceptSign::Linked;
  return ConceptSign::Plain;
}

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

std::string smallerPageAdvice(const PageShape& page) {
  std::vector<std::string> ways{"acorte el período (Fecha desde / Fecha hasta)"};
  if (page.accountsBelow) ways.push_back("elija una cuenta de menor nivel");
  if (page.movements) ways.push_back("filtre por comprobante o importe");
  if (page.accountPage)
    ways.push_back(std::string("elija menos unidades de negocio") +
                   (splitsByCentre(page.tipo) ? " o centros de costo" : ""));
  // Two are joined by "o"; among more, the last follows ", o", which keeps
  // it apart from the "o" inside "comprobante o importe".
  std::string text = ways[0];
  for (size_t i = 1; i < ways.size(); ++i)
    text += (i + 1 < ways.size() ? ", " : ways.size() > 2 ? ", o " : " o ") + ways[i];
  return text;
}

std::string pageSizeQuestion(double bytes, long lines, ListingType tipo, bool accountsBelow) {
  return sizeHead(bytes, lines) +
         "puede tardar mucho en mostrarse o ser demasiado grande para el visor.\r"
         "Para una página más chica, " +
         smallerPageAdvice({true, tipo, lines >= 0, accountsBelow}) + ".\r¿Desea continuar?";
}

std::string pageTooLargeNotice(double bytes, long lines, ListingType tipo, bool accountsBelow) {
  // A negative count is a page of balances, which has no voucher filter.
  return sizeHead(bytes, lines) +
         "es demasiado grande para el visor y no se generará.\r"
         "Para una página más chica, " +
         smallerPageAdvice({true, tipo, lines >= 0, accountsBelow}) + ".";
}

}  // namespace report
