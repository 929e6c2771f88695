// The error model (Trap, StepTable), the program end and the scripted Ui.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/scripted_ui.h"
#include "platform/terminator.h"
#include "platform/trap.h"

using namespace platform;

namespace {

vb::Error boom(int n = 5) { return vb::Error(n, "boom", "test"); }

// A handler that answers from a list and records what it saw.
struct Answers {
  std::vector<Action> script;
  std::vector<int> seen;
  Trap::Handler handler() {
    return [this](const vb::Error& e) {
      seen.push_back(e.number);
      Action a = script.at(seen.size() - 1);
      return a;
    };
  }
};

}  // namespace

TEST(Trap, AnswersMapToRetryNextLeave) {
  EXPECT_EQ(actionFromAnswer(4), Action::Retry);
  EXPECT_EQ(actionFromAnswer(5), Action::Next);
  for (int a : {1, 2, 3, 6, 7}) EXPECT_EQ(actionFromAnswer(a), Action::Leave);

  // Retry re-runs the failing statement; Next goes on with the following one.
  Answers ans{{Action::Retry, Action::Next}, {}};
  Trap trap(ans.handler());
  int tries = 0, after = 0;
  EXPECT_TRUE(trap([&] { if (++tries < 3) throw boom(tries); }));
  EXPECT_TRUE(trap([&] { ++after; }));
  EXPECT_EQ(tries, 2);  // failed, retried, failed again and went on
  EXPECT_EQ(ans.seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(trap.left());

  Trap leave([](const vb::Error&) { return Action::Leave; });
  EXPECT_FALSE(leave([] { throw boom(); }));
  EXPECT_TRUE(leave.left());

  // A failing test counts as true under Next; nullopt means leave.
  Trap next(ignoreAll);
  EXPECT_EQ(next.test([]() -> bool { throw boom(); }), true);
  EXPECT_EQ(next.test([] { return false; }), false);
  EXPECT_EQ(leave.test([]() -> bool { throw boom(); }), std::nullopt);
}

TEST(Trap, ProgramEndedPassesThroughEveryTrap) {
  Terminator::setThrowing(true);
  Trap trap(ignoreAll);
  EXPECT_THROW(trap([] { Terminator::endNow(EndReason::ConnectionLost); }), ProgramEnded);
  EXPECT_THROW(StepTable::run({[]() -> int { Terminator::endNow(EndReason::Other, "x"); }}, ignoreAll),
               ProgramEnded);
  try {
    Terminator::endNow(EndReason::TooManyAttempts, "three");
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.reason, EndReason::TooManyAttempts);
    EXPECT_EQ(e.detail, "three");
  }
}

TEST(Trap, StepTableJumpsRetriesAndLeaves) {
  std::vector<int> trail;
  int failures = 0;
  const std::vector<StepTable::Step> steps = {
      [&] { trail.push_back(0); return 2; },                                   // jump over 1
      [&] { trail.push_back(1); return StepTable::next; },
      [&] { trail.push_back(2); if (failures++ == 0) throw boom(); return StepTable::next; },
      [&] { trail.push_back(3); throw boom(); return StepTable::next; },
      [&] { trail.push_back(4); return StepTable::end; },
      [&] { trail.push_back(5); return StepTable::next; },
  };
  // Retry step 2 once, then Next past the failing step 3.
  Answers ans{{Action::Retry, Action::Next}, {}};
  EXPECT_TRUE(StepTable::run(steps, ans.handler()));
  EXPECT_EQ(trail, (std::vector<int>{0, 2, 2, 3, 4}));

  trail.clear();
  failures = 1;
  EXPECT_FALSE(StepTable::run(steps, [](const vb::Error&) { return Action::Leave; }, 1));
  EXPECT_EQ(trail, (std::vector<int>{1, 2, 3}));
}

// The test kit's main switches throwing on; nothing in the environment
// switches it, so a user's DSH60_TEST still leaves cleanly.
TEST(Terminator, ThrowsUnderTheTestKitAndLeavesOtherwise) {
  EXPECT_TRUE(Terminator::throwing());
  EXPECT_THROW(Terminator::endNow(EndReason::LoginCancelled), ProgramEnded);
  EXPECT_EXIT(
      {
        Terminator::setThrowing(false);
        setenv("DSH60_TEST", "1", 1);
        Terminator::endNow(EndReason::ConnectionLost, "link");
      },
      ::testing::ExitedWithCode(1), "ConnectionLost");
  Terminator::setThrowing(true);
}

TEST(ScriptedUi, AnswersInOrderAndRecordsEveryDialog) {
  ScriptedUi s;
  std::vector<std::string> live;
  s.onFailure = [&](const std::string& f) { live.push_back(f); };
  s.expectMsgBox(mb::Yes, "¿Reintentar?", 20, "AVISO AL OPERADOR")
      .expectInputBox("secreto", "ingrese el password:", "Password Access")
      .expectOpenFile(std::nullopt, "Buscar Base de Datos");
  {
    ScopedUi scope(s);
    EXPECT_EQ(ui().msgBox("¿Reintentar?", 20, "AVISO AL OPERADOR"), mb::Yes);
    EXPECT_EQ(ui().inputBox("ingrese el password:", "Password Access", ""), "secreto");
    EXPECT_EQ(ui().openFile("Buscar Base de Datos", "*.sqlite", "/x"), std::nullopt);
  }
  EXPECT_NE(&ui(), &s);  // the scope put the default back
  EXPECT_TRUE(s.ok()) << s.failures();
  ASSERT_EQ(s.shown.size(), 3u);
  EXPECT_EQ(s.shown[0].style, 20);
  EXPECT_EQ(s.shown[2].folder, "/x");
  EXPECT_TRUE(live.empty());
}

TEST(ScriptedUi, UnexpectedOrDifferentDialogsFail) {
  ScriptedUi s;
  ScopedUi scope(s);
  int calls = 0;
  s.onFailure = [&](const std::string&) { ++calls; };
  // Nothing expected: Cancel, and a failure.
  EXPECT_EQ(ui().msgBox("line 1\r\nline 2", 0, "T"), mb::Cancel);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.failures().find("unexpected msgBox"), std::string::npos);
  s.clear();

  // A different prompt, style or title is reported but still answered.
  s.expectMsgBox(mb::No, "a", 4, "t");
  EXPECT_EQ(ui().msgBox("b", 36, "u"), mb::No);
  const std::string f = s.failures();
  EXPECT_NE(f.find("expected prompt \"a\""), std::string::npos) << f;
  EXPECT_NE(f.find("expected style 4"), std::string::npos) << f;
  EXPECT_NE(f.find("expected title \"t\""), std::string::npos) << f;
  s.clear();

  // The wrong kind of dialog, and an expectation never used.
  s.expectInputBox("x").expectMsgBox(mb::OK);
  EXPECT_EQ(ui().msgBox("p", 0, ""), mb::Cancel);
  EXPECT_NE(s.failures().find("expected a inputBox"), std::string::npos);
  s.clear();
  s.expectMsgBox(mb::OK);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.failures().find("never shown: msgBox"), std::string::npos);
  EXPECT_EQ(calls, 5);
}
