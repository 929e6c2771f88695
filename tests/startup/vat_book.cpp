// VAT-book registration on a fixture of entry rows.
#include "services_support.h"
#include "startup/vat_book.h"

namespace {

const char* kFiguras =
    "LIVA_ImpNetoGrav, LIVA_ImpNetoNGrav, Liva_Exento, Liva_ImpIva, Liva_ImpIvaRec, LIVA_Ret_Perc, "
    "LIVA_Ret_IBtos, LIVA_Ret_Ganancias, Liva_Total, Liva_ImpIva2, Liva_ImpIva3, LIVA_ImpIVA4";

// One book row of entry `asiento`: the twelve figures, the book and the summary flag.
std::string fila(int asiento, const std::string& figuras, const std::string& tipo, int resumen = 0) {
  return "INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO], MES_OPERATIVO, "
         "Tipo_Reg, ESRESUMEN, LIVA_TIPO, " + std::string(kFiguras) + ") VALUES ('FC', '0001', "
         "'00000001', 'A', " + std::to_string(asiento) + ", 3, 'R', " + std::to_string(resumen) +
         ", " + tipo + ", " + figuras + ");\n";
}

class VatBook : public svc::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    std::string s =
        "CREATE TABLE MV_ASIENTOS (TC TEXT COLLATE TSQL_CI, SUCURSAL TEXT COLLATE TSQL_CI, "
        "NUMERO TEXT COLLATE TSQL_CI, LETRA TEXT COLLATE TSQL_CI, [NUMERO ASIENTO] INTEGER, "
        "MES_OPERATIVO INTEGER, Tipo_Reg TEXT COLLATE TSQL_CI, ESRESUMEN INTEGER, "
        "LIVA_TIPO TEXT COLLATE TSQL_CI, "
        "LIVA_ImpNetoGrav REAL, LIVA_ImpNetoNGrav REAL, Liva_Exento REAL, Liva_ImpIva REAL, "
        "Liva_ImpIvaRec REAL, LIVA_Ret_Perc REAL, LIVA_Ret_IBtos REAL, LIVA_Ret_Ganancias REAL, "
        "Liva_Total REAL, Liva_ImpIva2 REAL, Liva_ImpIva3 REAL, LIVA_ImpIVA4 REAL);\n";
    // 1: sales row with VAT -121 and a net made of three parts (100 + 20 + 1.5).
    s += fila(1, "100, 20, 1.5, -121, 0, 0, 0, 0, 242.5, 0, 0, 0", "'Ventas'");
    // 2: a purchases row, then a sales row, both holding 50.
    s += fila(2, "50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", "'Compras'");
    s += fila(2, "50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", "'Ventas'");
    // 3: the book word spelled otherwise on the first match; no later row is tried.
    s += fila(3, "7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", "'VENTAS '");
    s += fila(3, "7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", "'Compras'");
    // 4: summary rows only.
    s += fila(4, "9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", "'Ventas'", 1);
    // 5: Null figures.
    s += fila(5, "NULL, 30, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL", "'Compras'");
    // 6: a binary-float artefact.
    s += fila(6, "3.3000000000000003, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0", "'Compras'");
    // 7: withholding sum 1 + 2 + 4.
    s += fila(7, "0, 0, 0, 0, 0, 1, 4, 2, 0, 0, 0, 0", "'Ventas'");
    svc::openFixture("vat", s);
  }
  std::string letra(int asiento, const char* importe) {
    return startup::ValidaTCRegistraciones(" FC ", "0001", "00000001", "a ", "R", vb::Variant(asiento),
                                           vb::Variant("3"), "x", *vb::Currency::parsePlain(importe));
  }
};

}  // namespace

TEST_F(VatBook, AmountToLetter) {
  struct Caso { int asiento; const char* importe; const char* esperado; };
  const std::vector<Caso> casos = {
      {1, "121", "V"},       // the column is taken absolute
      {1, "-121", ""},       // the amount is not
      {1, "121.5", "V"},     // net sum only
      {1, "999", ""},
      {2, "50", "C"},        // the first matching row decides
      {3, "7", ""},          // another word on the first match stops there
      {4, "9", ""},          // summary rows are not read
      {5, "30", "C"},        // other figures still match past Nulls
      {5, "0", ""},          // a Null figure is no zero
      {6, "3.3", "C"},
      {7, "7", "V"},         // withholding sum
      {8, "1", ""},          // no rows
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.asiento) + " " + c.importe);
    EXPECT_EQ(letra(c.asiento, c.importe), c.esperado);
  }
}

TEST_F(VatBook, QueryTextAndIntegerOnlyKeys) {
  EXPECT_EQ(*startup::sqlValidaTC(" FC ", " 0'1", "2 ", " A ", "R ", vb::Variant(" 12 "), vb::Variant(int64_t(3))),
            "SELECT * FROM MV_ASIENTOS with(nolock) WHERE TC = 'FC' AND SUCURSAL = ' 0''1' AND NUMERO = '2 ' "
            "AND LETRA = 'A' AND [NUMERO ASIENTO] = 12  AND MES_OPERATIVO = 3 AND Tipo_Reg = 'R ' "
            "AND (ESRESUMEN = 0) AND (LIVA_TIPO = 'Compras' or LIVA_TIPO = 'Ventas')");
  for (const vb::Variant& malo : {vb::Variant(vb::Null{}), vb::Variant("1 OR 1=1"), vb::Variant("1.5"),
                                  vb::Variant(""), vb::Variant(2.5)}) {
    EXPECT_FALSE(startup::sqlValidaTC("FC", "1", "1", "A", "R", malo, vb::Variant(3)).has_value());
    EXPECT_FALSE(startup::sqlValidaTC("FC", "1", "1", "A", "R", vb::Variant(1), malo).has_value());
  }
  // A bad key gives "" without sending anything.
  data::gBase().gCnn().resetStatementCount();
  EXPECT_EQ(startup::ValidaTCRegistraciones("FC", "0001", "00000001", "A", "R", vb::Variant("1;"),
                                            vb::Variant(3), "", vb::Currency::fromInt(121)), "");
  EXPECT_EQ(data::gBase().gCnn().statementCount(), 0);
  // A quote in a key ends no literal.
  EXPECT_EQ(startup::ValidaTCRegistraciones("FC", "0001' OR '1'='1", "00000001", "A", "R", vb::Variant(1),
                                            vb::Variant(3), "", vb::Currency::fromInt(121)), "");
}
