// Opening a local database file through the Jet provider string.
#include <gtest/gtest.h>

#include <fstream>

#include "kit/db_base.h"
#include "platform/scripted_ui.h"

namespace {
using data::DB_Dll;

class LocalDb : public ::testing::Test {
 protected:
  // Each test starts with local.sqlite in the data folder, the Jet provider and user Admin.
  void SetUp() override {
    kit::makeSqliteDb("local", "CREATE TABLE t (x INTEGER);");
    file = platform::joinPath(platform::dataFolder(), "local.sqlite");
    db.gProveedor = DB_Dll::pJETOLEDB40();
    db.gUsuario = "Admin";
  }
  // This builds the exact string OpenLocalADODB is expected to leave in gConnString.
  std::string expectedString(const std::string& path, const std::string& tail = "") {
    return "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =" + path + ";User Id=Admin;Password=;" + tail;
  }
  // scope.faults lets the tests plan the outcome of each open and the state a failure reports.
  kit::FaultScope scope;
  platform::ScriptedUi ui;
  platform::ScopedUi scoped{ui};
  DB_Dll db;
  std::string file;
  const std::string kTitle = "Buscar Base de Datos";
};

TEST_F(LocalDb, BlankNameAndCancel) {
  // With no gDBName set, a file dialog is shown; cancelling it returns false and stores no string.
  ui.expectOpenFile(std::nullopt, kTitle);
  EXPECT_FALSE(db.OpenLocalADODB());
  EXPECT_FALSE(db.gCnn().isOpen());
  EXPECT_TRUE(db.gConnString.empty());
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(LocalDb, MissingPathThenPickedFile) {
  // The missing path leads to the file dialog, and the picked file then replaces gDBName.
  db.gDBName = platform::joinPath(platform::dataFolder(), "nothere.sqlite");
  ui.expectOpenFile(file, kTitle);
  EXPECT_TRUE(db.OpenLocalADODB());
  EXPECT_TRUE(db.gCnn().isOpen());
  EXPECT_EQ(db.gDBName, file);
  EXPECT_EQ(db.gConnString, expectedString(file));
  EXPECT_FALSE(db.gOpenFlag);  // left alone
  ASSERT_FALSE(ui.shown.empty());
  // The dialog's filter offers SQLite file extensions.
  EXPECT_EQ(ui.shown[0].extra, "Base de Datos SQLite (*.sqlite *.db)");
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

TEST_F(LocalDb, NotADatabaseThenCancel) {
  std::string text = platform::joinPath(platform::dataFolder(), "notes.txt");
  std::ofstream(text) << "just some words, not a database file at all\n";
  db.gDBName = text;
  // A text file is not accepted as a database, so the dialog comes again and cancelling it ends
  // with false.
  ui.expectOpenFile(std::nullopt, kTitle);
  EXPECT_FALSE(db.OpenLocalADODB());
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

// Notes the connection string of the attempt that failed before each password box.
class RecordingUi : public platform::ScriptedUi {
 public:
  explicit RecordingUi(DB_Dll& db) : db_(db) {}
  std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                      const std::string& def) override {
    // Records the connection string of the attempt that just failed, read before the box returns.
    tried.push_back(db_.gCnn().ConnectionString);
    return ScriptedUi::inputBox(prompt, title, def);
  }
  std::vector<std::string> tried;

 private:
  DB_Dll& db_;
};

TEST_F(LocalDb, PasswordClauses) {
  RecordingUi rec(db);
  platform::ScopedUi scopedRec(rec);
  db.gDBName = file;
  db.gUserPassWord = "pw";
  const std::string plain =
      "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =" + file + ";User Id=Admin;Password=pw;";
  const std::string stored = plain + "Jet OLEDB:Database Password=pw;";
  const std::string typed = plain + " Jet OLEDB:Database Password=typed;";
  scope.faults->setOpenFailure("3031");
  struct Case {
    vb::Variant ignora;
    std::vector<bool> opens;
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> beforeBoxes;  // the failed string before each box
    std::string opened;                    // gConnString, empty when nothing opened
  };
  // In the first case three opens fail: the plain string, then stored, then typed. The boxes
  // follow stored and typed, and Cancel ends. In the third case plain fails, so the box comes at
  // once and typed opens on the second try.
  const Case cases[] = {
      // Stored password once, then the box; Cancel ends.
      {true, {false, false, false}, {"typed", std::nullopt}, {stored, typed}, ""},
      {true, {false, true}, {}, {}, stored},
      // Without the stored password the box comes at once (Null counts as False).
      {vb::Null{}, {false, true}, {"typed"}, {plain}, typed},
      {false, {false}, {std::nullopt}, {plain}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened.empty() ? "cancelled" : c.opened);
    // Each case starts closed, with no string and a fresh plan of opens, so one case's results
    // cannot leak into the next.
    if (db.gCnn().isOpen()) db.gCnn().Close();
    db.gConnString.clear();
    rec.clear();
    rec.tried.clear();
    db.gIgnoraPassWord = c.ignora;
    scope.faults->reset();
    scope.faults->setOpenFailure("3031");
    scope.faults->planOpens(c.opens);
    for (const auto& a : c.answers) rec.expectInputBox(a, "ingrese el password:", "Password Access");
    EXPECT_EQ(db.OpenLocalADODB(), !c.opened.empty());
    // The number of opens attempted must equal the planned outcomes, so no extra retry happens.
    EXPECT_EQ(scope.faults->opens(), int(c.opens.size()));
    EXPECT_EQ(rec.tried, c.beforeBoxes);
    EXPECT_EQ(db.gConnString, c.opened);
    EXPECT_TRUE(rec.ok()) << rec.failures();
  }
}

TEST_F(LocalDb, OtherErrorShowsNumberAndDescription) {
  db.gDBName = file;
  // An open failure of any other state skips the password box and shows its number and description
  // in one message.
  scope.faults->setOpenFailure("HY000");
  scope.faults->planOpens({false});
  ui.expectMsgBox(platform::mb::OK, "-2147467259  [DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.", 16);
  EXPECT_FALSE(db.OpenLocalADODB());
  EXPECT_TRUE(ui.ok()) << ui.failures();
}

}  // namespace
