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
  void Encolumnar(data::Recordset& rs);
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
};

// The statement of the server filter (F5): the condition on `campo` for the
// box text `texto` (written back with "*" as "%" in the plain form) before
// the kept "order by"/"group by" tail; mSQLActual and mColaSQL updated.
std::string filtroServidor(const std::string& SQL, std::string& mSQLActual, std::string& mColaSQL,
                           const std::string& campo, std::string& texto, bool usaLike);

// The maintenance program "N&uevo" starts for a table, and its parameter.
std::pair<std::string, std::string> nuevoPrograma(const std::string& mTabla);

// "########0.00" / "########0.0" with "." always (read back by Val).
std::string formatQuantity(double v, int decimals);

}  // namespace lookup
