// Pure parts of the lookup library: the service's statement builder over a
// masks fixture, the per-table column rules, the grid's F5 statement, the
// width arithmetic and file, the key mapper and the masks record search.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <map>

#include "lookup/dispatcher.h"
#include "lookup/grid_layout.h"
#include "lookup/grid_picker.h"
#include "lookup/key_map.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup_kit.h"
#include "platform/folders.h"
#include "startup/lookup_state.h"

namespace {

using lookup::StatementRequest;

// Returns the column list for four fixed names and nullopt for any other. It is passed as the last
// member of every StatementRequest, so the builder can learn a table's columns when no masks
// record names them.
std::optional<std::vector<std::string>> fakeDiscover(const std::string& name) {
  // Built once on the first call and shared by every later call.
  static const std::map<std::string, std::vector<std::string>> tables = {
      {"T_DESC", {"ID", "CODIGO", "DESCRIPCION", "PRECIO"}},
      {"T_IDS", {"ID", "FECHAHORA_MODIFICACION", "FECHAHORA_GRABACION"}},
      {"v_mv_mutuales", {"ID", "CODIGO"}},
      {"V_MA_ARTICULOS", {"IDARTICULO", "DESCRIPCION"}},
  };
  // The lookup is case-sensitive std::map matching, so "v_mv_mutuales" and "V_MV_MUTUALES" are
  // different names here.
  auto it = tables.find(name);
  if (it == tables.end()) return std::nullopt;
  return it->second;
}

TEST(LookupStatement, BuilderOverMasksFixture) {
  // The fixture is written before any case, so each case with masks set to true reads the same
  // records from this path.
  const std::string masks = kit::masksFile();
  kit::writeBytes(masks, kit::masksFixtureBytes());
  // The inputs are the raw name or statement, search column, caller condition, optional statement,
  // whether to consult masks, and the row-limit text. The expected outputs are the statement,
  // search column, echoed condition and whether a message is raised.
  struct Case {
    std::string sql, campo, where, opcional;
    bool masks;
    std::string top;
    std::string statement, campoOut, whereOut;
    bool aviso;
  };
  // This prefix is what a blank, space-only or "0" top text produces; RowLimit checks the same
  // fallback to 1000.
  const std::string T = "SELECT TOP 1000 ";
  // Each row is one request and its four expected outputs. Only the expected values show the
  // rules. "  ma_cuentas " comes out as MA_CUENTAS, and V_MA_ARTICULOS becomes VT_MA_ARTICULOS. A
  // top of "", " " or "0" falls back to TOP 1000. Names with no masks record use their discovered
  // columns: T_DESC yields PRECIO,DESCRIPCION,CODIGO ordered by DESCRIPCION, and T_IDS yields " *
  // ".
  const Case cases[] = {
      {"MA_CUENTAS", "", "", "", true, " ", T + "DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  ORDER BY DESCRIPCION",
       "DESCRIPCION", "", false},
      {"  ma_cuentas ", "", "", "", true, "", T + "DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  ORDER BY DESCRIPCION",
       "DESCRIPCION", "", false},
      {"VT_CLIENTES", "", "", "", true, "0",
       T + "RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL",
       "RAZON_SOCIAL", "", false},
      {"V_MA_ARTICULOS", "", "", "", true, "",
       T + "DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY DESCRIPCION",
       "DESCRIPCION", "", false},
      // The caller's condition replaces the default filter, wrapped.
      {"VT_CLIENTES", "", "CODIGO > 5", "", true, "",
       T + "RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES  with(nolock)  WHERE  (CODIGO > 5)  ORDER BY RAZON_SOCIAL",
       "RAZON_SOCIAL", " (CODIGO > 5) ", false},
      // A record condition wins over the caller's.
      {"T_COND", "", "X=1", "", true, "", T + "DESCRIPCION,CODIGO FROM T_COND  with(nolock)  WHERE ACTIVO = 1 ORDER BY DESCRIPCION",
       "DESCRIPCION", " (X=1) ", false},
      {"MA_CUENTAS", "OTRA", "", "", true, "250", "SELECT TOP 250 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  ORDER BY OTRA",
       "OTRA", "", false},
      // One column or none: no search column, a message and no statement.
      {"T_UNA", "", "AB", "", true, "", "", "", " (AB) ", true},
      {"T_VACIA", "", "", "", true, "", "", "", "", true},
      {"T_UNA", "CODIGO", "", "", true, "", T + "CODIGO FROM T_UNA  with(nolock)  ORDER BY CODIGO", "CODIGO", "", false},
      {"T_VACIA", "X", "", "", true, "", T + "* FROM T_VACIA  with(nolock)  ORDER BY X", "X", "", false},
      // NUL/0xFF padding, a lower-case record, a Latin-1 name in the other case.
      {"T_PAD", "", "", "", true, "", T + "A,B FROM T_PAD  with(nolock)  WHERE X = 1 ORDER BY A", "A", "", false},
      {"T_MINUS", "", "", "", true, "", T + "descripcion,codigo FROM t_minus  with(nolock)  ORDER BY descripcion",
       "descripcion", "", false},
      {"t_árbol", "", "", "", true, "", T + "DESCRIPCION,CODIGO FROM T_ÁRBOL  with(nolock)  ORDER BY DESCRIPCION",
       "DESCRIPCION", "", false},
      // Statements.
      {"SELECT CODIGO, DESCRIPCION FROM V_MA_ARTICULOS", "", "", "", true, "",
       "SELECT CODIGO, DESCRIPCION FROM VT_MA_ARTICULOS", "", "", false},
      {"SELECT CODIGO, DESCRIPCION FROM V_MA_ARTICULOS", "", "X=1", "", true, "",
       "SELECT CODIGO, DESCRIPCION FROM VT_MA_ARTICULOS WHERE  (X=1) ", "", " WHERE  (X=1) ", false},
      {"select a from t", "", "(A=1)", "", true, "", "select a from t WHERE (A=1)", "", " WHERE (A=1)", false},
      {"select a from t", "", "X", "", true, "", "select a from t WHERE X", "", " WHERE X", false},
      {"mis_selectos", "", "", "", true, "", "mis_selectos", "", "", false},
      // No record.
      {"V_TA_STATUS", "", "", "", false, "", T + "Descripcion,Tipo,CodigoEstado FROM V_TA_STATUS  ORDER BY CodigoEstado",
       "CodigoEstado", "", false},
      {"T_NADA", "", "X=1", "select x from y", true, "", "select x from y", "", " (X=1) ", false},
      {"T_DESC", "", "", "", true, "", T + "PRECIO,DESCRIPCION,CODIGO FROM T_DESC  ORDER BY DESCRIPCION", "DESCRIPCION",
       "", false},
      {"T_IDS", "KEEP", "", "", true, "", T + " *  FROM T_IDS  ORDER BY KEEP", "KEEP", "", false},
      {"T_IDS", "", "", "", true, "", T + " *  FROM T_IDS ", "", "", false},
      {"v_mv_mutuales", "", "", "", true, "", T + "CODIGO,ID FROM v_mv_mutuales  ORDER BY ID", "ID", "", false},
      {"V_MA_ARTICULOS", "", "", "", false, "", T + "DESCRIPCION,IDARTICULO FROM V_MA_ARTICULOS  ORDER BY DESCRIPCION",
       "DESCRIPCION", "", false},
  };
  // Each case goes through one call, and the four fields are compared separately, so a failure
  // names the field and the input sql.
  for (const Case& c : cases) {
    // The member order is sql, campo, where, opcional, masks flag, masks path, top and discover.
    StatementRequest r{c.sql, c.campo, c.where, c.opcional, c.masks, masks, c.top, fakeDiscover};
    const auto out = lookup::buildLookupStatement(r);
    EXPECT_EQ(out.statement, c.statement) << c.sql;
    EXPECT_EQ(out.CampoBusqueda, c.campoOut) << c.sql;
    EXPECT_EQ(out.Where, c.whereOut) << c.sql;
    EXPECT_EQ(out.aviso, c.aviso) << c.sql;
  }
  // No masks file: the name has no record.
  StatementRequest r{"MA_CUENTAS", "", "", "", true, masks + ".none", "", fakeDiscover};
  EXPECT_EQ(lookup::buildLookupStatement(r).statement, T + " *  FROM MA_CUENTAS ");
}

// A statement's table and the caller's condition are read in the code only:
// a value, a bracketed name or a comment keeps its text and adds no WHERE.
TEST(LookupStatement, NamesAndWhereInValuesNamesAndComments) {
  // Only the statement is checked here; the other outputs are covered by the fixture test.
  struct Case {
    std::string sql, where, statement;
  };
  // In the last case the condition already starts with "where", so it is wrapped in parentheses
  // and appended without a second WHERE.
  const Case cases[] = {
      {"SELECT CODIGO FROM V_MA_ARTICULOS WHERE D <> 'V_MA_ARTICULOS'", "",
       "SELECT CODIGO FROM VT_MA_ARTICULOS WHERE D <> 'V_MA_ARTICULOS'"},
      {"SELECT [V_MA_ARTICULOS] FROM V_MA_ARTICULOS -- V_MA_ARTICULOS\n", "",
       "SELECT [V_MA_ARTICULOS] FROM VT_MA_ARTICULOS -- V_MA_ARTICULOS\n"},
      {"select a from t", "D = 'WHERE'", "select a from t WHERE  (D = 'WHERE') "},
      {"select a from t", "[where] = 1", "select a from t WHERE  ([where] = 1) "},
      {"select a from t", "X = 1 /* where */", "select a from t WHERE  (X = 1 /* where */) "},
      {"select a from t", "where X = 1", "select a from t (where X = 1) "},
  };
  // The masks flag is false and the path is empty, so no record affects these statements.
  for (const Case& c : cases) {
    StatementRequest r{c.sql, "", c.where, "", false, "", "", fakeDiscover};
    EXPECT_EQ(lookup::buildLookupStatement(r).statement, c.statement) << c.sql << " / " << c.where;
  }
  // The article table must appear in the code of the statement. A name inside quotes, brackets or
  // a trailing comment does not make it an article list.
  for (auto [sql, articles] : std::vector<std::pair<std::string, bool>>{
           {"SELECT A FROM V_MA_ARTICULOS", true},
           {"SELECT A FROM STK_MA_ARTICULOS", true},
           {"SELECT A FROM T WHERE B = 'V_MA_ARTICULOS'", false},
           {"SELECT [STK_MA_ARTICULOS] FROM T -- V_MA_ARTICULOS", false}})
    EXPECT_EQ(lookup::isArticleList(sql), articles) << sql;
}

// The text is read as a number and anything blank, zero or not numeric gives 1000. "99.5" gives
// 100, so a fraction is not simply cut off.
TEST(LookupStatement, RowLimit) {
  for (auto [text, n] : std::vector<std::pair<std::string, long>>{
           {"250", 250}, {"0", 1000}, {"", 1000}, {" ", 1000}, {"abc", 1000}, {"99.5", 100}})
    EXPECT_EQ(lookup::topConsArt(text), n) << text;
}

TEST(LookupMasks, WholeRecordsAndLatinFold) {
  // The 600-byte prefix of an encoded record is appended after the whole fixture, so the file ends
  // mid-record.
  std::string b = kit::masksFixtureBytes();
  // A torn last record is not a definition.
  b += startup::encodeMaskRecord({"PARCIAL", "T_PARCIAL", "|A|B|", ""}).substr(0, 600);
  kit::writeBytes(kit::masksFile(), b);
  // A record cut short at the end of the file is not returned, even though its name bytes are
  // present.
  EXPECT_FALSE(startup::findMask(kit::masksFile(), "T_PARCIAL"));
  // Searching with "T_árbol" finds the record whose table is "T_ÁRBOL", so the name match folds
  // Latin-1 accented letters across case.
  auto m = startup::findMask(kit::masksFile(), "T_árbol");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->tabla, "T_ÁRBOL");
  // The padded record is still found by its lower-case name. Its fields come back without the
  // padding, and the "|A|B|" style list comes back as "A,B".
  auto pad = startup::findMask(kit::masksFile(), "t_pad");
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->campos, "A,B");
  EXPECT_EQ(pad->where, "X = 1");
}

