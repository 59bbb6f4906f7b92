// Runs the inspection of many files on worker threads and hands results back in order.
#include "cli/batch.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace peruton {
namespace {

// One job on the calling thread: fetch a run, work on it, emit it.
void RunAlone(const std::function<bool(std::size_t)>& fetch,
              const std::function<void(unsigned, std::size_t, std::size_t)>& work,
              const std::function<void(std::size_t, std::size_t)>& emit, std::size_t run) {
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

}  // namespace

void RunInOrder(unsigned jobs, const std::function<bool(std::size_t)>& fetch,
                const std::function<void(unsigned, std::size_t, std::size_t)>& work,
                const std::function<void(std::size_t, std::size_t)>& emit, std::size_t run,
                std::size_t window, const std::function<void(unsigned, int)>& started) {
  window = std::max<std::size_t>(window, 1);
  run = std::clamp<std::size_t>(run, 1, window);
  if (jobs <= 1) {
    if (started) started(1, 0);
    RunAlone(fetch, work, emit, run);
    return;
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
  // One thread fetches at a time, and outside the lock: a fetch may wait on a list that comes
  // slowly (a pipe, a terminal), and nobody else should wait on a lock meanwhile, only on
  // `changed`, a wait that a signal's handler can interrupt wherever it runs.
  bool fetching = false;
  // The threads wait until every one is made, or making one failed: then `allowed` says how many
  // of them work.
  bool gate_open = false;
  unsigned allowed = jobs;
  // Those beyond `allowed` have ended: the work starts only then, so that it never asks for
  // memory while their stacks still hold it.
  bool surplus_ended = false;

  auto worker = [&](unsigned id) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return gate_open; });
      if (id >= allowed) return;
      changed.wait(lock, [&] { return surplus_ended; });
    }
    for (;;) {
      std::size_t r, first, count = 0;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] {
          return exhausted || (!fetching && next_run < emitted_runs + window_runs);
        });
        if (exhausted) return;
        fetching = true;
        first = next_item;
      }
      while (count < run && fetch(first + count)) ++count;
      {
        std::unique_lock lock(mutex);
        fetching = false;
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
      changed.notify_all();
      work(id, first, count);
      {
        std::lock_guard lock(mutex);
        runs[r % window_runs].done = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  int error_number = 0;
  try {
    threads.reserve(jobs);
    for (unsigned id = 0; id < jobs; ++id) threads.emplace_back(worker, id);
  } catch (const std::system_error& e) {
    error_number = e.code().value();
  } catch (const std::bad_alloc&) {
    error_number = ENOMEM;
  }
  {
    std::lock_guard lock(mutex);
    // A thread that could not be made means the memory for stacks ran out: half of those made
    // go, so that what their stacks and allocations took is left for the work of the others.
    if (error_number != 0) allowed = static_cast<unsigned>(threads.size() / 2);
    gate_open = true;
  }
  changed.notify_all();
  while (threads.size() > allowed) {
    threads.back().join();
    threads.pop_back();
  }
  {
    std::lock_guard lock(mutex);
    surplus_ended = true;
  }
  changed.notify_all();
  if (started) started(std::max<unsigned>(static_cast<unsigned>(threads.size()), 1), error_number);
  if (threads.empty()) {
    // Not one thread: the calling thread does the work alone, as with one job.
    RunAlone(fetch, work, emit, run);
    return;
  }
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
