// INI files are written by hand and by other programs of the suite: any
// bytes must read without crashing, and a key written is read back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ini.h"

namespace {
std::string tempFile() {
  static const std::string path = "/tmp/dsh60-fuzz-ini-" + std::to_string(getpid()) + ".ini";
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = tempFile();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Keys that seeds use, and the first bracketed name of the input.
  std::string section = "PC|USER";
  if (size_t a = bytes.find('['), b = bytes.find(']'); a != std::string::npos && b != std::string::npos && a < b)
    section = bytes.substr(a + 1, b - a - 1);
  for (const char* key : {"Conexion", "Servidor", "FlatToolbars", ""}) {
    platform::readIniValue(path, section, key);
    platform::readIniValue(path, "PC|USER", key);
  }
  // A plain value written under a plain key reads back as written.
  const std::string value = "valor 1";
  if (platform::EscribirIni(path, "FUZZ", "Clave", value)) {
    auto back = platform::readIniValue(path, "FUZZ", "Clave");
    if (!back || *back != value) __builtin_trap();
  }
  std::remove(path.c_str());
  return 0;
}
