// The batch digester against the single-file digester: the same texts and progress for every
// file on every lane kernel, failures that stay with their file, the stop request.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "hash/batch_digester.h"
#include "hash/file_digester.h"
#include "tests/hash/hash_vectors.h"
#include "tests/testutil.h"

namespace peruton {
namespace {

using md5::LaneKernel;
using Outcome = BatchDigest::Outcome;

struct Pause {
  std::uint64_t position, size;
  int percent;
  bool operator==(const Pause&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pause& p) {
  return os << "{" << p.position << ", " << p.size << ", " << p.percent << "}";
}

// What the single-file digester gives for one file, and its pauses.
struct Single {
  bool ok;
  std::string md5, crc16, crc32;
  std::vector<Pause> pauses;
  std::string failure;  // the failure's text, empty when none
  int error_number = 0;
};

Single DigestAlone(const FileSystem& files, const std::string& path, bool md5, bool crc16,
                   bool crc32) {
  FileDigester dig(files);
  dig.SetUseMd5(md5);
  dig.SetUseCrc16(crc16);
  dig.SetUseCrc32(crc32);
  Single r;
  dig.SetPauseHook([&](std::uint64_t position, std::uint64_t size) {
    r.pauses.push_back({position, size, dig.Progress()});
  });
  const DigestResult digest = dig.HashFile(path);
  r.ok = digest.ok;
  // In the batch's upper case.
  auto upper = [](std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  };
  r.md5 = upper(digest.md5);
  r.crc16 = upper(digest.crc16);
  r.crc32 = upper(digest.crc32);
  if (digest.failure) {
    r.failure = digest.failure->what();
    r.error_number = digest.failure->ErrorNumber();
  }
  return r;
}

struct Batch {
  std::vector<BatchDigest> digests;
  std::vector<std::vector<Pause>> pauses;
  std::vector<int> reports;  // calls of done for each index
};

class BatchTest : public ::testing::TestWithParam<LaneKernel> {
 protected:
  void SetUp() override {
    if (!md5::LaneKernelSupported(GetParam())) {
      GTEST_SKIP() << md5::LaneKernelName(GetParam()) << " is not supported on this CPU";
    }
  }

  Batch Run(BatchDigester& batch, const std::vector<std::string>& paths,
            std::vector<OpenedFile>* opened = nullptr) {
    Batch r;
    r.digests.resize(paths.size());
    r.pauses.resize(paths.size());
    r.reports.resize(paths.size());
    batch.SetProgressHook(
        [&](std::size_t i, std::uint64_t position, std::uint64_t size, int percent) {
          r.pauses[i].push_back({position, size, percent});
        });
    batch.DigestAll(
        paths,
        [&](std::size_t i, BatchDigest d) {
          r.digests[i] = std::move(d);
          ++r.reports[i];
        },
        opened);
    return r;
  }

  // Every file: digested exactly when the single-file digester succeeds, with its texts and its
  // pauses.
  void ExpectAsAlone(const FileSystem& files, const std::vector<std::string>& paths, bool md5,
                     bool crc16, bool crc32, std::vector<OpenedFile>* opened = nullptr) {
    BatchDigester batch(files, GetParam());
    batch.SetUse(md5, crc16, crc32);
    const Batch got = Run(batch, paths, opened);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      SCOPED_TRACE(paths[i]);
      const Single want = DigestAlone(files, paths[i], md5, crc16, crc32);
      EXPECT_EQ(got.reports[i], 1);
      EXPECT_EQ(got.digests[i].outcome, want.ok ? Outcome::kDigested : Outcome::kFailed);
      EXPECT_EQ(got.digests[i].md5, want.md5);
      EXPECT_EQ(got.digests[i].crc16, want.crc16);
      EXPECT_EQ(got.digests[i].crc32, want.crc32);
      EXPECT_EQ(got.pauses[i], want.pauses);
      const auto& failure = got.digests[i].failure;
      EXPECT_EQ(failure ? failure->what() : "", want.failure);
      EXPECT_EQ(failure ? failure->ErrorNumber() : 0, want.error_number);
    }
  }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return dir_.Write(name, std::string(bytes.begin(), bytes.end()));
  }

