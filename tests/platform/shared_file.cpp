// Files in a folder several users share: the mode and group of what is made
// there, and a write in place that is cut short or read meanwhile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "kit/folder_names.h"
#include "kit/two_users.h"
#include "platform/shared_file.h"

using platform::InPlaceStep;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spill(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

const std::string kOld = "\"OLD\",\"1500|2500|\"\r\n\"OTHER\",\"700|800|900|\"\r\n";
const std::string kNew = "\"NEW\",\"1200|\"\r\n";

// A folder of its own under this run's home, with the file to write
// holding kOld and a folder where its work copy would go: the write has to
// happen in place.
struct InPlace {
  std::string folder, target, work;
  explicit InPlace(const std::string& name) {
    folder = std::string(std::getenv("HOME")) + "/" + name + "/";
    target = folder + "W.KVR";
    work = folder + "W.AUX";
    if (mkdir(folder.c_str(), 0755) != 0 || mkdir(work.c_str(), 0755) != 0) throw std::runtime_error("mkdir");
    spill(target, kOld);
  }
  platform::WriteOutcome write(const std::string& bytes) const {
    return platform::replaceWhole(target, work, [&](const std::optional<std::string>&) { return bytes; });
  }
};

}  // namespace

// A write in place killed at each of its steps: the next reader reads the
// old bytes or the new ones whole, and the next write starts from them and
// leaves them whole in the file itself.
TEST(SharedFile, InPlaceWriteCutShortLeavesOneWholeVersion) {
  struct Case {
    InPlaceStep step;
    const std::string& reads;
  };
  const Case cases[] = {
      {InPlaceStep::JournalFilled, kOld},     {InPlaceStep::JournalCommitted, kNew},
      {InPlaceStep::TargetHalfWritten, kNew}, {InPlaceStep::TargetWritten, kNew},
      {InPlaceStep::JournalCleared, kNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.step));
    const InPlace file("cut-" + std::to_string(int(c.step)));
    const int rc = testkit::runInChild([] {}, [&] {
      platform::setInPlaceSeam([&](InPlaceStep s) {
        if (s == c.step) _exit(7);
      });
      file.write(kNew);
      return 0;
    });
    ASSERT_EQ(rc, 7) << "not cut short at that step";
    EXPECT_EQ(platform::readReplaced(file.target), c.reads);
    if (c.step == InPlaceStep::TargetHalfWritten) {
      // Torn on the disk: the journal holds the new bytes whole.
      EXPECT_NE(slurp(file.target), kOld);
      EXPECT_NE(slurp(file.target), kNew);
    }
    const platform::WriteOutcome next = platform::replaceWhole(
        file.target, file.work, [](const std::optional<std::string>& now) { return now.value_or("none") + "+"; });
    EXPECT_TRUE(next) << next.error;
    EXPECT_EQ(slurp(file.target), c.reads + "+");
    EXPECT_EQ(platform::readReplaced(file.target), c.reads + "+");
    EXPECT_FALSE(exists(file.target + "-journal"));
  }
}

// While a write in place runs, a reader gets the new bytes from the journal
// once they are whole there, and is held off the file while it is torn.
TEST(SharedFile, ReadersNeverSeeAWriteInPlaceHalfDone) {
  const InPlace file("meanwhile");
  testkit::Turns committed, halfWritten;
  const int rc = testkit::runInChild(
      [] {},
      [&] {
        platform::setInPlaceSeam([&](InPlaceStep s) {
          if (s == InPlaceStep::JournalCommitted) committed.reach();
          if (s == InPlaceStep::TargetHalfWritten) halfWritten.reach();
        });
        return file.write(kNew) ? 0 : 3;
      },
      [&] {
        ASSERT_TRUE(committed.awaitChild());
        EXPECT_EQ(slurp(file.target), kOld);
        EXPECT_EQ(platform::readReplaced(file.target), kNew);
        committed.letGo();
        ASSERT_TRUE(halfWritten.awaitChild());
        const int fd = open(file.target.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock asked {};
        asked.l_type = F_RDLCK;
        asked.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(fd, F_OFD_GETLK, &asked), 0);
        close(fd);
        EXPECT_EQ(asked.l_type, F_WRLCK) << "a reader would read the file torn";
        halfWritten.letGo();
      });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(slurp(file.target), kNew);
  EXPECT_EQ(platform::readReplaced(file.target), kNew);
}

// What a user with umask 022 makes in a folder: read and write for the
// owner, for the group and for others as far as the folder lets them
// write, in the folder's group; a replaced file keeps its own bits too.
TEST(SharedFileOfTwoUsers, ModesAndGroupFollowTheFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs two users: run as root";
  constexpr uid_t kUser = 65533;
  constexpr gid_t kCommon = 65532;  // the folder's group, not the user's first
  struct Case {
    mode_t folderMode;
    gid_t folderGroup;
    uid_t folderOwner;
    mode_t made;      // appended, replaced or opened anew
    mode_t replaced;  // a file of mode 0640 replaced
  };
  const Case cases[] = {
      {01777, 0, 0, 0666, 0666},
      {02775, kCommon, 0, 0660, 0660},
      {00775, kCommon, 0, 0660, 0660},
      {00755, kUser, kUser, 0600, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.folderMode);
    std::string folder = "/tmp/dsh60-modes-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder.data()));
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderGroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    folder += "/";
    const std::string kept = folder + "K.KVR";
    spill(kept, "k");
    ASSERT_EQ(chown(kept.c_str(), kUser, kUser), 0);
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    const int rc = testkit::runInChild([] { testkit::becomeUser(kUser, kUser, {kCommon}); }, [&] {
      umask(022);
      auto bytes = [](const std::optional<std::string>&) { return std::string("x"); };
      const int opened = platform::openShared(folder + "O.KVR", O_RDWR | O_CREAT | O_CLOEXEC);
      if (opened >= 0) close(opened);
      const bool ok = platform::appendRecord(folder + "A.TXT", "x") &&
                      platform::replaceWhole(folder + "R.KVR", folder + "R.AUX", bytes) &&
                      platform::replaceWhole(kept, folder + "K.AUX", bytes) && opened >= 0;
      return ok ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
    for (const char* name : {"A.TXT", "R.KVR", "O.KVR", "K.KVR"}) {
      struct stat st {};
      ASSERT_EQ(stat((folder + name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_mode & 07777, std::string(name) == "K.KVR" ? c.replaced : c.made) << name;
      EXPECT_EQ(st.st_uid, kUser) << name;
      if (c.folderGroup) {
        EXPECT_EQ(st.st_gid, c.folderGroup) << name;
      }
    }
    const auto names = testkit::namesIn(folder, [](const std::string&) { return true; });
    EXPECT_EQ(names.size(), 4u) << "a work copy or journal left behind";
    for (const std::string& name : names) std::remove((folder + name).c_str());
    rmdir(folder.c_str());
  }
}
