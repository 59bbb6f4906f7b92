// PieceReader: the same blocks and pieces whether it reads directly or ahead, the CRCs of the
// reading thread, reads made again, and how the reads ended, through the faulty file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "hash/piece_reader.h"
#include "hash/running_digests.h"
#include "tests/hash/hash_vectors.h"
#include "tests/testutil.h"

namespace peruton {
namespace {

constexpr std::size_t kBlock = PieceReader::kBlockSize;

// What a reader handed out: the lengths in order, all the bytes, and its state at the end.
struct Handed {
  std::vector<std::size_t> lengths;
  std::vector<std::uint8_t> bytes;
  std::uint64_t position = 0;
  CrcValues crcs;  // the last CRCs it gave after a piece
  std::string failure;
  int error_number = 0;
};

Handed ReadAll(InputFile& file, std::size_t piece_size, bool ahead, bool whole_pieces,
               std::optional<std::uint64_t> size_at_open) {
  std::optional<PieceReader> reader;
  if (ahead) {
    reader.emplace(file, piece_size, DigestSwitches{false, true, true});
  } else {
    reader.emplace(file, piece_size);
  }
  Handed r;
  for (;;) {
    std::size_t n = 0;
    const std::uint8_t* p = whole_pieces ? reader->NextPiece(n) : reader->NextBlock(n);
    if (const CrcValues crcs = reader->TakeFinishedCrcs(); crcs.crc16 || crcs.crc32) r.crcs = crcs;
    if (n == 0) break;
    r.lengths.push_back(n);
    r.bytes.insert(r.bytes.end(), p, p + n);
  }
  r.position = reader->Position();
  if (const auto failure = reader->EndFailure(size_at_open)) {
    r.failure = failure->what();
    r.error_number = failure->ErrorNumber();
  }
  return r;
}

// The lengths that reads of `step` bytes would give for `size` bytes: full ones, then the rest.
std::vector<std::size_t> Steps(std::size_t size, std::size_t step) {
  std::vector<std::size_t> lengths(size / step, step);
  if (size % step != 0) lengths.push_back(size % step);
  return lengths;
}

// Read directly or ahead, in blocks or whole pieces, a file gives its bytes in the lengths that
// plain reads of a block or of a piece would give; read ahead, the CRCs after its last piece are
// those of the whole file.
TEST(PieceReader, SameBlocksAndPiecesDirectAndAhead) {
  test::TempDir dir;
  const std::size_t sizes[] = {0, 1, 8191, 8192, 8193, 65536, 262145, 2000000};
  const std::size_t piece_sizes[] = {kBlock, 8 * kBlock, 32 * kBlock};
  for (const std::size_t size : sizes) {
    const std::vector<std::uint8_t> bytes = testing::CycleBytes(size);
    const std::string path = dir.Write("f" + std::to_string(size), {bytes.begin(), bytes.end()});
    RunningDigests whole(DigestSwitches{false, true, true});
    whole.Update(bytes.data(), bytes.size());
    for (const std::size_t piece_size : piece_sizes) {
      for (const bool ahead : {false, true}) {
        for (const bool pieces : {false, true}) {
          SCOPED_TRACE(std::to_string(size) + " bytes, pieces of " + std::to_string(piece_size) +
                       (ahead ? ", ahead" : ", direct") + (pieces ? ", whole pieces" : ""));
          const auto file = HostFileSystem().Open(path).Value();
          const Handed got = ReadAll(*file, piece_size, ahead, pieces, size);
          EXPECT_EQ(got.lengths, Steps(size, pieces ? piece_size : kBlock));
          EXPECT_TRUE(got.bytes == bytes);
          EXPECT_EQ(got.position, size);
          EXPECT_EQ(got.failure, "");
          EXPECT_EQ(got.crcs.crc16, ahead && size > 0);
          EXPECT_EQ(got.crcs.crc32, ahead && size > 0);
          if (ahead && size > 0) {
            EXPECT_EQ(got.crcs.crc16_value, whole.Crcs().crc16_value);
            EXPECT_EQ(got.crcs.crc32_value, whole.Crcs().crc32_value);
          }
        }
      }
    }
  }
}

// A read failing at byte N ends the pieces after the bytes before it and is the end's failure,
// with the system's error number; reads that end before or past the length at the open, or a
// file changed in place since the open with its length kept, mean the file changed. Alike for
// direct reads and reads ahead.
TEST(PieceReader, HowTheReadsEnded) {
  constexpr std::size_t kSize = 2000000;
  const struct {
    const char* name;
    std::optional<std::uint64_t> fail_at;
    std::uint64_t size_at_open;
    const char* failure;
    int error_number;
    std::optional<std::uint64_t> changed_at = std::nullopt;
  } cases[] = {
      {"Whole", std::nullopt, kSize, "", 0},
      {"FailsAtOnce", 0, kSize, kReadErrorText, test::kInjectedReadError},
      {"FailsAfterTheHeader", 1024, kSize, kReadErrorText, test::kInjectedReadError},
      {"FailsMidFile", 1000000, kSize, kReadErrorText, test::kInjectedReadError},
      {"FailsAtTheLastByte", kSize - 1, kSize, kReadErrorText, test::kInjectedReadError},
      {"ShorterThanAtOpen", std::nullopt, kSize + 1, kFileChangedText, 0},
      {"LongerThanAtOpen", std::nullopt, kSize - 1, kFileChangedText, 0},
      {"ChangedInPlaceMidFile", std::nullopt, kSize, kFileChangedText, 0, 1000000},
      {"ChangedInPlaceAtTheEnd", std::nullopt, kSize, kFileChangedText, 0, kSize},
      {"ReadFailureOutranksAChange", 1000000, kSize, kReadErrorText, test::kInjectedReadError, 0},
  };
  test::TempDir dir;
  const std::vector<std::uint8_t> bytes = testing::CycleBytes(kSize);
  const std::string path = dir.Write("f", {bytes.begin(), bytes.end()});
  for (const auto& c : cases) {
    test::FaultyFileSystem files;
    if (c.fail_at) files.fail_read_at[path] = *c.fail_at;
    files.size_at_open[path] = c.size_at_open;
    if (c.changed_at) files.changed_in_place[path] = *c.changed_at;
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ahead ? " ahead" : " direct"));
      const auto file = files.Open(path).Value();
      const Handed got = ReadAll(*file, 32 * kBlock, ahead, false, c.size_at_open);
      EXPECT_EQ(got.failure, c.failure);
      EXPECT_EQ(got.error_number, c.error_number);
      EXPECT_EQ(got.position, c.fail_at.value_or(kSize));
      EXPECT_TRUE(std::equal(got.bytes.begin(), got.bytes.end(), bytes.begin()));
    }
  }
}

