#pragma once
// The per-table lookup: which columns describe a table's rows, which is its
// key and which extra column comes back, then one lookup through the service
// (the masks file decides the columns when it is present).

#include <string>

namespace lookup {

class Lib_ClsCons3;

struct ColumnasConsulta {
  std::string descripcion, clave, extra;
  std::string tabla;   // the name looked up (only a few names change)
  bool matched = false;
};
// The column rules, first match, then the postal-code override; unmatched
// names keep the values passed in.
ColumnasConsulta reglaConsulta(const std::string& tabla, const std::string& descripcion,
                               const std::string& clave, const std::string& extra);

// The masks road: consultas.kvr in the data folder and a program that is not
// one of the three that keep their own column choice.
bool usaMascaras(const std::string& exeName);

// Returns whether a lookup ran. All arguments as the callers hold them.
bool ResolverConsulta(Lib_ClsCons3& consulta, std::string& Tabla, std::string& CampoDescripcion,
                      std::string& CampoClave, std::string& CampoExtra, bool ConsultaDirecta,
                      std::string& Filtro);

}  // namespace lookup
