// Windows-1252, quoting, the password codec and the three folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "kit/folder_names.h"
#include "kit/offscreen_app.h"
#include "platform/folders.h"
#include "platform/password_codec.h"
#include "platform/process_launcher.h"
#include "platform/text.h"

using namespace platform;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void touch(const std::string& path) { std::ofstream(path) << "x"; }

bool isDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folders and files "of someone else" are ours given away, which only root
// can do; elsewhere the cases that need them are left out.
constexpr uid_t kSomeoneElse = 65534;
bool canGiveAway() { return geteuid() == 0; }

// The name of the lock file a run keeps in its page folder: the only entry
// of a page folder just taken.
std::string lockFileName(const std::string& pages) {
  const auto names = testkit::namesIn(pages, [](const std::string&) { return true; });
  return names.size() == 1 ? names[0] : std::string();
}

}  // namespace

TEST(Text, Cp1252BothWays) {
  // Every byte survives bytes -> UTF-8 -> bytes, the five unassigned ones included.
  std::string all;
  for (int b = 1; b < 256; ++b) all += char(b);
  EXPECT_EQ(toCp1252(fromCp1252(all)), all);
  EXPECT_EQ(fromCp1252("a\xF1o \x80 \x93x\x94"), "año € “x”");
  EXPECT_EQ(toCp1252("año € “x”"), "a\xF1o \x80 \x93x\x94");
  EXPECT_EQ(toCp1252("中 ok"), "? ok");    // no mapping
  EXPECT_EQ(toCp1252("a\xFF" "b"), "a?b");  // not UTF-8
}

TEST(Text, QuotingForSqlAndHtml) {
  EXPECT_EQ(sqlQuote("O'Brien''s"), "O''Brien''''s");
  EXPECT_EQ(sqlQuote("plain"), "plain");
  EXPECT_EQ(htmlText("<b>A & 'B' \"C\"</b>"),
            "&lt;b&gt;A &amp; &#39;B&#39; &quot;C&quot;&lt;/b&gt;");
}

TEST(PasswordCodec, RoundTripAndStoredForm) {
  for (const std::string plain : {"", "Kalvoro", "pardelo", "clave con blancos", "ñandú=|;,'\"€"}) {
    const std::string stored = Encriptar(plain);
    EXPECT_EQ(Desencriptar(stored), plain);
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos) << stored;
  }
  EXPECT_EQ(Encriptar(""), "");
  EXPECT_NE(Encriptar("aaaa").substr(0, 2), Encriptar("aaaa").substr(2, 2));  // positional key
  // Undecodable text comes back unchanged and is detectable.
  for (const std::string bad : {"ABC", "zz", "hola", "12 4"}) {
    EXPECT_EQ(Desencriptar(bad), bad);
    EXPECT_FALSE(tryDecode(bad)) << bad;
  }
}

TEST(PasswordCodec, IsPluggable) {
  struct Plain : PasswordCodec {
    std::string encode(const std::string& p) const override { return "<" + p + ">"; }
    std::optional<std::string> tryDecode(const std::string& s) const override {
      if (s.size() < 2) return std::nullopt;
      return s.substr(1, s.size() - 2);
    }
  } plain;
  setPasswordCodec(&plain);
  EXPECT_EQ(Encriptar("x"), "<x>");
  EXPECT_EQ(Desencriptar("<x>"), "x");
  setPasswordCodec(nullptr);
  EXPECT_EQ(Desencriptar(Encriptar("x")), "x");
}

TEST(Folders, JoinAndNormalize) {
  struct Case { const char* folder; const char* name; const char* want; };
  const Case cases[] = {
      {"/a/b", "KVERR.LOG", "/a/b/KVERR.LOG"},
      {"/a/b/", "KVERR.LOG", "/a/b/KVERR.LOG"},
      {"/a/b\\", "KVERR.LOG", "/a/b/KVERR.LOG"},
      {"/a/b/", "\\KVERR.LOG", "/a/b/KVERR.LOG"},
      {"/a", "skins\\azul.css", "/a/skins/azul.css"},
      {"", "x\\y", "x/y"},
  };
  for (const auto& c : cases) EXPECT_EQ(joinPath(c.folder, c.name), c.want) << c.folder << c.name;
  EXPECT_EQ(normalizeFolder("/a//"), "/a/");
  EXPECT_EQ(normalizeFolder("\\a\\b"), "/a/b/");
  EXPECT_EQ(normalizeFolder("/"), "/");
}

