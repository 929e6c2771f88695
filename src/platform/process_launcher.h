#pragma once
// Starting sibling programs and opening documents. Production uses Qt;
// tests install a RecordingLauncher and read what would have been started.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts `program` without waiting for it, handing it `argument` as ONE
  // argument (never split by a shell; none when empty). Fills *pid.
  virtual bool startDetached(const std::string& program, const std::string& argument,
                             int64_t* pid) = 0;
  // Opens a document or an address with the program the desktop associates with it.
  virtual bool openDocument(const std::string& text) = 0;
  // Runs a command line (the program, then its arguments; double quotes
  // keep blanks inside one) and waits for it to end while the event loop
  // goes on. Its exit code; none when it cannot be started.
  virtual std::optional<int> runAndWait(const std::string& commandLine) = 0;
};

class QtLauncher : public ProcessLauncher {
 public:
  bool startDetached(const std::string& program, const std::string& argument,
                     int64_t* pid) override;
  // QDesktopServices::openUrl(QUrl::fromUserInput(text, current folder, AssumeLocalFile)).
  bool openDocument(const std::string& text) override;
  // A nested event loop until the process ends; it reads nothing from us
  // and its output is discarded. The program's windows open as it chooses
  // (no window state is handed on).
  std::optional<int> runAndWait(const std::string& commandLine) override;
};

class RecordingLauncher : public ProcessLauncher {
 public:
  struct Call {
    enum class Kind { Start, Open, Run } kind;
    std::string program;   // the document for Open
    std::string argument;
  };
  bool startDetached(const std::string& program, const std::string& argument,
                     int64_t* pid) override;
  bool openDocument(const std::string& text) override;
  std::optional<int> runAndWait(const std::string& commandLine) override;  // the command line as `program`

  std::vector<Call> calls;
  bool startResult = true;   // what startDetached reports
  int64_t nextPid = 4242;    // pid handed out on success (0 on failure)
  bool openResult = true;
  std::optional<int> runResult = 0;  // what runAndWait reports
};

// The launcher in use: a QtLauncher unless one was installed (nullptr restores it).
ProcessLauncher& launcher();
void setLauncher(ProcessLauncher* l);

}  // namespace platform
