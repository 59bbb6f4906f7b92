// peruton-cli's run (RunCli) called in-process, with its hooks: output order, sorting, the
// progress line, interrupts, failed writes and reads, and files that fail while digested. The
// modules it uses are tested alone in cli_units_test; the whole process in cli_process_test and
// the other cli_*_test files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "avi_builder.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli/sink.h"
#include "platform/error_text.h"
#include "riff/text_lines.h"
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
  auto options = ParseCliOptions(static_cast<int>(argv.size()), argv.data());
  EXPECT_TRUE(options) << options.Error().text;
  return options ? std::move(*options) : CliOptions();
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
    EXPECT_EQ(r.status, 1) << jobs;
    // ENOENT, and ERROR_FILE_NOT_FOUND on Windows, are both 2.
    EXPECT_EQ(r.err, "peruton-cli: " + missing + ": " + ErrorReason(2) + "\n") << jobs;
    EXPECT_EQ(
        r.out,
        zip +
            "\n  種類: ZIP書庫ファイル\n  拡張子の一致: 一致\n"
            "  内容: Zip アーカイブ (application/zip) 一致\n  Size：4\n  拡張子：.zip\n" +
            txt +
            "\n  種類: 判別できませんでした\n"
            "  内容: 平文テキストドキュメント (text/plain) 一致\n  Size：5\n  拡張子：.txt\n" +
            missing + "\n  ファイルがありません\n")
        << jobs;
  }
}

// A path is what it is. Where nothing is, its row says so and a line on standard error does, as
// md5sum's, with status 1; a folder without -r is an error (EISDIR) and a FIFO or a device an
// error "not a regular file", never opened (the FIFO has no writer: an open or read would
// hang). In JSON, ext_matches is null where no kind was recognised. Alike alone, in a batch
// with digests, and sorted.
TEST(RunCli, APathIsWhatItIs) {
  test::TempDir dir;
  const test::Fifo fifo(dir);
  const std::string folder = dir.Path("folder");
  std::filesystem::create_directory(test::FsPath(folder));
  const std::string plain = dir.Write("plain.txt", "hello");
  const std::string none = dir.Path("none.png");
  // The system's numbers for nothing there, for a path below a file, and for a folder.
#ifdef _WIN32
  const int kNothing = ERROR_FILE_NOT_FOUND, kBelowAFile = ERROR_PATH_NOT_FOUND;
#else
  const int kNothing = ENOENT, kBelowAFile = ENOTDIR;
#endif
  const std::string folder_errno = "\"" + ErrorName(FolderErrorNumber()) + "\"";
  const struct {
    const char* name;
    std::string path;
    std::string err;   // the line on standard error
    std::string json;  // the keys of its JSON row from "exists" to "errno_name"
  } cases[] = {
      {"nothing", none, "peruton-cli: " + none + ": " + ErrorReason(kNothing) + "\n",
       "\"exists\":false,\"size\":0,\"size_text\":\"0\",\"recognised\":false,\"type_code\":"
       "\"\",\"description\":\"\",\"ext_matches\":null,\"error\":null,\"errno_name\":null"},
      {"below a file", plain + "/x",
       "peruton-cli: " + plain + "/x: " + ErrorReason(kBelowAFile) + "\n",
       "\"exists\":false,\"size\":0,\"size_text\":\"0\",\"recognised\":false,\"type_code\":"
       "\"\",\"description\":\"\",\"ext_matches\":null,\"error\":null,\"errno_name\":null"},
      {"folder", folder,
       // A host may have no text for the folder's error (Wine has none): then no reason shows.
       "peruton-cli: " + WithReason(OpenErrorText(folder), FolderErrorNumber()) + "\n",
       "\"exists\":true,\"size\":0,\"size_text\":\"0\",\"recognised\":false,\"type_code\":"
       "\"\",\"description\":\"\",\"ext_matches\":null,\"error\":\"" +
           OpenErrorText(folder) + "\",\"errno_name\":" + folder_errno},
      {"fifo", fifo.Path(), "peruton-cli: " + fifo.Path() + ": not a regular file\n",
       "\"exists\":true,\"size\":0,\"size_text\":\"0\",\"recognised\":false,\"type_code\":"
       "\"\",\"description\":\"\",\"ext_matches\":null,\"error\":\"not a regular file\","
       "\"errno_name\":null"},
      {"device", test::kDevicePath,
       "peruton-cli: " + std::string(test::kDevicePath) + ": not a regular file\n",
       "\"exists\":true,\"size\":0,\"size_text\":\"0\",\"recognised\":false,\"type_code\":"
       "\"\",\"description\":\"\",\"ext_matches\":null,\"error\":\"not a regular file\","
       "\"errno_name\":null"},
      {"unrecognised file", plain, "",
       "\"exists\":true,\"size\":5,\"size_text\":\"5\",\"recognised\":false,\"type_code\":"
       "\"\",\"description\":\"\",\"ext_matches\":null,\"error\":null,\"errno_name\":null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::vector<std::string>& form : {std::vector<std::string>{"--json"},
                                                 {"--json", "--hash", "-j", "2"},
                                                 {"--json", "--sort", "name"}}) {
      RunResult r = RunIn([&] {
        std::vector<std::string> args = form;
        args.push_back(c.path);
        return args;
      }());
      EXPECT_EQ(r.status, c.err.empty() ? 0 : 1) << form.size();
      EXPECT_EQ(r.err, c.err) << form.size();
      EXPECT_NE(r.out.find(c.json), std::string::npos) << r.out;
    }
    // The text block of a path where nothing is keeps its line; the others show their error.
    RunResult text = RunIn({c.path});
    EXPECT_EQ(text.err, c.err);
    const bool absent = c.json.starts_with("\"exists\":false");
    EXPECT_EQ(text.out.find("  ファイルがありません\n") != std::string::npos, absent) << text.out;
  }
  // --only missing keeps listing them; a missing path is status 1 with --fail-on too, as 1 wins
  // over 3.
  RunResult only = RunIn({"--only", "missing", "--fail-on", "missing", plain, none, folder});
  EXPECT_EQ(only.status, 1);
  EXPECT_EQ(only.out, none + "\n  ファイルがありません\n");
  // The one-file summary of a path where nothing is says so, with the path.
  RunResult summary = RunIn({"--summary", none});
  EXPECT_EQ(summary.status, 1);
  EXPECT_EQ(summary.out, "ファイルがありません\r\n" + none);
  EXPECT_EQ(summary.err, cases[0].err);
  for (const std::string& not_a_file : {folder, fifo.Path()}) {
    RunResult refused = RunIn({"--summary", not_a_file});
    EXPECT_EQ(refused.status, 1) << not_a_file;
    EXPECT_EQ(refused.out, "") << not_a_file;
    EXPECT_NE(refused.err, "") << not_a_file;
  }
}

