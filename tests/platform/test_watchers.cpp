// The watcher lists and the change notice: handlers that free the object telling them,
// register or remove watchers during a notice, or throw; many watchers of one object.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Watchers.h"

using namespace qyr;

namespace {

// A list whose notice is heard by a log of who heard it.
struct TToldList {
  TStringList* List = new TStringList();
  std::vector<std::string> Heard;
  int Keys[4] = {};
  ~TToldList() { delete List; }
  void WatchAs(int k) {
    List->ChangeWatchers.Watch(&Keys[k], [this, k](TObject*) { Heard.push_back("w" + std::to_string(k)); });
  }
};

}  // namespace

// A watcher or OnChange that frees the list ends the notice; nothing of the list is read
// afterwards (the sanitizer build reports any read), and no later handler is called.
TEST(WatchersNotice, AHandlerMayFreeTheObjectTellingIt) {
  enum TWho { kFirstWatcher, kLastWatcher, kOnChange };
  for (TWho who : {kFirstWatcher, kLastWatcher, kOnChange}) {
    SCOPED_TRACE(who);
    TToldList t;
    auto free = [&t] {
      delete t.List;
      t.List = nullptr;
    };
    t.List->ChangeWatchers.Watch(&t.Keys[0], [&](TObject*) {
      t.Heard.push_back("w0");
      if (who == kFirstWatcher) free();
    });
    t.List->ChangeWatchers.Watch(&t.Keys[1], [&](TObject*) {
      t.Heard.push_back("w1");
      if (who == kLastWatcher) free();
    });
    t.List->OnChange = [&](TObject*) {
      t.Heard.push_back("program");
      if (who == kOnChange) free();
    };
    t.List->Add("a");
    const std::vector<std::string> expected[] = {{"w0"}, {"w0", "w1"}, {"w0", "w1", "program"}};
    EXPECT_EQ(t.Heard, expected[who]);
    EXPECT_EQ(t.List, nullptr);
  }
}

// The same when the object is freed inside a second notice that a handler started.
TEST(WatchersNotice, FreedInANestedNotice) {
  TToldList t;
  int outer = 0, inner = 0;
  t.List->ChangeWatchers.Watch(&t.Keys[0], [&](TObject*) {
    if (++outer == 1) {
      t.List->Add("b");  // heard at once, inside this notice
    } else {
      delete t.List;
      t.List = nullptr;
    }
  });
  t.List->ChangeWatchers.Watch(&t.Keys[1], [&](TObject*) { ++inner; });
  t.List->Add("a");
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(t.List, nullptr);
}

