/*
 * Runs the picker without widgets. Load opens SQL through gBase, Encolumnar builds the columns and
 * Leer the rows, and saved or value-based widths feed CalcularAncho. Accept, cancel, the keys and
 * the searches then work on rows, boxes and selected. F5 (FiltrarServidor) and date column clicks
 * (OrdenarPorFecha) rebuild SQL and call Load again, so own_, filtered_, dateOrder_ and
 * dateOrderFor_ record which text is the caller's own statement and which order a click added.
 * While a load runs, the loading flag makes commands return at once.
 */
#include "lookup/grid_picker.h"

#include <algorithm>
#include <numeric>

#include "data/db_dll.h"
#include "data/sqlite_collation.h"
#include "lookup/grid_layout.h"
#include "lookup/key_map.h"
#include "data/sql_tokens.h"
#include "platform/environment.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "platform/ui.h"
#include "startup/config.h"
#include "startup/error_report.h"
#include "startup/globals.h"
#include "startup/launch.h"

namespace lookup {

namespace {
zeltnet::clsUtilidades& util() { return startup::gUtilidades(); }
}  // namespace

std::string formatQuantity(double v, int decimals) {
  // Built digit by digit: printf would follow the C locale Qt sets from the desktop.
  const long long scale = decimals == 2 ? 100 : 10;
  long long n = (long long)vb::roundHalfEven(v * double(scale));
  const bool negative = n < 0;
  if (negative) n = -n;
  std::string frac = std::to_string(n % scale);
  frac.insert(0, size_t(decimals) - frac.size(), '0');
  return (negative && n != 0 ? "-" : "") + std::to_string(n / scale) + "." + frac;
}

GridPicker::GridPicker() : Valores(nuevaColeccion()) {}

void GridPicker::Load() {
  if (loading) return;  // the open lets events run: no re-entry
  loading = true;
  ++loads;
  // Clears loading on every return below, including the ones after a trapped failure.
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{loading};
  data::Recordset rs;
  // A step whose trap returns false ends the load there, and whatever was built so far stays in
  // place.
  platform::Trap trap(reportAs("FORM_LOAD"));
  // Typed filters are never searched: the statement's own text is.
  const std::string own = ownSql();
  if (!trap([&] { mEsArticulos = data::findInCode(own, "articulos") != std::string::npos; })) return;
  if (!trap([&] {
        Valores = nuevaColeccion();
        Cantidades = nuevaColeccion();
      }))
    return;
  if (!trap([&] {
        rows.clear();
        selected = -1;
      }))
    return;
  // An empty statement returns after the rows and collections are cleared, and the columns of any
  // earlier load are kept.
  if (vb::Trim(SQL).empty()) return;  // an empty list, no query
  // This trailing blank is the one that FiltrarServidor and addDateOrder account for.
  if (!trap([&] { SQL += " "; })) return;
  if (!trap([&] {
        // The name after the first "from" of the code, up to the next blank.
        const std::string t = own + " ";
        // Positions are 1-based for Mid and InStr. Example: in "select a from T1 x ", "from" gives
        // p = 10. Mid from 14 starts at the blank after "from", and InStr from 15 finds the blank
        // after T1 at 17. Mid(t, 14, 3) then trims to "T1".
        const size_t from = data::findInCode(t, "from");
        const int64_t p = from == std::string::npos ? 0 : int64_t(from) + 1;
        const int64_t q = int64_t(vb::InStr(t, " ", size_t(p + 5)));
        mTabla = vb::Trim(vb::Mid(t, p + 4, q - (p + 4)));
      }))
    return;
  if (!trap([&] {
        // Only the first load's statement is kept as the initial one, which CmdNueva restores.
        if (mSQLInicial.empty()) mSQLInicial = SQL;
        mSQLActual = SQL;
      }))
    return;
  if (!trap([&] { data::gBase().AbrirRecordset(SQL, rs, nullptr, 0, 1, -1, true); })) return;
  if (!trap([&] { Encolumnar(rs, own); })) return;
  if (!trap([&] { Leer(rs); })) return;
  if (!trap([&] {
        // When OrdenarPorLwv is set, a sort already chosen by a column click is applied again
        // after a reload.
        sorted = OrdenarPorLwv;
        if (sorted && sortOrder != 0) sortRows();
      }))
    return;
  if (!trap([&] {
        // The initial filter goes into the first box, which selects its first matching row.
        if (!vb::Trim(FiltroInicial).empty()) setBox(0, FiltroInicial);
      }))
    return;
  if (!trap([&] { data::gBase().CierraRecordset(rs); })) return;
  if (!trap([&] {
        if (auto ws = leerAnchos(mTabla)) {
          // mTabla is replaced by its file key only when the file holds the table, and Unload
          // later saves under that key.
          mTabla = widthsKey(mTabla);
          // A saved width is at most the screen's: the file is shared and may hold anything.
          for (size_t i = 0; i < columns.size() && i < ws->size(); ++i)
            columns[i].width = std::clamp((*ws)[i], 0.0, std::max(screenWidth, 0.0));
        }
      }))
    return;
  // This step only widens columns. Example: caption "Nombre" with a longest trimmed value of 20
  // letters gives xWidth(22), which is 2640 twips at the default 120 per letter. The count stops
  // at 60 letters before the 2 of margin are added.
  if (anchoSegunValores) {
    // One letter of room each side: the list draws a margin around its text.
    for (size_t i = 0; i < columns.size(); ++i) {
      size_t letters = vb::Len(columns[i].caption);
      for (const GridRow& r : rows)
        if (i < r.cells.size()) letters = std::max(letters, vb::Len(vb::Trim(r.cells[i])));
      columns[i].width = std::max(columns[i].width, xWidth(int(std::min<size_t>(letters, 60)) + 2));
    }
  }
  trap([&] { CalcularAncho(); });
}

// Rebuilds every column from the recordset's fields. On article lists, PRECIO1 to PRECIO8 take
// their captions from the NOM_PCLASE1 to NOM_PCLASE8 settings, while field keeps the real name so
// that F5 still filters on the field.
void GridPicker::Encolumnar(data::Recordset& rs, const std::string& own) {
  columns.clear();
  const bool article = isArticleList(own);
  const bool plus10 = sameText(ValoresDefault, "@10");
  const int n = rs.FieldCount();
  for (int i = 0; i < n; ++i) {
    data::Field f = rs.Fields(i);
    GridColumn c;
    c.field = f.Name();
    c.caption = f.Name();
    if (article) {
      for (int k = 1; k <= 8; ++k)
        if (sameText(c.field, "PRECIO" + std::to_string(k))) c.caption = startup::Cfg("NOM_PCLASE" + std::to_string(k));
    }
    c.width = xWidth(columnLetters(f.Type(), f.DefinedSize(), article, plus10));
    columns.push_back(c);
  }
  // Boxes only grow, so typed texts survive a reload.
  if (boxes.size() < columns.size()) boxes.resize(columns.size());
}

void GridPicker::Leer(data::Recordset& rs) {
  if (rs.EOF()) return;
  const bool marks = sameText(MuestraStock, "SI") && mEsArticulos;
  const int n = rs.FieldCount();
  // An ItemNotFound error, such as a missing field, is answered with Action::Next and no report.
  // Other errors go to MuestraError, whose answer picks the action.
  platform::Trap trap([](const vb::Error& e) {
    if (e.number == vb::err::ItemNotFound) return platform::Action::Next;
    return platform::actionFromAnswer(startup::MuestraError(e, std::nullopt, "FORM_LOAD"));
  });
  while (!rs.EOF()) {
    std::string colour;
    if (mEsArticulos) {
      if (!trap([&] {
            // With PUNTOPEDIDO as pp: pp zero and stock above zero is level 1, stock above a
            // positive pp is level 2, and stock below it is level 3. Everything else is level 4,
            // for example pp 10 with stock 10, or both zero.
            const vb::Currency pp = util().TextoAMoneda(util().ValorATexto(rs["PUNTOPEDIDO"]));
            const vb::Currency s = util().TextoAMoneda(util().ValorATexto(rs["Stock"]));
            const vb::Currency zero;
            if (pp == zero && s > zero) colour = StkNivel1;
            else if (pp > zero && s > pp) colour = StkNivel2;
            else if (pp > zero && s < pp) colour = StkNivel3;
            else colour = StkNivel4;
          }))
        return;
    }
    GridRow row;
    row.cells.resize(size_t(std::max(n, 1)));
    // The first column is trimmed, and the other columns go through RellenarCeros untrimmed.
    if (!trap([&] { row.cells[0] = vb::Trim(util().ValorATexto(rs.Fields(0).Value())); })) return;
    if (CheckBoxes && !trap([&] {
          const std::string v = vb::Trim(util().ValorATexto(rs[CampoDevuelto]));
          // A row starts checked when the trimmed value of the returned field is contained in
          // ValoresDefault.
          if (!ValoresDefault.empty() && containsText(ValoresDefault, v)) row.checked = true;
        }))
      return;
    const long rgb = bgrToRgb(colour);
    for (int j = 1; j < n; ++j) {
      if (!trap([&] { row.cells[size_t(j)] = util().RellenarCeros(util().ValorATexto(rs.Fields(j).Value())); }))
        return;
      // The marks are set inside the column loop, so a single-column list is never marked. An
      // empty colour or a negative bgrToRgb result also leaves the row plain.
      if (marks && !vb::Trim(colour).empty() && rgb >= 0) {
        row.bold = true;
        row.colour = rgb;
      }
    }
    rows.push_back(std::move(row));
    if (!trap([&] { rs.MoveNext(); })) return;
  }
}

void GridPicker::CalcularAncho() {
  std::vector<double> ws;
  for (const auto& c : columns) ws.push_back(c.width);
  const GridSizes g = calcularAncho(ws, screenWidth);
  boxLeft = g.boxLeft;
  boxWidth = g.boxWidth;
  listWidth = g.listWidth;
  scrollMax = g.scrollMax;
  // A width the caller asked for takes precedence, but never beyond the screen width.
  windowWidth = fixedWindowWidth > 0 ? std::min(fixedWindowWidth, screenWidth) : g.windowWidth;
}

// Matches captions, not fields, trimmed and without regard to case, and the first match wins. A
// price column renamed from the settings is therefore found by its caption.
int GridPicker::IndiceColumna(const std::string& columna) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (sameText(vb::Trim(columns[i].caption), vb::Trim(columna))) return int(i) + 1;
  return 0;
}

