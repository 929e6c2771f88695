// Placement of accounts in the tree by code length.
#include <gtest/gtest.h>

#include <map>

#include "dashboard/accounts_tree.h"

using dashboard::AccountRow;
using dashboard::placeAccounts;

namespace {

// key -> parent key, for every node but the root.
std::map<std::string, std::string> parents(const std::vector<dashboard::TreeNode>& nodes) {
  // Maps each node's key to its parent key. The root has an empty parentKey and is left out, so
  // every expected map lists only account nodes.
  std::map<std::string, std::string> m;
  for (const auto& n : nodes)
    if (!n.parentKey.empty()) m[n.key] = n.parentKey;
  return m;
}

std::vector<AccountRow> rows(std::initializer_list<const char*> codes) {
  std::vector<AccountRow> r;
  // Every row gets the description "d", so the cases differ only in their codes.
  for (const char* c : codes) r.push_back({vb::Variant(c), vb::Variant("d")});
  return r;
}

platform::Action unexpected(const vb::Error& e) {
  // Any error that reaches this handler fails the test; returning Leave stops placement there.
  ADD_FAILURE() << "unexpected error " << e.number;
  return platform::Action::Leave;
}

}  // namespace

TEST(AccountsTree, PlacesByLengthOnly) {
  struct Case {
    const char* name;
    std::vector<AccountRow> rows;
    std::map<std::string, std::string> expected;
  };
  // Parents follow code length alone, not prefixes: in the orphan case 2101 lands under A11
  // because 11 was the last shorter code placed, and in the first case 12, shorter than 1101,
  // climbs back under A1.
  const std::vector<Case> cases = {
      {"sibling after climbing", rows({"1", "11", "1101", "12"}),
       {{"A1", "A"}, {"A11", "A1"}, {"A1101", "A11"}, {"A12", "A1"}}},
      {"missing level not padded", rows({"1", "1101"}), {{"A1", "A"}, {"A1101", "A1"}}},
      {"orphan under nearest shorter code", rows({"1", "11", "2101"}),
       {{"A1", "A"}, {"A11", "A1"}, {"A2101", "A11"}}},
      {"duplicate skipped", rows({"1", "11", "11", "12"}), {{"A1", "A"}, {"A11", "A1"}, {"A12", "A1"}}},
      {"empty code skipped", rows({"", "1"}), {{"A1", "A"}}},
      {"second chapter climbs to the root", rows({"1", "11", "2"}), {{"A1", "A"}, {"A11", "A1"}, {"A2", "A"}}},
      {"no rows", {}, {}},
  };
  for (const auto& c : cases) {
    auto nodes = placeAccounts(c.rows, unexpected);
    // Even with no rows the root node comes first, so nodes[0] can be checked in every case.
    ASSERT_FALSE(nodes.empty()) << c.name;
    EXPECT_EQ(nodes[0].key, "A") << c.name;
    EXPECT_EQ(nodes[0].text, "Plan General de Cuentas") << c.name;
    EXPECT_EQ(parents(nodes), c.expected) << c.name;
  }
}

TEST(AccountsTree, NodeTextIsRawAndNullDescriptionLeavesTheDash) {
  auto nodes = placeAccounts({{vb::Variant("1"), vb::Null{}}, {vb::Variant("11"), vb::Variant("Caja & <Bancos>")}},
                             unexpected);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[1].text, "1 - ");
  EXPECT_EQ(nodes[2].text, "11 - Caja & <Bancos>");  // the page writer escapes, not the tree
}

TEST(AccountsTree, NullCodeGoesToTheHandler) {
  std::vector<AccountRow> r = {{vb::Variant("1"), vb::Variant("a")}, {vb::Null{}, vb::Variant("b")},
                               {vb::Variant("11"), vb::Variant("c")}};
  int calls = 0;
  auto next = placeAccounts(r, [&](const vb::Error& e) {
    ++calls;
    EXPECT_EQ(e.number, vb::err::InvalidUseOfNull);
    return platform::Action::Next;
  });
  // The handler runs once, for the row with the Null code; returning Next lets the remaining rows
  // be placed.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(next.size(), 3u);  // the Null row skipped, the rest placed
  // With Leave, placement stops at the Null row: only the root and account 1 remain, hence 2.
  auto leave = placeAccounts(r, [](const vb::Error&) { return platform::Action::Leave; });
  EXPECT_EQ(leave.size(), 2u);  // stops with the tree as far as it was built
}
