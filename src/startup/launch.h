#pragma once
// Starting sibling programs of the suite with the current connection and
// user, and opening documents or addresses with their associated program.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vb.h"

namespace startup {

// " ; @server=<srv>; @dbname=<db>; @usuario=<user>; @Password=<pwd>;
// @ParametroAdicional=<extra>; zelt@ ; @UsuarioLogeado = <user>; @Caja=<caja>;"
std::string parametrosHermano(const std::string& extra);

// Starts `programa` from the application folder; the parameter text is
// appended to the program's own arguments and handed over as ONE argument.
// An extra parameter holding a blank becomes the text after its first blank
// (written back). The started program's id goes to `tarea` (0: not started,
// then "Opcion no Implementada!").
void MenuExes(const std::string& programa, std::string& parametroAdicional, int32_t& tarea);

// True for a code made only of the characters article codes use: letters,
// digits, blank, "-", "." and "/" (UTF-8; nothing else, not empty). Such a
// code can neither end the parameter it is the value of nor start another.
bool esCodigoArticulo(std::string_view codigo);
// Shows the article `codigo` in v_ma_articulos of the application folder (its
// @idarticulo parameter). Any other code, or no such program there, does
// nothing: false, no message.
bool AbrirArticulo(const std::string& codigo);

// Opens a document or address; the minimised flag has no meaning here.
void AbrirDocumento(const std::string& documento, const vb::Variant& minimizado = false);

}  // namespace startup
