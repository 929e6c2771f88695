// The window logic without widgets: what each address asks of an account
// window, the voucher routing over the three origins, the page action's scopes, the
// layout arithmetic and the padding of the filter boxes.

#include <gtest/gtest.h>

#include "dashboard/filter_fields.h"
#include "dashboard/layout_calc.h"
#include "dashboard/link_rules.h"
#include "report/page_action.h"
#include "report/link_parser.h"

using namespace dashboard;
using report::PageAction;

namespace {

const std::string kFolder = "file:///tmp/dsh60-u/";

std::string actionName(LinkAction a) {
  switch (a) {
    case LinkAction::Load: return "load";
    case LinkAction::Refuse: return "refuse";
    case LinkAction::Account: return "account";
    case LinkAction::PopUp: return "popup";
    case LinkAction::Voucher: return "voucher";
  }
  return "?";
}

}  // namespace

TEST(LinkRules, AddressToActionAndFields) {
  struct Case {
    std::string url;
    Origin origin;
    std::string action;
    std::string fields;  // account, or tc|suc|nro|letra|cab|filtro|concepto|hasConcepto
  };
  const std::string v = kFolder + "_TC_FCC_SUCURSAL_0001_NUMERO_00000003_LETRA_";
  const Case cases[] = {
      {kFolder + "DSH60.htm", Origin::Main, "load", ""},
      {kFolder + "DSH60PopUp.htm", Origin::PopUp, "load", ""},
      // The browser's display counter makes each display a new address.
      {kFolder + "DSH60.htm?17", Origin::Main, "load", ""},
      {kFolder + "DSH60PopUp.htm?3", Origin::PopUp, "load", ""},
      {"file:///elsewhere/CUENTA_11", Origin::Main, "load", ""},
      {kFolder + "CUENTA_11", Origin::Main, "account", "11"},
      {kFolder + "cuenta_11", Origin::Main, "account", "11"},
      {kFolder + "CUENTA_", Origin::Main, "account", ""},
      {kFolder + "CUENTA_a%20b%C3%B1", Origin::PopUp, "account", "a bñ"},
      // A decoded NUL names no record: nothing opens, nothing loads.
      {kFolder + "CUENTA_11%0001", Origin::Main, "refuse", ""},
      {kFolder + "_TC_FC_SUCURSAL_0001_NUMERO_0000%0012_LETRA_A", Origin::PopUp, "refuse", ""},
      {kFolder + "CUENTAPOPUP_111", Origin::Main, "popup", "111"},
      {kFolder + "CuentaPopUp_", Origin::Main, "popup", ""},
      {kFolder + "CUENTAPOPUP_111", Origin::PopUp, "refuse", ""},
      {kFolder + "ARTICULO_X1", Origin::Main, "refuse", ""},
      {kFolder + "_VER_ASIENTOTC_AS_SUCURSAL_1_NUMERO_2_LETRA_A", Origin::PopUp, "refuse", ""},
      // Long form, both concept markers, encoded blank, "/", "#", "ñ".
      {v + "A_CUENTACAB_21_CUENTAFILTRO_2110101_CONCEPTODET_Pago%20a%2Fb%23c%C3%B1", Origin::Main, "voucher",
       "FCC|0001|00000003|A|21|2110101|Pago a/b#cñ|1"},
      {v + "A_CUENTACAB_21_CUENTAFILTRO_2110101_CONCEPTO_", Origin::Main, "voucher",
       "FCC|0001|00000003|A|21|2110101||1"},
      // Letters: first character only, "" when empty, an encoded "Ñ" whole.
      {v + "AB_CUENTACAB_21_CUENTAFILTRO_2110101_CONCEPTODET_x", Origin::Main, "voucher",
       "FCC|0001|00000003|A|21|2110101|x|1"},
      {v + "_CUENTACAB_21_CUENTAFILTRO_2110101_CONCEPTODET_x", Origin::Main, "voucher",
       "FCC|0001|00000003||21|2110101|x|1"},
      {v + "%C3%91_CUENTAFILTRO_2", Origin::Main, "voucher", "FCC|0001|00000003|Ñ||2||0"},
      // Account-only form: no header account, no concept.
      {v + "A_CUENTAFILTRO_211010155", Origin::PopUp, "voucher", "FCC|0001|00000003|A||211010155||0"},
      // ... naming the supplier alone: the row account ends before it.
      {v + "A_CUENTAFILTRO_53010101_CABCTA_21010101001", Origin::Main, "voucher", "FCC|0001|00000003|A||53010101||0"},
      // A cut link: the missing fields are empty.
      {kFolder + "_TC_FC_SUCURSAL_0001", Origin::Main, "voucher", "FC|0001||||||0"},
      {kFolder + "_tc_fc%20", Origin::Main, "voucher", "fc |||||||0"},
  };
  for (const Case& c : cases) {
    LinkRules rules(kFolder, c.origin);
    LinkDecision d = rules.decide(c.url);
    EXPECT_EQ(actionName(d.action), c.action) << c.url;
    std::string fields;
    if (d.action == LinkAction::Account || d.action == LinkAction::PopUp) fields = d.link.cuenta;
    if (d.action == LinkAction::Voucher)
      fields = d.link.tc + "|" + d.link.sucursal + "|" + d.link.numero + "|" + d.link.letra + "|" +
               d.link.cuentaCab + "|" + d.link.cuentaFiltro + "|" + d.link.concepto + "|" +
               (d.link.hasConcepto ? "1" : "0");
    EXPECT_EQ(fields, c.fields) << c.url;
  }
}

