/*
 * Builds a lookup statement from a request without touching a database, then shows a picker over
 * it and keeps what was picked. buildLookupStatement tries its cases in order. Text containing
 * SELECT is kept as given, with the caller's condition appended. A masks record supplies the
 * table, columns and condition. Otherwise an optional statement, a built-in entry or the table's
 * discovered columns are used. ConsultaSearch fills the request from start-up settings and hands
 * the statement to a grid or tree picker through the runner, calling prepareGrid before the grid
 * loads. The option lists and the file list reuse the grid with one column and no SQL.
 */
#include "lookup/lib_cls_cons3.h"

#include <algorithm>
#include <utility>

#include "data/db_dll.h"
#include "lookup/dispatcher.h"
#include "data/sql_tokens.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "startup/config.h"
#include "startup/globals.h"
#include "startup/lookup_state.h"

namespace lookup {

// Val reads the leading number and the result is rounded half to even, so "2.5" gives 2, and "abc"
// reads as 0 and gives 1000.
long topConsArt(const std::string& cfgText) {
  const double v = vb::roundHalfEven(vb::Val(cfgText));
  return v == 0 ? 1000 : long(v);
}

namespace {
struct Builtin {
  const char* name;
  const char* columns;
  const char* campo;
};
// The built-in list for names without a masks record.
const Builtin kBuiltin[] = {
    {"V_TA_Unidad", "Descripcion,IdUnidad,", "IdUnidad"},
    {"V_TA_DEPOSITO", "Descripcion,Unidad,IdDeposito,", "IdDeposito"},
    {"V_TA_STATUS", "Descripcion,Tipo,CodigoEstado,", "CodigoEstado"},
};

// Trims before testing, so a condition of spaces alone, such as " " + an empty Where, adds no
// keyword.
std::string whereWord(const std::string& cond) { return vb::Trim(cond).empty() ? "" : " WHERE "; }
}  // namespace

StatementResult buildLookupStatement(const StatementRequest& r) {
  StatementResult out;
  std::string where = r.Where;
  std::string cb = r.CampoBusqueda;
  // 1. The caller's condition is wrapped, also when the lookup stops later.
  if (vb::Len(vb::Trim(where)) > 1 && where.rfind("(", 0) != 0) where = " (" + where + ") ";
  const std::string n = std::to_string(topConsArt(r.topConsArt));
  // Every exit of the statement, built-in and discovery paths goes through here, so the caller
  // always receives the wrapped Where and the final search column.
  auto done = [&](std::string statement) {
    out.statement = std::move(statement);
    out.CampoBusqueda = cb;
    out.Where = where;
    return out;
  };

  // The test ignores case and looks anywhere in the text, not only at its start.
  const bool statement = containsText(r.SQL, "SELECT");
  if (statement) {
    // Names and keywords count in the code only: a value, a bracketed name or
    // a comment keeps its text and adds no WHERE.
    std::string sql = data::replaceInCode(r.SQL, "V_MA_ARTICULOS", "VT_MA_ARTICULOS");
    if (!vb::Trim(where).empty()) {
      // The keyword is added only when the condition has none outside literals, bracketed names
      // and comments, giving " WHERE  (a=1) ".
      if (data::findInCode(where, "WHERE") == std::string::npos) where = " WHERE " + where;
      sql += where;
    }
    return done(sql);
  }

  if (r.usarMascaras) {
    if (auto m = startup::findMask(r.rutaMascaras, r.SQL)) {
      std::string tabla = m->tabla;
      std::string cols = m->campos.empty() ? "*" : m->campos;
      // With no search column given, the first masked column is used. Columns with no comma, "*"
      // included, leave none to choose, and the caller is warned instead.
      if (cb.empty()) {
        const size_t comma = cols.find(',');
        if (comma == std::string::npos) {
          out.aviso = true;
          out.CampoBusqueda = cb;
          out.Where = where;
          return out;
        }
        cb = cols.substr(0, comma);
      }
      std::string cond = vb::Trim(m->where);
      // A condition in the masks record takes precedence, and the caller's Where is used only when
      // the record has none.
      if (cond.empty() && !vb::Trim(where).empty()) cond = where;
      if (sameText(tabla, "VT_PROVEEDORES") || sameText(tabla, "VT_CLIENTES")) {
        if (cond.empty()) cond = "Dada_De_Baja = 0";
      } else if (sameText(tabla, "V_MA_ARTICULOS")) {
        tabla = "VT_MA_ARTICULOS";
        if (cond.empty()) cond = "SUSPENDIDO = 0";
      }
      if (!cb.empty())
        return done("SELECT TOP " + n + " " + cols + " FROM " + tabla + "  with(nolock) " + whereWord(cond) + cond +
                    " ORDER BY " + cb);
      // Reached only when the caller gave no search column and the masked columns begin with a
      // comma, which leaves an empty first name.
      return done("SELECT TOP " + n + " " + cols + " FROM " + tabla + " with(nolock) " + whereWord(cond) + cond);
    }
  }

  // A bare name without a record.
  if (!r.SentenciaOpcional.empty()) return done(r.SentenciaOpcional);
  std::string cols;
  bool builtin = false;
  for (const Builtin& b : kBuiltin)
    if (sameText(r.SQL, b.name)) {
      cols = b.columns;
      cb = b.campo;
      builtin = true;
      break;
    }
  if (!builtin && r.discover) {
    const bool keepsId = sameText(r.SQL, "v_mv_mutuales") || sameText(r.SQL, "V_MV_TROPA_STOCK");
    // Each field is put in front of the list, so the columns come out in reverse table order. For
    // example, Codigo, Descripcion, Precio gives "Precio,Descripcion,Codigo," with Descripcion as
    // the search column. When the names cannot be read, the loop runs zero times.
    for (const std::string& f : r.discover(r.SQL).value_or(std::vector<std::string>{})) {
      const std::string u = vb::UCase(f);
      if (u == "ID" || u == "FECHAHORA_MODIFICACION" || u == "FECHAHORA_GRABACION") {
        // For other tables these audit and id fields are left out of the list entirely.
        if (!keepsId) continue;
        cols = f + "," + cols;
        cb = f;
      } else if (u == "DESCRIPCION" || u == "NOMBRE" || u == "DETALLE") {
        cols = f + "," + cols;
        cb = f;
      } else {
        // An ordinary field becomes the search column only while nothing has been listed yet.
        if (cols.empty()) cb = f;
        cols = f + "," + cols;
      }
    }
  }
  // Drops the trailing comma, or selects every column when none were listed.
  cols = cols.empty() ? " * " : cols.substr(0, cols.size() - 1);
  const std::string cond = " " + where;
  // Without a search column there is nothing to order by.
  return done("SELECT TOP " + n + " " + cols + " FROM " + r.SQL + whereWord(cond) + cond +
              (cb.empty() ? "" : " ORDER BY " + cb));
}

std::optional<std::vector<std::string>> discoverColumns(const std::string& name) {
  try {
    data::Recordset rs;
    // One row is enough: only the field names are read.
    std::string sql = "select top 1 * from " + name;
    data::gBase().AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true);
    // A recordset that did not open, or a vb::Error during the read, gives nullopt, which the
    // statement builder treats as no fields.
    if (!rs.isOpen()) return std::nullopt;
    std::vector<std::string> out;
    for (int i = 0; i < rs.FieldCount(); ++i) out.push_back(rs.Fields(i).Name());
    data::gBase().CierraRecordset(rs);
    return out;
  } catch (const vb::Error&) {
    return std::nullopt;
  }
}

