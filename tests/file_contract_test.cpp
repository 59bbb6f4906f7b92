// The contract of InputFile, held to every implementation a run meets: the host's file (POSIX, or
// Win32 under Wine), the host's file whose start a head batch read (io_uring on Linux), a file
// resumed after its head was read, a second reader from the start, the fuzzers' memory file and
// the tests' file with injected faults. Positioned reads never move the
// position; sizes and ends agree; after a failed read every later read delivers nothing and the
// error says why; a positioned read that fell short for a failure says why too.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/memory_fs.h"
#include "platform/file.h"
#include "testutil.h"
#ifndef _WIN32
#include "platform/posix_file.h"
#endif

namespace peruton {
namespace {

// A file under test and whatever must outlive it (the file a second reader reads, the bytes of a
// memory file).
struct FileUnderTest {
  std::shared_ptr<void> keep;
  std::unique_ptr<InputFile> file;
};

// Makes a file holding `bytes` (written to `path` where it needs a real one).
using Maker = std::function<FileUnderTest(const std::string& bytes, const std::string& path)>;

struct Implementation {
  const char* name;
  Maker make;
};

std::string Cycle(std::size_t n) {
  // A prime-length cycle, so that a block delivered from the wrong offset cannot look right.
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// What sequential reads of `file` deliver until one delivers nothing.
std::string ReadToEnd(InputFile& file) {
  std::string read, buffer(4096, '\0');
  while (std::size_t got = file.Read(buffer.data(), buffer.size())) read.append(buffer, 0, got);
  return read;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(test::FsPath(path), std::ios::binary) << bytes;
}

// A head batch and the path it read, which must outlive the file it handed out.
struct BatchRead {
  std::unique_ptr<HeadBatch> batch;
  std::string path;
};

const Implementation kImplementations[] = {
    {"host",
     [](const std::string& bytes, const std::string& path) {
       WriteFile(path, bytes);
       return FileUnderTest{nullptr, HostFileSystem().Open(path).Value()};
     }},
    // The batch reads its first kilobyte: smaller files are read whole, larger ones read on from
    // the file. Where the host has no batch, the host's file stands in.
    {"host with its start read by a head batch",
     [](const std::string& bytes, const std::string& path) {
       WriteFile(path, bytes);
       auto kept = std::make_shared<BatchRead>(BatchRead{HostHeadBatch(4), path});
       if (!kept->batch) return FileUnderTest{nullptr, HostFileSystem().Open(path).Value()};
       std::vector<FileHead>& heads = kept->batch->Read({&kept->path}, 1024);
       return FileUnderTest{kept, std::move(*heads.at(0).opened).Value()};
     }},
    {"resumed after its head",
     [](const std::string& bytes, const std::string& path) {
       WriteFile(path, bytes);
       OpenedFile opened{HostFileSystem().Open(path).Value(),
                         std::string(std::min<std::size_t>(bytes.size(), 1024), '\0')};
       opened.head.resize(opened.file->Read(opened.head.data(), opened.head.size()));
       return FileUnderTest{nullptr, ResumeOpenedFile(std::move(opened))};
     }},
    {"resumed, opened again",
     [](const std::string& bytes, const std::string& path) {
       WriteFile(path, bytes);
       return FileUnderTest{nullptr,
                            ResumeOpenedFile(OpenedFile{HostFileSystem().Open(path).Value(), {}})};
     }},
    {"read again from the start",
     [](const std::string& bytes, const std::string& path) {
       WriteFile(path, bytes);
       std::shared_ptr<InputFile> first = HostFileSystem().Open(path).Value();
       std::string skipped(100, '\0');
       first->Read(skipped.data(), skipped.size());  // the second reader starts at 0 all the same
       auto second = ReadFromStart(*first);
       return FileUnderTest{first, std::move(second)};
     }},
    {"fuzzers' memory file",
     [](const std::string& bytes, const std::string&) {
       auto kept = std::make_shared<std::string>(bytes);
       return FileUnderTest{kept, fuzz::MemoryFileSystem("/m", *kept).Open("/m").Value()};
     }},
    {"tests' faulty file without a fault",
     [](const std::string& bytes, const std::string& path) {
       WriteFile(path, bytes);
       test::FaultyFileSystem files;
       files.size_at_open[path] = bytes.size();  // wraps the host's file, failing nowhere
       return FileUnderTest{nullptr, files.Open(path).Value()};
     }},
};

class FileContract : public ::testing::TestWithParam<Implementation> {
 protected:
  FileUnderTest Make(const std::string& bytes) { return GetParam().make(bytes, dir_.Path("f")); }
  test::TempDir dir_;
};

TEST_P(FileContract, SizesAndEndsAgree) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1023}, std::size_t{1025},
                           std::size_t{100003}}) {
    SCOPED_TRACE(size);
    const std::string bytes = Cycle(size);
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{65536}}) {
      if (piece == 1 && size > 5000) continue;
      FileUnderTest f = Make(bytes);
      EXPECT_EQ(f.file->Size(), size);
      std::string read;
      std::string buffer(piece, '\0');
      while (std::size_t got = f.file->Read(buffer.data(), piece)) {
        ASSERT_LE(got, piece);
        read.append(buffer.data(), got);
        EXPECT_EQ(f.file->Position(), read.size());
      }
      EXPECT_EQ(read, bytes) << "in pieces of " << piece;
      EXPECT_EQ(f.file->Read(buffer.data(), piece), 0u);
      EXPECT_EQ(f.file->Position(), size);
      EXPECT_EQ(f.file->ReadError(), 0);
    }
  }
}

