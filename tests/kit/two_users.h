#pragma once
// Tests with two users: a child process gives up the super-user's rights
// (which would write anyway) for another user's and reports through its exit
// code. Run without root, the child keeps this user's rights. Two processes
// meet at a point of their own with Turns.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testkit {

// In a child: gives up the super-user's rights for `uid`'s, with the group
// `gid` and the further `groups`; exit code 90 when it cannot.
inline void becomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {}) {
  if (geteuid() == 0 &&
      (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
    _exit(90);
}

// Runs `body` in a child after `become`; its result is the child's exit
// code (93 when it throws), 128 + the signal when one ended it. `meanwhile`
// runs in this process while the child runs.
inline int runInChild(const std::function<void()>& become, const std::function<int()>& body,
                      const std::function<void()>& meanwhile = nullptr) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    become();
    int rc = 93;
    try {
      rc = body();
    } catch (...) {
    }
    _exit(rc);
  }
  if (meanwhile) meanwhile();
  int status = -1;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Two processes taking turns: one says it has come to a point and waits
// there until the other, having done its part, lets it go on. A process
// that ended closes its ends, so neither waits forever for a dead one.
struct Turns {
  int reached[2] = {-1, -1}, goOn[2] = {-1, -1};
  Turns() {
    if (pipe(reached) != 0 || pipe(goOn) != 0) throw std::runtime_error("pipe");
  }
  ~Turns() {
    for (int fd : {reached[0], reached[1], goOn[0], goOn[1]}) close(fd);
  }
  // In the child: here, and wait.
  void reach() {
    char c = 'r';
    if (write(reached[1], &c, 1) != 1 || read(goOn[0], &c, 1) != 1) _exit(94);
  }
  // In the parent: wait for the child to reach its point; let it go on.
  bool awaitChild() {
    close(std::exchange(reached[1], -1));
    char c = 0;
    return read(reached[0], &c, 1) == 1;
  }
  void letGo() {
    char c = 'g';
    if (write(goOn[1], &c, 1) != 1) ADD_FAILURE() << "the child is gone";
    close(std::exchange(goOn[1], -1));
  }
};

}  // namespace testkit
