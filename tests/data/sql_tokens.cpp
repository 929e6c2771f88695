// The shared SQL reader: where literals, names and comments end, and the
// searches that look at the code only.
#include "data/sql_tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each token as "kind:text", joined by "|".
std::string tokens(std::string_view sql) {
  static const char* names[] = {"sp", "co", "str", "name", "num", "w", "p"};
  std::string out;
  for (const data::SqlSpan& t : data::sqlSpans(sql)) {
    if (!out.empty()) out += '|';
    out += std::string(names[int(t.kind)]) + ":" + std::string(sql.substr(t.pos, t.len));
  }
  return out;
}

TEST(SqlTokens, WhereEachKindEnds) {
  const std::pair<const char*, const char*> cases[] = {
      {"'it''s'x", "str:'it''s'|w:x"},
      {"[a]]b]c", "name:[a]]b]|w:c"},
      {"\"a\"\"b\"c", "name:\"a\"\"b\"|w:c"},
      {"`a`b", "name:`a`|w:b"},
      {"a--b 'c\r\nd", "w:a|co:--b 'c|sp:\r\n|w:d"},
      {"a/*b*/c/*d", "w:a|co:/*b*/|w:c|co:/*d"},
      {"'ab''", "str:'ab''"},
      {"[ab", "name:[ab"},
      {"5and 1.5e-3 .5 0x1F<>@p$", "num:5|w:and|sp: |num:1.5e-3|sp: |num:.5|sp: |num:0x1F|p:<>|w:@p$"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(tokens(in), out) << in;
}

TEST(SqlTokens, SearchesLookAtTheCodeOnly) {
  const std::string_view s = "SELECT 'where' , [where], \"where\" /* where */ -- where\nFROM T WhereX";
  EXPECT_EQ(data::findInCode(s, "WHERE"), s.find("WhereX"));
  EXPECT_EQ(data::findInCode("x = 'a' and y = ''", "= ''"), 14u);  // a whole literal may be part of a match
  EXPECT_EQ(data::findInCode("x = 'a = '''", "= ''"), std::string::npos);
  EXPECT_EQ(data::replaceInCode("t T 't' [t] -- t\nt", "T", "u"), "u u 't' [t] -- t\nu");
  EXPECT_EQ(data::findClause("select a from t where b = 'x order by y' order by a", "order", "by"), 41u);
  EXPECT_EQ(data::findClause("select (select 1 order by 1) [a]] order by b] /* order by */", "order", "by"),
            std::string::npos);
  EXPECT_EQ(data::findClause("select a order/**/by a", "order", "by"), 9u);
  EXPECT_TRUE(data::hasClauseWord("select a from t WHERE b = 1", "where"));
  EXPECT_FALSE(data::hasClauseWord("select a from (select b from t where c = 1) x -- where", "where"));
  EXPECT_TRUE(data::qualifiesWith("select v_ma_articulos.a from v_ma_articulos", "V_MA_ARTICULOS"));
  EXPECT_FALSE(data::qualifiesWith("select 'v_ma_articulos.a' from t", "v_ma_articulos"));
}

}  // namespace
