#include "dashboard/accounts_tree.h"

#include <unordered_map>

namespace dashboard {

std::vector<TreeNode> placeAccounts(const std::vector<AccountRow>& rows,
                                    const platform::Trap::Handler& onError) {
  std::vector<TreeNode> nodes;
  std::unordered_map<std::string, size_t> index;  // key -> node position
  nodes.push_back({kRootKey, kRootText, ""});
  index.emplace(kRootKey, 0);
  size_t current = 0;

  size_t i = 0;
  while (i < rows.size()) {
    std::string key, text;
    try {
      // A Null code is an error (94, from CStr): a node needs a key.
      std::string code = vb::CStr(rows[i].codigo);
      key = std::string(kRootKey) + code;
      text = code + " - " +
             (rows[i].descripcion.isNull() ? std::string() : vb::CStr(rows[i].descripcion));
    } catch (const vb::Error& e) {
      platform::Action a = onError(e);
      if (a == platform::Action::Retry) continue;
      if (a == platform::Action::Leave) break;
      ++i;
      continue;
    }
    if (index.count(key)) {  // already in the tree: skipped without a word
      ++i;
      continue;
    }
    // Climb while the new key is shorter than the current node's.
    const size_t len = vb::Len(key);
    while (len < vb::Len(nodes[current].key) && !nodes[current].parentKey.empty())
      current = index.at(nodes[current].parentKey);
    const size_t curLen = vb::Len(nodes[current].key);
    std::string parent;
    if (len == curLen) {
      parent = nodes[current].parentKey;
      if (parent.empty()) {  // a sibling of the root cannot exist
        ++i;
        continue;
      }
    } else {
      parent = nodes[current].key;
    }
    nodes.push_back({key, text, parent});
    current = nodes.size() - 1;
    index.emplace(key, current);
    ++i;
  }
  return nodes;
}

std::string codeOfKey(const std::string& key) { return key.empty() ? std::string() : key.substr(1); }

}  // namespace dashboard
