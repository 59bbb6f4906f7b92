// The header reader: sizes, short files, read errors and the AVI hand-off.
#include <gtest/gtest.h>

#include "inspect/header.h"
#include "testutil.h"

namespace peruton {
namespace {

struct Outputs {
  std::string dump = "x", code = "x", description = "x";
  std::int64_t size = -1;
};

TEST(ReadHeader, ReadsAtMostOneKilobyteAndReportsTheWholeSize) {
  test::TempDir dir;
  std::string bytes = "PK";
  bytes.resize(5000, 'z');
  std::string path = dir.Write("a.zip", bytes);
  AviInspector riff(test::kNoDrivers);
  HeaderInspector inspector(riff);
  Outputs o;
  ASSERT_TRUE(inspector.ReadHeader(path, o.dump, o.code, o.description, o.size));
  EXPECT_EQ(o.size, 5000);
  EXPECT_EQ(o.dump.size(), 64u * 69u);
  EXPECT_EQ(o.code, "ZIP");
  EXPECT_EQ(o.description, "ZIP書庫ファイル");
}

TEST(ReadHeader, UnrecognisedFileStillHandsOutDumpAndSize) {
  test::TempDir dir;
  AviInspector riff(test::kNoDrivers);
  HeaderInspector inspector(riff);
  struct Case {
    const char* name;
    std::string bytes;
    std::string dump;
  } cases[] = {
      {"empty", "", ""},
      {"one byte 4D", "M", "4D "},
      {"text", "hello", "68 65 6C 6C 6F "},
  };
  for (const Case& c : cases) {
    Outputs o;
    EXPECT_FALSE(
        inspector.ReadHeader(dir.Write("f", c.bytes), o.dump, o.code, o.description, o.size))
        << c.name;
    EXPECT_EQ(o.dump, c.dump) << c.name;
    EXPECT_EQ(o.size, static_cast<std::int64_t>(c.bytes.size())) << c.name;
    EXPECT_EQ(o.code, "") << c.name;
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
  fs.fail_read_at[zip] = 100;
  AviInspector riff(test::kNoDrivers, fs);
  HeaderInspector inspector(riff, fs);

  struct Case {
    const char* name;
    std::string path;
    const char* error;  // nullptr: no error, result false
    std::int64_t size;
  } cases[] = {
      {"missing path", missing, nullptr, 0},
      {"directory", dir.Path(""), nullptr, 0},
      {"open fails", locked, nullptr, 0},
      {"read falls short", zip, "ｽﾄﾘｰﾑからの読み込みｴﾗｰ", 3002},
  };
  std::string open_error = "ﾌｧｲﾙ " + locked + " は開けません";
  cases[2].error = open_error.c_str();

  for (const Case& c : cases) {
    Outputs o;
    if (c.error == nullptr) {
      EXPECT_FALSE(inspector.ReadHeader(c.path, o.dump, o.code, o.description, o.size)) << c.name;
    } else {
      try {
        inspector.ReadHeader(c.path, o.dump, o.code, o.description, o.size);
        ADD_FAILURE() << c.name << ": no error raised";
      } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), c.error) << c.name;
      }
    }
    EXPECT_EQ(o.size, c.size) << c.name;
    EXPECT_EQ(o.dump, "") << c.name;
    EXPECT_EQ(o.code, "") << c.name;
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
  Outputs o;
  ASSERT_TRUE(inspector.ReadHeader(path, o.dump, o.code, o.description, o.size));
  EXPECT_EQ(o.dump, "");
  EXPECT_EQ(o.code, "ZIP");
  EXPECT_EQ(o.size, 3002);
}

// The file kept open for the digest stands right after the header, which comes with it; a file
// whose header could not be read leaves nothing open.
TEST(ReadHeader, KeptOpenForTheReaderThatFollows) {
  test::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
  test::FaultyFileSystem fs;
  struct Case {
    const char* name;
    std::string path;
    std::size_t head;  // bytes handed over with the open file; npos: nothing kept
  } cases[] = {
      {"long file", dir.Write("long.bin", bytes), 1024},
      {"short file", dir.Write("short.bin", bytes.substr(0, 10)), 10},
      {"empty file", dir.Write("empty.bin", ""), 0},
      {"missing", dir.Path("missing.bin"), std::string::npos},
      {"open fails", dir.Write("locked.bin", bytes), std::string::npos},
      {"read fails", dir.Write("broken.bin", bytes), std::string::npos},
  };
  fs.fail_open[cases[4].path] = true;
  fs.fail_read_at[cases[5].path] = 100;
  AviInspector riff(test::kNoDrivers, fs);
  HeaderInspector inspector(riff, fs);
  for (const Case& c : cases) {
    Outputs o;
    OpenedFile kept;
    kept.head = "left from before";
    try {
      inspector.ReadHeader(c.path, o.dump, o.code, o.description, o.size, nullptr, &kept);
    } catch (const FileError&) {
    }
    if (c.head == std::string::npos) {
      EXPECT_EQ(kept.file, nullptr) << c.name;
      EXPECT_EQ(kept.head, "") << c.name;
      continue;
    }
    ASSERT_NE(kept.file, nullptr) << c.name;
    EXPECT_EQ(kept.head, bytes.substr(0, c.head)) << c.name;
    EXPECT_EQ(kept.file->Position(), c.head) << c.name;
    std::string rest(8000, '\0');
    rest.resize(kept.file->Read(rest.data(), rest.size()));
    EXPECT_EQ(kept.head + rest, c.head == 10 ? bytes.substr(0, 10) : c.head ? bytes : "") << c.name;
  }
}

}  // namespace
}  // namespace peruton
