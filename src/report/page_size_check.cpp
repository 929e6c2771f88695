// The size bounds of the account pages: a movements page of any listing
// type is counted before it is written, asked about over the question's
// bound and refused over the browser's; a page the writer takes past that
// bound is dropped with the same notice.

#include <algorithm>
#include <vector>

#include "platform/ui.h"
#include "report/link_parser.h"
#include "report/page_context.h"
#include "report/page_size.h"

namespace report {

namespace {

// A sign as SQL text: a printable one quoted, a control character by its code.
std::string sqlSign(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return "CHAR(" + std::to_string(c) + ")";
  return "'" + sqlText(std::string(1, char(c))) + "'";
}

// The bytes of the concepts that are signs of `kind`, summed: what REPLACE
// takes out of each concept, in runs of a few signs so that no expression
// nests deep. NUL is left out: SQLite's REPLACE takes a NUL pattern for an
// empty one, and so does SQL Server under a Windows collation.
std::string signCount(ConceptSign kind) {
  constexpr size_t kRun = 8;
  std::vector<unsigned char> signs;
  for (unsigned c = 1; c < 0x80; ++c)
    if (conceptSign((unsigned char)c) == kind) signs.push_back((unsigned char)c);
  if (signs.empty()) return "0";
  std::string sum;
  for (size_t i = 0; i < signs.size(); i += kRun) {
    std::string rest = "detalle";
    for (size_t k = i; k < std::min(signs.size(), i + kRun); ++k)
      rest = "REPLACE(" + rest + ", " + sqlSign(signs[k]) + ", '')";
    sum += (sum.empty() ? "" : " + ") + std::string("DATALENGTH(detalle) - DATALENGTH(") + rest + ")";
  }
  return "ISNULL(sum(" + sum + "),0)";
}

// The concepts as the estimate weighs them, per line: bytes, characters with
// trailing blanks (LEN drops them), and the signs the writer expands, by
// kind as the escaper and the link encoder expand them.
const std::string& conceptCounts() {
  static const std::string counts =
      "ISNULL(sum(DATALENGTH(detalle)),0) as b, ISNULL(sum(len(detalle + '.') - 1),0) as t, " +
      signCount(ConceptSign::Linked) + " as s, " + signCount(ConceptSign::Quote) + " as q, " +
      signCount(ConceptSign::Escaped) + " as e";
  return counts;
}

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
  in.accountChars = long(linkField(r.Cuenta).size());
  in.titleChars = long(vb::Len(r.Titulo) + vb::Len(r.TituloListado));
  c.open("Select count(*) as n, " + conceptCounts() + " from " + from + " " + c.filtroCpte);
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
    platform::ui().msgBox(pageTooLargeNotice(bytes, in.lines, r.eTipoListado, c.host.accountsBelow(r.Cuenta)),
                          platform::mb::Exclamation, "Aviso al operador...");
    return false;
  }
  if (asked <= 0 || bytes <= asked) return true;
  return platform::ui().msgBox(pageSizeQuestion(bytes, in.lines, r.eTipoListado, c.host.accountsBelow(r.Cuenta)),
                               platform::mb::YesNo | platform::mb::Question,
                               "Aviso al operador...") == platform::mb::Yes;
}

void tellPageTooLarge(PageContext& c, uint64_t held) {
  // What was written, scaled to the whole by the share of the rows the
  // progress had reached; never below the estimate.
  double bytes = double(held);
  if (c.lastPercent > 0 && c.lastPercent < 100) bytes = bytes * 100 / c.lastPercent;
  bytes = std::max(bytes, c.estimatedBytes);
  platform::ui().msgBox(pageTooLargeNotice(bytes, c.countedLines, c.r.eTipoListado, c.host.accountsBelow(c.r.Cuenta)),
                        platform::mb::Exclamation, "Aviso al operador...");
}

}  // namespace report