TEST(Folders, DataFolderFollowsTheEnvironment) {
  const std::string root = std::getenv("HOME");  // a fresh folder per test run
  setenv("DSH60_DATA", (root + "/d1").c_str(), 1);
  EXPECT_EQ(dataFolder(), root + "/d1/");
  EXPECT_TRUE(isDir(root + "/d1"));
  unsetenv("DSH60_DATA");
  setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
  EXPECT_EQ(dataFolder(), root + "/xdg/dsh60/");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(dataFolder(), root + "/.local/share/dsh60/");
  EXPECT_TRUE(isDir(root + "/.local/share/dsh60"));
  setDataFolder(root + "/fixed");
  EXPECT_EQ(dataFolder(), root + "/fixed/");
  setDataFolder("");
}

TEST(Folders, PrivateTempFolder) {
  const std::string root = std::getenv("HOME");
  setenv("TEMP", (root + "/t1").c_str(), 1);
  const std::string t = tempFolder();
  EXPECT_EQ(t, root + "/t1/dsh60-" + std::to_string(geteuid()) + "/");
  struct stat st;
  ASSERT_EQ(stat(t.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  unsetenv("TEMP");
  unsetenv("TMP");
  setenv("TMPDIR", (root + "/t2").c_str(), 1);
  EXPECT_EQ(tempFolder(), root + "/t2/dsh60-" + std::to_string(geteuid()) + "/");

  // No private folder can be made under the base: never the shared base
  // itself, but a private one in the data folder.
  const std::string file = root + "/plain-file";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  setenv("TMPDIR", (file + "/sub").c_str(), 1);
  const std::string fb = tempFolder();
  EXPECT_EQ(fb, dataFolder() + "tmp/");
  ASSERT_EQ(stat(fb.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  unsetenv("TMPDIR");
}

// Our usual name held by a link or by someone else's folder: a replacement
// of our own is made, and taken again by later runs; one someone else made
// in our name is never taken.
TEST(Folders, RefusedPrivateFolderIsReplacedOnceAcrossRuns) {
  const std::string root = std::getenv("HOME");
  mkdir((root + "/elsewhere").c_str(), 0755);
  struct Case {
    const char* base;
    bool link;  // else a folder of someone else's, and a replacement of theirs beside it
  };
  for (const Case& c : {Case{"t3", true}, Case{"t4", false}}) {
    SCOPED_TRACE(c.base);
    if (!c.link && !canGiveAway()) continue;
    const std::string base = root + "/" + c.base;
    mkdir(base.c_str(), 0755);
    const std::string usual = base + "/dsh60-" + std::to_string(geteuid());
    const std::string planted = usual + "-abcdef";
    if (c.link) {
      ASSERT_EQ(symlink((root + "/elsewhere").c_str(), usual.c_str()), 0);
    } else {
      for (const std::string& f : {usual, planted}) {
        ASSERT_EQ(mkdir(f.c_str(), 0700), 0);
        ASSERT_EQ(chown(f.c_str(), kSomeoneElse, kSomeoneElse), 0);
      }
    }
    setenv("TMPDIR", base.c_str(), 1);
    const std::string first = tempFolder();
    setTempFolder("");  // as a new run would
    EXPECT_EQ(tempFolder(), first);
    EXPECT_NE(first, usual + "/");
    EXPECT_NE(first, planted + "/");
    const auto made = testkit::namesIn(base, [](const std::string& name) { return name.rfind("dsh60-", 0) == 0; });
    EXPECT_EQ(made.size(), c.link ? 2u : 3u);  // what was planted and one replacement
    setTempFolder("");
  }
  unsetenv("TMPDIR");
}

// No private folder under the base, and the data folder's "tmp" another
// user's (a data folder several users share): a folder of our own beside it,
// taken again by later runs.
TEST(Folders, FallbackInASharedDataFolderIsOurOwn) {
  if (!canGiveAway()) GTEST_SKIP() << "needs someone else's folder: run as root";
  const std::string root = std::getenv("HOME");
  const std::string data = root + "/shared-data/";
  ASSERT_EQ(mkdir(data.c_str(), 01777), 0);
  ASSERT_EQ(chmod(data.c_str(), 01777), 0);
  ASSERT_EQ(mkdir((data + "tmp").c_str(), 0700), 0);
  ASSERT_EQ(chown((data + "tmp").c_str(), kSomeoneElse, kSomeoneElse), 0);
  touch(root + "/not-a-folder");
  setDataFolder(data);
  setenv("TMPDIR", (root + "/not-a-folder/sub").c_str(), 1);
  const std::string first = tempFolder();
  setTempFolder("");  // as a new run would
  EXPECT_EQ(tempFolder(), first);
  EXPECT_EQ(first.rfind(data + "tmp-", 0), 0u) << first;
  struct stat st;
  ASSERT_EQ(lstat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  setTempFolder("");
  setDataFolder("");
  unsetenv("TMPDIR");
}

// A page folder is stale when its lock can be taken, whatever its pid: runs
// in another pid namespace share the folder and may hold our pid or one that
// is dead here. The live runs are real processes holding their own folders.
TEST(Folders, PageFolderIsStaleOnlyWhenItsLockCanBeTaken) {
  const std::string root = std::getenv("HOME");
  const std::string t = root + "/pt/";
  mkdir(t.c_str(), 0700);
  // A run in a child that calls pageFolder() under `base`, tells its folder
  // and, when `stay`, keeps running until told to end.
  struct Run {
    pid_t pid = -1;
    bool stay = false;
    int toParent[2] = {-1, -1}, toChild[2] = {-1, -1};
  };
  auto start = [](const std::string& base, bool stay) {
    Run r;
    r.stay = stay;
    EXPECT_EQ(pipe(r.toParent), 0);
    EXPECT_EQ(pipe(r.toChild), 0);
    r.pid = fork();
    if (r.pid == 0) {
      setTempFolder(base);
      const std::string f = pageFolder();
      if (write(r.toParent[1], f.data(), f.size()) < 0) _exit(1);
      close(r.toParent[1]);
      char c;
      if (stay) while (read(r.toChild[0], &c, 1) < 0) {}  // a byte: the test is done
      _exit(0);
    }
    close(r.toParent[1]);
    close(r.toChild[0]);
    return r;
  };
  auto folderOf = [](Run& r) {
    std::string f;
    char buf[256];
    for (ssize_t n; (n = read(r.toParent[0], buf, sizeof buf)) > 0;) f.append(buf, size_t(n));
    close(r.toParent[0]);
    return f;
  };
  auto end = [](Run& r) {
    if (r.stay) {
      EXPECT_EQ(write(r.toChild[1], "x", 1), 1);
    }
    close(r.toChild[1]);
    waitpid(r.pid, nullptr, 0);
  };
  // The folder a run that has ended left, and its pid.
  auto endedRun = [&](const std::string& base) {
    Run r = start(base, false);
    const std::string f = folderOf(r);
    end(r);
    return std::make_pair(r.pid, f);
  };
  const auto [endedPid, endedFolder] = endedRun(root + "/pt-ended");
  const auto [linkedPid, linkedFolder] = endedRun(root + "/pt-linked");
  const auto [numberedPid, numberedFolder] = endedRun(root + "/pt-numbered");
  const auto [othersPid, othersFolder] = endedRun(root + "/pt-others");
  const auto [othersLockPid, othersLockFolder] = endedRun(root + "/pt-others-lock");
  const auto [nestedPid, nestedFolder] = endedRun(root + "/pt-nested");
  Run ours = start(root + "/pt-a", true), deadHere = start(root + "/pt-b", true);
  const std::string oursFolder = folderOf(ours), deadFolder = folderOf(deadHere);

  enum class Also { Nothing, FolderOthers, FilesOthers, SubFolder };
  struct Case {
    std::string name, from;  // a run's folder moved to `name`; none: a bare folder
    bool survives;           // its page is kept
    Also also = Also::Nothing;
  };
  const std::string me = std::to_string(getpid());
  const std::string dead = std::to_string(endedPid);
  std::vector<Case> cases = {
      {"pages-" + me, oursFolder, true},                // a live run with our pid
      {"pages-" + dead, deadFolder, true},              // a live run, its pid dead here
      {"pages-1", endedFolder, false},                  // a run that ended; pid 1 runs
      {"pages-" + dead + "-3", "", true},               // no lock to judge by
      {"pages-" + dead + "-4", numberedFolder, false},  // a run that ended under a taken name
      // Ended runs' folders, but someone else's, or holding someone else's lock file.
      {"pages-" + std::to_string(othersPid), othersFolder, true, Also::FolderOthers},
      {"pages-" + std::to_string(othersLockPid), othersLockFolder, true, Also::FilesOthers},
      // The run's files go; a folder in it, which no run makes, stays, and so does the folder.
      {"pages-" + std::to_string(nestedPid), nestedFolder, false, Also::SubFolder},
  };
  std::erase_if(cases, [](const Case& c) {
    return (c.also == Also::FolderOthers || c.also == Also::FilesOthers) && !canGiveAway();
  });
  for (const Case& c : cases) {
    const std::string path = t + c.name;
    if (c.from.empty()) {
      mkdir(path.c_str(), 0700);
    } else {
      ASSERT_EQ(rename(c.from.c_str(), path.c_str()), 0) << c.from;
    }
    touch(path + "/DSH60.htm");
    if (c.also == Also::FolderOthers) {
      ASSERT_EQ(chown(path.c_str(), kSomeoneElse, kSomeoneElse), 0);
    }
    if (c.also == Also::FilesOthers) {
      for (const std::string& f : testkit::namesIn(path, [](const std::string&) { return true; })) {
        ASSERT_EQ(chown((path + "/" + f).c_str(), kSomeoneElse, kSomeoneElse), 0) << f;
      }
    }
    if (c.also == Also::SubFolder) {
      ASSERT_EQ(mkdir((path + "/kept").c_str(), 0700), 0);
      touch(path + "/kept/DSH60.htm");
    }
  }
  // A link planted in the name of an ended run, to that run's folder: never followed.
  const std::string link = t + "pages-" + std::to_string(linkedPid);
  ASSERT_EQ(symlink(linkedFolder.c_str(), link.c_str()), 0);
  touch(linkedFolder + "DSH60.htm");

  setTempFolder(t);
  const std::string pages = pageFolder();
  for (const Case& c : cases) {
    EXPECT_EQ(slurp(t + c.name + "/DSH60.htm") == "x", c.survives) << c.name;
    // An ended run's folder goes itself, not only its files.
    struct stat folder;
    EXPECT_EQ(lstat((t + c.name).c_str(), &folder) == 0, c.survives || c.also == Also::SubFolder) << c.name;
    if (c.also == Also::SubFolder) {
      EXPECT_EQ(slurp(t + c.name + "/kept/DSH60.htm"), "x") << c.name;
    }
  }
  EXPECT_EQ(slurp(linkedFolder + "DSH60.htm"), "x");
  EXPECT_EQ(pages, t + "pages-" + me + "-1/");  // its own name is a live run's
  struct stat st;
  ASSERT_EQ(lstat(pages.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(pageFolder(), pages);
  end(ours);
  end(deadHere);
  setTempFolder("");
}

// Our own pid's folder at start is a dead run's (a pid used again): emptied
// once, before this run writes there; later calls keep this run's pages.
TEST(Folders, OwnPidPageFolderAtStartIsADeadRuns) {
  const std::string root = std::getenv("HOME");
  setTempFolder(root + "/pt-own");
  const std::string t = tempFolder();
  const std::string own = t + "pages-" + std::to_string(getpid());
  const std::string leftover = own + "/DSH60.htm.~" + std::to_string(getpid()) + "-1";
  const std::string beside = t + "DSH60.htm.~" + std::to_string(getpid()) + "-1";
  mkdir(own.c_str(), 0700);
  touch(leftover);
  touch(beside);
  EXPECT_EQ(pageFolder(), own + "/");
  EXPECT_NE(access(leftover.c_str(), F_OK), 0);
  EXPECT_EQ(slurp(beside), "x");
  const std::string page = own + "/DSH60.htm";
  touch(page);
  setTempFolder(root + "/pt-other");
  pageFolder();
  setTempFolder(root + "/pt-own");
  EXPECT_EQ(pageFolder(), own + "/");
  EXPECT_EQ(slurp(page), "x");
  setTempFolder("");
}

// The lock a run holds on its page folder is its own: a program it starts
// does not hold it on, and a link planted where the lock file goes is never
// followed (nor is the file it names made).
TEST(Folders, PageFolderLockIsThisRunsOwnFile) {
  kit::ensureApp();
  const std::string root = std::getenv("HOME");
  setTempFolder(root + "/pt-lock");
  const std::string pages = pageFolder();
  const std::string lock = lockFileName(pages);
  ASSERT_FALSE(lock.empty());
  const std::string listing = root + "/started-fds";
  EXPECT_EQ(launcher().runAndWait("/bin/sh -c \"ls -l /proc/self/fd/ > '" + listing + "'\""), 0);
  const std::string fds = slurp(listing);
  EXPECT_NE(fds.find(listing), std::string::npos) << fds;  // the program listed its files
  EXPECT_EQ(fds.find("/" + lock), std::string::npos) << fds;

  setTempFolder(root + "/pt-lock-link");
  const std::string t = tempFolder();
  const std::string own = t + "pages-" + std::to_string(getpid());
  const std::string target = t + "planted";
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), (own + "/" + lock).c_str()), 0);
  EXPECT_EQ(pageFolder(), own + "-1/");
  EXPECT_NE(access(target.c_str(), F_OK), 0);
  setTempFolder("");
}

TEST(Folders, AppFolderAndExeName) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  std::string exe(buf, size_t(n));
  EXPECT_EQ(appFolder(), exe.substr(0, exe.rfind('/') + 1));
  EXPECT_EQ(exeName(), exe.substr(exe.rfind('/') + 1));
  setExeName("DERVALIS");
  EXPECT_EQ(exeName(), "DERVALIS");
  setExeName("");
}

TEST(Folders, FindFileIgnoresCase) {
  const std::string root = std::string(std::getenv("HOME")) + "/";
  mkdir((root + "Skins").c_str(), 0755);
  touch(root + "QX000MN.INI");
  touch(root + "Skins/Azul.CSS");
  EXPECT_EQ(findFile(root, "qx000mn.ini"), root + "QX000MN.INI");
  EXPECT_EQ(findFile(root, "QX000MN.INI"), root + "QX000MN.INI");
  EXPECT_EQ(findFile(root, "skins\\azul.css"), root + "Skins/Azul.CSS");
  EXPECT_EQ(findFile(root, "missing.ini"), std::nullopt);
  EXPECT_EQ(findFile(root + "nowhere", "x"), std::nullopt);
}

TEST(Folders, AppendLineCp1252) {
  const std::string root = std::string(std::getenv("HOME")) + "/";
  const std::string log = root + "KVERR.LOG";
  EXPECT_TRUE(appendLineCp1252(log, "Respondió : Sí"));
  EXPECT_TRUE(appendLineCp1252(log, "línea 2"));
  EXPECT_EQ(slurp(log), "Respondi\xF3 : S\xED\r\nl\xEDnea 2\r\n");
  touch(root + "plain");
  EXPECT_FALSE(appendLineCp1252(root + "plain/KVERR.LOG", "x"));  // under a regular file
}
