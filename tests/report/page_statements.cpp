// What the pages ask of the embedded database, on the fixture book with the
// demo indexes: every account filter with a literal start searches an index,
// the VAT-book lookup finds its lines through the voucher index, and each
// statement of a page is prepared once. Run under three regional settings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/db_dll.h"
#include "kit/locales.h"
#include "data/fault_backend.h"
#include "data/sqlite_backend.h"
#include "demodb/schema.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "report/class_html.h"
#include "report/dashboard_book.h"
#include "report/whole_chart_request.h"
#include "startup/params.h"

namespace {

class PageStatements : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    faults_ = std::make_shared<data::FaultControl>();  // records every text sent
    data::installFaultBackend(faults_);
    startup::gParametros.CantidadDecimales = "2";
    testpages::openDashboardBook("PAGESTMT");
    data::gBase().gCnn().Execute(demodb::mainIndexSql());
  }
  static void TearDownTestSuite() {
    data::gBase().gCnn().Close();
    data::installFaultBackend(nullptr);
    vb::Locale::setCurrent(vb::Locale::esAR());
  }
  void SetUp() override { platform::setUi(&ui_); }
  void TearDown() override {
    EXPECT_TRUE(ui_.ok()) << ui_.failures();
    platform::setUi(nullptr);
  }

  // The pages of the window's three kinds on the book: the next level of a
  // title by unit, and a leaf's movements with the VAT column.
  static std::vector<report::PageRequest> requests() {
    auto r = testpages::startupWholeChartRequest(platform::tempFolder() + "DSH60.htm");
    r.eTipoListado = report::ListingType::ByUnit;
    r.TituloListado = "Abierto por Unidad de Negocio";
    std::vector<report::PageRequest> v;
    r.Cuenta = "11101";
    r.Titulo = "11101 - Caja y bancos";
    v.push_back(r);
    r.Cuenta = "1110101001";
    r.Titulo = "1110101001 - Caja central";
    r.EsHoja = true;
    v.push_back(r);
    return v;
  }

  static std::string plan(const std::string& sql) {
    std::string out;
    for (const auto& row : data::gBase().gCnn().query("EXPLAIN QUERY PLAN " + sql).rows)
      out += vb::CStr(row.back()) + "\n";
    return out;
  }

  static std::shared_ptr<data::FaultControl> faults_;
  platform::ScriptedUi ui_;
};

std::shared_ptr<data::FaultControl> PageStatements::faults_;

}  // namespace

TEST_F(PageStatements, AccountFiltersAndTheVatLookupSearchAnIndex) {
  for (const vb::Locale& locale : {vb::Locale::esAR(), vb::Locale::enUS(), kit::deDE()}) {
    vb::Locale::setCurrent(locale);
    for (const auto& r : requests()) {
      SCOPED_TRACE(r.Titulo);
      report::ClassHTML html;
      html.ColIVA = true;
      // The per-line VAT lookup is the cell form's reference and the batch's
      // fallback for a voucher whose lines disagree: it must search the index.
      html.cellForm = report::ClassHTML::CellForm::PerCell;
      faults_->clearStatements();
      html.writeHTML(r);
      int filters = 0, lookups = 0;
      for (const std::string& sql : faults_->statements()) {
        const std::string low = vb::LCase(sql);
        if (low.find("like '" + vb::LCase(r.Cuenta)) != std::string::npos) {
          ++filters;
          const std::string p = plan(sql);
          EXPECT_NE(p.find("INDEX IX_"), std::string::npos) << sql << "\n" << p;
          EXPECT_TRUE(p.find("CODIGO>? AND CODIGO<?") != std::string::npos ||
                      p.find("CUENTA>? AND CUENTA<?") != std::string::npos)
              << sql << "\n" << p;
        } else if (low.find("[numero asiento] =") != std::string::npos) {
          ++lookups;
          const std::string p = plan(sql);
          EXPECT_NE(p.find("INDEX IX_MV_ASIENTOS_CPTE (TC=? AND SUCURSAL=? AND NUMERO=? AND LETRA=? AND "
                           "NUMERO ASIENTO=? AND MES_OPERATIVO=? AND TIPO_REG=?)"),
                    std::string::npos)
              << sql << "\n" << p;
        }
      }
      EXPECT_GE(filters, 2);  // the band and the body
      if (r.EsHoja) {
        EXPECT_GT(lookups, 0);
      }
    }
  }
}

