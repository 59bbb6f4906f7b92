// The host layer: file access and its errors, number formatting, CP932 decoding.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdint>
#include <filesystem>

#include "platform/cp932.h"
#include "platform/exedir.h"
#include "platform/file.h"
#include "platform/numfmt.h"
#include "platform/text.h"
#include "testutil.h"

namespace peruton {
namespace {

TEST(SizeText, GroupsDigitsWithTheGivenSeparator) {
  const NumberSeparators comma{",", "."}, dot{".", ","}, narrow_space{"\u202F", ","};
  struct Case {
    std::int64_t size;
    const NumberSeparators& separators;
    const char* text;
  } cases[] = {
      {0, comma, "0"},
      {999, comma, "999"},
      {1000, comma, "1,000"},
      {1234567, comma, "1,234,567"},
      {-1234567, comma, "-1,234,567"},
      {4294967296, comma, "4,294,967,296"},
      {INT64_MAX, comma, "9,223,372,036,854,775,807"},
      {INT64_MIN, comma, "-9,223,372,036,854,775,808"},
      {1234567, dot, "1.234.567"},
      {1234, narrow_space, "1\u202F234"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSizeText(c.size, c.separators), c.text) << c.size;
  }
}

TEST(SizeText, LocaleWithoutThousandsSeparatorFallsBackToJapaneseDefaults) {
  for (const char* name : {"C", "POSIX", "no_SUCH.locale"}) {
    NumberSeparators s = SeparatorsOfLocale(name);
    EXPECT_EQ(s.thousands, ",") << name;
    EXPECT_EQ(s.decimal, ".") << name;
  }
}

TEST(Cp932Display, EveryByteKeepsItsColumn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"ascii", "41 ~", "41 ~"},
      {"pane dot A5", "\xA5", "\uFF65"},
      {"half-width katakana", "\xB1\xDF", "\uFF71\uFF9F"},
      {"double-byte hiragana", "\x82\xA0", "\u3042"},
      {"backslash byte", "\x5C", "\\"},
      {"undefined single byte 80", "\x80", "\uFFFD"},
      {"undefined single byte FD", "\xFD", "\uFFFD"},
      {"DEL", "\x7F", "\uFFFD"},
      {"control byte", std::string("\x01", 1), "\uFFFD"},
      {"NUL", std::string("\0", 1), "\uFFFD"},
      {"CR LF kept", "A\r\n", "A\r\n"},
      {"lead byte before a blank", "\x81 ", "\uFFFD "},
      {"lead byte at the end", "\x82", "\uFFFD"},
      {"lead byte before CR", "\x82\r\n", "\uFFFD\r\n"},
      {"unassigned pair", "\x85\x40", "\uFFFD@"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeCp932ForDisplay(c.bytes), c.utf8) << c.name;
  }
}

TEST(Paths, FileNameAndExtension) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/tmp/a.Zip", "a.Zip", ".Zip"},
      {"x.tar.gz", "x.tar.gz", ".gz"},
      {"/old.data/file", "file", ""},
      {"name.", "name.", "."},
      {"noext", "noext", ""},
      {"/dir/", "", ""},
      {".bashrc", ".bashrc", ".bashrc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(UpperAscii("a.zip\xE3\x81\x82z"), "A.ZIP\xE3\x81\x82Z");
}

#ifdef _WIN32
TEST(Paths, WindowsNamesSplitOnBackslashSlashAndColon) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
  } cases[] = {
      {"C:\\Users\\a.Zip", "a.Zip", ".Zip"},
      {"C:/dir.x/file", "file", ""},
      {"D:movie.avi", "movie.avi", ".avi"},
      {"\\\\server\\share\\x.tar.gz", "x.tar.gz", ".gz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.ext) << c.path;
  }
}
#endif

TEST(Paths, ProgramDirectoryEndsInOneSlash) {
  EXPECT_EQ(DirectoryWithSlash("/usr/bin/peruton"), "/usr/bin/");
#ifdef _WIN32
  EXPECT_EQ(DirectoryWithSlash("C:\\Program Files\\peruton.exe"), "C:\\Program Files\\");
  EXPECT_EQ(DirectoryWithSlash("C:peruton.exe"), "C:");
  EXPECT_EQ(DirectoryWithSlash("peruton.exe"), "\\");
  const char separator = '\\';
#else
  EXPECT_EQ(DirectoryWithSlash("/peruton"), "/");
  const char separator = '/';
#endif
  std::string dir = ExeDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), separator);
  EXPECT_TRUE(std::filesystem::is_directory(test::FsPath(dir)));
}

