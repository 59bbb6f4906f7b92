// FileDigester: results, pauses and progress, cancel, switches, failures and nested runs, on
// files built in a temporary directory; read failures through the tests' faulty file system.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hash/file_digester.h"
#include "hash/running_digests.h"
#include "tests/hash/hash_vectors.h"
#include "tests/testutil.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace peruton {
namespace {

namespace fs = std::filesystem;

struct Pause {
  std::uint64_t position;
  std::uint64_t size;
  int progress;  // Progress() read inside the hook
  bool operator==(const Pause&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pause& p) {
  return os << "{position " << p.position << ", size " << p.size << ", progress " << p.progress
            << "}";
}

class DigesterTest : public ::testing::Test {
 protected:
  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return dir_.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  std::string CycleFile(std::size_t n) {
    return WriteFile("cycle" + std::to_string(n), testing::CycleBytes(n));
  }

  void AllOn() {
    dig_.SetUseMd5(true);
    dig_.SetUseCrc16(true);
    dig_.SetUseCrc32(true);
  }
  // Records every pause with the progress read inside the hook; `also` runs after recording.
  void RecordPauses(std::function<void(int index)> also = nullptr) {
    dig_.SetPauseHook([this, also](std::uint64_t position, std::uint64_t size) {
      pauses_.push_back({position, size, dig_.Progress()});
      if (also) also(static_cast<int>(pauses_.size()) - 1);
    });
  }
  // A completed run with these digests (upper-case, as the shared vectors hold them).
  static void ExpectDigests(const DigestResult& r, const char* md5, const char* crc16,
                            const char* crc32) {
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.md5, Lower(md5));
    EXPECT_EQ(r.crc16, Lower(crc16));
    EXPECT_EQ(r.crc32, Lower(crc32));
  }
  // A run that gave no digest: the cancel text, no value, and `failure` when there is one.
  static void ExpectNoDigest(const DigestResult& r, const FileError* failure = nullptr) {
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, kCancelledText);
    EXPECT_EQ(r.md5 + r.crc16 + r.crc32 + r.sha1 + r.sha256 + r.sha512, "");
    ASSERT_EQ(r.failure.has_value(), failure != nullptr);
    if (!failure) return;
    EXPECT_STREQ(r.failure->what(), failure->what());
    EXPECT_EQ(r.failure->ErrorNumber(), failure->ErrorNumber());
  }

  test::TempDir dir_;
  FileDigester dig_;
  std::vector<Pause> pauses_;
};

TEST_F(DigesterTest, NewDigesterHasEverythingOff) {
  EXPECT_FALSE(dig_.UseMd5());
  EXPECT_FALSE(dig_.UseCrc16());
  EXPECT_FALSE(dig_.UseCrc32());
  EXPECT_EQ(dig_.Progress(), 0);
  ExpectNoDigest(dig_.HashFile(CycleFile(10)));
}

