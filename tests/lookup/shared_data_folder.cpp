// A data folder shared by two users (mode 1777, or 2775 with a common group),
// each with the usual umask 022, taking turns at the program's writes there:
// registering a connection, a row of the data error log, a table's widths.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/db_dll.h"
#include "kit/folder_names.h"
#include "kit/two_users.h"
#include "lookup/grid_layout.h"
#include "lookup/grid_picker.h"
#include "lookup_kit.h"
#include "platform/folders.h"
#include "platform/scripted_ui.h"
#include "startup/bases_file.h"

namespace {

constexpr uid_t kUserA = 65533;
constexpr uid_t kUserB = 65534;
constexpr gid_t kCommon = 65532;  // a group of both users, not the first of either

std::string who(uid_t user, int turn) { return "U" + std::to_string(user) + "T" + std::to_string(turn); }
std::string tableOf(uid_t user) { return "T" + std::to_string(user); }
std::vector<double> widthsOf(int turn) { return {1000.0 + turn, 2000.0 + turn}; }

// One user's turn, as the program makes each write: 0 when nothing raised
// an error, else 1 registering, 2 saving the widths, 4 the report's dialog.
int takeTurn(const std::string& folder, uid_t user, int turn) {
  testkit::becomeUser(user, user, {kCommon});
  umask(022);
  platform::setDataFolder(folder);
  int failed = 0;
  const std::string name = who(user, turn);
  try {
    startup::AgregarConexionBasesTxt(startup::basesPath(), name + " / S", name, name, name, "S", false);
  } catch (const vb::Error& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.description.c_str());
    failed |= 1;
  }
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  ui.expectMsgBox(5);
  data::DB_Dll db;
  if (db.TratamientoErrores(vb::Error{7, "d", "S"}, 0, name) != 5 || !ui.ok()) failed |= 4;
  try {
    lookup::grabarAnchos(tableOf(user), widthsOf(turn));
  } catch (const vb::Error& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.description.c_str());
    failed |= 2;
  }
  return failed;
}

std::vector<std::string> logRoutines(const std::string& bytes) {
  std::vector<std::string> out;
  for (size_t at = 0; (at = bytes.find(" Rutina: - ", at)) != std::string::npos; at += 11)
    out.push_back(bytes.substr(at + 11, bytes.find(' ', at + 11) - at - 11));
  return out;
}

mode_t modeOf(const std::string& path, gid_t* group = nullptr) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  if (group) *group = st.st_gid;
  return st.st_mode & 07777;
}

struct SharedFolder {
  std::string path;
  SharedFolder(mode_t mode, gid_t group) {
    std::string made = "/tmp/dsh60-shared-XXXXXX";
    if (!mkdtemp(made.data())) throw std::runtime_error("mkdtemp");
    path = made + "/";
    if (chown(made.c_str(), 0, group) != 0 || chmod(made.c_str(), mode) != 0) throw std::runtime_error("share");
  }
  ~SharedFolder() {
    for (const std::string& name : testkit::namesIn(path, [](const std::string&) { return true; }))
      std::remove((path + name).c_str());
    rmdir(path.c_str());
  }
};

