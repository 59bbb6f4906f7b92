// Unit tests of peruton-cli's modules, each called directly: option parsing, the JSON and CSV
// writers, the terminal escapes, the in-order batch, the -r walk, the progress text and the usage
// error line. The run of the command line is tested in-process in cli_run_test and
// cli_run_content_test, and as a whole process in cli_process_test and the other cli_*_test files.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli/sink.h"
#include "cli/terminal_text.h"
#include "testutil.h"
#include "view/csv.h"
#include "view/walk.h"

namespace peruton {
namespace {

// Parses peruton-cli `args` into `options`; returns the usage error, empty when they are good.
std::string Parse(const std::vector<const char*>& args, CliOptions& options) {
  std::vector<const char*> argv{"peruton-cli"};
  argv.insert(argv.end(), args.begin(), args.end());
  return ParseCliOptions(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(Json, StringsAreEscapedAndAlwaysUtf8) {
  struct Case {
    const char* name;
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "a.zip", "\"a.zip\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"named controls", "\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {"other controls", std::string("\x01\x1F\0", 3), "\"\\u0001\\u001f\\u0000\""},
      {"DEL passes", "\x7F", "\"\x7F\""},
      {"japanese", "ぺるとん", "\"ぺるとん\""},
      {"four-byte", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"lone continuation", "a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"cp932 bytes", "\x82\xA0", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"truncated at end", "\xE3\x81", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << c.name;
  }
}

TEST(TerminalText, ControlCharactersAreEscapedAsLsShowsThem) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "a.zip", "a.zip"},
      {"japanese", "ぺるとん.zip", "ぺるとん.zip"},
      {"line feed", "a\nb", "a\\nb"},
      {"faked block", "x\n  種類: ZIP", "x\\n  種類: ZIP"},
      {"lettered controls", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"escape sequence", "\033[31mred", "\\033[31mred"},
      {"NUL and US", std::string("\0\x1F", 2), "\\000\\037"},
      {"DEL", "\x7F", "\\177"},
      {"C1 CSI as UTF-8",
       "\xC2\x9B"
       "2J",
       "\\302\\2332J"},
      {"NBSP is printable", "\xC2\xA0", "\xC2\xA0"},
      {"lone byte", "a\x9B", "a\\233"},
      {"cp932 bytes", "\x82\xA0", "\\202\\240"},
#ifdef _WIN32
      {"backslash is a separator", "C:\\a\\b", "C:\\a\\b"},
#else
      {"backslash doubled", "a\\nb", "a\\\\nb"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.name;
}

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  std::string out;
  AppendCsvRecord(out, {"a.zip", "1,234", "say \"hi\"", "line\nbreak", "", " "});
  EXPECT_EQ(out, "a.zip,\"1,234\",\"say \"\"hi\"\"\",\"line\nbreak\",, \r\n");
}

TEST(Options, ParseTable) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    OutputFormat format;
    std::size_t files;
  } cases[] = {
      {{"a"}, true, OutputFormat::kText, 1},
      {{"--json", "a", "b"}, true, OutputFormat::kJson, 2},
      {{"a", "--raw-dump"}, true, OutputFormat::kRawDump, 1},
      {{"--summary", "a"}, true, OutputFormat::kSummary, 1},
      {{"--dump", "a"}, true, OutputFormat::kText, 1},
      {{"--", "--json"}, true, OutputFormat::kText, 1},
      {{"-"}, true, OutputFormat::kText, 1},
      {{}, false, OutputFormat::kText, 0},
      {{"--bogus", "a"}, false, OutputFormat::kText, 0},
      {{"--json", "--summary", "a"}, false, OutputFormat::kText, 0},
      {{"--summary", "a", "b"}, false, OutputFormat::kText, 0},
      {{"--json", "--dump", "a"}, false, OutputFormat::kText, 0},
  };
  for (const Case& c : cases) {
    CliOptions options;
    std::string error = Parse(c.args, options);
    std::string label = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(error.empty(), c.ok) << label << ": " << error;
    if (c.ok) {
      EXPECT_EQ(options.format, c.format) << label;
      EXPECT_EQ(options.files.size(), c.files) << label;
    }
  }
}

// Short options bundle and take their values as getopt's do; long ones take theirs after "=" or
// as the next argument.
TEST(Options, ShortAndLongFormsAsGetoptTakesThem) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    unsigned jobs;
    bool recursive;
    std::vector<std::string> files;
  } cases[] = {
      {{"-j1", "a"}, true, 1, false, {"a"}},
      {{"-j", "1", "a"}, true, 1, false, {"a"}},
      {{"-rj2", "a"}, true, 2, true, {"a"}},
      {{"-rj", "2", "a"}, true, 2, true, {"a"}},
      {{"-j2", "-r", "a"}, true, 2, true, {"a"}},
      {{"--jobs=2", "a"}, true, 2, false, {"a"}},
      {{"--jobs", "2", "a"}, true, 2, false, {"a"}},
      {{"-j1024", "a"}, true, 1024, false, {"a"}},
      {{"-r", "-", "a"}, true, 0, true, {"-", "a"}},
      {{"--", "-j1", "-"}, true, 0, false, {"-j1", "-"}},
      {{"-j1025", "a"}, false, 0, false, {}},
      {{"-jr", "a"}, false, 0, false, {}},  // "r" is -j's value
      {{"-j"}, false, 0, false, {}},
      {{"--jobs=", "a"}, false, 0, false, {}},
      {{"--recursive=yes", "a"}, false, 0, false, {}},
      {{"-rq", "a"}, false, 0, false, {}},
      {{"--jo", "2", "a"}, false, 0, false, {}},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const char* arg : c.args) label += std::string(arg) + " ";
    CliOptions options;
    std::string error = Parse(c.args, options);
    EXPECT_EQ(error.empty(), c.ok) << label << ": " << error;
    if (!c.ok) continue;
    EXPECT_EQ(options.jobs, c.jobs) << label;
    EXPECT_EQ(options.recursive, c.recursive) << label;
    EXPECT_EQ(options.files, c.files) << label;
  }
  CliOptions options;
  EXPECT_EQ(Parse({"-rh"}, options), "");
  EXPECT_TRUE(options.help && options.recursive);
}