TEST_F(DigesterTest, EmptyFile) {
  AllOn();
  RecordPauses();
  ExpectDigests(dig_.HashFile(WriteFile("empty", {})), "D41D8CD98F00B204E9800998ECF8427E", "FFFF",
                "00000000");
  EXPECT_EQ(dig_.Progress(), 100);
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(DigesterTest, SharedVectorsAsFiles) {
  AllOn();
  for (const testing::HashVector& row : testing::HashVectors()) {
    SCOPED_TRACE(row.name);
    ExpectDigests(dig_.HashFile(WriteFile(row.name, row.Bytes())), row.md5, row.crc16, row.crc32);
    EXPECT_EQ(dig_.Progress(), 100) << row.name;
  }
}

struct PauseCase {
  const char* name;
  std::size_t size;
  std::vector<Pause> pauses;
};

// Pauses come after blocks 65, 130, 195...; the position is one block ahead of the bytes
// digested (the block read just before the pause), capped by the end of the file.
TEST_F(DigesterTest, PausesAndProgress) {
  const PauseCase cases[] = {
      {"AtMost64Blocks", 524288, {}},
      {"SixtyFifthBlockOfOneByte", 524289, {{524289, 524289, 100}}},
      {"Exactly65Blocks", 532480, {{532480, 532480, 100}}},
      {"OneMillion", 1000000, {{540672, 1000000, 54}}},
      {"TwoMillion",
       2000000,
       {{540672, 2000000, 27}, {1073152, 2000000, 54}, {1605632, 2000000, 80}}},
  };
  AllOn();
  RecordPauses();
  for (const PauseCase& c : cases) {
    pauses_.clear();
    EXPECT_TRUE(dig_.HashFile(CycleFile(c.size)).ok) << c.name;
    EXPECT_EQ(pauses_, c.pauses) << c.name;
    EXPECT_EQ(dig_.Progress(), 100) << c.name;
  }
}

TEST_F(DigesterTest, CancelDuringTheFirstPause) {
  AllOn();
  RecordPauses([this](int) { dig_.Cancel(); });
  ExpectNoDigest(dig_.HashFile(CycleFile(2000000)));
  // One pause, after 532,480 bytes were digested and the next block was read; then nothing.
  ASSERT_EQ(pauses_.size(), 1u);
  EXPECT_EQ(pauses_[0], (Pause{540672, 2000000, 27}));
  EXPECT_EQ(dig_.Progress(), 100);
}

TEST_F(DigesterTest, CancelBetweenRunsDoesNotStopTheNextRun) {
  AllOn();
  dig_.Cancel();
  EXPECT_EQ(dig_.HashFile(CycleFile(1000000)).md5, "5d750c14710d842964256840e7231402");
}

TEST_F(DigesterTest, OnlyCrc32GivesCrc32Alone) {
  dig_.SetUseCrc32(true);
  const DigestResult r = dig_.HashFile(WriteFile("a", {'a'}));
  ExpectDigests(r, "", "", "E8B7BE43");
  EXPECT_EQ(r.line, "  CRC32 = e8b7be43");
}

TEST_F(DigesterTest, PathsThatAreNotReadableRegularFiles) {
  const test::Fifo fifo(dir_);
  const std::pair<const char*, std::string> cases[] = {
      {"missing", dir_.Path("missing")},
      {"directory", dir_.Path("")},
      {"fifo", fifo.Path()},  // must not hang waiting for a writer
      {"device", test::kDevicePath},
  };
  AllOn();
  for (const auto& [name, path] : cases) {
    ASSERT_TRUE(dig_.HashFile(WriteFile("digits", {'1', '2', '3'})).ok);
    SCOPED_TRACE(name);
    ExpectNoDigest(dig_.HashFile(path));
    EXPECT_EQ(dig_.Progress(), 0) << name;
  }
}

TEST_F(DigesterTest, AllSwitchesOffOpensNothingAndKeepsProgress) {
  AllOn();
  ASSERT_TRUE(dig_.HashFile(CycleFile(1000)).ok);
  dig_.SetUseMd5(false);
  dig_.SetUseCrc16(false);
  dig_.SetUseCrc32(false);
  // A missing path would set the progress to 0 if the run had tried to open it.
  ExpectNoDigest(dig_.HashFile(dir_.Path("missing")));
  EXPECT_EQ(dig_.Progress(), 100);
  ExpectNoDigest(dig_.HashFile(CycleFile(1000)));
  EXPECT_EQ(dig_.Progress(), 100);
}

TEST_F(DigesterTest, HookFailureIsTheRunsFailure) {
  AllOn();
  dig_.SetPauseHook([](std::uint64_t, std::uint64_t) { throw std::runtime_error("hook"); });
  const FileError hook("hook", 0);
  ExpectNoDigest(dig_.HashFile(CycleFile(1000000)), &hook);
}

// A run started inside a pause finishes first; the outer run then goes on with its own state.
TEST_F(DigesterTest, NestedRunInsideAPause) {
  AllOn();
  const std::string inner = CycleFile(1000000);
  const std::string outer = CycleFile(3000017);
  int depth = 0;
  std::vector<DigestResult> inner_results;
  dig_.SetPauseHook([&](std::uint64_t, std::uint64_t) {
    if (depth > 0) return;
    ++depth;
    inner_results.push_back(dig_.HashFile(inner));
    --depth;
  });
  const DigestResult r = dig_.HashFile(outer);
  ASSERT_EQ(inner_results.size(), 5u);  // 3,000,017 bytes pause 5 times
  for (const DigestResult& inner_result : inner_results) {
    EXPECT_TRUE(inner_result.ok);
    EXPECT_EQ(inner_result.md5, "5d750c14710d842964256840e7231402");
  }
  ExpectDigests(r, "CF2C05DD3FF779C9B2E078F7394B85E4", "6EB0", "11D3D739");
  EXPECT_EQ(dig_.Progress(), 100);
}

TEST_F(DigesterTest, NestedRunCancelledStopsTheOuterRunToo) {
  AllOn();
  const std::string inner = CycleFile(1000000);
  bool nested = false;
  dig_.SetPauseHook([&](std::uint64_t, std::uint64_t) {
    if (nested) {
      dig_.Cancel();  // the cancel request is shared by both runs
      return;
    }
    nested = true;
    ExpectNoDigest(dig_.HashFile(inner));
  });
  ExpectNoDigest(dig_.HashFile(CycleFile(2000000)));
}

struct LateSwitchCase {
  const char* name;
  std::size_t size;
  // What the hook does at pause i (from 0): flips of MD5, CRC-16, CRC-32.
  std::vector<std::vector<int>> flips_at_pause;  // each entry: indexes of switches to flip
  bool crc16_at_start = false;                   // CRC-32 starts on
  bool md5_at_start = false;
};

// A switch turned on during a pause (or off and on again) still gives the digest of the whole
// file: its engine catches up on the bytes it missed.
TEST_F(DigesterTest, SwitchesChangedDuringPausesGiveWholeFileDigests) {
  const LateSwitchCase cases[] = {
      {"OnAtFirstPause", 3000017, {{0, 1}}},
      {"OnAtLastPause", 3000017, {{}, {}, {}, {}, {0, 1}}},
      {"OffThenOnAgain", 3000017, {{1}, {}, {1}}, true},
      {"OnAtThePauseAfterTheLastBlock", 532480, {{0, 1}}},
      {"OnAtThePauseOfTheLastOneByteBlock", 524289, {{0, 1}}},
      // CRCs on from the start of a file of 1 MiB or more run on the reading thread; switched
      // off and on again there, beside MD5, they still cover the whole file.
      {"BesideMd5OffThenOnAgain", 3000017, {{1}, {2}, {1}, {2}}, true, true},
      {"BesideMd5OffAndOnAtOnePause", 3000017, {{}, {1, 2}, {1, 2}}, true, true},
  };
  for (const LateSwitchCase& c : cases) {
    FileDigester dig;
    dig.SetUseMd5(c.md5_at_start);
    dig.SetUseCrc16(c.crc16_at_start);
    dig.SetUseCrc32(true);
    int pause = 0;
    dig.SetPauseHook([&](std::uint64_t, std::uint64_t) {
      if (pause < static_cast<int>(c.flips_at_pause.size())) {
        for (int s : c.flips_at_pause[static_cast<std::size_t>(pause)]) {
          if (s == 0) dig.SetUseMd5(!dig.UseMd5());
          if (s == 1) dig.SetUseCrc16(!dig.UseCrc16());
          if (s == 2) dig.SetUseCrc32(!dig.UseCrc32());
        }
      }
      ++pause;
    });
    const std::vector<std::uint8_t> bytes = testing::CycleBytes(c.size);
    const DigestResult r = dig.HashFile(WriteFile(c.name, bytes));
    ASSERT_TRUE(r.ok) << c.name;
    // The expected digests come from a plain all-on run over the same file.
    FileDigester plain;
    plain.SetUseMd5(true);
    plain.SetUseCrc16(true);
    plain.SetUseCrc32(true);
    const DigestResult whole = plain.HashFile(dir_.Path(c.name));
    ASSERT_TRUE(whole.ok);
    // The result holds the switches on at the end; one still off then has no digest.
    EXPECT_EQ(r.asked.md5, dig.UseMd5()) << c.name;
    EXPECT_EQ(r.asked.crc16, dig.UseCrc16()) << c.name;
    EXPECT_EQ(r.md5, dig.UseMd5() ? whole.md5 : "") << c.name;
    EXPECT_TRUE(dig.UseCrc16()) << c.name;
    EXPECT_EQ(r.crc16, whole.crc16) << c.name;
    EXPECT_EQ(r.crc32, whole.crc32) << c.name;
  }
}

TEST_F(DigesterTest, SwitchTurnedOffDuringAPauseLeavesItsDigestOut) {
  AllOn();
  RecordPauses([this](int) { dig_.SetUseMd5(false); });
  const DigestResult r = dig_.HashFile(CycleFile(1000000));
  ExpectDigests(r, "", "850D", "FA5CCAF7");
  EXPECT_EQ(r.line, "  CRC16 = 850d  CRC32 = fa5ccaf7");
}

// A file that grows while it is read has been digested as neither its old nor its new self:
// the run fails with the changed-file text, and progress never passes 100. Files of 1 MiB and
// more are read ahead on a thread of their own; they see the growth alike, also one whose first
// length ends exactly at a read of 32 blocks.
TEST_F(DigesterTest, FileGrowingDuringTheRunFails) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the digest opens its file denying writers, so nothing can append "
                  "to it during the run (windows_test checks that the writer is refused)";
#endif
  const std::vector<std::uint8_t> all = testing::CycleBytes(3000017);
  const struct {
    std::size_t start;
    int first_progress;
  } cases[] = {{600000, 90}, {1048576, 52}, {1100000, 49}};
  AllOn();
  const FileError changed(kFileChangedText, 0);
  for (const auto& c : cases) {
    const std::string path =
        WriteFile("growing" + std::to_string(c.start), {all.begin(), all.begin() + c.start});
    pauses_.clear();
    RecordPauses([&](int index) {
      if (index != 0) return;
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out.write(reinterpret_cast<const char*>(all.data()) + c.start,
                static_cast<std::streamsize>(3000017 - c.start));
    });
    SCOPED_TRACE(c.start);
    ExpectNoDigest(dig_.HashFile(path), &changed);
    ASSERT_FALSE(pauses_.empty()) << c.start;
    EXPECT_EQ(pauses_[0], (Pause{540672, c.start, c.first_progress}));
    for (const Pause& p : pauses_) EXPECT_LE(p.progress, 100);
  }
}