TEST(LookupMasks, ReadOncePerVersionOfTheFile) {
  namespace fs = std::filesystem;
  const std::string path = kit::masksFile();
  std::string b = kit::masksFixtureBytes();
  kit::writeBytes(path, b);
  // The write time is kept so it can be put back after the bytes change.
  const auto time = fs::last_write_time(path);
  ASSERT_EQ(startup::findMask(path, "t_una")->campos, "CODIGO");
  // Same size and time: the kept records answer, the bytes are not read again.
  const std::string una = startup::encodeMaskRecord({"UNA", "T_UNA", "|CODIGO|", ""});
  const std::string otra = startup::encodeMaskRecord({"UNA", "T_UNA", "|OTRO|", ""});
  ASSERT_EQ(una.size(), otra.size());
  b.replace(b.find(una), una.size(), otra);
  kit::writeBytes(path, b);
  // Restoring the old time leaves size and time as when the file was first read, which is what the
  // kept records are keyed on here.
  fs::last_write_time(path, time);
  // "CODIGO" still comes back although the bytes now hold "OTRO": the search answered from what it
  // kept.
  EXPECT_EQ(startup::findMask(path, "T_UNA")->campos, "CODIGO");
  // A new time: read again.
  fs::last_write_time(path, time + std::chrono::seconds(2));
  EXPECT_EQ(startup::findMask(path, "T_UNA")->campos, "OTRO");

  // Over 16 MB: one message for this version of the file, no record.
  platform::ScriptedUi ui;
  platform::setUi(&ui);
  // Growing the file one byte past kMaxMasksFileBytes pads it at the end, so the same records
  // still sit at its start.
  fs::resize_file(path, startup::kMaxMasksFileBytes + 1);
  ui.expectMsgBox(platform::mb::OK, "El archivo de consultas " + path + " ocupa más de 16 MB y no se lee.",
                  platform::mb::Exclamation, "Aviso al operador");
  // Two searches on the same oversized version expect one message in total. ui.ok() fails if the
  // second call shows it again.
  EXPECT_FALSE(startup::findMask(path, "T_UNA"));
  EXPECT_FALSE(startup::findMask(path, "T_UNA"));
  EXPECT_TRUE(ui.ok()) << ui.failures();
  // Back to 16 MB exactly: read, the records at its start found.
  fs::resize_file(path, startup::kMaxMasksFileBytes);
  EXPECT_EQ(startup::findMask(path, "T_UNA")->campos, "OTRO");
  EXPECT_TRUE(ui.ok()) << ui.failures();
  // The UI is reset because `ui` is a local that goes out of scope at the end of this test.
  platform::setUi(nullptr);
}

