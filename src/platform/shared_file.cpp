#include "platform/shared_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace platform {

namespace {

std::function<void(InPlaceStep)> gSeam;

void reached(InPlaceStep s) {
  if (gSeam) gSeam(s);
}

// A descriptor closed when it goes out of scope.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset(int f = -1) {
    if (fd >= 0) ::close(fd);
    fd = f;
  }
};

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

mode_t modeFor(const struct stat& folder) {
  mode_t m = 0600;
  if (folder.st_mode & S_IWGRP) m |= 0060;
  if (folder.st_mode & S_IWOTH) m |= 0006;
  return m;
}

bool writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

// A step whose failure is no error.
void mayFail(int) {}

// A regular file of ours gets the folder's group and at least `want`;
// another user's is left as it is, and so is one with other names (a link
// someone made to it). A user outside the folder's group keeps
// the file's group.
void widen(int fd, const struct stat& folder, mode_t want) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1 || st.st_uid != geteuid()) return;
  if (st.st_gid != folder.st_gid) mayFail(fchown(fd, uid_t(-1), folder.st_gid));
  if ((st.st_mode & want) != want) mayFail(fchmod(fd, (st.st_mode & 0777) | want));
}

// Makes `path` with its mode and group set before its name appears, so that
// no other user finds it narrower for a moment: an unnamed file linked in,
// else (a file system without them) made and then widened. -1 with EEXIST
// when a file of that name came first.
int createShared(const std::string& path, int flags, const struct stat& folder, mode_t want) {
  const int access = writes(flags) ? (flags & O_ACCMODE) : O_RDWR;
  const int keep = flags & (O_APPEND | O_CLOEXEC);
  const int unnamed = ::open(folderOf(path).c_str(), O_TMPFILE | access | keep, 0600);
  if (unnamed >= 0) {
    widen(unnamed, folder, want);
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return unnamed;
    const int err = errno;
    ::close(unnamed);
    if (err == EEXIST) {
      errno = err;
      return -1;
    }
  }
  const int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_CREAT | O_EXCL, want);
  if (fd >= 0) widen(fd, folder, want);
  return fd;
}

// Writes all of `data` at `at`, or where the descriptor stands (appending)
// when `at` is negative, going on after a short write; 0 or the errno.
int writeAllAt(int fd, const char* data, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n =
        at < 0 ? ::write(fd, data + done, size - done) : ::pwrite(fd, data + done, size - done, at + off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += size_t(n);
  }
  return 0;
}

// The whole file from its start; nullopt when it cannot be read.
std::optional<std::string> readAll(int fd) {
  std::string out;
  char buf[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return out;
    out.append(buf, size_t(n));
    at += n;
  }
}

bool lockWhole(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  while (fcntl(fd, F_OFD_SETLKW, &fl) != 0)
    if (errno != EINTR) return false;
  return true;
}

// `path` names the file open at `fd`, a plain file with no other name.
bool stillNamed(const std::string& path, int fd) {
  struct stat named, held;
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino && S_ISREG(held.st_mode) && held.st_nlink == 1;
}

// ---- the journal of an in-place write: a header, then the new bytes.
// A header that names the file's identity and the bytes' length and hash
// marks the bytes whole; a journal without one is no journal.
constexpr char kMagic[8] = {'d', 's', 'h', '6', '0', 'j', 'n', 'l'};
struct Header {
  char magic[8];
  uint64_t length, dev, ino, hash;
};

std::string journalOf(const std::string& path) { return path + "-journal"; }

