#include "report/page_action.h"

namespace report {

const char* pageStateName(PageState s) {
  switch (s) {
    case PageState::Idle: return "idle";
    case PageState::Gathering: return "gathering";
    case PageState::Querying: return "querying";
    case PageState::Writing: return "writing";
    case PageState::Loading: return "loading";
    case PageState::Shown: return "shown";
    case PageState::Cancelled: return "cancelled";
    case PageState::Failed: return "failed";
  }
  return "?";
}

void PageAction::deferClose(Action a, bool cancelsPage) {
  closes_.push_back(std::move(a));
  if (!cancelsPage) return;
  // The window is going: its page in progress, and any it would still
  // start before the close runs, end at once.
  closing_ = true;
  handle(PageEvent::Cancel);
}

void PageAction::complete(PageState to) {
  state_ = to;
  display_ = to;
  progress_ = false;
  loadedDuring_ = false;
}

unsigned PageAction::handle(PageEvent e) {
  const PageState before = state_;
  const bool progressBefore = progress_;
  unsigned fx = effect::kNone;
  switch (e) {
    case PageEvent::Begin:
      if (depth_++ == 0) {
        display_ = state_;
        state_ = PageState::Gathering;
        loadedDuring_ = false;
      }
      break;
    case PageEvent::Query:
      if (state_ == PageState::Gathering) state_ = PageState::Querying;
      break;
    case PageEvent::Write:
      if (state_ == PageState::Writing) return effect::kRefused;
      state_ = PageState::Writing;
      progress_ = true;
      cancel_ = closing_;
      fx |= effect::kResetProgress;
      break;
    case PageEvent::Written:
      if (state_ != PageState::Writing) break;
      state_ = PageState::Querying;
      if (!cancel_) fx |= effect::kCompleteProgress;
      break;
    case PageEvent::Load:
      state_ = display_ = PageState::Loading;
      loadedDuring_ = false;
      break;
    case PageEvent::Loaded:
    case PageEvent::LoadFailed:
      // A stale load during a write changes nothing; one during another
      // part of an action completes the display when the action returns
      // (unless the action brings a load of its own).
      if (state_ == PageState::Writing) break;
      if (depth_ > 0) {
        loadedDuring_ = true;
        loadFailed_ = e == PageEvent::LoadFailed;
        break;
      }
      if (state_ == PageState::Loading)
        complete(e == PageEvent::Loaded ? PageState::Shown : PageState::Failed);
      else
        complete(state_);
      break;
    case PageEvent::Elsewhere:
      progress_ = false;
      loadedDuring_ = false;
      break;
    case PageEvent::Cancel:
      cancel_ = true;
      // The file is complete; the browser's load is what the user waits for.
      if (state_ == PageState::Loading && progress_) {
        fx |= effect::kStopLoad;
        complete(PageState::Cancelled);
      }
      break;
    case PageEvent::Return:
      if (depth_ == 0 || --depth_ > 0) break;
      if (state_ == PageState::Gathering || state_ == PageState::Querying) state_ = display_;
      if (loadedDuring_) {
        complete(state_ == PageState::Loading ? (loadFailed_ ? PageState::Failed : PageState::Shown) : state_);
      }
      if (!closes_.empty() || pending_) fx |= effect::kRunDeferred;
      break;
  }
  if ((state_ != before || progress_ != progressBefore) && changed_) changed_();
  if (fx & effect::kRunDeferred) {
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
  return fx;
}

}  // namespace report