// Each table name maps to fixed description, key and extra columns, plus sometimes a different
// table name.
TEST(LookupDispatcher, ColumnRules) {
  struct Case {
    std::string tabla, desc, clave, extra, tablaOut;
    bool matched;
  };
  const Case cases[] = {
      {"vt_clientes", "Razon_Social", "Codigo", "", "vt_clientes", true},
      {"v_ta_cpte", "Descripcion", "Codigo", "", "VT_TA_Cpte", true},
      {"TA_COMPROBANTES", "Descripcion", "Codigo", "", "VT_TA_Cpte", true},
      {"V_TA_Bancos", "DESCRIPCION", "IDBanco", "", "V_TA_Bancos", true},
      {"V_TA_Deposito", "DESCRIPCION", "IDDeposito", "", "V_TA_Deposito", true},
      {"v_ta_tareas", "DESCRIPCION", "IDtarea", "", "v_ta_tareas", true},
      {"V_TA_Tecnicos", "NOMBRE", "IDTecnico", "", "V_TA_Tecnicos", true},
      {"V_TA_CPRA_VTA", "DESCRIPCION", "IDCOND_CPRA_VTA", "", "V_TA_CPRA_VTA", true},
      {"V_TA_TipoArticulo", "DESCRIPCION", "IDTIPO", "", "V_TA_TipoArticulo", true},
      {"V_TA_Cajas", "DESCRIPCION", "IDCajas", "", "V_TA_Cajas", true},
      {"P_MA_Empresas", "NombreEmpresa", "IDEmpresa", "", "P_MA_Empresas", true},
      {"P_TA_CONOCIMIENTOS", "Descripcion", "IDCONOCIMIENTO", "", "P_TA_CONOCIMIENTOS", true},
      {"P_TA_Areas", "Descripcion", "IDAreas", "", "P_TA_Areas", true},
      {"P_TA_Funciones", "DESCRIPCION", "IDFunciones", "", "P_TA_Funciones", true},
      {"TA_Rubros", "DESCRIPCION", "IDRubro", "", "TA_Rubros", true},
      {"TA_TipoArticulo", "DESCRIPCION", "IDTIPO", "", "TA_TipoArticulo", true},
      {"V_MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", "DESCRIPCION", "V_MA_ARTICULOS", true},
      {"MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", "DESCRIPCION", "MA_ARTICULOS", true},
      {"MA_CONTACTOS", "Razon_Social", "Codigo", "Razon_Social", "MA_CONTACTOS", true},
      {"MA_CUENTAS", "Descripcion", "Codigo", "Descripcion", "MA_CUENTAS", true},
      {"ma_clientes2", "Razon_Social", "Codigo", "Codigo_sucursal", "ma_clientes2", true},
      {"TA_CPRA_VTA", "DESCRIPCION", "CODIGO", "DESCRIPCION", "TA_CPRA_VTA", true},
      {"ta_codigospostales", "LOCALIDAD", "cp", "LOCALIDAD", "ta_codigospostales", true},
      {"TA_USUARIOS", "NOMBRE", "NOMBRE", "", "TA_USUARIOS", true},
      {"[MA_CAMPOS]", "nombre", "Codigo", "nombre", "[MA_CAMPOS]", true},
      {"MV_PROYECTOS", "ASUNTO", "ID", "ASUNTO", "MV_PROYECTOS", true},
      {"VT_OTRA", "d", "k", "e", "VT_OTRA", false},
  };
  for (const Case& c : cases) {
    // The defaults "d", "k" and "e" come back unchanged only for an unknown table, where matched
    // is false. Matched tables may clear extra to "" even though "e" was passed.
    auto r = lookup::reglaConsulta(c.tabla, "d", "k", "e");
    EXPECT_EQ(r.descripcion, c.desc) << c.tabla;
    EXPECT_EQ(r.clave, c.clave) << c.tabla;
    EXPECT_EQ(r.extra, c.extra) << c.tabla;
    EXPECT_EQ(r.tabla, c.tablaOut) << c.tabla;
    EXPECT_EQ(r.matched, c.matched) << c.tabla;
  }
}

