#pragma once
// Runs a statement list as one transaction on the shared connection: one
// batch that opens the transaction and holds every statement, then COMMIT or
// ROLLBACK. A failure is rolled back, written to AUX_ERR and, when asked,
// shown; when another connection's lock outlasted the wait, the user is
// asked instead whether to wait again: Retry runs the script again, Cancel
// leaves it rolled back and says that no AUX_ERR row was written (it would
// wait for that same lock). The transaction is never left open.

#include <cstdint>
#include <string>
#include <vector>

#include "data/connection.h"

namespace startup {

// pHuboError: the connection reported at least one error (a failed COMMIT
// included). pCodError: native number of the first error, written when the
// routine ends normally; untouched when every entry is blank. Quiet switches:
// 2627 (duplicate key) / 547 (reference) put the first description in
// pMensaje and show nothing.
void GActualizarDatoScript(std::vector<std::string>& pSentencias, bool& pHuboError,
                           int32_t& pCodError, bool pSilenciar2627, bool pSilenciar547,
                           std::string& pScript, std::string& pMensaje, bool pMostrarMensaje);

// "BEGIN TRANSACTION " CR CR (CR stmt)... CR; "" when every entry is blank.
std::string armaScript(const std::vector<std::string>& sentencias);
// "<native> : <description>" CR LF for a lone entry, else for every entry but the last.
std::string textoErrores(const data::Errors& errores);

}  // namespace startup
