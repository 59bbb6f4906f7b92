// peruton-cli --md5 / --crc16 / --crc32 / --hash as a whole process: text, JSON and CSV output,
// and Ctrl-C. Which options go together is parsed alone in cli_units_test.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifndef _WIN32
#include <fcntl.h>
#endif
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli_run.h"
#include "hash/digest_result.h"
#include "hash/file_digester.h"
#include "platform/error_text.h"
#include "testutil.h"

namespace peruton {
namespace {

using test::CliResult;
using test::Quote;
using test::RunCli;
using test::Slurp;

#ifndef _WIN32
// A sparse file of `size` bytes (zeros), or an empty path when the file system cannot hold it.
std::string SparseFile(const test::TempDir& dir, const std::string& name, std::uint64_t size) {
  const std::string path = dir.Path(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return "";
  const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  ::close(fd);
  return ok ? path : "";
}

// True when process `pid` has a handler for SIGINT (bit 1 of SigCgt in its status).
bool CatchesSigint(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16) & 2;
  }
  return false;
}
#endif

TEST(CliDigest, TextShowsTheWindowsHashLine) {
  test::TempDir dir;
  const std::string digits = dir.Write("digits.txt", "123456789");
  const std::string missing = dir.Path("missing.bin");
  const CliResult r = RunCli(dir, "--hash " + Quote(digits) + " " + Quote(missing));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "peruton-cli: " + missing + ": " + ErrorReason(ENOENT) + "\n");
  EXPECT_EQ(r.out,
            digits +
                "\n  種類: 判別できませんでした\n"
                "  内容: 平文テキストドキュメント (text/plain) 一致\n  Size：9\n  拡張子：.txt\n"
                "  MD5 = 25f9e794323b453885f5181f1b624d0b  CRC16 = 6f91  CRC32 = cbf43926\n" +
                missing + "\n  ファイルがありません\n");
}

// Many files go to the batch digester, in groups per worker: each file still gets its own
// digests, as the single-file digester gives them, in argument order, with one job or two.
TEST(CliDigest, BatchesGiveEachFileItsOwnDigestsInArgumentOrder) {
  test::TempDir dir;
  std::vector<std::string> paths;
  std::string args;
  const std::size_t sizes[] = {0,    1,    55,     56,     63,     64,      65,     8191,
                               8192, 8193, 100000, 524288, 532481, 1000000, 2500000};
  for (int copy = 0; copy < 4; ++copy) {
    for (std::size_t size : sizes) {
      std::string bytes(size, '\0');
      for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + copy) % 251);
      paths.push_back(dir.Write("f" + std::to_string(paths.size()), bytes));
    }
    paths.push_back(dir.Path("missing" + std::to_string(copy)));
  }
  FileDigester single;
  single.SetUseMd5(true);
  single.SetUseCrc16(true);
  single.SetUseCrc32(true);
  std::string expected;
  for (const std::string& path : paths) {
    args += " " + Quote(path);
    const DigestResult digest = single.HashFile(path);
    expected += path + (digest.ok ? "|" + digest.line : "|") + "\n";
  }
  for (const char* jobs : {"1", "2"}) {
    const CliResult r = RunCli(dir, std::string("--hash --jobs ") + jobs + args);
    EXPECT_EQ(r.status, 1) << jobs;  // the paths where nothing is
    // Each block as "path|digest line", the line empty for a file that is not there.
    std::string got;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("  ", 0) != 0) got += (got.empty() ? "" : "\n") + line + "|";
      if (line.rfind("  MD5 = ", 0) == 0) got += line;
    }
    EXPECT_EQ(got + "\n", expected) << "--jobs " << jobs;
  }
}