  test::TempDir dir_;
};

TEST_P(BatchTest, SharedVectorsAndPauseEdgesAsOneBatch) {
  std::vector<std::string> paths;
  for (const testing::HashVector& row : testing::HashVectors()) {
    paths.push_back(Write(row.name, row.Bytes()));
  }
  // 524,288 bytes never pause, 524,289 pause on a 1-byte block, 532,480 at their end; 4,268,033
  // pauses after block 520, the first pause whose next block starts a new read of the batch.
  for (std::size_t size : {524288, 524289, 532480, 2000000, 4268033}) {
    paths.push_back(Write("cycle" + std::to_string(size), testing::CycleBytes(size)));
  }
  ExpectAsAlone(HostFileSystem(), paths, true, true, true);
  ExpectAsAlone(HostFileSystem(), paths, true, false, false);
  ExpectAsAlone(HostFileSystem(), paths, false, true, true);
  // The texts of the rows themselves, not only agreement.
  BatchDigester batch(HostFileSystem(), GetParam());
  batch.SetUse(true, true, true);
  const Batch got = Run(batch, paths);
  for (std::size_t i = 0; i < testing::HashVectors().size(); ++i) {
    const testing::HashVector& row = testing::HashVectors()[i];
    EXPECT_EQ(got.digests[i].md5, row.md5) << row.name;
    EXPECT_EQ(got.digests[i].crc16, row.crc16) << row.name;
    EXPECT_EQ(got.digests[i].crc32, row.crc32) << row.name;
  }
}

// Files handed over open, as the header reader leaves them: read from where they stand after the
// bytes given with them, or from the start when they were opened again with nothing given.
TEST_P(BatchTest, FilesHandedOverOpen) {
  std::vector<std::string> paths;
  for (const testing::HashVector& row : testing::HashVectors()) {
    paths.push_back(Write(row.name, row.Bytes()));
  }
  for (std::size_t size : {1023, 1024, 65535, 65536, 65537, 532480, 2000000}) {
    paths.push_back(Write("cycle" + std::to_string(size), testing::CycleBytes(size)));
  }
  std::vector<OpenedFile> opened(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i % 3 == 2) continue;  // opened by the digester
    opened[i].file = HostFileSystem().Open(paths[i]).Value();
    if (i % 3 == 1) continue;  // at its start
    std::string head(std::min<std::uint64_t>(opened[i].file->Size(), 1024), '\0');
    ASSERT_EQ(test::ErrorTextOf(ReadExact(*opened[i].file, head.data(), head.size())), "");
    opened[i].head = head;
  }
  ExpectAsAlone(HostFileSystem(), paths, true, true, true, &opened);
  for (const OpenedFile& o : opened) EXPECT_EQ(o.file, nullptr) << "not taken";
}

