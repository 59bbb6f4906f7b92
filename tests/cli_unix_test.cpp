// peruton-cli as a Unix tool, end to end: failed writes, unreadable folders, --only and
// --fail-on in every output, and standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// With SIGPIPE at its default, a reader that stops early ends the program by the signal, as it
// ends cat or find, with nothing on standard error.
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
  if (std::system("setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null") == 0) {
    return "setpriv --reuid=nobody --regid=nogroup --clear-groups";
  }
  return "";
}

TEST(CliUnix, AnUnreadableFolderIsNamedAndItsNeighboursAreInspected) {
  const std::string as_user = Unprivileged();
  if (as_user.empty()) GTEST_SKIP() << "running as root without setpriv to drop privileges";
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
            "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値\r\n"
            "a.zip,2,.zip,ZIP書庫ファイル, \r\nd.gif,6,.gif,GIF画像ァイル, \r\n");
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
                            Quote(dir_.Path("scan/2-disguised.jpg")) + " " +
                            Quote(dir_.Path("5-missing.png"));
  struct Case {
    const char* options;
    int status;
    const char* rows;
  } cases[] = {
      {"--fail-on mismatch", 3, "125"},
      {"--fail-on missing", 3, "125"},
      {"--fail-on unrecognised", 0, "125"},
      {"--fail-on error,unrecognised", 0, "125"},
      {"--only match --fail-on mismatch", 3, "1"},
      {"--json --only unrecognised --fail-on match", 3, ""},
  };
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
  // Each line without its path, name and ext keys, the first three.
  auto without_names = [](std::string out) {
    for (std::size_t at = out.find("{\"path\""); at != std::string::npos;
         at = out.find("{\"path\"", at + 1)) {
      out.erase(at + 1, out.find("\"exists\"", at) - at - 1);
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
    EXPECT_EQ(without_names(from_pipe.out), without_names(from_file.out)) << c.name;
  }
}

TEST(CliUnix, StandardInputInTextAndSummary) {
  test::TempDir dir;
  const std::string zip = dir.Write("in", "PK\3\4");
  CliResult text = RunCliShell(dir, "cat " + Quote(zip) + " |", "--md5 -");
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out,
            "-\n  種類: ZIP書庫ファイル\n  拡張子の一致: 不一致\n  Size：4\n  拡張子：\n"
            "  MD5 = 10893fd7cff66dca193f658ca9438d15\n");
  CliResult summary = RunCliShell(dir, "cat " + Quote(zip) + " |", "--summary -");
  EXPECT_EQ(summary.out, "ファイルチェック完了\r\n-\r\n\r\nZIP書庫ファイル\r\n");
  EXPECT_EQ(RunCli(dir, "- " + Quote(zip) + " -").status, 2);
}

}  // namespace
}  // namespace peruton