std::string GridPicker::cell(int row, int column1) const {
  // A row or column out of range reads as an empty string, never as an error.
  if (row < 0 || row >= int(rows.size()) || column1 < 1) return {};
  const auto& cells = rows[size_t(row)].cells;
  return size_t(column1 - 1) < cells.size() ? cells[size_t(column1 - 1)] : std::string();
}

void GridPicker::CmdAceptar() {
  if (loading) return;
  platform::Trap trap(reportAs("CmdAceptar_Click"));
  std::string valor;
  auto read = [&](int row, const std::string& name) {
    const int k = IndiceColumna(name);
    if (k >= 1) valor = cell(row, k);  // an unknown name repeats the previous value
  };
  if (!Valores) Valores = nuevaColeccion();
  // With check boxes, every checked row adds its CampoDevuelto value to Valores, with that field
  // defaulting to the first caption. ValorDevuelto is left as it was.
  if (CheckBoxes) {
    if (!trap([&] {
          if (CampoDevuelto.empty() && !columns.empty()) CampoDevuelto = columns[0].caption;
        }))
      return;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].checked) continue;
      if (!trap([&] {
            read(int(i), CampoDevuelto);
            Valores->push_back(valor);
          }))
        return;
    }
    visible = false;
    return;
  }
  // With no selection the picker closes without touching ValorDevuelto.
  if (selected < 0 || selected >= int(rows.size())) {
    visible = false;
    return;
  }
  if (CmpsDevueltos)
    for (const std::string& name : *CmpsDevueltos) {
      if (!trap([&] {
            read(selected, name);
            Valores->push_back(valor);
          }))
        return;
    }
  // When CampoDevuelto is empty, ValorDevuelto takes the last CmpsDevueltos value, or "" when
  // there are none.
  if (!vb::Trim(CampoDevuelto).empty()) read(selected, CampoDevuelto);
  ValorDevuelto = valor;
  visible = false;
}

