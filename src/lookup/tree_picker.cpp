/*
 * Builds a code tree from a query's rows and turns the user's picks into returned values. Load and
 * CmdNueva choose the families builder or the generic one from the unfiltered statement. build
 * opens the recordset under an error trap and hands each row to a callback that calls addNode.
 * Nodes sit in a vector in insertion order, with the root "A" at index 0, and byKey_ maps each
 * folded key to its index so parents are found by key. filtrar narrows the statement and reloads,
 * check copies a state down the children, and CmdAceptar reads the checked or selected nodes.
 */
#include "lookup/tree_picker.h"

#include "data/db_dll.h"
#include "data/sql_tokens.h"
#include "lookup/grid_picker.h"
#include "platform/text.h"
#include "platform/trap.h"
#include "startup/error_report.h"
#include "startup/globals.h"

namespace lookup {

namespace {
std::string text(const vb::Variant& v) { return startup::gUtilidades().ValorATexto(v); }
}  // namespace

// The relative column is the highest IdFamilia below the row's own whose trimmed length is
// shorter, or null when there is none. With families 01, 0101 and 02, row 0101 gets 01, while 01
// and 02 get null. Ordering by IdFamilia brings each relative before the rows that name it.
std::string familiasQuery() {
  return std::string("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, ") +
         "(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  " +
         " Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia)))) " +
         " ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia";
}

void TreePicker::start() {
  nodes.clear();
  byKey_.clear();
  selected = 0;
  addNode("A", "Consulta...", -1);
}

// Keys are compared folded. A duplicate raises 35602 and a parent index past the end raises 35601;
// parent -1 leaves the node unlinked. The returned index is the node's position in nodes.
int TreePicker::addNode(const std::string& key, const std::string& t, int parent) {
  const std::string k = fold(key);
  if (byKey_.count(k)) vb::raise(35602, "Key is not unique in collection");
  if (parent >= int(nodes.size())) vb::raise(35601, "Element not found");
  TreeNode n;
  n.key = key;
  n.text = t;
  n.parent = parent;
  nodes.push_back(n);
  const int id = int(nodes.size()) - 1;
  if (parent >= 0) nodes[size_t(parent)].children.push_back(id);
  byKey_[k] = id;
  return id;
}

void TreePicker::Load() {
  if (loading) return;
  Valores = nuevaColeccion();
  nodes.clear();
  byKey_.clear();
  // The statement's own text decides, never a typed filter.
  const std::string& own = !filtered_.empty() && SQL == filtered_ ? own_ : SQL;
  // A statement naming v_ta_familias anywhere in its code gets the families tree, whatever its
  // other text; any other statement gets the prefix tree built from SQL.
  if (data::findInCode(own, "v_ta_familias") != std::string::npos) ArmarTreeVFamilias();
  else ArmarTreeVAutomatico();
}

void TreePicker::build(const std::string& rutina, const std::string& sql,
                       const std::function<void(const std::vector<vb::Variant>&)>& add) {
  if (loading) return;
  loading = true;
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{loading};
  platform::Trap trap(reportAs(rutina));
  data::Recordset rs;
  if (!trap([&] { start(); })) return;
  if (!trap([&] {
        std::string s = sql;
        data::gBase().AbrirRecordset(s, rs, &data::gBase().gCnn(), 0, 1, -1, true);
      }))
    return;
  // empty holds no value when the EOF test itself failed; either that or a query with no rows
  // leaves only the root.
  auto empty = trap.test([&] { return rs.EOF(); });
  if (!empty || *empty) return;
  const auto rows = rs.result().rows;
  // A row whose callback raises, such as a family whose relative is missing, is reported and ends
  // the build; rows already added stay.
  for (const auto& row : rows)
    if (!trap([&] { add(row); })) return;
}

void TreePicker::ArmarTreeVFamilias() {
  SQL = familiasQuery();
  build("ArmarTreeVFamilias", SQL, [&](const std::vector<vb::Variant>& row) {
    const std::string id = text(row.at(0));
    const int parent = row.at(2).isNull() ? 0 : find(text(row.at(2)));
    if (parent < 0) vb::raise(35601, "Element not found");
    addNode("A" + id, id + " - " + text(row.at(1)), parent);
  });
}

void TreePicker::ArmarTreeVAutomatico() {
  build("ArmarTreeVAutomatico", SQL, [&](const std::vector<vb::Variant>& row) {
    const std::string c = text(row.at(0));
    const std::string key = "A" + c;
    // The longest existing key that begins this one; the root always does.
    int parent = 0;
    // Tries ever shorter prefixes, down to len 1, which is the root's "A". With 1, 11 and 2
    // already added, code 111 hangs under 11 and code 3 under the root. An empty code makes the
    // key "A", skips the loop and raises 35602 in addNode.
    for (size_t len = key.size() - 1; len >= 1; --len) {
      auto it = byKey_.find(fold(key.substr(0, len)));
      if (it != byKey_.end()) {
        parent = it->second;
        break;
      }
    }
    addNode(key, c + " - " + text(row.size() > 1 ? row[1] : vb::Variant()), parent);
  });
}

int TreePicker::find(const std::string& c) const {
  auto it = byKey_.find(fold("A" + c));
  return it == byKey_.end() ? -1 : it->second;
}

std::string TreePicker::code(int node) const { return nodes.at(size_t(node)).key.substr(1); }

int TreePicker::depth(int node) const {
  int d = 0;
  while (node > 0) {
    node = nodes[size_t(node)].parent;
    ++d;
  }
  return d;
}

void TreePicker::search(const std::string& t) {
  searchText = t;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::string& nt = nodes[i].text;
    // Only the first "-" splits code from description: "0101 - Tornillos" matches "01" or "Torn",
    // and a text without a dash is matched as description only. With no match, selected stays as
    // it was.
    const size_t dash = nt.find('-');
    const std::string codePart = dash == std::string::npos ? "" : vb::Trim(nt.substr(0, dash));
    const std::string descPart = dash == std::string::npos ? vb::Trim(nt) : vb::Trim(nt.substr(dash + 1));
    if (startsWithText(codePart, t) || startsWithText(descPart, t)) {
      selected = int(i);
      return;
    }
  }
}

