/*
 * Defines the session globals declared in session.h, with their start-up defaults.
 */
#include "data/session.h"

namespace data {

std::string gUsuarioLogeado;
std::string gClaveUsuario;
bool gConfidencialidad = false;
int gTimeOut = 90;

}  // namespace data