void GridPicker::CmdCancelar() { cancelPick(*this); }

void GridPicker::CmdNueva() {
  if (loading) return;
  // Returns to the first load's statement. Clearing the filter and date-order records makes the
  // next F5 cut the statement afresh.
  SQL = mSQLInicial;
  filtered_.clear();
  dateOrderFor_.clear();
  Load();
  mIndiceBusqueda = 0;
}

std::pair<std::string, std::string> nuevoPrograma(const std::string& mTabla) {
  const std::string t = vb::Trim(mTabla);
  // Names are compared trimmed but passed on as given. An unknown table opens V_TA_TABLAS with its
  // own name, as rubros and units do.
  if (sameText(t, "V_TA_RUBROS") || sameText(t, "V_TA_UNIDAD")) return {"SHELL:V_TA_TABLAS", mTabla};
  if (sameText(t, "VT_CLIENTES")) return {"SHELL:V_MA_CLIENTES", "1"};
  if (sameText(t, "VT_PROVEEDORES")) return {"SHELL:V_MA_CLIENTES", "0"};
  if (sameText(t, "V_TA_Tecnicos")) return {"SHELL:V_TA_Tecnicos", ""};
  if (sameText(t, "V_TA_VENDEDORES")) return {"SHELL:V_TA_VENDEDORES", ""};
  if (sameText(t, "V_MA_ARTICULOS") || sameText(t, "VT_MA_ARTICULOS")) return {"SHELL:V_MA_ARTICULOS", ""};
  return {"SHELL:V_TA_TABLAS", mTabla};
}

