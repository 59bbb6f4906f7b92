// peruton-cli end to end: text, JSON, summary, dump, errors and usage.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/batch.h"
#include "cli/csv.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/terminal_text.h"
#include "cli/walk.h"
#include "cli_run.h"
#include "testutil.h"

namespace peruton {
namespace {

TEST(Json, StringsAreEscapedAndAlwaysUtf8) {
  struct Case {
    const char* name;
    // A std::string, because one row contains a NUL. That row passes its length of 3, since
    // construction from the bare literal would stop at the NUL.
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
    // AppendJsonString adds to what the string already holds, so a fresh one per row keeps earlier
    // results out of the comparison.
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << c.name;
  }
}

// Controls with a letter escape use it, and other escaped bytes become three octal digits: 0x1B is
// \033 and 0x9B is \233. The "faked block" row shows why a line feed must not get through: a file
// name could otherwise print a line that looks like the type line of the text output. Off Windows
// a backslash is doubled, so a name holding a backslash and an "n" stays distinct from one holding
// a line feed.
TEST(TerminalText, ControlCharactersAreEscapedAsLsShowsThem) {
  struct Case {
    const char* name;
    // The C1 row splits its literal after \x9B because a hex escape takes as many hex digits as
    // follow; joined, the "2" of "2J" would become part of the escape.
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

// Options may stand after files, "--" turns what follows into files, and a lone "-" counts as a
// file. The --dump row keeps the format at kText, so the dump is an addition to the text output
// and not a format of its own, yet it is refused beside --json.
TEST(Options, ParseTable) {
  struct Case {
    std::vector<const char*> args;
    // When this is false, the two fields after it are fillers that the loop does not compare.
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
    // The program name takes the place of argv[0] and is not counted among the files, so the row
    // without arguments parses with argc 1 and must be refused.
    std::vector<const char*> argv{"peruton-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CliOptions options;
    // An empty return value means success; otherwise it is the text of the usage error.
    std::string error = ParseCliOptions(static_cast<int>(argv.size()), argv.data(), options);
    // front() on an empty vector is undefined behaviour, so the row without arguments needs a
    // label of its own.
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
    // Stays 0 where no job count was given. The accepted range ends at 1024, which the rows test
    // from both sides with 1024 and 1025.
    unsigned jobs;
    // In a bundle, -j takes the rest of its word or, if nothing is left, the next argument: "-rj2"
    // and "-rj", "2" both give recursive with 2 jobs. In "-jr" the "r" is therefore no flag, and
    // the row fails because it is not a number.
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
    std::vector<const char*> argv{"peruton-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string label;
    // The whole argument list goes into the label, as several rows begin with the same word and
    // the first argument alone would not tell which one failed.
    for (const char* arg : c.args) label += std::string(arg) + " ";
    CliOptions options;
    std::string error = ParseCliOptions(static_cast<int>(argv.size()), argv.data(), options);
    EXPECT_EQ(error.empty(), c.ok) << label << ": " << error;
    // Nothing is claimed about the contents of the options after a refused command line.
    if (!c.ok) continue;
    EXPECT_EQ(options.jobs, c.jobs) << label;
    EXPECT_EQ(options.recursive, c.recursive) << label;
    EXPECT_EQ(options.files, c.files) << label;
  }
  // Help lifts the need for a FILE, so this parses without an error, and the flag bundled before
  // it still counts.
  const char* help[] = {"peruton-cli", "-rh"};
  CliOptions options;
  EXPECT_EQ(ParseCliOptions(2, help, options), "");
  EXPECT_TRUE(options.help && options.recursive);
}

using test::CliResult;
using test::Quote;
using test::RunCli;

// One line comes out per argument, in the order given, whether the argument is a recognised file,
// an unrecognised one, a missing one or a folder. Missing files and folders appear with "exists"
// false and a null error, and they leave the exit status at 0.
TEST(CliRun, JsonLinesInArgumentOrder) {
  test::TempDir dir;
  // "PK" and 1232 NULs make 1234 bytes, enough for the grouped size text "1,234". The mixed-case
  // ".Zip" must keep its spelling in "ext" and still match the ZIP type.
  std::string zip = dir.Write("a.Zip", "PK" + std::string(1232, '\0'));
  std::string text = dir.Write("notes.txt", "hello");
  // A recognised type under an extension that does not belong to it, which gives "recognised" true
  // with "ext_matches" false.
  std::string exe = dir.Write("tool.dat", "MZ");
  std::string missing = dir.Path("missing.gif");
  CliResult r = RunCli(dir, "--json " + Quote(zip) + " " + Quote(text) + " " + Quote(missing) +
                                " " + Quote(dir.Path("")) + " " + Quote(exe));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The paths are pasted in without escaping, so the comparison relies on a temporary directory
  // whose path holds nothing JSON has to escape. Comparing the whole text also fixes the order of
  // the keys.
  std::string expected =
      "{\"path\":\"" + zip +
      "\",\"name\":\"a.Zip\",\"ext\":\".Zip\",\"exists\":true,\"size\":1234,\"size_text\":"
      "\"1,234\",\"recognised\":true,\"type_code\":\"ZIP\",\"description\":\"ZIP書庫ファイル\","
      "\"ext_matches\":true,\"error\":null,\"errno_name\":null}\n"
      "{\"path\":\"" +
      text +
      "\",\"name\":\"notes.txt\",\"ext\":\".txt\",\"exists\":true,\"size\":5,\"size_text\":\"5\","
      "\"recognised\":false,\"type_code\":\"\",\"description\":\"\",\"ext_matches\":false,"
      "\"error\":null,\"errno_name\":null}\n"
      "{\"path\":\"" +
      missing +
      "\",\"name\":\"missing.gif\",\"ext\":\".gif\",\"exists\":false,\"size\":0,\"size_text\":"
      "\"0\",\"recognised\":false,\"type_code\":\"\",\"description\":\"\",\"ext_matches\":false,"
      "\"error\":null,\"errno_name\":null}\n"
      "{\"path\":\"" +
      dir.Path("") +
      "\",\"name\":\"\",\"ext\":\"\",\"exists\":false,\"size\":0,\"size_text\":\"0\","
      "\"recognised\":false,\"type_code\":\"\",\"description\":\"\",\"ext_matches\":false,"
      "\"error\":null,\"errno_name\":null}\n"
      "{\"path\":\"" +
      exe +
      "\",\"name\":\"tool.dat\",\"ext\":\".dat\",\"exists\":true,\"size\":2,\"size_text\":\"2\","
      "\"recognised\":true,\"type_code\":\"EXE\",\"description\":\"DOSアプリケーションファイル\","
      "\"ext_matches\":false,\"error\":null,\"errno_name\":null}\n";
  EXPECT_EQ(r.out, expected);
}

TEST(CliRun, UnreadableFileIsReportedAndTheOthersGoOn) {
  test::TempDir dir;
  // sysfs files are regular files that report 4096 bytes and end long before: the header read
  // falls short, as it does on a file that shrank.
  std::string short_file = "/sys/devices/system/cpu/online";
  std::uint64_t size = 0;
  // Where the file is missing, is not a regular file or reports 1024 bytes or fewer, the short
  // read cannot be provoked and the test is skipped instead of failing.
  if (!HostFileSystem().IsRegularFile(short_file, &size) || size <= 1024) {
    GTEST_SKIP() << "no sysfs file that ends before its reported size";
  }
  std::string zip = dir.Write("a.zip", "PK");
  CliResult r = RunCli(dir, "--json " + short_file + " " + Quote(zip));
  // One unreadable file is enough for exit status 1, although the run goes on to the next file.
  // The same message is expected twice, on stderr with the path and in the record's "error";
  // "errno_name" stays null for this short read.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "peruton-cli: " + short_file + ": ｽﾄﾘｰﾑからの読み込みｴﾗｰ\n");
  std::size_t first_line = r.out.find('\n');
  // Asserted because the substr below takes this position as the length of the first record.
  ASSERT_NE(first_line, std::string::npos);
  EXPECT_EQ(r.out.substr(0, first_line),
            "{\"path\":\"" + short_file +
                "\",\"name\":\"online\",\"ext\":\"\",\"exists\":true,\"size\":4096,"
                "\"size_text\":\"4,096\",\"recognised\":false,\"type_code\":\"\","
                "\"description\":\"\",\"ext_matches\":false,"
                "\"error\":\"ｽﾄﾘｰﾑからの読み込みｴﾗｰ\",\"errno_name\":null}");
  // The search starts at the end of the first record, so the match has to come from the file after
  // the failed one.
  EXPECT_NE(r.out.find("\"description\":\"ZIP書庫ファイル\"", first_line), std::string::npos);
}

// The summary ends its lines with CR LF and puts an empty line between the path and the
// description; the comparison covers those bytes too.
TEST(CliRun, SummaryIsByteForByte) {
  test::TempDir dir;
  std::string zip = dir.Write("x.zip", "PK");
  CliResult r = RunCli(dir, "--summary " + Quote(zip));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ファイルチェック完了\r\n" + zip + "\r\n\r\nZIP書庫ファイル\r\n");
}

TEST(CliRun, RawDumpIsTheDumpTextsBytes) {
  test::TempDir dir;
  // These are 4 + 12 + 1 = 17 bytes, one full row of 16 and a rest of one. The full row gets a
  // text column in which 82 A0 stays as raw bytes, 01 becomes A5 and FF a space. The rest, "z",
  // gives just its hex "7A " without a text column or line end.
  std::string f = dir.Write("f.bin", std::string("\x82\xA0\x01\xFF", 4) + "0123456789AB" + "z");
  CliResult r = RunCli(dir, "--raw-dump " + Quote(f));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "82 A0 01 FF 30 31 32 33 34 35 36 37 38 39 41 42   \x82\xA0\xA5 0123456789AB \r\n7A ");
}

TEST(CliRun, TextBlockWithDecodedDump) {
  test::TempDir dir;
  // The literal is split because the digits after \xA0 would otherwise be read as part of the hex
  // escape. It holds 2 + 2 + 12 = 16 bytes, exactly one dump row, and 82 A0 must come out as あ in
  // UTF-8, unlike in the raw dump. Lines end in LF here.
  std::string f = dir.Write("a.zip",
                            "PK\x82\xA0"
                            "0123456789AB");
  CliResult r = RunCli(dir, "--dump " + Quote(f));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            f + "\n  種類: ZIP書庫ファイル\n  拡張子の一致: 一致\n  Size：16\n  拡張子：.zip\n"
                "50 4B 82 A0 30 31 32 33 34 35 36 37 38 39 41 42   PKあ0123456789AB \n");
}

// Bad usage is one line and where to find the help, not the help itself.
TEST(CliRun, UsageErrorsExitWithTwo) {
  test::TempDir dir;
  struct Case {
    // One string with the arguments as they stand on the command line. The message names the
    // offending option alone: "--nonsense=1" loses its value, "-rx" is reported as "-x", and an
    // ESC in an option is shown escaped.
    const char* args;
    const char* message;
  } cases[] = {
      {"", "no FILE given"},
      {"--nonsense x", "unknown option: --nonsense"},
      {"--nonsense=1 x", "unknown option: --nonsense"},
      {"-x a", "unknown option: -x"},
      {"--\033[2J a", "unknown option: --\\033[2J"},
      {"-rx a", "unknown option: -x"},
      {"--json=yes a", "--json takes no value"},
      {"-j0 a", "--jobs takes a number from 1 to 1024"},
      {"--summary a b", "--summary takes exactly one FILE"},
  };
  for (const Case& c : cases) {
    CliResult r = RunCli(dir, c.args);
    // Usage errors have status 2, apart from the 1 of a file that could not be read, and write
    // nothing to stdout, so a consumer of the output sees no partial result.
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, std::string("peruton-cli: ") + c.message +
                         "\nTry 'peruton-cli --help' for more information.\n")
        << c.args;
  }
  EXPECT_EQ(RunCli(dir, "--help").status, 0);
  // rfind with position 0 tests for a prefix, which leaves the version text after the name open.
  EXPECT_EQ(RunCli(dir, "--version").out.rfind("peruton-cli ", 0), 0u);
}

}  // namespace
}  // namespace peruton

namespace peruton {
namespace {

// RunInOrder is driven with three callbacks: fetch admits the next index or ends the input, work
// handles a range on some worker, and emit receives the finished ranges. The table covers an empty
// input, a window of 1, more workers than the window holds (8 against 3), a run longer than the
// input (64 against 5) and counts that are no multiple of the run.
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
    // Plain ints, though the workers write them: each index should belong to one range, and emit
    // reads a count after its work is done. A batch that handed an index out twice would show as a
    // count of 2.
    std::vector<int> worked(c.count, 0);
    std::vector<std::size_t> emitted;
    // Set from the work callback, which may run on several threads, and checked once RunInOrder
    // has returned.
    std::atomic<bool> bad_worker{false};
    std::size_t fetched = 0;  // fetch comes in order and keeps within the window
    std::size_t most_ahead = 0;
    std::atomic<std::size_t> emitted_count{0};
    RunInOrder(
        c.jobs,
        [&](std::size_t i) {
          // Indexes must arrive as 0, 1, 2 and so on without gaps. At the end fetched stays at the
          // count, so a further call would have to repeat that same index.
          EXPECT_EQ(i, fetched);
          if (i >= c.count) return false;
          ++fetched;
          // Counts the items admitted but not yet emitted, the new one included. With a window of
          // 3, a fourth fetch before the first emit would raise this to 4 and fail the check
          // below.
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
            // Emit may see an item after its work is finished and not before, so the count has to
            // be 1 already.
            EXPECT_EQ(worked[i], 1);
            emitted.push_back(i);
            ++emitted_count;
          }
        },
        c.run, c.window);
    EXPECT_FALSE(bad_worker);
    EXPECT_LE(most_ahead, std::max<std::size_t>(c.window, 1));
    // The loop below indexes emitted up to the count, so a wrong length has to stop the test here.
    ASSERT_EQ(emitted.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(emitted[i], i);
      EXPECT_EQ(worked[i], 1);
    }
  }
}