uint64_t hashOf(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The new bytes a journal holds whole for the file `target`; nullopt when
// it holds none (empty, cut short, or written for a file since replaced).
std::optional<std::string> committedBytes(int journal, const struct stat& target) {
  struct stat js;
  if (fstat(journal, &js) != 0 || !S_ISREG(js.st_mode) || js.st_size < off_t(sizeof(Header))) return std::nullopt;
  std::optional<std::string> all = readAll(journal);
  if (!all || all->size() < sizeof(Header)) return std::nullopt;
  Header h;
  std::memcpy(&h, all->data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.length != all->size() - sizeof h ||
      h.dev != uint64_t(target.st_dev) || h.ino != uint64_t(target.st_ino))
    return std::nullopt;
  std::string bytes = all->substr(sizeof h);
  if (hashOf(bytes) != h.hash) return std::nullopt;
  return bytes;
}

// Keeps `bytes` whole in the journal for the file `target`: the bytes
// first, the header that marks them whole last.
int commitJournal(int journal, const std::string& bytes, const struct stat& target) {
  if (ftruncate(journal, 0) != 0) return errno;
  if (int err = writeAllAt(journal, bytes.data(), bytes.size(), off_t(sizeof(Header)))) return err;
  reached(InPlaceStep::JournalFilled);
  Header h;
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.length = bytes.size();
  h.dev = uint64_t(target.st_dev);
  h.ino = uint64_t(target.st_ino);
  h.hash = hashOf(bytes);
  if (int err = writeAllAt(journal, reinterpret_cast<const char*>(&h), sizeof h, 0)) return err;
  if (fsync(journal) != 0) return errno;
  reached(InPlaceStep::JournalCommitted);
  return 0;
}

// A work copy made anew with `mode`: one left by a write cut short is
// removed first. -1 when none can be made (another user's copy in a sticky
// folder, which could not be renamed there either).
int makeWorkCopy(const std::string& work, mode_t mode, const struct stat* folder) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (folder) mayFail(fchown(fd, uid_t(-1), folder->st_gid));
      mayFail(fchmod(fd, mode));
      return fd;
    }
    if (errno != EEXIST || (::unlink(work.c_str()) != 0 && errno != ENOENT)) return -1;
  }
  return -1;
}

// The journal a writer holds the lock of. It goes when the writer lets go
// of it empty (and the folder lets this user remove it); a journal that
// holds bytes whole stays for the readers.
struct HeldJournal {
  std::string path;
  Fd file;
  explicit HeldJournal(std::string p) : path(std::move(p)) {}
  HeldJournal(const HeldJournal&) = delete;
  HeldJournal& operator=(const HeldJournal&) = delete;
  ~HeldJournal() {
    struct stat st;
    if (file.fd >= 0 && fstat(file.fd, &st) == 0 && st.st_size == 0 && stillNamed(path, file.fd))
      ::unlink(path.c_str());
  }
  void empty() const {
    struct stat st;
    if (file.fd >= 0 && fstat(file.fd, &st) == 0 && st.st_size > 0 && ftruncate(file.fd, 0) == 0)
      fsync(file.fd);
  }
};

}  // namespace

int openShared(const std::string& path, int flags) {
  struct stat folder;
  const bool known = ::stat(folderOf(path).c_str(), &folder) == 0;
  const mode_t want = known ? modeFor(folder) : mode_t(0600);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path.c_str(), flags & ~(O_CREAT | O_EXCL));
    if (fd >= 0) {
      if (writes(flags) && known) widen(fd, folder, want);
      return fd;
    }
    if (errno != ENOENT || !(flags & O_CREAT) || !known) return -1;
    const int made = createShared(path, flags, folder, want);
    if (made >= 0 || errno != EEXIST) return made;
  }
  return -1;
}

WriteOutcome appendRecord(const std::string& path, const std::string& bytes) {
  const int fd = openShared(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC);
  if (fd < 0) return {errno, false};
  int err = writeAllAt(fd, bytes.data(), bytes.size(), -1);
  if (::close(fd) != 0 && err == 0) err = errno;
  return {err, true};
}

