#pragma once
// The life of a page request in one window, without widgets: a link, click
// or command starts an action, which reads the screen (gathering), runs its
// statements (querying), has the page written (writing) and points the
// browser at the file (loading) until the browser has it (shown), or the
// user stops it (cancelled), or the browser could not show it (failed).
//
// What the window shows follows from here: the progress box, the Cancel
// button and the tree lock are up from the start of a write until the
// browser is done with that page (or the load is stopped). While an action
// is busy, links are dropped, commands wait in a queue of one and a close
// is put off until the outermost action has returned.

#include <functional>
#include <utility>
#include <vector>

namespace report {

enum class PageState { Idle, Gathering, Querying, Writing, Loading, Shown, Cancelled, Failed };

enum class PageEvent {
  Begin,    // an action starts (nested ones only count)
  Query,    // the action runs its statements
  Write,    // the page writer starts a page
  Written,  // the page writer is done (complete, cut or cancelled)
  Load,     // the browser was pointed at the page file
  Loaded,   // the browser finished a load
  LoadFailed,  // the browser finished a load it could not show
  Elsewhere,   // the page was shown in another window's browser
  Cancel,   // the Cancel button, or a close during the action
  Return,   // the outermost action returned (nested ones only count)
};

// What an event asks of the window beside the display that follows from the state.
namespace effect {
constexpr unsigned kNone = 0;
constexpr unsigned kRefused = 1u << 0;          // Write: another page is being written
constexpr unsigned kResetProgress = 1u << 1;    // a new write: the box starts at 0
constexpr unsigned kCompleteProgress = 1u << 2; // the file is complete: the box shows 100 %
constexpr unsigned kStopLoad = 1u << 3;         // the browser stops its load
constexpr unsigned kRunDeferred = 1u << 4;      // closes, then the queued command, are posted
}  // namespace effect

class PageAction {
 public:
  using Action = std::function<void()>;
  // `post` runs an action later, back in the event loop (QTimer in the
  // window, a list in tests).
  explicit PageAction(std::function<void(Action)> post) : post_(std::move(post)) {}

  // Begin on construction, Return when the outermost one ends.
  class Scope {
   public:
    explicit Scope(PageAction& a) : a_(&a) { a_->handle(PageEvent::Begin); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { a_->handle(PageEvent::Return); }

   private:
    PageAction* a_;
  };

  // Applies one event; returns the effects (effect::k...) the window carries out.
  unsigned handle(PageEvent e);

  PageState state() const { return state_; }
  bool busy() const { return depth_ > 0; }
  int depth() const { return depth_; }
  // The progress box, the Cancel button and the tree lock are up.
  bool showsProgress() const { return progress_; }
  // The page writer's cancel flag: set by Cancel, cleared by the next write
  // unless a close is waiting.
  bool cancelFlag() const { return cancel_; }

  // A command that arrived while busy; a later one replaces it.
  void queue(Action a) { pending_ = std::move(a); }
  // A close that arrived while busy (every one is kept) runs when the
  // outermost action returns. `cancelsPage`: the close is this window's
  // own, so the page in progress and any later write are cancelled.
  void deferClose(Action a, bool cancelsPage = false);
  bool closePending() const { return !closes_.empty(); }
  // The window's own close was put off by an action (it stays so).
  bool closing() const { return closing_; }
  // Runs whenever the display changed (state or progress), for the window to redraw.
  void onChange(Action a) { changed_ = std::move(a); }

 private:
  void complete(PageState to);

  std::function<void(Action)> post_;
  Action changed_;
  PageState state_ = PageState::Idle;
  PageState display_ = PageState::Idle;  // the browser's side, kept through an action
  int depth_ = 0;
  bool progress_ = false;
  bool cancel_ = false;
  bool loadedDuring_ = false;  // a load ended while the action was busy
  bool loadFailed_ = false;    // ... and could not show its page
  bool closing_ = false;       // this window's close waits for the action
  Action pending_;
  std::vector<Action> closes_;
};

const char* pageStateName(PageState s);

}  // namespace report
