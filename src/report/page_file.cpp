#include "report/page_file.h"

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
  path_ = path;
  bytes_ = 0;
  buf_.clear();
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) vb::raise(75, "Path/File access error", "PageFile");
}

void PageFile::writeLine(std::string_view utf8) {
  if (!f_) vb::raise(vb::err::BadFileMode, "Bad file name or number", "PageFile");
  std::string line = platform::toCp1252(utf8);
  buf_ += line;
  buf_ += "\r\n";
  bytes_ += line.size() + 2;
  if (buf_.size() >= kFlushAt) flush();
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
  if (std::fclose(f_) != 0) ok = false;
  f_ = nullptr;
  if (!ok) vb::raise(57, "Device I/O error", "PageFile");
}

}  // namespace report
