// The size estimate of a movements page is an upper bound of what is
// written, on a book far bigger than the fixture: the scale-10 demo, every
// listing type, its busiest leaf and the first chapter with every line, with
// and without the VAT column. A page is asked about under a bound one byte
// below its own size.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "startup/params.h"

namespace {

std::vector<std::vector<vb::Variant>> rows(const std::string& sql) {
  return data::gBase().gCnn().query(sql).rows;
}

std::string text(const vb::Variant& v) { return v.isNull() ? std::string() : vb::Trim(vb::CStr(v)); }

class EstimateOnTheDemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vb::Locale::setCurrent(vb::Locale::esAR());
    startup::gParametros.CantidadDecimales = "2";
    startup::gParametros.Periodo = 2024;
    const std::string folder = platform::tempFolder() + "demo-scale-10/";
    ::mkdir(folder.c_str(), 0700);
    platform::setDataFolder(folder);
    demodb::Options o;
    o.scale = 10;
    o.force = true;
    demodb::buildDemo(folder, o);
    data::gBase().gCnn().Open(demodb::connectionString());
    data::gBase().gOpenFlag = true;
  }
  static void TearDownTestSuite() { data::gBase().gCnn().Close(); }
};

}  // namespace

TEST_F(EstimateOnTheDemo, EveryMovementsPageIsAskedAboutUnderItsOwnSize) {
  report::PageRequest base;
  base.strNombreArchivo = platform::tempFolder() + "DSH60.htm";
  base.FechaDesde = "01/01/2024";
  base.FechaHasta = "31/12/2024";
  for (const auto& r : rows("select CODIGO from V_TA_UNIDADNEGOCIO order by CODIGO"))
    base.eUnidadesNegocio.push_back(text(r[0]));
  for (const auto& r : rows("select CODIGO from TA_CCOSTO order by CODIGO")) base.eCentrosCostos.push_back(text(r[0]));
  base.eNormal = true;
  base.eNiveles = 6;
  const auto busiest = rows(
      "select m.CUENTA, count(*) as n from MV_ASIENTOS m join MA_CUENTAS c on c.CODIGO = m.CUENTA where c.TITULO = 0 "
      "and m.FECHA >= '2024-01-01' and m.FECHA < '2025-01-01' group by m.CUENTA order by n desc limit 1");
  ASSERT_EQ(busiest.size(), 1u);
  const std::string leaf = text(busiest[0][0]);

  for (int tipo = 0; tipo <= 3; ++tipo)
    for (bool chapter : {false, true})
      for (bool iva : {false, true}) {
        if (iva && tipo > 1) continue;
        const std::string what = "type " + std::to_string(tipo) + (chapter ? " chapter 1" : " " + leaf) +
                                 (iva ? " VAT" : "");
        SCOPED_TRACE(what);
        report::PageRequest r = base;
        r.eTipoListado = report::ListingType(tipo);
        r.Cuenta = chapter ? "1" : leaf;
        r.Titulo = r.Cuenta + " - <cuenta & \"título\">";  // titles count at their widest escape
        r.EsHoja = !chapter;
        if (chapter) r.pImpDesde = "-999999999999";  // a filter that keeps every line of the title
        report::ClassHTML html;
        html.ColIVA = iva;
        html.MaxPageBytes = 0;
        html.RefusedPageBytes = 0;
        ASSERT_TRUE(html.writeHTML(r));
        struct stat sb {};
        ASSERT_EQ(::stat(r.strNombreArchivo.c_str(), &sb), 0);
        ASSERT_GT(sb.st_size, 100000) << "a page of many lines";

        platform::ScriptedUi ui;
        ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
        ui.expect({.kind = platform::ScriptedUi::Kind::MsgBox,
                   .promptContains = "La página tendría unos ",
                   .style = platform::mb::YesNo | platform::mb::Question,
                   .answer = platform::mb::No});
        platform::setUi(&ui);
        html.MaxPageBytes = double(sb.st_size) - 1;
        EXPECT_TRUE(html.writeHTML(r));
        platform::setUi(nullptr);
        EXPECT_TRUE(ui.ok()) << sb.st_size << " bytes written without the question";
      }
}
