/*
 * Defines the start-up globals declared in the header, wraps the platform password codec, and
 * provides two reset routines. The Lazy objects are created on first call and destroyed by
 * releaseOutsideLibrary in a fixed order, with the data layer's own release in the middle.
 * resetStartupGlobals returns each start-up value, including the data layer's session fields, to
 * its start value.
 */
#include "startup/globals.h"

#include "data/db_dll.h"
#include "data/session.h"
#include "platform/password_codec.h"
#include "startup/access_log.h"

namespace startup {

std::string gParametroAdicional;
std::string gCaja;
std::string gSeccionINI;
vb::Variant gFlatToolbars;
bool gClaveMarcadorDelParse = false;

Lazy<zeltnet::clsUtilidades> gUtilidades;
Lazy<zeltnet::clsSistema> gSistema;
Lazy<zeltnet::clsIni> gIni;
Lazy<zeltnet::clsProgreso> gProgreso;
Lazy<zeltnet::clsCampos> gAyudaCampos;
Lazy<zeltnet::clsAplicacion> gAplicacion;

std::string Encriptar(const std::string& plain) { return platform::Encriptar(plain); }
std::optional<std::string> DesencriptarOpt(const std::string& stored) {
  return platform::tryDecode(stored);
}
// An unreadable stored form and a stored empty password both give "" here; callers that must tell
// them apart use DesencriptarOpt.
std::string Desencriptar(const std::string& stored) { return DesencriptarOpt(stored).value_or(""); }

void releaseOutsideLibrary() {
  gIni.reset();
  gUtilidades.reset();
  gProgreso.reset();
  gAyudaCampos.reset();
  // The data layer releases its shared objects together (gBase with them).
  data::releaseGlobals();
  gSistema.reset();
  gAplicacion.reset();
}

void resetStartupGlobals() {
  gParametroAdicional.clear();
  gCaja.clear();
  gSeccionINI.clear();
  gFlatToolbars = vb::Variant();
  gClaveMarcadorDelParse = false;
  data::gUsuarioLogeado.clear();
  data::gClaveUsuario.clear();
  data::gTimeOut = 90;
  gIdControlAcceso = 0;
}

}  // namespace startup