TEST(Batch, DirectoriesExpandToTheirRegularFilesSortedByName) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path("top/b/inner"));
  std::filesystem::create_directories(dir.Path("elsewhere"));
  dir.Write("top/c.txt", "c");
  dir.Write("top/a.txt", "a");
  dir.Write("top/b/inner/z.bin", "z");
  dir.Write("top/b/y.bin", "y");
  // This file can be reached from the walked folder through the directory link alone, so its
  // absence from the result shows that such links are not followed.
  dir.Write("elsewhere/hidden.bin", "h");
#ifndef _WIN32
  // Symbolic links need a privilege on Windows, and its FIFOs live outside the file system.
  std::filesystem::create_directory_symlink(dir.Path("elsewhere"), dir.Path("top/d-link"));
  std::filesystem::create_symlink(dir.Path("top/a.txt"), dir.Path("top/e-file-link"));
  ASSERT_EQ(::mkfifo(dir.Path("top/f-fifo").c_str(), 0600), 0);
#endif

  // The last argument also lies inside the first, and the missing one does not exist. Both must
  // come through: the walk neither drops duplicates nor filters named arguments.
  const std::vector<std::string> arguments = {dir.Path("top"), dir.Path("missing.bin"),
                                              dir.Path("top/c.txt")};
  FileWalk walk(arguments, true);
  std::vector<std::string> files;
  for (WalkItem item; walk.Next(item);) {
    EXPECT_FALSE(item.unlisted) << item.path;
    files.push_back(item.path);
  }
  // A subfolder's files appear at the place of its own name, so "b" falls between a.txt and c.txt,
  // and "inner" comes before y.bin. The link to a file is listed, while the FIFO is not, as it is
  // no regular file.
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

