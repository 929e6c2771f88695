#pragma once
// Audit rows (V_MV_CPTEACCIONES: an action on a voucher, or a refused login)
// and error rows (AUX_ERR: a failed statement script). Neither shows a
// message: a failing step is skipped and the row may be missing.

#include <cstdint>
#include <string>

namespace startup {

// Inserts one audit row. Every text value is quoted (the user name at a
// failed login is untrusted text). pIdComplemento comes back "0" when it was
// empty or not a whole number. pAccionB is never read: 'B' follows from the
// other flags being false (precedence ER, A, M, B).
void RegistraAccionCpte(const std::string& pTC, const std::string& pIdComprobante,
                        std::string& pIdComplemento, bool pAccionA, bool pAccionM, bool pAccionB,
                        const std::string& pSystemUser, const std::string& pCuenta, bool pAccionER);

// The audit statement RegistraAccionCpte runs (FECHAHORA text given).
std::string sentenciaAccionCpte(const std::string& pTC, const std::string& pIdComprobante,
                                std::string& pIdComplemento, bool pAccionA, bool pAccionM,
                                const std::string& pSystemUser, const std::string& pCuenta,
                                bool pAccionER, const std::string& fechaHora);

// Adds one AUX_ERR row through an updatable recordset. pProceso comes back
// as the executable's name when it was empty.
void GrabaErrorAuxErr(const std::string& pSQL, std::string& pProceso, int32_t pError,
                      const std::string& pDescripcion);

}  // namespace startup