TEST(LinkRules, AFolderHoldingMarkersIsStillOurFolder) {
  const std::string folder = "file:///tmp/x_cuenta_y/_tc_/CUENTAPOPUP_/";
  LinkRules rules(folder, Origin::Main);
  EXPECT_EQ(rules.decide(folder + "DSH60.htm").action, LinkAction::Load);
  EXPECT_EQ(rules.decide(folder + "CUENTA_1").action, LinkAction::Account);
  EXPECT_EQ(rules.decide(folder + "CUENTA_1").link.cuenta, "1");
}

TEST(LinkRules, PurchaseLookupOnlyWithConceptAndShortRowAccount) {
  report::Link l;
  l.hasConcepto = true;
  l.cuentaFiltro = "12345678";
  EXPECT_TRUE(LinkRules::wantsPurchaseLookup(l));
  l.cuentaFiltro = "123456789";
  EXPECT_FALSE(LinkRules::wantsPurchaseLookup(l));
  l.cuentaFiltro = "1";
  l.hasConcepto = false;
  EXPECT_FALSE(LinkRules::wantsPurchaseLookup(l));

  // The line's entry names the supplier only through a header account.
  l.hasConcepto = true;
  l.cuentaFiltro = "11030101";
  l.cuentaCab = "1103";
  l.hasEntry = true;
  l.entry.asiento = {"2024", "12", "1880"};
  l.entry.cabCuenta = "21010101026";
  EXPECT_FALSE(LinkRules::wantsPurchaseLookup(l));
  EXPECT_EQ(LinkRules::linkAccount(l, Origin::Main), "21010101026");
  EXPECT_EQ(LinkRules::linkAccount(l, Origin::PopUp), "21010101026");
  l.entry.cabCuenta.clear();
  EXPECT_TRUE(LinkRules::wantsPurchaseLookup(l));
  EXPECT_EQ(LinkRules::linkAccount(l, Origin::Main), "11030101");
  EXPECT_EQ(LinkRules::linkAccount(l, Origin::PopUp), "1103");
  l.hasEntry = false;
  l.hasConcepto = false;

  l.sucursal = "0'1";
  l.numero = "2";
  l.letra = "A";
  l.concepto = "O'Brien 10%_x";
  EXPECT_EQ(purchaseLookupCondition(l),
            " sucursal='0''1' and numero='2' and letra='A' AND SECUENCIA=1 AND DETALLE LIKE '%O''Brien 10[%][_]x%'");
  EXPECT_EQ(purchaseLookupCondition(l, false), " sucursal='0''1' and numero='2' and letra='A' AND SECUENCIA=1");
}