Lib_ClsCons3::Lib_ClsCons3(std::unique_ptr<IPickerRunner> runner) : runner_(std::move(runner)) {}

void Lib_ClsCons3::ConsultaSearch(const std::string& SQL, Coleccion* cmps, const std::string& Clave,
                                  std::string* CampoBusqueda, std::string* Where,
                                  const std::string& SentenciaOpcional, bool TreeView,
                                  const std::string& ValoresDefault) {
  // The fields asked for serve this lookup only, however it ends: a later
  // one must not read them.
  struct ClearFields {
    Coleccion* cmps;
    Coleccion& own;
    // Runs on every exit, whether by the warning return or by an exception. It clears and unsets
    // the caller's collection and empties this object's own.
    ~ClearFields() {
      if (cmps && *cmps) {
        (*cmps)->clear();
        cmps->reset();
      }
      if (own) own->clear();
    }
  } clearFields{cmps, CmpsDevueltos};
  // A lookup that ends early must not hand back the previous one's choice.
  ValorDevuelto = std::string();
  // Reads the flag and resets it in one step, so it applies to this lookup only.
  const bool anchoSegunValores = std::exchange(AnchoSegunValores, false);
  Valores = nuevaColeccion();
  Cantidades.reset();

  startup::Lib_ClsCons3& cfg = startup::gConsulta();
  StatementRequest req;
  req.SQL = SQL;
  req.CampoBusqueda = CampoBusqueda ? *CampoBusqueda : "";
  req.Where = Where ? *Where : "";
  req.SentenciaOpcional = SentenciaOpcional;
  req.usarMascaras = cfg.gUsarMascarasConsultas;
  req.rutaMascaras = cfg.gRutaMascaraConsultas;
  req.topConsArt = startup::Cfg("TopConsArt");
  req.discover = discoverColumns;
  const StatementResult st = buildLookupStatement(req);
  // Both are written back before the warning test, so the caller also gets the wrapped condition
  // and the chosen column when nothing is shown.
  if (CampoBusqueda) *CampoBusqueda = st.CampoBusqueda;
  if (Where) *Where = st.Where;
  if (st.aviso) {
    platform::ui().msgBox("Debe configurar la consulta para esta tabla", platform::mb::Information,
                          "Aviso al operador");
    return;
  }

  // Declared outside the branch so that the resets after it also run on the tree path.
  GridPicker grid;
  if (TreeView) {
    TreePicker tree;
    tree.SQL = st.statement;
    tree.CampoDevuelto = CampoDevuelto;
    tree.CheckBoxes = Checks;
    Valores.reset();
    tree.Load();
    tree.visible = true;
    runner_->runTree(tree);
    ValorDevuelto = tree.ValorDevuelto;
    Valores = tree.Valores;
    Checks = false;
    tree.Unload();
  } else {
    grid.StkNivel1 = cfg.StkNivel[0];
    grid.StkNivel2 = cfg.StkNivel[1];
    grid.StkNivel3 = cfg.StkNivel[2];
    grid.StkNivel4 = cfg.StkNivel[3];
    grid.MuestraStock = cfg.MostrarStockenConsultas;
    grid.CfgUsaConsultaLIKE = cfg.UsaConsultaLike;
    // An ORDER BY of the statement itself, not one inside a value or a sub-query.
    grid.OrdenarPorLwv = data::findClause(st.statement, "order", "by") == std::string::npos;
    grid.FiltroInicial = Clave;
    grid.CampoBusqueda = st.CampoBusqueda;
    // The first lookup with no connection string of its own takes the database's and keeps it in
    // the shared settings.
    if (cfg.gConnString.empty()) cfg.gConnString = data::gBase().gConnString;
    grid.SQL = st.statement;
    grid.gConnString = cfg.gConnString;
    grid.CampoDevuelto = CampoDevuelto;
    grid.CheckBoxes = Checks;
    grid.anchoSegunValores = anchoSegunValores;
    grid.UsaCantidades = UsaCantidades;
    grid.ValoresDefault = ValoresDefault;
    // Both are unset here, so the grid begins with no chosen values or quantities and its results
    // are copied back after the run.
    Valores.reset();
    Cantidades.reset();
    grid.CmpsDevueltos = cmps ? *cmps : nullptr;
    grid.Valores = Valores;
    grid.Cantidades = Cantidades;
    // Must come before Load, because it sets the measures that the load uses for the column
    // widths.
    runner_->prepareGrid(grid);
    grid.Load();
    // In check mode every loaded row starts unchecked.
    if (Checks)
      for (auto& row : grid.rows) row.checked = false;
    grid.visible = true;
    runner_->runGrid(grid);
    Checks = false;
    Valores = grid.Valores;
    Cantidades = grid.Cantidades;
    ValorDevuelto = grid.ValorDevuelto;
    grid.CampoDevuelto.clear();
  }
  // The returned column is cleared after each lookup, so a caller must set it again before the
  // next one, as search does.
  CampoDevuelto.clear();
  grid.Valores.reset();
  grid.Cantidades.reset();
  if (!TreeView) grid.Unload();
}

