// No page above the writer's byte bound reaches the browser, whatever its
// concepts: signs the escaper and the link expand, trailing blanks and
// letters outside ASCII. The estimate refuses what it can foresee; the
// file drops what it could not. Either way the last page stays and the
// notice names the page's size.

#include <gtest/gtest.h>


#include <fstream>

#include "kit/folder_names.h"
#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/ui.h"
#include "report/class_html.h"
#include "report/dashboard_book.h"
#include "report/page_host.h"
#include "report/whole_chart_request.h"
#include "startup/params.h"

namespace {

constexpr double kMB = 1024.0 * 1024.0;
constexpr double kBound = 0.5 * kMB;
const std::string kAccount = "1110101009";

// `n` lines of the account with this concept, each its own entry; with a
// cost-centre split when `split`, as the pages by centre list them.
void fillAccount(const std::string& concepto, int n, bool split) {
  auto& cn = data::gBase().gCnn();
  cn.Execute("DELETE FROM MV_ASIENTOS WHERE CUENTA = '" + kAccount + "'");
  cn.Execute("DELETE FROM MV_ASIENTOSCCOSTO WHERE CUENTA = '" + kAccount + "'");
  cn.BeginTrans();
  for (int i = 0; i < n; ++i) {
    demodb::Line l;
    l.mes = 4;
    l.asiento = 5000 + i;
    l.fecha = "2024-04-01";
    l.cuenta = kAccount;
    l.unegocio = "0001";
    l.importe = "10";
    l.detalle = concepto;
    if (split) l.splits = {{"ADM", "100", "10"}};
    demodb::insertLine(cn, l);
  }
  cn.CommitTrans();
}

// The "unos N,N MB" of a notice, as a number (-1 without one).
double namedMB(const std::string& prompt) {
  const size_t at = prompt.find("unos "), end = prompt.find(" MB");
  if (at == std::string::npos || end == std::string::npos) return -1;
  double mb = 0, scale = 1;
  bool decimals = false;
  for (char ch : prompt.substr(at + 5, end - at - 5)) {
    if (ch == ',') decimals = true;
    else if (ch >= '0' && ch <= '9') mb = decimals ? mb + (scale /= 10) * (ch - '0') : mb * 10 + (ch - '0');
  }
  return mb;
}

// Files of the folder whose name starts with `stem` other than `stem` itself.
std::vector<std::string> leftovers(const std::string& folder, const std::string& stem) {
  return testkit::namesIn(folder, [&](const std::string& name) { return name != stem && name.rfind(stem, 0) == 0; });
}

// The advice of the notice on a movements page of the type.
std::string movementsAdvice(report::ListingType tipo) {
  return "Para una página más chica, acorte el período (Fecha desde / Fecha hasta), filtre por comprobante o "
         "importe, o elija menos unidades de negocio" +
         std::string(report::splitsByCentre(tipo) ? " o centros de costo." : ".");
}

// Every ASCII control character but NUL, which a statement cannot hold.
std::string controls() {
  std::string s;
  for (char c = 1; c < 0x20; ++c) s += c;
  return s + '\x7f';
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(PageBound, NoPageOverTheBoundReachesTheBrowser) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  startup::gParametros.CantidadDecimales = "2";
  testpages::openDashboardBook("COTA");
  using enum report::ListingType;
  struct Case {
    const char* name;
    report::ListingType tipo;
    std::string concepto;
    int lines;
    bool foreseen;  // the estimate is above what is written (the question is asked)
  } cases[] = {
      {"quotes", Consolidated, repeat("\"", 200), 290, true},
      {"ampersands, VAT column", ByUnit, repeat("&", 200), 320, true},
      {"trailing blanks", Consolidated, "x" + std::string(199, ' '), 550, true},
      {"letters outside ASCII", Consolidated, repeat("ñ", 250), 300, true},
      {"quotes, by centre", ByCentre, repeat("\"", 200), 450, true},
      {"letters outside Windows-1252", Consolidated, repeat("ő", 200), 230, false},
      // Shown as they are, percent-encoded in the voucher link.
      {"tabs", Consolidated, repeat("\t", 200), 500, true},
      {"line ends, VAT column", ByUnit, repeat("\r\n", 100), 500, true},
      {"every control character", Consolidated, repeat(controls(), 6), 500, true},
      // DEL alone: the one control character above the printable ones.
      {"DEL", Consolidated, repeat("\x7f", 200), 450, true},
  };
  const std::string folder = platform::pageFolder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fillAccount(c.concepto, c.lines, c.tipo == ByCentre);
    report::PageRequest r = testpages::startupWholeChartRequest(folder + "DSH60.htm");
    r.Cuenta = kAccount;
    r.Titulo = kAccount + " - Caja";
    r.EsHoja = true;
    r.eTipoListado = c.tipo;
    r.eUnidadesNegocio.clear();
    r.eCentrosCostos.clear();
    report::ClassHTML html;
    html.ColIVA = c.tipo == ByUnit;

    // The page as it comes out without bounds: above the bound.
    html.MaxPageBytes = 0;
    html.RefusedPageBytes = 0;
    ASSERT_TRUE(html.writeHTML(r));
    const double written = double(testpages::readFile(r.strNombreArchivo).size());
    ASSERT_GT(written, kBound);

    {
      platform::ScriptedUi ui;
      platform::ScopedUi scoped(ui);
      ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
                 .promptContains = " movimientos): es demasiado grande para el visor y no se generará.\r" +
                                   movementsAdvice(c.tipo),
                 .style = platform::mb::Exclamation,
                 .title = "Aviso al operador..."});
      std::ofstream(r.strNombreArchivo, std::ios::binary) << "the last page";
      html.RefusedPageBytes = kBound;
      EXPECT_TRUE(html.writeHTML(r));
      const std::string shown = testpages::readFile(r.strNombreArchivo);
      EXPECT_TRUE(shown == "the last page") << shown.size() << " bytes in place";
      EXPECT_EQ(leftovers(folder, "DSH60.htm"), std::vector<std::string>{});
      EXPECT_TRUE(ui.ok()) << ui.failures();
      // Named to a tenth of a MB: not below the page it would have been, nor far above.
      const std::string notice = ui.shown.empty() ? std::string() : ui.shown[0].prompt;
      EXPECT_GE(namedMB(notice), written / kMB - 0.1) << notice;
      EXPECT_LE(namedMB(notice), 1.5 * written / kMB) << notice;
    }
    if (!c.foreseen) continue;
    // The question is put before a page that writes above its bound.
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
               .promptContains = "La página tendría unos ",
               .style = platform::mb::YesNo | platform::mb::Question,
               .answer = platform::mb::No});
    html.RefusedPageBytes = 0;
    html.MaxPageBytes = written - 1;
    EXPECT_TRUE(html.writeHTML(r));
    EXPECT_TRUE(ui.ok()) << written << " bytes written without the question";
  }
}

