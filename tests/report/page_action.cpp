// The page action as pure logic: a table of (state reached by a sequence of
// events, next event) to the state, the effects, the progress display and
// the cancel flag; then the deferred close and the queue of one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/page_action.h"

using namespace report;

namespace {

using E = PageEvent;
using S = PageState;

std::vector<PageAction::Action> posted;

PageAction fresh() {
  posted.clear();
  return PageAction([](PageAction::Action a) { posted.push_back(std::move(a)); });
}

}  // namespace

TEST(PageAction, EventsByStateGiveStateEffectsAndDisplay) {
  struct Case {
    const char* from;              // what the events before reach
    std::vector<E> before;
    E event;
    S state;
    unsigned effects;
    bool progress;  // progress box, Cancel up and tree locked
    bool cancel;    // the writer's cancel flag
  };
  using namespace effect;
  const std::vector<E> written = {E::Begin, E::Query, E::Write, E::Written};
  const std::vector<E> loading = {E::Begin, E::Query, E::Write, E::Written, E::Load, E::Return};
  auto plus = [](std::vector<E> v, std::initializer_list<E> more) {
    v.insert(v.end(), more);
    return v;
  };
  const Case cases[] = {
      {"idle", {}, E::Begin, S::Gathering, kNone, false, false},
      {"gathering", {E::Begin}, E::Query, S::Querying, kNone, false, false},
      {"gathering", {E::Begin}, E::Return, S::Idle, kNone, false, false},
      {"querying", {E::Begin, E::Query}, E::Write, S::Writing, kResetProgress, true, false},
      {"writing", {E::Begin, E::Write}, E::Write, S::Writing, kRefused, true, false},
      {"writing", {E::Begin, E::Write}, E::Written, S::Querying, kCompleteProgress, true, false},
      {"writing", {E::Begin, E::Write}, E::Loaded, S::Writing, kNone, true, false},  // a stale load
      {"writing", {E::Begin, E::Write}, E::Cancel, S::Writing, kNone, true, true},
      {"writing cancelled", {E::Begin, E::Write, E::Cancel}, E::Written, S::Querying, kNone, true, true},
      {"written", written, E::Load, S::Loading, kNone, true, false},
      {"written", written, E::Elsewhere, S::Querying, kNone, false, false},  // shown in the pop-up
      {"loading in the action", plus(written, {E::Load}), E::Loaded, S::Loading, kNone, true, false},
      {"loaded in the action", plus(written, {E::Load, E::Loaded}), E::Return, S::Shown, kNone, false, false},
      {"loading", loading, E::Loaded, S::Shown, kNone, false, false},
      {"loading", loading, E::LoadFailed, S::Failed, kNone, false, false},
      {"loading", loading, E::Cancel, S::Cancelled, kStopLoad, false, true},
      {"loading", loading, E::Begin, S::Gathering, kNone, true, false},
      {"cancelled", plus(loading, {E::Cancel}), E::LoadFailed, S::Cancelled, kNone, false, true},
      {"cancelled", plus(loading, {E::Cancel}), E::Begin, S::Gathering, kNone, false, true},
      {"shown", plus(loading, {E::Loaded}), E::Cancel, S::Shown, kNone, false, true},
      {"shown", plus(loading, {E::Loaded}), E::Write, S::Writing, kResetProgress, true, false},
      {"failed", plus(loading, {E::LoadFailed}), E::Loaded, S::Failed, kNone, false, false},
      // The page loads while the next action reads the screen: done when that action returns...
      {"next action", plus(loading, {E::Begin}), E::Loaded, S::Gathering, kNone, true, false},
      {"next action, loaded", plus(loading, {E::Begin, E::Loaded}), E::Return, S::Shown, kNone, false, false},
      // ... unless it brought a load of its own, which the box waits for.
      {"next action, own load", plus(loading, {E::Begin, E::Loaded, E::Load}), E::Return, S::Loading, kNone, true,
       false},
      // A page shown without a write has no box and nothing to stop.
      {"loading unwritten", {E::Begin, E::Load, E::Return}, E::Cancel, S::Loading, kNone, false, true},
      {"nested", {E::Begin, E::Begin}, E::Return, S::Gathering, kNone, false, false},
  };
  for (const Case& c : cases) {
    PageAction a = fresh();
    for (E e : c.before) a.handle(e);
    const unsigned fx = a.handle(c.event);
    const std::string where = std::string(c.from) + " + event " + std::to_string(int(c.event));
    EXPECT_EQ(pageStateName(a.state()), std::string(pageStateName(c.state))) << where;
    EXPECT_EQ(fx, c.effects) << where;
    EXPECT_EQ(a.showsProgress(), c.progress) << where;
    EXPECT_EQ(a.cancelFlag(), c.cancel) << where;
  }
}

TEST(PageAction, DisplayChangesAreAnnouncedOnce) {
  PageAction a = fresh();
  std::vector<bool> seen;
  a.onChange([&] { seen.push_back(a.showsProgress()); });
  for (E e : {E::Begin, E::Write, E::Written, E::Load, E::Return, E::Loaded, E::Loaded}) a.handle(e);
  // gathering, writing (box up), querying, loading, shown (box down); the repeated load is no change.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true, true, false}));
}

TEST(PageAction, OwnCloseCancelsTheWriteItWaitsForAndRunsBeforeTheQueue) {
  PageAction a = fresh();
  std::vector<std::string> ran;
  a.handle(E::Begin);
  a.queue([&] { ran.push_back("click"); });
  a.deferClose([&] { ran.push_back("close pop-up"); });  // another window's close cancels nothing
  EXPECT_FALSE(a.cancelFlag());
  a.deferClose([&] { ran.push_back("close main"); }, true);
  EXPECT_TRUE(a.cancelFlag());
  EXPECT_EQ(a.handle(E::Write), effect::kResetProgress);
  EXPECT_TRUE(a.cancelFlag());  // the write it waits for starts cancelled
  EXPECT_EQ(a.handle(E::Written), effect::kNone);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(a.handle(E::Return), effect::kRunDeferred);
  for (auto& p : posted) p();
  EXPECT_EQ(ran, (std::vector<std::string>{"close pop-up", "close main", "click"}));
  EXPECT_EQ(a.handle(E::Return), effect::kNone);  // an unmatched return changes nothing
  EXPECT_FALSE(a.busy());
}