TEST(CliDigest, SwitchesCombineAndKeepTheirOrder) {
  test::TempDir dir;
  const std::string digits = dir.Write("d", "123456789");
  struct Case {
    const char* flags;
    const char* line;
  } cases[] = {
      {"--md5", "  MD5 = 25f9e794323b453885f5181f1b624d0b"},
      {"--crc16", "  CRC16 = 6f91"},
      {"--crc32 --md5", "  MD5 = 25f9e794323b453885f5181f1b624d0b  CRC32 = cbf43926"},
      {"--crc32 --crc16", "  CRC16 = 6f91  CRC32 = cbf43926"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(dir, std::string(c.flags) + " " + Quote(digits));
    EXPECT_EQ(r.status, 0) << c.flags;
    EXPECT_NE(r.out.find(std::string("\n") + c.line + "\n"), std::string::npos) << c.flags << ":\n"
                                                                                << r.out;
  }
}

TEST(CliDigest, JsonHasTheAskedKeysWithNullForAFailedDigest) {
  test::TempDir dir;
  const std::string digits = dir.Write("d", "123456789");
  const std::string missing = dir.Path("missing");
  const CliResult r = RunCli(dir, "--json --md5 --crc32 " + Quote(digits) + " " + Quote(missing));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "peruton-cli: " + missing + ": " + ErrorReason(ENOENT) + "\n");
  EXPECT_EQ(r.out,
            "{\"path\":\"" + digits +
                "\",\"name\":\"d\",\"ext\":\"\",\"exists\":true,\"size\":9,\"size_text\":\"9\","
                "\"recognised\":false,\"type_code\":\"\",\"description\":\"\",\"ext_matches\":"
                "null,\"error\":null,\"errno_name\":null,\"md5\":"
                "\"25f9e794323b453885f5181f1b624d0b\",\"crc32\":"
                "\"cbf43926\",\"content_type\":\"text/plain\",\"content_name\":"
                "\"平文テキストドキュメント\",\"disguised\":null,"
                "\"expected_extensions\":[\".txt\",\".asc\"],\"trailing\":null}\n"
                "{\"path\":\"" +
                missing +
                "\",\"name\":\"missing\",\"ext\":\"\",\"exists\":false,\"size\":0,\"size_text\":"
                "\"0\",\"recognised\":false,\"type_code\":\"\",\"description\":\"\","
                "\"ext_matches\":null,\"error\":null,\"errno_name\":null,\"md5\":null,\"crc32\":"
                "null,\"content_type\":null,\"content_name\":null,\"disguised\":null,"
                "\"expected_extensions\":[],\"trailing\":null}\n");
}

TEST(CliDigest, CsvDigestCellIsTheListsCell) {
  test::TempDir dir;
  const std::string digits = dir.Write("d", "123456789");
  const CliResult r = RunCli(dir, "--csv --crc16 " + Quote(digits) + " " + Quote(dir.Path("m")));
  EXPECT_EQ(r.status, 1);  // "m" is not there
  EXPECT_EQ(r.out,
            "ファイル名,サイズ,拡張子,ヘッダー情報,ハッシュ値,検査結果,パス\r\n"
            "d,9,,,  CRC16 = 6f91,," +
                digits + "\r\nm,0,,,キャンセル！！,," + dir.Path("m") + "\r\n");
}

// Ctrl-C during a long digest: the digest is cancelled, the file's line shows the cancel word,
// the files after it are not started, and the exit status is 130.
#ifdef _WIN32
TEST(CliDigest, InterruptCancelsAndExitsWith130) {
  GTEST_SKIP() << "sends SIGINT and reads /proc; on Windows Ctrl-C reaches the program through "
                  "SetConsoleCtrlHandler, which needs a console that Wine's test run does not have";
}
#else
TEST(CliDigest, InterruptCancelsAndExitsWith130) {
  test::TempDir dir;
  const std::string big = SparseFile(dir, "big", std::uint64_t{16} << 30);
  if (big.empty()) GTEST_SKIP() << "no room for a sparse file of 16 GiB";
  const std::string after = dir.Write("after", "x");
  const std::string out = dir.Path("stdout"), err = dir.Path("stderr");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(o, STDOUT_FILENO);
    ::dup2(e, STDERR_FILENO);
    ::execl(PERUTON_CLI, PERUTON_CLI, "--jobs", "1", "--md5", big.c_str(), after.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait until the program catches SIGINT (it does so before its first digest starts), then
  // give the digest a moment to be under way.
  const auto started = std::chrono::steady_clock::now();
  while (!CatchesSigint(pid) &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto sent = std::chrono::steady_clock::now();
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const auto waited = std::chrono::steady_clock::now() - sent;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_LT(waited, std::chrono::seconds(5));  // a full digest of 16 GiB takes far longer
  const std::string text = Slurp(out);
  EXPECT_NE(text.find(big + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  キャンセル！！\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(after), std::string::npos) << text;
  EXPECT_EQ(Slurp(err), "");
}
#endif

}  // namespace
}  // namespace peruton
