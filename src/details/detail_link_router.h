#pragma once
// What a navigation on a document page does, decided at once from the
// address alone: let the page's own file load, open another document
// window, start the article program, or refuse. Pure: no widgets.

#include <string>

#include "details/detail_page.h"
#include "report/link_parser.h"

namespace details {

enum class DetailKind { Voucher, Receipt, Entry };

struct DetailAction {
  enum Type { Accept, Refuse, OpenVoucher, OpenReceipt, OpenEntry, Articulo } type = Refuse;
  DetailKey key;
  bool esVenta = false;
  std::string cuenta;    // voucher and entry windows
  report::EntryKey asiento;  // the one entry an entry link names, when it does
  std::string articulo;  // article code, decoded
  friend bool operator==(const DetailAction&, const DetailAction&) = default;
};

struct DetailLinkContext {
  DetailKind window = DetailKind::Voucher;
  std::string folderUrl;  // encoded URL of the page folder ("file:///tmp/x/")
  std::string pageUrl;    // encoded URL of the window's own page file
  // The account a purchase voucher opened from this page is read with: the
  // voucher or entry window's own account, the receipt header's account.
  std::string pageCuenta;
};

DetailAction routeDetailLink(const DetailLinkContext& ctx, const std::string& encodedUrl);

}  // namespace details