#ifdef _WIN32
TEST(Files, OnlyRegularFilesCountAsFiles) {
  test::TempDir dir;
  std::string file = dir.Write("f.bin", "12345");
  const FileSystem& fs = HostFileSystem();
  std::uint64_t size = 0;
  EXPECT_TRUE(fs.IsRegularFile(file, &size));
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(fs.IsRegularFile(dir.Path("")));
  EXPECT_FALSE(fs.IsRegularFile(dir.Path("missing")));
  // Devices: the null device and the console.
  EXPECT_FALSE(fs.IsRegularFile("NUL"));
  EXPECT_FALSE(fs.IsRegularFile("\\\\.\\NUL"));
  EXPECT_FALSE(fs.IsRegularFile("CONIN$"));
  EXPECT_FALSE(fs.IsRegularFile(""));
  EXPECT_THROW(fs.Open("NUL"), FileError);
}
#else
TEST(Files, OnlyRegularFilesCountAsFiles) {
  test::TempDir dir;
  std::string file = dir.Write("f.bin", "12345");
  std::string fifo = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string link = dir.Path("link");
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  std::string dangling = dir.Path("dangling");
  ASSERT_EQ(::symlink(dir.Path("nothing").c_str(), dangling.c_str()), 0);

  const FileSystem& fs = HostFileSystem();
  std::uint64_t size = 0;
  EXPECT_TRUE(fs.IsRegularFile(file, &size));
  EXPECT_EQ(size, 5u);
  EXPECT_TRUE(fs.IsRegularFile(link));
  EXPECT_FALSE(fs.IsRegularFile(dir.Path("")));
  EXPECT_FALSE(fs.IsRegularFile(fifo));
  EXPECT_FALSE(fs.IsRegularFile(dangling));
  EXPECT_FALSE(fs.IsRegularFile("/dev/null"));
  EXPECT_FALSE(fs.IsRegularFile(""));
}
#endif

TEST(Files, OpenAndReadErrorsCarryTheSystemTexts) {
  test::TempDir dir;
  std::string missing = dir.Path("missing.bin");
  try {
    HostFileSystem().Open(missing);
    FAIL() << "open of a missing file succeeded";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "ﾌｧｲﾙ " + missing + " は開けません");
  }
#ifndef _WIN32
  // A FIFO must be refused by the open itself, never waited on. (Windows has no FIFO in its
  // file system; its named pipes live apart, under \\.\pipe\.)
  std::string fifo = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(HostFileSystem().Open(fifo), FileError);
#endif

  auto file = HostFileSystem().Open(dir.Write("short.bin", "abc"));
  EXPECT_EQ(file->Size(), 3u);
  char buffer[8];
  try {
    ReadExact(*file, buffer, 4);
    FAIL() << "short read succeeded";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "ｽﾄﾘｰﾑからの読み込みｴﾗｰ");
  }
}

TEST(Files, ReadsArePartialOnlyAtTheEnd) {
  test::TempDir dir;
  auto file = HostFileSystem().Open(dir.Write("f.bin", std::string(10000, 'x')));
  std::string buffer(8192, '\0');
  EXPECT_EQ(file->Read(buffer.data(), 8192), 8192u);
  EXPECT_EQ(file->Position(), 8192u);
  EXPECT_EQ(file->Read(buffer.data(), 8192), 10000u - 8192u);
  EXPECT_EQ(file->Read(buffer.data(), 8192), 0u);
  EXPECT_EQ(file->Position(), 10000u);
}

TEST(Files, PositionedReadsLeaveThePositionAlone) {
  test::TempDir dir;
  std::string bytes(10000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  auto file = HostFileSystem().Open(dir.Write("f.bin", bytes));
  std::string buffer(8192, '\0');
  ASSERT_EQ(file->Read(buffer.data(), 100), 100u);
  EXPECT_EQ(file->ReadAt(5000, buffer.data(), 8192), 5000u);  // fewer only at the end
  EXPECT_EQ(buffer.substr(0, 5000), bytes.substr(5000));
  EXPECT_EQ(file->ReadAt(10000, buffer.data(), 1), 0u);
  EXPECT_EQ(file->ReadAt(1u << 20, buffer.data(), 1), 0u);
  EXPECT_EQ(file->Position(), 100u);
  ASSERT_EQ(file->Read(buffer.data(), 10), 10u);
  EXPECT_EQ(buffer.substr(0, 10), bytes.substr(100, 10));
}

}  // namespace
}  // namespace peruton