TEST_P(FileContract, PositionedReadsNeverMoveThePosition) {
  const std::string bytes = Cycle(10007);
  FileUnderTest f = Make(bytes);
  std::string buffer(2000, '\0');
  ASSERT_EQ(f.file->Read(buffer.data(), 1500), 1500u);
  struct Row {
    std::uint64_t offset;
    std::size_t n;
  };
  for (const Row& row : {Row{0, 10}, Row{1, 1999}, Row{1499, 2}, Row{1500, 100}, Row{10000, 100},
                         Row{10006, 1}, Row{10007, 10}, Row{20000, 10}}) {
    SCOPED_TRACE(row.offset);
    const std::size_t expected =
        row.offset >= bytes.size() ? 0 : std::min<std::size_t>(row.n, bytes.size() - row.offset);
    EXPECT_EQ(f.file->ReadAt(row.offset, buffer.data(), row.n), expected);
    EXPECT_EQ(std::string(buffer.data(), expected),
              bytes.substr(std::min<std::size_t>(row.offset, bytes.size()), expected));
    // A positioned read that falls short at the end is no failure.
    EXPECT_EQ(f.file->ReadAtError(), 0);
    EXPECT_EQ(f.file->Position(), 1500u);
  }
  ASSERT_EQ(f.file->Read(buffer.data(), 10), 10u);
  EXPECT_EQ(std::string(buffer.data(), 10), bytes.substr(1500, 10));
}