TEST(Options, SortColumns) {
  struct Case {
    const char* value;
    int column;  // -1: usage error
    int sign;
  } cases[] = {
      {"name", 0, 1},         {"size:desc", 1, -1}, {"ext:asc", 2, 1},
      {"description", 3, 1},  {"hash:desc", 4, -1}, {"result", 5, 1},
      {"サイズ:desc", 1, -1}, {"3", 3, 1},          {"6", -1, 0},
      {"size:down", -1, 0},   {"", -1, 0},          {"Name", -1, 0},
  };
  for (const Case& c : cases) {
    CliOptions options;
    std::string error = Parse({"--sort", c.value, "f"}, options);
    if (c.column < 0) {
      EXPECT_FALSE(error.empty()) << c.value;
    } else {
      EXPECT_EQ(error, "") << c.value;
      EXPECT_EQ(options.sort_column, c.column) << c.value;
      EXPECT_EQ(options.sort_sign, c.sign) << c.value;
    }
  }
}

TEST(Options, DigestsDoNotGoWithTheSummaryOrTheRawDump) {
  for (const char* format : {"--summary", "--raw-dump"}) {
    CliOptions options;
    EXPECT_NE(Parse({format, "--md5", "a"}, options), "") << format;
  }
  CliOptions options;
  ASSERT_EQ(Parse({"--hash", "a"}, options), "");
  EXPECT_TRUE(options.digests.md5 && options.digests.crc16 && options.digests.crc32);
}

TEST(Options, CatalogueFiles) {
  struct Case {
    std::vector<const char*> args;
    const char* fourcc;
    const char* drivers;
    bool ok;
  } cases[] = {
      {{"--fourcc", "f.txt", "a"}, "f.txt", "", true},
      {{"--drivers=d.txt", "a"}, "", "d.txt", true},
      {{"a", "--fourcc"}, "", "", false},
      {{"--drivers=", "a"}, "", "", false},
  };
  for (const Case& c : cases) {
    CliOptions options;
    std::string error = Parse(c.args, options);
    EXPECT_EQ(error.empty(), c.ok) << c.args.front() << ": " << error;
    if (!c.ok) continue;
    EXPECT_EQ(options.fourcc_file, c.fourcc);
    EXPECT_EQ(options.drivers_file, c.drivers);
  }
}

TEST(Options, ListsAndStandardInputAreCheckedTogether) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--files-from", "-", "-"}, "standard input (-) can be read only once"},
      {{"--files-from", "a", "--files0-from", "b"},
       "--files-from and --files0-from cannot be combined"},
      {{"--summary", "--files-from", "a"}, "--summary takes exactly one FILE"},
      {{"--only", "disguised,bogus", "x"},
       "--only takes KIND[,KIND...], KIND one of mismatch, match, unrecognised, error, missing, "
       "disguised"},
  };
  for (const Case& c : cases) {
    CliOptions options;
    EXPECT_EQ(Parse(c.args, options), c.error);
  }
  CliOptions options;
  EXPECT_EQ(Parse({"--files0-from=-"}, options), "");
  EXPECT_EQ(options.files0_from, "-");
}

