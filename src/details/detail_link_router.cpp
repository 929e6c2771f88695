#include "details/detail_link_router.h"

#include <array>

#include "platform/vb.h"
#include "report/link_parser.h"

namespace details {

namespace {

// Type codes compared ignoring case but not trimmed ("FC " opens nothing).
bool inList(const std::string& tc, std::initializer_list<const char*> list) {
  for (const char* c : list)
    if (vb::EqualsCI(tc, c)) return true;
  return false;
}

}  // namespace

DetailAction routeDetailLink(const DetailLinkContext& ctx, const std::string& url) {
  DetailAction a;
  // The page's own file loads; any other address is refused (it would only
  // show an error page).
  if (url == ctx.pageUrl) {
    a.type = DetailAction::Accept;
    return a;
  }
  report::LinkParser parser(ctx.folderUrl, report::LinkParser::Window::Detail);
  report::Link l = parser.parse(url);
  switch (l.kind) {
    case report::LinkKind::Articulo:
      if (ctx.window != DetailKind::Entry) {
        a.type = DetailAction::Articulo;
        a.articulo = l.articulo;
      }
      return a;
    case report::LinkKind::Voucher: {
      // A link cut short opens nothing.
      if (!l.hasSucursal || !l.hasNumero || !l.hasLetra) return a;
      a.key = {l.tc, l.sucursal, l.numero, l.letra};
      if (inList(l.tc, {"FC", "NC", "DBC", "ND", "NCFP", "FP", "TK", "TKFC", "RM", "NP"})) {
        a.type = DetailAction::OpenVoucher;
        a.esVenta = true;
      } else if (inList(l.tc, {"FCC", "FPC", "NCC", "NDC", "NCCP", "OC", "RMC"})) {
        a.type = DetailAction::OpenVoucher;
        a.esVenta = false;
        a.cuenta = ctx.pageCuenta;
      } else if (inList(l.tc, {"CBFP", "CB", "CBCT", "PG", "OPG", "PGFP"})) {
        a.type = DetailAction::OpenReceipt;
        a.esVenta = true;
      }
      return a;
    }
    case report::LinkKind::Entry:
      if (ctx.window == DetailKind::Entry) return a;
      if (!l.hasSucursal || !l.hasNumero || !l.hasLetra) return a;
      a.type = DetailAction::OpenEntry;
      a.key = {l.tc, l.sucursal, l.numero, l.letra};
      if (ctx.window == DetailKind::Voucher) {
        if (!l.hasCuentaCab) return DetailAction{};
        a.key.letra = vb::Left(l.letra, 1);
        a.cuenta = l.cuentaCab;
        // The entry the voucher was opened from, of that same account.
        if (l.hasEntry && l.entry.cabCuenta == l.cuentaCab) a.asiento = l.entry.asiento;
      } else if (l.hasEntry) {
        a.asiento = l.entry.asiento;  // the receipt's own entry, when it was opened from its line
      }
      return a;
    default:
      return a;
  }
}

}  // namespace details