// A file rewritten in place during its digest, its length kept, was digested as neither its old
// nor its new self: the run fails with the changed-file text, whether only its bytes, only its
// modification time or only its change time moved, read directly or ahead. The file left alone
// is digested.
TEST_F(DigesterTest, FileChangedInPlaceDuringTheRunFails) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the digest opens its file denying writers, so nothing can rewrite "
                  "it during the run (windows_test checks that the writer is refused)";
#else
  const struct {
    const char* name;
    void (*change)(const std::string& path);
  } changes[] = {
      {"BytesRewritten",
       [](const std::string& path) {
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(::pwrite(fd, "new bytes", 9, 100), 9);
         ::close(fd);
       }},
      {"ModificationTimeSetBack",
       [](const std::string& path) {
         const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       }},
      {"ModeChanged",  // the change time alone moves
       [](const std::string& path) { EXPECT_EQ(::chmod(path.c_str(), 0600), 0); }},
      {"LeftAlone", nullptr},
  };
  AllOn();
  for (const std::size_t size : {600000, 2000000}) {  // read directly, read ahead
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
      const std::vector<std::uint8_t> bytes = testing::CycleBytes(size);
      const std::string path = WriteFile(c.name + std::to_string(size), bytes);
      ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
      pauses_.clear();
      RecordPauses([&](int index) {
        if (index == 0 && c.change) c.change(path);
      });
      const DigestResult r = dig_.HashFile(path);
      if (c.change) {
        const FileError changed(kFileChangedText, 0);
        ExpectNoDigest(r, &changed);
      } else {
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.failure);
      }
    }
  }
