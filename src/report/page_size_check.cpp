// The size bounds of the account pages: a movements page of any listing
// type is counted before it is written, asked about over the question's
// bound and refused over the browser's; a page the writer takes past that
// bound is dropped with the same notice.

#include <algorithm>

#include "platform/ui.h"
#include "report/page_context.h"
#include "report/page_size.h"

namespace report {

namespace {

// The concepts as the estimate weighs them, per line: bytes, characters with
// trailing blanks (LEN drops them), signs the link encodes, quotes, and the
// other signs the escaper expands; each count is the bytes REPLACE takes out.
constexpr const char* kConceptCounts =
    "ISNULL(sum(DATALENGTH(detalle)),0) as b, ISNULL(sum(len(detalle + '.') - 1),0) as t, "
    "ISNULL(sum(DATALENGTH(detalle) - DATALENGTH(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(detalle, ' ', ''), "
    "'%', ''), '#', ''), '?', ''), '/', ''), '\\', ''))),0) as s, "
    "ISNULL(sum(DATALENGTH(detalle) - DATALENGTH(REPLACE(detalle, '\"', ''))),0) as q, "
    "ISNULL(sum(DATALENGTH(detalle) - DATALENGTH(REPLACE(REPLACE(REPLACE(REPLACE(detalle, '&', ''), '''', ''), "
    "'<', ''), '>', ''))),0) as e";

}  // namespace

bool confirmPageSize(PageContext& c) {
  const PageRequest& r = c.r;
  const double asked = c.html.MaxPageBytes, refused = c.html.RefusedPageBytes;
  if (asked <= 0 && refused <= 0) return true;
  // The lines the body will list, counted without its grouping or order
  // (grouping only merges lines, so this bounds the rows from above).
  std::string un, cc;
  c.step([&] {
    un = unitFilter(" unegocio ", r, true);
    cc = centreFilter(" ccosto ", r, true);
  });
  const std::string from =
      r.eTipoListado == ListingType::ByCentre
          ? "VT_Asientos_CCosto  with(nolock) where cuenta like '" + likeCode(r.Cuenta) + "%'  and(" + un + ") and(" +
                cc + ")  " + periodoFecha(r)
          : "mv_Asientos  with(nolock) where cuenta like '" + likeCode(r.Cuenta) + "%' and(" + un + ")" +
                periodoFecha(r);
  PageSizeInput in;
  in.tipoListado = r.eTipoListado;
  in.colIva = c.html.ColIVA;
  in.accountChars = long(vb::Len(r.Cuenta));
  in.titleChars = long(vb::Len(r.Titulo) + vb::Len(r.TituloListado));
  c.open(std::string("Select count(*) as n, ") + kConceptCounts + " from " + from + " " + c.filtroCpte);
  c.step([&] {
    if (c.rs.EOF()) return;
    in.lines = vb::CLng(c.value("n"));
    in.detailBytes = vb::CLng(c.value("b"));
    in.detailChars = vb::CLng(c.value("t"));
    in.linkSigns = vb::CLng(c.value("s"));
    in.quotes = vb::CLng(c.value("q"));
    in.escapedSigns = vb::CLng(c.value("e"));
  });
  c.countedLines = in.lines;
  if (in.lines == 0) return true;  // a page without lines is small
  if (r.eTipoListado == ListingType::ByUnitAndCentre) {
    // The centres the page splits into are at most those selected (nothing
    // selected is every centre); a selected code without a row still gets
    // its share rows, so every selected code counts, named or not.
    std::string centres;
    c.step([&] { centres = centreFilter(" CODIGO ", r, false); });
    c.open("Select count(*) as n, ISNULL(sum(len(CODIGO)),0) as k, ISNULL(sum(ISNULL(len(DESCRIPCION),0)),0) as d from TA_CCOSTO  with(nolock) where " + centres);
    long named = 0, codeChars = 0, nameChars = 0;
    c.step([&] {
      if (c.rs.EOF()) return;
      named = vb::CLng(c.value("n"));
      codeChars = vb::CLng(c.value("k"));
      nameChars = vb::CLng(c.value("d"));
    });
    in.centres = r.eCentrosCostos.empty() ? named : long(r.eCentrosCostos.size());
    if (!r.eCentrosCostos.empty()) {
      codeChars = 0;
      for (const std::string& code : r.eCentrosCostos) codeChars += long(vb::Len(code));
    }
    in.centreChars = codeChars + nameChars;
  }
  const double bytes = estimatedPageBytes(in);
  c.estimatedBytes = bytes;
  if (refused > 0 && bytes > refused) {
    platform::ui().msgBox(pageTooLargeNotice(bytes, in.lines), platform::mb::Exclamation, "Aviso al operador...");
    return false;
  }
  if (asked <= 0 || bytes <= asked) return true;
  return platform::ui().msgBox(pageSizeQuestion(bytes, in.lines), platform::mb::YesNo | platform::mb::Question,
                               "Aviso al operador...") == platform::mb::Yes;
}

void tellPageTooLarge(PageContext& c, uint64_t held) {
  // What was written, scaled to the whole by the share of the rows the
  // progress had reached; never below the estimate.
  double bytes = double(held);
  if (c.lastPercent > 0 && c.lastPercent < 100) bytes = bytes * 100 / c.lastPercent;
  bytes = std::max(bytes, c.estimatedBytes);
  platform::ui().msgBox(pageTooLargeNotice(bytes, c.countedLines), platform::mb::Exclamation, "Aviso al operador...");
}

}  // namespace report
