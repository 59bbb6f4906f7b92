// peruton-cli as a Unix tool, as a whole process: failed writes, unreadable folders, --only and
// --fail-on in every output, and standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "avi_builder.h"
#include "cli_run.h"
#include "testutil.h"

namespace peruton {
namespace {

using test::CliResult;
using test::Quote;
using test::RunCli;
using test::RunCliShell;

// A folder of many small files, enough JSON to fill a pipe's buffer several times.
std::string ManyFiles(const test::TempDir& dir, int count) {
  std::filesystem::create_directory(dir.Path("many"));
  for (int i = 0; i < count; ++i) dir.Write("many/f" + std::to_string(i) + ".zip", "PK");
  return dir.Path("many");
}

TEST(CliUnix, FailedWritesAreReportedAndAClosedPipeEndsQuietly) {
  test::TempDir dir;
  const std::string zip = Quote(dir.Write("a.zip", "PK"));
  const std::string many = Quote(ManyFiles(dir, 2000));
  const std::string full =
      "peruton-cli: cannot write to standard output: No space left on device\n";
  struct Case {
    const char* name;
    std::string before, args, after;
    int status;
    std::string err;
  } cases[] = {
      {"one file to /dev/full", "", zip, ">/dev/full", 1, full},
      {"JSON of a folder to /dev/full", "", "-r --json -j 2 " + many, ">/dev/full", 1, full},
      {"sorted CSV to /dev/full", "", "-r --csv --sort name " + many, ">/dev/full", 1, full},
      {"the help to /dev/full", "", "--help", ">/dev/full", 1, full},
      {"the summary to /dev/full", "", "--summary " + zip, ">/dev/full", 1, full},
      // SIGPIPE ignored, as some shells and services leave it: the write fails with EPIPE and
      // the run ends with no word.
      {"closed pipe, SIGPIPE ignored", "trap '' PIPE; exec 3>&1; {", "-r --json " + many,
       "; echo $? >&3; } | head -c 1 >/dev/null", -1, ""},
  };
  for (const Case& c : cases) {
    CliResult r = RunCliShell(dir, c.before, c.args, c.after);
    if (c.status >= 0) {
      EXPECT_EQ(r.status, c.status) << c.name;
    }
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// Runs the bash `script`, in which $CLI is peruton-cli, and collects what it wrote: bash for the
// process substitutions the cases use.
CliResult RunBash(const test::TempDir& dir, const std::string& script) {
  const std::string file = dir.Write("script.sh", "CLI=" + Quote(PERUTON_CLI) + "\n" + script);
  const std::string out = dir.Path("stdout"), err = dir.Path("stderr");
  const int raw = std::system(
      ("bash " + Quote(file) + " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::Slurp(out), test::Slurp(err)};
}

// The "path" of each JSON line, in order.
std::vector<std::string> JsonPaths(const std::string& out) {
  std::vector<std::string> paths;
  const std::string key = "{\"path\":\"";
  for (std::size_t at = 0; (at = out.find(key, at)) != std::string::npos;) {
    at += key.size();
    paths.push_back(out.substr(at, out.find('"', at) - at));
  }
  return paths;
}

// Lists come from anywhere, read as streams: a process substitution, /dev/stdin, a FIFO whose
// writer comes late, a pipe as "-", with LF or CR LF line ends. A list that cannot be opened (a
// folder, nothing there) is an error naming it and its reason, and the arguments are inspected
// all the same; an entry longer than a path can be is an error of its own, in bounded memory: a
// line of 100 MB under a limit of 100 MB of address space.
TEST(CliUnix, ListsFromAnywhere) {
  test::TempDir dir;
  const std::string a = dir.Write("a.zip", "PK"), b = dir.Write("b.txt", "text");
  const std::string folder = dir.Path("folder");
  std::filesystem::create_directory(folder);
  const std::string lines = "printf '%s\\n' " + Quote(a) + " " + Quote(b);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers reserve terabytes of address space for their shadow memory: no cap there.
  const std::string memory_cap;
#else
  const std::string memory_cap = "ulimit -v 100000; ";
#endif
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> paths;
    int status;
    std::string err;
  } cases[] = {
      {"process substitution", "$CLI --json --files-from <(" + lines + ")", {a, b}, 0, ""},
      {"/dev/stdin with CR LF",
       "printf '%s\\r\\n' " + Quote(a) + " " + Quote(b) + " | $CLI --json --files-from /dev/stdin",
       {a, b},
       0,
       ""},
      {"FIFO written late",
       "mkfifo " + Quote(dir.Path("fifo")) + "; (sleep 0.3; printf '%s\\0' " + Quote(a) + " " +
           Quote(b) + " >" + Quote(dir.Path("fifo")) + ") & $CLI --json --files0-from " +
           Quote(dir.Path("fifo")) + "; status=$?; wait; rm " + Quote(dir.Path("fifo")) +
           "; exit $status",
       {a, b},
       0,
       ""},
      {"pipe as -, after the arguments",
       lines + " | $CLI --json --files-from - " + Quote(b),
       {b, a, b},
       0,
       ""},
      {"a folder as the list",
       "$CLI --json --files-from " + Quote(folder) + " " + Quote(a),
       {a},
       1,
       "peruton-cli: ﾌｧｲﾙ " + folder + " は開けません: Is a directory\n"},
      {"no list",
       "$CLI --json --files-from " + Quote(dir.Path("none")) + " " + Quote(a),
       {a},
       1,
       "peruton-cli: ﾌｧｲﾙ " + dir.Path("none") + " は開けません: No such file or directory\n"},
      {"a line of 100 MB",
       memory_cap + "{ printf '%s\\n' " + Quote(a) +
           "; head -c 100000000 /dev/zero | tr '\\0' x; printf '\\n%s\\n' " + Quote(b) +
           "; } | $CLI -j 1 --json --files-from -",
       {a, b},
       1,
       "peruton-cli: -: line 2: File name too long\n"},
  };
  for (const auto& c : cases) {
    const CliResult r = RunBash(dir, c.script);
    EXPECT_EQ(JsonPaths(r.out), c.paths) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// The command that runs a program as the user nobody, when this process may switch users and
// nobody may run peruton-cli and read the table beside it (a build in a folder only its owner
// may enter is out of nobody's reach); empty otherwise.
std::string AsNobody() {
  const std::string drop = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
  const std::string cli = Quote(PERUTON_CLI);
  const std::string check = drop +
                            " sh -c 'test -x \"$0\" && test -r \"${0%/*}/content-families.txt\"' " +
                            cli + " 2>/dev/null";
  return std::system(check.c_str()) == 0 ? drop : "";
}

// A thread that cannot be made is no abort: the run goes on with the jobs it has, at least one,
// says so once, and every row is what it is without the limit, digests of large files (read
// ahead on a thread of their own where one can be made) included. No thread at all under a
// limit of one process (as nobody, since root passes over that limit); a few under a limit of
// address space that holds only some stacks.
TEST(CliUnix, FewerJobsWhenThreadsCannotBeMade) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need threads and terabytes of address space of their own "
                  "(LeakSanitizer's at exit, the shadow memory), which these limits take away";
#endif
  test::TempDir dir;
  const std::string many = ManyFiles(dir, 40);
  std::string big(3000000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  const std::string big_file = dir.Write("many/big.bin", big);
  // A folder's files in groups on the lanes, and one large file alone, read ahead.
  const std::string runs[] = {"-r --json --hash " + Quote(many),
                              "--json --hash " + Quote(big_file)};
  const bool can_drop = !AsNobody().empty();
  // The one line that says so: "peruton-cli: N job(s) instead of M: <reason>"; N, or 0 when the
  // line is not that.
  auto jobs_said = [](const std::string& err) {
    unsigned running = 0, meant = 0;
    char word[8] = {};
    const std::string reason = ": Resource temporarily unavailable\n";
    if (std::sscanf(err.c_str(), "peruton-cli: %u %7s instead of %u", &running, word, &meant) !=
            3 ||
        std::string(word) != (running == 1 ? "job" : "jobs") || running >= meant ||
        !err.ends_with(reason) || std::count(err.begin(), err.end(), '\n') != 1) {
      return 0u;
    }
    return running;
  };
  const struct {
    const char* name;
    std::string prefix;
    const char* jobs;
    unsigned most;  // the jobs said may be at most this many
  } cases[] = {
      {"no thread at all",
       "setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c 'ulimit -u 1; exec \"$0\" "
       "\"$@\"'",
       "8", 1},
      // As many jobs as the open-file limit leaves, of which only some get their stacks.
      {"room for a few stacks", "ulimit -v 150000;", "1024", 1023},
  };
  for (const std::string& args : runs) {
    const CliResult unlimited = RunCli(dir, args);
    ASSERT_EQ(unlimited.status, 0);
    ASSERT_EQ(unlimited.err, "");
    for (const auto& c : cases) {
      if (c.prefix.starts_with("setpriv") && !can_drop) continue;
      const CliResult r = RunCli(dir, args + " -j " + c.jobs, c.prefix);
      EXPECT_EQ(r.status, 0) << c.name << " " << args;
      EXPECT_EQ(r.out, unlimited.out) << c.name << " " << args;
      const unsigned said = jobs_said(r.err);
      EXPECT_TRUE(said >= 1 && said <= c.most) << c.name << " " << args << ": " << r.err;
    }
  }
}

// With SIGPIPE at its default, a reader that stops early ends the program by the signal, as it
// ends cat or find, with nothing on standard error.
// Under a low limit of open files, many files digested on many jobs all come out: the soft limit
// is raised to the hard one, and the jobs and the groups they hold open shrink to what is left,
// so no file fails for want of a descriptor. So do they without digests, read a batch at a time.
TEST(CliUnix, ALowOpenFileLimitFailsNoFile) {
  test::TempDir dir;
  const std::string many = ManyFiles(dir, 300);
  // The shell itself needs some 12 descriptors for its redirections.
  for (const char* limit : {"ulimit -n 64;", "ulimit -n 16;", "ulimit -Sn 14;"}) {
    for (const char* digests : {"--hash ", ""}) {
      CliResult r = RunCli(dir, "-r --json " + std::string(digests) + "-j 8 " + Quote(many), limit);
      EXPECT_EQ(r.status, 0) << limit << digests << r.err;
      EXPECT_EQ(r.err, "") << limit << digests;
      std::size_t inspected = 0;
      for (std::size_t at = 0; (at = r.out.find("\"error\":null", at)) != std::string::npos; ++at) {
        ++inspected;
      }
      EXPECT_EQ(inspected, 300u) << limit << digests;
    }
  }
}

TEST(CliUnix, AClosedPipeEndsTheProgramBySigpipe) {
  test::TempDir dir;
  const std::string many = ManyFiles(dir, 2000);
  const std::string status = dir.Path("status"), err = dir.Path("stderr");
  const std::string command = "trap - PIPE; { " + std::string(PERUTON_CLI) + " -r --json " +
                              Quote(many) + " 2>" + Quote(err) + "; echo $? >" + Quote(status) +
                              "; } | head -c 1 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(test::Slurp(status), "141\n");
  EXPECT_EQ(test::Slurp(err), "");
}

// Runs `args` as the user nobody when this process may switch users, otherwise as itself.
// Empty when neither can show an unreadable folder: root that cannot drop privileges reads
// every folder.
std::string Unprivileged() {
  if (::geteuid() != 0) return " ";
  return AsNobody();
}

TEST(CliUnix, AnUnreadableFolderIsNamedAndItsNeighboursAreInspected) {
  const std::string as_user = Unprivileged();
  if (as_user.empty())
    GTEST_SKIP() << "running as root, and nobody cannot be switched to or cannot run the build";
  test::TempDir dir;
  ::chmod(dir.Path("").c_str(), 0755);
  std::filesystem::create_directories(dir.Path("top/b-locked"));
  std::filesystem::create_directories(dir.Path("top/c"));
  dir.Write("top/a.zip", "PK");
  dir.Write("top/b-locked/hidden.zip", "PK");
  dir.Write("top/c/d.gif", "GIF89a");
  ::chmod(dir.Path("top/b-locked").c_str(), 0);
  CliResult r = RunCliShell(dir, as_user, "-r --csv " + Quote(dir.Path("top")));
  ::chmod(dir.Path("top/b-locked").c_str(), 0700);
  if (r.status == 126 || r.status == 127) GTEST_SKIP() << "nobody cannot run the program here";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "peruton-cli: ﾌｫﾙﾀﾞ " + dir.Path("top/b-locked") +
                       " は読めません: Permission denied\n");
  EXPECT_EQ(r.out,
            "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\n"
            "a.zip,2,.zip,ZIP書庫ファイル, ,," +
                dir.Path("top/a.zip") + "\r\nd.gif,6,.gif,GIF画像ァイル, ,一致," +
                dir.Path("top/c/d.gif") + "\r\n");
}

// A folder of one file of each kind, and a missing one named beside it.
class KindFixture : public ::testing::Test {
 protected:
  KindFixture() {
    std::filesystem::create_directory(dir_.Path("scan"));
    dir_.Write("scan/1-match.zip", "PK\3\4");
    dir_.Write("scan/2-disguised.jpg", "MZ");
    dir_.Write("scan/3-notes.txt", "hello");
    const std::string full = test::avi(8, 8, test::strl("vids", "XVID", 1, 25));
    dir_.Write("scan/4-damaged.avi", full.substr(0, full.find("strf") + 8));
    args_ = "-r --drivers " + Quote(dir_.Write("drivers.txt", "")) + " " +
            Quote(dir_.Path("scan")) + " " + Quote(dir_.Path("5-missing.png"));
  }

  // The leading digits of the file names of the rows printed ("3-notes.txt" gives 3), in order,
  // whatever the format.
  static std::string Names(const std::string& out) {
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    std::string names;
    std::size_t last = 0;  // where the last name was found
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
      if (out[i] < '1' || out[i] > '5' || out[i + 1] != '-') continue;
      std::size_t j = i + 2;
      while (j < out.size() && lower(out[j])) ++j;
      if (j == i + 2 || j >= out.size() || out[j] != '.') continue;
      // A JSON line names its file twice, in its path and its name.
      const bool same_line = out.find('\n', last) > i;
      if (!names.empty() && names.back() == out[i] && same_line) continue;
      names += out[i];
      last = i;
    }
    return names;
  }

  test::TempDir dir_;
  std::string args_;
};

TEST_F(KindFixture, OnlyAndFailOnInEveryFormat) {
  struct Case {
    const char* options;
    const char* rows;  // the leading digits of the files printed
    int status;
  } cases[] = {
      {"", "12345", 1},
      {"--only mismatch", "2", 1},
      {"--only match", "1", 1},
      {"--only unrecognised", "3", 1},
      {"--only error", "4", 1},
      {"--only missing", "5", 1},
      {"--only mismatch,missing", "25", 1},
      {"--only=match,unrecognised", "13", 1},
      // The damaged file makes the status 1, which wins over 3.
      {"--fail-on mismatch", "12345", 1},
  };
  for (const char* format : {"", "--json", "--csv"}) {
    for (const Case& c : cases) {
      CliResult r = RunCli(dir_, std::string(format) + " " + c.options + " " + args_);
      const std::string label = std::string(format) + " " + c.options;
      EXPECT_EQ(Names(r.out), c.rows) << label << "\n" << r.out;
      EXPECT_EQ(r.status, c.status) << label;
      // The damaged file is reported on standard error whether its row is printed or not.
      EXPECT_NE(r.err.find("ｽﾄﾘｰﾑからの読み込みｴﾗｰ"), std::string::npos) << label;
    }
  }
}

TEST_F(KindFixture, FailOnGivesThreeWhenNothingElseFailed) {
  const std::string drivers = "--drivers " + Quote(dir_.Path("drivers.txt")) + " ";
  const std::string clean = drivers + Quote(dir_.Path("scan/1-match.zip")) + " " +
                            Quote(dir_.Path("scan/2-disguised.jpg"));
  struct Case {
    const char* options;
    int status;
    const char* rows;
  } cases[] = {
      {"--fail-on mismatch", 3, "12"},
      {"--fail-on missing", 0, "12"},
      {"--fail-on unrecognised", 0, "12"},
      {"--fail-on error,unrecognised", 0, "12"},
      {"--only match --fail-on mismatch", 3, "1"},
      {"--json --only unrecognised --fail-on match", 3, ""},
  };
  // A path where nothing is fails the run as md5sum's does, which wins over 3, and says so.
  const std::string missing = dir_.Path("5-missing.png");
  for (const char* options : {"--fail-on missing", "--fail-on mismatch", "--only missing"}) {
    CliResult r = RunCli(dir_, std::string(options) + " " + clean + " " + Quote(missing));
    EXPECT_EQ(r.status, 1) << options;
    EXPECT_EQ(r.err, "peruton-cli: " + missing + ": No such file or directory\n") << options;
  }
  // The summary of one file is printed or not, and fails, by the same kinds.
  const std::string disguised = drivers + Quote(dir_.Path("scan/2-disguised.jpg"));
  struct SummaryCase {
    const char* options;
    int status;
    bool printed;
  } summaries[] = {
      {"--summary", 0, true},
      {"--summary --only mismatch", 0, true},
      {"--summary --only match,missing", 0, false},
      {"--summary --fail-on mismatch", 3, true},
      {"--summary --only match --fail-on mismatch", 3, false},
  };
  for (const SummaryCase& c : summaries) {
    CliResult r = RunCli(dir_, std::string(c.options) + " " + disguised);
    EXPECT_EQ(r.status, c.status) << c.options;
    EXPECT_EQ(r.out.starts_with("ファイルチェック完了\r\n"), c.printed) << c.options;
  }
  for (const Case& c : cases) {
    CliResult r = RunCli(dir_, std::string(c.options) + " " + clean);
    EXPECT_EQ(r.status, c.status) << c.options;
    EXPECT_EQ(Names(r.out), c.rows) << c.options;
    EXPECT_EQ(r.err, "") << c.options;
  }
  for (const char* bad : {"--only", "--only nonsense", "--only mismatch,", "--fail-on ''"}) {
    CliResult r = RunCli(dir_, std::string(bad) + " " + clean.substr(clean.rfind(' ') + 1));
    EXPECT_EQ(r.status, 2) << bad;
  }
}

// Standard input gives what the same bytes give from a file, but for the path, name and
// extension keys.
TEST(CliUnix, StandardInputEqualsTheSameBytesFromAFile) {
  test::TempDir dir;
  std::string large;
  for (int i = 0; i < 300000; ++i) large += static_cast<char>(i * 7 % 251);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"zip", "PK\3\4" + std::string(5000, 'z')},
      {"avi walked through the head", test::avi(320, 240, test::strl("vids", "XVID", 1001, 30000))},
      {"unrecognised, larger than the head", large},
      {"empty", ""},
      {"damaged avi", test::avi(8, 8, test::strl("vids", "XVID", 0, 25))},
  };
  const std::string catalogue = "--fourcc " + Quote(dir.Write("codes.txt", "XVID Xvid\n")) +
                                " --drivers " + Quote(dir.Write("drivers.txt", "vidc.xvid = x\n"));
  // Each line without its path, name and ext keys, the first three, and without the value of
  // ext_matches: the file has a name and a verdict, standard input neither.
  auto without_names = [](std::string out) {
    for (std::size_t at = out.find("{\"path\""); at != std::string::npos;
         at = out.find("{\"path\"", at + 1)) {
      out.erase(at + 1, out.find("\"exists\"", at) - at - 1);
      const std::size_t verdict = out.find("\"ext_matches\":", at) + 14;
      out.erase(verdict, out.find(',', verdict) - verdict);
    }
    return out;
  };
  for (const Case& c : cases) {
    const std::string file = dir.Write("sample", c.bytes);
    CliResult from_file = RunCli(dir, "--json --hash " + catalogue + " " + Quote(file));
    CliResult from_pipe =
        RunCliShell(dir, "cat " + Quote(file) + " |", "--json --hash " + catalogue + " -");
    EXPECT_EQ(from_pipe.status, from_file.status) << c.name;
    EXPECT_NE(from_pipe.out.find(R"("path":"-","name":"-","ext":"",)"), std::string::npos)
        << c.name << ": " << from_pipe.out;
    EXPECT_NE(from_pipe.out.find(R"("ext_matches":null,)"), std::string::npos)
        << c.name << ": " << from_pipe.out;
    EXPECT_EQ(without_names(from_pipe.out), without_names(from_file.out)) << c.name;
  }
}

TEST(CliUnix, StandardInputInTextAndSummary) {
  test::TempDir dir;
  const std::string zip = dir.Write("in", "PK\3\4");
  CliResult text = RunCliShell(dir, "cat " + Quote(zip) + " |", "--md5 -");
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out,
            "-\n  種類: ZIP書庫ファイル\n  内容: Zip アーカイブ (application/zip)\n"
            "  Size：4\n  拡張子：\n  MD5 = 10893fd7cff66dca193f658ca9438d15\n");
  CliResult summary = RunCliShell(dir, "cat " + Quote(zip) + " |", "--summary -");
  EXPECT_EQ(summary.out, "ファイルチェック完了\r\n-\r\n\r\nZIP書庫ファイル\r\n");
  EXPECT_EQ(RunCli(dir, "- " + Quote(zip) + " -").status, 2);
}

// A closed standard descriptor is never taken by a file the run opens: with standard input
// closed, "-" is an error row and the file opened first keeps its own bytes; a closed output
// fails as it would have.
TEST(CliUnix, ClosedStandardDescriptorsAreNotReused) {
  test::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 13 % 251);
  const std::string a = Quote(dir.Write("a.bin", bytes)), b = Quote(dir.Write("b.bin", "PK\3\4"));
  const std::string open_run =
      RunCliShell(dir, "", "--json -j 1 --md5 " + a + " " + b, "</dev/null").out;
  const std::string stdin_row =
      R"({"path":"-","name":"-","ext":"","exists":true,"size":0,"size_text":"0",)"
      R"("recognised":false,"type_code":"","description":"","ext_matches":null,)"
      R"("error":"ｽﾄﾘｰﾑからの読み込みｴﾗｰ","errno_name":"EBADF","md5":null,)"
      R"("content_type":null,"content_name":null,"disguised":null,"expected_extensions":[],"trailing":null})"
      "\n";
  const std::string stdin_error = "peruton-cli: -: ｽﾄﾘｰﾑからの読み込みｴﾗｰ: Bad file descriptor\n";
  struct Case {
    const char* name;
    std::string args, after;
    int status;
    std::string out, err;
  } cases[] = {
      {"standard input closed", "--json -j 1 --md5 " + a + " " + b + " -", "<&-", 1,
       open_run + stdin_row, stdin_error},
      {"standard input closed, -j 2", "--json -j 2 --md5 " + a + " - " + b, "<&-", 1,
       open_run.substr(0, open_run.find('\n') + 1) + stdin_row +
           open_run.substr(open_run.find('\n') + 1),
       stdin_error},
      {"standard output closed", "--json --md5 " + a + " " + b, ">&-", 1, "",
       "peruton-cli: cannot write to standard output: Bad file descriptor\n"},
      {"standard error closed", "--json -j 1 --md5 " + a + " " + b, "2>&-", 0, open_run, ""},
      {"all three closed", "--json --md5 " + a + " -", "<&- >&- 2>&-", 1, "", ""},
  };
  ASSERT_NE(open_run.find("\"md5\":\""), std::string::npos) << open_run;
  for (const Case& c : cases) {
    CliResult r = RunCliShell(dir, "", c.args, c.after);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// Standard input has no name, so no extension verdict: null in JSON, no verdict line in text,
// and it is neither a match nor a mismatch for --only and --fail-on.
TEST(CliUnix, StandardInputHasNoExtensionVerdict) {
  test::TempDir dir;
  const std::string zip = "printf 'PK\\003\\004' |", text = "printf hello |";
  const std::string zip_block =
      "-\n  種類: ZIP書庫ファイル\n  内容: Zip アーカイブ (application/zip)\n  Size：4\n  "
      "拡張子：\n";
  struct Case {
    const char* name;
    std::string before, args;
    int status;
    std::string out;
  } cases[] = {
      {"JSON", zip, "--json -", 0,
       R"({"path":"-","name":"-","ext":"","exists":true,"size":4,"size_text":"4",)"
       R"("recognised":true,"type_code":"ZIP","description":"ZIP書庫ファイル",)"
       R"("ext_matches":null,"error":null,"errno_name":null,"content_type":"application/zip",)"
       R"("content_name":"Zip アーカイブ","disguised":null,"expected_extensions":[".zip",".zipx"],"trailing":null})"
       "\n"},
      {"text", zip, "-", 0, zip_block},
      // A cell that begins with "-" is marked as text, standard input's name too; --csv-raw
      // leaves it bare.
      {"CSV", zip, "--csv -", 0,
       "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\n"
       "'-,4,,ZIP書庫ファイル, ,,'-\r\n"},
      {"raw CSV", zip, "--csv-raw -", 0,
       "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\n"
       "-,4,,ZIP書庫ファイル, ,,-\r\n"},
      {"only mismatch", zip, "--only mismatch -", 0, ""},
      {"only match", zip, "--json --only match -", 0, ""},
      {"only match,mismatch in CSV", zip, "--csv --only match,mismatch -", 0,
       "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\n"},
      {"fail on mismatch", zip, "--fail-on mismatch,match -", 0, zip_block},
      {"summary, only mismatch", zip, "--summary --only mismatch -", 0, ""},
      {"unrecognised stays unrecognised", text, "--json --only unrecognised -", 0,
       R"({"path":"-","name":"-","ext":"","exists":true,"size":5,"size_text":"5",)"
       R"("recognised":false,"type_code":"","description":"",)"
       R"("ext_matches":null,"error":null,"errno_name":null,"content_type":"text/plain",)"
       R"("content_name":"平文テキストドキュメント","disguised":null,)"
       R"("expected_extensions":[".txt",".asc"],"trailing":null})"
       "\n"},
  };
  for (const Case& c : cases) {
    CliResult r = RunCliShell(dir, c.before, c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

// Names with control characters: the text output and standard error show them escaped, so no
// name can fake a result block or act on the terminal; JSON escapes them its own way.
// Two names that differ only in bytes that are not UTF-8 never print alike: in JSON their
// "path" shows U+FFFD and "path_bytes" keeps the bytes, in text each byte is shown in octal,
// in CSV the bytes go as they are.
TEST(CliUnix, NamesThatAreNotUtf8NeverPrintAlike) {
  test::TempDir dir;
  const std::string fe = dir.Write("x\xFE.txt", "a"), ff = dir.Write("x\xFF.txt", "a");
  const CliResult json = RunCli(dir, "--json " + Quote(fe) + " " + Quote(ff));
  EXPECT_EQ(json.status, 0);
  const std::string hex_dir = [&] {
    std::string hex;
    for (const char c : dir.Path("")) {
      static constexpr char kHex[] = "0123456789abcdef";
      hex += kHex[static_cast<unsigned char>(c) >> 4];
      hex += kHex[static_cast<unsigned char>(c) & 15];
    }
    return hex;
  }();
  EXPECT_NE(json.out.find("\"path_bytes\":\"" + hex_dir + "78fe2e747874\""), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"path_bytes\":\"" + hex_dir + "78ff2e747874\""), std::string::npos)
      << json.out;
  const CliResult text = RunCli(dir, Quote(fe) + " " + Quote(ff));
  EXPECT_NE(text.out.find(dir.Path("x\\376.txt\n")), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(dir.Path("x\\377.txt\n")), std::string::npos) << text.out;
  const CliResult csv = RunCli(dir, "--csv " + Quote(fe) + " " + Quote(ff));
  EXPECT_NE(csv.out.find("\r\nx\xFE.txt,"), std::string::npos);
  EXPECT_NE(csv.out.find("\r\nx\xFF.txt,"), std::string::npos);
}

TEST(CliUnix, ControlCharactersInNamesAreEscapedInText) {
  test::TempDir dir;
  const std::string bad_avi = [] {
    const std::string full = test::avi(8, 8, test::strl("vids", "XVID", 1, 25));
    return full.substr(0, full.find("strf") + 8);
  }();
  struct Case {
    const char* label;
    std::string name, shown, bytes;
  } cases[] = {
      {"line feed faking a block", "x.txt\n  種類: ZIP書庫ファイル\n  拡張子の一致: 一致\n.zip",
       "x.txt\\n  種類: ZIP書庫ファイル\\n  拡張子の一致: 一致\\n.zip", "hello"},
      {"escape sequence", "\033[2J\033]0;title\007.zip", "\\033[2J\\033]0;title\\a.zip", "PK"},
      {"carriage return", "real.zip\rfake.zip", "real.zip\\rfake.zip", "PK"},
      {"tab and DEL", "a\tb\x7F.zip", "a\\tb\\177.zip", "PK"},
      {"C1 control",
       "csi\xC2\x9B"
       "31m.zip",
       "csi\\302\\23331m.zip", "PK"},
      {"backslash", "back\\nslash.zip", "back\\\\nslash.zip", "PK"},
      {"control in the extension", "e.z\x01p", "e.z\\001p", "PK"},
      {"right-to-left override", "x\xE2\x80\xAEgpj.exe", "x\\342\\200\\256gpj.exe", "MZ"},
      {"damaged, named on stderr", "bad\n.avi", "bad\\n.avi", bad_avi},
  };
  const std::string drivers = "--drivers " + Quote(dir.Write("drivers.txt", "")) + " ";
  for (const Case& c : cases) {
    std::filesystem::create_directory(dir.Path("one"));
    const std::string path = dir.Write("one/" + c.name, c.bytes);
    CliResult r = RunCli(dir, drivers + Quote(path));
    const std::string shown = dir.Path("one/") + c.shown;
    // The block's first line is the escaped path; every other line is indented.
    EXPECT_TRUE(r.out.starts_with(shown + "\n")) << c.label << ":\n" << r.out;
    std::size_t lines = 0;
    for (std::size_t at = r.out.find('\n'); at + 1 < r.out.size(); at = r.out.find('\n', at + 1)) {
      EXPECT_EQ(r.out.compare(at + 1, 2, "  "), 0) << c.label << ":\n" << r.out;
      ++lines;
    }
    EXPECT_GE(lines, 3u) << c.label;
    for (const std::string& text : {r.out, r.err}) {
      EXPECT_EQ(text.find_first_of(std::string("\033\r\x7F\x01\a", 5)), std::string::npos)
          << c.label;
      EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << c.label;
    }
    if (c.bytes == bad_avi) {
      EXPECT_EQ(r.err, "peruton-cli: " + shown + ": ｽﾄﾘｰﾑからの読み込みｴﾗｰ\n") << c.label;
    } else {
      EXPECT_EQ(r.err, "") << c.label;
    }
    // JSON keeps the name, escaped as JSON escapes it, and stays one line.
    CliResult json = RunCli(dir, "--json " + drivers + Quote(path));
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << c.label;
    std::filesystem::remove_all(dir.Path("one"));
  }
}

}  // namespace
}  // namespace peruton
