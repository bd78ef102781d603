// Test helper: the message of the exception of class E that f raises.
#pragma once

#include <functional>
#include <string>

template <class E>
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return "<no exception>";
}
