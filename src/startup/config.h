#pragma once
// Configuration values of TA_CONFIGURACION: Cfg reads the main database,
// CfgKV and GrabaCfgKV the statistics database. Nothing is cached: one
// query per call.

#include <map>
#include <string>
#include <vector>

#include "platform/vb.h"

namespace startup {

// Table Cfg reads; set by the business-parameter load, "TA_CONFIGURACION" when blank.
extern std::string gTablaConfiguracion;

// Value of `Clave` in group `Grupo` ("DATOS", any case, matches every group).
// No row -> " "; Null -> ""; closed gBase -> "" without a statement.
std::string Cfg(const std::string& Clave, std::string* ValorAux = nullptr,
                const std::string& Grupo = "DATOS");
// Several keys of any group in one statement, each read as Cfg reads it
// (no row " ", Null ""; the first row of a key wins), keyed by the spelling
// asked. A failing read shows Cfg's dialog once and leaves every key "".
std::map<std::string, std::string> CfgValores(const std::vector<std::string>& Claves);
// Same on the statistics database, any group.
std::string CfgKV(const std::string& Clave, std::string* ValorAux = nullptr);
// Inserts or updates the row of `Clave` in the statistics database; failing
// steps are skipped silently.
void GrabaCfgKV(const std::string& Clave, const vb::Variant& Valor, const std::string& ValorAux,
                bool PoliticaNegocio, const std::string& Grupo, bool RecortarValor);

// Statement texts, exposed for the callers that log or test them.
std::string cfgStatement(const std::string& tabla, const std::string& Clave, const std::string& Grupo,
                         bool groupFilter);


}  // namespace startup
