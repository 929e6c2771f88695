#pragma once
// A page or style-sheet file as the suite writes it: one line per write
// ended by CR LF, Windows-1252 (a character without a byte as "&#NNNN;").
// Lines go to a temporary file beside the page, renamed over the page on
// close, so a reader sees the previous page or the whole new one. Whatever
// was written is shown when the writer stops early (close publishes it); a
// failed write, or a line past the byte limit, keeps the previous page. The
// destructor closes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace report {

// Thrown by PageFile::writeLine for a line that would take the file past its
// byte limit; the file is dropped by then.
struct PageTooLarge {
  uint64_t bytesWritten;  // what the file held before that line
};

class PageFile {
 public:
  PageFile() = default;
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Raises vb::Error 75 (path/file access error) when the file cannot be created.
  void open(const std::string& path);
  // One line; raises 52 when the file is not open, 57 on a write failure.
  // A line past the byte limit drops the file (the previous page stays) and
  // throws PageTooLarge.
  void writeLine(std::string_view utf8);
  // The most bytes the file may hold; 0: no limit. Kept across opens.
  void setByteLimit(uint64_t bytes) { limit_ = bytes; }
  // Flushes and closes; harmless when already closed. Raises 57 when the
  // buffered text cannot be written (the file is closed all the same).
  void close();
  bool isOpen() const { return f_ != nullptr; }
  const std::string& path() const { return path_; }
  // Bytes written since open (after conversion, CR LF included).
  uint64_t bytesWritten() const { return bytes_; }
  // The last open's file was put in place of the page (by a close that
  // succeeded); false while open, after a failure or a drop.
  bool placed() const { return placed_; }

 private:
  void flush();
  void drop();
  std::FILE* f_ = nullptr;
  std::string path_;
  std::string temp_;  // where the lines go until close
  std::string buf_;
  uint64_t bytes_ = 0;
  uint64_t limit_ = 0;
  bool placed_ = false;
};

}  // namespace report