std::string Lib_ClsCons3::optionList(GridPicker& g, const std::string& titulo, bool checks,
                                     const std::vector<std::string>& filas, const std::vector<bool>& marcas,
                                     size_t longest) {
  g.Caption = titulo;
  g.CmdNuevaVisible = false;
  g.OrdenarPorLwv = true;
  g.SQL.clear();
  g.gConnString.clear();
  // The single column below takes the title as its name, so the returned value is the chosen row's
  // text.
  g.CampoDevuelto = titulo;
  g.CheckBoxes = checks;
  runner_->prepareGrid(g);
  g.Load();
  // Load has run with no SQL; the columns and filter box are then replaced with one column and one
  // box before the rows are added.
  g.columns = {GridColumn{titulo, titulo, 0}};
  g.boxes.assign(1, "");
  for (size_t i = 0; i < filas.size(); ++i) {
    GridRow r;
    r.cells = {filas[i]};
    // A row missing from marks is unchecked, which is why the menus pass an empty list.
    r.checked = i < marcas.size() && marcas[i];
    g.rows.push_back(r);
  }
  // 120 per character of the longest text: a 10-character title with shorter options gives 1200.
  g.fixedWindowWidth = double(longest) * 120;
  g.columns[0].width = g.fixedWindowWidth;
  g.CalcularAncho();
  g.visible = true;
  runner_->runGrid(g);
  const std::string result = startup::gUtilidades().ValorATexto(g.ValorDevuelto);
  return result;
}

