// Work on many items in parallel, results handed back in the order the items came.
#pragma once

#include <cstddef>
#include <functional>

namespace peruton {

// Takes items i = 0, 1, 2, ... with fetch(i) until it returns false, calls work(worker, first,
// count) for each run of items on `jobs` threads (worker is 0 .. jobs-1, so each thread can
// keep its own inspector and digesters) and emit(first, count) for each run on the calling
// thread, the runs in the order of their items.
// fetch is called in the order of i, never two at once, and only while fewer than `window`
// items are fetched and not yet emitted; so a caller can keep item i in slot i % window of a
// ring of `window` slots. Items go to the threads in runs of `run` consecutive items and come
// back a run at a time: a long run for many quick items, or a group that is worked on together.
// A thread that cannot be made (no memory for its stack, a limit of processes) is no failure:
// the work goes on with the threads made, or on the calling thread when none was; `started`,
// when given, is called once, before the first emit, with the number of workers that run and
// the system's error number of the thread that could not be made (0 when all were).
void RunInOrder(
    unsigned jobs, const std::function<bool(std::size_t i)>& fetch,
    const std::function<void(unsigned worker, std::size_t first, std::size_t count)>& work,
    const std::function<void(std::size_t first, std::size_t count)>& emit, std::size_t run = 1,
    std::size_t window = 256,
    const std::function<void(unsigned workers, int error_number)>& started = nullptr);

}  // namespace peruton