TEST(CliRun, ParallelJobsKeepArgumentOrder) {
  test::TempDir dir;
  std::string args;
  std::string expected_names;
  for (int i = 0; i < 300; ++i) {
    // Odd numbers become ZIP files and even ones GIF files, so neighbouring records differ in more
    // than their names.
    std::string name = "f" + std::to_string(i) + (i % 2 ? ".zip" : ".gif");
    dir.Write(name, i % 2 ? "PK" : "GIF89a");
    args += " " + Quote(dir.Path(name));
    expected_names += "\"name\":\"" + name + "\"";
  }
  std::string one = RunCli(dir, "--json --jobs 1" + args).out;
  std::string many = RunCli(dir, "--json --jobs 7" + args).out;
  EXPECT_EQ(one, many);
  std::string names;
  // Cuts each "name" key with its value out of the output, up to the next comma, which works
  // because these names hold none. The quote before the word keeps "errno_name" from matching.
  for (std::size_t at = one.find("\"name\""); at != std::string::npos;
       at = one.find("\"name\"", at + 1)) {
    names += one.substr(at, one.find(',', at) - at);
  }
  EXPECT_EQ(names, expected_names);
}

}  // namespace
}  // namespace peruton

namespace peruton {
namespace {

// A comma, a double quote or a line break brings quotes, and inner quotes are doubled. An empty
// field and a single space stay bare, and the record ends in CR LF.
TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
  std::string out;
  AppendCsvRecord(out, {"a.zip", "1,234", "say \"hi\"", "line\nbreak", "", " "});
  EXPECT_EQ(out, "a.zip,\"1,234\",\"say \"\"hi\"\"\",\"line\nbreak\",, \r\n");
}

TEST(CliRun, CsvHasTheListsColumnsAndThePath) {
  test::TempDir dir;
#ifdef _WIN32
  // Windows allows no double quote in a file name; the comma still makes the name quoted.
  const std::string name = "big, odd.zip", quoted = "big, odd.zip";
#else
  const std::string name = "big, \"odd\".zip", quoted = "big, \"\"odd\"\".zip";
#endif
  // 1234 bytes again, so that the grouped size contains a comma and must itself be quoted.
  std::string zip = dir.Write(name, "PK" + std::string(1232, 'x'));
  std::string txt = dir.Write("n.txt", "n");
  CliResult r = RunCli(dir, "--csv " + Quote(zip) + " " + Quote(txt));
  EXPECT_EQ(r.status, 0);
  // Without a digest the hash column holds one space, not an empty field. An unrecognised file
  // leaves the description empty.
  EXPECT_EQ(r.out, "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,パス\r\n\"" + quoted +
                       "\",\"1,234\",.zip,ZIP書庫ファイル, ,\"" + dir.Path(quoted) +
                       "\"\r\nn.txt,1,.txt,, ," + txt + "\r\n");

  // Below a folder, files of the same name are told apart by their paths.
  std::filesystem::create_directories(dir.Path("top/x"));
  std::filesystem::create_directories(dir.Path("top/y"));
  dir.Write("top/x/a.txt", "1");
  dir.Write("top/y/a.txt", "22");
  const std::string top = dir.Path("top");
  r = RunCli(dir, "-r --csv " + Quote(top));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,パス\r\na.txt,1,.txt,, ," +
                       top + "/x/a.txt\r\na.txt,2,.txt,, ," + top + "/y/a.txt\r\n");
}

}  // namespace
}  // namespace peruton

