// Connection strings come from parameters, INI files and BASES.TXT: any
// text must translate (or be refused as a DbFailure) without crashing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/connection_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  data::parseConnectionString(s);
  try {
    data::BackendTarget target = data::backendTargetFor(s, "usuario", "clave");
    // A local file is never outside the data folder.
    if (target.kind == data::BackendTarget::Kind::SQLite && target.path.find("/../") != std::string::npos)
      __builtin_trap();
  } catch (const data::DbFailure&) {
  } catch (const vb::Error&) {
  }
  return 0;
}