TEST(Batch, EveryItemIsWorkedOnceAndEmittedInOrder) {
  struct Case {
    std::size_t count;
    unsigned jobs;
    std::size_t run;
    std::size_t window;
  } cases[] = {{0, 4, 1, 256},  {1, 4, 64, 256}, {100, 1, 1, 256},   {1000, 2, 1, 256},
               {1000, 8, 1, 3}, {37, 3, 1, 1},   {1000, 2, 64, 256}, {1001, 3, 16, 20},
               {5, 2, 64, 256}, {130, 2, 64, 64}};
  for (const Case& c : cases) {
    std::vector<int> worked(c.count, 0);
    std::vector<std::size_t> emitted;
    std::atomic<bool> bad_worker{false};
    std::size_t fetched = 0;  // fetch comes in order and keeps within the window
    std::size_t most_ahead = 0;
    std::atomic<std::size_t> emitted_count{0};
    RunInOrder(
        c.jobs,
        [&](std::size_t i) {
          EXPECT_EQ(i, fetched);
          if (i >= c.count) return false;
          ++fetched;
          most_ahead = std::max(most_ahead, fetched - emitted_count.load());
          return true;
        },
        [&](unsigned worker, std::size_t first, std::size_t count) {
          if (worker >= c.jobs) bad_worker = true;
          if (count == 0 || count > c.run) bad_worker = true;
          for (std::size_t i = first; i < first + count; ++i) ++worked[i];
        },
        [&](std::size_t first, std::size_t count) {
          if (count == 0 || count > c.run) bad_worker = true;
          for (std::size_t i = first; i < first + count; ++i) {
            EXPECT_EQ(worked[i], 1);
            emitted.push_back(i);
            ++emitted_count;
          }
        },
        c.run, c.window);
    EXPECT_FALSE(bad_worker);
    EXPECT_LE(most_ahead, std::max<std::size_t>(c.window, 1));
    ASSERT_EQ(emitted.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(emitted[i], i);
      EXPECT_EQ(worked[i], 1);
    }
  }
}

TEST(Walk, DirectoriesExpandToTheirRegularFilesSortedByName) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path("top/b/inner"));
  std::filesystem::create_directories(dir.Path("elsewhere"));
  dir.Write("top/c.txt", "c");
  dir.Write("top/a.txt", "a");
  dir.Write("top/b/inner/z.bin", "z");
  dir.Write("top/b/y.bin", "y");
  dir.Write("elsewhere/hidden.bin", "h");
#ifndef _WIN32
  // Symbolic links need a privilege on Windows, and its FIFOs live outside the file system.
  std::filesystem::create_directory_symlink(dir.Path("elsewhere"), dir.Path("top/d-link"));
  std::filesystem::create_symlink(dir.Path("top/a.txt"), dir.Path("top/e-file-link"));
  ASSERT_EQ(::mkfifo(dir.Path("top/f-fifo").c_str(), 0600), 0);
#endif

  const std::vector<std::string> arguments = {dir.Path("top"), dir.Path("missing.bin"),
                                              dir.Path("top/c.txt")};
  FileWalk walk(arguments, true);
  std::vector<std::string> files;
  for (WalkItem item; walk.Next(item);) {
    EXPECT_FALSE(item.unlisted) << item.path;
    files.push_back(item.path);
  }
  std::vector<std::string> expected = {
      dir.Path("top/a.txt"),       dir.Path("top/b/inner/z.bin"),
      dir.Path("top/b/y.bin"),     dir.Path("top/c.txt"),
#ifndef _WIN32
      dir.Path("top/e-file-link"),
#endif
      dir.Path("missing.bin"),     dir.Path("top/c.txt"),
  };
#ifdef _WIN32
  // Windows joins the folders' entries with its own separator.
  for (std::string& file : files) std::replace(file.begin(), file.end(), '\\', '/');
#endif
  EXPECT_EQ(files, expected);
}

TEST(ProgressText, ANameShowsItsControlCharactersEscaped) {
  EXPECT_EQ(ProgressText("a\033]0;x\a\nb", 50, 1000, 2000, 1.0),
            "a\\033]0;x\\a\\nb  50%  1,000 / 2,000 bytes  0 MB/s");
}

TEST(Usage, ABadUsageIsOneLineAndWhereToFindTheHelp) {
  StringSink err;
  EXPECT_EQ(ReportUsageError("no FILE given", err), 2);
  EXPECT_EQ(err.Text(),
            "peruton-cli: no FILE given\nTry 'peruton-cli --help' for more information.\n");
}

}  // namespace
}  // namespace peruton
