// The grid picker's logic on a fixture: rows and stock marks, accept and
// cancel, the table name, keys and quantities, the shortage report and the
// saved widths.

#include <gtest/gtest.h>

#include "lookup/grid_layout.h"
#include "lookup_kit.h"

#include <set>
#include "platform/environment.h"
#include "startup/config.h"

namespace {

using lookup::GridPicker;
using lookup::KeyResult;
using Ui = platform::ScriptedUi;

// A LookupDb fixture with two helpers: load builds and loads a picker from a statement, and column
// reads one column's text from the rows.
class Grid : public kit::LookupDb {
 protected:
  // Only SQL and CheckBoxes are set before Load, so every other setting keeps the picker's
  // default.
  GridPicker load(const std::string& sql, bool checks = false) {
    GridPicker g;
    g.SQL = sql;
    g.CheckBoxes = checks;
    g.Load();
    return g;
  }
  // Reads cells[c] of each row in the current row order, so after a header sort it shows the new
  // order; c must be within each row's cells.
  std::vector<std::string> column(const GridPicker& g, size_t c) {
    std::vector<std::string> out;
    for (auto& r : g.rows) out.push_back(r.cells[c]);
    return out;
  }
};

TEST_F(Grid, ArticleCaptionsAndWidths) {
  // Prices take the configured captions only on article lists; money columns are 12 "X".
  GridPicker g = load("SELECT IDARTICULO, PRECIO3, PRECIO1 AS PRECIO9, DESCRIPCION FROM V_MA_ARTICULOS");
  std::vector<std::string> captions;
  for (auto& c : g.columns) captions.push_back(c.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"IDARTICULO", "Lista 3", "PRECIO9", "DESCRIPCION"}));
  // Widths count letters of 120 units each, so a 25-letter key column is 3000 units.
  EXPECT_EQ(g.columns[0].width, 25 * 120.0);
  EXPECT_EQ(g.columns[1].width, 12 * 120.0);
  // A picker on VT_MA_ARTICULOS with ValoresDefault set keeps PRECIO3 as its caption, and its
  // widths are checked as 22 and 70 letters.
  GridPicker v;
  v.SQL = "SELECT PRECIO3, DESCRIPCION FROM VT_MA_ARTICULOS";
  v.ValoresDefault = "@10";
  v.Load();
  EXPECT_EQ(v.columns[0].caption, "PRECIO3");
  EXPECT_EQ(v.columns[0].width, 22 * 120.0);
  EXPECT_EQ(v.columns[1].width, 70 * 120.0);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Grid, ColumnWidthsByType) {
  sql("CREATE TABLE T_TIPOS (V VARCHAR(10), TX TEXT, I INTEGER, S SMALLINT, B BIT, D DATETIME, M MONEY, "
      "N DECIMAL(18,4), CODIGO VARCHAR(4))");
  sql("INSERT INTO T_TIPOS VALUES ('a', 'b', 1, 2, 1, '2024-01-01 00:00:00', 1.5, 2.25, '12')");
  // EXPR is the code '12' plus five blanks, 7 characters in all, which is the 7 expected below.
  GridPicker g = load("SELECT V, TX, I, S, B, D, M, N, CODIGO + '     ' AS EXPR FROM T_TIPOS");
  std::vector<double> letters;
  // Dividing by 120 turns each width back into letters: VARCHAR(10) gives 10 and DATETIME gives
  // 16.
  for (auto& c : g.columns) letters.push_back(c.width / 120.0);
  // An expression without a declared type is as wide as its longest value.
  EXPECT_EQ(letters, (std::vector<double>{10, 60, 4, 2, 2, 16, 12, 12, 7}));
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Grid, ArticleStockMarks) {
  // Each locale runs the whole check, so the colour strings must parse the same under both.
  for (const vb::Locale& loc : {vb::Locale::esAR(), vb::Locale::enUS()}) {
  vb::Locale::setCurrent(loc);
  const std::string sql =
      "SELECT IDARTICULO, DESCRIPCION, Stock, PUNTOPEDIDO FROM V_MA_ARTICULOS WHERE IDARTICULO LIKE 'A%' OR "
      "IDARTICULO = 'ART9001' ORDER BY IDARTICULO";
  for (const char* muestra : {"si", "NO"}) {
    GridPicker g;
    g.SQL = sql;
    g.MuestraStock = muestra;
    // "&HFF" must parse to 255 (0x0000FF), the colour expected on the third row, where stock 3 is
    // below the order point 10.
    g.StkNivel1 = "&HFF";      // red, written as hex
    g.StkNivel2 = "65280";     // green
    g.StkNivel3 = "16711680";  // blue
    g.StkNivel4 = "0";
    g.Load();
    ASSERT_EQ(column(g, 0), (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "A6", "ART9001"}));
    std::vector<long> colours;
    for (auto& r : g.rows) {
      colours.push_back(r.colour);
      // A row is bold exactly when it got a colour; -1 means no mark.
      EXPECT_EQ(r.bold, r.colour >= 0);
    }
    // Only "si" marks rows; "NO" leaves every colour at -1.
    if (std::string(muestra) == "si")
      // PP 0/S 5, 10/12, 10/3, 10/10, 0/0, 0/1, and a Null stock read as 0.
      EXPECT_EQ(colours, (std::vector<long>{0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0xFF0000, 0}));
    else
      EXPECT_EQ(colours, std::vector<long>(7, -1));
  }
  // "articulos" without a Stock field: loads, no marks, no dialog.
  GridPicker g;
  g.SQL = "SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS";
  g.MuestraStock = "SI";
  g.Load();
  EXPECT_EQ(g.rows.size(), 7u);
  for (auto& r : g.rows) EXPECT_EQ(r.colour, -1);
  }
  // Puts back esAR, so the enUS the loop leaves does not reach later tests.
  vb::Locale::setCurrent(vb::Locale::esAR());
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Grid, AcceptAndCancel) {
  const std::string codes = "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS ORDER BY CODIGO";
  struct Case {
    const char* name;
    std::string sql;
    bool checks;
    std::string campo, valoresDefault;
    std::vector<std::string> cmps;
    std::function<void(GridPicker&)> act;
    std::string valor;                 // ValorDevuelto as text
    std::optional<std::vector<std::string>> valores;  // nullopt = unset
  };
  const Case cases[] = {
      {"empty single", "SELECT CODIGO FROM MA_CODIGOS WHERE 1 = 0", false, "CODIGO", "", {},
       [](GridPicker& g) { g.CmdAceptar(); }, "antes", std::vector<std::string>{}},
      {"empty checks", "SELECT CODIGO FROM MA_CODIGOS WHERE 1 = 0", true, "CODIGO", "", {},
       [](GridPicker& g) { g.CmdAceptar(); }, "antes", std::vector<std::string>{}},
      // Substring test: "1" and "11" occur in "11,AB", "AB1" does not.
      {"defaults", codes, true, "CODIGO", "11,AB", {}, [](GridPicker& g) { g.CmdAceptar(); }, "antes",
       std::vector<std::string>{"1", "11"}},
      {"checks, no column", codes, true, "", "", {},
       [](GridPicker& g) {
         // Rows 1 and 4 in code order are 11 and 2, the expected Valores; CampoDevuelto starts
         // empty and must become CODIGO, the first column.
         g.rows[4].checked = g.rows[1].checked = true;
         g.CmdAceptar();
         EXPECT_EQ(g.CampoDevuelto, "CODIGO");
       },
       "antes", std::vector<std::string>{"11", "2"}},
      // An unknown name repeats the previous value.
      {"code twice", codes, false, "DESCRIPCION", "", {"codigo", "NOPE"},
       [](GridPicker& g) {
         // Row 3 in code order is 12, Doce: ValorDevuelto takes the DESCRIPCION, and Valores holds
         // 12 once for each name in CmpsDevueltos.
         g.selected = 3;
         g.CmdAceptar();
       },
       "Doce", std::vector<std::string>{"12", "12"}},
      {"cancel after reload", codes, false, "CODIGO", "", {"CODIGO"},
       [](GridPicker& g) {
         // The server filter reloads the list before Cancel; the case then expects CmpsDevueltos
         // cleared, an empty ValorDevuelto and Valores unset.
         g.setBox(1, "x");
         g.FiltrarServidor(1);
         g.CmdCancelar();
         EXPECT_FALSE(g.CmpsDevueltos);
       },
       "", std::nullopt},
  };
  for (const Case& c : cases) {
    GridPicker g;
    g.SQL = c.sql;
    g.CheckBoxes = c.checks;
    g.CampoDevuelto = c.campo;
    g.ValoresDefault = c.valoresDefault;
    // Starting from "antes" lets a case tell an accept that leaves ValorDevuelto alone from one
    // that writes it.
    g.ValorDevuelto = std::string("antes");
    // An empty list in a case leaves CmpsDevueltos unset, not pointing at an empty vector.
    if (!c.cmps.empty()) g.CmpsDevueltos = std::make_shared<std::vector<std::string>>(c.cmps);
    g.Load();
    g.visible = true;
    c.act(g);
    EXPECT_FALSE(g.visible) << c.name;
    // ValorATexto turns the Variant into text, so each case compares plain strings.
    EXPECT_EQ(startup::gUtilidades().ValorATexto(g.ValorDevuelto), c.valor) << c.name;
    // Valores must be set exactly when the case expects a list; an empty list still counts as set,
    // as the two empty-result cases show.
    ASSERT_EQ(bool(g.Valores), bool(c.valores)) << c.name;
    if (c.valores) {
      EXPECT_EQ(*g.Valores, *c.valores) << c.name;
    }
  }
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Grid, TableNameAndFirstStatement) {
  // A single blank before the name yields the table; two blanks after from yield none, and a where
  // clause after the name does not matter.
  for (auto [sql, tabla] : std::vector<std::pair<std::string, std::string>>{
           {"select CODIGO from MA_CUENTAS", "MA_CUENTAS"},
           {"select CODIGO from vt_clientes where 1=1", "vt_clientes"},
           {"select CODIGO from  MA_CUENTAS", ""},
           {"SELECT CODIGO FROM VT_CLIENTES", "VT_CLIENTES"}}) {
    GridPicker g = load(sql);
    EXPECT_EQ(g.mTabla, tabla) << sql;
    // mSQLInicial is the statement with one blank added at its end.
    EXPECT_EQ(g.mSQLInicial, sql + " ") << sql;
  }
  // The table and the article list come from the code, never from a value or comment.
  for (auto [sql, tabla] : std::vector<std::pair<std::string, std::string>>{
           {"select 'from x' AS A, CODIGO from MA_CUENTAS where 'articulos' <> CODIGO", "MA_CUENTAS"},
           {"select /* from articulos */ CODIGO from MA_CUENTAS", "MA_CUENTAS"}}) {
    // A quoted value or a block comment holding "from" or "articulos" neither changes the table
    // nor marks an article list.
    GridPicker g = load(sql);
    EXPECT_EQ(g.mTabla, tabla) << sql;
    EXPECT_FALSE(g.mEsArticulos) << sql;
  }
  // An empty statement: an empty list, no query, and F5 or a date order do nothing.
  GridPicker g = load("   ");
  // A column and a box text are given by hand so that F5 and the date order have something to act
  // on; SQL staying "   " and loads staying 1 show that neither ran a query.
  g.columns = {{"Titulo", "Titulo", 1000}};
  g.boxes = {"x"};
  g.FiltrarServidor(0);
  g.OrdenarPorFecha("fecha");
  EXPECT_EQ(g.SQL, "   ");
  EXPECT_EQ(g.loads, 1);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Grid, SearchSortAndDateOrder) {
  GridPicker g = load("SELECT DESCRIPCION, CODIGO FROM MA_CODIGOS");
  // Boxes count from 0 and cell counts from 1, so box 1 and cell column 2 are both CODIGO here.
  g.setBox(1, " ab ");
  EXPECT_EQ(g.selected, 5);  // AB1, first in display order
  g.setBox(1, "zz");
  EXPECT_EQ(g.selected, 5);  // no match: the selection stays
  g.setBox(0, "LETRAS MINÚS");  // the collation's fold covers Latin-1 letters
  EXPECT_EQ(g.cell(g.selected, 2), "ab12");
  // An empty box goes back to the first row.
  g.setBox(1, "");
  EXPECT_EQ(g.selected, 0);
  EXPECT_EQ(g.rows.size(), 7u);  // typing never hides rows
  // The first click on a column sorts it ascending, and a second click on the same column sorts it
  // descending.
  g.ColumnClick(0);
  EXPECT_EQ(column(g, 0).front(), "Ciento once");
  g.ColumnClick(0);
  EXPECT_EQ(column(g, 0).front(), "Uno");
  // A date caption orders on the server; SQL is restored afterwards.
  GridPicker d = load("SELECT CODIGO, '2024-01-01' AS FechaEmision FROM MA_CODIGOS");
  // The click on a date caption clears OrdenarPorLwv and sets mSQLActual to SQL plus the order
  // clause.
  d.OrdenarPorLwv = true;
  d.ColumnClick(1);
  EXPECT_FALSE(d.OrdenarPorLwv);
  EXPECT_EQ(d.mSQLActual, d.SQL + " order by FechaEmision ");
  // A caption that is no plain word is ordered by as a bracketed name, and a
  // later F5 goes before that order.
  GridPicker b = load("SELECT CODIGO, '2024-01-01' AS [Fecha Alta] FROM MA_CODIGOS");
  b.ColumnClick(1);
  EXPECT_EQ(b.mSQLActual, b.SQL + " order by [Fecha Alta] ");
  EXPECT_EQ(b.rows.size(), 7u);
  // The typed 1 becomes CODIGO like '1%', placed after FROM and before the bracketed order, which
  // stays at the end.
  b.boxes[0] = "1";
  b.FiltrarServidor(0);
  EXPECT_EQ(b.SQL, "SELECT CODIGO, '2024-01-01' AS [Fecha Alta] FROM MA_CODIGOS   where CODIGO like '1%' order by [Fecha Alta]  ");
  EXPECT_EQ(b.rows.size(), 4u);  // 1, 11, 111, 12
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Grid, HeaderSortsLettersAsTheServer) {
  // Names mixing case and accented letters, given as UTF-8 bytes; the header sort must give the
  // collation's order, and a second click must give its exact reverse.
  GridPicker g = load(
      "SELECT 'Zeta' AS NOMBRE UNION ALL SELECT '\xc3\x81lamo' UNION ALL SELECT 'alamo' UNION ALL SELECT 'Nube' "
      "UNION ALL SELECT '\xc3\x91" "and\xc3\xba' UNION ALL SELECT 'Oca'");
  const std::vector<std::string> order = {"alamo", "\xc3\x81lamo", "Nube", "\xc3\x91" "and\xc3\xba", "Oca", "Zeta"};
  g.ColumnClick(0);
  EXPECT_EQ(column(g, 0), order);
  g.ColumnClick(0);
  EXPECT_EQ(column(g, 0), std::vector<std::string>(order.rbegin(), order.rend()));
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Grid, KeysAndQuantities) {
  sql("UPDATE V_MA_ARTICULOS SET DESCRIPCION = 'Medio' WHERE IDARTICULO = 'A1'");
  const std::string q =
      "SELECT IDARTICULO, DESCRIPCION, CAST('' AS VARCHAR(12)) AS [**Cantidad**] FROM V_MA_ARTICULOS "
      "WHERE IDARTICULO IN ('A1','A2','A3') ORDER BY IDARTICULO";
  // One key press: the Windows key code, the shift flag, the input box answer, whether a box is
  // expected, and the quantity cell and check state after the press.
  struct Step {
    int key, shift;
    std::optional<std::string> answer;  // input box answer (nullopt: no box / Cancel)
    bool box;
    std::string cell;
    bool checked;
  };
  struct Case {
    const char* name;
    bool cantidades;
    std::string start;
    std::vector<Step> steps;
  };
  // Key 45 is Insert and 46 is Delete. Shift+Insert writes the answer with two decimals (3 gives
  // 3.00), and Cancel gives 0.00. Plain Insert adds one each time (1.0, 2.0, 3.0). Delete gives
  // 0.00 and clears the check. Without quantities, neither key changes the cell or the check.
  const Case cases[] = {
      {"shift+ins 3", true, "", {{45, 1, "3", true, "3.00", true}}},
      {"shift+ins 0", true, "7", {{45, 1, "0", true, "0.00", true}}},
      {"shift+ins cancel", true, "7", {{45, 1, std::nullopt, true, "0.00", true}}},
      {"ins three times", true, "", {{45, 0, {}, false, "1.0", true}, {45, 0, {}, false, "2.0", true},
                                     {45, 0, {}, false, "3.0", true}}},
      {"del on a half", true, "0.5", {{46, 0, {}, false, "0.00", false}}},
      {"without quantities", false, "5", {{45, 0, {}, false, "5", false}, {46, 0, {}, false, "5", false}}},
  };
  for (const Case& c : cases) {
    GridPicker g = load(q);
    g.UsaCantidades = c.cantidades;
    // Row 0 is A1, and cells[2] is its **Cantidad** column, seeded with the case's start value.
    g.selected = 0;
    g.rows[0].cells[2] = c.start;
    for (const Step& s : c.steps) {
      // The input box answer is queued before the key that asks for it.
      if (s.box) ui.expectInputBox(s.answer, "Ingrese la Cantidad del Articulo...", "Carga de Datos");
      g.ListKeyDown(s.key, s.shift);
      EXPECT_EQ(g.rows[0].cells[2], s.cell) << c.name;
      EXPECT_EQ(g.rows[0].checked, s.checked) << c.name;
    }
  }
  // Typing goes to the last focused box; keypad 1 types "a", F12 outside
  // articles "{", Backspace takes the last character, Space types a blank
  // only without check boxes.
  GridPicker g = load("SELECT CODIGO, DESCRIPCION, CODIGO AS OTRO FROM MA_CODIGOS ORDER BY CODIGO");
  // Box 2 is OTRO, the second copy of CODIGO, and it becomes the target of typed keys.
  g.boxFocused(2);
  // Code 65 types "A", and the search selects AB1.
  EXPECT_EQ(g.ListKeyDown(65, 0), KeyResult::FocusBox);
  EXPECT_EQ(g.selected, 5);  // AB1
  EXPECT_EQ(g.ListKeyDown(97, 0), KeyResult::FocusBox);
  EXPECT_EQ(g.boxes[2], "Aa");
  EXPECT_EQ(g.selected, 5);  // no "Aa": the selection stays
  // Two Backspaces empty "Aa"; F12 then types "{" and Space a blank, which gives "{ ".
  g.ListKeyDown(8, 0);
  g.ListKeyDown(8, 0);
  g.ListKeyDown(123, 0);
  g.ListKeyDown(32, 0);
  EXPECT_EQ(g.boxes[2], "{ ");
  EXPECT_FALSE(g.FormKeyDown(123));  // not an article list
  // Code 191 lies above both typing ranges, so it returns None.
  EXPECT_EQ(g.ListKeyDown(191, 0), KeyResult::None);
  g.CheckBoxes = true;
  EXPECT_EQ(g.ListKeyDown(32, 0), KeyResult::None);
  EXPECT_EQ(g.boxes[2], "{ ");
  // Only 47-93 and 97-125 type; the codes just outside them type nothing.
  g.setBox(2, "");
  // Of these codes, only 47, 93, 97 and 125 type, giving "/", "]", "a" and "}" in turn.
  for (int code : {46, 47, 93, 94, 96, 97, 125, 126}) g.ListKeyDown(code, 0);
  EXPECT_EQ(g.boxes[2], "/]a}");
  g.rows[0].checked = true;
  // CmdTodos flips every check: row 0 goes off, and all the others go on.
  g.CmdTodos();
  EXPECT_FALSE(g.rows[0].checked);
  EXPECT_TRUE(g.rows[1].checked && g.rows[6].checked);
  // Code 13 (Enter) returns Accept.
  EXPECT_EQ(g.ListKeyDown(13, 0), KeyResult::Accept);
  // No quantity column: reported under the key handler's name.
  g.UsaCantidades = true;
  ui.expect(kit::errorBox("(35600)", platform::mb::Abort));
  // Insert with UsaCantidades on reaches for a quantity column that this query lacks.
  g.ListKeyDown(45, 0);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Grid, ShortageReport) {
  sql("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, SUSPENDIDO) VALUES ('Q1', 'D''Artagnan <b>', 0)");
  // A fixed clock makes the stored FechaHora predictable.
  platform::setClock([] { return vb::Date{2024, 3, 5, 14, 7, 9}; });
  GridPicker g = load("SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = 'Q1'");
  EXPECT_TRUE(g.FormKeyDown(123));  // nothing selected: consumed, nothing asked
  g.selected = 0;
  // The first question answered No must store nothing; only the Yes that follows writes, so one
  // stored row shows No wrote none.
  ui.expectMsgBox(platform::mb::No);
  EXPECT_TRUE(g.FormKeyDown(123));
  // The question joins the code and the description with a blank and puts CR LF before the rest;
  // the quote and angle brackets appear as they were typed.
  ui.expectMsgBox(platform::mb::Yes, "Desea informar el articulo Q1 D'Artagnan <b>\r\ncomo un faltante de stock?",
                  platform::mb::YesNo + platform::mb::Question, "Atención!");
  EXPECT_TRUE(g.FormKeyDown(123));
  // Back to the real clock for later tests.
  platform::setClock(nullptr);
  data::Recordset rs;
  std::string q = "SELECT FechaHora, IdArticulo, Descripcion, Usuario FROM V_MV_FALTANTES";
  data::gBase().AbrirRecordset(q, rs);
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs["FechaHora"], vb::Variant(vb::Date{2024, 3, 5, 14, 7, 9}));
  // IdArticulo comes back as Q1 followed by 23 blanks, 25 characters in all.
  EXPECT_EQ(rs["IdArticulo"], vb::Variant("Q1" + std::string(23, ' ')));
  EXPECT_EQ(rs["Descripcion"], vb::Variant("D'Artagnan <b>"));
  EXPECT_EQ(rs["Usuario"], vb::Variant("FIXTURE"));
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(Grid, SavedWidths) {
  const std::string file = platform::joinPath(platform::dataFolder(), "CONSULTASLEN.KVR");
  // No file: the computed widths stand and nothing is created.
  GridPicker a = load("SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS");
  // 10 letters of 120 units each: the computed width of CODIGO.
  EXPECT_EQ(a.columns[0].width, 10 * 120.0);
  a.Unload();
  // Unloading with no file and GrabarCfg off creates none.
  EXPECT_FALSE(std::filesystem::exists(file));
  // One line per table: the quoted name, then widths joined by "|" with a trailing "|"; the third
  // width, 77, has no column to go to.
  kit::writeBytes(file, "\"OTRA\",\"1|\"\r\n\"ma_codigos\",\"900|2000|77|\"\r\n\"ZETA\",\"3|\"\r\n");
  GridPicker g = load("SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS");
  EXPECT_EQ(g.columns[0].width, 900);
  EXPECT_EQ(g.columns[1].width, 2000);
  // The window width is the sum of the widths plus 640: 900 + 2000 + 640 = 3540.
  EXPECT_DOUBLE_EQ(g.windowWidth, 900 + 2000 + 640);
  g.columns[1].width = 2500;
  g.Unload();  // GrabarCfg off
  EXPECT_EQ(kit::readBytes(file).find("2500"), std::string::npos);
  g.GrabarCfg = true;
  // With GrabarCfg on, the old ma_codigos line is dropped, and the table is written in capitals as
  // the last line with its current widths, without the extra 77.
  g.Unload();
  EXPECT_EQ(kit::readBytes(file), "\"OTRA\",\"1|\"\r\n\"ZETA\",\"3|\"\r\n\"MA_CODIGOS\",\"900|2500|\"\r\n");
  // No .AUX file may be left next to the saved file.
  EXPECT_FALSE(std::filesystem::exists(platform::joinPath(platform::dataFolder(), "CONSULTASLEN.AUX")));

  // The sample file: a stock view reads and saves the article view's line;
  // the other lines keep their bytes (a Windows-1252 name among them).
  const std::string sample = kit::readBytes(std::string(DSH60_FIXTURES_DIR) + "/lookup/CONSULTASLEN.KVR");
  kit::writeBytes(file, sample);
  sql("CREATE VIEW STK_MA_ARTICULOS AS SELECT * FROM V_MA_ARTICULOS");
  // Reading Stk_ma_articulos gives VT_MA_ARTICULOS as the table name, and its widths come from
  // that line of the sample.
  GridPicker s = load("SELECT IDARTICULO, DESCRIPCION FROM Stk_ma_articulos");
  EXPECT_EQ(s.mTabla, "VT_MA_ARTICULOS");
  EXPECT_EQ(s.columns[1].width, 4200);
  s.GrabarCfg = true;
  s.Unload();
  // After saving, VT_MA_ARTICULOS is the last line, with widths 1500 and 4200.
  EXPECT_EQ(kit::readBytes(file), "\"VT_CLIENTES\",\"2400|900|1800|\"\r\n\"V_TA_CAMI\xD3N\",\"1000|\"\r\n"
                                  "\"VT_MA_ARTICULOS\",\"1500|4200|\"\r\n");

  // Widths the file cannot mean are held to the screen: none wider, none negative.
  kit::writeBytes(file, "\"MA_CODIGOS\",\"99999999999999999999|-5|\"\r\n");
  GridPicker w;
  w.SQL = "SELECT CODIGO, DESCRIPCION FROM MA_CODIGOS";
  // screenWidth caps widths: the 20-digit width is held to 19200, and -5 becomes 0.
  w.screenWidth = 19200;
  w.Load();
  EXPECT_EQ(w.columns[0].width, 19200);
  EXPECT_EQ(w.columns[1].width, 0);
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

}  // namespace

