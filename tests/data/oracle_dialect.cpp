// The Oracle rewriting is checked as text: there is no Oracle server here.
#include "data/oracle_dialect.h"

#include <gtest/gtest.h>

#include "platform/vb.h"

namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(OracleDicc, RewritesStatements) {
  const Case cases[] = {
      // row limit: ROWNUM lands before ORDER BY; blanks as the rules leave them
      {"SELECT TOP 10 CODIGO FROM MA_CUENTAS WHERE X=1 ORDER BY CODIGO",
       "SELECT  CODIGO FROM MA_CUENTAS WHERE X=1    AND ROWNUM <= 10  ORDER BY CODIGO"},
      {"select top 1 * from TA_COMPROBANTES", "select  * from TA_COMPROBANTES  WHERE ROWNUM <= 1  "},
      {"SELECT TOP(5) CODIGO FROM MA_CUENTAS", "SELECT TOP(5) CODIGO FROM MA_CUENTAS"},
      {"SELECT TOP 5 UNEGOCIO, COUNT(*) FROM MV_ASIENTOS WHERE TC = 'FC' GROUP BY UNEGOCIO ORDER BY 2",
       "SELECT  UNEGOCIO, COUNT(*) FROM MV_ASIENTOS WHERE TC = 'FC'    AND ROWNUM <= 5  GROUP BY "
       "UNEGOCIO ORDER BY 2 "},
      // a word ending in "top" is taken for TOP
      {"SELECT stop 1 x FROM T", "SELECT s x FROM T  WHERE ROWNUM <= 1  "},
      // functions, brackets, conversions
      {"SELECT CODIGO FROM MA_CUENTAS WHERE X=1 AND LEN (CODIGO) <= 4",
       "SELECT CODIGO FROM MA_CUENTAS WHERE X=1 AND LENGTH(CODIGO) <= 4"},
      {"SELECT CODIGO FROM T WHERE len    (CODIGO) = 2", "SELECT CODIGO FROM T WHERE LENGTH(CODIGO) = 2"},
      {"SELECT [FECHA DESDE] AS FECHADESDE FROM MV_EJERCICIOS",
       "SELECT \"FECHA DESDE\" AS FECHADESDE FROM MV_EJERCICIOS"},
      {"SELECT X FROM T WHERE A LIKE '[a]%'", "SELECT X FROM T WHERE A LIKE '[a]%'"},
      {"SELECT CONVERT(NVARCHAR,FECHA,103) AS F FROM T WHERE X = ''",
       "SELECT TO_CHAR(FECHA,'DD/MM/YYYY') AS F FROM T WHERE X  IS NULL "},
      {"SELECT CONVERT(INT,A), CONVERT(VARCHAR(10),B) FROM T",
       "SELECT TO_NUMBER(A), CONVERT(VARCHAR(10),B) FROM T"},
      {"SELECT TO_CHAR(X, 1103) FROM T", "SELECT TO_CHAR(X, 1'DD/MM/YYYY') FROM T"},
      {"SELECT ROUND(X, 103) FROM T", "SELECT ROUND(X, 103) FROM T"},
      {"SELECT SUBSTRING(IDCOMPROBANTE,1,4) FROM T WHERE A='' AND B = ''",
       "SELECT SUBSTR(IDCOMPROBANTE,1,4) FROM T WHERE A IS NULL  AND B  IS NULL "},
      {"SELECT ISNULL(SUM(SALDO),0) AS SALDO FROM AC_SALDOSCTA WHERE TC='FC'",
       "SELECT NVL(SUM(SALDO),0) AS SALDO FROM AC_SALDOSCTA WHERE TC='FC'"},
      {"SELECT CHARINDEX('-', CODIGO) FROM T", "SELECT InStr('-', CODIGO) FROM T"},
      // comparisons with '' only from the first WHERE; >= keeps its sign
      {"SELECT A = '' FROM T WHERE B >= ''", "SELECT A = '' FROM T WHERE B > IS NULL "},
      // dates: day first, four-digit years, real dates only; one wrap per literal
      {"SELECT * FROM MV_ASIENTOS WHERE FECHA >= '1/2/2024' OR FECHA2 = '1/2/2024'",
       "SELECT * FROM MV_ASIENTOS WHERE FECHA >= TO_DATE('01/02/2024','DD/MM/YYYY') OR FECHA2 = "
       "TO_DATE('01/02/2024','DD/MM/YYYY')"},
      {"SELECT * FROM T WHERE A='01/02/2024' OR B='01/02/2024' OR C='01/02/2024'",
       "SELECT * FROM T WHERE A=TO_DATE('01/02/2024','DD/MM/YYYY') OR "
       "B=TO_DATE('01/02/2024','DD/MM/YYYY') OR C=TO_DATE('01/02/2024','DD/MM/YYYY')"},
      {"SELECT * FROM T WHERE A='31-12-2023'", "SELECT * FROM T WHERE A=TO_DATE('31/12/2023','DD/MM/YYYY')"},
      {"SELECT * FROM T WHERE A='31/02/2024'", "SELECT * FROM T WHERE A='31/02/2024'"},
      {"SELECT * FROM T WHERE A='01/02/24' AND B='01/02/2024 10:00'",
       "SELECT * FROM T WHERE A='01/02/24' AND B='01/02/2024 10:00'"},
      // literals and comments keep their text
      {"SELECT 'ISNULL(x)' FROM T", "SELECT 'ISNULL(x)' FROM T"},
      // one word: only LEN changes
      {"len", "LENGTH"},
      {"LEN", "LENGTH"},
      {"CODIGO", "CODIGO"},
      {"", ""},
      // with(nolock) stays
      {"SELECT A FROM T with(nolock) WHERE B=1", "SELECT A FROM T with(nolock) WHERE B=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(data::oracleDicc(c.in), c.out) << c.in;
}

// Words, brackets and dates inside a literal, a name or a comment are no
// clause and no function: the statement around them is rewritten as usual.
TEST(OracleDicc, RulesSkipLiteralsNamesAndComments) {
  const Case cases[] = {
      {"SELECT TOP 3 A FROM T WHERE B = 'x ORDER BY y' ORDER BY A",
       "SELECT  A FROM T WHERE B = 'x ORDER BY y'    AND ROWNUM <= 3  ORDER BY A"},
      {"SELECT TOP 3 A FROM T WHERE B = 'x GROUP BY y'", "SELECT  A FROM T WHERE B = 'x GROUP BY y'  AND ROWNUM <= 3  "},
      {"SELECT TOP 3 A FROM T -- WHERE x\n", "SELECT  A FROM T -- WHERE x\n  WHERE ROWNUM <= 3  "},
      {"SELECT TOP 3 [A WHERE B] FROM T", "SELECT  \"A WHERE B\" FROM T  WHERE ROWNUM <= 3  "},
      {"SELECT 'top 5' FROM T", "SELECT 'top 5' FROM T"},
      {"SELECT A FROM T WHERE B = 'LEN (x) [y] CONVERT(INT, SUBSTRING(' /* ISNULL( Charindex */",
       "SELECT A FROM T WHERE B = 'LEN (x) [y] CONVERT(INT, SUBSTRING(' /* ISNULL( Charindex */"},
      {"SELECT A FROM T WHERE B = 'a = '''", "SELECT A FROM T WHERE B = 'a = '''"},
      {"SELECT A FROM T WHERE B = 'it''s' AND F = '01/02/2024'",
       "SELECT A FROM T WHERE B = 'it''s' AND F = TO_DATE('01/02/2024','DD/MM/YYYY')"},
      {"SELECT A FROM T WHERE B = 'x ''01/02/2024'' y' AND F = '01/02/2024'",
       "SELECT A FROM T WHERE B = 'x ''01/02/2024'' y' AND F = TO_DATE('01/02/2024','DD/MM/YYYY')"},
      {"SELECT TO_CHAR(F, '103') FROM T -- it's", "SELECT TO_CHAR(F, '103') FROM T -- it's"},
      // Oracle ends a comment at its first "*/": one that holds another goes
      {"SELECT A /* /* */ ISNULL( */ FROM T", "SELECT A   FROM T"},
      {"SELECT q'[it's [x] 01/02/2024]' FROM T WHERE F = '01/02/2024'",
       "SELECT q'[it's [x] 01/02/2024]' FROM T WHERE F = TO_DATE('01/02/2024','DD/MM/YYYY')"},
  };
  for (const Case& c : cases) EXPECT_EQ(data::oracleDicc(c.in), c.out) << c.in;
}

TEST(OracleDicc, RaisesInvalidArgument) {
  for (const char* in : {"select top 10", "SELECT * FROM T WHERE A = 'x", "SELECT top    5"}) {
    try {
      data::oracleDicc(in);
      ADD_FAILURE() << "no error for " << in;
    } catch (const vb::Error& e) {
      EXPECT_EQ(e.number, vb::err::InvalidProcCall) << in;
      EXPECT_FALSE(e.source.empty());
    }
  }
}

}  // namespace
