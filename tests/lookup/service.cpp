// The lookup service, the per-table dispatcher, the option and file pickers
// and the tree picker on a fixture database, each picker played by a script
// on its real logic (no window).

#include <gtest/gtest.h>

#include "lookup/dispatcher.h"
#include "lookup_kit.h"
#include "platform/environment.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

using lookup::GridPicker;
using lookup::TreePicker;
using Ui = platform::ScriptedUi;

int rowOf(const GridPicker& g, int column, const std::string& value) {
  for (size_t i = 0; i < g.rows.size(); ++i)
    if (g.rows[i].cells[size_t(column)] == value) return int(i);
  return -1;
}

class Service : public kit::LookupDb {};

TEST_F(Service, AccountPickedByTypingServerFilterAndSorting) {
  kit::ScriptRunner* r;
  auto svc = service(r);
  // Typing in the description box selects the first row starting with it.
  r->grid = [](GridPicker& g) {
    g.setBox(0, "  caj");
    g.CmdAceptar();
  };
  EXPECT_EQ(svc->search("MA_CUENTAS", "CODIGO"), "1101");
  EXPECT_EQ(r->statements.back(), "SELECT TOP 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  ORDER BY DESCRIPCION ");
  // F5 in the code box narrows on the server and the statement keeps its order.
  r->grid = [](GridPicker& g) {
    g.setBox(1, "41");
    g.FiltrarServidor(1);
    ASSERT_EQ(g.rows.size(), 2u);
    EXPECT_EQ(g.SQL,
              "SELECT TOP 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)   where CODIGO like '41%' ORDER BY DESCRIPCION  ");
    EXPECT_EQ(g.boxes[1], "");
    g.selected = 1;
    g.CmdAceptar();
  };
  EXPECT_EQ(svc->search("MA_CUENTAS", "CODIGO"), "4101");
  // A header click sorts by the code, ascending then descending, case ignored.
  r->grid = [](GridPicker& g) {
    g.ColumnClick(1);
    EXPECT_EQ(g.rows.front().cells[1], "1");
    g.ColumnClick(1);
    g.selected = 0;
    g.CmdAceptar();
  };
  EXPECT_EQ(svc->search("MA_CUENTAS", "codigo"), "5201");
  // Cancel returns nothing.
  r->grid = [](GridPicker& g) { g.CmdCancelar(); };
  EXPECT_EQ(svc->search("MA_CUENTAS", "CODIGO"), "");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Service, VoucherTypeThroughTheDispatcher) {
  kit::ScriptRunner* r;
  auto svc = service(r);
  std::string campo;
  r->grid = [&](GridPicker& g) {
    campo = g.CampoDevuelto;
    g.selected = rowOf(g, 1, "FCC");
    g.CmdAceptar();
  };
  EXPECT_EQ(svc->resolve("V_TA_Cpte"), std::optional<std::string>("FCC"));
  EXPECT_EQ(campo, "Codigo");
  EXPECT_EQ(r->statements.back(), "select Descripcion,Codigo from VT_TA_Cpte  ");
  // Looked up by name: no masks record, the view's own columns.
  r->grid = [](GridPicker& g) {
    g.setBox(0, "fact");
    g.CmdAceptar();
  };
  EXPECT_EQ(svc->search("VT_TA_CPTE", "CODIGO"), "FC");
  EXPECT_EQ(r->statements.back(), "SELECT TOP 1000 DESCRIPCION,CODIGO FROM VT_TA_CPTE  ORDER BY DESCRIPCION ");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Service, VoucherPickerReturnsTheWholeVoucher) {
  kit::ScriptRunner* r;
  auto svc = service(r);
  std::vector<std::string> row;  // TC, SUCURSAL, NUMERO, LETRA of the picked row
  std::vector<double> widths, fits;
  r->grid = [&](GridPicker& g) {
    ASSERT_GE(g.rows.size(), 2u);
    g.selected = int(g.rows.size()) - 1;
    for (const char* name : {"TC", "SUCURSAL", "NUMERO", "LETRA"})
      row.push_back(vb::Trim(g.cell(g.selected, g.IndiceColumna(name))));
    // Every column holds its caption and its longest value with room to spare.
    for (size_t i = 0; i < g.columns.size(); ++i) {
      size_t letters = vb::Len(g.columns[i].caption);
      for (const auto& rw : g.rows) letters = std::max(letters, vb::Len(vb::Trim(rw.cells[i])));
      widths.push_back(g.columns[i].width);
      fits.push_back(g.xWidth(int(letters) + 2));
    }
    g.CmdAceptar();
  };
  sql("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA, CUENTA, NOMBRE, FECHA) VALUES "
      "('FC', '000100000045A', '0001', '00000045', 'A', '1103', 'Cliente uno', '2024-03-01 00:00:00'), "
      "('NC', '000200000007B', '0002', '00000007', 'B', '1103', 'Zeta', '2024-03-02 00:00:00')");
  auto v = svc->pickVoucher();
  ASSERT_TRUE(v);
  EXPECT_EQ((std::vector<std::string>{v->tc, v->sucursal, v->numero, v->letra}), row);
  EXPECT_FALSE(row[2].empty());
  for (size_t i = 0; i < widths.size(); ++i) EXPECT_GE(widths[i], fits[i]) << i;
  // Cancel: nothing; the next lookup neither widens its columns nor returns these fields.
  r->grid = [](GridPicker& g) { g.CmdCancelar(); };
  EXPECT_FALSE(svc->pickVoucher());
  r->grid = [](GridPicker& g) {
    EXPECT_FALSE(g.anchoSegunValores);
    g.selected = 0;
    g.CmdAceptar();
  };
  EXPECT_NE(svc->search("MA_CUENTAS", "CODIGO"), "");
  EXPECT_TRUE(svc->Valores->empty());
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Service, DispatcherEdgeCases) {
  kit::ScriptRunner* r;
  auto svc = service(r);
  struct Case {
    std::string tabla, exe, filtro;
    bool directa;
    std::string pick;  // code to pick, "" cancels
    std::string tablaOut, statement, campoDevuelto, clave, extra, filtroOut;
    int shown;
  };
  const Case cases[] = {
      {"vt_clientes", "dsh60", "", true, "1103", "vt_clientes",
       "SELECT TOP 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL ",
       "CODIGO", "1103", "", "", 1},
      {"vt_clientes", "TORVEX", "", true, "1103", "vt_clientes", "select Razon_Social,Codigo from vt_clientes  ", "Codigo",
       "1103", "", "", 1},
      {"V_TA_Deposito", "dsh60", "", true, "", "V_TA_Deposito",
       "SELECT TOP 1000 Descripcion,IdDeposito FROM V_TA_DEPOSITO  with(nolock)  ORDER BY Descripcion ", "IDDeposito",
       "", "", "", 1},
      // The masks record decides the columns; the extra column comes back.
      {"MA_CUENTAS", "dsh60", "CODIGO LIKE '1%'", true, "1101", "MA_CUENTAS",
       "SELECT TOP 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  WHERE  (CODIGO LIKE '1%')  ORDER BY DESCRIPCION ",
       "Codigo", "1101", "Caja", " (CODIGO LIKE '1%') ", 1},
      {"MA_CUENTAS", "dsh60", "", true, "", "MA_CUENTAS",
       "SELECT TOP 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  ORDER BY DESCRIPCION ", "Codigo", "", "", "", 1},
      // No rule, no columns: the view's own columns instead of "select , from".
      {"VT_V_TA_CPTE", "dsh60", "", true, "", "VT_V_TA_CPTE",
       "SELECT TOP 1000 NOMBRE,FECHA,IDCOMPROBANTE,LETRA,NUMERO,SUCURSAL,TC FROM VT_V_TA_CPTE  ORDER BY NOMBRE ", "", "",
       "", "", 1},
      // Direct road without a key column, or not asked for: nothing runs.
      {"VT_OTRA", "qorlan", "", true, "", "VT_OTRA", "", "", "", "", "", 0},
      {"MA_CUENTAS", "brenvik", "", false, "", "MA_CUENTAS", "", "", "Codigo", "Descripcion", "", 0},
  };
  for (const Case& c : cases) {
    platform::setExeName(c.exe);
    r->statements.clear();
    r->shown = 0;
    std::string seen;
    r->grid = [&](GridPicker& g) {
      seen = g.CampoDevuelto;
      if (c.pick.empty()) return g.CmdCancelar();
      g.selected = rowOf(g, 1, c.pick);
      g.CmdAceptar();
    };
    std::string t = c.tabla, d, k, e, f = c.filtro;
    lookup::ResolverConsulta(*svc, t, d, k, e, c.directa, f);
    EXPECT_EQ(t, c.tablaOut) << c.tabla << " " << c.exe;
    EXPECT_EQ(r->shown, c.shown) << c.tabla << " " << c.exe;
    if (c.shown) {
      EXPECT_EQ(r->statements.back(), c.statement) << c.tabla << " " << c.exe;
    }
    EXPECT_EQ(seen, c.campoDevuelto) << c.tabla << " " << c.exe;
    EXPECT_EQ(k, c.clave) << c.tabla << " " << c.exe;
    EXPECT_EQ(e, c.extra) << c.tabla << " " << c.exe;
    EXPECT_EQ(f, c.filtroOut) << c.tabla << " " << c.exe;
    // The service keeps its own collection (emptied) for the next lookup.
    ASSERT_TRUE(svc->CmpsDevueltos) << c.tabla;
    EXPECT_TRUE(svc->CmpsDevueltos->empty()) << c.tabla;
  }
  platform::setExeName("");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Service, HandOverAndReset) {
  kit::ScriptRunner* r;
  auto svc = service(r);
  // Checks: defaults pre-checked while loading are cleared before showing.
  svc->Checks = true;
  svc->CampoDevuelto = "CODIGO";
  lookup::Coleccion mine = lookup::nuevaColeccion();
  mine->push_back("DESCRIPCION");
  r->grid = [](GridPicker& g) {
    for (auto& row : g.rows) EXPECT_FALSE(row.checked);
    g.rows[0].checked = g.rows[2].checked = true;
    g.CmdAceptar();
  };
  svc->ConsultaSearch("SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS ORDER BY CODIGO", &mine, "", nullptr, nullptr, "",
                      false, "1,11,111");
  EXPECT_EQ(*svc->Valores, (std::vector<std::string>{"1", "111"}));
  EXPECT_FALSE(mine);
  EXPECT_FALSE(svc->Checks);
  EXPECT_EQ(svc->CampoDevuelto, "");
  // A record without a search column: the message, no window, nothing kept
  // from the previous lookup.
  ui.expectMsgBox(platform::mb::OK, "Debe configurar la consulta para esta tabla", platform::mb::Information,
                  "Aviso al operador");
  r->shown = 0;
  svc->ValorDevuelto = std::string("anterior");
  svc->CampoDevuelto = "X";
  std::string where = "A=1";
  svc->CmpsDevueltos->push_back("DESCRIPCION");
  lookup::Coleccion stale = svc->CmpsDevueltos;
  svc->ConsultaSearch("T_UNA", &stale, "", nullptr, &where);
  EXPECT_FALSE(stale);
  EXPECT_TRUE(svc->CmpsDevueltos->empty());
  EXPECT_EQ(r->shown, 0);
  EXPECT_EQ(where, " (A=1) ");
  EXPECT_EQ(svc->ValorDevuelto, vb::Variant(std::string()));
  EXPECT_EQ(svc->CampoDevuelto, "X");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Service, OptionAndFilePickers) {
  kit::ScriptRunner* r;
  auto svc = service(r);
  std::vector<std::string> rows;
  std::vector<bool> checks;
  auto capture = [&](GridPicker& g) {
    rows.clear();
    checks.clear();
    for (auto& row : g.rows) {
      rows.push_back(row.cells[0]);
      checks.push_back(row.checked);
    }
    EXPECT_FALSE(g.CmdNuevaVisible);
  };
  r->grid = [&](GridPicker& g) {
    capture(g);
    g.CmdAceptar();
  };
  EXPECT_EQ(svc->CheckOpciones("Opciones", {"1Uno", "0Dos", "xTres"}), "");
  EXPECT_EQ(rows, (std::vector<std::string>{"Uno", "Dos", "Tres"}));
  EXPECT_EQ(checks, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(*svc->Valores, (std::vector<std::string>{"Uno"}));
  svc->CheckOpciones("Opciones", {"1Solo"});
  EXPECT_EQ(rows, (std::vector<std::string>{"Solo"}));
  svc->CheckOpciones("Opciones", {});
  EXPECT_TRUE(rows.empty());

  r->grid = [&](GridPicker& g) {
    capture(g);
    g.selected = int(g.rows.size()) - 1;
    g.CmdAceptar();
  };
  EXPECT_EQ(svc->MenuOpciones("Elija", {"Alfa", "Beta"}), "Beta");
  const std::string file = platform::joinPath(platform::dataFolder(), "lineas.txt");
  kit::writeBytes(file, "L\xEDnea uno\r\nDos\rTres\nCuatro");
  EXPECT_EQ(svc->ConsultaDesdeArchivo("Archivo", file), "Cuatro");
  EXPECT_EQ(rows, (std::vector<std::string>{"Línea uno", "Dos", "Tres", "Cuatro"}));
  EXPECT_EQ(svc->ConsultaDesdeArchivo("Archivo", "\"" + file + "\""), "Cuatro");
  kit::writeBytes(file, "");
  r->grid = [&](GridPicker& g) {
    capture(g);
    g.CmdCancelar();
  };
  EXPECT_EQ(svc->ConsultaDesdeArchivo("Archivo", file), "");
  EXPECT_TRUE(rows.empty());
  r->shown = 0;
  const std::string missing = platform::joinPath(platform::dataFolder(), "no_esta.txt");
  ui.expectMsgBox(platform::mb::OK, "No existe el archivo " + missing + " que desea consultar consulta ",
                  platform::mb::OKOnly, platform::appTitle());
  EXPECT_EQ(svc->ConsultaDesdeArchivo("Archivo", missing), "");
  EXPECT_EQ(r->shown, 0);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

std::string shape(const TreePicker& t) {
  std::string s;
  for (size_t i = 1; i < t.nodes.size(); ++i)
    s += t.code(int(i)) + "<" + (t.nodes[i].parent == 0 ? "A" : t.code(t.nodes[i].parent)) + " ";
  return s;
}

TEST_F(Service, TreePicker) {
  TreePicker t;
  t.SQL = "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS ORDER BY CODIGO";
  t.Load();
  EXPECT_EQ(shape(t), "1<A 11<1 111<11 12<1 2<A AB1<A ab12<AB1 ");
  EXPECT_EQ(t.nodes[0].text, "Consulta...");
  t.search("let");
  EXPECT_EQ(t.code(t.selected), "AB1");
  t.search("");
  EXPECT_EQ(t.selected, 0);
  // The cascade follows the subtree; a checked root gives "".
  t.CheckBoxes = true;
  t.check(0, true);
  t.check(t.find("1"), false);
  t.CampoDevuelto = "CODIGO";
  t.CmdAceptar();
  EXPECT_EQ(*t.Valores, (std::vector<std::string>{"", "2", "AB1", "ab12"}));
  // F5: the text quoted, blanks kept, before the order; a second one joins with "and".
  t.filtrar("tras m");
  EXPECT_EQ(t.SQL, "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS  where Descripcion like '%tras m%' ORDER BY CODIGO");
  EXPECT_EQ(shape(t), "ab12<A ");
  t.filtrar("O'Brien");
  EXPECT_EQ(t.nodes.size(), 1u);
  // Typed texts stay literals: later filters never cut them, nor do they
  // choose the tree's builder.
  t.filtrar("x order by 1");
  t.filtrar(std::string("%v_ta_familias' --\0", 19));
  EXPECT_EQ(t.SQL,
            "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS  where Descripcion like '%tras m%'  and Descripcion like "
            "'%O''Brien%'  and Descripcion like '%x order by 1%'  and Descripcion like '%[%]v[_]ta[_]familias'' --%' "
            "ORDER BY CODIGO");
  EXPECT_EQ(t.nodes.size(), 1u);
  // A table name inside a value or a comment does not choose the builder either.
  t.SQL = "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS ORDER BY CODIGO";
  t.Load();
  const std::string all = shape(t);
  t.SQL = "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS WHERE DESCRIPCION <> 'v_ta_familias' /* V_TA_FAMILIAS */ "
          "ORDER BY CODIGO";
  t.Load();
  EXPECT_EQ(shape(t), all);
  // Single choice: a cost centre first, then the chart; neither gives "".
  t.CheckBoxes = false;
  t.SQL = "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS ORDER BY CODIGO";
  t.Load();
  for (auto [c, v] : std::vector<std::pair<std::string, std::string>>{{"11", "11"}, {"1", "1"}, {"111", ""}}) {
    t.selected = t.find(c);
    t.CmdAceptar();
    EXPECT_EQ(t.ValorDevuelto, vb::Variant(v)) << c;
  }
  // A duplicate key is reported, not skipped silently.
  ui.expect(kit::errorBox("(35602)", platform::mb::Ignore));
  t.SQL = "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS UNION ALL SELECT '2', 'otra vez' ORDER BY 1";
  t.Load();
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Service, FamiliesTreeThroughTheService) {
  kit::ScriptRunner* r;
  auto svc = service(r);
  std::string s;
  r->tree = [&](TreePicker& t) {
    s = shape(t);
    t.selected = t.find("0102");
    t.CmdAceptar();
  };
  svc->CampoDevuelto = "IDFAMILIA";
  svc->ConsultaSearch("SELECT IdFamilia, Descripcion FROM V_TA_FAMILIAS", nullptr, "", nullptr, nullptr, "", true);
  EXPECT_EQ(s, "01<A 0101<01 0102<01 02<A ");
  EXPECT_EQ(svc->ValorDevuelto, vb::Variant(std::string("0102")));
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

}  // namespace
