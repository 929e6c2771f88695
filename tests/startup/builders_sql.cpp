// SQL builders: exact statement and filter texts.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/vb.h"
#include "startup/sql_builders.h"

using startup::CampoSQL;

// AgregaCampo appends to the global gCampos and ArmaSentencia appends to gSentencias; only
// gSentencias is cleared here. A value spelled Null in any case goes in unquoted. With the last
// argument true, gCampos survives for the next statement. Passing false resets it to one blank
// entry.
TEST(Builders, InsertAndUpdate) {
  startup::gSentencias.clear();
  std::string a = "JUAN", b = "NuLL", c = "O'Brien";
  startup::AgregaCampo("A", a, "'", true);
  startup::AgregaCampo("B", b, "'", false);
  startup::AgregaCampo("C", c, "'", false);
  EXPECT_EQ(c, "OBrien");  // the caller's variable loses the apostrophe
  std::string where;
  startup::ArmaSentencia(startup::gCampos, startup::gSentencias, "T", false, where, true);
  EXPECT_EQ(startup::gSentencias.back(), "INSERT INTO T (A,B,C) VALUES ('JUAN',Null,'OBrien')");

  where = "ID = 1";
  startup::ArmaSentencia(startup::gCampos, startup::gSentencias, "T", true, where, true);
  EXPECT_EQ(where, " WHERE ID = 1");
  EXPECT_EQ(startup::gSentencias.back(), "UPDATE T SET A = 'JUAN',B = Null,C = 'OBrien'  WHERE ID = 1");

  where = "where ID = 2";
  startup::ArmaSentencia(startup::gCampos, startup::gSentencias, "T", true, where, false);
  EXPECT_EQ(where, "where ID = 2");
  EXPECT_EQ(startup::gSentencias.back(), "UPDATE T SET A = 'JUAN',B = Null,C = 'OBrien' where ID = 2");
  ASSERT_EQ(startup::gCampos.size(), 1u);  // one blank entry, not none
  EXPECT_EQ(startup::gCampos[0].nombre, "");
  EXPECT_EQ(startup::gSentencias.size(), 3u);
}

// ArmaInsert appends the column list and values to the given head. With true, it empties the field
// list.
TEST(Builders, InsertHeadAndErase) {
  std::vector<CampoSQL> campos = {{"X", "1"}, {"Y", "'b'"}};
  std::string s = " INSERT INTO V ";
  startup::ArmaInsert(s, campos, true);
  EXPECT_EQ(s, " INSERT INTO V (X,Y) VALUES (1,'b')");
  EXPECT_TRUE(campos.empty());
}

// An empty field list raises error 9 from both builders, and no statement is appended.
TEST(Builders, EmptyListIsSubscriptOutOfRange) {
  std::vector<CampoSQL> vacia;
  std::vector<std::string> sentencias;
  std::string where, s;
  try {
    startup::ArmaSentencia(vacia, sentencias, "T", false, where, false);
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, 9);
  }
  EXPECT_THROW(startup::ArmaInsert(s, vacia, false), vb::Error);
  EXPECT_TRUE(sentencias.empty());
}

// ArmaFiltro makes one term per value: field, operator and quoted value, joined by the joiner.
// nulos adds a field "is null" term, and an empty list gives "1=1". omitir skips blank values from
// index 1 on, so entry 0 stays even when it is empty. Quoted values have their apostrophes
// doubled.
TEST(Builders, ArmaFiltroTable) {
  struct Caso {
    const char* name;
    std::vector<std::string> valores;
    bool nulos, omitir;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"two codes and nulls", {"0001", "0003"}, true, false,
       " unegocio  = '0001' OR  unegocio  = '0003' OR  unegocio  is null "},
      {"none", {}, true, false, "1=1"},
      {"one blank", {" "}, false, false, " unegocio  = ' '"},
      {"blank skipped from entry 1", {"", " ", "0002"}, false, true,
       " unegocio  = '' OR  unegocio  = '0002'"},
      {"apostrophe doubled", {"A'B"}, false, false, " unegocio  = 'A''B'"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(startup::ArmaFiltro(" unegocio ", " = ", c.valores, " OR ", "'", c.nulos, c.omitir), c.esperado);
  }
  // Without the quote marker entries go in as they are.
  EXPECT_EQ(startup::ArmaFiltro("N", "=", {"5"}, " OR ", "", false, false), "N=5");
}

// Only an Oracle provider string changes the text. "TOP n *" becomes " * " with "WHERE ROWNUM <=
// n" appended, and the whole word len becomes LENGTH. A TOP followed by a column list instead of *
// raises error 5.
TEST(Builders, AdaptaSQLTable) {
  const std::string ora = "Provider=OraOLEDB.Oracle;Data Source=X;";
  const std::string sql = "PROVIDER=SQLOLEDB;Server=s;";
  EXPECT_EQ(startup::AdaptaSQL("Select TOP 1 * from AUX_ERR", sql), "Select TOP 1 * from AUX_ERR");
  EXPECT_EQ(startup::AdaptaSQL("len", sql), "len");
  EXPECT_EQ(startup::AdaptaSQL("Select TOP 1 * from AUX_ERR", ora),
            "Select  *  from AUX_ERR WHERE ROWNUM <=  1 ");
  EXPECT_EQ(startup::AdaptaSQL("len", ora), "LENGTH");
  EXPECT_EQ(startup::AdaptaSQL("LENX", ora), "LENX");
  EXPECT_EQ(startup::AdaptaSQL("select a from b", ora), "select a from b");
  try {
    startup::AdaptaSQL("select top 5 a from b", ora);
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_EQ(e.number, 5);
  }
}

// WHERE, TOP and "*" count only in the statement's code, never inside a
// value, a bracketed name or a comment.
TEST(Builders, KeywordsInValuesNamesAndComments) {
  // Quoted text, bracketed names and comments are skipped when looking for an existing WHERE, so
  // each condition here still gets the prefix.
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"D = 'somewhere'", " WHERE D = 'somewhere'"},
           {"[WHERE] = 1", " WHERE [WHERE] = 1"},
           {"ID = 1 /* where */", " WHERE ID = 1 /* where */"},
           {"ID = 1 -- where", " WHERE ID = 1 -- where"}}) {
    std::vector<CampoSQL> campos = {{"A", "1"}};
    std::vector<std::string> sentencias;
    std::string where = in;
    startup::ArmaSentencia(campos, sentencias, "T", true, where, false);
    EXPECT_EQ(where, out) << in;
  }
  const std::string ora = "Provider=OraOLEDB.Oracle;Data Source=X;";
  // The same skipping applies to TOP and * in AdaptaSQL: quoted or commented occurrences are left
  // alone.
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"select a from b where c = 'top 5'", "select a from b where c = 'top 5'"},
           {"select [top 1] from b -- top 2", "select [top 1] from b -- top 2"},
           {"select top 1 * from b where c = '*'", "select  *  from b where c = '*' WHERE ROWNUM <=  1 "},
           {"select 'stop x' AS s, top 1 * from b", "select 'stop x' AS s,  *  from b WHERE ROWNUM <=  1 "}})
    EXPECT_EQ(startup::AdaptaSQL(in, ora), out) << in;
}
