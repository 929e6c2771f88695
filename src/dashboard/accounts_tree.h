#pragma once
// Placement of the chart of accounts in the tree: one root node "A" and one
// node per account, nested by the length of the code alone (climb while the
// new key is shorter, sibling when equal, child when longer), so missing
// levels are not padded and rows must come in code order.

#include <string>
#include <vector>

#include "platform/trap.h"
#include "platform/vb.h"

namespace dashboard {

constexpr const char* kRootKey = "A";
constexpr const char* kRootText = "Plan General de Cuentas";

struct TreeNode {
  std::string key;        // "A" & code
  std::string text;       // code & " - " & description, raw (the page writer escapes)
  std::string parentKey;  // "" for the root
};

struct AccountRow {
  vb::Variant codigo;
  vb::Variant descripcion;
};

// Builds the node list, root first. A key already placed (the empty code's
// "A" included) skips its row silently; any other failure (a Null code) goes
// to `onError`: Retry evaluates the row again, Next skips it, Leave stops with
// the nodes placed so far.
std::vector<TreeNode> placeAccounts(const std::vector<AccountRow>& rows,
                                    const platform::Trap::Handler& onError);

// The account code of a node key ("" for the root or no node).
std::string codeOfKey(const std::string& key);

}  // namespace dashboard