void TreePicker::filtrar(const std::string& t) {
  if (loading) return;
  // Cut once, at the first filter; later ones go before the kept tail.
  if (filtered_.empty() || SQL != filtered_) {
    own_ = SQL;
    filter_ = cutStatement(SQL);
  }
  // Blanks are kept: the text is one plain pattern between the wildcards.
  const std::string cond = "Descripcion like '%" + platform::likeText(withoutNul(t)) + "%' ";
  // Conditions pile up: a second filter's condition joins the first with "and" in the kept head,
  // so both must hold.
  filter_.head += (filter_.hasWhere ? " and " : " where ") + cond;
  filter_.hasWhere = true;
  SQL = filter_.head + filter_.tail;
  filtered_ = SQL;
  searchText.clear();
  Load();
}

void TreePicker::check(int node, bool state) {
  if (loading || node < 0 || node >= int(nodes.size())) return;
  nodes[size_t(node)].checked = state;
  // Six levels below the node take their parent's state.
  std::vector<std::pair<int, int>> stack{{node, 0}};
  while (!stack.empty()) {
    auto [n, level] = stack.back();
    stack.pop_back();
    // A node takes its parent's state when it is pushed; nodes pushed at level 6 are popped but
    // not expanded. So descendants one to six levels down change, and deeper ones keep their
    // state.
    if (level >= 6) continue;
    const auto& kids = nodes[size_t(n)].children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      nodes[size_t(*it)].checked = nodes[size_t(n)].checked;
      stack.push_back({*it, level + 1});
    }
  }
}

void TreePicker::CmdAceptar() {
  if (loading) return;
  platform::Trap trap(reportAs("CmdAceptar_Click"));
  auto lookUp = [&](const std::string& c, std::string& out) {
    data::Recordset rs;
    auto& db = data::gBase();
    const std::string campo = vb::UCase(CampoDevuelto);
    bool found = false;
    if (campo == "IDFAMILIA") found = db.ExisteEnTabla("@admin_V_TA_FAMILIAS", c, "IDFAMILIA", &rs, 8, "", true);
    else if (campo == "IDPOSICION") found = db.ExisteEnTabla("MA_POSICIONES", c, "IDPOSICION", &rs, 8, "", true);
    else if (campo == "CODIGO")
      found = db.ExisteEnTabla("TA_CCOSTO", c, "CODIGO", &rs, 8, "", true) ||
              db.ExisteEnTabla("MA_CUENTAS", c, "CODIGO", &rs, 8, "", true);
    else return false;
    // A code that is not found sets the returned value to "". An unknown field returns false and
    // leaves ValorDevuelto as it was. For CODIGO, MA_CUENTAS is tried only when TA_CCOSTO lacks
    // the code.
    out = found ? text(rs[CampoDevuelto]) : "";
    return true;
  };
  if (!Valores) Valores = nuevaColeccion();
  // Each checked node adds one value: the trimmed code for IDFAMILIA and CODIGO, the MA_POSICIONES
  // column only when the code exists there, and nothing for other fields. A trapped error stops
  // the loop with the picker still visible and earlier values kept.
  if (CheckBoxes) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (!nodes[i].checked) continue;
      if (!trap([&] {
            const std::string c = code(int(i));
            const std::string campo = vb::UCase(CampoDevuelto);
            if (campo == "IDFAMILIA" || campo == "CODIGO") {
              Valores->push_back(vb::Trim(c));
            } else if (campo == "IDPOSICION") {
              data::Recordset rs;
              if (data::gBase().ExisteEnTabla("MA_POSICIONES", c, "IDPOSICION", &rs, 8, "", true))
                Valores->push_back(text(rs[CampoDevuelto]));
            }
          }))
        return;
    }
    visible = false;
    return;
  }
  if (!trap([&] {
        std::string out;
        if (selected >= 0 && selected < int(nodes.size()) && lookUp(code(selected), out)) ValorDevuelto = out;
      }))
    return;
  visible = false;
}

void TreePicker::CmdCancelar() { cancelPick(*this); }

void TreePicker::CmdNueva() {
  if (loading) return;
  // The statement's own text decides, never a typed filter.
  const std::string& own = !filtered_.empty() && SQL == filtered_ ? own_ : SQL;
  if (data::findInCode(own, "v_ta_familias") != std::string::npos) ArmarTreeVFamilias();
  else ArmarTreeVAutomatico();
}

}  // namespace lookup
