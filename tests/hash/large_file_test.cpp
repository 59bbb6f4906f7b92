// A sparse file past 4 GiB digests to what md5sum gives: 64-bit sizes, positions and counts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hash/QuorHash.h"

namespace peruton {
namespace {

namespace fs = std::filesystem;

std::string Md5sumOf(const std::string& path) {
  const std::string command = "md5sum '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  return got ? std::string(line, 32) : "";
}

TEST(LargeFile, SparseFilePastFourGibDigestsLikeMd5sum) {
  char pattern[] = "/tmp/peruton-large-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const std::string path = (dir / "sparse").string();
  constexpr std::uint64_t kSize = (std::uint64_t{4} << 30) + 12345;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  if (::ftruncate(fd, static_cast<off_t>(kSize)) != 0) {
    ::close(fd);
    fs::remove_all(dir);
    GTEST_SKIP() << "this file system cannot hold a sparse file of " << kSize << " bytes";
  }
  // Marks around the 2 GiB and 4 GiB edges, so a position that wrapped would change the digest.
  const std::uint64_t marks[] = {0, (std::uint64_t{1} << 31) - 3, (std::uint64_t{1} << 32) - 5,
                                 kSize - 7};
  for (std::uint64_t at : marks) {
    ASSERT_EQ(::pwrite(fd, "peruton", 7, static_cast<off_t>(at)), 7);
  }
  ::close(fd);

  TQuorHashDig dig;
  dig.SetUseMD5(true);
  dig.SetUseCRC16(true);
  dig.SetUseCRC32(true);
  std::uint64_t last_position = 0, pauses = 0;
  int last_progress = -1;
  dig.SetPauseHook([&](std::uint64_t position, std::uint64_t size) {
    EXPECT_EQ(size, kSize);
    EXPECT_GT(position, last_position);
    EXPECT_GE(dig.Progress(), last_progress);
    last_position = position;
    last_progress = dig.Progress();
    ++pauses;
  });
  const bool hashed = dig.HashFile(path);
  const std::string expected = Md5sumOf(path);
  fs::remove_all(dir);

  ASSERT_TRUE(hashed);
  std::string md5 = dig.MD5Text();
  for (char& c : md5) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(md5, expected);
  constexpr std::uint64_t kBlocks = (kSize + 8191) / 8192;
  EXPECT_EQ(pauses, kBlocks / 65);
  // The last pause follows the last block: the position is then the end of the file.
  EXPECT_EQ(last_position, std::min(pauses * 65 * 8192 + 8192, kSize));
  EXPECT_EQ(dig.Progress(), 100);
}

}  // namespace
}  // namespace peruton
