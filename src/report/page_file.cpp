#include "report/page_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/text.h"
#include "platform/vb.h"

namespace report {

namespace {
constexpr size_t kFlushAt = 64 * 1024;
}

PageFile::~PageFile() {
  try {
    close();
  } catch (...) {
    // A destructor must not throw; the caller saw the page as written.
  }
}

void PageFile::open(const std::string& path) {
  close();
  placed_ = false;
  path_ = path;
  bytes_ = 0;
  buf_.clear();
  // Written beside the page under a name of its own and renamed into place
  // on close: a browser never reads half a page, and a link planted at the
  // page's path is replaced, never followed.
  // A name already taken (a dead run's with our pid) is left alone: the
  // next one is tried, and only a file made here is ever removed.
  static std::atomic<unsigned> serial{0};
  int fd = -1;
  do {
    temp_ = path + ".~" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EEXIST);
  if (fd >= 0) f_ = fdopen(fd, "wb");
  if (!f_) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(temp_.c_str());
    }
    temp_.clear();
    vb::raise(75, "Path/File access error", "PageFile");
  }
}

void PageFile::writeLine(std::string_view utf8) {
  if (!f_) vb::raise(vb::err::BadFileMode, "Bad file name or number", "PageFile");
  const size_t before = buf_.size();
  try {
    platform::appendCp1252Html(buf_, utf8);
    buf_ += "\r\n";
  } catch (...) {
    buf_.resize(before);  // a line goes whole or not at all
    throw;
  }
  const uint64_t added = buf_.size() - before;
  if (limit_ > 0 && bytes_ + added > limit_) {
    const uint64_t held = bytes_;
    drop();
    throw PageTooLarge{held};
  }
  bytes_ += added;
  if (buf_.size() >= kFlushAt) flush();
}

void PageFile::drop() {
  buf_.clear();
  std::fclose(f_);
  f_ = nullptr;
  ::unlink(temp_.c_str());
  temp_.clear();
}

void PageFile::flush() {
  if (!f_ || buf_.empty()) return;
  size_t want = buf_.size();
  size_t n = std::fwrite(buf_.data(), 1, want, f_);
  buf_.clear();
  if (n == want && std::ferror(f_) == 0) return;
  vb::raise(57, "Device I/O error", "PageFile");
}

void PageFile::close() {
  if (!f_) return;
  bool ok = true;
  try {
    flush();
  } catch (const vb::Error&) {
    ok = false;
  }
  // A write that failed earlier (raised from writeLine) leaves the stream's
  // error set: the page is incomplete and must not replace the previous one.
  if (std::ferror(f_)) ok = false;
  if (std::fclose(f_) != 0) ok = false;
  f_ = nullptr;
  // A failed write leaves the previous page in place.
  if (ok && std::rename(temp_.c_str(), path_.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp_.c_str());
  placed_ = ok;
  temp_.clear();
  if (!ok) vb::raise(57, "Device I/O error", "PageFile");
}

}  // namespace report
