#include "lookup/grid_picker.h"

#include <algorithm>
#include <numeric>

#include "data/db_dll.h"
#include "lookup/grid_layout.h"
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
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{loading};
  data::Recordset rs;
  platform::Trap trap(reportAs("FORM_LOAD"));
  if (!trap([&] { mEsArticulos = containsText(SQL, "articulos"); })) return;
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
  if (vb::Trim(SQL).empty()) return;  // an empty list, no query
  if (!trap([&] { SQL += " "; })) return;
  if (!trap([&] {
        // The name after the first "from", up to the next blank.
        const int64_t p = int64_t(vb::InStrCI(SQL, "from"));
        const int64_t q = int64_t(vb::InStr(SQL, " ", size_t(p + 5)));
        mTabla = vb::Trim(vb::Mid(SQL, p + 4, q - (p + 4)));
      }))
    return;
  if (!trap([&] {
        if (mSQLInicial.empty()) mSQLInicial = SQL;
        mSQLActual = SQL;
      }))
    return;
  if (!trap([&] { data::gBase().AbrirRecordset(SQL, rs, nullptr, 0, 1, -1, true); })) return;
  if (!trap([&] { Encolumnar(rs); })) return;
  if (!trap([&] { Leer(rs); })) return;
  if (!trap([&] {
        sorted = OrdenarPorLwv;
        if (sorted && sortOrder != 0) sortRows();
      }))
    return;
  if (!trap([&] {
        if (!vb::Trim(FiltroInicial).empty()) setBox(0, FiltroInicial);
      }))
    return;
  if (!trap([&] { data::gBase().CierraRecordset(rs); })) return;
  if (!trap([&] {
        if (auto ws = leerAnchos(mTabla)) {
          mTabla = widthsKey(mTabla);
          for (size_t i = 0; i < columns.size() && i < ws->size(); ++i) columns[i].width = (*ws)[i];
        }
      }))
    return;
  trap([&] { CalcularAncho(); });
}

void GridPicker::Encolumnar(data::Recordset& rs) {
  columns.clear();
  const bool article = isArticleList(SQL);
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
  if (boxes.size() < columns.size()) boxes.resize(columns.size());
}

