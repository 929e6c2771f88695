// Round trip of the drill-down links: write -> browser resolves against the
// page folder -> LinkParser cuts and decodes.

#include "report/link_parser.h"

#include <gtest/gtest.h>

using report::Link;
using report::LinkKind;
using report::LinkParser;

namespace {

const std::string kFolder = "file:///tmp/dsh60-u/";

std::string resolve(const std::string& address) { return kFolder + address; }

report::VoucherLinkFields voucher(std::string concepto) {
  report::VoucherLinkFields f;
  f.tc = "FC";
  f.sucursal = "0001";
  f.numero = "00000012";
  f.letra = "A";
  f.cuentaCab = "11";
  f.cuentaFiltro = "1110101001";
  f.concepto = std::move(concepto);
  return f;
}

}  // namespace

TEST(LinkField, EncodesOnlyWhatTheBrowserWouldBreak) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"1110101", "1110101"},
      {"FC", "FC"},
      {"", ""},
      {"a b", "a%20b"},
      {"<&>'\"", "%3C%26%3E%27%22"},
      {"%41", "%2541"},
      {"a/../b", "a%2F..%2Fb"},
      {"#y?z", "%23y%3Fz"},
      {"c:\\x", "c:%5Cx"},
      {"ñ", "%C3%B1"},
      {"A  ", "A%20%20"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(report::linkField(c.in), c.out) << c.in;
    EXPECT_EQ(report::linkDecode(report::linkField(c.in)), c.in) << c.in;
  }
}

TEST(LinkParser, VoucherLongFormRoundTrip) {
  const char* concepts[] = {"",       "Cobro factura 12", "a>b",   "&amp;", "ñandú", "%41",
                            "a/../b", "#y?z",             "c:\\d", "cuenta_1", "_TC_x"};
  LinkParser p(kFolder, LinkParser::Window::Account);
  for (bool iva : {false, true}) {
    for (const char* c : concepts) {
      auto f = voucher(c);
      Link l = p.parse(resolve(report::voucherLinkLong(f, iva)));
      EXPECT_EQ(l.kind, LinkKind::Voucher) << c;
      EXPECT_EQ(l.tc, "FC");
      EXPECT_EQ(l.sucursal, "0001");
      EXPECT_EQ(l.numero, "00000012");
      EXPECT_EQ(l.letra, "A");
      EXPECT_EQ(l.cuentaCab, "11");
      EXPECT_TRUE(l.hasCuentaCab);
      EXPECT_EQ(l.cuentaFiltro, "1110101001");
      EXPECT_TRUE(l.hasConcepto);
      EXPECT_EQ(l.conceptoIva, iva);
      EXPECT_EQ(l.concepto, c) << c;
    }
  }
}

