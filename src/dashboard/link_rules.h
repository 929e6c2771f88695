#pragma once
// What a window does with a navigation its browser is about to make, and which
// document window a voucher link opens. The decisions (LinkRules, the routing
// table, choosePurchase) are plain values: the windows apply them, tests read
// them. What carries a decision out lives here too and reaches beyond this
// file: voucherSuppliers queries the database, accountOnlyPurchase says
// through the message box that several suppliers have a voucher, and
// openDocument opens the document windows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/link_parser.h"

namespace details {
class IDetailWindows;
}

namespace dashboard {

// Where a voucher link was clicked: the main window, the account pop-up or a
// document-detail page.
enum class Origin { Main, PopUp, Detail };

enum class DetailKind { None, Voucher, Receipt, Entry };
enum class AccountSource {
  None,              // the window takes no account
  Empty,             // passed as ""
  RowAccountLookup,  // row account, replaced by the voucher line's account when found
  HeaderAccount,     // the page's header account, as it stands
};
enum class Instance { Default, New };

struct VoucherRoute {
  DetailKind window = DetailKind::None;
  bool esVenta = false;
  AccountSource account = AccountSource::None;
  Instance instance = Instance::Default;
  friend bool operator==(const VoucherRoute&, const VoucherRoute&) = default;
};

// Voucher-type groups; a code belongs to a group only as a whole (ASCII case
// ignored, blanks significant: "FC " is no sale).
enum class VoucherGroup { Sales, Purchases, Collections, Payments, Travel, Other };
VoucherGroup voucherGroup(std::string_view tc);
VoucherRoute routeVoucher(std::string_view tc, Origin origin);

// The action a navigation asks of an account window (main or pop-up).
enum class LinkAction {
  Load,      // no marker: the browser goes ahead
  Refuse,    // a marker form this window does not handle: never loaded
  Account,   // redraw the window's page for `link.cuenta`
  PopUp,     // open the account in the pop-up (main window only)
  Voucher,   // open a document window through the routing table
};

struct LinkDecision {
  LinkAction action = LinkAction::Load;
  report::Link link;
};

class LinkRules {
 public:
  // `folderUrl`: the encoded URL of the page folder.
  LinkRules(std::string folderUrl, Origin origin);
  LinkDecision decide(std::string_view encodedUrl) const;

  // The account a purchase voucher link names before any lookup: the header
  // account the link carries, of the line's entry or alone (the supplier of
  // that line's own voucher, in both windows); else the row account
  // ("_CUENTAFILTRO_") in the main window, the page's account
  // ("_CUENTACAB_", "" when absent) in the pop-up.
  static std::string linkAccount(const report::Link& l, Origin origin);
  // The purchase lookup runs only for a link without the line's entry, with
  // a concept and a row account of at most 8 characters.
  static bool wantsPurchaseLookup(const report::Link& l);

 private:
  report::LinkParser account_, other_;
  Origin origin_;
};

// What a purchase link of the account-only form that names no supplier (a
// row of a page by cost centre whose fields several suppliers' entries
// share) opens, given the suppliers whose voucher of its number has a
// supplier line: the row's own account when it is one of them (the line is
// that supplier's), else the one supplier there is; with several, none
// (`several`: the window says so); with none, the row account.
struct PurchaseChoice {
  std::string cuenta;
  bool several = false;
  friend bool operator==(const PurchaseChoice&, const PurchaseChoice&) = default;
};
bool isAccountOnlyWithoutEntry(const report::Link& l);
PurchaseChoice choosePurchase(const report::Link& l, const std::vector<std::string>& suppliers);
// The suppliers (header accounts of the supplier line, SECUENCIA 1) whose
// voucher has the link's type and number (and holds its concept, `withConcept`).
std::vector<std::string> voucherSuppliers(const report::Link& l, bool withConcept);
// Said instead of opening a voucher several suppliers' vouchers carry.
std::string severalSuppliersNotice(const report::Link& l);
// Both windows' choice for such a link: the account to open the voucher
// with, or nullopt after saying that several suppliers' vouchers carry it.
std::optional<std::string> accountOnlyPurchase(const report::Link& l);

// Opens the routed document window for the link's voucher with `cuenta`
// (voucher and entry windows; the receipt window takes none); the entry
// window shows the line's own entry when the link carries it.
void openDocument(details::IDetailWindows& w, const VoucherRoute& route, const report::Link& l,
                  const std::string& cuenta);

// Condition of the purchase-account lookup on MV_ASIENTOS: the voucher's
// supplier line (SECUENCIA 1) and, `withConcept`, only when its DETALLE
// holds the link's concept (every link field quoted; % _ [ of the concept
// match themselves).
std::string purchaseLookupCondition(const report::Link& l, bool withConcept = true);

}  // namespace dashboard
