#pragma once
// Program-wide state the data layer reads: who is logged in and the
// settings that steer the security views. Written by start-up and login.

#include <string>

namespace data {

extern std::string gUsuarioLogeado;   // current application user
extern std::string gClaveUsuario;     // and its plain password
extern bool gConfidencialidad;        // SS_CONFIDENCIALIDAD is "SI"
extern int gTimeOut;                  // command timeout in seconds (90 unless configured)

}  // namespace data
