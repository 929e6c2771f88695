#pragma once
// The tree picker's logic, without widgets: families or a generic code tree
// (a node hangs under the longest existing key that begins its own), search,
// the F5 filter, the check cascade and the accept checks.
// Lib_FrmCons3Tree is the thin dialog over it.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lookup/grid_picker.h"
#include "lookup/lookup_text.h"
#include "platform/vb.h"

namespace lookup {

struct TreeNode {
  std::string key;   // "A" + code; the root is "A"
  std::string text;
  int parent = -1;
  std::vector<int> children;
  bool checked = false;
};

// The families query, in the server's own SQL.
std::string familiasQuery();

class TreePicker {
 public:
  // ---- public variables
  std::string SQL;
  std::string CampoDevuelto;
  Coleccion CmpsDevueltos;
  bool CheckBoxes = false;
  vb::Variant ValorDevuelto;
  Coleccion Valores;

  // ---- state: nodes in the order they were added (0 = root)
  std::vector<TreeNode> nodes;
  int selected = 0;
  bool visible = false;
  // The open lets events run: while set, reloads, accept, cancel and checks
  // that arrive are ignored (they would act on a tree half built).
  bool loading = false;
  std::string searchText;

  void Load();
  void ArmarTreeVFamilias();
  void ArmarTreeVAutomatico();
  // The node with this code ("" for the root), -1 when absent.
  int find(const std::string& code) const;
  std::string code(int node) const;
  int depth(int node) const;

  void search(const std::string& text);   // incremental
  void filtrar(const std::string& text);  // F5
  void check(int node, bool state);       // with the cascade
  void CmdAceptar();
  void CmdCancelar();
  void CmdNueva();
  void Unload() { nodes.clear(); }

 private:
  void start();
  // Opens `sql` and hands each row to `add`; errors reported under `rutina`.
  void build(const std::string& rutina, const std::string& sql,
             const std::function<void(const std::vector<vb::Variant>&)>& add);
  int addNode(const std::string& key, const std::string& text, int parent);
  ServerFilter filter_;
  std::string own_;       // the statement the filters started from
  std::string filtered_;  // the latest statement built by a filter
  std::unordered_map<std::string, int> byKey_;  // folded key -> node
};

}  // namespace lookup
