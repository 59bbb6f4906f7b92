// Runs the inspection of many files on worker threads and hands results back in order.
#include "cli/batch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace peruton {

void RunInOrder(unsigned jobs, const std::function<bool(std::size_t)>& fetch,
                const std::function<void(unsigned, std::size_t, std::size_t)>& work,
                const std::function<void(std::size_t, std::size_t)>& emit, std::size_t run,
                std::size_t window) {
  window = std::max<std::size_t>(window, 1);
  run = std::clamp<std::size_t>(run, 1, window);
  if (jobs <= 1) {
    for (std::size_t first = 0;;) {
      std::size_t count = 0;
      while (count < run && fetch(first + count)) ++count;
      if (count == 0) return;
      work(0, first, count);
      emit(first, count);
      if (count < run) return;
      first += count;
    }
  }
  // Work is handed out and handed back a run of items at a time: one small file takes a few
  // microseconds, about what a hand-over between threads costs.
  const std::size_t window_runs = window / run;  // runs handed out and not yet emitted
  struct Run {
    std::size_t first = 0, count = 0;
    bool done = false;
  };
  std::vector<Run> runs(window_runs);  // run r lives in runs[r % window_runs]
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next_run = 0;      // runs below this have been handed out
  std::size_t next_item = 0;     // the next item to fetch
  std::size_t emitted_runs = 0;  // runs below this have been emitted
  bool exhausted = false;        // fetch has returned false

  auto worker = [&](unsigned id) {
    for (;;) {
      std::size_t r, first, count = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return exhausted || next_run < emitted_runs + window_runs; });
        if (exhausted) return;
        first = next_item;
        while (count < run && fetch(first + count)) ++count;
        if (count < run) exhausted = true;
        if (count == 0) {
          lock.unlock();
          changed.notify_all();
          return;
        }
        r = next_run++;
        next_item += count;
        runs[r % window_runs] = {first, count, false};
      }
      work(id, first, count);
      {
        std::lock_guard lock(mutex);
        runs[r % window_runs].done = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned id = 0; id < jobs; ++id) threads.emplace_back(worker, id);
  for (std::size_t r = 0;; ++r) {
    Run taken;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] {
        return (r < next_run && runs[r % window_runs].done) || (exhausted && r >= next_run);
      });
      if (r >= next_run) break;
      taken = runs[r % window_runs];
    }
    emit(taken.first, taken.count);
    {
      std::lock_guard lock(mutex);
      emitted_runs = r + 1;
    }
    changed.notify_all();
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace peruton
