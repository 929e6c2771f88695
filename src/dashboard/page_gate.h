#pragma once
// One gate per main window, busy for the whole of a page-request action:
// from the decision of a link, click or command through its queries (which
// let events run) to the display of the page. While busy, links are
// dropped, commands wait in a queue of one, and closing a window is put off
// until the outermost action has returned.

#include <functional>
#include <utility>
#include <vector>

namespace dashboard {

class PageGate {
 public:
  using Action = std::function<void()>;
  // `post` runs an action later, back in the event loop (QTimer in the
  // window, direct calls in tests).
  explicit PageGate(std::function<void(Action)> post) : post_(std::move(post)) {}

  class Scope {
   public:
    explicit Scope(PageGate& g) : g_(&g) { ++g_->depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() {
      if (--g_->depth_ == 0) g_->release();
    }

   private:
    PageGate* g_;
  };

  bool busy() const { return depth_ > 0; }
  int depth() const { return depth_; }

  // A command that arrived while busy; a later one replaces it.
  void queue(Action a) { pending_ = std::move(a); }
  // A close that arrived while busy; every one is kept (main window, pop-up).
  void deferClose(Action a) { closes_.push_back(std::move(a)); }
  bool closePending() const { return !closes_.empty(); }
  // Run at once when the outermost action returns, before anything queued.
  void onRelease(Action a) { released_ = std::move(a); }

 private:
  void release() {
    if (released_) released_();
    // Closes first: a command queued behind the main window's close finds
    // the window shut and does nothing.
    auto closes = std::move(closes_);
    closes_.clear();
    for (auto& c : closes) post_(std::move(c));
    if (pending_) {
      Action a = std::move(pending_);
      pending_ = nullptr;
      post_(std::move(a));
    }
  }

  std::function<void(Action)> post_;
  int depth_ = 0;
  Action pending_;
  Action released_;
  std::vector<Action> closes_;
};

}  // namespace dashboard