namespace peruton {
namespace {

TEST(Options, SortColumns) {
  struct Case {
    const char* value;
    // Columns count from 0 to 5 and may be given by name, by number or by the list's own heading,
    // so "6" is one too many. Names are case-sensitive, which is why "Name" is refused.
    int column;  // -1: usage error
    int sign;
  } cases[] = {
      {"name", 0, 1},         {"size:desc", 1, -1}, {"ext:asc", 2, 1},
      {"description", 3, 1},  {"hash:desc", 4, -1}, {"result", 5, 1},
      {"サイズ:desc", 1, -1}, {"3", 3, 1},          {"6", -1, 0},
      {"size:down", -1, 0},   {"", -1, 0},          {"Name", -1, 0},
  };
  for (const Case& c : cases) {
    const char* argv[] = {"peruton-cli", "--sort", c.value, "f"};
    CliOptions options;
    std::string error = ParseCliOptions(4, argv, options);
    if (c.column < 0) {
      EXPECT_FALSE(error.empty()) << c.value;
    } else {
      EXPECT_EQ(error, "") << c.value;
      EXPECT_EQ(options.sort_column, c.column) << c.value;
      EXPECT_EQ(options.sort_sign, c.sign) << c.value;
    }
  }
}

TEST(CliRun, SortOrdersRowsAsTheAnalysisList) {
  test::TempDir dir;
  std::string files;
  for (const auto& [name, size] : std::vector<std::pair<std::string, std::size_t>>{
           {"B.TXT", 999}, {"a.txt", 1000}, {"c.zip", 5}, {"d.ZIP", 999}}) {
    files += " " + Quote(dir.Write(name, std::string(size, 'x')));
  }
  auto names = [&](const std::string& sort) {
    std::string out = RunCli(dir, "--csv --sort " + sort + files).out;
    std::string result;
    // Starts behind the header's line end and takes each row up to its first comma, which is the
    // name because none of these names needs quoting. The loop stops when the position behind the
    // last line end equals the length.
    for (std::size_t at = out.find("\r\n") + 2; at < out.size(); at = out.find("\r\n", at) + 2) {
      result += out.substr(at, out.find(',', at) - at) + " ";
    }
    return result;
  };
  // Names compare without regard to case; by bytes "B.TXT" would come before "a.txt".
  EXPECT_EQ(names("name"), "a.txt B.TXT c.zip d.ZIP ");
  EXPECT_EQ(names("name:desc"), "d.ZIP c.zip B.TXT a.txt ");
  // Sizes compare as numbers, not as the texts "1,000" and "999"; equal sizes keep their order
  // ascending and swap descending, as the list's comparison gives the same sign both ways.
  EXPECT_EQ(names("size"), "c.zip B.TXT d.ZIP a.txt ");
  EXPECT_EQ(names("size:desc"), "a.txt d.ZIP B.TXT c.zip ");
  EXPECT_EQ(names("ext"), "B.TXT d.ZIP a.txt c.zip ");  // bytes: upper case first
  // The four files hold nothing but "x" and tie in this column, so they keep the order of the
  // arguments.
  EXPECT_EQ(names("result"), "B.TXT a.txt c.zip d.ZIP ");
  EXPECT_EQ(RunCli(dir, "--raw-dump --sort name" + files).status, 2);
}

}  // namespace
}  // namespace peruton