// A file as an earlier version left it: its maker's, mode 0644 whatever the folder.
void leftBefore(const std::string& path, const std::string& bytes, uid_t maker) {
  kit::writeBytes(path, bytes);
  ASSERT_EQ(chown(path.c_str(), maker, maker), 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

}  // namespace

// User A writes, then user B, then A again: every user's record and log row
// is there, each table has its latest widths, no write raised an error, and
// every file may be written by both users.
TEST(SharedDataFolderOfTwoUsers, EveryUserWritesAfterTheOther) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  struct Case {
    const char* name;
    mode_t folderMode;
    gid_t folderGroup;
    bool earlierFiles;  // A's files 0644 and B's work copy 0644, as an earlier version left them
    mode_t fileMode;
  };
  const Case cases[] = {
      {"open to all, sticky", 01777, 0, false, 0666},
      {"common group", 02775, kCommon, false, 0660},
      {"open to all, an earlier version's files", 01777, 0, true, 0666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedFolder shared(c.folderMode, c.folderGroup);
    const std::string bases = shared.path + "BASES.TXT", log = shared.path + "KVERR.LOG",
                      widths = shared.path + "CONSULTASLEN.KVR";
    std::vector<std::string> keys, routines;
    std::map<std::string, std::vector<double>> expectedWidths;
    if (c.earlierFiles) {
      leftBefore(bases, "OLD / S,OLD,OLD,OLD,S\r\n", kUserA);
      leftBefore(log, "01-02-2024 10:00:00 Rutina: - OLD Mensaje x Respondi\xF3 : \r\n", kUserA);
      leftBefore(widths, "\"OLD\",\"700|\"\r\n", kUserA);
      leftBefore(shared.path + "CONSULTASLEN.AUX", "\"OLD\",\"900|\"\r\n", kUserB);
      keys.push_back("OLD / S");
      routines.push_back("OLD");
      expectedWidths["OLD"] = {700};
    }
    int turn = 0;
    for (uid_t user : {kUserA, kUserB, kUserA}) {
      ++turn;
      EXPECT_EQ(testkit::runInChild([] {}, [&] { return takeTurn(shared.path, user, turn); }), 0)
          << who(user, turn) << ": 1 registering, 2 saving the widths, 4 the report raised";
      keys.push_back(who(user, turn) + " / S");
      routines.push_back(who(user, turn));
      expectedWidths[tableOf(user)] = widthsOf(turn);
    }
    EXPECT_EQ(startup::clavesListables(startup::leerBases(bases)), keys);
    EXPECT_EQ(logRoutines(kit::readBytes(log)), routines);
    // The file as it lies, whole: not only what our reader makes of it.
    EXPECT_EQ(lookup::readWidthsFile(kit::readBytes(widths)), expectedWidths);
    EXPECT_EQ(testkit::namesIn(shared.path, [](const std::string&) { return true; }).size(), 3u)
        << "a work copy or journal left behind";
    for (const std::string& file : {bases, log, widths}) {
      gid_t group = 0;
      EXPECT_EQ(modeOf(file, &group), c.fileMode) << file;
      if (c.folderGroup) {
        EXPECT_EQ(group, c.folderGroup) << file;
      }
    }
  }
}

// A file its maker alone may write (an earlier version's, of another user,
// in a sticky folder): closing the picker gives one box that says why and
// what to do, registering raises the same words, and the files and the
// folder stay as they were.
TEST(SharedDataFolderOfTwoUsers, AFileTheUserMayNotWriteGetsOneBoxThatSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  SharedFolder shared(01777, 0);
  const std::string bases = shared.path + "BASES.TXT", widths = shared.path + "CONSULTASLEN.KVR";
  const std::string oldBases = "OLD / S,OLD,OLD,OLD,S\r\n", oldWidths = "\"OLD\",\"700|\"\r\n";
  leftBefore(bases, oldBases, kUserA);
  leftBefore(widths, oldWidths, kUserA);
  const std::string why =
      " (Permission denied). Verifique que el usuario tenga permiso de escritura en ese archivo y en su carpeta.";
  const int rc = testkit::runInChild([] { testkit::becomeUser(kUserB, kUserB, {kCommon}); }, [&] {
    umask(022);
    platform::setDataFolder(shared.path);
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    ui.expectMsgBox(platform::mb::OK, "Path/File access error: " + widths + why, platform::mb::Critical,
                    "Aviso al Operador");
    lookup::GridPicker picker;
    picker.GrabarCfg = true;
    picker.mTabla = "T";
    picker.columns = {{"A", "A", 1500}};
    picker.Unload();
    int failed = ui.ok() ? 0 : 1;
    try {
      startup::AgregarConexionBasesTxt(bases, "B / S", "B", "B", "B", "S", false);
      failed |= 2;
    } catch (const vb::Error& e) {
      if (e.number != 75 || e.description != "Path/File access error: " + bases + why) failed |= 4;
    }
    return failed;
  });
  EXPECT_EQ(rc, 0) << "1 the picker's boxes, 2 registered, 4 other words";
  EXPECT_EQ(kit::readBytes(bases), oldBases);
  EXPECT_EQ(kit::readBytes(widths), oldWidths);
  EXPECT_EQ(testkit::namesIn(shared.path, [](const std::string&) { return true; }).size(), 2u)
      << "a work copy or journal left behind";
}
