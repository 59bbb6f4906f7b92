// peruton-cli under SIGINT and SIGTERM, as a whole process: it ends with the signal's status and
// every line it printed whole, whether it was digesting, inspecting or waiting on standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_run.h"
#include "testutil.h"

namespace peruton {
namespace {

using Clock = std::chrono::steady_clock;

// Far more than any of these runs needs, so a slow machine does not fail them; only a program
// that does not end at all does.
constexpr auto kDeadline = std::chrono::seconds(20);

// True when process `pid` has handlers for SIGINT and SIGTERM (bits 2 and 15 of SigCgt).
bool CatchesInterrupts(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    const unsigned long long both = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
    return (caught & both) == both;
  }
  return false;
}

// peruton-cli started with its standard output on a pipe the test reads, its standard input on
// `input` and its standard error on a file. Signals are at their defaults in it, whatever the
// test's own are.
class Child {
 public:
  Child(const std::vector<std::string>& args, int input, const std::string& err_path) {
    int out[2];
    if (::pipe(out) != 0) return;
    out_ = out[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv{const_cast<char*>(PERUTON_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, PERUTON_CLI, &actions, &attributes, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
  }
  ~Child() {
    Kill();
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }

  // Waits until the program has installed its handlers; false when it did not in time.
  bool WaitUntilCatching() const {
    const auto start = Clock::now();
    while (!CatchesInterrupts(pid_)) {
      if (Clock::now() - start > kDeadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Reads at least one byte of its output (it has got going), at most `n`.
  std::string ReadSome(std::size_t n) {
    std::string text(n, '\0');
    pollfd fd{out_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(std::chrono::milliseconds(kDeadline).count())) != 1) {
      return "";
    }
    const ssize_t got = ::read(out_, text.data(), n);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
  }

  void Signal(int signal) const { ::kill(pid_, signal); }

  // Reads the rest of its output and waits for its end: its exit status, or -1 when it did not
  // end by the deadline or ended by a signal.
  int Finish(std::string& output) {
    const auto start = Clock::now();
    char buffer[1 << 16];
    for (;;) {
      pollfd fd{out_, POLLIN, 0};
      if (::poll(&fd, 1, 100) == 1) {
        const ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got == 0) break;
        if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
      }
      if (Clock::now() - start > kDeadline) return -1;
    }
    // Its output has ended; the process itself may still hang on its way out.
    return WaitUnread();
  }

  // Waits for its end without reading its output: its exit status, or -1 when it did not end
  // by the deadline or ended by a signal.
  int WaitUnread() {
    const auto start = Clock::now();
    int status = 0;
    for (;;) {
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) break;
      if (got < 0) return -1;
      if (Clock::now() - start > kDeadline) {
        Kill();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The output it left in the pipe, once it has ended (or been killed for not ending): the pipe's
  // last writer is gone, so the reads below come to its end.
  std::string Rest() {
    Kill();
    std::string output;
    char buffer[1 << 16];
    for (ssize_t got; (got = ::read(out_, buffer, sizeof buffer)) > 0;) {
      output.append(buffer, static_cast<std::size_t>(got));
    }
    return output;
  }

 private:
  // Ends the process, if it still runs, and reaps it.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int out_ = -1;
};

// The lines of `text`; false when its last line has no line feed.
bool WholeLines(const std::string& text, std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return at == text.size();
}

// A folder of many small files: enough output to fill the pipe many times over, so the run is
// still going when the signal comes.
constexpr int kManyFiles = 4000;

class CliSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.Path("many"));
    for (int i = 0; i < kManyFiles; ++i) {
      dir_.Write("many/f" + std::to_string(10000 + i) + ".zip", "PK\3\4" + std::to_string(i));
    }
  }
  test::TempDir dir_;
};

TEST_F(CliSignal, EachEndsTheRunWithWholeLinesAndItsStatus) {
  const std::string many = dir_.Path("many");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool idle_input;  // standard input a pipe nobody writes to, else /dev/null
    int signal;
    int repeat;  // the signal sent this many times
    int status;
    bool json;
  } cases[] = {
      {"SIGINT on an idle pipe, digests", {"--md5", "-"}, true, SIGINT, 1, 130, false},
      {"SIGTERM on an idle pipe, digests", {"--json", "--md5", "-"}, true, SIGTERM, 1, 143, true},
      {"SIGINT on an idle pipe, no digests", {"-"}, true, SIGINT, 1, 130, false},
      {"SIGINT twice on an idle pipe", {"--md5", "-"}, true, SIGINT, 2, 130, false},
      {"SIGINT mid-run, JSON", {"-r", "--json", many}, false, SIGINT, 1, 130, true},
      {"SIGTERM mid-run, JSON, 2 jobs",
       {"-r", "--json", "-j2", many},
       false,
       SIGTERM,
       1,
       143,
       true},
      {"SIGTERM mid-run, JSON, digests",
       {"-r", "--json", "--md5", many},
       false,
       SIGTERM,
       1,
       143,
       true},
      {"SIGINT twice mid-run, text, digests", {"-r", "--hash", many}, false, SIGINT, 2, 130, false},
      {"SIGTERM mid-run, text", {"-r", many}, false, SIGTERM, 1, 143, false},
      {"SIGINT mid-run, CSV", {"-r", "--csv", many}, false, SIGINT, 1, 130, false},
  };
  for (const Case& c : cases) {
    int idle[2];
    ASSERT_EQ(::pipe(idle), 0);
    const int input = c.idle_input ? idle[0] : ::open("/dev/null", O_RDONLY);
    std::string output;
    int status;
    {
      Child child(c.args, input, dir_.Path("stderr"));
      ASSERT_TRUE(child.Started()) << c.name;
      ASSERT_TRUE(child.WaitUntilCatching()) << c.name;
      if (c.idle_input) {
        // Give it time to get to its read; a signal before it must end the run all the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      } else {
        // Its first output is here: it is under way, and the pipe, read no further, fills up.
        output = child.ReadSome(100);
        ASSERT_FALSE(output.empty()) << c.name;
      }
      for (int k = 0; k < c.repeat; ++k) child.Signal(c.signal);
      status = child.Finish(output);
    }
    ::close(idle[0]);
    ::close(idle[1]);
    if (!c.idle_input) ::close(input);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(test::Slurp(dir_.Path("stderr")), "") << c.name;
    std::vector<std::string> lines;
    EXPECT_TRUE(WholeLines(output, lines))
        << c.name << ": ends in "
        << output.substr(output.size() - std::min<std::size_t>(80, output.size()));
    if (c.idle_input) {
      EXPECT_EQ(output, "") << c.name << ": standard input read in part is no result";
      continue;
    }
    // Cut short: the folder's last file was not reached.
    EXPECT_EQ(output.find("f" + std::to_string(10000 + kManyFiles - 1)), std::string::npos)
        << c.name;
    if (!c.json) continue;
    // Every line one whole object: its first key, its error keys, its end (no text of these
    // files holds a brace).
    for (const std::string& line : lines) {
      EXPECT_TRUE(line.starts_with("{\"path\":\"" + many + "/f") &&
                  line.find(",\"errno_name\":null") != std::string::npos && line.ends_with("}"))
          << c.name << ": " << line;
    }
  }
}

// No wait outlives a signal: a write to a reader that has stopped reading (the pipe full, as
// under `| sleep 12`) is given up, and a list that is a FIFO nobody writes to stops waiting. The
// lines that went out before stay whole.
TEST_F(CliSignal, NoWaitOutlivesASignal) {
  const std::string many = dir_.Path("many");
  const test::Fifo fifo(dir_);
  const struct {
    const char* name;
    std::vector<std::string> args;
    int signal;
    int status;
  } cases[] = {
      {"stalled reader, JSON", {"-r", "--json", many}, SIGTERM, 143},
      {"stalled reader, digests", {"-r", "--json", "--hash", many}, SIGINT, 130},
      {"stalled reader, text, 2 jobs", {"-r", "-j2", many}, SIGTERM, 143},
      {"FIFO list with no writer", {"--files-from", fifo.Path()}, SIGINT, 130},
      {"FIFO of NUL-ended paths with no writer", {"--files0-from", fifo.Path()}, SIGTERM, 143},
  };
  for (const auto& c : cases) {
    const int input = ::open("/dev/null", O_RDONLY);
    Child child(c.args, input, dir_.Path("stderr"));
    ASSERT_TRUE(child.Started()) << c.name;
    ASSERT_TRUE(child.WaitUntilCatching()) << c.name;
    // Time to fill the pipe, which is never read, or to wait on the FIFO.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.Signal(c.signal);
    EXPECT_EQ(child.WaitUnread(), c.status) << c.name;
    ::close(input);
    std::vector<std::string> lines;
    EXPECT_TRUE(WholeLines(child.Rest(), lines)) << c.name;
    EXPECT_EQ(test::Slurp(dir_.Path("stderr")), "") << c.name;
  }
}

// Without a signal the same runs go to their end: the cut above is the signal's doing.
TEST_F(CliSignal, WithoutASignalTheRunsGoToTheirEnd) {
  Child child({"-r", "--json", dir_.Path("many")}, STDIN_FILENO, dir_.Path("stderr"));
  ASSERT_TRUE(child.Started());
  std::string output;
  EXPECT_EQ(child.Finish(output), 0);
  std::vector<std::string> lines;
  EXPECT_TRUE(WholeLines(output, lines));
  EXPECT_EQ(lines.size(), std::size_t{kManyFiles});
}

}  // namespace
}  // namespace peruton