// Bytes read again at their offsets while a thread reads ahead are the file's; a positioned
// read that no longer delivers them gives the read error.
TEST(PieceReader, ReadAgain) {
  test::TempDir dir;
  const std::vector<std::uint8_t> bytes = testing::CycleBytes(3000017);
  const std::string path = dir.Write("f", {bytes.begin(), bytes.end()});
  test::FaultyFileSystem files;
  files.fail_read_at_offset[path] = 2000000;
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "ahead" : "direct");
    const auto file = files.Open(path).Value();
    std::optional<PieceReader> reader;
    if (ahead) {
      reader.emplace(*file, 32 * kBlock, DigestSwitches{});
    } else {
      reader.emplace(*file, 32 * kBlock);
    }
    std::size_t n = 0;
    for (int i = 0; i < 100; ++i) reader->NextBlock(n);
    std::vector<std::uint8_t> again(700000);
    EXPECT_FALSE(reader->ReadAgain(1300000, again.data(), again.size()));
    EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin() + 1300000));
    const std::optional<FileError> failure = reader->ReadAgain(1300001, again.data(), again.size());
    ASSERT_TRUE(failure);
    EXPECT_STREQ(failure->what(), kReadErrorText);
    EXPECT_EQ(failure->ErrorNumber(), test::kInjectedReadError);
    // The blocks go on where they stood.
    const std::uint8_t* block = reader->NextBlock(n);
    ASSERT_EQ(n, kBlock);
    EXPECT_TRUE(std::equal(block, block + n, bytes.begin() + 100 * kBlock));
  }
}

}  // namespace
}  // namespace peruton