TEST_F(PageStatements, EveryStatementOfAPageIsPreparedOnce) {
  auto& cn = data::gBase().gCnn();
  for (const auto& r : requests()) {
    SCOPED_TRACE(r.Titulo);
    report::ClassHTML html;
    html.ColIVA = true;
    html.writeHTML(r);  // the catalog is read once per schema, not per page
    cn.resetStatementCount();
    const long before = data::sqlitePrepareCount();
    html.writeHTML(r);
    EXPECT_GT(cn.statementCount(), 2);
    EXPECT_EQ(data::sqlitePrepareCount() - before, cn.statementCount());
  }
  // A recordset opened for writing still reads each row's place.
  data::Recordset rs;
  const long before = data::sqlitePrepareCount();
  rs.Open("SELECT * FROM AUX_ERR", cn, data::ado::adOpenKeyset, data::ado::adLockOptimistic);
  EXPECT_EQ(data::sqlitePrepareCount() - before, 2);
  EXPECT_EQ(rs.result().rowids.size(), rs.result().rows.size());
}

// The whole chart filters its balance rows by code length only: the demo's
// index on LEN(CODIGO) serves those statements, in every listing type and
// in both modes.
// A small movements page reads the VAT book by its own voucher keys, each
// found through the voucher index.
TEST_F(PageStatements, LengthFiltersAndTheBatchedVatReadSearchAnIndex) {
  auto r = testpages::startupWholeChartRequest(platform::tempFolder() + "DSH60.htm");
  for (int tipo = 0; tipo <= 3; ++tipo) {
    SCOPED_TRACE(tipo);
    r.eTipoListado = report::ListingType(tipo);
    report::ClassHTML html;
    faults_->clearStatements();
    html.writeHTML(r);
    int lengths = 0;
    for (const std::string& sql : faults_->statements()) {
      const std::string low = vb::LCase(sql);
      if (low.find("from ac_saldoscta ") == std::string::npos || low.find("like '%'") == std::string::npos) continue;
      ++lengths;
      const std::string p = plan(sql);
      EXPECT_NE(p.find("INDEX IX_AC_SALDOSCTA_"), std::string::npos) << sql << "\n" << p;
      EXPECT_NE(p.find("(<expr>=?"), std::string::npos) << sql << "\n" << p;
    }
    EXPECT_GT(lengths, 0);
  }
  // All levels: every balance statement searches the length index, each
  // length an equality, whatever the table's size.
  r.eNormal = false;
  for (int tipo = 0; tipo <= 3; ++tipo) {
    SCOPED_TRACE("all levels " + std::to_string(tipo));
    r.eTipoListado = report::ListingType(tipo);
    report::ClassHTML html;
    faults_->clearStatements();
    html.writeHTML(r);
    int lengths = 0;
    for (const std::string& sql : faults_->statements()) {
      const std::string low = vb::LCase(sql);
      if (low.find("from ac_saldoscta") == std::string::npos || low.find("len(codigo)") == std::string::npos) continue;
      ++lengths;
      const std::string p = plan(sql);
      EXPECT_NE(p.find("INDEX IX_AC_SALDOSCTA"), std::string::npos) << sql << "\n" << p;
      EXPECT_NE(p.find("(<expr>=?"), std::string::npos) << sql << "\n" << p;
    }
    EXPECT_GE(lengths, 1);
  }
  const auto leaf = requests().back();
  report::ClassHTML html;
  html.ColIVA = true;
  faults_->clearStatements();
  html.writeHTML(leaf);
  int vatReads = 0;
  for (const std::string& sql : faults_->statements()) {
    if (sql.rfind("SELECT TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO]", 0) != 0) continue;
    ++vatReads;
    const std::string p = plan(sql);
    EXPECT_NE(p.find("INDEX IX_MV_ASIENTOS_CPTE (TC=? AND SUCURSAL=? AND NUMERO=? AND LETRA=? AND "
                     "NUMERO ASIENTO=? AND MES_OPERATIVO=? AND TIPO_REG=?)"),
              std::string::npos)
        << sql << "\n" << p;
  }
  EXPECT_EQ(vatReads, 1);
}

