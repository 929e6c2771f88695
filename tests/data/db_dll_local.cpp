// Opening a local database file through the Jet provider string.
#include <gtest/gtest.h>

#include <fstream>

#include "kit/db_base.h"
#include "platform/scripted_ui.h"

namespace {
using data::DB_Dll;

class LocalDb : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::makeSqliteDb("local", "CREATE TABLE t (x INTEGER);");
    file = platform::joinPath(platform::dataFolder(), "local.sqlite");
    db.gProveedor = DB_Dll::pJETOLEDB40();
    db.gUsuario = "Admin";
  }
  std::string expectedString(const std::string& path, const std::string& tail = "") {
    return "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =" + path + ";User Id=Admin;Password=;" + tail;
  }
  kit::FaultScope scope;
  platform::ScriptedUi ui;
  platform::ScopedUi scoped{ui};
  DB_Dll db;
  std::string file;
  const std::string kTitle = "Buscar Base de Datos";
};

TEST_F(LocalDb, BlankNameAndCancel) {
  ui.expectOpenFile(std::nullopt, kTitle);
  EXPECT_FALSE(db.OpenLocalADODB());
  EXPECT_FALSE(db.gCnn().isOpen());
  EXPECT_TRUE(db.gConnString.empty());
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(LocalDb, MissingPathThenPickedFile) {
  db.gDBName = platform::joinPath(platform::dataFolder(), "nothere.sqlite");
  ui.expectOpenFile(file, kTitle);
  EXPECT_TRUE(db.OpenLocalADODB());
  EXPECT_TRUE(db.gCnn().isOpen());
  EXPECT_EQ(db.gDBName, file);
  EXPECT_EQ(db.gConnString, expectedString(file));
  EXPECT_FALSE(db.gOpenFlag);  // left alone
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown[0].extra, "Base de Datos SQLite (*.sqlite *.db)");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(LocalDb, NotADatabaseThenCancel) {
  std::string text = platform::joinPath(platform::dataFolder(), "notes.txt");
  std::ofstream(text) << "just some words, not a database file at all\n";
  db.gDBName = text;
  ui.expectOpenFile(std::nullopt, kTitle);
  EXPECT_FALSE(db.OpenLocalADODB());
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(LocalDb, PasswordClauses) {
  db.gDBName = file;
  db.gUserPassWord = "pw";
  // Stored password first (once), then the box; Cancel ends.
  db.gIgnoraPassWord = true;
  scope.faults->setOpenFailure("3031");
  scope.faults->planOpens({false, false, false});
  ui.expectInputBox(std::string("typed"), "ingrese el password:", "Password Access");
  ui.expectInputBox(std::nullopt, "ingrese el password:", "Password Access");
  EXPECT_FALSE(db.OpenLocalADODB());
  EXPECT_TRUE(ui.ok()) << ui.failures();

  // Without the stored password: asked at once, and the clause has its leading blank.
  db.gIgnoraPassWord = vb::Null{};
  scope.faults->planOpens({false});
  ui.expectInputBox(std::string("typed"), "ingrese el password:", "Password Access");
  EXPECT_TRUE(db.OpenLocalADODB());
  EXPECT_EQ(db.gConnString,
            "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =" + file +
                ";User Id=Admin;Password=pw; Jet OLEDB:Database Password=typed;");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(LocalDb, OtherErrorShowsNumberAndDescription) {
  db.gDBName = file;
  scope.faults->setOpenFailure("HY000");
  scope.faults->planOpens({false});
  ui.expectMsgBox(platform::mb::OK, "-2147467259  [DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.", 16);
  EXPECT_FALSE(db.OpenLocalADODB());
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

}  // namespace
