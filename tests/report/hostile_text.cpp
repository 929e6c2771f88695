// Database text that looks like markup, or has no Windows-1252 byte, reaches
// the movements page escaped: the date cell included.

#undef EOF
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
  startup::gCantidadDecimales = "2";
  testpages::openDashboardBook("HOSTIL");
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);

  demodb::Line l;
  l.mes = 4;
  l.asiento = 77;
  l.fecha = "2024-04-01<img src=x onerror=alert(1)>";  // text in a date column
  l.cuenta = "1110101001";
  l.unegocio = "日<&\"";
  l.importe = "12.5";
  l.detalle = "<script>alert(\"x\")</script> & 日本 'q'";
  demodb::insertLine(data::gBase().gCnn(), l);

  report::PageRequest r = testpages::startupWholeChartRequest(platform::pageFolder() + "DSH60.htm");
  r.Cuenta = l.cuenta;
  r.Titulo = "1110101001 - <Caja> & \"central\"";
  r.EsHoja = true;
  r.eUnidadesNegocio.clear();
  report::ClassHTML html;
  ASSERT_TRUE(html.writeHTML(r));
  const std::string page = testpages::readFile(r.strNombreArchivo);

  for (const char* shown : {"<TD CLASS=TableRow>2024-04-01&lt;img src=x onerror=alert(1)&gt;</TD>",
                            "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#26085;&#26412; &#39;q&#39;",
                            "<TD CLASS=TableRow>&#26085;&lt;&amp;&quot;</TD>",
                            "1110101001 - &lt;Caja&gt; &amp; &quot;central&quot;"})
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  for (const char* live : {"<img", "<script", "<Caja", "&#39;q&#39;&quot;"})
    EXPECT_EQ(page.find(live), std::string::npos) << live;
  EXPECT_TRUE(ui.ok()) << ui.failures();
}
