// The document pages written from the fixture book, compared byte for byte
// with the goldens in tests/fixtures/details (clock pinned, es-AR unless the
// case says otherwise). DSH60_UPDATE_GOLDEN=1 rewrites them; review them by
// reading. The data folder's URL stands as "@DATA@" in the goldens.

#include <gtest/gtest.h>

#include <cstdlib>

#include "data/sql_values.h"
#include "details/detail_pages.h"
#include "details/details_book.h"
#include "platform/environment.h"
#include "platform/scripted_ui.h"
#include "platform/vb.h"
#include "report/class_html.h"

namespace {

using detailsbook::readFile;
using details::DetailKey;

enum class Page { Voucher, Receipt, Entry };

struct Case {
  std::string name;
  Page page;
  DetailKey key;
  bool esVenta;
  std::string cuenta;
  vb::Locale locale = vb::Locale::esAR();
};

class DetailPages : public ::testing::Test {
 protected:
  void SetUp() override {
    vb::Locale::setCurrent(vb::Locale::esAR());
    platform::setClock([] { return vb::Date{2024, 5, 6, 10, 30, 0}; });
    detailsbook::openBook();
    images_ = detailsbook::scanMap();
    platform::setUi(&ui_);
  }
  void TearDown() override {
    EXPECT_TRUE(ui_.ok()) << ui_.failures();
    platform::setUi(nullptr);
    platform::setClock(nullptr);
    vb::Locale::setCurrent(vb::Locale::esAR());
    data::releaseGlobals();
  }
  std::string path() const { return platform::tempFolder() + "page.htm"; }

  // Writes the page of the case; returns the statements sent.
  std::vector<std::string> write(const Case& c) {
    vb::Locale::setCurrent(c.locale);
    report::ClassHTML html;
    details::DetailContext ctx(html);
    switch (c.page) {
      case Page::Voucher: details::GenerarComprobante(ctx, path(), c.key, c.esVenta, c.cuenta, images_); break;
      case Page::Receipt: details::GenerarRecibo(ctx, path(), c.key, c.esVenta); break;
      case Page::Entry: details::GenerarAsiento(ctx, path(), c.key, c.cuenta); break;
    }
    vb::Locale::setCurrent(vb::Locale::esAR());
    return ctx.sent;
  }