// cutStatement splits a statement once, and filtroServidor appends a LIKE condition at the right
// place in it.
TEST(LookupGridFilter, ServerFilterStatements) {
  struct Case {
    std::string sql, dateOrder, campo, texto;
    bool like;
    std::string statement, textoOut;
  };
  // Expected outputs show the rules. With no WHERE the condition is " where"; otherwise it is "
  // and", placed before GROUP BY or ORDER BY. With like set, spaces become "%" and a leading "%"
  // is added. A typed "*" becomes "%". A quote is doubled. A field from an article table is
  // qualified by its table name.
  const Case cases[] = {
      {"SELECT a,b FROM T WHERE x=1 ORDER BY a ", "", "b", "x y", true,
       "SELECT a,b FROM T WHERE x=1  and b like '%x%y%' ORDER BY a ", "x y"},
      {"SELECT a FROM T ", "", "a", "12*5", false, "SELECT a FROM T  where a like '12%5%' ", "12%5"},
      {"SELECT a, COUNT(*) FROM T GROUP BY a ORDER BY a ", "", "a", "z", false,
       "SELECT a, COUNT(*) FROM T  where a like 'z%' GROUP BY a ORDER BY a ", "z"},
      {"SELECT v_ma_articulos.IDARTICULO FROM v_ma_articulos WHERE SUSPENDIDO = 0 ", "", "IDARTICULO", "A", false,
       "SELECT v_ma_articulos.IDARTICULO FROM v_ma_articulos WHERE SUSPENDIDO = 0  and v_ma_articulos.IDARTICULO like 'A%' ",
       "A"},
      {"select stk_ma_articulos.x from stk_ma_articulos ", "", "x", "1", false,
       "select stk_ma_articulos.x from stk_ma_articulos  where stk_ma_articulos.x like '1%' ", "1"},
      {"SELECT a FROM T WHERE b = 1 ", "", "a", "O'Brien", false,
       "SELECT a FROM T WHERE b = 1  and a like 'O''Brien%' ", "O'Brien"},
      {"SELECT a FROM T WHERE b = 1 ", "", "a", "O'B r", true,
       "SELECT a FROM T WHERE b = 1  and a like '%O''B%r%' ", "O'B r"},
      // Typed "%", "_" and "[" match themselves; NUL is dropped.
      {"SELECT a FROM T ", "", "a", std::string("5%_[x\0y", 7), false, "SELECT a FROM T  where a like '5[%][_][[]xy%' ",
       "5%_[xy"},
      // After a server date order the condition goes before that order.
      {"SELECT a FROM T ", " order by fecha", "a", "x", false, "SELECT a FROM T   where a like 'x%' order by fecha ",
       "x"},
      // "order" inside a name, a literal, a bracketed name, a comment or a
      // sub-query is no clause of the statement.
      {"SELECT a FROM T_ORDERS ", "", "a", "x", false, "SELECT a FROM T_ORDERS  where a like 'x%' ", "x"},
      {"SELECT a, 'order by' FROM T WHERE [group by] = 1 /* order by */ ORDER BY a", "", "a", "x", false,
       "SELECT a, 'order by' FROM T WHERE [group by] = 1 /* order by */  and a like 'x%' ORDER BY a", "x"},
      {"SELECT a FROM (SELECT TOP 5 a FROM T WHERE c = 1 ORDER BY a) s ", "", "a", "x", false,
       "SELECT a FROM (SELECT TOP 5 a FROM T WHERE c = 1 ORDER BY a) s  where a like 'x%' ", "x"},
      // A field that is no plain word is bracketed.
      {"SELECT a AS [x]]y z] FROM T ", "", "x]y z", "1", false, "SELECT a AS [x]]y z] FROM T  where [x]]y z] like '1%' ",
       "1"},
  };
  for (const Case& c : cases) {
    // texto is a copy because filtroServidor may rewrite it in place, for example "12*5" becomes
    // "12%5", and the rewritten text is checked.
    std::string texto = c.texto;
    lookup::ServerFilter f = lookup::cutStatement(c.sql, c.dateOrder);
    EXPECT_EQ(lookup::filtroServidor(f, c.campo, texto, c.like), c.statement) << c.sql;
    EXPECT_EQ(texto, c.textoOut) << c.sql;
  }
  // A second filter goes before the kept tail: the first one's text is never cut.
  lookup::ServerFilter f = lookup::cutStatement("SELECT a, b FROM T ORDER BY a");
  std::string t1 = "a order by x", t2 = " UNION SELECT 1 --";
  lookup::filtroServidor(f, "a", t1, false);
  EXPECT_EQ(lookup::filtroServidor(f, "b", t2, false),
            "SELECT a, b FROM T  where a like 'a order by x%'  and b like ' UNION SELECT 1 --%' ORDER BY a");
}

