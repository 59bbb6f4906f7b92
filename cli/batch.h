// Work on many files in parallel, results handed back in argument order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace peruton {

// Calls work(worker, i) for every i in [0, count) on `jobs` threads (worker is 0 .. jobs-1, so
// each thread can keep its own inspector), and emit(i) on the calling thread in the order of i.
// Items go to the threads in runs of `run` consecutive items and come back a run at a time: a
// long run for many quick items, 1 when each item is long work. Workers stay at most about
// `window` items ahead of emit, which bounds the results held at once.
void RunInOrder(std::size_t count, unsigned jobs,
                const std::function<void(unsigned worker, std::size_t i)>& work,
                const std::function<void(std::size_t i)>& emit, std::size_t run = 1,
                std::size_t window = 256);

// The files named by `args`: a directory is replaced by the regular files below it, sorted by name
// in each directory, without following symlinked directories; anything else stays as given.
std::vector<std::string> ExpandDirectories(const std::vector<std::string>& args);

}  // namespace peruton
