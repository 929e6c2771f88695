// The parameter string comes from a command line or a shortcut another
// program wrote: any text must parse without crashing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "startup/param_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  startup::ParametrosConexion p;
  startup::ParseParametros(s, p, platform::ignoreAll);
  for (const char* token : {"@server", "@dbname", "@usuario", "@Password", "@ParametroAdicional", "@Caja"}) {
    try {
      startup::valorToken(s, token);
    } catch (const vb::Error&) {
      // error 5: a token without ";" after it
    }
  }
  return 0;
}