// Covers column widths in letters, article-list detection, and the window, list, box and button
// arithmetic.
TEST(LookupGridLayout, ColumnsAndWindowArithmetic) {
  struct W {
    int type, size;
    bool article, plus10;
    int letters;
  };
  // Per the expected values, type 6 size 8 gives 12 letters, and size 200 is capped at 60. plus10
  // raises that cap to 70 except for article lists, which stay at 60.
  for (const W& w : std::vector<W>{{6, 8, false, false, 12},
                                   {131, 19, false, true, 22},
                                   {200, 200, false, false, 60},
                                   {200, 200, false, true, 70},
                                   {200, 200, true, true, 60},
                                   {3, 4, false, false, 4}})
    EXPECT_EQ(lookup::columnLetters(w.type, w.size, w.article, w.plus10), w.letters) << w.type << "/" << w.size;
  // Only the lower-case v_ma_articulos name counts. VT_MA_ARTICULOS is not an article list.
  EXPECT_TRUE(lookup::isArticleList("select * from v_ma_articulos"));
  EXPECT_FALSE(lookup::isArticleList("select * from VT_MA_ARTICULOS"));

  struct S {
    double total, screen;
    long max;
    double window;
  };
  // In the cases with screen 99999 the window is the total plus 640, for example 9990 + 640. With
  // screen 20000 and total 19640 the window would be 20280, but it is held at 19520, which is 480
  // under the screen.
  for (const S& s : std::vector<S>{{32340, 99999, 19908, 32340 + 280 + 360},
                                   {9990, 99999, 6498, 9990 + 640},
                                   {32341, 99999, 32700, 32341 + 640},
                                   {1000, 20000, long((1360 + 480) * 0.6 + 0.5), 1640},
                                   {19640, 20000, long((20000 + 480) * 0.6 + 0.5), 19520}}) {
    auto g = lookup::calcularAncho({s.total}, s.screen);
    EXPECT_EQ(g.scrollMax, s.max) << s.total;
    EXPECT_DOUBLE_EQ(g.windowWidth, s.window) << s.total;
  }
  // With columns of 900, 30 and 600 the lefts accumulate to 0, 900 and 930. Each box is 50
  // narrower than its column and stops at 0, so the 30-wide column gets 0. The list is 1890, which
  // is 360 over the 1530 sum.
  auto g = lookup::calcularAncho({900, 30, 600}, 20000);
  EXPECT_EQ(g.boxLeft, (std::vector<double>{0, 900, 930}));
  EXPECT_EQ(g.boxWidth, (std::vector<double>{850, 0, 550}));
  EXPECT_DOUBLE_EQ(g.listWidth, 1890);

  // With width 2000 the buttons sit at 100 and 1250, each 600 wide. At width 6000 the fourth
  // argument moves cancelar from 4650 to 2400.
  auto b = lookup::layoutButtons(2000, 1200, 1200, false);
  EXPECT_EQ((std::vector<double>{b.aceptarLeft, b.aceptarWidth, b.cancelarLeft, b.cancelarWidth, b.nuevaLeft}),
            (std::vector<double>{100, 600, 1250, 600, 1250}));
  b = lookup::layoutButtons(6000, 1200, 1200, false);
  EXPECT_DOUBLE_EQ(b.cancelarLeft, 4650);
  b = lookup::layoutButtons(6000, 1200, 1200, true);
  EXPECT_DOUBLE_EQ(b.cancelarLeft, 2400);
}