// A row of a page by cost centre that names no entry: the suppliers whose
// voucher of its number has a supplier line decide what opens.
TEST(LinkRules, AccountOnlyPurchaseWithoutEntry) {
  report::Link l;
  l.tc = "FCC";
  l.cuentaFiltro = "53010101";
  struct Case {
    std::vector<std::string> suppliers;
    PurchaseChoice choice;
  } cases[] = {
      {{}, {"53010101", false}},                                  // no supplier line: the row account
      {{"21010101001"}, {"21010101001", false}},                   // one supplier
      {{"21010101001", "21010101002"}, {"", true}},                // several: said, nothing opened
      {{"21010101001", "53010101"}, {"53010101", false}},          // the row is a supplier's own line
  };
  for (const auto& c : cases) {
    const PurchaseChoice got = choosePurchase(l, c.suppliers);
    EXPECT_EQ(got.cuenta, c.choice.cuenta) << c.suppliers.size();
    EXPECT_EQ(got.several, c.choice.several) << c.suppliers.size();
  }
  EXPECT_TRUE(isAccountOnlyWithoutEntry(l));
  l.hasEntry = true;
  l.entry.cabCuenta = "21010101001";
  EXPECT_FALSE(isAccountOnlyWithoutEntry(l));
  l.entry.cabCuenta.clear();  // an entry without header account names no supplier
  EXPECT_TRUE(isAccountOnlyWithoutEntry(l));
  l.hasEntry = false;  // the supplier alone: no choice to make, that supplier's voucher
  l.entry.cabCuenta = "21010101001";
  EXPECT_FALSE(isAccountOnlyWithoutEntry(l));
  EXPECT_EQ(LinkRules::linkAccount(l, Origin::Main), "21010101001");
  EXPECT_EQ(LinkRules::linkAccount(l, Origin::PopUp), "21010101001");
  l.entry.cabCuenta.clear();
  l.hasCuentaCab = true;  // the long form (listing types 0 and 1)
  EXPECT_FALSE(isAccountOnlyWithoutEntry(l));

  // The notice names the voucher as the link holds it; a message box shows
  // plain text, so signs stay as they are.
  l.sucursal = "<b>0'1";
  l.numero = "&2";
  l.letra = "\"";
  EXPECT_EQ(severalSuppliersNotice(l),
            "Varios proveedores tienen un comprobante FCC <b>0'1-&2 \" y esta l\xc3\xadnea no dice de "
            "cu\xc3\xa1l de ellos es.\r\xc3\x81" "bralo desde el listado Consolidado, donde "
            "cada l\xc3\xadnea abre el comprobante de su proveedor.");
}

