// The shared SQL reader: where literals, names and comments end, and the
// searches that look at the code only.
#include "data/sql_tokens.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/vb.h"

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
      // Block comments nest; a quote inside one is no literal.
      {"a/* /* */ ' */b/**/*/", "w:a|co:/* /* */ ' */|w:b|co:/**/|p:*|p:/"},
      {"a/* /* */b", "w:a|co:/* /* */b"},
      // Oracle q-literals, where SQL Server's reading would leave a quote open.
      {"q'[it's]'x", "str:q'[it's]'|w:x"},
      {"NQ'!a'!' x", "str:NQ'!a'!'|sp: |w:x"},
      {"Q'<it's>'", "str:Q'<it's>'"},
      {"q'ñit'sñ'", "str:q'ñit'sñ'"},
      // Both readings end the literal in the same place: SQL Server's stands.
      {"q'[ab]'", "w:q|str:'[ab]'"},
      // A column q aliased 'xyz' for SQL Server; Oracle could not run it.
      {"q'xyz' , a", "w:q|str:'xyz'|sp: |p:,|sp: |w:a"},
      {"q'x'y'", "w:q|str:'x'|w:y|str:'"},
      // SQL Server's reading leaves a nested comment open, so Oracle's stands.
      {"q'['/* /* */]'x", "str:q'['/* /* */]'|w:x"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(tokens(in), out) << in;
}

// Statements built from known pieces (code; literals, names and comments,
// nested ones included, holding every mark of the others) read back piece by
// piece.
TEST(SqlTokens, ReadsGeneratedStatementsAsBuilt) {
  const std::vector<std::string> code = {"SELECT", " ", "\n", "MA_CUENTAS", "(", ")", ",", ".", "x1", "@Admin_",
                                         "=", "<>", "1.5", "ñ", "N", "top ", "{", "!", "}", ";", "\t"};
  const std::vector<std::string> inner = {"a", " ", "''", "/", "*", "-", "--", "[", "]", "\"", "`", "q'[",
                                          "N'", "MA_CUENTAS", "ñ", "\n", "'", "*/", "/*"};
  std::mt19937 rng(7);
  auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  // Inner text without the characters that would end or open the piece;
  // `doubled` is written twice, as the piece's own closing mark is.
  auto text = [&](std::string_view banned, char doubled = 0) {
    std::string t;
    for (int n = int(rng() % 6); n > 0; --n) {
      for (char c : pick(inner)) {
        if (banned.find(c) != std::string_view::npos) continue;
        t += c;
        if (c == doubled) t += c;
      }
    }
    return t;
  };
  std::function<std::string(int)> comment = [&](int depth) {
    std::string c = "/*" + text("/*");
    if (depth < 3 && rng() % 2) c += comment(depth + 1) + text("/*");
    return c + "*/";
  };
  for (int round = 0; round < 2000; ++round) {
    std::string sql;
    std::vector<std::pair<size_t, size_t>> skips;
    for (int n = 1 + int(rng() % 8); n > 0; --n) {
      sql += pick(code);
      std::string piece;
      switch (rng() % 5) {
        case 0: piece = "'" + text("", '\'') + "'"; break;
        case 1: piece = "[" + text("", ']') + "]"; break;
        case 2: piece = comment(0); break;
        case 3: piece = "--" + text("\n") + "\n"; break;
        default: continue;
      }
      // A line comment's line break is a blank of the code.
      const size_t len = piece.size() - (piece[0] == '-' ? 1 : 0);
      skips.emplace_back(sql.size(), len);
      sql += piece;
      sql += ' ';
    }
    std::vector<std::pair<size_t, size_t>> read;
    for (const data::SqlSpan& t : data::sqlSpans(sql))
      if (!data::isSqlCode(t.kind)) read.emplace_back(t.pos, t.len);
    ASSERT_EQ(read, skips) << sql;
  }
}

// Valid text for both servers, read two ways: refused, not guessed.
TEST(SqlTokens, RefusesAQLiteralBothServersWouldRun) {
  for (const char* in : {"SELECT q'[say 'hi']' FROM T", "SELECT nq'(a)'' b' FROM T"}) {
    try {
      data::sqlSpans(in);
      ADD_FAILURE() << "no error for " << in;
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number, vb::err::DB_E_ERRORSINCOMMAND) << in;
      EXPECT_NE(e.description.find("q'...'"), std::string::npos) << in;
    }
  }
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
