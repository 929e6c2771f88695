#pragma once
// Our INI reader and writer, with the Windows profile rules the suite's files
// were written for: section and key names ignore case; a value is trimmed of
// blanks and loses one pair of surrounding quotes; a key present with an
// empty value gives "", not the default; ";" starts a comment only at the
// start of a line; files are Windows-1252 with CR LF. A bare file name is
// looked for (ignoring case) in the data folder first, then in the
// application folder; a name with a folder is looked for in that folder.

#include <optional>
#include <string>

namespace platform {

// The file LeerIni would read, or nullopt when there is none.
std::optional<std::string> findIniFile(const std::string& archivo);

// The stored value, or `defecto` when the file, section or key is missing.
std::string LeerIni(const std::string& archivo, const std::string& seccion,
                    const std::string& clave, const std::string& defecto = "");

// Reads one value from a file given by its path (no folder search).
std::optional<std::string> readIniValue(const std::string& path, const std::string& seccion,
                                        const std::string& clave);

// Writes (or replaces) one key. The file written is the one in the data
// folder (a copy of the application folder's file when only that exists, a
// new file otherwise); a name with a folder is written there. The file is
// replaced whole, writers taking turns (platform::replaceWhole). Returns
// false on failure; never throws.
bool EscribirIni(const std::string& archivo, const std::string& seccion, const std::string& clave,
                 const std::string& valor);

}  // namespace platform