TEST(VoucherRouting, GroupsOverTheThreeOrigins) {
  using D = DetailKind;
  using A = AccountSource;
  using I = Instance;
  struct Case {
    const char* tc;
    VoucherRoute main, popUp, detail;
  };
  const VoucherRoute none{};
  const Case cases[] = {
      {"FC", {D::Voucher, true, A::Empty, I::Default}, {D::Voucher, true, A::Empty, I::Default},
       {D::Voucher, true, A::None, I::New}},
      {"fc", {D::Voucher, true, A::Empty, I::Default}, {D::Voucher, true, A::Empty, I::Default},
       {D::Voucher, true, A::None, I::New}},
      {"TKFC", {D::Voucher, true, A::Empty, I::Default}, {D::Voucher, true, A::Empty, I::Default},
       {D::Voucher, true, A::None, I::New}},
      {"FCC", {D::Voucher, false, A::RowAccountLookup, I::Default}, {D::Voucher, false, A::HeaderAccount, I::Default},
       {D::Voucher, false, A::None, I::New}},
      {"rmc", {D::Voucher, false, A::RowAccountLookup, I::Default}, {D::Voucher, false, A::HeaderAccount, I::Default},
       {D::Voucher, false, A::None, I::New}},
      {"CB", {D::Receipt, true, A::None, I::Default}, {D::Receipt, true, A::None, I::Default},
       {D::Receipt, true, A::None, I::New}},
      {"OPG", {D::Receipt, true, A::None, I::Default}, {D::Receipt, false, A::None, I::Default},
       {D::Receipt, true, A::None, I::New}},
      {"VJ", none, none, none},
      {"FC ", {D::Entry, false, A::Empty, I::Default}, {D::Entry, false, A::Empty, I::Default}, none},
      {"", {D::Entry, false, A::Empty, I::Default}, {D::Entry, false, A::Empty, I::Default}, none},
      {"AS", {D::Entry, false, A::Empty, I::Default}, {D::Entry, false, A::Empty, I::Default}, none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routeVoucher(c.tc, Origin::Main), c.main) << "'" << c.tc << "'";
    EXPECT_EQ(routeVoucher(c.tc, Origin::PopUp), c.popUp) << "'" << c.tc << "'";
    EXPECT_EQ(routeVoucher(c.tc, Origin::Detail), c.detail) << "'" << c.tc << "'";
  }
}

TEST(PageAction, BusyForTheOutermostScopeThenRunsWhatWaited) {
  std::vector<PageAction::Action> posted;
  PageAction gate([&](PageAction::Action a) { posted.push_back(std::move(a)); });
  std::vector<std::string> ran;
  {
    PageAction::Scope outer(gate);
    {
      PageAction::Scope inner(gate);
      gate.queue([&] { ran.push_back("first"); });
      gate.queue([&] { ran.push_back("refresh"); });  // one queued command: the last
      gate.deferClose([&] { ran.push_back("close popup"); });
    }
    EXPECT_TRUE(gate.busy());
    EXPECT_TRUE(posted.empty());  // nothing runs inside the outer action
    gate.deferClose([&] { ran.push_back("close main"); });
  }
  EXPECT_FALSE(gate.busy());
  for (auto& a : posted) a();
  EXPECT_EQ(ran, (std::vector<std::string>{"close popup", "close main", "refresh"}));
  posted.clear();
  { PageAction::Scope again(gate); }
  EXPECT_TRUE(posted.empty());
}