void GridPicker::CmdNuevo() {
  if (loading) return;
  platform::Trap ignored(platform::ignoreAll);
  ignored([&] {
    auto [programa, parametro] = nuevoPrograma(mTabla);
    int32_t tarea = 0;
    startup::MenuExes(programa, parametro, tarea);
  });
}

void GridPicker::CmdTodos() {
  // Inverts the check on each row rather than checking all rows.
  for (auto& r : rows) r.checked = !r.checked;
}

void GridPicker::Unload() {
  // Widths are saved under mTabla, which Load may have turned into its file key. A failed save is
  // shown in a message box, and the unload still clears the rows.
  if (GrabarCfg) {
    try {
      std::vector<double> ws;
      for (const auto& c : columns) ws.push_back(c.width);
      grabarAnchos(mTabla, ws);
    } catch (const vb::Error& e) {
      platform::ui().msgBox(e.description, platform::mb::Critical, "Aviso al Operador");
    }
  }
  rows.clear();
  selected = -1;
}

long GridPicker::Busqueda(long clave, const std::string& queValor) const {
  // clave is a 0-based column index here (setBox passes its box index), and anything below 1 means
  // column 0. The first row whose trimmed cell starts with the trimmed text wins.
  const size_t col = clave < 1 ? 0 : size_t(clave);
  const std::string wanted = vb::Trim(queValor);
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& cells = rows[i].cells;
    const std::string c = col < cells.size() ? vb::Trim(cells[col]) : std::string();
    if (startsWithText(c, wanted)) return long(i) + 1;
  }
  return 0;
}

void GridPicker::setBox(int index, const std::string& text) {
  if (index < 0) return;
  if (size_t(index) >= boxes.size()) boxes.resize(size_t(index) + 1);
  boxes[size_t(index)] = withoutNul(text);
  const long r = Busqueda(index, vb::Trim(boxes[size_t(index)]));
  if (r != 0) selected = int(r - 1);
}

namespace {
bool plainName(const std::string& n) {
  // A leading digit, or any byte outside letters, digits and _@#$, forces brackets. Bytes from
  // 0x80 up pass, so UTF-8 accented names stay unbracketed.
  if (n.empty() || (n[0] >= '0' && n[0] <= '9')) return false;
  for (char ch : n) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
          c == '#' || c == '$' || c >= 0x80))
      return false;
  }
  return true;
}

// A field name from the database as SQL: bracketed unless it is one plain word.
std::string columnRef(const std::string& campo) {
  // Example: "Precio 1" becomes "[Precio 1]" and "a]b" becomes "[a]]b]".
  return plainName(campo) ? campo : "[" + vb::Replace(campo, "]", "]]") + "]";
}

// The pieces of `text` between the separators, each a plain LIKE text, joined
// by "%".
std::string likePattern(const std::string& text, char separator) {
  // Example: "ro az" with a blank as separator gives likeText("ro") + "%" + likeText("az"). Two
  // separators in a row give "%%".
  std::string out, piece;
  for (char c : text) {
    if (c == separator) {
      out += platform::likeText(piece) + "%";
      piece.clear();
    } else {
      piece += c;
    }
  }
  return out + platform::likeText(piece);
}
}  // namespace

