// Runs the inspection of many files on worker threads and hands results back in argument order.
#include "cli/batch.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace peruton {

void RunInOrder(std::size_t count, unsigned jobs,
                const std::function<void(unsigned, std::size_t)>& work,
                const std::function<void(std::size_t)>& emit, std::size_t run, std::size_t window) {
  if (jobs <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      work(0, i);
      emit(i);
    }
    return;
  }
  // Work is handed out and handed back a run of items at a time: one small file takes a few
  // microseconds, about what a hand-over between threads costs.
  run = std::max<std::size_t>(run, 1);
  const std::size_t runs = (count + run - 1) / run;
  const std::size_t window_runs = std::max<std::size_t>(window / run, 2);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> done(runs, 0);
  std::size_t next = 0;     // next run to hand out
  std::size_t emitted = 0;  // runs below this have been emitted

  auto worker = [&](unsigned id) {
    for (;;) {
      std::size_t r;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return next >= runs || next < emitted + window_runs; });
        if (next >= runs) return;
        r = next++;
      }
      for (std::size_t i = r * run; i < std::min(count, (r + 1) * run); ++i) work(id, i);
      {
        std::lock_guard lock(mutex);
        done[r] = 1;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  unsigned n = static_cast<unsigned>(std::min<std::size_t>(jobs, runs));
  for (unsigned id = 0; id < n; ++id) threads.emplace_back(worker, id);
  for (std::size_t r = 0; r < runs; ++r) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return done[r] != 0; });
    }
    for (std::size_t i = r * run; i < std::min(count, (r + 1) * run); ++i) emit(i);
    {
      std::lock_guard lock(mutex);
      emitted = r + 1;
    }
    changed.notify_all();
  }
  for (std::thread& t : threads) t.join();
}

namespace {

// Paths are UTF-8 texts inside the program; std::filesystem takes and gives them as char8_t, which
// is the same bytes on POSIX and the UTF-16 conversion on Windows.
std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

void AddFilesBelow(const std::filesystem::path& dir, std::vector<std::string>& out) {
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().u8string() < b.path().filename().u8string();
  });
  for (const auto& entry : entries) {
    std::error_code ignored;
    if (entry.is_symlink(ignored)) {
      if (entry.is_regular_file(ignored)) out.push_back(Utf8(entry.path()));
    } else if (entry.is_directory(ignored)) {
      AddFilesBelow(entry.path(), out);
    } else if (entry.is_regular_file(ignored)) {
      out.push_back(Utf8(entry.path()));
    }
  }
}

}  // namespace

std::vector<std::string> ExpandDirectories(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    std::error_code ec;
    if (std::filesystem::is_directory(FsPath(arg), ec)) {
      AddFilesBelow(FsPath(arg), files);
    } else {
      files.push_back(arg);
    }
  }
  return files;
}

}  // namespace peruton