TEST(LayoutCalc, DesignSizeSplitterToggleAndNarrowWindows) {
  LayoutInput design{11880, 8250, 12000, 1545, 360};
  LayoutCalc c;
  c.resize(design);
  EXPECT_EQ(c.tree, (TwipsRect{0, 840, 3710, 5795}));
  EXPECT_EQ(c.bar.left, 3610);
  EXPECT_EQ(c.bar.height, 5895);
  EXPECT_EQ(c.browser, (TwipsRect{3710, 840, 8140, 5435}));
  EXPECT_EQ(c.frmPieTop, 6275);

  // Splitter releases (x relative to the bar) from a tree 3000 wide.
  struct Release {
    double x;
    double tree, bar, browserLeft, browserWidth;
  };
  const Release releases[] = {
      {200, 3200, 3230, 3300, 12000 - 3200 - 150},
      {-2500, 1000, 1030, 1100, 12000 - 1000 - 150},    // narrower than 1000
      {9000, 11000, 11030, 11100, 12000 - 11000 - 150},  // less than 1000 left
  };
  for (const Release& r : releases) {
    LayoutCalc s;
    s.resize({9750, 8250, 12000, 1545, 360});  // 9750 / 3 - 250 = 3000
    ASSERT_EQ(s.tree.width, 3000);
    EXPECT_FALSE(s.release(r.x));  // no press on the bar: nothing
    s.press();
    EXPECT_TRUE(s.release(r.x));
    EXPECT_EQ(s.tree.width, r.tree) << r.x;
    EXPECT_EQ(s.bar.left, r.bar) << r.x;
    EXPECT_EQ(s.bar.height, 5795) << r.x;
    EXPECT_EQ(s.browser.left, r.browserLeft) << r.x;
    EXPECT_EQ(s.browser.width, r.browserWidth) << r.x;
  }

  // Tree panel toggle: hide, show, and a resize shows it again.
  c.toggleTree();
  EXPECT_TRUE(c.treeHidden());
  EXPECT_EQ(c.bar.left, 0);
  EXPECT_EQ(c.browser.left, 0);
  EXPECT_EQ(c.browser.width, 12000 - 100);
  c.toggleTree();
  EXPECT_FALSE(c.treeHidden());
  EXPECT_EQ(c.tree.width, 3585);
  EXPECT_EQ(c.bar.left, 3525);
  EXPECT_EQ(c.browser.left, 3645);
  EXPECT_EQ(c.browser.width, 12000 - 3735);
  c.toggleTree();
  c.resize(design);
  EXPECT_EQ(c.tree.width, 3710);

  // A window narrower than the toggle's widths, or than 750 twips: sizes stay at 0.
  LayoutCalc n;
  n.resize({600, 1500, 700, 1545, 360});
  EXPECT_EQ(n.tree.width, 0);
  EXPECT_EQ(n.tree.height, 0);
  EXPECT_EQ(n.browser.height, 0);
  EXPECT_EQ(n.browser.width, 550);
  n.toggleTree();
  EXPECT_EQ(n.tree.width, 3585);
  EXPECT_EQ(n.browser.width, 0);

  EXPECT_EQ(twipsToPx(3710, 96), 247);
  EXPECT_EQ(twipsToPx(3710, 144), 371);
}

TEST(FilterFields, BranchAndNumberPaddedUnderEachLocale) {
  struct Case {
    const char* field;
    const char* text;
    std::optional<std::string> esAR, enUS;
  };
  const Case cases[] = {
      {"SUCURSAL", "12", "0012", "0012"},
      {"sucursal", " 12 ", "0012", "0012"},
      {"NUMERO", "345", "00000345", "00000345"},
      {"SUCURSAL", "12345", "12345", "12345"},
      {"SUCURSAL", "A1", "A1", "A1"},
      {"SUCURSAL", "", "", ""},
      {"SUCURSAL", "1.5", "0015", "0002"},  // a group separator in es-AR, a decimal point in en-US
      {"SUCURSAL", "1,5", "0002", "0015"},
      {"NUMERO", "-3", "-00000003", "-00000003"},
      {"TC", "12", std::nullopt, std::nullopt},
      {"FechaDESDE", "1", std::nullopt, std::nullopt},
      {"LETRA", "1", std::nullopt, std::nullopt},
  };
  vb::Locale deDE = vb::Locale::esAR();  // German: the same separators, dates with "."
  deDE.dateSep = U'.';
  for (const Case& c : cases) {
    EXPECT_EQ(paddedFieldText(c.field, c.text, vb::Locale::esAR()), c.esAR) << c.field << " " << c.text;
    EXPECT_EQ(paddedFieldText(c.field, c.text, vb::Locale::enUS()), c.enUS) << c.field << " " << c.text;
    EXPECT_EQ(paddedFieldText(c.field, c.text, deDE), c.esAR) << c.field << " " << c.text;
  }
  EXPECT_EQ(lookupKind(""), LookupKind::None);
  EXPECT_EQ(lookupKind("  "), LookupKind::None);
  EXPECT_EQ(lookupKind("MA_CUENTAS"), LookupKind::Accounts);
  EXPECT_EQ(lookupKind("vt_ta_cpte"), LookupKind::VoucherTypes);
  EXPECT_EQ(lookupKind("Fecha"), LookupKind::Date);
  EXPECT_EQ(lookupKind("VT_V_TA_CPTE"), LookupKind::Vouchers);
  EXPECT_EQ(lookupKind("V_TA_UNIDADNEGOCIO"), LookupKind::Resolve);
}
