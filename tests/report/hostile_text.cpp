// Database text that looks like markup, or has no Windows-1252 byte, reaches
// the movements page escaped: the date cell included.

#include <gtest/gtest.h>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/dashboard_book.h"
#include "report/whole_chart_request.h"
#include "startup/params.h"

TEST(HostileText, MovementsPageEscapesEveryDatabaseText) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  startup::gParametros.CantidadDecimales = "2";
  // openDashboardBook opens a book under its own name and ScopedUi routes every dialog to the
  // scripted UI, so the final ui.ok() check covers any dialog the writer shows while making the
  // page.
  testpages::openDashboardBook("HOSTIL");
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);

  demodb::Line l;
  l.mes = 4;
  l.asiento = 77;
  l.fecha = "2024-04-01<img src=x onerror=alert(1)>";  // text in a date column
  l.cuenta = "1110101001";
  // The unit code mixes a character outside Windows-1252 with markup signs; its expected cell
  // below is &#26085; followed by &lt;&amp;&quot;.
  l.unegocio = "日<&\"";
  l.importe = "12.5";
  l.detalle = "<script>alert(\"x\")</script> & 日本 'q'";
  demodb::insertLine(data::gBase().gCnn(), l);

  report::PageRequest r = testpages::startupWholeChartRequest(platform::pageFolder() + "DSH60.htm");
  r.Cuenta = l.cuenta;
  r.Titulo = "1110101001 - <Caja> & \"central\"";
  r.EsHoja = true;
  // With the unit selection emptied, the line with this odd unit still reaches the page, as the
  // expected unit cell shows.
  r.eUnidadesNegocio.clear();
  report::ClassHTML html;
  ASSERT_TRUE(html.writeHTML(r));
  const std::string page = testpages::readFile(r.strNombreArchivo);

  // Each fragment is an escaped form: < > & and double quote become named entities, an apostrophe
  // becomes &#39;, and a character without a Windows-1252 byte becomes a decimal reference, e.g. 日
  // becomes &#26085;.
  for (const char* shown : {"<TD CLASS=TableRow>2024-04-01&lt;img src=x onerror=alert(1)&gt;</TD>",
                            "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#26085;&#26412; &#39;q&#39;",
                            "<TD CLASS=TableRow>&#26085;&lt;&amp;&quot;</TD>",
                            "1110101001 - &lt;Caja&gt; &amp; &quot;central&quot;"})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  // None of the unescaped openings may appear anywhere on the page, whether in a cell or in the
  // title.
  for (const char* live : {"<img", "<script", "<Caja", "&#39;q&#39;&quot;"})
    EXPECT_EQ(page.find(live), std::string::npos) << live;
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST(HostileText, CodesWithWildcardsMatchOnlyThemselves) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  startup::gParametros.CantidadDecimales = "2";
  // Closes a connection an earlier test left open, so the next book is opened from a closed state.
  if (data::gBase().gCnn().State() != data::ado::adStateClosed) data::gBase().gCnn().Close();
  testpages::openDashboardBook("COMODIN");
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  auto& cn = data::gBase().gCnn();
  // "111010100_" would match its sibling 1110101001 as a pattern; "[" opens a set.
  for (const char* code : {"111010100_", "11101010%1", "1110101[01"}) {
    SCOPED_TRACE(code);
    demodb::Line l;
    l.mes = 5;
    l.asiento = 88;
    l.fecha = "2024-05-02";
    l.cuenta = code;
    l.unegocio = "0001";
    l.importe = "7";
    l.detalle = std::string("solo ") + code;
    // Deleting entry 88 and the balance of 7 before each insert leaves one line and one balance
    // per pass, both under the current code only.
    cn.Execute("DELETE FROM MV_ASIENTOS WHERE [NUMERO ASIENTO] = 88");
    demodb::insertLine(cn, l);
    cn.Execute("DELETE FROM AC_SALDOSCTA WHERE SALDO = 7");
    // This balance under the same code is expected back as the cell (D) 7 checked below.
    cn.Execute(std::string("INSERT INTO AC_SALDOSCTA (CODIGO, DESCRIPCION, UNEGOCIO, FECHA, SALDO) VALUES ('") + code +
               "', 'x', '0001', '2024-05-02 00:00:00', 7)");

    report::PageRequest r = testpages::startupWholeChartRequest(platform::pageFolder() + "DSH60.htm");
    r.Cuenta = code;
    r.Titulo = "T";
    r.EsHoja = true;
    report::ClassHTML html;
    ASSERT_TRUE(html.writeHTML(r));
    const std::string page = testpages::readFile(r.strNombreArchivo);
    // Counts row starts. With exact matching there is one line; a pattern match would also list
    // the sibling 1110101001's movements and raise the count above one.
    size_t rows = 0;
    for (size_t at = page.find("<TR>\r\n<TD CLASS=TableRow>"); at != std::string::npos;
         at = page.find("<TR>\r\n<TD CLASS=TableRow>", at + 1))
      ++rows;
    EXPECT_EQ(rows, 1u);
    EXPECT_NE(page.find(std::string("solo ") + code), std::string::npos);
    EXPECT_NE(page.find("<TD ALIGN=right >(D) 7</td>"), std::string::npos);
  }
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// The batched VAT column reads the book by each line's own voucher key:
// quotes in those keys reach SQL quoted, and the page equals the one the
// per-line lookups write.
TEST(HostileText, VatColumnWithQuotesInTheVoucherKeys) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  startup::gParametros.CantidadDecimales = "2";
  // Closes a connection an earlier test left open before this test's own book is opened.
  if (data::gBase().gCnn().State() != data::ado::adStateClosed) data::gBase().gCnn().Close();
  testpages::openDashboardBook("HOSTILIVA");
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);

  demodb::Line l;
  l.mes = 5;
  l.asiento = 78;
  // Every voucher key field holds an apostrophe, so each SQL text built from these keys must carry
  // it quoted.
  l.tipoReg = "C'";
  l.fecha = "2024-05-02";
  l.tc = "F'C";
  l.sucursal = "0'01";
  l.numero = "00'00001";
  l.letra = "'";
  l.cuenta = "1110101001";
  l.importe = "121";
  l.detalle = "compra";
  demodb::insertLine(data::gBase().gCnn(), l);
  // Marks the line as a purchase in the VAT book, net 100 plus VAT 21 making the total 121, so the
  // VAT column has an entry to find.
  data::gBase().gCnn().Execute(
      "UPDATE MV_ASIENTOS SET LIVA_TIPO = 'Compras', LIVA_IMPNETOGRAV = 100, LIVA_IMPIVA = 21, LIVA_TOTAL = 121 "
      "WHERE [NUMERO ASIENTO] = 78 AND MES_OPERATIVO = 5");

  report::PageRequest r = testpages::startupWholeChartRequest(platform::pageFolder() + "DSH60.htm");
  r.Cuenta = l.cuenta;
  r.Titulo = "1110101001 - Caja central";
  r.EsHoja = true;
  std::string pages[2];
  // The same request is written once with batched VAT lookups and once with per-cell lookups; the
  // two files must then be byte-identical.
  for (auto form : {report::ClassHTML::CellForm::Batched, report::ClassHTML::CellForm::PerCell}) {
    report::ClassHTML html;
    html.ColIVA = true;
    html.cellForm = form;
    ASSERT_TRUE(html.writeHTML(r));
    pages[form == report::ClassHTML::CellForm::Batched ? 0 : 1] = testpages::readFile(r.strNombreArchivo);
  }
  // The branch, number and letter come back with each apostrophe escaped as &#39;, written as
  // branch-number then letter.
  EXPECT_NE(pages[0].find("0&#39;01-00&#39;00001 &#39;"), std::string::npos);
  EXPECT_NE(pages[0].find("<TD CLASS=TableRow align=right> C</TD>"), std::string::npos);  // found in the book
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}
