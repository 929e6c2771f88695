#pragma once
// Who may enter: a user of the suite's users table whose stored password
// matches, or a user named like the database. After a failed first check the
// login dialog gives three attempts.

#include <functional>
#include <string>

#include "platform/terminator.h"

namespace startup {

// True when the user may enter. Sets data::gUsuarioLogeado = pUsuario when
// the name equals the database name or a row of the user exists (even when
// the password then does not match). Query errors reach the caller.
bool ValidaUsuario(const std::string& pUsuario, const std::string& pClave);

// The users query for a name (the name quoted, blanks around it dropped).
std::string sentenciaUsuario(const std::string& pUsuario);

struct LoginOutcome {
  bool reconnect = false;         // the dialog named another database or server
  std::string dbName, servidor;   // as the dialog returned them
  int plataforma = 0;             // 0 SQL Server, 1 Oracle
};

// The three attempts through the login dialog (data::loginDialog()). Ends
// the program on Cancel (LoginCancelled) or after three refusals
// (TooManyAttempts). Each refusal calls `registraIntentoFallido` (the audit row).
LoginOutcome IntentosLogin(const std::function<void()>& registraIntentoFallido);

// Ends the program at once on a login given up (Cancel, three refusals, a
// connection the login could not open). The shared connections close
// first, so that no -wal and -shm are left beside their files.
[[noreturn]] void endGivenUp(platform::EndReason reason, const std::string& detail = {});

}  // namespace startup