TEST_P(BatchTest, ManyFilesOfRandomSizes) {
  std::mt19937_64 random(7);
  std::vector<std::string> paths;
  for (int i = 0; i < 60; ++i) {
    std::vector<std::uint8_t> bytes(i % 3 == 0 ? random() % 200 : random() % 400000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    paths.push_back(Write("r" + std::to_string(i), bytes));
  }
  ExpectAsAlone(HostFileSystem(), paths, true, true, true);
}

// A file that cannot be examined or opened, is no regular file, fails mid-read or changed its
// length since its open stays with its own result and reason, as alone; the files beside it in
// other lanes are digested as alone.
TEST_P(BatchTest, FailuresStayWithTheirFile) {
  test::FaultyFileSystem files;
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) {
    paths.push_back(Write("f" + std::to_string(i), testing::CycleBytes(100000 + 77777 * i)));
  }
  const test::Fifo fifo(dir_);
  files.fail_open[paths[2]] = EACCES;
  files.fail_read_at[paths[3]] = 0;
  files.fail_read_at[paths[4]] = 1024;      // right after a header
  files.fail_read_at[paths[5]] = 100000;    // inside the first piece
  files.fail_read_at[paths[11]] = 900001;   // after a pause
  files.fail_read_at[paths[12]] = 1033323;  // at the last byte
  files.fail_lookup[paths[13]] = EACCES;    // a folder on the way may not be searched
  files.fail_lookup[paths[14]] = ENAMETOOLONG;
  files.fail_lookup[paths[15]] = EMFILE;
  files.size_at_open[paths[16]] = 100000 + 77777 * 16 + 1;  // cut since the open
  files.size_at_open[paths[17]] = 100000 + 77777 * 17 - 1;  // grown since the open
  paths.insert(paths.begin() + 7, dir_.Path("missing"));
  paths.insert(paths.begin() + 8, dir_.Path(""));
  paths.insert(paths.begin() + 9, fifo.Path());
  paths.insert(paths.begin() + 10, test::kDevicePath);
  ExpectAsAlone(files, paths, true, true, true);
  ExpectAsAlone(files, paths, false, false, true);
  BatchDigester batch(files, GetParam());
  batch.SetUse(true, true, true);
  const Batch got = Run(batch, paths);
  const struct {
    std::size_t index;
    const char* failure;  // null: no reason, the path names no regular file
    int error_number;
  } failed[] = {
      {2, "", EACCES},
      {3, kReadErrorText, test::kInjectedReadError},
      {4, kReadErrorText, test::kInjectedReadError},
      {5, kReadErrorText, test::kInjectedReadError},
      {7, nullptr, 0},
      {8, nullptr, 0},
      {9, nullptr, 0},
      {10, nullptr, 0},
      {15, kReadErrorText, test::kInjectedReadError},
      {16, kReadErrorText, test::kInjectedReadError},
      {17, "", EACCES},
      {18, "", ENAMETOOLONG},
      {19, "", EMFILE},
      {20, kFileChangedText, 0},
      {21, kFileChangedText, 0},
  };
  for (const auto& f : failed) {
    SCOPED_TRACE(f.index);
    const BatchDigest& digest = got.digests[f.index];
    EXPECT_EQ(digest.outcome, Outcome::kFailed);
    ASSERT_EQ(digest.failure.has_value(), f.failure != nullptr);
    if (!digest.failure) continue;
    // An open that failed names the path in its text.
    const std::string want = *f.failure ? f.failure : OpenErrorText(paths[f.index]);
    EXPECT_EQ(digest.failure->what(), want);
    EXPECT_EQ(digest.failure->ErrorNumber(), f.error_number);
  }
  for (std::size_t i : {0, 1, 6, 11, 12, 13, 14, 22, 23, 24, 25, 26, 27}) {
    EXPECT_EQ(got.digests[i].outcome, Outcome::kDigested) << i;
  }
}

TEST_P(BatchTest, HookFailureFailsOnlyItsFile) {
  const std::vector<std::string> paths = {Write("a", testing::CycleBytes(3000017)),
                                          Write("b", testing::CycleBytes(1000000))};
  BatchDigester batch(HostFileSystem(), GetParam());
  batch.SetUse(true, true, true);
  std::vector<BatchDigest> got(2);
  batch.SetProgressHook([](std::size_t i, std::uint64_t, std::uint64_t, int) {
    if (i == 0) throw std::runtime_error("hook");
  });
  batch.DigestAll(paths, [&](std::size_t i, BatchDigest d) { got[i] = std::move(d); });
  EXPECT_EQ(got[0].outcome, Outcome::kFailed);
  EXPECT_EQ(got[0].md5, "");
  EXPECT_EQ(got[1].outcome, Outcome::kDigested);
  EXPECT_EQ(got[1].md5, "5D750C14710D842964256840E7231402");
}

// After the stop request the files being read end cancelled and no other file is opened; every
// file is reported once.
TEST_P(BatchTest, StopRequest) {
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i)
    paths.push_back(Write("s" + std::to_string(i), testing::CycleBytes(2000000)));
  BatchDigester batch(HostFileSystem(), GetParam());
  batch.SetUse(true, true, true);
  bool stop = false;
  batch.SetStopRequest([&] { return stop; });
  batch.SetProgressHook([&](std::size_t, std::uint64_t, std::uint64_t, int) { stop = true; });
  std::vector<int> reports(paths.size());
  std::vector<Outcome> outcomes(paths.size());
  batch.DigestAll(paths, [&](std::size_t i, BatchDigest d) {
    ++reports[i];
    outcomes[i] = d.outcome;
  });
  const std::size_t width = batch.Width();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(reports[i], 1) << i;
    EXPECT_EQ(outcomes[i], i < width ? Outcome::kCancelled : Outcome::kNotStarted) << i;
  }
}

