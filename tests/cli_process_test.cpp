// peruton-cli as a whole process, run as a user or script would: JSON, CSV, summary, dump and text
// output, a file that fails while the others go on, usage errors, parallel jobs and --sort. The
// other cli_*_test files that run the process test one feature each; cli_run_test calls the run
// in-process, cli_units_test the modules.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli_run.h"
#include "platform/error_text.h"
#include "testutil.h"

namespace peruton {
namespace {

using test::CliResult;
using test::Quote;
using test::RunCli;

TEST(CliProcess, JsonLinesInArgumentOrder) {
  test::TempDir dir;
  std::string zip = dir.Write("a.Zip", "PK" + std::string(1232, '\0'));
  std::string text = dir.Write("notes.txt", "hello");
  std::string exe = dir.Write("tool.dat", "MZ");
  std::string missing = dir.Path("missing.gif");
  CliResult r = RunCli(dir, "--json " + Quote(zip) + " " + Quote(text) + " " + Quote(missing) +
                                " " + Quote(dir.Path("")) + " " + Quote(exe));
  // The missing file and the folder are named on standard error, in their order.
  EXPECT_EQ(r.status, 1);
  // A host may have no text for the folder's error (Wine has none): then no reason is shown.
  EXPECT_EQ(r.err, "peruton-cli: " + missing + ": " + ErrorReason(ENOENT) + "\nperuton-cli: " +
                       WithReason(OpenErrorText(dir.Path("")), FolderErrorNumber()) + "\n");
  const std::string unknown =
      ",\"content_type\":null,\"content_name\":null,\"disguised\":null,"
      "\"expected_extensions\":[],\"trailing\":null}\n";
  std::string expected =
      "{\"path\":\"" + zip +
      "\",\"name\":\"a.Zip\",\"ext\":\".Zip\",\"exists\":true,\"size\":1234,\"size_text\":"
      "\"1,234\",\"recognised\":true,\"type_code\":\"ZIP\",\"description\":\"ZIP書庫ファイル\","
      "\"ext_matches\":true,\"error\":null,\"errno_name\":null" +
      unknown + "{\"path\":\"" + text +
      "\",\"name\":\"notes.txt\",\"ext\":\".txt\",\"exists\":true,\"size\":5,\"size_text\":\"5\","
      "\"recognised\":false,\"type_code\":\"\",\"description\":\"\",\"ext_matches\":null,"
      "\"error\":null,\"errno_name\":null,\"content_type\":\"text/plain\","
      "\"content_name\":\"平文テキストドキュメント\",\"disguised\":false,"
      "\"expected_extensions\":[\".txt\",\".asc\"],\"trailing\":null}\n"
      "{\"path\":\"" +
      missing +
      "\",\"name\":\"missing.gif\",\"ext\":\".gif\",\"exists\":false,\"size\":0,\"size_text\":"
      "\"0\",\"recognised\":false,\"type_code\":\"\",\"description\":\"\",\"ext_matches\":null,"
      "\"error\":null,\"errno_name\":null" +
      unknown + "{\"path\":\"" + dir.Path("") +
      "\",\"name\":\"\",\"ext\":\"\",\"exists\":true,\"size\":0,\"size_text\":\"0\","
      "\"recognised\":false,\"type_code\":\"\",\"description\":\"\",\"ext_matches\":null,"
      "\"error\":\"" +
      OpenErrorText(dir.Path("")) + "\",\"errno_name\":\"" + ErrorName(FolderErrorNumber()) + "\"" +
      unknown + "{\"path\":\"" + exe +
      "\",\"name\":\"tool.dat\",\"ext\":\".dat\",\"exists\":true,\"size\":2,\"size_text\":\"2\","
      "\"recognised\":true,\"type_code\":\"EXE\",\"description\":\"DOSアプリケーションファイル\","
      "\"ext_matches\":false,\"error\":null,\"errno_name\":null,"
      "\"content_type\":\"application/x-ms-dos-executable\","
      "\"content_name\":\"DOS/Windows 実行ファイル\",\"disguised\":null,"
      "\"expected_extensions\":[\".exe\"],\"trailing\":null}\n";
  EXPECT_EQ(r.out, expected);
}

TEST(CliProcess, UnreadableFileIsReportedAndTheOthersGoOn) {
  test::TempDir dir;
  // sysfs files are regular files that report 4096 bytes and end long before: the header read
  // falls short, as it does on a file that shrank.
  std::string short_file = "/sys/devices/system/cpu/online";
  const PathLookup found = HostFileSystem().Lookup(short_file);
  if (!found.regular_file || found.size <= 1024) {
    GTEST_SKIP() << "no sysfs file that ends before its reported size";
  }
  std::string zip = dir.Write("a.zip", "PK");
  CliResult r = RunCli(dir, "--json " + short_file + " " + Quote(zip));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "peruton-cli: " + short_file + ": ｽﾄﾘｰﾑからの読み込みｴﾗｰ\n");
  std::size_t first_line = r.out.find('\n');
  ASSERT_NE(first_line, std::string::npos);
  EXPECT_EQ(r.out.substr(0, first_line),
            "{\"path\":\"" + short_file +
                "\",\"name\":\"online\",\"ext\":\"\",\"exists\":true,\"size\":4096,"
                "\"size_text\":\"4,096\",\"recognised\":false,\"type_code\":\"\","
                "\"description\":\"\",\"ext_matches\":null,"
                "\"error\":\"ｽﾄﾘｰﾑからの読み込みｴﾗｰ\",\"errno_name\":null,"
                "\"content_type\":null,\"content_name\":null,\"disguised\":null,"
                "\"expected_extensions\":[],\"trailing\":null}");
  EXPECT_NE(r.out.find("\"description\":\"ZIP書庫ファイル\"", first_line), std::string::npos);
}

TEST(CliProcess, SummaryIsByteForByte) {
  test::TempDir dir;
  std::string zip = dir.Write("x.zip", "PK");
  CliResult r = RunCli(dir, "--summary " + Quote(zip));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ファイルチェック完了\r\n" + zip + "\r\n\r\nZIP書庫ファイル\r\n");
}

TEST(CliProcess, RawDumpIsTheDumpTextsBytes) {
  test::TempDir dir;
  std::string f = dir.Write("f.bin", std::string("\x82\xA0\x01\xFF", 4) + "0123456789AB" + "z");
  CliResult r = RunCli(dir, "--raw-dump " + Quote(f));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "82 A0 01 FF 30 31 32 33 34 35 36 37 38 39 41 42   \x82\xA0\xA5 0123456789AB \r\n7A ");
}

