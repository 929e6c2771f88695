#pragma once
// Lookup tests: a fixture database with the lookup rows, the masks file
// written in the data folder, and a picker runner that plays a script on the
// real picker logic instead of showing a window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/db_dll.h"
#include "demodb/demodb.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "startup/globals.h"
#include "startup/lookup_state.h"
#include "startup/masks_file.h"

namespace kit {

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The defaults plus the records the lookup's edge cases need.
inline std::string masksFixtureBytes() {
  std::string b;
  for (const auto& m : startup::defaultMasks())
    b += startup::encodeMaskRecord({vb::Trim(m.titulo), m.tabla, vb::Trim(m.campos), ""});
  b += startup::encodeMaskRecord({"UNA", "T_UNA", "|CODIGO|", ""});
  b += startup::encodeMaskRecord({"VACIA", "T_VACIA", "", ""});
  b += startup::encodeMaskRecord({"COND", "T_COND", "|DESCRIPCION|CODIGO|", "ACTIVO = 1"});
  b += startup::encodeMaskRecord({"MINUS", "t_minus", "|descripcion|codigo|", ""});
  b += startup::encodeMaskRecord({"ÁRBOL", "T_ÁRBOL", "|DESCRIPCION|CODIGO|", ""});
  // A record written by a program that pads with NUL and 0xFF.
  std::string padded = startup::encodeMaskRecord({"PAD", "T_PAD", "|A|B|", "X = 1"});
  std::fill(padded.begin() + 105, padded.begin() + 200, '\0');
  padded[110] = char(0xFF);
  std::fill(padded.begin() + 705, padded.begin() + 1200, '\0');
  b += padded;
  return b;
}

// An error report whose message holds `part`, answered with `answer`.
inline platform::ScriptedUi::Expect errorBox(const std::string& part, int answer) {
  platform::ScriptedUi::Expect e;
  e.kind = platform::ScriptedUi::Kind::MsgBox;
  e.promptContains = part;
  e.answer = answer;
  return e;
}

inline std::string masksFile() { return platform::joinPath(platform::dataFolder(), "consultas.kvr"); }

// Runs the pickers as scripts on their logic and records what they showed.
class ScriptRunner : public lookup::ScriptedRunner {
 public:
  std::vector<std::string> statements;  // SQL each picker was shown with
  int shown = 0;
  void runGrid(lookup::GridPicker& g) override {
    ++shown;
    statements.push_back(g.SQL);
    lookup::ScriptedRunner::runGrid(g);
  }
  void runTree(lookup::TreePicker& t) override {
    ++shown;
    statements.push_back(t.SQL);
    lookup::ScriptedRunner::runTree(t);
  }
};

// gBase on a fixture with the lookup rows; masks file with the fixture records.
class LookupDb : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = demodb::createFixture(platform::dataFolder(), "FIXTURE");
    {
      auto cn = demodb::openFile(path, false);
      demodb::addLookupRows(*cn);
    }
    data::DB_Dll& b = data::gBase();
    b.gServidor = "(sqlite)";
    b.gDBName = b.gUsuario = b.gUserPassWord = "FIXTURE";
    ASSERT_TRUE(b.OpenServerADODB("", false, false, false));
    b.gEsAdmin = true;
    writeBytes(masksFile(), masksFixtureBytes());
    auto& c = startup::gConsulta();
    c.gUsarMascarasConsultas = true;
    c.gRutaMascaraConsultas = masksFile();
    platform::setUi(&ui);
    ui.onFailure = [](const std::string& f) { ADD_FAILURE() << f; };
  }
  void TearDown() override {
    platform::setUi(nullptr);
    startup::resetConsultaForTests();
    data::releaseGlobals();
  }
  // A service over a script runner; `r` stays owned by the service.
  std::unique_ptr<lookup::Lib_ClsCons3> service(ScriptRunner*& r) {
    auto runner = std::make_unique<ScriptRunner>();
    r = runner.get();
    return lookup::makeLookupService(std::move(runner));
  }
  void sql(const std::string& s) {
    std::string t = s;
    long n = 0;
    data::gBase().EjecutaConsultaSQL(t, n);
  }
  platform::ScriptedUi ui;
};

}  // namespace kit