std::optional<std::string> readReplaced(const std::string& path) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return std::nullopt;
  // An in-place write holds the file whole: read before it or after it.
  lockWhole(file.fd, F_RDLCK);
  struct stat st;
  if (fstat(file.fd, &st) == 0) {
    Fd journal(::open(journalOf(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (journal.fd >= 0)
      if (auto bytes = committedBytes(journal.fd, st)) return bytes;
  }
  return readAll(file.fd);
}

WriteOutcome replaceWhole(const std::string& path, const std::string& work,
                          const std::function<std::string(const std::optional<std::string>&)>& make) {
  // Writers take turns on the journal, which no write renames; a writer
  // that removed it at its end sends the next one to a new journal.
  HeldJournal journal(journalOf(path));
  int journalError = 0;
  for (int attempt = 0; attempt < 100 && journal.file.fd < 0; ++attempt) {
    Fd fd(openShared(journal.path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) {
      journalError = errno;
      break;
    }
    lockWhole(fd.fd, F_WRLCK);
    if (stillNamed(journal.path, fd.fd)) std::swap(journal.file.fd, fd.fd);
  }

  // The bytes as they stand: a journal's, when a write in place was cut short.
  std::optional<std::string> current;
  struct stat target {};
  bool exists = false;
  {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0 && errno != ENOENT) return {errno, false};
    if (file.fd >= 0 && fstat(file.fd, &target) == 0) {
      exists = true;
      if (journal.file.fd >= 0) current = committedBytes(journal.file.fd, target);
      if (!current) current = readAll(file.fd);
      if (!current) return {EIO, false};
    }
  }
  const std::string bytes = make(current);

  struct stat folder;
  const bool known = ::stat(folderOf(path).c_str(), &folder) == 0;
  mode_t mode = known ? modeFor(folder) : mode_t(0600);
  if (exists) mode |= target.st_mode & 0666;

  // A work copy renamed over the file in one step.
  int err = 0;
  if (Fd copy(makeWorkCopy(work, mode, known ? &folder : nullptr)); copy.fd >= 0) {
    err = writeAllAt(copy.fd, bytes.data(), bytes.size(), -1);
    if (!err && fsync(copy.fd) != 0) err = errno;
    copy.reset();
    if (!err && ::rename(work.c_str(), path.c_str()) == 0) {
      journal.empty();  // what it held was for the file just replaced
      return {0, true};
    }
    if (!err) err = errno;
    ::unlink(work.c_str());
    // A sticky folder keeps another user's file from being renamed over.
    if (err != EPERM && err != EACCES) return {err, true};
  }

  // In place, the new bytes kept whole in the journal first.
  if (journal.file.fd < 0) return {journalError ? journalError : (err ? err : EACCES), false};
  Fd file(openShared(path, O_WRONLY | O_CREAT | O_CLOEXEC));
  if (file.fd < 0 || fstat(file.fd, &target) != 0) return {errno, false};
  if ((err = commitJournal(journal.file.fd, bytes, target))) {
    journal.empty();
    return {err, true};
  }
  // Readers wait for the file to be whole again.
  lockWhole(file.fd, F_WRLCK);
  const size_t half = bytes.size() / 2;
  err = writeAllAt(file.fd, bytes.data(), half, 0);
  if (!err) reached(InPlaceStep::TargetHalfWritten);
  if (!err) err = writeAllAt(file.fd, bytes.data() + half, bytes.size() - half, off_t(half));
  if (!err && ftruncate(file.fd, off_t(bytes.size())) != 0) err = errno;
  if (!err && fsync(file.fd) != 0) err = errno;
  // A failure here leaves the journal: readers still get the new bytes whole.
  if (err) return {err, true};
  reached(InPlaceStep::TargetWritten);
  journal.empty();
  reached(InPlaceStep::JournalCleared);
  return {0, true};
}

std::string writeRefusal(const std::string& what, const std::string& path, int error) {
  std::string words = what + ": " + path;
  if (error == 0) return words;
  words += " (" + std::string(std::strerror(error)) + ")";
  if (error == EACCES || error == EPERM)
    words += ". Verifique que el usuario tenga permiso de escritura en ese archivo y en su carpeta.";
  return words;
}

void setInPlaceSeam(std::function<void(InPlaceStep)> seam) { gSeam = std::move(seam); }

}  // namespace platform
