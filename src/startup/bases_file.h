#pragma once
// BASES.TXT, the registered connections of the login dialog: one record per
// line, five comma-separated fields without quoting (key, database, user,
// enciphered password, server), Windows-1252, CR LF. The file only grows.

#include <optional>
#include <string>
#include <vector>

namespace startup {

struct BasesRecord {
  std::string clave, dbName, usuario, password, servidor;  // as stored (password enciphered)
};

// Data folder + "BASES.TXT", an existing file's spelling when one matches without case.
std::string basesPath();

// Key of a connection: UCase(Trim(db)) + " / " + UCase(Trim(server)) cut before its first ":".
std::string claveConexion(const std::string& db, const std::string& servidor);

// Reads the file bytes as the runtime's comma input does: a field ends at
// ",", CR, LF or CR LF; a record is the next five fields.
std::vector<BasesRecord> parseBases(const std::string& bytes);
// Whole file; an empty list when it does not exist. Raises vb::Error when an
// existing file cannot be read.
std::vector<BasesRecord> leerBases(const std::string& path);

// Keys shown in the list: the first field of every record whose trimmed key is not blank.
std::vector<std::string> clavesListables(const std::vector<BasesRecord>& recs);

// First record whose trimmed key equals the trimmed `nombre` (case matters).
std::optional<BasesRecord> buscarBase(const std::vector<BasesRecord>& recs, const std::string& nombre);

// Raises error 5 when a field holds "," '"' CR or LF: the file has no
// quoting, so such a field would shift every later record.
void validarCampoBases(const std::string& campo);

// Appends one record (the password is enciphered here). Refuses, before
// touching the file, a field holding ",", '"', CR or LF: vb::Error 5.
void AgregarConexionBasesTxt(const std::string& path, const std::string& clave,
                             const std::string& dbName, const std::string& usuario,
                             const std::string& password, std::string servidor, bool oracle);

}  // namespace startup
