#pragma once
// Program-wide state written by the start-up routine, and the cipher of the
// stored passwords as the rest of start-up calls it. Current user, password
// and time-out live in data/session.h (the data layer reads them).

#include <memory>
#include <optional>
#include <string>

#include "platform/vb.h"
#include "platform/zeltnet.h"

namespace startup {

extern std::string gParametroAdicional;  // appended to the process name of audit rows
extern std::string gCaja;                // till code handed to sibling programs
extern std::string gSeccionINI;          // UCase(machine)|UCase(user), at most 50 characters
extern vb::Variant gFlatToolbars;        // numeric "FlatToolbars" of the INI, default 1
// The password marker "% %" in gClaveUsuario came from the parameter string:
// only then may start-up replace it by the stored password.
extern bool gClaveMarcadorDelParse;

// A global object created on first use: gUtilidades().ValorATexto(...);
// reset() releases it (the next use creates a new one).
template <class T>
class Lazy {
 public:
  T& operator()() {
    if (!p_) p_ = std::make_unique<T>();
    return *p_;
  }
  void reset() { p_.reset(); }
  bool created() const { return bool(p_); }

 private:
  std::unique_ptr<T> p_;
};

// The outside library's program-wide instances.
extern Lazy<zeltnet::clsUtilidades> gUtilidades;
extern Lazy<zeltnet::clsSistema> gSistema;
extern Lazy<zeltnet::clsIni> gIni;
extern Lazy<zeltnet::clsProgreso> gProgreso;
extern Lazy<zeltnet::clsCampos> gAyudaCampos;
extern Lazy<zeltnet::clsAplicacion> gAplicacion;

// The stored form of a password and back (reversible obfuscation, not security).
std::string Encriptar(const std::string& plain);
// nullopt when the text is not a stored form this program can read.
std::optional<std::string> DesencriptarOpt(const std::string& stored);
// "" for an unreadable stored form.
std::string Desencriptar(const std::string& stored);

// Releases the global objects in the shutdown order: gIni, gUtilidades,
// gProgreso, gAyudaCampos, gBase, gSistema, gAplicacion.
void releaseOutsideLibrary();

// Resets every start-up global to its value at program start (tests).
void resetStartupGlobals();

}  // namespace startup