// The movements page by unit and cost centre finds each line's shares by
// the split table's key: per cell one seek per line and centre, batched one
// statement that reaches the page's lines through the account index.
TEST_F(PageStatements, LineSharesSearchTheSplitKey) {
  auto r = requests().back();
  r.eTipoListado = report::ListingType::ByUnitAndCentre;
  r.TituloListado = "Abierto por Unidad de Negocio y Centro de Costo";
  using Form = report::ClassHTML::CellForm;
  for (Form form : {Form::PerCell, Form::Batched}) {
    SCOPED_TRACE(form == Form::PerCell ? "per cell" : "batched");
    report::ClassHTML html;
    html.cellForm = form;
    faults_->clearStatements();
    html.writeHTML(r);
    int shares = 0;
    for (const std::string& sql : faults_->statements()) {
      if (vb::InStrCI(sql, "MV_ASIENTOSCCOSTO") == 0) continue;
      ++shares;
      const std::string p = plan(sql);
      EXPECT_NE(p.find("USING INDEX sqlite_autoindex_MV_ASIENTOSCCOSTO_1 (PERIODO=? AND MES_OPERATIVO=? AND "
                       "NUMERO ASIENTO=? AND TIPO_REG=? AND SECUENCIA=?"),
                std::string::npos)
          << sql << "\n" << p;
      if (form == Form::Batched) {
        EXPECT_NE(p.find("(CUENTA>? AND CUENTA<?)"), std::string::npos) << sql << "\n" << p;
      }
    }
    EXPECT_EQ(shares, form == Form::PerCell ? 8 * 2 : 1);  // eight lines, two centres
  }
}

// The movements page by cost centre reads the entries its rows name in one
// statement, which reaches the page's lines through the account index.
TEST_F(PageStatements, RowEntriesSearchTheAccountIndex) {
  auto r = requests().back();
  r.eTipoListado = report::ListingType::ByCentre;
  r.TituloListado = "Abierto por Centro de Costo";
  report::ClassHTML html;
  faults_->clearStatements();
  html.writeHTML(r);
  int reads = 0;
  for (const std::string& sql : faults_->statements()) {
    if (sql.find(" as UNASIENTO from mv_Asientos") == std::string::npos) continue;
    ++reads;
    const std::string p = plan(sql);
    EXPECT_NE(p.find("(CUENTA>? AND CUENTA<?)"), std::string::npos) << sql << "\n" << p;
  }
  EXPECT_EQ(reads, 1);
}

// Every voucher filter box reaches SQL as one quoted literal: a box whose
// text would end the literal early and add a condition of its own still
// matches only itself, in every statement of the movements pages.
TEST_F(PageStatements, EveryVoucherFilterBoxIsOneQuotedLiteral) {
  auto r = requests().back();
  r.pTc = "t' OR 't'='t";
  r.pSuc = "s' OR 's'='s";
  r.pNro = "n' OR 'n'='n";
  r.pLetra = "l' OR 'l'='l";
  const char* const quoted[] = {" AND TC='t'' OR ''t''=''t' ", " AND SUCURSAL='s'' OR ''s''=''s' ",
                                " AND NUMERO='n'' OR ''n''=''n' ", " AND LETRA='l'' OR ''l''=''l' "};
  for (int tipo = 0; tipo <= 3; ++tipo) {
    SCOPED_TRACE(tipo);
    r.eTipoListado = report::ListingType(tipo);
    report::ClassHTML html;
    faults_->clearStatements();
    ASSERT_TRUE(html.writeHTML(r));
    bool filtered = false;
    for (const std::string& sql : faults_->statements()) {
      if (sql.find(" AND TC=") == std::string::npos) continue;
      filtered = true;
      for (const char* q : quoted) EXPECT_NE(sql.find(q), std::string::npos) << q << "\n" << sql;
    }
    EXPECT_TRUE(filtered);
    EXPECT_EQ(testpages::readFile(r.strNombreArchivo).find("<TD CLASS=TableRow>"), std::string::npos);
  }
}
