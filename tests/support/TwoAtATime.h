// Runs a test's independent trials two at a time: their time is mostly the program
// each one starts, so a second one beside it halves the wait.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace sktest {

// trial(0) … trial(n - 1), two at a time; what each answered, in order.
inline std::vector<std::string> RunTwoAtATime(size_t n, const std::function<std::string(size_t)>& trial) {
  std::vector<std::string> answers(n);
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t run; (run = next.fetch_add(1)) < n;) answers[run] = trial(run);
  };
  std::thread helper(worker);
  worker();
  helper.join();
  return answers;
}

}  // namespace sktest