// A list whose read fails ends there with an error naming it and the reason: the paths read
// whole before the failure are inspected, the one it cut is not (it would be a wrong path).
TEST(RunCli, AListCutByAFailedReadEndsWithItsError) {
  test::TempDir dir;
  const std::string a = dir.Write("a.zip", "PK"), b = dir.Write("b.zip", "PK");
  const std::string list = dir.Write("list", a + "\n" + b + "\n");
  test::FaultyFileSystem files;
  files.fail_read_at[list] = a.size() + 1 + b.size() / 2;
  RunHooks hooks;
  hooks.files = &files;
  for (const char* option : {"--files-from", "--files0-from"}) {
    RunResult r = RunIn({"--csv", option, list}, hooks);
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, "peruton-cli: ｽﾄﾘｰﾑからの読み込みｴﾗｰ (" + list +
                         "): " + ErrorReason(test::kInjectedReadError) + "\n")
        << option;
    // The NUL-ended list has no whole entry before the failure.
    const bool lines = std::string(option) == "--files-from";
    EXPECT_EQ(r.out.find(a) != std::string::npos, lines) << r.out;
    EXPECT_EQ(r.out.find(b), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(dir.Path("b")), std::string::npos) << r.out;
  }
}

// Names a spreadsheet would run come out of --csv with an apostrophe before them, and byte for
// byte from --csv-raw.
TEST(RunCli, CsvCellsASpreadsheetWouldRunAreMarked) {
  test::TempDir dir;
  const struct {
    const char* name;
    const char* ext;
    const char* cell;  // the name's cell from --csv
  } files[] = {
      {"=1+1.csv", ".csv", "'=1+1.csv"}, {"-x.zip", ".zip", "'-x.zip"},
      {"@a.txt", ".txt", "'@a.txt"},     {"+b.txt", ".txt", "'+b.txt"},
      {"'q.txt", ".txt", "''q.txt"},     {"a=b.txt", ".txt", "a=b.txt"},
  };
  std::vector<std::string> args{"--csv"};
  std::string marked, exact;
  const std::string heading = "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,パス\r\n";
  args.push_back("--no-content");  // the check column's texts come from the database, not a name
  for (const auto& f : files) {
    const std::string path = dir.Write(f.name, "PK");
    args.push_back(path);
    const std::string rest = std::string(",2,") + f.ext + ",ZIP書庫ファイル, ," + path + "\r\n";
    marked += f.cell + rest;
    exact += f.name + rest;
  }
  const RunResult neutralised = RunIn(args);
  EXPECT_EQ(neutralised.status, 0);
  EXPECT_EQ(neutralised.out, heading + marked);
  args[0] = "--csv-raw";
  const RunResult raw = RunIn(args);
  EXPECT_EQ(raw.status, 0);
  EXPECT_EQ(raw.out, heading + exact);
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
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\n"
            "three,3,,, ,," +
                dir.Path("three") + "\r\ntwo,2,,, ,," + dir.Path("two") + "\r\none,1,,, ,," +
                dir.Path("one") + "\r\ngone,0,,, ,," + dir.Path("gone") + "\r\nzero,0,,, ,," +
                dir.Path("zero") + "\r\n");
}