std::string withoutNul(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
  return s;
}

ServerFilter cutStatement(const std::string& sql, const std::string& dateOrder) {
  ServerFilter f;
  // With both, the tail starts at "group by" and holds the "order by" too.
  size_t p = data::findClause(sql, "group", "by");
  if (p == std::string::npos) p = data::findClause(sql, "order", "by");
  // A tail that is only blanks stays in the head. Example: "select * from T where a=1 order by b "
  // gives a head up to "order", the tail "order by b " and hasWhere true.
  if (p != std::string::npos && !vb::Trim(sql.substr(p)).empty()) {
    f.head = sql.substr(0, p);
    f.tail = sql.substr(p);
  } else {
    f.head = sql;
  }
  f.hasWhere = data::hasClauseWord(f.head, "where");
  if (data::qualifiesWith(sql, "stk_ma_articulos")) f.prefix = "stk_ma_articulos.";
  // When both tables qualify the statement, the view's prefix wins because it is set last.
  if (data::qualifiesWith(sql, "v_ma_articulos")) f.prefix = "v_ma_articulos.";
  addDateOrder(f, dateOrder);
  return f;
}

void addDateOrder(ServerFilter& f, const std::string& dateOrder) {
  if (dateOrder.empty()) return;
  // The load ran the statement, the order and the load's own blank.
  if (f.tail.empty()) {
    f.head += " ";
    // Example: " order by [Fecha Emision]" with no tail becomes the tail "order by [Fecha Emision]
    // ".
    f.tail = dateOrder.substr(1) + " ";
  } else {
    f.tail += dateOrder + " ";
  }
}

std::string filtroServidor(ServerFilter& f, const std::string& campo, std::string& texto, bool usaLike) {
  texto = withoutNul(texto);
  std::string condicion;
  // Example on field Nombre: the LIKE form of "ro az" gives "Nombre like '%ro%az%' ". The plain
  // form of "ro*az" gives "Nombre like 'ro%az%' " and rewrites texto to "ro%az". In both forms
  // hasWhere is true afterwards, so a second filter joins with " and ".
  if (usaLike) {
    condicion = f.prefix + columnRef(campo) + " like '%" + likePattern(texto, ' ') + "%' ";
  } else {
    const std::string typed = texto;
    texto = util().Reemplazar(texto, "*", "%");
    condicion = f.prefix + columnRef(campo) + " like '" + likePattern(typed, '*') + "%' ";
  }
  f.head += (f.hasWhere ? " and " : " where ") + condicion;
  f.hasWhere = true;
  return f.head + f.tail;
}

const std::string& GridPicker::ownSql() const {
  // This is a prefix test, not equality, because a date click appends its order to a filtered
  // statement, and that statement must still read as own_.
  const bool derived = !filtered_.empty() && SQL.compare(0, filtered_.size(), filtered_) == 0;
  return derived ? own_ : SQL;
}

bool GridPicker::ownOrder() const {
  // On the exact filtered statement, only the filter's tail can hold the statement's own order,
  // and the head holds typed text that is not searched.
  if (!filtered_.empty() && SQL == filtered_) return data::findClause(filter_.tail, "order", "by") != std::string::npos;
  return data::findClause(ownSql(), "order", "by") != std::string::npos;
}

void GridPicker::FiltrarServidor(int index) {
  if (loading || vb::Trim(SQL).empty()) return;  // nothing loaded: nothing to narrow
  if (index < 0 || size_t(index) >= columns.size()) return;
  if (boxes.size() <= size_t(index)) boxes.resize(size_t(index) + 1);
  // A date order counts only when the latest date click was on this very statement.
  const std::string& dateOrder = dateOrderFor_ == SQL ? dateOrder_ : std::string();
  if (filtered_.empty() || SQL != filtered_) {
    // A statement not built here: its first filter, the one cut.
    own_ = SQL;
    filter_ = cutStatement(SQL, dateOrder);
  } else {
    // When filtering again, any pending date order joins the tail that was already cut.
    addDateOrder(filter_, dateOrder);
  }
  dateOrderFor_.clear();
  // The box text may be rewritten here (* to %), and it is cleared just after.
  SQL = filtroServidor(filter_, columns[size_t(index)].field, boxes[size_t(index)], CfgUsaConsultaLIKE);
  mColaSQL = filter_.tail;
  boxes[size_t(index)].clear();
  mSQLActual = SQL;
  // filtered_ is set before Load so that ownSql returns own_ during the load. It is set again
  // afterwards to match the statement Load leaves with its extra blank, which the later equality
  // checks need.
  filtered_ = SQL;
  Load();
  filtered_ = SQL;  // with the blank the load adds
}