TEST(CliProcess, TextBlockWithDecodedDump) {
  test::TempDir dir;
  std::string f = dir.Write("a.zip",
                            "PK\x82\xA0"
                            "0123456789AB");
  CliResult r = RunCli(dir, "--dump " + Quote(f));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            f + "\n  種類: ZIP書庫ファイル\n  拡張子の一致: 一致\n"
                "  内容: 平文テキストドキュメント (text/plain)\n"
                "  Size：16\n  拡張子：.zip\n"
                "50 4B 82 A0 30 31 32 33 34 35 36 37 38 39 41 42   PKあ0123456789AB \n");
}

// Bad usage is one line and where to find the help, not the help itself.
TEST(CliProcess, UsageErrorsExitWithTwo) {
  test::TempDir dir;
  struct Case {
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
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, std::string("peruton-cli: ") + c.message +
                         "\nTry 'peruton-cli --help' for more information.\n")
        << c.args;
  }
  EXPECT_EQ(RunCli(dir, "--help").status, 0);
  EXPECT_EQ(RunCli(dir, "--version").out.rfind("peruton-cli ", 0), 0u);
}

TEST(CliProcess, ParallelJobsKeepArgumentOrder) {
  test::TempDir dir;
  std::string args;
  std::string expected_names;
  for (int i = 0; i < 300; ++i) {
    std::string name = "f" + std::to_string(i) + (i % 2 ? ".zip" : ".gif");
    dir.Write(name, i % 2 ? "PK" : "GIF89a");
    args += " " + Quote(dir.Path(name));
    expected_names += "\"name\":\"" + name + "\"";
  }
  std::string one = RunCli(dir, "--json --jobs 1" + args).out;
  std::string many = RunCli(dir, "--json --jobs 7" + args).out;
  EXPECT_EQ(one, many);
  std::string names;
  for (std::size_t at = one.find("\"name\""); at != std::string::npos;
       at = one.find("\"name\"", at + 1)) {
    names += one.substr(at, one.find(',', at) - at);
  }
  EXPECT_EQ(names, expected_names);
}

