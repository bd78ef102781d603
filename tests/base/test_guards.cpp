// The scope guards: a variable given back its value, an event silenced, both also when the
// scope is left by an exception.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/QYR_guards.h"

using namespace qyr;

TEST(Guards, RollbackGivesTheFormerValueBackUnlessKept) {
  struct {
    bool keep, fail;
    std::string after;
  } cases[] = {
      {false, false, "old"},  // a scope that sets a value for its own time
      {false, true, "old"},
      {true, false, "new"},  // a change that stays once it succeeded ...
      {true, true, "old"},   // ... and goes when it failed
  };
  for (const auto& c : cases) {
    std::string v = "old";
    try {
      TRollback<std::string> guard(v, "new");
      EXPECT_EQ(v, "new");
      EXPECT_EQ(guard.Old(), "old");
      if (c.fail) throw std::runtime_error("write failed");
      if (c.keep) guard.Keep();
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(v, c.after) << c.keep << c.fail;
  }
  // Without a new value the guard only remembers; nested guards unwind in order.
  int n = 1;
  {
    const TRollback outer(n);
    n = 2;
    {
      const TRollback inner(n, 3);
    }
    EXPECT_EQ(n, 2);
  }
  EXPECT_EQ(n, 1);
}

TEST(Guards, ChangeMuteSilencesTheEventForItsScope) {
  int calls = 0;
  std::function<void()> onChange = [&] { ++calls; };
  for (bool fail : {false, true}) {
    try {
      const TChangeMute mute(onChange);
      EXPECT_FALSE(onChange);
      ASSERT_TRUE(mute.Kept());
      if (fail) throw std::runtime_error("resize failed");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(onChange) << fail;
    onChange();
  }
  EXPECT_EQ(calls, 2);
}

// Like the mute of an object: a handler the program assigns meanwhile stays.
TEST(Guards, ChangeMuteKeepsAHandlerAssignedMeanwhile) {
  int calls = 0;
  std::function<void()> onChange = [&] { ++calls; };
  {
    const TChangeMute mute(onChange);
    onChange = [&] { calls += 10; };
  }
  onChange();
  EXPECT_EQ(calls, 10);
}

namespace {
struct TTicker : TChangeNotifier {
  void Tick() { NotifyChange(nullptr); }
};
}  // namespace

TEST(Guards, ChangeMuteOfAnObjectSilencesItsWatchersAndItsEvent) {
  TTicker t;
  int watched = 0, heard = 0;
  t.ChangeWatchers.Watch(&watched, [&](TObject*) { ++watched; });
  t.OnChange = [&](TObject*) { ++heard; };
  try {
    const TChangeMute outer(t);
    {
      const TChangeMute inner(t);
      t.Tick();
    }
    t.Tick();                                     // still inside the outer mute
    t.OnChange = [&](TObject*) { heard += 10; };  // assigned meanwhile: it stays
    throw std::runtime_error("bulk work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(watched, 0);
  EXPECT_EQ(heard, 0);
  t.Tick();
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(heard, 10);
}

// A value whose assignment may fail, left empty when moved from (as a container is).
struct TGuardedValue {
  int V = 0;
  TGuardedValue(int AV) : V(AV) {}
  TGuardedValue(TGuardedValue&& O) noexcept : V(std::exchange(O.V, 0)) {}
  TGuardedValue& operator=(TGuardedValue&& O) {
    if (O.V < 0) throw std::runtime_error("cannot take it");
    V = std::exchange(O.V, 0);
    return *this;
  }
};

TEST(Guards, RollbackRestoresWhenTheNewValueCannotBeAssigned) {
  TGuardedValue v(5);
  EXPECT_THROW(TRollback<TGuardedValue> guard(v, TGuardedValue(-1)), std::runtime_error);
  EXPECT_EQ(v.V, 5);
  {
    const TRollback<TGuardedValue> guard(v, TGuardedValue(7));
    EXPECT_EQ(v.V, 7);
  }
  EXPECT_EQ(v.V, 5);
}

// The value given back cannot be assigned: the program goes on, the variable keeps the value
// the failed assignment left, and exactly one exception reaches the caller (the work's own
// when the scope ends by one).
TEST(Guards, RollbackThatCannotGiveTheValueBackKeepsTheFirstException) {
  TGuardedValue v(-1);  // a former value that assignment refuses
  int restoreFailures = 0;
  try {
    const TRollback<TGuardedValue> guard(v, TGuardedValue(7));
  } catch (const std::runtime_error&) {
    ++restoreFailures;
  }
  EXPECT_EQ(restoreFailures, 1);
  EXPECT_EQ(v.V, 7);

  TGuardedValue w(-1);
  bool workFailed = false;
  try {
    const TRollback<TGuardedValue> guard(w, TGuardedValue(8));
    throw std::logic_error("work failed");
  } catch (const std::logic_error&) {
    workFailed = true;
  } catch (const std::runtime_error&) {
    ADD_FAILURE() << "the failed restore replaced the work's exception";
  }
  EXPECT_TRUE(workFailed);
  EXPECT_EQ(w.V, 8);
}
