// Rows the lookup pickers need beyond the chart: an article without stock
// figures, a small families tree, and a table of codes that nest by prefix
// (with letter case mixed, as the collation ignores it).
#include "demodb.h"
#include "gen.h"

namespace demodb {

void writeLookupRows(Writer& w, bool withDemoFamilies) {
  const std::vector<std::string> art{"IDARTICULO", "DESCRIPCION", "SUSPENDIDO", "Stock", "PUNTOPEDIDO"};
  w.row("V_MA_ARTICULOS", art, {std::string("ART9001"), std::string("Artículo sin stock informado"),
                                std::string("0"), Val(), std::string("0")});
  // The demo already has families 01 and 0101.
  if (!withDemoFamilies) {
    w.row("V_TA_FAMILIAS", {"IdFamilia", "Descripcion"}, {std::string("01"), std::string("Herramientas")});
    w.row("V_TA_FAMILIAS", {"IdFamilia", "Descripcion"}, {std::string("0101"), std::string("Herramientas manuales")});
  }
  w.row("V_TA_FAMILIAS", {"IdFamilia", "Descripcion"}, {std::string("0102"), std::string("Herramientas eléctricas")});
  w.row("V_TA_FAMILIAS", {"IdFamilia", "Descripcion"}, {std::string("02"), std::string("Vendajes y botiquín")});
  for (auto [c, d] : std::vector<std::pair<const char*, const char*>>{{"1", "Uno"},
                                                                     {"11", "Once"},
                                                                     {"111", "Ciento once"},
                                                                     {"12", "Doce"},
                                                                     {"2", "Dos"},
                                                                     {"AB1", "Letras"},
                                                                     {"ab12", "Letras minúsculas"}})
    w.row("MA_CODIGOS", {"CODIGO", "DESCRIPCION"}, {std::string(c), std::string(d)});
}

void addLookupRows(data::Connection& cn) {
  CnSink sink(cn);
  Writer w(sink);
  sink.begin();
  writeLookupRows(w, false);
  const std::vector<std::string> art{"IDARTICULO", "DESCRIPCION", "SUSPENDIDO", "Stock", "PUNTOPEDIDO"};
  // Stock marks: PP 0 / S 5, PP 10 / S 12, PP 10 / S 3, PP 10 / S 10, PP 0 / S 0.
  const char* marks[][3] = {{"A1", "5", "0"}, {"A2", "12", "10"}, {"A3", "3", "10"}, {"A4", "10", "10"}, {"A5", "0", "0"}};
  for (auto& m : marks)
    w.row("V_MA_ARTICULOS", art, {std::string(m[0]), std::string("Articulo ") + m[0], std::string("0"),
                                  std::string(m[1]), std::string(m[2])});
  w.row("V_MA_ARTICULOS", art, {std::string("A6"), std::string("Suspendido"), std::string("1"), std::string("1"),
                                std::string("0")});
  w.row("TA_CCOSTO", {"CODIGO", "DESCRIPCION"}, {std::string("11"), std::string("Centro once")});
  sink.commit();
}

}  // namespace demodb
