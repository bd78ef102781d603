// Test helpers for readers given names that are no regular files: the names themselves (a
// pipe no one writes to, endless and empty devices, a folder, a link to a pipe) and a way
// to call a reader so that one that hangs fails the run instead of stalling it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qyrtest {

// Calls Fn on a thread of its own and passes on what it raises.  A call that has not come
// back within Seconds ends the test program (abort) with a message naming What: a thread
// cannot be stopped, and waiting on would stall the whole run.
inline void CallWithin(double Seconds, const std::string& What, const std::function<void()>& Fn) {
  struct TState {
    std::mutex M;
    std::condition_variable Cv;
    bool Done = false;
    std::exception_ptr Error;
  };
  auto st = std::make_shared<TState>();
  std::thread t([st, Fn] {
    std::exception_ptr e;
    try {
      Fn();
    } catch (...) {
      e = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(st->M);
    st->Error = e;
    st->Done = true;
    st->Cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(st->M);
    if (!st->Cv.wait_for(lock, std::chrono::duration<double>(Seconds), [&] { return st->Done; })) {
      std::fprintf(stderr, "%s has not come back after %g s: ending the test program\n", What.c_str(), Seconds);
      std::fflush(stderr);
      std::abort();
    }
  }
  t.join();
  if (st->Error) std::rethrow_exception(st->Error);
}

struct TIrregularName {
  std::string What, Path;
};

// Names in Dir (a folder of the test's own) that are no regular files: a pipe without a
// writer, a link to it, the folder itself, and the devices that give endless bytes and
// none (those the system has).  Empty when the pipe cannot be made.
inline std::vector<TIrregularName> IrregularNames(const std::string& Dir) {
  std::vector<TIrregularName> v;
  const std::string pipe = Dir + "/pipe", link = Dir + "/link-to-pipe";
  if (mkfifo(pipe.c_str(), 0600) != 0 || symlink(pipe.c_str(), link.c_str()) != 0) return v;
  v.push_back({"a pipe", pipe});
  v.push_back({"a link to a pipe", link});
  v.push_back({"a folder", Dir});
  for (const char* dev : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
    struct stat st {};
    if (stat(dev, &st) == 0 && S_ISCHR(st.st_mode) && access(dev, R_OK) == 0) v.push_back({dev, dev});
  }
  return v;
}

// How long a reader may take to refuse a name: far beyond what refusing takes, even in a
// sanitizer build on a busy machine.
constexpr double kRefusalSeconds = 30;

}  // namespace qyrtest