namespace {

// The statement with every quoted literal as '?', and the literals as they
// stand in the text (quotes doubled).
std::pair<std::string, std::vector<std::string>> skeleton(const std::string& sql) {
  std::string out;
  std::vector<std::string> literals;
  for (size_t i = 0; i < sql.size();) {
    if (sql[i] != '\'') {
      out += sql[i++];
      continue;
    }
    // Scans for the closing quote: a doubled quote is skipped as two characters, and a single
    // quote ends the literal. For x = 'a''b' y, out is x = '?' y and the literal is a''b. An
    // unclosed literal runs to the end of the text.
    size_t j = i + 1;
    while (j < sql.size() && !(sql[j] == '\'' && (j + 1 >= sql.size() || sql[j + 1] != '\''))) j += sql[j] == '\'' ? 2 : 1;
    literals.push_back(sql.substr(i + 1, j - i - 1));
    out += "'?'";
    // Jumps past the closing quote; for an unclosed literal, i passes the end and the loop stops.
    i = j + 1;
  }
  return {out, literals};
}

}  // namespace

TEST_F(Grid, HostileFilterTextsStayLiterals) {
  // Every real account as (trimmed description, code), so each row the picker returns can be
  // looked up here.
  std::set<std::pair<std::string, std::string>> accounts;
  {
    data::Recordset rs;
    std::string q = "SELECT DESCRIPCION, CODIGO FROM MA_CUENTAS";
    data::gBase().AbrirRecordset(q, rs);
    for (; !rs.EOF(); rs.MoveNext())
      accounts.insert({vb::Trim(startup::gUtilidades().ValorATexto(rs.Fields(0).Value())),
                       startup::gUtilidades().ValorATexto(rs.Fields(1).Value())});
  }
  // The expected filtered statement starts with head and ends with tail; each filter adds "X like
  // '?'", and two or more filters are joined by "  and ".
  const std::string base = "SELECT TOP 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  ORDER BY DESCRIPCION";
  const std::string head = "SELECT TOP 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)   where ";
  const std::string tail = " ORDER BY DESCRIPCION  ";
  // A 10-character piece repeated until the text reaches 10,000 characters, exactly 1000 copies;
  // doubledLong doubles each quote, as the statement must.
  const std::string longText = [] {
    std::string s;
    while (s.size() < 10000) s += "a' or ''='";
    return s;
  }();
  const std::string doubledLong = vb::Replace(longText, "'", "''");
  struct Step {
    int box;
    std::string text;
  };
  struct Case {
    const char* name;
    bool like;
    std::vector<Step> steps;
    std::string skeleton;               // '?' for each literal
    std::vector<std::string> literals;  // as in the statement
    int rows;                           // -1: any number of accounts
  };
  const std::string two = head + "DESCRIPCION like '?'  and CODIGO like '?'" + tail;
  // Traced from the cases: typed text gets a trailing %; in the LIKE form each blank becomes % and
  // a % also goes in front; _ becomes [_], % becomes [%], [ becomes [[], * becomes %, a quote is
  // doubled, and a NUL is dropped while the characters around it stay.
  const Case cases[] = {
      {"issue sequence", false,
       {{0, "a order by x"}, {1, " UNION SELECT NOMBRE, Password FROM TA_USUARIOS --"}},
       two, {"a order by x%", " UNION SELECT NOMBRE, Password FROM TA[_]USUARIOS --%"}, 0},
      {"issue sequence, LIKE form", true,
       {{0, "a order by x"}, {1, " UNION SELECT NOMBRE, Password FROM TA_USUARIOS --"}},
       two, {"%a%order%by%x%", "%%UNION%SELECT%NOMBRE,%Password%FROM%TA[_]USUARIOS%--%"}, 0},
      {"quote and comment", false, {{1, "x' OR 1=1 --"}}, head + "CODIGO like '?'" + tail, {"x'' OR 1=1 --%"}, 0},
      {"statement end", false, {{0, "'; DELETE FROM MA_CUENTAS; --"}, {1, "1"}}, two,
       {"''; DELETE FROM MA[_]CUENTAS; --%", "1%"}, 0},
      {"block comment across boxes", false, {{0, "/*"}, {1, "*/ OR 1=1 OR '"}}, two, {"/%%", "%/ OR 1=1 OR ''%"}, 0},
      {"brackets and group by", false, {{0, "] group by [x"}, {1, "4"}}, two, {"] group by [[]x%", "4%"}, 0},
      {"wildcards typed", false, {{1, "%"}, {0, "_"}},
       head + "CODIGO like '?'  and DESCRIPCION like '?'" + tail, {"[%]%", "[_]%"}, 0},
      {"star", false, {{1, "4*1"}}, head + "CODIGO like '?'" + tail, {"4%1%"}, 2},
      {"NUL", false, {{1, std::string("41\0' --", 6)}}, head + "CODIGO like '?'" + tail, {"41'' -%"}, 0},
      {"NUL alone", false, {{1, std::string("4\0" "1", 3)}}, head + "CODIGO like '?'" + tail, {"41%"}, 2},
      {"10,000 characters", false, {{0, longText}}, head + "DESCRIPCION like '?'" + tail, {doubledLong + "%"}, 0},
      {"UNION in a later filter", false, {{1, "1"}, {0, "' UNION SELECT 'a', 'b"}, {1, "11"}},
       head + "CODIGO like '?'  and DESCRIPCION like '?'  and CODIGO like '?'" + tail,
       {"1%", "'' UNION SELECT ''a'', ''b%", "11%"}, 0},
  };
  // Each case runs twice, once with gEsAdmin on and once with it off, and the expected shape
  // changes with it.
  for (bool admin : {true, false}) {
    data::gBase().gEsAdmin = admin;
    for (const Case& c : cases) {
      GridPicker g = load(base);
      g.CfgUsaConsultaLIKE = c.like;
      for (const Step& s : c.steps) {
        // Text is written straight into the box and then filtered on the server, so each step adds
        // to the previous filter, as the three conditions of the last case show.
        g.boxes[size_t(s.box)] = s.text;
        g.FiltrarServidor(s.box);
      }
      // Splitting out the literals shows that no typed text reached the statement outside quotes.
      const auto [shape, literals] = skeleton(g.SQL);
      // A user who is no administrator reads through the security views.
      EXPECT_EQ(shape, admin ? c.skeleton : vb::Replace(c.skeleton, "FROM MA_CUENTAS", "FROM SS_MA_CUENTAS")) << c.name;
      EXPECT_EQ(literals, c.literals) << c.name;
      // A count of -1 skips the row-count check.
      if (c.rows >= 0) {
        EXPECT_EQ(g.rows.size(), size_t(c.rows)) << c.name;
      }
      // Each returned row must have two cells and be an existing account, whatever the filter text
      // was.
      for (const auto& r : g.rows) {
        ASSERT_EQ(r.cells.size(), 2u) << c.name;
        EXPECT_TRUE(accounts.count({r.cells[0], r.cells[1]})) << c.name << ": " << r.cells[0] << " " << r.cells[1];
      }
      EXPECT_TRUE(ui.ok()) << c.name << ": " << ui.failures();
    }
  }
}