void GridPicker::sortRows() {
  std::vector<size_t> idx(rows.size());
  std::iota(idx.begin(), idx.end(), 0);
  // The keys view the cells and stay valid because rows move only after the sort. A row too short
  // for the column sorts as empty, and stable_sort keeps equal keys in load order.
  std::vector<std::string_view> keys(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    if (size_t(sortColumn) < rows[i].cells.size()) keys[i] = rows[i].cells[size_t(sortColumn)];
  // The server's order: accented letters beside their base letter, Ñ after N.
  const bool desc = sortOrder == 2;
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
    return desc ? data::compareTsqlCi(keys[b], keys[a]) < 0 : data::compareTsqlCi(keys[a], keys[b]) < 0;
  });
  std::vector<GridRow> out;
  out.reserve(rows.size());
  int sel = -1;
  for (size_t i = 0; i < idx.size(); ++i) {
    if (int(idx[i]) == selected) sel = int(i);
    out.push_back(std::move(rows[idx[i]]));
  }
  rows = std::move(out);
  selected = sel;
}

void GridPicker::ColumnClick(int column0) {
  if (loading || column0 < 0 || size_t(column0) >= columns.size()) return;
  sorted = true;
  sortColumn = column0;
  // The toggle ignores which column was clicked: unset or descending becomes ascending, and
  // ascending becomes descending. A new column clicked after an ascending sort therefore starts
  // descending.
  sortOrder = sortOrder == 1 ? 2 : 1;
  sortRows();
  const std::string& caption = columns[size_t(column0)].caption;
  // Captions containing "fecha" or "VENCIMIENTO" also ask the server to order by that column, with
  // any errors ignored.
  if (containsText(caption, "fecha") || containsText(caption, "VENCIMIENTO")) {
    platform::Trap ignored(platform::ignoreAll);
    ignored([&] {
      OrdenarPorFecha(caption);
    });
  }
}

void GridPicker::OrdenarPorFecha(const std::string& cual) {
  if (vb::Trim(SQL).empty()) return;  // an option list has no statement to order
  const std::string copia = SQL;
  // When the statement has no order of its own, it gets " order by " with the caption as a column
  // reference, descending for fechahorafinromaneo. The local sort is switched off so Load keeps
  // the server's order, and dateOrderFor_ records the statement for a later F5. When the statement
  // already has an order, it is just reloaded.
  if (!ownOrder()) {
    sorted = false;
    sortColumn = 0;
    OrdenarPorLwv = false;
    dateOrder_ = " order by " + columnRef(cual);
    if (sameText(cual, "fechahorafinromaneo")) dateOrder_ += " desc ";
    dateOrderFor_ = copia;
    SQL += dateOrder_;
  }
  Load();
  // SQL goes back to its text without the order, and only dateOrder_ remembers the order.
  SQL = copia;
}

void GridPicker::setQuantity(int row, const std::string& text) {
  // k is 0-based, so a missing column (0) and the first column both raise 35600.
  const int k = IndiceColumna("**Cantidad**") - 1;
  if (k < 1) vb::raise(35600, "Index out of bounds", "ListView1_KeyDown");
  auto& cells = rows[size_t(row)].cells;
  if (size_t(k) >= cells.size()) cells.resize(size_t(k) + 1);
  cells[size_t(k)] = text;
}

