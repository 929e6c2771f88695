#pragma once
// Tests with two users: a child process gives up the super-user's rights
// (which would write anyway) for another user's and reports through its exit
// code. Run without root, the child keeps this user's rights.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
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

}  // namespace testkit
