// The header reader: sizes, short files, read errors and the AVI hand-off.
#include <gtest/gtest.h>

#include "inspect/header.h"
#include "testutil.h"

namespace peruton {
namespace {

// Files written to a temporary directory are read by a HeaderInspector, and the fields of the
// HeaderRead it returns are checked. The inspector works over an AviInspector that is given no
// drivers. Where a failure is wanted, both get the same FaultyFileSystem, which is told beforehand
// which path fails and how. Results fall into three kinds: recognised, read but not recognised,
// and failed. The last test also keeps the file open and reads on from it.
TEST(ReadHeader, ReadsAtMostOneKilobyteAndReportsTheWholeSize) {
  test::TempDir dir;
  std::string bytes = "PK";
  bytes.resize(5000, 'z');
  std::string path = dir.Write("a.zip", bytes);
  AviInspector riff(test::kNoDrivers);
  HeaderInspector inspector(riff);
  const HeaderRead o = inspector.ReadHeader(path);
  ASSERT_TRUE(o.recognised);
  EXPECT_FALSE(o.error);
  EXPECT_TRUE(o.exists);
  EXPECT_EQ(o.size, 5000);
  // The dump covers 1024 of the 5000 bytes, 16 for each 69 characters; the other 3976 show up only
  // in the size.
  EXPECT_EQ(o.dump.size(), 64u * 69u);
  EXPECT_EQ(o.type_code, "ZIP");
  EXPECT_EQ(o.description, "ZIP書庫ファイル");
}

TEST(ReadHeader, UnrecognisedFileStillHandsOutDumpAndSize) {
  test::TempDir dir;
  AviInspector riff(test::kNoDrivers);
  HeaderInspector inspector(riff);
  struct Case {
    const char* name;
    std::string bytes;
    // Two hex digits and a space for each byte, the last one included; a short file's dump is not
    // filled up to a full row.
    std::string dump;
  } cases[] = {
      {"empty", "", ""},
      {"one byte 4D", "M", "4D "},
      {"text", "hello", "68 65 6C 6C 6F "},
  };
  for (const Case& c : cases) {
    // One inspector and one file name serve all the cases, so anything left over from the case
    // before would show in the next.
    const HeaderRead o = inspector.ReadHeader(dir.Write("f", c.bytes));
    EXPECT_FALSE(o.recognised) << c.name;
    EXPECT_FALSE(o.error) << c.name;
    EXPECT_TRUE(o.exists) << c.name;
    EXPECT_EQ(o.dump, c.dump) << c.name;
    EXPECT_EQ(o.size, static_cast<std::int64_t>(c.bytes.size())) << c.name;
    EXPECT_EQ(o.type_code, "") << c.name;
    EXPECT_EQ(o.description, "") << c.name;
  }
}

TEST(ReadHeader, FailureTable) {
  test::TempDir dir;
  std::string zip = dir.Write("a.zip", "PK" + std::string(3000, '\0'));
  std::string locked = dir.Write("locked.zip", "PK");
  std::string missing = dir.Path("missing.zip");
  test::FaultyFileSystem fs;
  fs.fail_open[locked] = 0;  // no error number
  // Byte 100 lies within the first kilobyte, so the header itself cannot be read in full.
  fs.fail_read_at[zip] = 100;
  AviInspector riff(test::kNoDrivers, fs);
  HeaderInspector inspector(riff, fs);

  struct Case {
    const char* name;
    std::string path;
    bool exists;
    const char* error;  // nullptr: no error
    std::int64_t size;
  } cases[] = {
      {"missing path", missing, false, nullptr, 0},
      {"directory", dir.Path(""), false, nullptr, 0},
      {"open fails", locked, true, nullptr, 0},
      {"read falls short", zip, true, "ｽﾄﾘｰﾑからの読み込みｴﾗｰ", 3002},
  };
  // The message holds a path known only at run time, so it is filled in after the table. The index
  // 2 must follow the "open fails" row if rows move, and the string must outlive the loop, which
  // reads it through the pointer.
  std::string open_error = "ﾌｧｲﾙ " + locked + " は開けません";
  cases[2].error = open_error.c_str();

  for (const Case& c : cases) {
    const HeaderRead o = inspector.ReadHeader(c.path);
    EXPECT_FALSE(o.recognised) << c.name;
    EXPECT_EQ(o.exists, c.exists) << c.name;
    // Both sides turn a missing error into "(none)", so no string is built from nullptr and a
    // missing error differs from an empty message.
    EXPECT_EQ(o.error ? o.error->what() : std::string("(none)"), c.error ? c.error : "(none)")
        << c.name;
    EXPECT_EQ(o.size, c.size) << c.name;
    EXPECT_EQ(o.dump, "") << c.name;
    EXPECT_EQ(o.type_code, "") << c.name;
    EXPECT_EQ(o.description, "") << c.name;
  }
}

}  // namespace
}  // namespace peruton