KeyResult GridPicker::ListKeyDown(int code, int shift) {
  if (loading) return KeyResult::None;
  KeyResult result = KeyResult::None;
  platform::Trap trap(reportAs("ListView1_KeyDown"));
  auto needRow = [&] {
    if (selected < 0 || selected >= int(rows.size()))
      vb::raise(91, "Object variable or With block variable not set", "ListView1_KeyDown");
  };
  // A missing quantity column reads as an empty cell, so Val gives 0.
  auto quantity = [&] {
    const int k = IndiceColumna("**Cantidad**");
    return vb::Val(cell(selected, k));
  };
  auto type = [&](const std::function<void(std::string&)>& edit) {
    if (size_t(mIndiceBusqueda) >= boxes.size()) boxes.resize(size_t(mIndiceBusqueda) + 1);
    std::string t = boxes[size_t(mIndiceBusqueda)];
    edit(t);
    setBox(mIndiceBusqueda, t);
    result = KeyResult::FocusBox;
  };
  if (code == kKeySpace && CheckBoxes) return KeyResult::None;  // the view flips the check
  if (code == kKeyEnter) {
    CmdAceptar();
    return KeyResult::Accept;
  }
  if (code == kKeyInsert && shift == 1 && UsaCantidades) {
    trap([&] {
      needRow();
      // A cancelled or empty answer gives 0 and writes "0.00", and any answer marks the row
      // checked.
      const auto ans = platform::ui().inputBox("Ingrese la Cantidad del Articulo...", "Carga de Datos",
                                               cell(selected, IndiceColumna("**Cantidad**")));
      const double v = vb::Val(ans.value_or(""));
      setQuantity(selected, v == 0 ? "0.00" : formatQuantity(v, 2));
      rows[size_t(selected)].checked = true;
    });
    return KeyResult::Consumed;
  }
  if (code == kKeyInsert && shift == 0 && UsaCantidades) {
    trap([&] {
      needRow();
      // Example: "2.50" reads as 2.5 and becomes "3.5", with one decimal.
      setQuantity(selected, formatQuantity(quantity() + 1, 1));
      rows[size_t(selected)].checked = true;
    });
    return KeyResult::Consumed;
  }
  if (code == kKeyDelete && shift == 0 && UsaCantidades) {
    trap([&] {
      needRow();
      const double v = quantity() - 1;
      setQuantity(selected, formatQuantity(v, 1));
      // Example: "1.0" drops to 0, so the row is unchecked and shows "0.00".
      if (v <= 0) {
        rows[size_t(selected)].checked = false;
        setQuantity(selected, "0.00");
      }
    });
    return KeyResult::Consumed;
  }
  if (typesItsCode(code) || (code == kKeySpace && !CheckBoxes)) {
    // The key code is appended as a character to the focused box, whose search then moves the
    // selection.
    trap([&] { type([&](std::string& t) { t += char(code); }); });
    return result;
  }
  if (code == kKeyBackspace) {
    // The box loses its last character, as Backspace does in the box itself.
    trap([&] {
      type([&](std::string& t) {
        if (t.empty()) return;
        // Steps back over UTF-8 continuation bytes so that a whole character goes. For "añ" (a,
        // 0xC3, 0xB1), both bytes of ñ are removed.
        size_t e = t.size() - 1;
        while (e > 0 && (static_cast<unsigned char>(t[e]) & 0xC0) == 0x80) --e;
        t.erase(e);
      });
    });
    return result;
  }
  return KeyResult::None;
}

bool GridPicker::FormKeyDown(int code) {
  if (code != kKeyF12 || !mEsArticulos) return false;
  // On article lists F12 is consumed even when no row is selected or the answer is No.
  if (selected < 0 || selected >= int(rows.size())) return true;  // nothing to report
  auto value = [&](const char* name) {
    const int k = IndiceColumna(name);
    return k >= 1 ? cell(selected, k) : std::string();
  };
  // Found by field name: a price caption may differ from its field.
  const std::string id = value("idarticulo");
  const std::string desc = value("Descripcion");
  const int answer = platform::ui().msgBox("Desea informar el articulo " + vb::Trim(id) + " " + vb::Trim(desc) +
                                               "\r\ncomo un faltante de stock?",
                                           platform::mb::YesNo + platform::mb::Question, "Atención!");
  if (answer != platform::mb::Yes) return true;
  // The id is padded to 25 by RellenarCeros, and each text goes through sqlQuote. The affected
  // count is not used.
  std::string sql = "INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values('" +
                    vb::formatDate(platform::now(), "dd/mm/yyyy hh:mm:ss") + "','" +
                    platform::sqlQuote(util().RellenarCeros(id, 25)) + "','" +
                    platform::sqlQuote(vb::Trim(desc)) + "','" + platform::sqlQuote(data::gBase().gUsuario) +
                    "')";
  long affected = 0;
  data::gBase().EjecutaConsultaSQL(sql, affected);
  return true;
}

}  // namespace lookup
