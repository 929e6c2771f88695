/*
 * Locates, reads, searches and appends to BASES.TXT. leerBases loads the raw bytes and parseBases
 * splits them into five-field records; clavesListables and buscarBase work on that list.
 * AgregarConexionBasesTxt checks every field first, then adds one Windows-1252 line in a single
 * append.
 */
#include "startup/bases_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/folders.h"
#include "platform/shared_file.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "startup/globals.h"

namespace startup {

std::string basesPath() {
  const std::string folder = platform::dataFolder();
  if (auto f = platform::findFile(folder, "BASES.TXT")) return *f;
  return platform::joinPath(folder, "BASES.TXT");
}

std::string claveConexion(const std::string& db, const std::string& servidor) {
  std::string srv = vb::UCase(vb::Trim(servidor));
  // The port or instance after ':' is dropped: db " ventas " with server "srv01:1433" gives
  // "VENTAS / SRV01".
  if (auto p = srv.find(':'); p != std::string::npos) srv.resize(p);
  return vb::UCase(vb::Trim(db)) + " / " + srv;
}

std::vector<BasesRecord> parseBases(const std::string& bytesCp1252) {
  const std::string s = platform::fromCp1252(bytesCp1252);
  size_t i = 0;
  // Reads up to the next comma, CR or LF and consumes a single separator; a CR LF pair counts as
  // one separator, while two LFs in a row give an empty field.
  auto field = [&] {
    std::string f;
    while (i < s.size() && s[i] != ',' && s[i] != '\r' && s[i] != '\n') f += s[i++];
    if (i < s.size()) {
      if (s[i] == '\r') {
        ++i;
        if (i < s.size() && s[i] == '\n') ++i;
      } else {
        ++i;  // "," or LF
      }
    }
    return f;
  };
  std::vector<BasesRecord> out;
  // Records are cut by field count, not by line: "A,B\r\nC,D,E,F,G" gives A,B,C,D,E and then F,G
  // with three empty fields.
  while (i < s.size()) {
    BasesRecord r;
    r.clave = field();
    r.dbName = field();
    r.usuario = field();
    r.password = field();
    r.servidor = field();
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<BasesRecord> leerBases(const std::string& path) {
  std::error_code ec;
  // A missing file, or one whose existence cannot be checked, gives an empty list.
  if (!std::filesystem::exists(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  // An existing file that cannot be read is an error, not an empty list.
  if (!in || std::filesystem::is_directory(path, ec)) vb::raise(75, "Path/File access error: " + path, "");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) vb::raise(57, "Device I/O error", "");
  return parseBases(bytes);
}

std::vector<std::string> clavesListables(const std::vector<BasesRecord>& recs) {
  std::vector<std::string> keys;
  for (const auto& r : recs)
    if (!vb::Trim(r.clave).empty()) keys.push_back(r.clave);
  return keys;
}

std::optional<BasesRecord> buscarBase(const std::vector<BasesRecord>& recs, const std::string& nombre) {
  const std::string wanted = vb::Trim(nombre);
  for (const auto& r : recs)
    if (vb::Trim(r.clave) == wanted) return r;
  return std::nullopt;
}

void validarCampoBases(const std::string& campo) {
  if (campo.find_first_of(",\"\r\n") != std::string::npos)
    vb::raise(vb::err::InvalidProcCall,
              "Los datos de la conexión no pueden contener comas, comillas ni saltos de línea.", "");
}

void AgregarConexionBasesTxt(const std::string& path, const std::string& clave,
                             const std::string& dbName, const std::string& usuario,
                             const std::string& password, std::string servidor, bool oracle) {
  // The '#' is added before the checks, so the prefixed server is what gets validated and written.
  if (oracle) servidor = "#" + servidor;
  const std::string stored = Encriptar(password);
  // The format has no quoting: one of these would shift every later record.
  for (const std::string* f : {&clave, &dbName, &usuario, &stored, static_cast<const std::string*>(&servidor)})
    validarCampoBases(*f);

  // Last piece of the file split at CR LF only: a non-blank one means no final break.
  std::string last;
  if (auto all = platform::readFileBytes(path)) {
    size_t p = all->rfind("\r\n");
    last = p == std::string::npos ? *all : all->substr(p + 2);
  }
  std::string line = vb::Trim(clave) + "," + vb::Trim(dbName) + "," + vb::Trim(usuario) + "," +
                     vb::Trim(stored) + "," + vb::Trim(servidor);
  std::string bytes = platform::toCp1252(line) + "\r\n";
  // If the file does not end in CR LF, a lone CR is written first; parseBases ends a field at a
  // CR, so the old last record stays separate from the new one.
  if (!vb::Trim(last).empty()) bytes.insert(0, 1, '\r');

  // One append write, so two instances never interleave their pieces; a
  // file made here may be written by every user of the folder.
  const platform::WriteOutcome w = platform::appendRecord(path, bytes);
  // Error 75 when the file could not be opened, and 57 when it opened but the write failed.
  if (!w.opened) vb::raise(75, platform::writeRefusal("Path/File access error", path, w.error), "");
  if (!w) vb::raise(57, platform::writeRefusal("Device I/O error", path, w.error), "");
}

}  // namespace startup