#endif
}

// A file whose reads end before the length it had at its open, or run past it, fails with the
// changed-file text, whether it is read directly or ahead, with or without MD5; the file that
// keeps its length is digested.
TEST_F(DigesterTest, LengthMovedSinceTheOpenFails) {
  const struct {
    const char* name;
    std::size_t real;
    std::uint64_t at_open;
  } cases[] = {
      {"ShorterSmall", 1000, 1001},      {"LongerSmall", 1000, 999},
      {"EmptyAtOpen", 1000, 0},          {"ShorterLarge", 2000000, 2000001},
      {"LongerLarge", 2000000, 1999999}, {"LongerByAPiece", 2000000, 2000000 - 262144},
      {"Unchanged", 2000000, 2000000},
  };
  const std::vector<std::pair<const char*, DigestSwitches>> switch_sets = {
      {"all", {true, true, true}}, {"crc32", {false, false, true}}, {"md5", {true, false, false}}};
  test::FaultyFileSystem files;
  FileDigester dig(files);
  for (const auto& c : cases) {
    const std::string path = CycleFile(c.real);
    files.size_at_open[path] = c.at_open;
    for (const auto& [set_name, on] : switch_sets) {
      dig.SetUseMd5(on.md5);
      dig.SetUseCrc16(on.crc16);
      dig.SetUseCrc32(on.crc32);
      const bool unchanged = c.real == c.at_open;
      SCOPED_TRACE(std::string(c.name) + " " + set_name);
      const DigestResult r = dig.HashFile(path);
      if (unchanged) {
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.failure);
      } else {
        const FileError changed(kFileChangedText, 0);
        ExpectNoDigest(r, &changed);
      }
    }
  }
}

struct ReadFailureCase {
  const char* name;
  std::uint64_t fail_at;
  std::vector<Pause> pauses;
  int progress;  // Progress() after the failed run: the last pause's, or 0
};

