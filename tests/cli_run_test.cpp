// peruton-cli's run called in-process: output order, sorting, progress line and interrupts.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli/sink.h"
#include "platform/error_text.h"
#include "testutil.h"

namespace peruton {
namespace {

struct RunResult {
  int status;
  std::string out, err;
};

CliOptions Parse(std::vector<std::string> args) {
  std::vector<const char*> argv{"peruton-cli"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  CliOptions options;
  const std::string error = ParseCliOptions(static_cast<int>(argv.size()), argv.data(), options);
  EXPECT_EQ(error, "");
  return options;
}

RunResult RunIn(std::vector<std::string> args, const RunHooks& hooks = {}) {
  StringSink out, err;
  const int status = RunCli(Parse(std::move(args)), out, err, hooks);
  return {status, out.Text(), err.Text()};
}

TEST(RunCli, WritesTextBlocksInArgumentOrderWithErrorsBetween) {
  test::TempDir dir;
  const std::string zip = dir.Write("a.zip", "PK\3\4");
  const std::string txt = dir.Write("b.txt", "hello");
  const std::string missing = dir.Path("c.gif");
  for (const char* jobs : {"1", "3"}) {
    RunResult r = RunIn({"--jobs", jobs, zip, txt, missing});
    EXPECT_EQ(r.status, 0) << jobs;
    EXPECT_EQ(r.err, "") << jobs;
    EXPECT_EQ(r.out,
              zip + "\n  種類: ZIP書庫ファイル\n  拡張子の一致: 一致\n  Size：4\n  拡張子：.zip\n" +
                  txt + "\n  種類: 判別できませんでした\n  Size：5\n  拡張子：.txt\n" + missing +
                  "\n  ファイルがありません\n")
        << jobs;
  }
}

TEST(RunCli, SortedRowsFollowTheListsOrderWhateverTheRowIds) {
  test::TempDir dir;
  std::vector<std::string> args{"--csv", "--sort", "size:desc", "--jobs", "2"};
  for (const auto& [name, size] : std::vector<std::pair<std::string, std::size_t>>{
           {"one", 1}, {"three", 3}, {"two", 2}, {"zero", 0}}) {
    args.push_back(dir.Write(name, std::string(size, 'x')));
  }
  args.push_back(dir.Path("gone"));
  RunResult r = RunIn(args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,パス\r\n"
            "three,3,,, ," +
                dir.Path("three") + "\r\ntwo,2,,, ," + dir.Path("two") + "\r\none,1,,, ," +
                dir.Path("one") + "\r\ngone,0,,, ," + dir.Path("gone") + "\r\nzero,0,,, ," +
                dir.Path("zero") + "\r\n");
}

TEST(RunCli, HelpVersionAndUsage) {
  RunResult help = RunIn({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, kCliUsage);
  RunResult version = RunIn({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("peruton-cli ", 0), 0u);
  StringSink err;
  EXPECT_EQ(ReportUsageError("no FILE given", err), 2);
  EXPECT_EQ(err.Text(),
            "peruton-cli: no FILE given\nTry 'peruton-cli --help' for more information.\n");
}

// A clock that moves one second at every reading, so every pause of a digest is a second
// after the last and the progress line shows at once, whatever the machine's speed.
ProgressLine::Now SteppingClock(std::function<void()> on_read = {}) {
  auto now = std::make_shared<ProgressLine::Clock::time_point>();
  return [now, on_read] {
    if (on_read) on_read();
    *now += std::chrono::seconds(1);
    return *now;
  };
}

// A file that takes several pauses of the digester (one every 65 blocks of 8192 bytes).
constexpr std::size_t kPausingSize = 1600000;

TEST(RunCli, ProgressLineShowsDuringADigestAndIsErasedBeforeTheResult) {
  test::TempDir dir;
  const std::string file = dir.Write("big", std::string(kPausingSize, 'x'));
  CliOptions options = Parse({"--md5", file});
  RunHooks hooks;
  hooks.progress = true;
  hooks.progress_after = std::chrono::seconds(0);
  hooks.clock = SteppingClock();
  StringSink both;  // one stream, as on a terminal, so the order shows
  EXPECT_EQ(RunCli(options, both, both, hooks), 0);
  const std::string seen = both.Text();
  const std::size_t bar = seen.find("\rbig  ");
  ASSERT_NE(bar, std::string::npos) << seen;
  EXPECT_NE(seen.find(" / 1,600,000 bytes  ", bar), std::string::npos) << seen;
  EXPECT_NE(seen.find(" MB/s\033[K", bar), std::string::npos) << seen;
  const std::size_t erased = seen.rfind("\r\033[K");
  const std::size_t result = seen.find("MD5 = ");
  ASSERT_NE(result, std::string::npos) << seen;
  EXPECT_LT(erased, result);
  EXPECT_EQ(seen.find(file), erased + 4) << "the block follows the erased line";

  // Without a terminal, or before the threshold, nothing but the result is written.
  for (bool terminal : {false, true}) {
    hooks.progress = terminal;
    hooks.progress_after = std::chrono::hours(1);
    StringSink out, err;
    EXPECT_EQ(RunCli(options, out, err, hooks), 0);
    EXPECT_EQ(err.Text(), "") << terminal;
  }
}

TEST(ProgressText, ANameShowsItsControlCharactersEscaped) {
  EXPECT_EQ(ProgressText("a\033]0;x\a\nb", 50, 1000, 2000, 1.0),
            "a\\033]0;x\\a\\nb  50%  1,000 / 2,000 bytes  0 MB/s");
}

// An interrupt during a digest cancels it: its line shows the cancel word, the files after it
// are not started, and the status is 130.
TEST(RunCli, InterruptCancelsTheDigestAndStartsNoFurtherFile) {
  test::TempDir dir;
  const std::string big = dir.Write("big", std::string(kPausingSize, 'x'));
  const std::string after = dir.Write("after", "x");
  std::atomic<bool> interrupted{false};
  RunHooks hooks;
  hooks.interrupted = &interrupted;
  // The digest reads the clock when it starts: the interrupt arrives there.
  hooks.clock = SteppingClock([&] { interrupted = true; });
  RunResult r = RunIn({"--jobs", "1", "--md5", big, after}, hooks);
  EXPECT_EQ(r.status, 130);
  EXPECT_NE(r.out.find(big + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  キャンセル！！\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(after), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

// The reason peruton-cli gives for error number `code`: the C library's words on POSIX, checked
// as written; on Windows the system's message table, whose wording is the system's own.
std::string Reason(int code, const char* posix_text) {
#ifdef _WIN32
  (void)posix_text;
  return ErrorReason(code);
#else
  (void)code;
  return posix_text;
#endif
}

// The symbolic name JSON gives for error number `code`: the POSIX name, checked as written; on
// Windows the name of the system's error code.
std::string Name(int code, const char* posix_name) {
#ifdef _WIN32
  (void)posix_name;
  return ErrorName(code);
#else
  (void)code;
  return posix_name;
#endif
}

TEST(RunCli, AFailedWriteIsNamedOnceAndEndsTheRun) {
  test::TempDir dir;
  std::vector<std::string> args{"--json", "--jobs", "2"};
  for (int i = 0; i < 500; ++i) args.push_back(dir.Write("f" + std::to_string(i), "PK"));
  struct Case {
    const char* name;
    int error;
    std::string err;
  } cases[] = {
      {"disk full", ENOSPC,
       "peruton-cli: cannot write to standard output: " +
           Reason(ENOSPC, "No space left on device") + "\n"},
      {"I/O error", EIO,
       "peruton-cli: cannot write to standard output: " + Reason(EIO, "Input/output error") + "\n"},
      {"closed pipe", EPIPE, ""},
  };
  for (const Case& c : cases) {
    StringSink out(100, c.error), err;
    EXPECT_EQ(RunCli(Parse(args), out, err, {}), 1) << c.name;
    EXPECT_EQ(out.Text(), "") << c.name;
    EXPECT_EQ(err.Text(), c.err) << c.name;
  }
  // Standard error failing too: nothing can be said, the status still tells.
  StringSink out(100, ENOSPC), err(0, ENOSPC);
  EXPECT_EQ(RunCli(Parse(args), out, err, {}), 1);
}

// Standard input that fails after some bytes: an error row with the system's reason.
class FailingInput final : public InputFile {
 public:
  std::uint64_t Size() const override { return position_; }
  std::uint64_t Position() const override { return position_; }
  std::size_t Read(void* buffer, std::size_t n) override {
    if (position_ >= 20000) {
      error_ = EIO;
      return 0;
    }
    n = std::min<std::size_t>(n, 10000);
    std::memset(buffer, 'P', n);
    position_ += n;
    return n;
  }
  std::size_t ReadAt(std::uint64_t, void*, std::size_t) override { return 0; }
  int ReadError() const override { return error_; }

 private:
  std::uint64_t position_ = 0;
  int error_ = 0;
};

TEST(RunCli, AFailedReadOfStandardInputIsAnErrorRow) {
  RunHooks hooks;
  hooks.standard_input = [] { return std::make_unique<FailingInput>(); };
  RunResult r = RunIn({"--json", "--md5", "-"}, hooks);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "peruton-cli: -: ｽﾄﾘｰﾑからの読み込みｴﾗｰ: " + Reason(EIO, "Input/output error") + "\n");
  EXPECT_EQ(r.out,
            "{\"path\":\"-\",\"name\":\"-\",\"ext\":\"\",\"exists\":true,\"size\":20000,"
            "\"size_text\":\"20,000\",\"recognised\":false,\"type_code\":\"\",\"description\":\"\","
            "\"ext_matches\":null,\"error\":\"ｽﾄﾘｰﾑからの読み込みｴﾗｰ\",\"errno_name\":\"" +
                Name(EIO, "EIO") +
                "\","
                "\"md5\":null}\n");
}

// The compact rows of --sort give back every byte the unsorted run writes: files given in name
// order come out sorted by name exactly as without --sort, in every format that sorts.
TEST(RunCli, SortedRowsKeepEveryByte) {
  test::TempDir dir;
  const std::vector<std::string> files = {dir.Write("a-big.bin", std::string(3000, 'x')),
                                          dir.Write("b.zip", "PK\3\4"), dir.Path("c-missing.gif"),
                                          dir.Write("d, \"odd\".jpg", "MZ"),
                                          dir.Write("e.txt", std::string(300, 'y'))};
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--json", "--hash"}, {"--csv", "--crc32"}, {"--dump"}, {"--md5"}, {}}) {
    std::vector<std::string> plain = options;
    plain.insert(plain.end(), files.begin(), files.end());
    std::vector<std::string> sorted = options;
    sorted.insert(sorted.end(), {"--sort", "name"});
    sorted.insert(sorted.end(), files.begin(), files.end());
    RunResult a = RunIn(plain), b = RunIn(sorted);
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.out, a.out);
    EXPECT_GT(a.out.size(), 200u);
  }
}

}  // namespace
}  // namespace peruton