  details::ImagePathMap images_;
  platform::ScriptedUi ui_;
};

const DetailKey kFC{"FC", "0001", "00000045", "A"};

vb::Locale deDE() {
  vb::Locale l;
  l.decimal = U',';
  l.group = U'.';
  l.dateOrder = vb::Locale::DateOrder::DMY;
  l.dateSep = U'.';
  return l;
}
const DetailKey kFCC{"FCC", "0001", "00000045", "A"};

std::vector<Case> goldenCases() {
  return {
      {"sale_fc", Page::Voucher, kFC, true, ""},
      {"sale_fc_en_us", Page::Voucher, kFC, true, "", vb::Locale::enUS()},
      {"entry_with_account_de_de", Page::Entry, kFC, false, "4110101", deDE()},
      {"purchase_fcc_scans", Page::Voucher, kFCC, false, "2110101"},
      {"purchase_fcc_other_supplier", Page::Voucher, kFCC, false, "2110102"},
      {"purchase_fcc_empty_account", Page::Voucher, kFCC, false, ""},
      {"voucher_unknown_type", Page::Voucher, {"ZZ", "0001", "00000001", "A"}, true, ""},
      {"receipt_cb", Page::Receipt, {"CB", "0001", "00000012", "X"}, true, ""},
      {"receipt_opg_sales_view", Page::Receipt, {"OPG", "0001", "00000007", "X"}, true, ""},
      {"receipt_opg_purchase_view", Page::Receipt, {"opg", "0001", "00000007", "X"}, false, ""},
      {"receipt_no_header", Page::Receipt, {"CB", "0009", "00000001", "X"}, true, ""},
      {"entry_no_account", Page::Entry, kFC, false, ""},
      {"entry_with_account", Page::Entry, kFC, false, "4110101"},
      {"entry_account_missed", Page::Entry, {"AS", "0001", "123456789", "A"}, false, "1110101"},
      {"entry_no_header", Page::Entry, {"FC", "0009", "00000001", "A"}, false, ""},
  };
}

TEST_F(DetailPages, Goldens) {
  detailsbook::openBook(
      // An entry whose number is longer than its column: the raw key finds
      // the header, the padded key of the lines finds nothing.
      "INSERT INTO MV_ASIENTOS (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, FECHA, TC, "
      "SUCURSAL, NUMERO, LETRA, CUENTA, DETALLE, [DEBE-HABER], IMPORTE) VALUES (2024, 5, 99, 'DI', 1, "
      "'2024-05-02 00:00:00', 'AS', '0001', '123456789', 'A', '1110101', 'Ajuste', 'D', 10)");
  const bool update = std::getenv("DSH60_UPDATE_GOLDEN") != nullptr;
  for (const Case& c : goldenCases()) {
    SCOPED_TRACE(c.name);
    write(c);
    std::string page = readFile(path());
    const std::string golden = std::string(DSH60_FIXTURES_DIR) + "/details/" + c.name + ".htm";
    const std::string url = detailsbook::dataUrl();
    if (update) {
      std::string g = page;
      for (size_t p; (p = g.find(url)) != std::string::npos;) g.replace(p, url.size(), "@DATA@");
      detailsbook::writeFile(golden, g);
      continue;
    }
    std::string expected = readFile(golden);
    ASSERT_FALSE(expected.empty());
    for (size_t p; (p = expected.find("@DATA@")) != std::string::npos;) expected.replace(p, 6, url);
    EXPECT_EQ(page, expected);
  }
}

// The statements of four runs as they leave the page writer, before the
// data layer rewrites them: the spacing inside them is part of the text.
TEST_F(DetailPages, StatementsAsWritten) {
  auto sale = write({"", Page::Voucher, kFC, true, ""});
  auto purchase = write({"", Page::Voucher, kFCC, false, "2110101"});
  auto receipt = write({"", Page::Receipt, {"CB", "0001", "00000012", "X"}, true, ""});
  auto entry = write({"", Page::Entry, kFC, false, "4110101"});
  auto has = [](const std::vector<std::string>& v, const std::string& s) {
    for (const auto& x : v)
      if (x == s) return true;
    return false;
  };
  EXPECT_EQ(sale.size(), 8u);
  EXPECT_TRUE(has(sale, "SELECT DESCRIPCION FROM TA_COMPROBANTES  with(nolock) WHERE CODIGO='FC'"));
  EXPECT_TRUE(has(sale, "SELECT IDARTICULO,DESCRIPCION,IDUNIDAD,CANTIDAD,IMPORTE,TOTAL,IMPORTEDTO from "
                        "V_MV_CPTEInsumos  with(nolock) WHERE TC='FC  ' and idcomprobante='000100000045A' and "
                        "idcomplemento=1"));
  EXPECT_TRUE(has(sale, "SELECT TCO_ORIGEN,SUCURSAL_ORIGEN,NUMERO_ORIGEN,LETRA_ORIGEN,IDCOMPROBANTE_ORIGEN, IMPORTE "
                        "from MV_APLICACION  with(nolock) WHERE TC='FC  ' and SUCURSAL='0001' and NUMERO='00000045' "
                        "and LETRA='A   '"));
  EXPECT_TRUE(has(sale, "SELECT TC,sucursal,numero,letra,IDCOMPROBANTE, IMPORTE from MV_Aplicacion  with(nolock) "
                        "WHERE TCo_origen='FC  ' and idcomprobante_origen='000100000045A' AND CUENTA=''"));
  EXPECT_TRUE(has(sale, "SELECT TIPO_ACCION, FECHAHORA, USUARIO, PC, SYSTEMUSER from V_MV_CPTEACCIONES  "
                        "with(nolock) WHERE TC='FC  ' and IDCOMPROBANTE='000100000045A' AND IDCOMPLEMENTO='1'"));
  EXPECT_NE(purchase[1].find("FROM C_MV_Cpte  with(nolock) LEFT OUTER JOIN MA_CUENTASADIC ON C_MV_Cpte.CUENTA = "
                             "MA_CUENTASADIC.CODIGO LEFT OUTER JOIN V_TA_UnidadNegocio ON C_MV_Cpte.UNEGOCIO = "
                             "V_TA_UnidadNegocio.Codigo WHERE  CUENTA = '2110101' AND TC='FCC ' and "
                             "idcomprobante='000100000045A'"),
            std::string::npos);
  EXPECT_TRUE(has(purchase, "SELECT IDTAREA,DESCRIPCION,HORAS,VALORHORA,TOTAL from C_mv_CPTETareas  with(nolock) "
                            "WHERE CUENTA = '2110101' AND  TC='FCC ' and idcomprobante='000100000045A'"));
  EXPECT_TRUE(has(purchase, "SELECT TIPO_ACCION, FECHAHORA, USUARIO, PC, SYSTEMUSER from V_MV_CPTEACCIONES  "
                            "with(nolock) WHERE TC='FCC ' and IDCOMPROBANTE='000100000045A' and NUMEROASIENTO=7"));
  EXPECT_TRUE(has(purchase, "SELECT * FROM CTROL_ESCANEO WHERE CUENTA='2110101' AND CPTE='FCC 000100000045A'"));
  EXPECT_TRUE(has(receipt, "SELECT CUENTA, MA_CUENTAS.DESCRIPCION,NROCOMPROBANTEBANCARIO,V_TA_BANCOS.IDBANCO, "
                           "V_TA_BANCOS.DESCRIPCION AS DESCRIPCIONBANCO, VENCIMIENTO,[DEBE-HABER],IMPORTE  from "
                           "MV_ASIENTOS  with(nolock) left join MA_CUENTAS on MA_CUENTAS.Codigo = MV_ASIENTOS.Cuenta "
                           "left join V_TA_BANCOS on V_TA_BANCOS.IdBanco = MV_ASIENTOS.IdBanco Where TC='CB  ' and "
                           "SUCURSAL='0001' and NUMERO='00000012' and LETRA='X   'and cuenta <> '1120101'"));
  EXPECT_TRUE(has(entry, "SELECT PERIODO, MES_OPERATIVO, [NUMERO ASIENTO] FROM MV_ASIENTOS  with(nolock) WHERE "
                         "TC='FC  ' and sucursal='0001' and numero='00000045' and letra='A' and CUENTA='4110101' "
                         "GROUP BY PERIODO, MES_OPERATIVO, [NUMERO ASIENTO] ORDER BY PERIODO, MES_OPERATIVO, "
                         "[NUMERO ASIENTO]"));
  EXPECT_TRUE(has(entry, "SELECT * FROM MV_ASIENTOSCCOSTO  with(nolock) WHERE PERIODO='2024' AND MES_OPERATIVO=3 "
                         "AND [NUMERO ASIENTO]=45 AND TIPO_REG='VT' ORDER BY SECUENCIA"));
  // A sales header without complement sends none of the three line statements.
  auto noComp = write({"", Page::Voucher, {"FC", "0001", "00000050", "A"}, true, ""});
  EXPECT_EQ(noComp.size(), 5u);
  for (const auto& s : noComp) EXPECT_EQ(s.find("idcomplemento="), std::string::npos) << s;
}

TEST(DetailPageText, HoursAndEntryNumbers) {
  struct H {
    vb::Variant minutes;
    vb::Locale loc;
    const char* text;
  } hours[] = {
      {vb::Variant(90), vb::Locale::esAR(), "1,50"},   {vb::Variant(45), vb::Locale::esAR(), "0,75"},
      {vb::Variant(0), vb::Locale::esAR(), "0,00"},    {vb::Variant(90.5), vb::Locale::esAR(), "1,50"},
      {vb::Variant(90.5), vb::Locale::enUS(), "1.51"}, {vb::Variant(90), vb::Locale::enUS(), "1.50"},
      {vb::Variant(vb::Null{}), vb::Locale::esAR(), ""},
  };
  for (const auto& c : hours) {
    vb::Locale::setCurrent(c.loc);
    EXPECT_EQ(details::horasText(c.minutes), c.text);
  }
  vb::Locale::setCurrent(vb::Locale::esAR());
  struct S {
    const char* name;
    std::vector<std::pair<const char*, vb::Variant>> lines;
    const char* debe;
    const char* haber;
  } sums[] = {
      {"no lines", {}, "", "0"},
      {"lower-case d is debit", {{"d", vb::Variant(vb::Currency::fromInt(5))}}, "5", "0"},
      {"neither D nor H is credit", {{"X", vb::Variant(vb::Currency::fromInt(7))}}, "0", "7"},
      {"binary credit", {{"H", vb::Variant(*vb::Currency::parsePlain("0.1"))}, {"H", vb::Variant(*vb::Currency::parsePlain("0.2"))}},
       "0", "0,3"},
      {"exact debit", {{"D", vb::Variant(*vb::Currency::parsePlain("0.1"))}, {"D", vb::Variant(*vb::Currency::parsePlain("0.2"))}},
       "0,3", "0"},
      {"Null adds nothing", {{"D", vb::Variant(vb::Null{})}, {"H", vb::Variant(vb::Null{})}}, "0", "0"},
  };
  for (const auto& c : sums) {
    SCOPED_TRACE(c.name);
    details::EntrySums e;
    if (!c.lines.empty()) e.start();
    for (const auto& [dh, imp] : c.lines) e.add(dh, imp);
    EXPECT_EQ(e.debeText(), c.debe);
    EXPECT_EQ(e.haberText(), c.haber);
  }
  // Unquoted numbers in SQL: whole numbers only.
  EXPECT_EQ(data::wholeNumberText(vb::Variant(45)), "45");
  EXPECT_EQ(data::wholeNumberText(vb::Variant(" 7 ")), "7");
  EXPECT_FALSE(data::wholeNumberText(vb::Variant(vb::Null{})));
  EXPECT_FALSE(data::wholeNumberText(vb::Variant("7 OR 1=1")));
  EXPECT_FALSE(data::wholeNumberText(vb::Variant("")));
  EXPECT_EQ(details::entryNumberText("3", "45"), "03-00000045");
  EXPECT_EQ(details::entryNumberText("123", "1234567890"), "23-34567890");
  EXPECT_EQ(details::actionWord("a"), "ALTA");
  EXPECT_EQ(details::actionWord("m"), "MODIFICACION");
  EXPECT_EQ(details::actionWord("A "), "A ");
  EXPECT_EQ(details::actionWord("ER"), "ER");
}

// An error in Generar closes the page file first: answered "next", the
// following writes fail with 52 until the user leaves.
TEST_F(DetailPages, ErrorAnsweredNextThenLeave) {
  ui_.expect({platform::ScriptedUi::Kind::MsgBox, std::nullopt, std::string("Rutina: Generar"), std::nullopt,
              std::nullopt, 5});
  ui_.expect({platform::ScriptedUi::Kind::MsgBox, std::nullopt, std::string("(52)"), std::nullopt, std::nullopt, 3});
  report::ClassHTML html;
  details::DetailContext ctx(html);
  // The folder does not exist: the open fails, every write after it finds the file closed.
  details::GenerarComprobante(ctx, platform::tempFolder() + "no/such/page.htm", kFC, true, "", images_);
  EXPECT_EQ(ctx.sent.size(), 0u);
}

// Key parts from a link reach SQL quoted and the page escaped.
TEST_F(DetailPages, HostileKeyIsQuotedAndEscaped) {
  const DetailKey k{"F'C", "<b>", "0'1", "&"};
  for (Page p : {Page::Voucher, Page::Receipt, Page::Entry}) {
    auto sent = write({"", p, k, false, "x' OR '1'='1"});
    for (const auto& s : sent) EXPECT_EQ(s.find("F'C"), std::string::npos) << s;
    const std::string page = readFile(path());
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("F&#39;C &lt;b&gt;0&#39;1 &amp;"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 16), "</body></html>\r\n");
  }
}

