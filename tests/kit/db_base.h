#pragma once
// DB_Dll tests: every back end opened inside the scope goes through the
// fault-injecting one (statements recorded, lost links and refused opens on
// request), and gBase opens on a fixture database without dialogs.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "data/db_dll.h"
#include "data/fault_backend.h"
#include "kit/sqlite_fixture.h"
#include "platform/folders.h"
#include "platform/environment.h"

namespace kit {

struct FaultScope {
  std::shared_ptr<data::FaultControl> faults = std::make_shared<data::FaultControl>();
  FaultScope() { data::installFaultBackend(faults); }
  ~FaultScope() {
    data::installFaultBackend(nullptr);
    data::releaseGlobals();
  }
  FaultScope(const FaultScope&) = delete;
  FaultScope& operator=(const FaultScope&) = delete;
};

// Opens gBase on <data folder>/<name>.sqlite, login = password = name.
inline void openBase(const std::string& name, bool admin = true) {
  data::DB_Dll& b = data::gBase();
  b.gServidor = "(sqlite)";
  b.gDBName = name;
  b.gUsuario = name;
  b.gUserPassWord = name;
  ASSERT_TRUE(b.OpenServerADODB({}, false, false, false));
  b.gEsAdmin = admin;
}

}  // namespace kit
