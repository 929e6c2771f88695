// Schema checks through the connection's catalog, and column addition.
#include "data/db_dll.h"
#include "data/sql_values.h"
#include "platform/trap.h"

namespace data {

namespace {
using platform::StepTable;

// Case-insensitive lookup; a missing column raises ItemNotFound, which the step table's handler
// passes on to TratamientoErrores like any other step failure.
size_t columnIndex(const ResultSet& rs, const char* name) {
  for (size_t i = 0; i < rs.columns.size(); ++i)
    if (vb::EqualsCI(rs.columns[i].name, name)) return i;
  vb::raise(vb::err::ItemNotFound, "Item cannot be found in the collection corresponding to the "
                                   "requested name or ordinal.", "DB_Dll");
}

// Both sides are trimmed and compared without case, so " Clientes" matches "CLIENTES".
bool sameName(const vb::Variant& v, const std::string& name) {
  return vb::EqualsCI(vb::Trim(valorATexto(v)), vb::Trim(name));
}

// Each step failure goes to gBase()'s TratamientoErrores under the given routine name, and its
// answer picks the step table's next move.
platform::Trap::Handler reportTo(const char* rutina) {
  return [rutina](const vb::Error& e) {
    return platform::actionFromAnswer(gBase().TratamientoErrores(e, 0, rutina));
  };
}
}  // namespace

bool DB_Dll::ExisteTablaDB(const std::string& Tabla) {
  bool found = false;
  ResultSet rs;
  size_t row = 0;
  // The enumerators must stay in the same order as the lambdas below, since the ints the steps
  // return are used as step positions; an empty catalog or running off the last row ends with
  // found still false.
  enum { Open, HasRows, Loop, Compare, Found, MoveNext, End };
  StepTable::run(
      {
          [&] { rs = gCnn().OpenSchema(ado::adSchemaTables); return StepTable::next; },
          [&] { return rs.rows.empty() ? int(End) : StepTable::next; },
          [&] { return row < rs.rows.size() ? StepTable::next : int(End); },
          // A comparison that fails under Ignore counts as a match.
          [&] { return sameName(rs.rows.at(row).at(columnIndex(rs, "TABLE_NAME")), Tabla) ? StepTable::next : int(MoveNext); },
          [&] { found = true; return int(End); },
          [&] { ++row; return int(Loop); },
          [&] { return StepTable::end; },
      },
      reportTo("VerificaCampos"));
  return found;
}

bool DB_Dll::ExisteCampoDB(const std::string& Tabla, const std::string& Campo) {
  bool found = false;
  ResultSet rs;
  size_t row = 0;
  enum { Oracle, Open, HasRows, Loop, Compare, Found, MoveNext, End };
  StepTable::run(
      {
          [&] {
            // Any provider containing "ORACLE" reports the field as present without reading the
            // catalog.
            if (vb::InStrCI(gBase().gProveedor, "ORACLE") == 0) return StepTable::next;
            found = true;
            return StepTable::end;
          },
          [&] { rs = gCnn().OpenSchema(ado::adSchemaColumns, vb::RTrim(Tabla)); return StepTable::next; },
          [&] { return rs.rows.empty() ? int(End) : StepTable::next; },
          [&] { return row < rs.rows.size() ? StepTable::next : int(End); },
          [&] {
            const auto& r = rs.rows.at(row);
            // Catalog calls may read "_" and "%" as wildcards: keep the table's own rows.
            bool ours = true;
            for (size_t i = 0; i < rs.columns.size(); ++i)
              if (vb::EqualsCI(rs.columns[i].name, "TABLE_NAME")) ours = sameName(r.at(i), Tabla);
            return ours && sameName(r.at(columnIndex(rs, "COLUMN_NAME")), Campo) ? StepTable::next
                                                                                 : int(MoveNext);
          },
          [&] { found = true; return int(End); },
          [&] { ++row; return int(Loop); },
          [&] { return StepTable::end; },
      },
      reportTo("VerificaCampos"));
  return found;
}

// Builds, for Tabla "Clientes", Campo "Saldo", Tipo "int", no nulls and a default, "ALTER TABLE
// dbo.Clientes ADD Saldo int Not Null  CONSTRAINT DF_Clientes_Saldo DEFAULT (...)"; the names are
// trimmed only inside the constraint name, and EjecutaConsultaSQL's result is ignored.
void DB_Dll::AddField(const std::string& Tabla, const std::string& Campo, const std::string& Tipo,
                      bool PermiteNulos, const std::optional<vb::Variant>& ValorDefault) {
  std::string nulls, defaults, sql;
  StepTable::run(
      {
          [&] { nulls = PermiteNulos ? " Null " : " Not Null "; return StepTable::next; },
          [&] {
            if (ValorDefault)
              defaults = " CONSTRAINT DF_" + vb::Trim(Tabla) + "_" + vb::Trim(Campo) + " DEFAULT (" +
                         valorATexto(*ValorDefault) + ")";
            return StepTable::next;
          },
          [&] {
            sql = "ALTER TABLE dbo." + Tabla + " ADD " + Campo + " " + Tipo + nulls + defaults;
            return StepTable::next;
          },
          [&] {
            long affected = 0;
            EjecutaConsultaSQL(sql, affected);
            return StepTable::next;
          },
      },
      reportTo("errAddField"));
}

// Always returns true; a missing table skips everything, and the field is added only when it is
// absent and Agregar is set.
bool DB_Dll::VerCampoDB(const std::string& Tabla, const std::string& Campo, bool Agregar,
                        const std::string& Tipo, bool PermiteNulos,
                        const std::optional<vb::Variant>& ValorDefault) {
  if (!ExisteTablaDB(Tabla)) return true;
  if (!ExisteCampoDB(Tabla, Campo) && Agregar) AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
  return true;
}

}  // namespace data