void GridPicker::Leer(data::Recordset& rs) {
  if (rs.EOF()) return;
  const bool marks = sameText(MuestraStock, "SI") && mEsArticulos;
  const int n = rs.FieldCount();
  platform::Trap trap([](const vb::Error& e) {
    if (e.number == vb::err::ItemNotFound) return platform::Action::Next;
    return platform::actionFromAnswer(startup::MuestraError(e, std::nullopt, "FORM_LOAD"));
  });
  while (!rs.EOF()) {
    std::string colour;
    if (mEsArticulos) {
      if (!trap([&] {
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
    if (!trap([&] { row.cells[0] = vb::Trim(util().ValorATexto(rs.Fields(0).Value())); })) return;
    if (CheckBoxes && !trap([&] {
          const std::string v = vb::Trim(util().ValorATexto(rs[CampoDevuelto]));
          if (!ValoresDefault.empty() && containsText(ValoresDefault, v)) row.checked = true;
        }))
      return;
    const long rgb = bgrToRgb(colour);
    for (int j = 1; j < n; ++j) {
      if (!trap([&] { row.cells[size_t(j)] = util().RellenarCeros(util().ValorATexto(rs.Fields(j).Value())); }))
        return;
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
  windowWidth = fixedWindowWidth > 0 ? std::min(fixedWindowWidth, screenWidth) : g.windowWidth;
}

int GridPicker::IndiceColumna(const std::string& columna) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (sameText(vb::Trim(columns[i].caption), vb::Trim(columna))) return int(i) + 1;
  return 0;
}

std::string GridPicker::cell(int row, int column1) const {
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
  if (!vb::Trim(CampoDevuelto).empty()) read(selected, CampoDevuelto);
  ValorDevuelto = valor;
  visible = false;
}

void GridPicker::CmdCancelar() {
  if (loading) return;
  ValorDevuelto = std::string();
  CmpsDevueltos.reset();
  Valores.reset();
  visible = false;
}

void GridPicker::CmdNueva() {
  if (loading) return;
  SQL = mSQLInicial;
  Load();
  mIndiceBusqueda = 0;
}

std::pair<std::string, std::string> nuevoPrograma(const std::string& mTabla) {
  const std::string t = vb::Trim(mTabla);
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
  for (auto& r : rows) r.checked = !r.checked;
}

void GridPicker::Unload() {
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
  boxes[size_t(index)] = text;
  const long r = Busqueda(index, vb::Trim(text));
  if (r != 0) selected = int(r - 1);
}

std::string filtroServidor(const std::string& SQL, std::string& mSQLActual, std::string& mColaSQL,
                           const std::string& campo, std::string& texto, bool usaLike) {
  mColaSQL.clear();
  std::string prefijo;
  // After a server date order SQL was restored without its "order by"; the
  // loaded statement still has it, and the condition must go before it.
  const bool own = containsText(SQL, "order") || containsText(SQL, "group by");
  const std::string fuente = own ? SQL : mSQLActual;
  auto cut = [&](const char* word) {
    const size_t p = vb::InStrCI(fuente, word);
    if (p == 0) return;
    const std::string tail = fuente.substr(p - 1);
    if (vb::Trim(tail).empty()) return;
    mColaSQL = tail;
    mSQLActual = fuente.substr(0, p - 1);
  };
  if (containsText(fuente, "order")) cut("order by");
  if (containsText(fuente, "group by")) cut("group by");
  if (containsText(mSQLActual, "stk_ma_articulos.")) prefijo = "stk_ma_articulos.";
  if (containsText(mSQLActual, "v_ma_articulos.")) prefijo = "v_ma_articulos.";
  std::string condicion;
  // The typed text is quoted; "%", "*" and "_" stay wildcards.
  if (usaLike) {
    condicion = prefijo + campo + " like '%" + platform::sqlQuote(vb::Replace(texto, " ", "%")) + "%' ";
  } else {
    texto = util().Reemplazar(texto, "*", "%");
    condicion = prefijo + campo + " like '" + platform::sqlQuote(texto) + "%' ";
  }
  const std::string union_ = containsText(SQL, "where") ? " and " : " where ";
  return mSQLActual + union_ + condicion + mColaSQL;
}

void GridPicker::FiltrarServidor(int index) {
  if (loading || vb::Trim(SQL).empty()) return;  // nothing loaded: nothing to narrow
  if (index < 0 || size_t(index) >= columns.size()) return;
  if (boxes.size() <= size_t(index)) boxes.resize(size_t(index) + 1);
  SQL = filtroServidor(SQL, mSQLActual, mColaSQL, columns[size_t(index)].field, boxes[size_t(index)],
                       CfgUsaConsultaLIKE);
  boxes[size_t(index)].clear();
  mSQLActual = SQL;
  Load();
}

void GridPicker::sortRows() {
  std::vector<size_t> idx(rows.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::vector<std::string> keys(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    keys[i] = size_t(sortColumn) < rows[i].cells.size() ? fold(rows[i].cells[size_t(sortColumn)]) : "";
  const bool desc = sortOrder == 2;
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
    return desc ? keys[b] < keys[a] : keys[a] < keys[b];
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
  sortOrder = sortOrder == 1 ? 2 : 1;
  sortRows();
  const std::string& caption = columns[size_t(column0)].caption;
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
  if (!containsText(SQL, "order")) {
    sorted = false;
    sortColumn = 0;
    OrdenarPorLwv = false;
    SQL += " order by " + cual;
    if (sameText(cual, "fechahorafinromaneo")) SQL += " desc ";
  }
  Load();
  SQL = copia;
}

void GridPicker::setQuantity(int row, const std::string& text) {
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
  if (code == 32 && CheckBoxes) return KeyResult::None;  // the view flips the check
  if (code == 13) {
    CmdAceptar();
    return KeyResult::Accept;
  }
  if (code == 45 && shift == 1 && UsaCantidades) {
    trap([&] {
      needRow();
      const auto ans = platform::ui().inputBox("Ingrese la Cantidad del Articulo...", "Carga de Datos",
                                               cell(selected, IndiceColumna("**Cantidad**")));
      const double v = vb::Val(ans.value_or(""));
      setQuantity(selected, v == 0 ? "0.00" : formatQuantity(v, 2));
      rows[size_t(selected)].checked = true;
    });
    return KeyResult::Consumed;
  }
  if (code == 45 && shift == 0 && UsaCantidades) {
    trap([&] {
      needRow();
      setQuantity(selected, formatQuantity(quantity() + 1, 1));
      rows[size_t(selected)].checked = true;
    });
    return KeyResult::Consumed;
  }
  if (code == 46 && shift == 0 && UsaCantidades) {
    trap([&] {
      needRow();
      const double v = quantity() - 1;
      setQuantity(selected, formatQuantity(v, 1));
      if (v <= 0) {
        rows[size_t(selected)].checked = false;
        setQuantity(selected, "0.00");
      }
    });
    return KeyResult::Consumed;
  }
  if ((code >= 47 && code <= 93) || (code >= 97 && code <= 125) || (code == 32 && !CheckBoxes)) {
    trap([&] { type([&](std::string& t) { t += char(code); }); });
    return result;
  }
  if (code == 8) {
    // The box loses its last character, as Backspace does in the box itself.
    trap([&] {
      type([&](std::string& t) {
        if (t.empty()) return;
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
  if (code != 123 || !mEsArticulos) return false;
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
