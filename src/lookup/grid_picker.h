#pragma once
// The grid picker's logic, without widgets: the window's public variables,
// its rows in display order, load, accept, cancel, searches, sorting, keys
// and the shortage report. Lib_FrmCons3 is the thin dialog over it.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lookup/lookup_text.h"
#include "platform/vb.h"

namespace data {
class Recordset;
}

namespace lookup {

struct GridColumn {
  std::string field;    // the recordset field (what F5 filters on)
  std::string caption;
  double width = 0;     // twips
};

struct GridRow {
  std::vector<std::string> cells;  // column 1 = cells[0]
  bool checked = false;
  bool bold = false;
  long colour = -1;                // 0xRRGGBB, -1 none
};

// What the server filter (F5) keeps of the statement it narrows. The
// statement is cut once, at its first filter; each filter then goes between
// its own head and tail, and no text that holds a typed value is searched.
struct ServerFilter {
  std::string head;    // own text before the tail, then every condition added
  std::string tail;    // own "group by"/"order by" tail; "" when none
  std::string prefix;  // "stk_ma_articulos." / "v_ma_articulos." / ""
  bool hasWhere = false;
};
// What a key asks of the dialog after the logic handled it.
enum class KeyResult { None, Accept, FocusBox, Consumed };

class GridPicker {
 public:
  GridPicker();

  // ---- public variables (the service's contract)
  std::string StkNivel1 = "0", StkNivel2 = "0", StkNivel3 = "0", StkNivel4 = "0";
  std::string MuestraStock;
  std::string SQL;
  std::string CampoDevuelto;
  Coleccion CmpsDevueltos;
  bool CheckBoxes = false;
  std::string gConnString;
  vb::Variant ValorDevuelto;
  std::string FiltroInicial;
  std::string CampoBusqueda;
  bool OrdenarPorLwv = false;
  Coleccion Valores;
  Coleccion Cantidades;
  bool UsaCantidades = false;
  std::string ValoresDefault;
  bool CfgUsaConsultaLIKE = false;
  bool GrabarCfg = false;
  // Every column at least as wide as its caption and its longest value.
  bool anchoSegunValores = false;

  std::string Caption = "Consulta...";
  bool CmdNuevaVisible = true;
  // Width the caller asks for (option lists); 0 = from the columns.
  double fixedWindowWidth = 0;
  double screenWidth = 19200;  // twips; the dialog sets the real one
  // Width of n letters "X" in the window's font, in twips.
  std::function<double(int)> xWidth = [](int n) { return n * 120.0; };

  // ---- state
  bool mEsArticulos = false;
  std::string mTabla, mSQLInicial, mSQLActual, mColaSQL;
  int mIndiceBusqueda = 0;
  std::vector<GridColumn> columns;
  std::vector<GridRow> rows;
  std::vector<std::string> boxes;  // search box texts, one per column
  int selected = -1;               // row index, -1 none
  int sortColumn = 0;              // 0-based
  int sortOrder = 0;               // 0 unset, 1 ascending, 2 descending
  bool sorted = false;
  bool visible = false;
  bool loading = false;
  int loads = 0;                   // loads run (tests and the dialog's refresh)

  // ---- operations
  void Load();
  void Leer(data::Recordset& rs);
  // `own`: the statement without typed filters (what tells an article list).
  void Encolumnar(data::Recordset& rs, const std::string& own);
  void CalcularAncho();
  int IndiceColumna(const std::string& columna) const;  // 1-based, 0 none
  std::string cell(int row, int column1) const;         // column 1-based
  void CmdAceptar();
  void CmdCancelar();
  void CmdNueva();
  void CmdNuevo();
  void CmdTodos();
  void Unload();

  // Search (row index + 1, 0 none) and the incremental search of box `index`.
  long Busqueda(long clave, const std::string& queValor) const;
  void setBox(int index, const std::string& text);
  void boxFocused(int index) { mIndiceBusqueda = index; }
  void FiltrarServidor(int index);  // F5 in a box
  void ColumnClick(int column0);
  void OrdenarPorFecha(const std::string& cual);

  KeyResult ListKeyDown(int keyCode, int shift);
  // F12 anywhere: true when consumed.
  bool FormKeyDown(int keyCode);

  // Filled by the last CalcularAncho.
  double windowWidth = 0, listWidth = 0;
  std::vector<double> boxLeft, boxWidth;
  long scrollMax = 0;

 private:
  void sortRows();
  void setQuantity(int row, const std::string& text);
  // The statement without the typed filters: what every search of SQL reads.
  const std::string& ownSql() const;
  bool ownOrder() const;

  ServerFilter filter_;
  std::string own_;             // the statement the filters started from
  std::string filtered_;        // the latest statement built by a filter
  std::string dateOrder_;       // the order the latest date click appended
  std::string dateOrderFor_;    // ... to this statement
};

// The statement's own parts, its clauses found outside literals, names,
// comments and parentheses. `dateOrder` is the server date order the latest
// load appended to `sql` (" order by FechaEmision"), kept after the tail.
ServerFilter cutStatement(const std::string& sql, const std::string& dateOrder = {});
void addDateOrder(ServerFilter& f, const std::string& dateOrder);
// Adds the condition on `campo` for the box text `texto` and returns the new
// statement. The text is one quoted LIKE literal: its own "%", "_" and "["
// match themselves; the wildcards are the picker's: "%" around it, and each
// blank (LIKE form) or "*" (plain form, written back into `texto` as "%").
// NUL is dropped.
std::string filtroServidor(ServerFilter& f, const std::string& campo, std::string& texto, bool usaLike);

// `s` without NUL bytes: SQL text cannot hold one, and a typed or linked
// value keeps the rest.
std::string withoutNul(std::string s);

// The maintenance program "N&uevo" starts for a table, and its parameter.
std::pair<std::string, std::string> nuevoPrograma(const std::string& mTabla);

// A picker's cancel: it returns nothing and closes; ignored while it loads.
template <class Picker>
void cancelPick(Picker& p) {
  if (p.loading) return;
  p.ValorDevuelto = std::string();
  p.CmpsDevueltos.reset();
  p.Valores.reset();
  p.visible = false;
}

// "########0.00" / "########0.0" with "." always (read back by Val).
std::string formatQuantity(double v, int decimals);

}  // namespace lookup