TEST(RunCli, HelpAndVersion) {
  RunResult help = RunIn({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, kCliUsage);
  RunResult version = RunIn({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("peruton-cli ", 0), 0u);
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

// Standard input that fails after `fail_at` bytes: an error row with the system's reason.
class FailingInput final : public InputFile {
 public:
  explicit FailingInput(std::uint64_t fail_at = 20000) : fail_at_(fail_at) {}
  std::uint64_t Size() const override { return position_; }
  std::uint64_t Position() const override { return position_; }
  std::size_t Read(void* buffer, std::size_t n) override {
    if (position_ >= fail_at_) {
      error_ = EIO;
      return 0;
    }
    n = static_cast<std::size_t>(std::min<std::uint64_t>({n, 10000, fail_at_ - position_}));
    std::memset(buffer, 'P', n);
    position_ += n;
    return n;
  }
  std::size_t ReadAt(std::uint64_t, void*, std::size_t) override { return 0; }
  int ReadError() const override { return error_; }

 private:
  std::uint64_t fail_at_;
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
                "\"md5\":null,\"content_type\":null,\"content_name\":null,\"disguised\":null,"
                "\"expected_extensions\":[],\"trailing\":null}\n");
}

// Standard input whose read fails at byte N, with or without digests: an error row with the
// system's reason and status 1, never a digest of the bytes before the failure.
TEST(RunCli, StandardInputFailingAtByteNIsAnErrorRow) {
  for (const std::uint64_t fail_at : {0, 1024, 10000, 19999}) {
    for (const char* digest : {"--md5", "--crc32", "--only=error"}) {
      RunHooks hooks;
      hooks.standard_input = [fail_at] { return std::make_unique<FailingInput>(fail_at); };
      RunResult r = RunIn({"--json", digest, "-"}, hooks);
      SCOPED_TRACE(std::to_string(fail_at) + " " + digest);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find("ｽﾄﾘｰﾑからの読み込みｴﾗｰ"), std::string::npos) << r.err;
      EXPECT_NE(r.out.find("\"error\":\"ｽﾄﾘｰﾑからの読み込みｴﾗｰ\""), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("\"md5\":\""), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("\"crc32\":\""), std::string::npos) << r.out;
    }
  }
}

// Files that fail while they are digested, whose length moved since their open, or that could
// not be examined or opened: each is an error row with its reason and error number, counted
// under --only error, never "missing", and the run ends with status 1; a file beside them is
// digested. Alone (the single-file digester) and together (the batch, on one job or two).
TEST(RunCli, FilesThatFailWhileDigestedAreErrorRows) {
  test::TempDir dir;
  test::FaultyFileSystem files;
  const struct {
    const char* name;
    std::size_t size;
    std::function<void(const std::string& path)> fault;
    const char* text;  // null: the open's text, which names the path
    int error_number;
    // "exists" in JSON: true where the file was met, null where its path could not be examined
    const char* exists = "true";
  } cases[] = {
      {"eio-at-0", 5000000, [&](const std::string& p) { files.fail_read_at[p] = 0; },
       kReadErrorText, test::kInjectedReadError},
      {"eio-after-header", 5000000, [&](const std::string& p) { files.fail_read_at[p] = 1024; },
       kReadErrorText, test::kInjectedReadError},
      {"eio-mid", 5000000, [&](const std::string& p) { files.fail_read_at[p] = 3000000; },
       kReadErrorText, test::kInjectedReadError},
      {"eio-last-byte", 5000000, [&](const std::string& p) { files.fail_read_at[p] = 4999999; },
       kReadErrorText, test::kInjectedReadError},
      {"shorter", 2000000, [&](const std::string& p) { files.size_at_open[p] = 2000001; },
       kFileChangedText, 0},
      {"longer", 2000000, [&](const std::string& p) { files.size_at_open[p] = 1999999; },
       kFileChangedText, 0},
      {"small-longer", 3000, [&](const std::string& p) { files.size_at_open[p] = 2000; },
       kFileChangedText, 0},
      {"rewritten-in-place", 2000000,
       [&](const std::string& p) { files.changed_in_place[p] = 1000000; }, kFileChangedText, 0},
      {"small-rewritten-in-place", 3000,
       [&](const std::string& p) { files.changed_in_place[p] = 3000; }, kFileChangedText, 0},
      {"no-search", 100, [&](const std::string& p) { files.fail_lookup[p] = EACCES; }, nullptr,
       EACCES, "null"},
      {"too-long", 100, [&](const std::string& p) { files.fail_lookup[p] = ENAMETOOLONG; }, nullptr,
       ENAMETOOLONG, "null"},
      {"no-descriptors", 100, [&](const std::string& p) { files.fail_lookup[p] = EMFILE; }, nullptr,
       EMFILE, "null"},
      {"open-denied", 100, [&](const std::string& p) { files.fail_open[p] = EACCES; }, nullptr,
       EACCES},
  };
  const std::string good = dir.Write("good.bin", std::string(3000000, 'g'));
  std::vector<std::string> all{good};
  for (const auto& c : cases) {
    all.push_back(dir.Write(c.name, std::string(c.size, 'x')));
    c.fault(all.back());
  }
  RunHooks hooks;
  hooks.files = &files;
  auto expect_row = [&](const RunResult& r, std::size_t i) {
    const auto& c = cases[i - 1];
    const std::string& path = all[i];
    SCOPED_TRACE(c.name);
    const std::size_t at = r.out.find("{\"path\":\"" + path + "\"");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string row = r.out.substr(at, r.out.find('\n', at) - at);
    const std::string text = c.text ? c.text : OpenErrorText(path);
    EXPECT_NE(row.find("\"exists\":" + std::string(c.exists)), std::string::npos) << row;
    EXPECT_NE(row.find("\"error\":\"" + text + "\""), std::string::npos) << row;
    const std::string name = ErrorName(c.error_number);
    EXPECT_NE(row.find(name.empty() ? "\"errno_name\":null" : "\"errno_name\":\"" + name + "\""),
              std::string::npos)
        << row;
    EXPECT_NE(row.find("\"md5\":null"), std::string::npos) << row;
    EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
  };
  for (std::size_t i = 1; i < all.size(); ++i) {
    RunResult r = RunIn({"--json", "--hash", all[i]}, hooks);
    EXPECT_EQ(r.status, 1) << cases[i - 1].name;
    expect_row(r, i);
  }
  for (const char* jobs : {"1", "2"}) {
    std::vector<std::string> args{"--json", "--hash", "--jobs", jobs};
    args.insert(args.end(), all.begin(), all.end());
    RunResult r = RunIn(args, hooks);
    EXPECT_EQ(r.status, 1) << jobs;
    for (std::size_t i = 1; i < all.size(); ++i) expect_row(r, i);
    EXPECT_NE(r.out.find("\"md5\":\"d26f822206492156486a1139e6aaae3c\""), std::string::npos)
        << "the good file is digested: " << r.out;
    // Sorted rows keep what the rows say, a path that could not be examined included.
    std::vector<std::string> sorted = args;
    sorted.insert(sorted.begin(), {"--sort", "name"});
    RunResult by_name = RunIn(sorted, hooks);
    for (std::size_t i = 1; i < all.size(); ++i) expect_row(by_name, i);
    args.insert(args.begin(), {"--only", "error", "--fail-on", "error"});
    RunResult only = RunIn(args, hooks);
    EXPECT_EQ(only.status, 1);
    EXPECT_EQ(std::count(only.out.begin(), only.out.end(), '\n'),
              static_cast<std::ptrdiff_t>(std::size(cases)))
        << only.out;
  }
}

// Each file is opened once: its header, its AVI walk and its digest all read that one open, alone
// and in a batch, so nothing moved over the path in between can mix into its row; the summary's
// kind is that of the inspection it shows.
TEST(RunCli, EachFileIsOpenedOnce) {
  test::TempDir dir;
  const std::string avi = dir.Write(
      "a.avi", test::avi(320, 240, test::strl("vids", "XVID", 1, 25)) + std::string(3000, 'x'));
  const std::string big = dir.Write("big.bin", std::string(2000000, 'b'));
  const std::string small = dir.Write("small.zip", "PK\3\4");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--hash", avi},
                                             {"--md5", big},
                                             {"--json", "--hash", avi, big, small},
                                             {avi, small},
                                             {"--summary", "--fail-on", "mismatch", avi}}) {
    test::FaultyFileSystem files;
    RunHooks hooks;
    hooks.files = &files;
    RunResult r = RunIn(args, hooks);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& path : {avi, big, small}) {
      if (std::find(args.begin(), args.end(), path) == args.end()) continue;
      EXPECT_EQ(files.opens[path], 1) << path;
    }
    if (args.back() == avi || args.size() > 3) {
      EXPECT_NE(r.out.find("320x240"), std::string::npos) << r.out;
    }
  }
}

