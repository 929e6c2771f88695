/*
 * Writes the eleven built-in lookup masks into consultas.kvr, and creates the file when it is
 * missing. Each default is trimmed, encoded with encodeMaskRecord, then written at the last
 * whole-record boundary of the current file size, so records land back to back and any torn tail
 * is overwritten. If the open, a seek, a write or the close fails, a file this call created is
 * removed and a vb error chosen from errno is raised.
 */
#include "startup/masks_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/shared_file.h"
#include "platform/vb.h"

namespace startup {

const std::vector<MaskRecord>& defaultMasks() {
  static const std::vector<MaskRecord> masks = {
      {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|", ""},
      {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|", ""},
      {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|", ""},
      {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|", ""},
      {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|", ""},
      {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|", ""},
      {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|", ""},
      {"CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|", ""},
      {"TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|", ""},
      {"UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|", ""},
      {"DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|", ""},
  };
  return masks;
}

namespace {
[[noreturn]] void fileError(const std::string& path) {
  int n = errno;
  // Runtime numbers: 76 path not found, 75 path/file access error.
  vb::raise(n == ENOENT || n == ENOTDIR ? 76 : 75,
            std::string(n == ENOENT || n == ENOTDIR ? "Path not found" : "Path/File access error") +
                ": " + path,
            "");
}
}  // namespace

void writeDefaultMasks(const std::string& path) {
  std::error_code ec;
  // This decides both whether O_CREAT is passed and whether a failed write may delete the file
  // afterwards.
  const bool existed = std::filesystem::exists(path, ec);
  // A file made here may be written by every user of the folder.
  const int fd = platform::openShared(path, O_RDWR | O_CLOEXEC | (existed ? 0 : O_CREAT));
  FILE* f = fd < 0 ? nullptr : fdopen(fd, "r+b");
  if (!f) {
    // close may change errno, and fileError picks code 76 or 75 from it, so the open's error is
    // saved and restored.
    const int err = errno;
    if (fd >= 0) close(fd);
    errno = err;
    fileError(path);
  }
  bool ok = true;
  for (const MaskRecord& d : defaultMasks()) {
    MaskRecord r{vb::Trim(d.titulo), d.tabla, vb::Trim(d.campos), ""};
    const std::string bytes = encodeMaskRecord(r);
    if (std::fseek(f, 0, SEEK_END) != 0) { ok = false; break; }
    long size = std::ftell(f);
    if (size < 0) { ok = false; break; }
    // Record n = size / 1202 + 1, at (n - 1) * 1202.
    long at = (size / long(kMaskRecordSize)) * long(kMaskRecordSize);
    if (std::fseek(f, at, SEEK_SET) != 0 ||
        std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
      ok = false;
      break;
    }
  }
  // A failed flush at close counts as a failed write.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    // A short file made here would stay for good: later starts see it exists.
    if (!existed) std::filesystem::remove(path, ec);
    fileError(path);
  }
}

void GrabaConsultasDefault() { writeDefaultMasks(gConsulta().gRutaMascaraConsultas); }

}  // namespace startup
