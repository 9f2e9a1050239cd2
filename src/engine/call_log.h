#pragma once
// A trail of the operations a component was asked to run, for tests and for
// components whose platform service is not on this machine. Off by default
// so a long run keeps nothing.
#include <string>
#include <vector>

namespace tv {

struct CallLog {
  bool enabled = false;
  std::vector<std::string> calls;

  void record(std::string call) {
    if (enabled) calls.push_back(std::move(call));
  }
  std::size_t count(const std::string& call) const {
    std::size_t n = 0;
    for (auto& c : calls) n += c == call;
    return n;
  }
  void clear() { calls.clear(); }
};

}  // namespace tv