TEST(LinkParser, FormsAndTraps) {
  LinkParser acct(kFolder, LinkParser::Window::Account);
  LinkParser det(kFolder, LinkParser::Window::Detail);

  // Account forms, the whole chart, odd codes.
  EXPECT_EQ(acct.parse(resolve(report::cuentaLink("1101"))).cuenta, "1101");
  Link whole = acct.parse(resolve(report::cuentaLink("")));
  EXPECT_EQ(whole.kind, LinkKind::Cuenta);
  EXPECT_EQ(whole.cuenta, "");
  Link pop = acct.parse(resolve(report::cuentaPopupLink("11 01")));
  EXPECT_EQ(pop.kind, LinkKind::CuentaPopup);
  EXPECT_EQ(pop.cuenta, "11 01");
  // An encoded NUL in any field refuses the whole link: dropped, it would
  // join its neighbours into another code.
  for (const char* nul : {"CUENTA_11%0001", "CUENTA_4101%00", "CUENTAPOPUP_%0011",
                          "_TC_F%00C_SUCURSAL_0001_NUMERO_00000012_LETRA_A_CUENTAFILTRO_1101",
                          "_TC_FC_SUCURSAL_0001_NUMERO_00000012_LETRA_A_CUENTAFILTRO_1101_CONCEPTO_a%00b"}) {
    Link refused;
    refused.kind = LinkKind::Refused;
    EXPECT_EQ(acct.parse(resolve(nul)), refused) << nul;  // and no field cut from it
  }
  EXPECT_EQ(det.parse(resolve("ARTICULO_A%001")).kind, LinkKind::Refused);
  EXPECT_EQ(acct.parse(resolve("CUENTA_11%2500")).cuenta, "11%00");  // an encoded "%" is no NUL
  // Lower-case marker still classifies.
  EXPECT_EQ(acct.parse(resolve("cuenta_12")).kind, LinkKind::Cuenta);

  // Empty page account: _CUENTACAB_ followed directly by _CUENTAFILTRO_.
  auto f = voucher("x");
  f.cuentaCab = "";
  const std::string a = report::voucherLinkLong(f, false);
  EXPECT_NE(a.find("_CUENTACAB__CUENTAFILTRO_"), std::string::npos);
  Link l = acct.parse(resolve(a));
  EXPECT_TRUE(l.hasCuentaCab);
  EXPECT_EQ(l.cuentaCab, "");
  EXPECT_EQ(l.cuentaFiltro, "1110101001");

  // A Null concept: the link ends on the marker.
  const std::string n = report::voucherLinkLong(voucher(""), false);
  EXPECT_EQ(n.substr(n.size() - 13), "_CONCEPTODET_");

  // Padded letter: one character in account windows, the rest in detail windows.
  auto pad = voucher("z");
  pad.letra = "A  ";
  EXPECT_EQ(acct.parse(resolve(report::voucherLinkLong(pad, true))).letra, "A");
  EXPECT_EQ(det.parse(resolve(report::voucherLinkLong(pad, true))).letra, "A  ");

  // Account-only form ends after the row account.
  Link ao = acct.parse(resolve(report::voucherLinkAccount(voucher("q"))));
  EXPECT_EQ(ao.kind, LinkKind::Voucher);
  EXPECT_FALSE(ao.hasCuentaCab);
  EXPECT_FALSE(ao.hasConcepto);
  EXPECT_EQ(ao.cuentaFiltro, "1110101001");

  // A folder holding "cuenta_" never turns the page itself into a link.
  LinkParser odd("file:///tmp/cuenta_x/_TC_/", LinkParser::Window::Account);
  EXPECT_EQ(odd.parse("file:///tmp/cuenta_x/_TC_/DSH60.htm").kind, LinkKind::None);
  EXPECT_EQ(odd.parse("file:///tmp/cuenta_x/_TC_/CUENTA_4").cuenta, "4");
  // The page itself and addresses elsewhere are no links.
  EXPECT_EQ(acct.parse(resolve("DSH60.htm")).kind, LinkKind::None);
  EXPECT_EQ(acct.parse("file:///etc/CUENTA_1").kind, LinkKind::None);

  // A link cut at a blank written unencoded: missing fields are "".
  Link cut = acct.parse(resolve("_TC_FC_SUCURSAL_0001_NUMERO_00000012"));
  EXPECT_EQ(cut.kind, LinkKind::Voucher);
  EXPECT_EQ(cut.numero, "00000012");
  EXPECT_EQ(cut.letra, "");
  EXPECT_FALSE(cut.hasCuentaFiltro);
  EXPECT_TRUE(cut.hasNumero);
  EXPECT_FALSE(cut.hasLetra);
  // A value that reads like a later marker stays in its own field.
  Link odd2 = acct.parse(resolve("_TC_FC_SUCURSAL_NUMERO_NUMERO_00000012_LETRA_A_CUENTAFILTRO_1"));
  EXPECT_EQ(odd2.sucursal, "NUMERO");
  EXPECT_EQ(odd2.numero, "00000012");
  EXPECT_EQ(odd2.letra, "A");
  EXPECT_EQ(odd2.cuentaFiltro, "1");
  // A raw "#" or "?" from such a page ends the link.
  EXPECT_EQ(acct.parse(resolve("CUENTA_11#x?y")).cuenta, "11");

  // Detail windows: article and entry forms; account markers are not theirs.
  EXPECT_EQ(det.parse(resolve("ARTICULO_A%2F1")).articulo, "A/1");
  Link e = det.parse(resolve("_VER_ASIENTOTC_FC_SUCURSAL_0001_NUMERO_00000001_LETRA_A_CUENTACAB_11"));
  EXPECT_EQ(e.kind, LinkKind::Entry);
  EXPECT_EQ(e.tc, "FC");
  EXPECT_EQ(e.letra, "A");
  EXPECT_EQ(e.cuentaCab, "11");
  EXPECT_EQ(det.parse(resolve("CUENTA_1")).kind, LinkKind::None);
  EXPECT_EQ(acct.parse(resolve("ARTICULO_1")).kind, LinkKind::None);
}

// The line's entry rides before the concept: each field comes back whole,
// whatever it holds, and a concept that reads like the entry's markers stays
// the concept of a link without them. The supplier alone comes back alone.
TEST(LinkParser, LineEntryBeforeTheConcept) {
  struct Case {
    const char* concepto;
    report::LineEntry entry;
    bool withEntry;
  } cases[] = {
      {"Factura 45", {{"2024", "3", "1880"}, "21010101026"}, true},
      {"", {{"2024", "12", "7"}, ""}, true},
      {"x_ASIENTO_1_MES_2_NRO_3_CABCTA_9", {{"2023", "1", "1"}, "2"}, true},
      {"x_ASIENTO_1_MES_2_NRO_3_CABCTA_9", {}, false},
      {"ok", {{"2024' OR '1'='1", "<b>", "a b&c"}, "_MES_ %41/\\\""}, true},
  };
  LinkParser p(kFolder, LinkParser::Window::Account);
  for (const Case& c : cases) {
    auto f = voucher(c.concepto);
    const report::LineEntry* e = c.withEntry ? &c.entry : nullptr;
    for (const std::string& address : {report::voucherLinkLong(f, false, e), report::voucherLinkAccount(f, e)}) {
      EXPECT_EQ(address.find_first_of(" <>\"'&"), std::string::npos) << address;
      Link l = p.parse(resolve(address));
      EXPECT_EQ(l.hasEntry, c.withEntry) << address;
      EXPECT_EQ(l.entry, c.withEntry ? c.entry : report::LineEntry{}) << address;
      EXPECT_EQ(l.cuentaFiltro, "1110101001") << address;
      EXPECT_EQ(l.concepto, l.hasConcepto ? c.concepto : "") << address;
    }
    // The supplier alone (a row by cost centre whose entries all carry it).
    if (c.entry.cabCuenta.empty()) continue;
    const std::string address = report::voucherLinkSupplier(f, c.entry.cabCuenta);
    EXPECT_EQ(address.find_first_of(" <>\"'&"), std::string::npos) << address;
    Link l = p.parse(resolve(address));
    EXPECT_FALSE(l.hasEntry) << address;
    EXPECT_EQ(l.entry, (report::LineEntry{{}, c.entry.cabCuenta})) << address;
    EXPECT_EQ(l.cuentaFiltro, "1110101001") << address;
  }
}