// A stop request that is already there lets the first file begin, as a digest once begun runs
// to its first pause: a file without a pause is digested, one with a pause is cancelled there.
TEST_P(BatchTest, StopBeforeTheStart) {
  const std::vector<std::string> paths = {Write("small", testing::CycleBytes(1000)),
                                          Write("big", testing::CycleBytes(2000000))};
  for (const bool small_first : {true, false}) {
    BatchDigester batch(HostFileSystem(), GetParam());
    batch.SetUse(true, false, false);
    batch.SetStopRequest([] { return true; });
    std::vector<BatchDigest> got(2);
    const std::vector<std::string> order =
        small_first ? paths : std::vector<std::string>{paths[1], paths[0]};
    batch.DigestAll(order, [&](std::size_t i, BatchDigest d) { got[i] = std::move(d); });
    EXPECT_EQ(got[0].outcome, small_first ? Outcome::kDigested : Outcome::kCancelled);
    EXPECT_EQ(got[1].outcome, Outcome::kNotStarted);
    if (small_first) {
      EXPECT_EQ(got[0].md5, DigestAlone(HostFileSystem(), paths[0], true, false, false).md5);
    }
  }
}

TEST_P(BatchTest, NoDigestAskedForFailsEveryFile) {
  BatchDigester batch(HostFileSystem(), GetParam());
  std::vector<Outcome> outcomes;
  batch.DigestAll({Write("a", {1, 2, 3}), dir_.Path("missing")},
                  [&](std::size_t, BatchDigest d) { outcomes.push_back(d.outcome); });
  EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::kFailed, Outcome::kFailed}));
}

// A file that grows while it is read fails as changed, as alone; the file beside it is
// digested.
TEST_P(BatchTest, FileGrowingDuringTheRunFails) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the digest opens its file denying writers, so nothing can append "
                  "to it during the run (windows_test checks that the writer is refused)";
#endif
  const std::vector<std::uint8_t> all = testing::CycleBytes(3000017);
  const std::string path = Write("growing", {all.begin(), all.begin() + 600000});
  BatchDigester batch(HostFileSystem(), GetParam());
  batch.SetUse(true, true, true);
  std::vector<BatchDigest> got(2);
  bool grown = false;
  batch.SetProgressHook([&](std::size_t, std::uint64_t, std::uint64_t, int) {
    if (grown) return;
    grown = true;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(all.data()) + 600000, 3000017 - 600000);
  });
  batch.DigestAll({path, Write("other", testing::CycleBytes(1000))},
                  [&](std::size_t i, BatchDigest d) { got[i] = std::move(d); });
  EXPECT_EQ(got[0].outcome, Outcome::kFailed);
  ASSERT_TRUE(got[0].failure.has_value());
  EXPECT_STREQ(got[0].failure->what(), kFileChangedText);
  EXPECT_EQ(got[0].md5, "");
  EXPECT_EQ(got[1].outcome, Outcome::kDigested);
}

// A file changed in place with its length kept fails as changed in its lane, also when the
// change is found only after its last read; the file beside it is digested.
TEST_P(BatchTest, FileChangedInPlaceFailsInItsLane) {
  const std::string changed = Write("changed", testing::CycleBytes(600000));
  const std::string other = Write("other", testing::CycleBytes(1000));
  for (const std::uint64_t changed_at : {std::uint64_t{65536}, std::uint64_t{600000}}) {
    SCOPED_TRACE(changed_at);
    test::FaultyFileSystem files;
    files.changed_in_place[changed] = changed_at;
    BatchDigester batch(files, GetParam());
    batch.SetUse(true, true, true);
    std::vector<BatchDigest> got(2);
    batch.DigestAll({changed, other}, [&](std::size_t i, BatchDigest d) { got[i] = std::move(d); });
    EXPECT_EQ(got[0].outcome, Outcome::kFailed);
    ASSERT_TRUE(got[0].failure.has_value());
    EXPECT_STREQ(got[0].failure->what(), kFileChangedText);
    EXPECT_EQ(got[0].md5, "");
    EXPECT_EQ(got[1].outcome, Outcome::kDigested);
  }
}

INSTANTIATE_TEST_SUITE_P(AllLaneKernels, BatchTest, ::testing::ValuesIn(md5::kAllLaneKernels),
                         [](const ::testing::TestParamInfo<LaneKernel>& info) {
                           return std::string(md5::LaneKernelName(info.param));
                         });

}  // namespace
}  // namespace peruton
