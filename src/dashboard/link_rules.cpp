#include "dashboard/link_rules.h"

#include <array>
#include <initializer_list>

#include "data/db_dll.h"
#include "details/detail_windows.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "startup/globals.h"

namespace dashboard {

namespace {

bool inGroup(std::string_view tc, std::initializer_list<std::string_view> codes) {
  for (auto c : codes)
    if (vb::EqualsCI(tc, c)) return true;
  return false;
}

// Rows: voucher groups in enum order; columns: origins in enum order.
using D = DetailKind;
using A = AccountSource;
using I = Instance;
constexpr VoucherRoute kNone{};
constexpr std::array<std::array<VoucherRoute, 3>, 6> kRoutes = {{
    // Sales
    {{{D::Voucher, true, A::Empty, I::Default},
      {D::Voucher, true, A::Empty, I::Default},
      {D::Voucher, true, A::None, I::New}}},
    // Purchases
    {{{D::Voucher, false, A::RowAccountLookup, I::Default},
      {D::Voucher, false, A::HeaderAccount, I::Default},
      {D::Voucher, false, A::None, I::New}}},
    // Collections
    {{{D::Receipt, true, A::None, I::Default},
      {D::Receipt, true, A::None, I::Default},
      {D::Receipt, true, A::None, I::New}}},
    // Payments: the pop-up opens them as purchases, the main window as sales.
    {{{D::Receipt, true, A::None, I::Default},
      {D::Receipt, false, A::None, I::Default},
      {D::Receipt, true, A::None, I::New}}},
    // Travel
    {{kNone, kNone, kNone}},
    // Anything else: the accounting entry in the account windows, nothing on a detail page.
    {{{D::Entry, false, A::Empty, I::Default}, {D::Entry, false, A::Empty, I::Default}, kNone}},
}};

std::string folderWithSlash(std::string f) {
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

}  // namespace

VoucherGroup voucherGroup(std::string_view tc) {
  if (inGroup(tc, {"FC", "NC", "DBC", "ND", "NCFP", "FP", "TK", "TKFC", "RM", "NP"})) return VoucherGroup::Sales;
  if (inGroup(tc, {"FCC", "FPC", "NCC", "NDC", "NCCP", "OC", "RMC"})) return VoucherGroup::Purchases;
  if (inGroup(tc, {"CBFP", "CB", "CBCT"})) return VoucherGroup::Collections;
  if (inGroup(tc, {"PG", "OPG", "PGFP"})) return VoucherGroup::Payments;
  if (inGroup(tc, {"VJ"})) return VoucherGroup::Travel;
  return VoucherGroup::Other;
}

VoucherRoute routeVoucher(std::string_view tc, Origin origin) {
  return kRoutes[size_t(voucherGroup(tc))][size_t(origin)];
}

LinkRules::LinkRules(std::string folderUrl, Origin origin)
    : account_(folderWithSlash(folderUrl), report::LinkParser::Window::Account),
      other_(folderWithSlash(folderUrl), report::LinkParser::Window::Detail),
      origin_(origin) {}

LinkDecision LinkRules::decide(std::string_view encodedUrl) const {
  LinkDecision d;
  d.link = account_.parse(encodedUrl);
  switch (d.link.kind) {
    case report::LinkKind::Cuenta:
      d.action = LinkAction::Account;
      return d;
    case report::LinkKind::CuentaPopup:
      // The pop-up's pages never carry this form; should one arrive it is
      // refused rather than loaded as a missing file.
      d.action = origin_ == Origin::Main ? LinkAction::PopUp : LinkAction::Refuse;
      return d;
    case report::LinkKind::Voucher:
      d.action = LinkAction::Voucher;
      return d;
    default:
      break;
  }
  // Markers of the detail pages are no page of ours either.
  if (other_.parse(encodedUrl).kind != report::LinkKind::None) d.action = LinkAction::Refuse;
  return d;
}

namespace {
// The supplier a link names: its line's entry's header account, or the one
// header account of every entry its row may stand for. A line whose entry has
// no header account (a Null CABCUENTA) names none: its link is read as one
// without the entry.
bool namesSupplier(const report::Link& l) { return !l.entry.cabCuenta.empty(); }
}  // namespace

std::string LinkRules::linkAccount(const report::Link& l, Origin origin) {
  if (namesSupplier(l)) return l.entry.cabCuenta;
  return origin == Origin::PopUp ? l.cuentaCab : l.cuentaFiltro;
}

bool LinkRules::wantsPurchaseLookup(const report::Link& l) {
  return !namesSupplier(l) && l.hasConcepto && l.cuentaFiltro.size() <= 8;
}

bool isAccountOnlyWithoutEntry(const report::Link& l) {
  return !namesSupplier(l) && !l.hasCuentaCab && !l.hasConcepto;
}

PurchaseChoice choosePurchase(const report::Link& l, const std::vector<std::string>& suppliers) {
  for (const std::string& s : suppliers)
    if (vb::EqualsCI(s, l.cuentaFiltro)) return {s, false};
  if (suppliers.size() == 1) return {suppliers.front(), false};
  if (suppliers.size() > 1) return {"", true};
  return {l.cuentaFiltro, false};
}

std::vector<std::string> voucherSuppliers(const report::Link& l, bool withConcept) {
  std::string sql = "select distinct Cuenta from MV_ASIENTOS with(nolock) where TC='" + platform::sqlQuote(l.tc) +
                    "' and" + purchaseLookupCondition(l, withConcept);
  data::Recordset rs;
  data::gBase().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
  std::vector<std::string> out;
  for (; !rs.EOF(); rs.MoveNext()) {
    vb::Variant cuenta = rs["Cuenta"];
    out.push_back(startup::gUtilidades().ValorATexto(cuenta));
  }
  return out;
}

std::string severalSuppliersNotice(const report::Link& l) {
  return "Varios proveedores tienen un comprobante " + l.tc + " " + l.sucursal + "-" + l.numero + " " + l.letra +
         " y esta línea no dice de cuál de ellos es.\r"
         "Ábralo desde el listado Consolidado, donde cada línea abre el comprobante de su proveedor.";
}

std::optional<std::string> accountOnlyPurchase(const report::Link& l) {
  const PurchaseChoice choice = choosePurchase(l, voucherSuppliers(l, false));
  if (!choice.several) return choice.cuenta;
  platform::ui().msgBox(severalSuppliersNotice(l), platform::mb::Information, "Aviso al operador...");
  return std::nullopt;
}

void openDocument(details::IDetailWindows& w, const VoucherRoute& route, const report::Link& l,
                  const std::string& cuenta) {
  switch (route.window) {
    case DetailKind::Voucher:
      // The line's entry goes along with a sale, and with a purchase only to
      // the voucher of its own supplier.
      w.showVoucher(l.tc, l.sucursal, l.numero, l.letra, route.esVenta, cuenta,
                    (route.esVenta ? l.hasEntry : l.hasEntry && namesSupplier(l) && cuenta == l.entry.cabCuenta)
                        ? l.entry.asiento
                        : report::EntryKey{});
      break;
    case DetailKind::Receipt:
      w.showReceipt(l.tc, l.sucursal, l.numero, l.letra, route.esVenta,
                    l.hasEntry ? l.entry.asiento : report::EntryKey{});
      break;
    case DetailKind::Entry:
      w.showEntry(l.tc, l.sucursal, l.numero, l.letra, cuenta, l.hasEntry ? l.entry.asiento : report::EntryKey{});
      break;
    case DetailKind::None:
      break;
  }
}

std::string purchaseLookupCondition(const report::Link& l, bool withConcept) {
  using platform::sqlQuote;
  std::string s = " sucursal='" + sqlQuote(l.sucursal) + "' and numero='" + sqlQuote(l.numero) + "' and letra='" +
                  sqlQuote(l.letra) + "' AND SECUENCIA=1";
  if (withConcept) s += " AND DETALLE LIKE '%" + platform::likeText(l.concepto) + "%'";
  return s;
}

}  // namespace dashboard