// A read that fails fails the run with the read-error text and the system's error number, for
// a file read directly and one read ahead, with or without MD5: no digest is given, and
// progress keeps the value of the last pause.
TEST_F(DigesterTest, ReadFailingAtByteNFailsTheRun) {
  const ReadFailureCase cases[] = {
      {"AtOnce", 0, {}, 0},
      {"AfterTheHeader", 1024, {}, 0},
      {"AtABlockEdge", 8192, {}, 0},
      {"InsideARead", 100000, {}, 0},
      {"AtTheFirstPause", 532480, {{532480, 2000000, 27}}, 27},
      {"AfterTheFirstPause", 1000000, {{540672, 2000000, 27}}, 27},
      {"AtTheLastByte",
       1999999,
       {{540672, 2000000, 27}, {1073152, 2000000, 54}, {1605632, 2000000, 80}},
       80},
  };
  const std::vector<std::uint8_t> bytes = testing::CycleBytes(2000000);
  const std::string path = WriteFile("whole", bytes);
  test::FaultyFileSystem files;
  for (const bool md5 : {true, false}) {
    FileDigester dig(files);
    dig.SetUseMd5(md5);
    dig.SetUseCrc16(true);
    dig.SetUseCrc32(true);
    const FileError read_error(kReadErrorText, test::kInjectedReadError);
    for (const ReadFailureCase& c : cases) {
      files.fail_read_at[path] = c.fail_at;
      std::vector<Pause> pauses;
      dig.SetPauseHook([&](std::uint64_t position, std::uint64_t size) {
        pauses.push_back({position, size, dig.Progress()});
      });
      SCOPED_TRACE(std::string(c.name) + " md5 " + std::to_string(md5));
      ExpectNoDigest(dig.HashFile(path), &read_error);
      EXPECT_EQ(pauses, c.pauses);
      EXPECT_EQ(dig.Progress(), c.progress);
    }
  }
}

// A file opened before, with its first bytes already read from it, is digested whole from that
// open: the path is not opened again, so a file put in its place since does not count.
TEST_F(DigesterTest, OpenedFileIsDigestedFromItsOpen) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows a file open for reading cannot be replaced by a rename";
#endif
  const std::vector<std::uint8_t> bytes = testing::CycleBytes(3000017);
  AllOn();
  for (const std::size_t head : {std::size_t{0}, std::size_t{1024}, std::size_t{9}}) {
    const std::string path = WriteFile("opened", bytes);
    OpenedFile opened;
    opened.file = HostFileSystem().Open(path).Value();
    opened.head.resize(head);
    ASSERT_EQ(opened.file->Read(opened.head.data(), head), head);
    // Another file moved over the path.
    fs::rename(test::FsPath(WriteFile("other", {'x'})), test::FsPath(path));
    SCOPED_TRACE(head);
    ExpectDigests(dig_.HashOpenedFile(std::move(opened)), "CF2C05DD3FF779C9B2E078F7394B85E4",
                  "6EB0", "11D3D739");
  }
}

struct CatchUpFailureCase {
  const char* name;
  std::uint64_t fail_at;  // offset where positioned reads fail
  bool result;
};

// MD5 turned on at the first pause catches up by reading the 532,480 bytes digested so far at
// their offsets. When that read fails the run fails: no digest, progress left at the pause's
// value. A failure past the bytes it needs goes unnoticed.
TEST_F(DigesterTest, CatchUpReadFailing) {
  const CatchUpFailureCase cases[] = {
      {"AtOnce", 0, false},
      {"InsideTheFirstRead", 100000, false},
      {"AtTheLastByteNeeded", 532479, false},
      {"PastTheBytesNeeded", 532480, true},
  };
  const std::string path = CycleFile(2000000);
  AllOn();
  const DigestResult whole = dig_.HashFile(path);
  ASSERT_TRUE(whole.ok);
  test::FaultyFileSystem files;
  for (const CatchUpFailureCase& c : cases) {
    files.fail_read_at_offset[path] = c.fail_at;
    FileDigester dig(files);
    dig.SetUseMd5(true);
    dig.SetUseCrc32(true);
    dig.SetUseMd5(false);
    dig.SetPauseHook([&](std::uint64_t, std::uint64_t) { dig.SetUseMd5(true); });
    SCOPED_TRACE(c.name);
    const DigestResult r = dig.HashFile(path);
    EXPECT_EQ(r.ok, c.result);
    if (c.result) {
      EXPECT_EQ(dig.Progress(), 100);
      EXPECT_EQ(r.md5, whole.md5);
      EXPECT_EQ(r.crc32, whole.crc32);
    } else {
      EXPECT_EQ(dig.Progress(), 27);
      EXPECT_EQ(r.line, kCancelledText);
      EXPECT_EQ(r.md5 + r.crc32, "");
      ASSERT_TRUE(r.failure);
      EXPECT_STREQ(r.failure->what(), kReadErrorText);
    }
  }
}

}  // namespace
}  // namespace peruton
