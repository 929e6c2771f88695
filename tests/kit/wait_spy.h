#pragma once
// While a WaitSpy lives, connections opened through SQLite's default file
// layer report when they sleep, which a connection does only while it waits
// for a lock.

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace kit {

class WaitSpy {
 public:
  // Connections sleep as they would.
  WaitSpy() : WaitSpy(-1, nullptr) {}
  // Connections do not sleep: their sleeps are added up, and once they have
  // slept `releaseAfterMs` in all, `release` runs (once, on the waiting
  // connection's thread) to let go of the lock it waits for. SQLite's busy
  // timeout counts the sleeps it asks for, not the clock: a wait shorter
  // than `releaseAfterMs` gives up before the release, a longer one sees it.
  WaitSpy(int releaseAfterMs, std::function<void()> release) {
    // Out of SQLite's list before it is written over: its link to the next
    // layer is part of what is copied.
    sqlite3_vfs_unregister(&spy_);
    base_ = sqlite3_vfs_find(nullptr);
    spy_ = *base_;
    spy_.zName = "dsh60-wait-spy";
    spy_.xSleep = [](sqlite3_vfs*, int micros) {
      waited = true;
      if (releaseAfterMs_ < 0) return base_->xSleep(base_, micros);
      sleptMicros_ += micros;
      if (release_ && sleptMicros_ >= int64_t(releaseAfterMs_) * 1000) std::exchange(release_, nullptr)();
      return micros;
    };
    waited = false;
    sleptMicros_ = 0;
    releaseAfterMs_ = releaseAfterMs;
    release_ = std::move(release);
    sqlite3_vfs_register(&spy_, 1);
  }
  ~WaitSpy() {
    sqlite3_vfs_register(base_, 1);
    sqlite3_vfs_unregister(&spy_);
    // Connections still open on it sleep again.
    releaseAfterMs_ = -1;
    release_ = nullptr;
  }
  WaitSpy(const WaitSpy&) = delete;
  WaitSpy& operator=(const WaitSpy&) = delete;
  static inline std::atomic<bool> waited{false};
  // Whether the release has run.
  static bool released() { return releaseAfterMs_ >= 0 && !release_; }
  // How long connections have slept meanwhile, in ms (counted only when
  // they do not sleep).
  static int64_t sleptMs() { return sleptMicros_ / 1000; }

 private:
  static inline sqlite3_vfs* base_ = nullptr;
  static inline sqlite3_vfs spy_{};
  static inline int releaseAfterMs_ = -1;
  static inline int64_t sleptMicros_ = 0;
  static inline std::function<void()> release_;
};

}  // namespace kit