TEST(CliProcess, CsvHasTheListsColumnsAndThePath) {
  test::TempDir dir;
#ifdef _WIN32
  // Windows allows no double quote in a file name; the comma still makes the name quoted.
  const std::string name = "big, odd.zip", quoted = "big, odd.zip";
#else
  const std::string name = "big, \"odd\".zip", quoted = "big, \"\"odd\"\".zip";
#endif
  std::string zip = dir.Write(name, "PK" + std::string(1232, 'x'));
  std::string txt = dir.Write("n.txt", "n");
  CliResult r = RunCli(dir, "--csv " + Quote(zip) + " " + Quote(txt));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\n\"" + quoted +
                "\",\"1,234\",.zip,ZIP書庫ファイル, ,,\"" +
                dir.Path(quoted) + "\"\r\nn.txt,1,.txt,, ,一致," + txt + "\r\n");

  // Below a folder, files of the same name are told apart by their paths.
  std::filesystem::create_directories(dir.Path("top/x"));
  std::filesystem::create_directories(dir.Path("top/y"));
  dir.Write("top/x/a.txt", "1");
  dir.Write("top/y/a.txt", "22");
  const std::string top = dir.Path("top");
  r = RunCli(dir, "-r --csv " + Quote(top));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\na.txt,1,.txt,, ,一致," +
          top + "/x/a.txt\r\na.txt,2,.txt,, ,一致," + top + "/y/a.txt\r\n");
}

TEST(CliProcess, SortOrdersRowsAsTheAnalysisList) {
  test::TempDir dir;
  std::string files;
  for (const auto& [name, size] : std::vector<std::pair<std::string, std::size_t>>{
           {"B.TXT", 999}, {"a.txt", 1000}, {"c.zip", 5}, {"d.ZIP", 999}}) {
    // The archives' names hide GIF images, so that the result column has two verdicts.
    const std::string start = name.ends_with(".txt") || name.ends_with(".TXT") ? "" : "GIF89";
    files += " " + Quote(dir.Write(name, start + std::string(size - start.size(), 'x')));
  }
  auto names = [&](const std::string& sort) {
    std::string out = RunCli(dir, "--csv --sort " + sort + files).out;
    std::string result;
    for (std::size_t at = out.find("\r\n") + 2; at < out.size(); at = out.find("\r\n", at) + 2) {
      result += out.substr(at, out.find(',', at) - at) + " ";
    }
    return result;
  };
  EXPECT_EQ(names("name"), "a.txt B.TXT c.zip d.ZIP ");
  EXPECT_EQ(names("name:desc"), "d.ZIP c.zip B.TXT a.txt ");
  // Sizes compare as numbers, not as the texts "1,000" and "999"; equal sizes keep their order
  // ascending and swap descending, as the list's comparison gives the same sign both ways.
  EXPECT_EQ(names("size"), "c.zip B.TXT d.ZIP a.txt ");
  EXPECT_EQ(names("size:desc"), "a.txt d.ZIP B.TXT c.zip ");
  EXPECT_EQ(names("ext"), "B.TXT d.ZIP a.txt c.zip ");  // bytes: upper case first
  EXPECT_EQ(names("result"), "B.TXT a.txt c.zip d.ZIP ");
  EXPECT_EQ(RunCli(dir, "--raw-dump --sort name" + files).status, 2);
}

}  // namespace
}  // namespace peruton