// Standard input is walked with the run's one codec catalogue, so what the catalogue could not
// load is said for it too, once, as for files.
TEST(RunCli, StandardInputIsWalkedWithTheRunsCatalogue) {
  test::TempDir dir;
  const std::string avi =
      dir.Write("movie.avi", test::avi(640, 480, test::strl("vids", "XVID", 1001, 30000)));
  const std::string big = dir.Write("big.txt", std::string(kMaxCatalogueBytes + 1, '\n'));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--drivers", big, "-"}, {"--summary", "--drivers", big, "-"}}) {
    RunHooks hooks;
    hooks.standard_input = [&] { return HostFileSystem().Open(avi).Value(); };
    const RunResult r = RunIn(args, hooks);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "peruton-cli: " + big + ": " + CatalogueTooLargeText(kMaxCatalogueBytes + 1) +
                         "; every codec counts as not installed\n");
    EXPECT_NE(r.out.find("640x480 fps：29.97"), std::string::npos) << r.out;
  }
}

// The compact rows of --sort give back every byte the unsorted run writes: files given in name
// order come out sorted by name exactly as without --sort, in every format that sorts.
TEST(RunCli, SortedRowsKeepEveryByte) {
  test::TempDir dir;
  const std::vector<std::string> files = {dir.Write("a-big.bin", std::string(3000, 'x')),
                                          dir.Write("b.zip", "PK\3\4"), dir.Path("c-missing.gif"),
                                          dir.Write("d, \"odd\".jpg", "MZ"),
                                          dir.Write("e.txt", std::string(300, 'y'))};
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{"--json", "--hash"},
                                             {"--csv", "--crc32"},
                                             {"--dump"},
                                             {"--md5"},
                                             {},
                                             {"--json", "--sha1", "--sha256", "--sha512"},
                                             {"--sums=bsd", "--sha512", "--md5"}}) {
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