// A voucher or receipt without a header says so in one line, whatever its key holds.
TEST_F(DetailPages, MissingVoucherSaysSoEscaped) {
  for (auto [p, esVenta] : {std::pair{Page::Voucher, true}, {Page::Voucher, false}, {Page::Receipt, true},
                            {Page::Receipt, false}}) {
    SCOPED_TRACE(int(p) * 2 + esVenta);
    write({"", p, {"<script>", "0'1", "\"2\"", "&"}, esVenta, "<script>"});
    const std::string page = readFile(path());
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("\r\n<p>Comprobante no encontrado: &lt;script&gt; 0&#39;1-&quot;2&quot; &amp;</p>\r\n"),
              std::string::npos)
        << page;
  }
}

// A scan that leads out of its folder shows the note with its stored name.
TEST_F(DetailPages, ScanOutsideItsFolderShowsTheNote) {
  detailsbook::openBook(
      "INSERT INTO CTROL_ESCANEO (CUENTA, CPTE, rutaArchivo) VALUES "
      "('2110101', 'FCC 000100000045A', '\\\\servidor\\escaneos\\..\\OUTSIDE.PNG'), "
      "('2110101', 'FCC 000100000045A', '\\\\servidor\\escaneos\\<script>.png')");
  detailsbook::writeFile(platform::dataFolder() + "OUTSIDE.PNG", detailsbook::kPngHead);
  detailsbook::writeFile(platform::dataFolder() + "escaneos/<script>.png", "<script>");
  write({"", Page::Voucher, kFCC, false, "2110101"});
  const std::string page = readFile(path());
  EXPECT_NE(page.find("\r\n<p>Imagen no disponible: \\\\servidor\\escaneos\\..\\OUTSIDE.PNG</p>\r\n"),
            std::string::npos);
  EXPECT_NE(page.find("\r\n<p>Imagen no disponible: \\\\servidor\\escaneos\\&lt;script&gt;.png</p>\r\n"),
            std::string::npos);
  EXPECT_EQ(page.find("OUTSIDE.PNG'"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
}

// A statement the database refuses in the middle of the page: the data
// layer reports it, and the page ends there.
TEST_F(DetailPages, FailureMidPageEndsThePageThere) {
  data::gBase().gCnn().Execute("DROP TABLE V_MV_CPTETAREAS");
  ui_.expect({platform::ScriptedUi::Kind::MsgBox, std::nullopt, std::string("no such table: V_MV_CPTETareas"), std::nullopt,
              std::nullopt, 3});
  // The closed recordset the page then meets is no news to the user: no
  // "object is closed" dialog, the page leaves there.
  write({"", Page::Voucher, kFC, true, ""});
  const std::string page = readFile(path());
  // Whole up to the items table, nothing after it.
  EXPECT_EQ(page.substr(page.size() - 10), "</TABLE>\r\n");
  EXPECT_NE(page.find("ART0002"), std::string::npos);
  EXPECT_EQ(page.find("TAREAS"), std::string::npos);
}

}  // namespace

// An entry named by a link: its period reaches SQL quoted, a month or number
// that is no whole number names no entry (nothing of it is sent), and the
// page still ends.
TEST_F(DetailPages, HostileEntryKeyIsQuotedOrRefused) {
  struct C {
    report::EntryKey asiento;
    std::string sentPart;  // "" when no statement may name the entry
    std::string header;    // the entry number shown, "" for none
  } cases[] = {
      {{"2024", "3", "45"}, "' and PERIODO='2024' and MES_OPERATIVO=3 and [NUMERO ASIENTO]=45 order by Secuencia ",
       "03-00000045"},
      {{"2024' OR '1'='1", "3", "45"}, "PERIODO='2024'' OR ''1''=''1' and MES_OPERATIVO=3", ""},
      {{"2024", "3 OR 1=1", "45"}, "", ""},
      {{"2024", "3", "45;DROP TABLE MV_ASIENTOS"}, "", ""},
  };
  for (const C& c : cases) {
    report::ClassHTML html;
    details::DetailContext ctx(html);
    details::GenerarAsiento(ctx, path(), kFC, "", c.asiento);
    bool found = false;
    for (const auto& s : ctx.sent) {
      EXPECT_EQ(s.find(" OR 1=1"), std::string::npos) << s;
      EXPECT_EQ(s.find("DROP"), std::string::npos) << s;
      EXPECT_EQ(s.find("'2024' OR"), std::string::npos) << s;
      if (!c.sentPart.empty() && s.find(c.sentPart) != std::string::npos) found = true;
      if (c.sentPart.empty()) {
        EXPECT_EQ(vb::UCase(s).find("MV_ASIENTOS"), std::string::npos) << s;
      }
    }
    EXPECT_EQ(found, !c.sentPart.empty()) << c.asiento.mes;
    const std::string page = readFile(path());
    EXPECT_EQ(page.find("Asiento N\xb0:</B></TD><TD class=TableCabeceraValor>03-00000045") != std::string::npos,
              !c.header.empty());
    EXPECT_EQ(page.substr(page.size() - 16), "</body></html>\r\n");
  }
}

// Which entry an entry page shows, and what it says of the others: with no
// entry named, the voucher's first (of those carrying the account, when one
// is given) in the order of period, month and number, and how many there are
// when more than one; a named entry alone, even where the account has lines
// in an earlier one. FC 0003-00000077 A has three entries, written out of
// that order, two of them with the same number in other months; the account
// with a quote and brackets is on the first and the last, and is the last
// one's first line (an order by line alone would pick the last). The same
// voucher with letter B has an entry before all of them.
TEST_F(DetailPages, WhichEntryAndHowManyThereAre) {
  detailsbook::openBook(
      "INSERT INTO MV_ASIENTOS (PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], TIPO_REG, SECUENCIA, FECHA, TC, "
      "SUCURSAL, NUMERO, LETRA, CUENTA, DETALLE, [DEBE-HABER], IMPORTE) VALUES "
      "(2024, 5, 10, 'VT', 1, '2024-05-20 00:00:00', 'FC', '0003', '00000077', 'A', '4110''<01>', 'Tercero', 'D', 20), "
      "(2024, 5, 10, 'VT', 2, '2024-05-20 00:00:00', 'FC', '0003', '00000077', 'A', '1110101', 'Tercero', 'H', 20), "
      "(2024, 4, 2, 'VT', 1, '2024-04-20 00:00:00', 'FC', '0003', '00000077', 'A', '1120101', 'Segundo', 'D', 30), "
      "(2024, 4, 2, 'VT', 2, '2024-04-20 00:00:00', 'FC', '0003', '00000077', 'A', '1110101', 'Segundo', 'H', 30), "
      "(2024, 3, 10, 'VT', 1, '2024-03-20 00:00:00', 'FC', '0003', '00000077', 'A', '1130101', 'Primero', 'D', 10), "
      "(2024, 3, 10, 'VT', 2, '2024-03-20 00:00:00', 'FC', '0003', '00000077', 'A', '4110''<01>', 'Primero', 'H', 10), "
      "(2023, 12, 1, 'VT', 1, '2023-12-20 00:00:00', 'FC', '0003', '00000077', 'B', '4110''<01>', 'Otra letra', 'D', 5), "
      "(2023, 12, 1, 'VT', 2, '2023-12-20 00:00:00', 'FC', '0003', '00000077', 'B', '1110101', 'Otra letra', 'H', 5)");
  const DetailKey k{"FC", "0003", "00000077", "A"};
  const std::string odd = "4110'<01>";
  const std::string first = "03-00000010 1130101 4110&#39;&lt;01&gt;";
  struct C {
    const char* name;
    std::string cuenta;
    report::EntryKey asiento;
    std::string shown;  // number and lines' accounts
    std::string note;   // the sentence on the others, "" for none
  } cases[] = {
      {"neither entry nor account", "", {}, first, "Se muestra el primero de los 3 asientos de este comprobante."},
      {"account in two entries", odd, {}, first,
       "Se muestra el primero de los 2 asientos de este comprobante con la cuenta 4110&#39;&lt;01&gt;."},
      {"account in one entry", "1120101", {}, "04-00000002 1120101 1110101", ""},
      {"account and a later entry of it", odd, {"2024", "5", "10"}, "05-00000010 4110&#39;&lt;01&gt; 1110101", ""},
      {"the entry without the account", "", {"2024", "4", "2"}, "04-00000002 1120101 1110101", ""},
  };
  const std::pair<const char*, vb::Locale> regions[] = {
      {"es-AR", vb::Locale::esAR()}, {"en-US", vb::Locale::enUS()}, {"de-DE", deDE()}};
  for (const auto& [region, loc] : regions)
    for (const C& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + region);
      vb::Locale::setCurrent(loc);
      report::ClassHTML html;
      details::DetailContext ctx(html);
      details::GenerarAsiento(ctx, path(), k, c.cuenta, c.asiento);
      vb::Locale::setCurrent(vb::Locale::esAR());
      const std::string page = readFile(path());
      EXPECT_EQ(detailsbook::entryShown(page), c.shown);
      std::string note;
      if (size_t at = page.find("\r\n<p>Se muestra "); at != std::string::npos)
        note = page.substr(at + 5, page.find("</p>\r\n", at) - at - 5);
      EXPECT_EQ(note, c.note);
      EXPECT_EQ(page.substr(page.size() - 16), "</body></html>\r\n");
    }
}