namespace peruton {
namespace {

TEST(ReadHeader, WithoutADumpEverythingElseStaysTheSame) {
  test::TempDir dir;
  std::string path = dir.Write("a.zip", "PK" + std::string(3000, 'z'));
  AviInspector riff(test::kNoDrivers);
  HeaderInspector inspector(riff);
  inspector.SetBuildDump(false);
  const HeaderRead o = inspector.ReadHeader(path);
  ASSERT_TRUE(o.recognised);
  // The type is still found with the dump switched off, so recognition does not rest on the dump
  // text.
  EXPECT_EQ(o.dump, "");
  EXPECT_EQ(o.type_code, "ZIP");
  EXPECT_EQ(o.size, 3002);
}

// The file kept open for the digest stands right after the header, which comes with it; a small
// file comes whole, a longer one up to its first 4 KiB; a file whose header could not be read
// leaves nothing open.
TEST(ReadHeader, KeptOpenForTheReaderThatFollows) {
  test::TempDir dir;
  std::string bytes;
  // Neighbouring bytes differ by 7, modulo 256, so a head or a rest that is off by a byte does not
  // compare equal.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
  test::FaultyFileSystem fs;
  struct Case {
    const char* name;
    std::string path;
    std::size_t size;  // of the file
    std::size_t head;  // bytes handed over with the open file; npos: nothing kept
  } cases[] = {
      {"long file", dir.Write("long.bin", bytes), 5000, kKeptHeadBytes},
      {"short file", dir.Write("short.bin", bytes.substr(0, 10)), 10, 10},
      {"small file", dir.Write("small.bin", bytes.substr(0, 3000)), 3000, 3000},
      {"small at the limit", dir.Write("4096.bin", bytes.substr(0, kKeptHeadBytes)), kKeptHeadBytes,
       kKeptHeadBytes},
      {"one past the limit", dir.Write("4097.bin", bytes.substr(0, kKeptHeadBytes + 1)),
       kKeptHeadBytes + 1, kKeptHeadBytes},
      {"empty file", dir.Write("empty.bin", ""), 0, 0},
      {"missing", dir.Path("missing.bin"), 0, std::string::npos},
      {"open fails", dir.Write("locked.bin", bytes), 5000, std::string::npos},
      {"read fails", dir.Write("broken.bin", bytes), 5000, std::string::npos},
  };
  // The faults are tied to rows by index, so a row added above these two has to shift both
  // numbers.
  fs.fail_open[cases[7].path] = true;
  fs.fail_read_at[cases[8].path] = 100;
  AviInspector riff(test::kNoDrivers, fs);
  HeaderInspector inspector(riff, fs);
  for (const Case& c : cases) {
    const HeaderRead read = inspector.ReadHeader(c.path, /*keep_open=*/true);
    const OpenedFile& kept = read.opened;
    // However much is kept, the dump is the first kilobyte's, as without the file kept.
    EXPECT_EQ(read.dump, inspector.ReadHeader(c.path).dump) << c.name;
    // npos stands for no open file at all; the empty file has a head of 0 instead and must still
    // come back open.
    if (c.head == std::string::npos) {
      EXPECT_EQ(kept.file, nullptr) << c.name;
      EXPECT_EQ(kept.head, "") << c.name;
      continue;
    }
    // Stops the test here on null, as the lines below dereference the file.
    ASSERT_NE(kept.file, nullptr) << c.name;
    EXPECT_EQ(kept.head, bytes.substr(0, c.head)) << c.name;
    EXPECT_EQ(kept.file->Position(), c.head) << c.name;
    // The buffer is larger than the longest file, so one Read can take all that is left, and
    // resize cuts it to the bytes delivered. For the long file, 4096 bytes of head and 904 of rest
    // must join to its 5000 without a gap or an overlap.
    std::string rest(8000, '\0');
    rest.resize(kept.file->Read(rest.data(), rest.size()));
    EXPECT_EQ(kept.head + rest, bytes.substr(0, c.size)) << c.name;
  }
}

}  // namespace
}  // namespace peruton
