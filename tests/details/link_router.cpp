// One table: window, address -> what the detail page does with it.

#include <gtest/gtest.h>

#include "details/detail_link_router.h"

namespace {

using details::DetailAction;
using details::DetailKind;

// One row of the routing table: the window the link is clicked in, the address, and the action
// expected. The key, side, account, article and entry fields are compared only for opening
// actions, and a row that omits them expects these defaults.
struct Case {
  const char* name;
  DetailKind window;
  std::string url;
  DetailAction::Type type;
  details::DetailKey key = {};
  // Left false by purchase, entry and article rows; set true by the sale, lower-case type, blanks
  // and payment rows, so a payment opened from a voucher counts as the sales side.
  bool esVenta = false;
  // Purchase rows expect the context's account 2110101 here even when the address names none, and
  // entry rows expect the CUENTACAB value.
  std::string cuenta = {};
  std::string articulo = {};
  // Filled only when the address carries ASIENTO, MES and NRO and its CABCTA equals the context's
  // account: with CABCTA 2110102 against 2110101 the row expects an empty entry.
  report::EntryKey asiento = {};
};

// Each row goes through routeDetailLink with a context built from that row's folder, so one table
// covers accepted and refused addresses and every opening action.
TEST(DetailLinkRouter, Table) {
  const std::string f = "file:///tmp/dsh60-x/";
  // This folder holds "_tc_", so markers may only be sought after the folder part: the last two
  // rows expect the own page accepted and the link decoded as usual.
  const std::string tc = "file:///tmp/x_tc_y/";  // a folder that reads like a marker
  const Case cases[] = {
      {"own page", DetailKind::Voucher, f + "DSH60CBTEdetalles.htm", DetailAction::Accept},
      {"another file", DetailKind::Voucher, f + "otra.htm", DetailAction::Refuse},
      {"elsewhere", DetailKind::Receipt, "https://example.com/", DetailAction::Refuse},
      {"sale", DetailKind::Voucher, f + "_TC_FC_SUCURSAL_0001_NUMERO_00000045_LETRA_A", DetailAction::OpenVoucher,
       {"FC", "0001", "00000045", "A"}, true},
      {"lower-case type", DetailKind::Receipt, f + "_TC_fc_SUCURSAL_0001_NUMERO_00000045_LETRA_A",
       DetailAction::OpenVoucher, {"fc", "0001", "00000045", "A"}, true},
      {"letter with blanks", DetailKind::Voucher, f + "_TC_NC_SUCURSAL_0001_NUMERO_00000003_LETRA_A%20%20%20",
       DetailAction::OpenVoucher, {"NC", "0001", "00000003", "A   "}, true},
      {"type with blanks", DetailKind::Voucher, f + "_TC_FC%20%20_SUCURSAL_0001_NUMERO_1_LETRA_A",
       DetailAction::Refuse},
      {"VJ", DetailKind::Voucher, f + "_TC_VJ_SUCURSAL_0001_NUMERO_1_LETRA_X", DetailAction::Refuse},
      {"empty type", DetailKind::Voucher, f + "_TC__SUCURSAL_0001_NUMERO_1_LETRA_X", DetailAction::Refuse},
      {"cut short", DetailKind::Voucher, f + "_TC_FC", DetailAction::Refuse},
      {"no letter marker", DetailKind::Voucher, f + "_TC_FC_SUCURSAL_0001_NUMERO_1", DetailAction::Refuse},
      {"encoded NUL", DetailKind::Voucher, f + "_TC_FC_SUCURSAL_0001_NUMERO_0000%0045_LETRA_A", DetailAction::Refuse},
      {"purchase from a voucher", DetailKind::Voucher, f + "_TC_FCC_SUCURSAL_0001_NUMERO_00000045_LETRA_A",
       DetailAction::OpenVoucher, {"FCC", "0001", "00000045", "A"}, false, "2110101"},
      {"purchase from a payment", DetailKind::Receipt, f + "_TC_FCC_SUCURSAL_0001_NUMERO_00000045_LETRA_A",
       DetailAction::OpenVoucher, {"FCC", "0001", "00000045", "A"}, false, "2110101"},
      {"purchase from an entry", DetailKind::Entry, f + "_TC_FCC_SUCURSAL_0001_NUMERO_00000045_LETRA_A",
       DetailAction::OpenVoucher, {"FCC", "0001", "00000045", "A"}, false, "2110101"},
      {"payment", DetailKind::Voucher, f + "_TC_OPG_SUCURSAL_0001_NUMERO_00000007_LETRA_X%20%20%20",
       DetailAction::OpenReceipt, {"OPG", "0001", "00000007", "X   "}, true},
      {"entry on a voucher", DetailKind::Voucher,
       f + "_VER_ASIENTOTC_FCC_SUCURSAL_0001_NUMERO_00000045_LETRA_AB_CUENTACAB_2110101", DetailAction::OpenEntry,
       {"FCC", "0001", "00000045", "A"}, false, "2110101"},
      {"the entry the voucher came from", DetailKind::Voucher,
       f + "_VER_ASIENTOTC_FCC_SUCURSAL_0001_NUMERO_00000045_LETRA_A_CUENTACAB_2110101_ASIENTO_2024_MES_3_NRO_101_CABCTA_"
           "2110101",
       DetailAction::OpenEntry, {"FCC", "0001", "00000045", "A"}, false, "2110101", "", {"2024", "3", "101"}},
      {"an entry of another account names none", DetailKind::Voucher,
       f + "_VER_ASIENTOTC_FCC_SUCURSAL_0001_NUMERO_00000045_LETRA_A_CUENTACAB_2110101_ASIENTO_2024_MES_3_NRO_101_CABCTA_"
           "2110102",
       DetailAction::OpenEntry, {"FCC", "0001", "00000045", "A"}, false, "2110101"},
      {"entry, empty account", DetailKind::Voucher,
       f + "_VER_ASIENTOTC_FC_SUCURSAL_0001_NUMERO_00000045_LETRA_A_CUENTACAB_", DetailAction::OpenEntry,
       {"FC", "0001", "00000045", "A"}, false, ""},
      {"entry without account marker", DetailKind::Voucher,
       f + "_VER_ASIENTOTC_FC_SUCURSAL_0001_NUMERO_00000045_LETRA_A", DetailAction::Refuse},
      {"entry on a receipt", DetailKind::Receipt, f + "_VER_ASIENTOTC_CB_SUCURSAL_0001_NUMERO_00000012_LETRA_X%20",
       DetailAction::OpenEntry, {"CB", "0001", "00000012", "X "}, false, ""},
      {"entry on the entry window", DetailKind::Entry,
       f + "_VER_ASIENTOTC_FC_SUCURSAL_0001_NUMERO_00000045_LETRA_A_CUENTACAB_", DetailAction::Refuse},
      {"article", DetailKind::Voucher, f + "ARTICULO_ART%2001", DetailAction::Articulo, {}, false, "", "ART 01"},
      {"article on a receipt", DetailKind::Receipt, f + "articulo_X", DetailAction::Articulo, {}, false, "", "X"},
      {"article on the entry window", DetailKind::Entry, f + "ARTICULO_ART01", DetailAction::Refuse},
      {"folder with _tc_, own page", DetailKind::Voucher, tc + "DSH60CBTEdetalles.htm", DetailAction::Accept},
      {"folder with _tc_, link", DetailKind::Voucher, tc + "_TC_FC_SUCURSAL_1_NUMERO_2_LETRA_A",
       DetailAction::OpenVoucher, {"FC", "1", "2", "A"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.url.rfind(tc, 0) == 0 ? tc : f;
    // The context gives the window, the folder, the page's own address (folder plus
    // DSH60CBTEdetalles.htm, the only file the table accepts) and the account 2110101 that
    // purchase and matching-entry rows expect back.
    details::DetailLinkContext ctx{c.window, folder, folder + "DSH60CBTEdetalles.htm", "2110101"};
    DetailAction a = details::routeDetailLink(ctx, c.url);
    EXPECT_EQ(a.type, c.type);
    // For Accept and Refuse the table names only the action, so only the type is compared for
    // them.
    if (c.type == DetailAction::Accept || c.type == DetailAction::Refuse) continue;
    EXPECT_EQ(a.key, c.key);
    EXPECT_EQ(a.esVenta, c.esVenta);
    EXPECT_EQ(a.cuenta, c.cuenta);
    EXPECT_EQ(a.articulo, c.articulo);
    // EntryKey compares period, month and number, so {"2024", "3", "101"} must match the decoded
    // ASIENTO, MES and NRO values exactly.
    EXPECT_EQ(a.asiento, c.asiento);
  }
}

}  // namespace
