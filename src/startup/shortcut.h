#pragma once
// The login dialog's "Crear Acceso Directo": a desktop entry that starts
// this program with a parameter string naming the server, database and user
// typed in the dialog, and no password (the program then asks for it).

#include <optional>
#include <string>

namespace startup {

// The desktop folder; tests point it elsewhere ("" restores the real one).
std::string desktopFolder();
void setDesktopFolder(const std::string& folder);

// " ; @server=<srv>; @dbname=<db>; @usuario=<user>; @Password=; ..." exactly.
std::string shortcutArguments(const std::string& servidor, const std::string& dbName,
                              const std::string& userId);
// The Exec line: quoted target, a blank, the arguments as one quoted argument.
std::string desktopExec(const std::string& target, const std::string& arguments);

// Creates <desktop>/<title>.desktop (messages through platform::ui()).
// Returns true when a new file was written.
bool CrearAccesoDirecto(const std::string& TxtServidor, const std::string& TxtDbName,
                        const std::string& TxtUserId);

}  // namespace startup