// The bound holds for every page, to the byte; a page of balances has no
// count of movements to name, nor a voucher or amount filter to advise, and
// only the types split by cost centre have centres to choose.
TEST(PageBound, EveryPageIsHeldToTheByte) {
  vb::Locale::setCurrent(vb::Locale::esAR());
  startup::gParametros.CantidadDecimales = "2";
  if (data::gBase().gCnn().State() != data::ado::adStateClosed) data::gBase().gCnn().Close();
  testpages::openDashboardBook("COTA2");
  using enum report::ListingType;
  const struct {
    report::ListingType tipo;
    const char* advice;
  } pages[] = {
      {Consolidated, "Para una página más chica, acorte el período (Fecha desde / Fecha hasta) o elija menos unidades "
                     "de negocio."},
      {ByCentre, "Para una página más chica, acorte el período (Fecha desde / Fecha hasta) o elija menos unidades de "
                 "negocio o centros de costo."},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(int(p.tipo));
    auto r = testpages::startupWholeChartRequest(platform::pageFolder() + "DSH60.htm");
    r.eTipoListado = p.tipo;
    report::ClassHTML html;
    html.RefusedPageBytes = 0;
    ASSERT_TRUE(html.writeHTML(r));
    const std::string page = testpages::readFile(r.strNombreArchivo);
    ASSERT_EQ(page.substr(page.size() - 16), "</body></html>\r\n");
    struct Case {
      double bound;
      bool written;
    } cases[] = {{double(page.size()), true}, {double(page.size()) - 1, false}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.bound);
      platform::ScriptedUi ui;
      platform::ScopedUi scoped(ui);
      if (!c.written)
        ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
                   .prompt = std::string("La página tendría unos 0,0 MB: es demasiado grande para el visor y no se "
                                         "generará.\r") +
                             p.advice,
                   .style = platform::mb::Exclamation,
                   .title = "Aviso al operador..."});
      std::ofstream(r.strNombreArchivo, std::ios::binary) << "the last page";
      report::RecordingPageHost host;
      host.FCuenta = "11";  // the page on screen
      html.setHost(&host);
      html.RefusedPageBytes = c.bound;
      EXPECT_TRUE(html.writeHTML(r));
      html.setHost(nullptr);
      const std::string shown = testpages::readFile(r.strNombreArchivo);
      EXPECT_TRUE(shown == (c.written ? page : "the last page")) << shown.size() << " bytes in place";
      EXPECT_EQ(host.FCuenta, c.written ? r.Cuenta : "11");  // what the refresh rewrites
      EXPECT_TRUE(ui.ok()) << ui.failures();
    }
  }
}
