// A sparse file past 4 GiB digests to what md5sum (on Windows, the system's CNG) gives: 64-bit
// sizes, positions and counts.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it builds on.
#include <bcrypt.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hash/file_digester.h"
#include "tests/testutil.h"

namespace peruton {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The MD5 of the file as Windows' own CNG provider computes it, in lower-case hex.
std::string Md5sumOf(const std::string& path) {
  const fs::path file = test::FsPath(path);
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return "";
  BCRYPT_ALG_HANDLE algorithm;
  BCRYPT_HASH_HANDLE hash;
  std::string hex;
  if (::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) == 0) {
    if (::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
      std::vector<unsigned char> buffer(1 << 20);
      DWORD got = 0;
      while (::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
             got > 0) {
        ::BCryptHashData(hash, buffer.data(), got, 0);
      }
      unsigned char digest[16];
      if (::BCryptFinishHash(hash, digest, sizeof digest, 0) == 0) {
        for (unsigned char b : digest) {
          char two[3];
          std::snprintf(two, sizeof two, "%02x", b);
          hex += two;
        }
      }
      ::BCryptDestroyHash(hash);
    }
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
  }
  ::CloseHandle(handle);
  return hex;
}

// Makes a sparse file of `size` bytes holding "peruton" at each of `marks`; false when the file
// system cannot hold it.
bool MakeSparseFile(const std::string& path, std::uint64_t size,
                    const std::vector<std::uint64_t>& marks) {
  HANDLE handle = ::CreateFileW(test::FsPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD ignored;
  ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  bool ok = ::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle);
  for (std::uint64_t at : marks) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD written = 0;
    ok = ok && ::WriteFile(handle, "peruton", 7, &written, &where) && written == 7;
  }
  ::CloseHandle(handle);
  return ok;
}
#else
std::string Md5sumOf(const std::string& path) {
  const std::string command = "md5sum '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  return got ? std::string(line, 32) : "";
}

bool MakeSparseFile(const std::string& path, std::uint64_t size,
                    const std::vector<std::uint64_t>& marks) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (std::uint64_t at : marks) {
    ok = ok && ::pwrite(fd, "peruton", 7, static_cast<off_t>(at)) == 7;
  }
  ::close(fd);
  return ok;
}
#endif

TEST(LargeFile, SparseFilePastFourGibDigestsLikeMd5sum) {
  test::TempDir dir;
  const std::string path = dir.Path("sparse");
  constexpr std::uint64_t kSize = (std::uint64_t{4} << 30) + 12345;
  // Marks around the 2 GiB and 4 GiB edges, so a position that wrapped would change the digest.
  const std::vector<std::uint64_t> marks = {0, (std::uint64_t{1} << 31) - 3,
                                            (std::uint64_t{1} << 32) - 5, kSize - 7};
  if (!MakeSparseFile(path, kSize, marks)) {
    GTEST_SKIP() << "this file system cannot hold a sparse file of " << kSize << " bytes";
  }

  FileDigester dig;
  dig.SetUseMd5(true);
  dig.SetUseCrc16(true);
  dig.SetUseCrc32(true);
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
  const DigestResult hashed = dig.HashFile(path);
  const std::string expected = Md5sumOf(path);

  ASSERT_TRUE(hashed.ok);
  EXPECT_EQ(hashed.md5, expected);
  constexpr std::uint64_t kBlocks = (kSize + 8191) / 8192;
  EXPECT_EQ(pauses, kBlocks / 65);
  // The last pause follows the last block: the position is then the end of the file.
  EXPECT_EQ(last_position, std::min(pauses * 65 * 8192 + 8192, kSize));
  EXPECT_EQ(dig.Progress(), 100);
}

}  // namespace
}  // namespace peruton