// What a handler does to the list during a notice, and who hears that notice.
TEST(WatchersNotice, RegistrationsDuringANotice) {
  struct TCase {
    const char* Name;
    std::function<void(TToldList&)> During;  // done by watcher 0
    std::vector<std::string> Heard;
  };
  const TCase cases[] = {
      {"a later watcher removed", [](TToldList& t) { t.List->ChangeWatchers.Unwatch(&t.Keys[2]); }, {"w0", "w1"}},
      {"a later watcher removed and registered again",
       [](TToldList& t) {
         t.List->ChangeWatchers.Unwatch(&t.Keys[2]);
         t.List->ChangeWatchers.Watch(&t.Keys[2], [&t](TObject*) { t.Heard.push_back("new w2"); });
       },
       {"w0", "w1", "new w2"}},
      {"a later watcher replaced",
       [](TToldList& t) { t.List->ChangeWatchers.Watch(&t.Keys[2], [&t](TObject*) { t.Heard.push_back("new w2"); }); },
       {"w0", "w1", "new w2"}},
      {"a watcher under a new key", [](TToldList& t) { t.WatchAs(3); }, {"w0", "w1", "w2"}},
      {"itself removed and registered again",
       [](TToldList& t) {
         t.List->ChangeWatchers.Unwatch(&t.Keys[0]);
         t.WatchAs(0);
       },
       {"w0", "w1", "w2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TToldList t;
    bool first = true;
    t.List->ChangeWatchers.Watch(&t.Keys[0], [&](TObject*) {
      t.Heard.push_back("w0");
      if (first) {
        first = false;
        c.During(t);
      }
    });
    t.WatchAs(1);
    t.WatchAs(2);
    t.List->Add("a");
    EXPECT_EQ(t.Heard, c.Heard);
  }
}

// A handler stays whole while it runs, whatever it does to the list: here it registers
// many watchers, then replaces and removes itself, and still reads what it captured.
TEST(WatchersNotice, AHandlerOutlivesItsChangesToTheList) {
  TWatchers<int> w;
  std::vector<int> keys(200);
  std::string seen;
  const std::string word = "a text long enough to live on the heap, not in the handler itself";
  w.Watch(&keys[0], [&w, &keys, &seen, word](int) {
    for (std::size_t k = 1; k < keys.size(); ++k) w.Watch(&keys[k], [](int) {});
    w.Watch(&keys[0], [](int) {});
    seen = word;
    w.Unwatch(&keys[0]);
    seen += "|" + word;
  });
  w.Notify(1);
  EXPECT_EQ(seen, word + "|" + word);
  EXPECT_EQ(w.Count(), keys.size() - 1);
}

// A watcher that throws does not keep the change from the others; the first exception
// reaches the one who made the change, and the change itself is made.
TEST(WatchersNotice, AThrowingWatcherLeavesTheOthersTheChange) {
  TToldList t;
  t.List->ChangeWatchers.Watch(&t.Keys[0], [&](TObject*) {
    t.Heard.push_back("w0");
    throw std::runtime_error("first");
  });
  t.List->ChangeWatchers.Watch(&t.Keys[1], [&](TObject*) {
    t.Heard.push_back("w1");
    throw std::logic_error("second");
  });
  t.WatchAs(2);
  t.List->OnChange = [&](TObject*) { t.Heard.push_back("program"); };
  try {
    t.List->Add("a");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  EXPECT_EQ(t.Heard, (std::vector<std::string>{"w0", "w1", "w2", "program"}));
  ASSERT_EQ(t.List->Count(), 1);
  // The list goes on as before.
  t.List->ChangeWatchers.Unwatch(&t.Keys[0]);
  t.List->ChangeWatchers.Unwatch(&t.Keys[1]);
  t.Heard.clear();
  t.List->Add("b");
  EXPECT_EQ(t.Heard, (std::vector<std::string>{"w2", "program"}));
}

// Many watchers removed in a random order: the rest are called once each, in the order
// they were registered, also when removals and registrations interleave.
TEST(WatchersNotice, ManyWatchersRemovedInAnyOrder) {
  constexpr int kN = 2000;
  TWatchers<int> w;
  std::vector<int> keys(kN), heard, registered;
  auto watch = [&](int i) {
    w.Watch(&keys[i], [&heard, i](int) { heard.push_back(i); });
    registered.push_back(i);
  };
  for (int i = 0; i < kN; ++i) watch(i);
  std::vector<int> order(kN);
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 rng(7);
  std::shuffle(order.begin(), order.end(), rng);
  for (int j = 0; j < kN * 3 / 4; ++j) {
    const int k = order[j];
    w.Unwatch(&keys[k]);
    registered.erase(std::find(registered.begin(), registered.end(), k));
    if (j % 50 == 0) watch(k);  // registered again: it goes to the end
    if (j % 300 == 0) {
      heard.clear();
      w.Notify(0);
      ASSERT_EQ(heard, registered);
    }
  }
  for (int i = 0; i < kN; ++i)
    EXPECT_EQ(w.Watched(&keys[i]), std::find(registered.begin(), registered.end(), i) != registered.end());
  EXPECT_EQ(w.Count(), registered.size());
  heard.clear();
  w.Notify(0);
  EXPECT_EQ(heard, registered);
}
