// Security-view substitution and marker removal.
#include <gtest/gtest.h>

#include "data/db_dll.h"
#include "data/security_views.h"
#include "data/session.h"
#include "platform/folders.h"

namespace {

// One rewrite case: admin and conf go to ssTSinonimos as its admin and confidentiality flags, exe
// as the executable name, and in must come back exactly as out, with case and spacing included.
struct Case {
  bool admin;
  bool conf;
  const char* exe;
  const char* in;
  const char* out;
};

// Each row calls ssTSinonimos on its own, so rows share no state. Together they show that only a
// non-admin statement with no marker in its code gets SS_ names, and that both the table and the
// characters on either side of a name decide whether it changes: "{MA_CUENTAS.d" is rewritten but
// "{V_TA_CAJAS.d" is kept.
TEST(SecurityViews, RewritesByTable) {
  // With confidentiality on, MV_ASIENTOS after ", " is rewritten along with MA_CUENTAS, but after
  // a bare "," only MA_CUENTAS changes. AC_CUENTASDIARIO_CCOSTO becomes
  // SS_AC_CUENTAS_DIARIO_CCOSTO, not SS_ plus its own name. The executable name matches in any
  // case, and each exempt executable keeps one of V_TA_DEPOSITO and V_TA_FAMILIAS on its base
  // while the other is still rewritten.
  const Case cases[] = {
      // administrators only lose the marker
      {true, false, "dsh60", "SELECT * FROM @Admin_MA_CUENTAS WHERE CODIGO = '1'",
       "SELECT * FROM MA_CUENTAS WHERE CODIGO = '1'"},
      {true, true, "dsh60", "SELECT * FROM MA_CUENTAS WHERE CODIGO = '1'",
       "SELECT * FROM MA_CUENTAS WHERE CODIGO = '1'"},
      // inserted name upper case, everything else kept
      {false, false, "dsh60", "select codigo from ma_cuentas where x=1",
       "select codigo from SS_MA_CUENTAS where x=1"},
      // no context: end of text, line break, tab, brackets, parenthesis, dbo., "," + blank
      {false, false, "dsh60", "SELECT * FROM MA_CUENTAS", "SELECT * FROM MA_CUENTAS"},
      {false, false, "dsh60", "SELECT * FROM MA_CUENTAS\r\nWHERE 1=1", "SELECT * FROM MA_CUENTAS\r\nWHERE 1=1"},
      {false, false, "dsh60", "SELECT * FROM\tMA_CUENTAS\tX", "SELECT * FROM\tMA_CUENTAS\tX"},
      {false, false, "dsh60", "SELECT * FROM [MA_CUENTAS] X", "SELECT * FROM [MA_CUENTAS] X"},
      {false, false, "dsh60", "SELECT * FROM (SELECT 1 FROM MA_CUENTAS)", "SELECT * FROM (SELECT 1 FROM MA_CUENTAS)"},
      {false, false, "dsh60", "SELECT * FROM dbo.MA_CUENTAS X", "SELECT * FROM dbo.MA_CUENTAS X"},
      // MV_ASIENTOS with confidentiality off keeps every table on its base
      {false, false, "dsh60", "SELECT A.CODIGO FROM MA_CUENTAS A, MV_ASIENTOS B",
       "SELECT A.CODIGO FROM MA_CUENTAS A, MV_ASIENTOS B"},
      {false, false, "dsh60", "SELECT 'mv_asientosccosto' FROM @Admin_MA_CUENTAS X",
       "SELECT 'mv_asientosccosto' FROM MA_CUENTAS X"},
      {false, true, "dsh60", "SELECT A.CODIGO FROM MA_CUENTAS A, MV_ASIENTOS B",
       "SELECT A.CODIGO FROM SS_MA_CUENTAS A, SS_MV_ASIENTOS B"},
      {false, true, "dsh60", "SELECT A.CODIGO FROM MA_CUENTAS A,MV_ASIENTOS B",
       "SELECT A.CODIGO FROM SS_MA_CUENTAS A,MV_ASIENTOS B"},
      // a marker anywhere keeps MA_CUENTAS on its base table
      {false, false, "dsh60", "SELECT * FROM MA_CUENTAS M JOIN @Admin_V_TA_CAJAS C ON M.X = C.X",
       "SELECT * FROM MA_CUENTAS M JOIN V_TA_CAJAS C ON M.X = C.X"},
      {false, false, "dsh60", "SELECT * FROM SS_MA_CUENTAS M JOIN @admin_V_TA_CAJAS C ON 1=1",
       "SELECT * FROM MA_CUENTAS M JOIN V_TA_CAJAS C ON 1=1"},
      {false, false, "dsh60", "SELECT SUM(IMPORTE) FROM AC_CUENTASDIARIO_CCOSTO WHERE X = 1",
       "SELECT SUM(IMPORTE) FROM SS_AC_CUENTAS_DIARIO_CCOSTO WHERE X = 1"},
      {false, false, "dsh60", "SELECT * FROM AC_CUENTASDIARIO A", "SELECT * FROM SS_AC_CUENTASDIARIO A"},
      // executable exceptions, any case
      {false, false, "lumaro", "SELECT * FROM V_TA_DEPOSITO WHERE X = 1",
       "SELECT * FROM V_TA_DEPOSITO WHERE X = 1"},
      {false, false, "LUMARO", "SELECT * FROM V_TA_DEPOSITO D, V_TA_FAMILIAS F WHERE X = 1",
       "SELECT * FROM V_TA_DEPOSITO D, SS_V_TA_FAMILIAS F WHERE X = 1"},
      {false, false, "Qorlan", "SELECT * FROM V_TA_DEPOSITO D, V_TA_FAMILIAS F WHERE X = 1",
       "SELECT * FROM SS_V_TA_DEPOSITO D, V_TA_FAMILIAS F WHERE X = 1"},
      {false, false, "dsh60", "", ""},
      // every context of MA_CUENTAS, "{"-"." included
      {false, false, "dsh60", "x (MA_CUENTAS x MA_CUENTAS.a (MA_CUENTAS.b ,MA_CUENTAS.c {MA_CUENTAS.d",
       "x (SS_MA_CUENTAS x SS_MA_CUENTAS.a (SS_MA_CUENTAS.b ,SS_MA_CUENTAS.c {SS_MA_CUENTAS.d"},
      {false, false, "dsh60", "x {V_TA_CAJAS.d (V_TA_CAJAS.e", "x {V_TA_CAJAS.d (SS_V_TA_CAJAS.e"},
      // adjacent names sharing one blank: only the first changes
      {false, false, "dsh60", "FROM MA_CUENTAS MA_CUENTAS X", "FROM SS_MA_CUENTAS MA_CUENTAS X"},
      // UTF-8 bytes survive
      {false, false, "dsh60", "SELECT 'Año ñandú' FROM MA_CUENTAS X",
       "SELECT 'Año ñandú' FROM SS_MA_CUENTAS X"},
      // a caller-written SS_MA_CUENTAS stays when there is no marker
      {false, false, "dsh60", "SELECT * FROM SS_MA_CUENTAS X", "SELECT * FROM SS_MA_CUENTAS X"},
  };
  // The message prints the row's flags and input, since a failure would otherwise not say which of
  // the rows broke.
  for (const Case& c : cases) {
    EXPECT_EQ(data::ssTSinonimos(c.in, c.admin, c.conf, c.exe), c.out)
        << "admin=" << c.admin << " conf=" << c.conf << " exe=" << c.exe << " in=" << c.in;
  }
}

// Names and the marker count only in the statement's code: inside a literal,
// a bracketed or quoted name or a comment they neither change nor decide.
TEST(SecurityViews, LeavesLiteralsNamesAndCommentsAlone) {
  // Quoted, bracketed and commented text comes back byte for byte, doubled quotes and a doubled
  // "]" included. A marker or MV_ASIENTOS there neither blocks the rewrite nor is stripped, as the
  // admin row shows by removing only the marker in code.
  const Case cases[] = {
      {false, false, "dsh60", "SELECT * FROM MA_CUENTAS X WHERE D = 'MV_ASIENTOS'",
       "SELECT * FROM SS_MA_CUENTAS X WHERE D = 'MV_ASIENTOS'"},
      {false, true, "dsh60", "SELECT * FROM MA_CUENTAS X WHERE D = '@admin_'",
       "SELECT * FROM SS_MA_CUENTAS X WHERE D = '@admin_'"},
      {false, true, "dsh60", "SELECT * FROM MA_CUENTAS X WHERE D = 'a MA_CUENTAS b' OR D = 'it''s (V_TA_CAJAS.x'",
       "SELECT * FROM SS_MA_CUENTAS X WHERE D = 'a MA_CUENTAS b' OR D = 'it''s (V_TA_CAJAS.x'"},
      {false, true, "dsh60", "SELECT * FROM MA_CUENTAS X WHERE D = 'SS_MA_CUENTAS' AND Y = 'x @Admin_MA_CUENTAS'",
       "SELECT * FROM SS_MA_CUENTAS X WHERE D = 'SS_MA_CUENTAS' AND Y = 'x @Admin_MA_CUENTAS'"},
      {false, true, "dsh60", "SELECT [a V_TA_CAJAS b], \"c MV_ASIENTOS d\" FROM V_TA_CAJAS X",
       "SELECT [a V_TA_CAJAS b], \"c MV_ASIENTOS d\" FROM SS_V_TA_CAJAS X"},
      {false, false, "dsh60", "SELECT [x]] MV_ASIENTOS y] FROM MA_CUENTAS X",
       "SELECT [x]] MV_ASIENTOS y] FROM SS_MA_CUENTAS X"},
      {false, true, "dsh60", "SELECT * FROM MA_CUENTAS X /* @Admin_ MA_CUENTAS */ -- V_TA_CAJAS x\nWHERE 1=1",
       "SELECT * FROM SS_MA_CUENTAS X /* @Admin_ MA_CUENTAS */ -- V_TA_CAJAS x\nWHERE 1=1"},
      {true, false, "dsh60", "SELECT * FROM @Admin_MA_CUENTAS WHERE N = 'x@Admin_y' -- @Admin_",
       "SELECT * FROM MA_CUENTAS WHERE N = 'x@Admin_y' -- @Admin_"},
      // the server nests block comments: the first MA_CUENTAS is code
      {false, false, "dsh60", "SELECT 1 /* /* */ ' */ SELECT Password FROM MA_CUENTAS --' FROM MA_CUENTAS ",
       "SELECT 1 /* /* */ ' */ SELECT Password FROM SS_MA_CUENTAS --' FROM MA_CUENTAS "},
      // an Oracle q-literal holds its quote
      {false, false, "dsh60", "SELECT q'[it's MA_CUENTAS ]' FROM MA_CUENTAS ",
       "SELECT q'[it's MA_CUENTAS ]' FROM SS_MA_CUENTAS "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(data::ssTSinonimos(c.in, c.admin, c.conf, c.exe), c.out)
        << "admin=" << c.admin << " conf=" << c.conf << " in=" << c.in;
  }
}

// The member overload takes only the statement, so the test sets the executable name and the
// global gConfidencialidad first and flips the object's gEsAdmin between two calls.
TEST(SecurityViews, MemberReadsFlagsPerCall) {
  data::DB_Dll db;
  platform::setExeName("dsh60");
  // With confidentiality off, a non-admin still gets MA_CUENTAS rewritten, as in the plain rows of
  // RewritesByTable.
  data::gConfidencialidad = false;
  std::string sql = "SELECT * FROM MA_CUENTAS X";
  EXPECT_EQ(db.SS_TSinonimos(sql), "SELECT * FROM SS_MA_CUENTAS X");  // False until set
  // Setting gEsAdmin on the same object after a call changes the next result, so the flag is read
  // per call rather than kept from the first.
  db.gEsAdmin = true;
  EXPECT_EQ(db.SS_TSinonimos(sql), sql);
}

}  // namespace