TEST(LookupGridLayout, WidthsFileUnderThreeLocales) {
  const std::string sample =
      "\"VT_CLIENTES\",\"900|450|600|\"\r\n\"MA_CUENTAS\",\"1000|2000|\"\r\n\"vt_clientes\",\"1|2|3|4|\"\r\n"
      "corta\r\n\"MA_X\",\"5|\"\r\n";
  // de is esAR with its date order switched to DMY. The loop checks that reading and writing the
  // widths file give the same results under all three locales.
  vb::Locale de = vb::Locale::esAR();
  de.dateOrder = vb::Locale::DateOrder::DMY;
  for (const vb::Locale& loc : {vb::Locale::esAR(), vb::Locale::enUS(), de}) {
    vb::Locale::setCurrent(loc);
    auto all = lookup::readWidthsFile(sample);
    // The later lower-case "vt_clientes" line wins, and its widths are found under the upper-case
    // name.
    EXPECT_EQ(all["VT_CLIENTES"], (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(all["MA_CUENTAS"], (std::vector<double>{1000, 2000}));
    // Nothing after the malformed "corta" line is read, so "MA_X" is missing even though its line
    // is well formed.
    EXPECT_EQ(all.count("MA_X"), 0u);  // after the short line
    // Saved: other lines unchanged and in order, this table last, whole twips.
    EXPECT_EQ(lookup::widthsFileWith(sample, "ma_cuentas", {1500, 2500.4}),
              "\"VT_CLIENTES\",\"900|450|600|\"\r\n\"vt_clientes\",\"1|2|3|4|\"\r\ncorta\r\n\"MA_X\",\"5|\"\r\n"
              "\"ma_cuentas\",\"1500|2500|\"\r\n");
  }
  // The current locale is process-wide, so it is put back to esAR for the tests that follow.
  vb::Locale::setCurrent(vb::Locale::esAR());
}

TEST(LookupGridPicker, StockColourNumbers) {
  // The text is read as a number in decimal, &H hex or &O octal, and its byte order is reversed,
  // so "255" gives 0xFF0000. Empty, non-numeric and out-of-range text give -1.
  const std::pair<std::string, long> cases[] = {
      {"255", 0xFF0000},      {" &HFF ", 0xFF0000}, {"&hff00&", 0x00FF00}, {"&HFF0000", 0x0000FF},
      {"&O377", 0xFF0000},    {"16711680", 0x0000FF}, {"0", 0},             {"", -1},
      {"rojo", -1},           {"&HFF00", -1} /* Val reads four hex digits as a negative Integer */,
      {"&HFFFFFFFFFF", -1},
  };
  for (const auto& [text, rgb] : cases) EXPECT_EQ(lookup::bgrToRgb(text), rgb) << text;
}

TEST(LookupGridPicker, MaintenanceProgram) {
  using P = std::pair<std::string, std::string>;
  // vt_clientes and VT_PROVEEDORES open the same program and differ only in its argument, "1" or
  // "0". Unknown tables fall to SHELL:V_TA_TABLAS with the name, leading space included, as the
  // argument.
  EXPECT_EQ(lookup::nuevoPrograma("vt_clientes"), (P{"SHELL:V_MA_CLIENTES", "1"}));
  EXPECT_EQ(lookup::nuevoPrograma("VT_PROVEEDORES"), (P{"SHELL:V_MA_CLIENTES", "0"}));
  EXPECT_EQ(lookup::nuevoPrograma(" V_TA_RUBROS"), (P{"SHELL:V_TA_TABLAS", " V_TA_RUBROS"}));
  EXPECT_EQ(lookup::nuevoPrograma("vt_ma_articulos"), (P{"SHELL:V_MA_ARTICULOS", ""}));
  EXPECT_EQ(lookup::nuevoPrograma("V_TA_Tecnicos"), (P{"SHELL:V_TA_Tecnicos", ""}));
  EXPECT_EQ(lookup::nuevoPrograma(""), (P{"SHELL:V_TA_TABLAS", ""}));
}

// mapKey turns a Qt key and modifiers into a numeric code, a shift state and a keypad flag.
TEST(LookupKeys, WindowsKeyCodes) {
  struct K {
    int key;
    unsigned mods;
    int code, shift;
    bool keypad;
  };
  // Expected values show letters giving upper-case ASCII and keypad digits giving 96 plus the
  // digit. Shift sets shift to 1 and Control sets it to 2. Punctuation maps into the 186 to 221
  // range, and F1 to F12 give 112 to 123. Keypad Enter keeps code 13 but sets the keypad flag.
  const K cases[] = {
      {Qt::Key_A, 0, 65, 0, false},           {Qt::Key_B, Qt::ShiftModifier, 66, 1, false},
      {Qt::Key_1, Qt::KeypadModifier, 97, 0, true}, {Qt::Key_0, Qt::KeypadModifier, 96, 0, true},
      {Qt::Key_5, 0, 53, 0, false},           {Qt::Key_Slash, 0, 191, 0, false},
      {Qt::Key_Semicolon, 0, 186, 0, false},  {Qt::Key_Equal, 0, 187, 0, false},
      {Qt::Key_BracketLeft, 0, 219, 0, false}, {Qt::Key_Backslash, 0, 220, 0, false},
      {Qt::Key_BracketRight, 0, 221, 0, false}, {Qt::Key_F12, 0, 123, 0, false},
      {Qt::Key_F5, 0, 116, 0, false},         {Qt::Key_Insert, Qt::ShiftModifier, 45, 1, false},
      {Qt::Key_Enter, Qt::KeypadModifier, 13, 0, true}, {Qt::Key_Space, 0, 32, 0, false},
      {Qt::Key_Backspace, Qt::ControlModifier, 8, 2, false},
      {Qt::Key_Return, 0, 13, 0, false},      {Qt::Key_Tab, 0, 9, 0, false},
      {Qt::Key_Escape, 0, 27, 0, false},      {Qt::Key_PageUp, 0, 33, 0, false},
      {Qt::Key_PageDown, 0, 34, 0, false},    {Qt::Key_End, 0, 35, 0, false},
      {Qt::Key_Home, 0, 36, 0, false},        {Qt::Key_Left, 0, 37, 0, false},
      {Qt::Key_Up, 0, 38, 0, false},          {Qt::Key_Right, 0, 39, 0, false},
      {Qt::Key_Down, 0, 40, 0, false},        {Qt::Key_Delete, 0, 46, 0, false},
      {Qt::Key_F1, 0, 112, 0, false},
  };
  for (const K& k : cases) {
    const auto o = lookup::mapKey(k.key, k.mods);
    // The key is printed in hex on failure, since Qt key values are easier to read that way.
    EXPECT_EQ(o.code, k.code) << std::hex << k.key;
    EXPECT_EQ(o.shift, k.shift) << std::hex << k.key;
    EXPECT_EQ(o.keypad, k.keypad) << std::hex << k.key;
  }
}

}  // namespace
