#pragma once
// Fiscal data of a business unit: its own when it has a tax number, the
// company's configuration otherwise, field by field.

#include <string>

namespace startup {

// Untrapped: an error ends the call and reaches the caller. Outputs passed
// non-empty stay when nothing replaces them. Sets gParametros.CondicionIva,
// then gParametros.CondIvaEmpresa = CInt(CondicionIva) (error 13 for a blank
// or a word, leaving CondIvaEmpresa as it was).
void DatosEmpresa(const std::string& UNegocio, std::string& RazonSocial, std::string& Cuit,
                  std::string& InicioActividades, std::string& NroIngresosBrutos,
                  std::string& CondicionIva, std::string& PDV, std::string& Domicilio);

}  // namespace startup
