#pragma once
// Files in a folder that several users may share (the data folder, mode 1777,
// or 2775 with a common group). A file made or replaced here gets the owner's
// read and write bits, and the group's and others' where the folder lets them
// write, whatever the umask, and the folder's group: no user's file stops
// another's write. A file of ours found with fewer of those bits gets them
// when it is opened for writing.

#include <functional>
#include <optional>
#include <string>

namespace platform {

// open(2) of `path`. A file it makes (O_CREAT) gets 0600, plus 0060 when
// the folder lets its group write, plus 0006 when it lets others write, and
// the folder's group, before its name appears; a file of ours opened for
// writing is widened to them. An existing file is opened without O_CREAT,
// which a sticky folder may refuse for another user's file (Linux's
// protected_regular). -1 with errno on failure.
int openShared(const std::string& path, int flags);

// The result of a write: `error` is 0 or the errno of the failure, `opened`
// tells a file that could not be opened from a write that failed.
struct WriteOutcome {
  int error = 0;
  bool opened = false;
  explicit operator bool() const { return error == 0; }
};

// Appends `bytes` with one write(2) on a descriptor opened for appending,
// so that two programs never interleave their records.
WriteOutcome appendRecord(const std::string& path, const std::string& bytes);

// Replaces the file `path` with make(its current bytes, nullopt when there is
// none) whole, writers taking turns. The work copy `work` gets the mode of
// the file it replaces (widened as above) and is renamed over it. Where the
// folder refuses that (a sticky folder and another user's file) or the work
// copy cannot be made, the file is written in place, after the new bytes
// were kept whole in "<path>-journal": a write cut short at any point leaves
// readReplaced() the old bytes or the new ones whole.
WriteOutcome replaceWhole(const std::string& path, const std::string& work,
                          const std::function<std::string(const std::optional<std::string>&)>& make);

// The bytes of a file that replaceWhole() writes; nullopt when it cannot be
// opened.
std::optional<std::string> readReplaced(const std::string& path);

// The words a user gets when `path` cannot be written for `error`: the
// runtime's text `what` ("Path/File access error"), the path, the reason,
// and, for a refusal, what to do about it.
std::string writeRefusal(const std::string& what, const std::string& path, int error);

// Tests: called at each step of an in-place write, to cut it short there.
enum class InPlaceStep { JournalFilled, JournalCommitted, TargetHalfWritten, TargetWritten, JournalCleared };
void setInPlaceSeam(std::function<void(InPlaceStep)> seam);

}  // namespace platform
