#pragma once
// Error handling by statement. A trapped procedure runs each statement through a
// Trap: the handler's answer Retry re-runs the failing statement, Next goes on
// with the following one, Leave leaves the procedure. A test that fails under
// Next counts as true. ProgramEnded is never caught here.

#include <functional>
#include <vector>

#include "platform/vb.h"

namespace platform {

enum class Action { Retry, Next, Leave };

// Maps a message box answer (see platform/ui.h): 4 Retry, 5 Next, anything else Leave.
inline Action actionFromAnswer(int answer) {
  return answer == 4 ? Action::Retry : answer == 5 ? Action::Next : Action::Leave;
}

class Trap {
 public:
  using Handler = std::function<Action(const vb::Error&)>;
  explicit Trap(Handler h) : handler_(std::move(h)) {}

  // Runs one statement. Returns false when the procedure must leave.
  template <class F>
  bool operator()(F&& stmt) {
    for (;;) {
      try {
        stmt();
        return true;
      } catch (const vb::Error& e) {
        switch (handler_(e)) {
          case Action::Retry: continue;
          case Action::Next: return true;
          case Action::Leave: left_ = true; return false;
        }
      }
    }
  }
  // Runs a condition. nullopt means leave; a failing test under Next is true.
  template <class F>
  std::optional<bool> test(F&& cond) {
    for (;;) {
      try {
        return bool(cond());
      } catch (const vb::Error& e) {
        switch (handler_(e)) {
          case Action::Retry: continue;
          case Action::Next: return true;
          case Action::Leave: left_ = true; return std::nullopt;
        }
      }
    }
  }
  bool left() const { return left_; }

 private:
  Handler handler_;
  bool left_ = false;
};

// Handler of the ignored style: every failing step is skipped silently.
inline Action ignoreAll(const vb::Error&) { return Action::Next; }

// Procedures with numbered steps and jumps. Each step returns the index of
// the step to run next (or -1 for the following one, or `end` to finish).
// Under Next, a failing step continues with the following index.
struct StepTable {
  static constexpr int next = -1;
  static constexpr int end = -2;
  using Step = std::function<int()>;
  // Returns false when the handler said Leave.
  static bool run(const std::vector<Step>& steps, const Trap::Handler& handler, int start = 0) {
    int i = start;
    while (i >= 0 && i < int(steps.size())) {
      int target = next;
      bool retry;
      do {
        retry = false;
        try {
          target = steps[i]();
        } catch (const vb::Error& e) {
          Action a = handler(e);
          if (a == Action::Retry) retry = true;
          else if (a == Action::Leave) return false;
          else target = next;
        }
      } while (retry);
      if (target == end) return true;
      i = (target == next) ? i + 1 : target;
    }
    return true;
  }
};

}  // namespace platform
