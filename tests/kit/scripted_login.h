#pragma once
// A login dialog that answers from a queue (Cancel once it runs out) and
// records what it was asked.

#include <deque>
#include <vector>

#include "data/db_dll.h"
#include "data/session.h"

namespace kit {

struct ScriptedLogin : data::LoginDialog {
  std::deque<data::LoginResult> answers;
  std::vector<data::LoginRequest> requests;
  // As the real dialog's "Conectar": an accepted answer writes the current user.
  bool writesUser = false;
  data::LoginResult show(const data::LoginRequest& r) override {
    requests.push_back(r);
    if (answers.empty()) return {};
    data::LoginResult a = answers.front();
    answers.pop_front();
    if (writesUser && a.aceptar) {
      data::gUsuarioLogeado = a.TxtUserId;
      data::gClaveUsuario = a.TxtUserPassword;
    }
    return a;
  }
};

}  // namespace kit