INSTANTIATE_TEST_SUITE_P(EveryImplementation, FileContract, ::testing::ValuesIn(kImplementations),
                         [](const ::testing::TestParamInfo<Implementation>& info) {
                           std::string name;
                           for (char c : std::string(info.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

// Files that fail, and the readers over them: the bytes before the failure arrive, then nothing,
// with the reason, however often it is asked.
TEST(FileContractFailures, AFailedReadStaysFailedAndSaysWhy) {
  test::TempDir dir;
  const std::string path = dir.Path("f");
  const std::string bytes = Cycle(50000);
  WriteFile(path, bytes);
  test::FaultyFileSystem files;
  files.fail_read_at[path] = 30000;
  struct Row {
    const char* name;
    std::function<FileUnderTest()> make;
  };
  const Row rows[] = {
      {"faulty file",
       [&] {
         return FileUnderTest{nullptr, files.Open(path).Value()};
       }},
      {"resumed over it",
       [&] {
         OpenedFile opened{files.Open(path).Value(), std::string(1024, '\0')};
         opened.head.resize(opened.file->Read(opened.head.data(), opened.head.size()));
         return FileUnderTest{nullptr, ResumeOpenedFile(std::move(opened))};
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FileUnderTest f = row.make();
    EXPECT_EQ(ReadToEnd(*f.file), bytes.substr(0, 30000));
    EXPECT_EQ(f.file->ReadError(), test::kInjectedReadError);
    char buffer[10];
    for (int again = 0; again < 3; ++again) EXPECT_EQ(f.file->Read(buffer, 10), 0u);
    EXPECT_EQ(f.file->Position(), 30000u);
  }
}

TEST(FileContractFailures, APositionedReadThatFailsSaysWhy) {
  test::TempDir dir;
  const std::string path = dir.Path("f");
  const std::string bytes = Cycle(50000);
  WriteFile(path, bytes);
  test::FaultyFileSystem files;
  files.fail_read_at_offset[path] = 20000;
  auto faulty = files.Open(path).Value();
  struct Row {
    const char* name;
    InputFile* file;
  };
  auto second = ReadFromStart(*faulty);
  for (const Row& row :
       {Row{"faulty file", faulty.get()}, Row{"read again from the start", second.get()}}) {
    SCOPED_TRACE(row.name);
    std::string buffer(100, '\0');
    EXPECT_EQ(row.file->ReadAt(19990, buffer.data(), 100), 10u);
    EXPECT_EQ(row.file->ReadAtError(), test::kInjectedReadError);
    EXPECT_EQ(row.file->ReadAt(20000, buffer.data(), 100), 0u);
    EXPECT_EQ(row.file->ReadAtError(), test::kInjectedReadError);
  }
  // The second reader's sequential reads are positioned reads: they stop there, with the reason.
  EXPECT_EQ(ReadToEnd(*second), bytes.substr(0, 20000));
  EXPECT_EQ(second->ReadError(), test::kInjectedReadError);
  char buffer[10];
  EXPECT_EQ(second->Read(buffer, 10), 0u);
}

#ifndef _WIN32
// What a head batch answers for each path is what the host's file system answers path by path:
// the lookup, whether the file is opened (never a FIFO or a folder), its bytes and its size.
TEST(HeadBatch, AnswersAsThePathsAreAnsweredOneByOne) {
  const std::unique_ptr<HeadBatch> batch = HostHeadBatch(16);
  if (!batch) GTEST_SKIP() << "this kernel gives the process no io_uring";
  test::TempDir dir;
  const std::string big = Cycle(5000);
  WriteFile(dir.Path("small"), "abc");
  WriteFile(dir.Path("big"), big);
  WriteFile(dir.Path("empty"), "");
  ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.Path("small").c_str(), dir.Path("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("nowhere").c_str(), dir.Path("dangling").c_str()), 0);
  struct Row {
    const char* name;
    bool opened;
    std::string bytes;
  };
  const Row rows[] = {
      {"small", true, "abc"},       {"big", true, big},      {"empty", true, ""},
      {"missing", false, ""},       {"folder", false, ""},   {"fifo", false, ""},
      {"link", true, "abc"},        {"dangling", false, ""}, {"small", true, "abc"},
      {"missing/below", false, ""},
  };
  std::vector<std::string> paths;
  for (const Row& row : rows) paths.push_back(dir.Path(row.name));
  std::vector<const std::string*> asked;
  for (const std::string& path : paths) asked.push_back(&path);
  std::vector<FileHead>& heads = batch->Read(asked, 1024);
  ASSERT_EQ(heads.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_TRUE(heads[i].lookup == HostFileSystem().Lookup(paths[i]));
    ASSERT_EQ(heads[i].opened.has_value(), rows[i].opened);
    if (!rows[i].opened) continue;
    ASSERT_TRUE(*heads[i].opened) << heads[i].opened->Error().what();
    std::unique_ptr<InputFile> file = std::move(*heads[i].opened).Value();
    EXPECT_EQ(file->Size(), rows[i].bytes.size());
    EXPECT_EQ(ReadToEnd(*file), rows[i].bytes);
    EXPECT_EQ(file->ReadError(), 0);
  }
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (::readdir(fds)) ++count;
    ::closedir(fds);
  }
  return count;
}

// A batch reads at most its capacity, and what it opened is closed by the next read, by Release
// and when it goes, whether or not its files were taken.
TEST(HeadBatch, ReadsAtMostItsCapacityAndClosesWhatItOpened) {
  test::TempDir dir;
  std::vector<std::string> paths = {dir.Write("a", "1"), dir.Write("b", "22"), dir.Write("c", "3")};
  std::vector<const std::string*> asked = {&paths[0], &paths[1], &paths[2]};
  const std::size_t without = OpenDescriptors();
  std::unique_ptr<HeadBatch> batch = HostHeadBatch(2);
  if (!batch) GTEST_SKIP() << "this kernel gives the process no io_uring";
  const std::size_t before = OpenDescriptors();  // with the ring's own
  ASSERT_EQ(batch->Read(asked, 16).size(), 2u);
  EXPECT_EQ(OpenDescriptors(), before + 2);
  {
    std::unique_ptr<InputFile> taken = std::move(*batch->Read(asked, 16).at(1).opened).Value();
    EXPECT_EQ(ReadToEnd(*taken), "22");
    EXPECT_EQ(OpenDescriptors(), before + 2);
  }
  batch->Release();
  EXPECT_EQ(OpenDescriptors(), before);
  batch->Read(asked, 16);
  batch.reset();
  EXPECT_EQ(OpenDescriptors(), without);
}

// A read of the start that failed fails the file's first read with its error, as read(2) would
// have, and every read after it; one that was only interrupted leaves the file to read from its
// start.
TEST(HeadBatch, TheStartsReadStandsForTheFilesFirstRead) {
  test::TempDir dir;
  const std::string path = dir.Write("f", "abcdef");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  {
    std::unique_ptr<InputFile> failed = BatchedPosixFile(fd, st, {}, EIO);
    char buffer[8];
    EXPECT_EQ(failed->Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(failed->ReadError(), EIO);
    EXPECT_EQ(failed->Read(buffer, sizeof buffer), 0u);
  }
  {
    // The batch read "abc" and left the file's position after it.
    ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
    std::unique_ptr<InputFile> resumed = BatchedPosixFile(fd, st, "abc", 0);
    char two[2];
    ASSERT_EQ(resumed->Read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "ab");
    EXPECT_EQ(ReadToEnd(*resumed), "cdef");
  }
  // The descriptor stays the batch's: the files are gone, it is still open.
  EXPECT_EQ(::close(fd), 0);
}
#endif

}  // namespace
}  // namespace peruton