std::string Lib_ClsCons3::CheckOpciones(const std::string& Titulo, const std::vector<std::string>& Opc) {
  GridPicker g;
  std::vector<std::string> filas;
  std::vector<bool> marcas;
  // The length counts the whole option, flag included.
  size_t longest = vb::Len(Titulo);
  // Every option is a row, the first one too; its first character is the flag.
  for (const std::string& o : Opc) {
    // "1Rojo" becomes a checked row "Rojo", and any first character other than "1" leaves the row
    // unchecked.
    filas.push_back(vb::Mid(o, 2));
    marcas.push_back(vb::Left(o, 1) == "1");
    longest = std::max(longest, vb::Len(o));
  }
  optionList(g, Titulo, true, filas, marcas, longest);
  Valores = g.Valores;
  g.Unload();
  // The checked texts come back only through Valores, and the returned text is always empty.
  return {};
}

std::string Lib_ClsCons3::MenuOpciones(const std::string& Titulo, const std::vector<std::string>& Opc) {
  GridPicker g;
  size_t longest = vb::Len(Titulo);
  for (const std::string& o : Opc) longest = std::max(longest, vb::Len(o));
  std::string r = optionList(g, Titulo, false, Opc, {}, longest);
  g.Unload();
  return r;
}

std::string Lib_ClsCons3::ConsultaDesdeArchivo(const std::string& Titulo, const std::string& QueArchivo,
                                               const std::string&) {
  // The name is tested and opened without its double quotes.
  const std::string path = vb::Replace(QueArchivo, "\"", "");
  const auto bytes = platform::readFileBytes(path);
  if (!bytes) {
    platform::ui().msgBox("No existe el archivo " + QueArchivo + " que desea consultar consulta ",
                          platform::mb::OKOnly, platform::appTitle());
    return {};
  }
  const std::string textAll = platform::fromCp1252(*bytes);
  std::vector<std::string> filas;
  size_t longest = vb::Len(Titulo);
  size_t i = 0;
  // CR, LF and CRLF each end a row. "a\r\n\r\nb" gives the rows "a", "" and "b", and a final line
  // break adds no empty row.
  while (i < textAll.size()) {
    size_t e = textAll.find_first_of("\r\n", i);
    if (e == std::string::npos) e = textAll.size();
    filas.push_back(textAll.substr(i, e - i));
    longest = std::max(longest, vb::Len(filas.back()));
    if (e + 1 < textAll.size() && textAll[e] == '\r' && textAll[e + 1] == '\n') ++e;
    i = e + 1;
  }
  GridPicker g;
  std::string r = optionList(g, Titulo, false, filas, {}, longest);
  g.Unload();
  return r;
}

std::string Lib_ClsCons3::search(const std::string& source, const std::string& campoDevuelto) {
  // Set on every call, because ConsultaSearch clears it when it ends.
  CampoDevuelto = campoDevuelto;
  ConsultaSearch(source);
  return startup::gUtilidades().ValorATexto(ValorDevuelto);
}

std::optional<std::string> Lib_ClsCons3::resolve(const std::string& tabla) {
  std::string t = tabla, desc, clave, extra, filtro;
  if (!ResolverConsulta(*this, t, desc, clave, extra, true, filtro)) return std::nullopt;
  return clave;
}

std::optional<ILookupService::Voucher> Lib_ClsCons3::pickVoucher() {
  // A number alone names no voucher: the row's type, branch and letter come
  // with it, read from the same row.
  CampoDevuelto = "NUMERO";
  // Asks the grid for these three fields of the chosen row, which come back in Valores in this
  // order.
  Coleccion cmps = nuevaColeccion();
  *cmps = {"TC", "SUCURSAL", "LETRA"};
  AnchoSegunValores = true;
  ConsultaSearch("VT_V_TA_CPTE", &cmps);
  const std::string numero = vb::Trim(startup::gUtilidades().ValorATexto(ValorDevuelto));
  // Without exactly three values, an index into them below could go out of range.
  if (numero.empty() || cuenta(Valores) != 3) return std::nullopt;
  const auto& v = *Valores;
  return Voucher{vb::Trim(v[0]), vb::Trim(v[1]), numero, vb::Trim(v[2])};
}

std::unique_ptr<Lib_ClsCons3> makeLookupService(std::unique_ptr<IPickerRunner> runner) {
  return std::make_unique<Lib_ClsCons3>(std::move(runner));
}

// The production service, with the dialogs as its runner.
std::unique_ptr<ILookupService> makeLookupService() { return makeLookupService(makeDialogRunner()); }

}  // namespace lookup
