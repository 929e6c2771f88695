// BASES.TXT may have been edited by hand: any bytes must read as records
// without crashing, and the lookups over them must hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/vb.h"
#include "startup/bases_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto recs = startup::parseBases(bytes);
  auto keys = startup::clavesListables(recs);
  for (const auto& k : keys)
    if (!startup::buscarBase(recs, k)) __builtin_trap();  // every listed key is found
  for (const auto& r : recs) {
    startup::claveConexion(r.dbName, r.servidor);
    try {
      startup::validarCampoBases(r.clave);
    } catch (const vb::Error&) {
    }
  }
  return 0;
}
