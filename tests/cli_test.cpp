#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "cli/json.h"
#include "cli/options.h"
#include "testutil.h"

namespace peruton {
namespace {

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
    std::vector<const char*> argv{"peruton-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CliOptions options;
    std::string error = ParseCliOptions(static_cast<int>(argv.size()), argv.data(), options);
    std::string label = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(error.empty(), c.ok) << label << ": " << error;
    if (c.ok) {
      EXPECT_EQ(options.format, c.format) << label;
      EXPECT_EQ(options.files.size(), c.files) << label;
    }
  }
}

struct CliResult {
  int status;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs peruton-cli with `args` (already shell-quoted) and collects its outputs.
CliResult RunCli(const test::TempDir& dir, const std::string& args) {
  std::string out = dir.Path("stdout"), err = dir.Path("stderr");
  std::string command =
      std::string(PERUTON_CLI) + " " + args + " </dev/null >'" + out + "' 2>'" + err + "'";
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

TEST(CliRun, JsonLinesInArgumentOrder) {
  test::TempDir dir;
  std::string zip = dir.Write("a.Zip", "PK" + std::string(1232, '\0'));
  std::string text = dir.Write("notes.txt", "hello");
  std::string exe = dir.Write("tool.dat", "MZ");
  std::string missing = dir.Path("missing.gif");
  CliResult r = RunCli(dir, "--json " + Quote(zip) + " " + Quote(text) + " " + Quote(missing) +
                                " " + Quote(dir.Path("")) + " " + Quote(exe));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::string expected =
      "{\"path\":\"" + zip +
      "\",\"name\":\"a.Zip\",\"ext\":\".Zip\",\"exists\":true,\"size\":1234,\"size_text\":"
      "\"1,234\",\"recognised\":true,\"type_code\":\"ZIP\",\"description\":\"ZIP書庫ファイル\","
      "\"ext_matches\":true,\"error\":null}\n"
      "{\"path\":\"" +
      text +
      "\",\"name\":\"notes.txt\",\"ext\":\".txt\",\"exists\":true,\"size\":5,\"size_text\":\"5\","
      "\"recognised\":false,\"type_code\":\"\",\"description\":\"\",\"ext_matches\":false,"
      "\"error\":null}\n"
      "{\"path\":\"" +
      missing +
      "\",\"name\":\"missing.gif\",\"ext\":\".gif\",\"exists\":false,\"size\":0,\"size_text\":"
      "\"0\",\"recognised\":false,\"type_code\":\"\",\"description\":\"\",\"ext_matches\":false,"
      "\"error\":null}\n"
      "{\"path\":\"" +
      dir.Path("") +
      "\",\"name\":\"\",\"ext\":\"\",\"exists\":false,\"size\":0,\"size_text\":\"0\","
      "\"recognised\":false,\"type_code\":\"\",\"description\":\"\",\"ext_matches\":false,"
      "\"error\":null}\n"
      "{\"path\":\"" +
      exe +
      "\",\"name\":\"tool.dat\",\"ext\":\".dat\",\"exists\":true,\"size\":2,\"size_text\":\"2\","
      "\"recognised\":true,\"type_code\":\"EXE\",\"description\":\"DOSアプリケーションファイル\","
      "\"ext_matches\":false,\"error\":null}\n";
  EXPECT_EQ(r.out, expected);
}

TEST(CliRun, UnreadableFileIsReportedAndTheOthersGoOn) {
  test::TempDir dir;
  // sysfs files are regular files that report 4096 bytes and end long before: the header read
  // falls short, as it does on a file that shrank.
  std::string short_file = "/sys/devices/system/cpu/online";
  std::uint64_t size = 0;
  if (!HostFileSystem().IsRegularFile(short_file, &size) || size <= 1024) {
    GTEST_SKIP() << "no sysfs file that ends before its reported size";
  }
  std::string zip = dir.Write("a.zip", "PK");
  CliResult r = RunCli(dir, "--json " + short_file + " " + Quote(zip));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "peruton-cli: ｽﾄﾘｰﾑからの読み込みｴﾗｰ\n");
  std::size_t first_line = r.out.find('\n');
  ASSERT_NE(first_line, std::string::npos);
  EXPECT_EQ(r.out.substr(0, first_line),
            "{\"path\":\"" + short_file +
                "\",\"name\":\"online\",\"ext\":\"\",\"exists\":true,\"size\":4096,"
                "\"size_text\":\"4,096\",\"recognised\":false,\"type_code\":\"\","
                "\"description\":\"\",\"ext_matches\":false,"
                "\"error\":\"ｽﾄﾘｰﾑからの読み込みｴﾗｰ\"}");
  EXPECT_NE(r.out.find("\"description\":\"ZIP書庫ファイル\"", first_line), std::string::npos);
}

TEST(CliRun, SummaryIsByteForByte) {
  test::TempDir dir;
  std::string zip = dir.Write("x.zip", "PK");
  CliResult r = RunCli(dir, "--summary " + Quote(zip));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ファイルチェック完了\r\n" + zip + "\r\n\r\nZIP書庫ファイル\r\n");
}

TEST(CliRun, RawDumpIsTheDumpTextsBytes) {
  test::TempDir dir;
  std::string f = dir.Write("f.bin", std::string("\x82\xA0\x01\xFF", 4) + "0123456789AB" + "z");
  CliResult r = RunCli(dir, "--raw-dump " + Quote(f));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "82 A0 01 FF 30 31 32 33 34 35 36 37 38 39 41 42   \x82\xA0\xA5 0123456789AB \r\n7A ");
}

TEST(CliRun, TextBlockWithDecodedDump) {
  test::TempDir dir;
  std::string f = dir.Write("a.zip",
                            "PK\x82\xA0"
                            "0123456789AB");
  CliResult r = RunCli(dir, "--dump " + Quote(f));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            f + "\n  種類: ZIP書庫ファイル\n  拡張子の一致: 一致\n  Size：16\n  拡張子：.zip\n"
                "50 4B 82 A0 30 31 32 33 34 35 36 37 38 39 41 42   PKあ0123456789AB \n");
}

TEST(CliRun, UsageErrorsExitWithTwo) {
  test::TempDir dir;
  for (const char* args : {"", "--nonsense x", "--summary a b"}) {
    CliResult r = RunCli(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("使い方"), std::string::npos) << args;
  }
  EXPECT_EQ(RunCli(dir, "--help").status, 0);
  EXPECT_EQ(RunCli(dir, "--version").out.rfind("peruton-cli ", 0), 0u);
}

}  // namespace
}  // namespace peruton
