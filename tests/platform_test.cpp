// The host layer: file access and its errors, number formatting, CP932 decoding.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "platform/cp932.h"
#include "platform/error_text.h"
#include "platform/exedir.h"
#include "platform/file.h"
#include "platform/numfmt.h"
#include "platform/text.h"
#include "platform/thread_priority.h"
#include "testutil.h"

namespace peruton {
namespace {

// Pins the exact results of the host layer's helpers and of file access on a real file system. The
// text helpers are checked by tables, each row naming its input on failure. The file tests create
// their files in a temporary directory and go through HostFileSystem(), from lookup to Open to
// reads on the returned InputFile. Failures there come back as values carrying a text and an error
// number, where 0 means that no system call failed. Expectations that depend on the host are
// chosen by _WIN32, so one test name can have two bodies.
TEST(SizeText, GroupsDigitsWithTheGivenSeparator) {
  // U+202F takes three bytes in UTF-8, so a separator has to be a string rather than one char.
  const NumberSeparators comma{",", "."}, dot{".", ","}, narrow_space{"\u202F", ","};
  struct Case {
    std::int64_t size;
    // The rows refer to the separator sets above instead of copying them, so those locals must
    // outlive the table.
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
    // INT64_MIN is the edge to keep: its magnitude does not fit in std::int64_t, so plain negation
    // before grouping would overflow. The sign takes no part in the grouping, as -1234567 gives
    // "-1,234,567".
    EXPECT_EQ(FormatSizeText(c.size, c.separators), c.text) << c.size;
  }
}

TEST(SizeText, LocaleWithoutThousandsSeparatorFallsBackToJapaneseDefaults) {
  // C and POSIX define no thousands separator, and the third name matches no locale; both
  // situations must end in the same pair of comma and period.
  for (const char* name : {"C", "POSIX", "no_SUCH.locale"}) {
    NumberSeparators s = SeparatorsOfLocale(name);
    EXPECT_EQ(s.thousands, ",") << name;
    EXPECT_EQ(s.decimal, ".") << name;
  }
}

TEST(Cp932Display, EveryByteKeepsItsColumn) {
  struct Case {
    const char* name;
    // The control byte and NUL rows pass an explicit length, because a std::string built from a
    // bare "\0" literal would be empty.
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
    // A lead byte swallows the next byte only when the two form a character. 82 A0 becomes one
    // two-column character, while 85 40 becomes U+FFFD for the lead byte and then "@" for 40, read
    // on its own. CR and LF pass through, unlike the other control bytes tested.
    EXPECT_EQ(DecodeCp932ForDisplay(c.bytes), c.utf8) << c.name;
  }
}

// With a display font that has ASCII, あ at two columns and ｱ only at two (a font whose
// half-width katakana are too wide): the rest is replaced, column for column.
TEST(Cp932, DecodeForAFontReplacesWhatItCannotDraw) {
  DisplayGlyphs glyphs;
  // The decoder asks with a character and the columns it must fill, so a glyph of the wrong width
  // counts as missing just like an absent one.
  glyphs.fits = [](char32_t code, int columns) {
    return (code < 0x80 && columns == 1) || (code == U'\u3042' && columns == 2);
  };
  glyphs.one_column = U'\u00B7';
  glyphs.two_columns = U'\u3013';
  struct Case {
    const char* name;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"ascii and a fitting character", "A\x82\xA0", "A\u3042"},
      {"user-defined code", "\xF0\x40", "\u3013"},
      {"katakana too wide", "\xB1", "\u00B7"},
      {"byte without a character", "\x80", "\u00B7"},
      {"lead byte before a blank", "\x82 ", "\u00B7 "},
      {"unassigned pair", "\x85\x40", "\u00B7@"},
      {"CR LF kept", "\x80\r\n", "\u00B7\r\n"},
  };
  for (const Case& c : cases) {
    // The two kinds of odd pair differ: F0 40 is a character the font lacks, so both bytes become
    // one two-column mark, while 85 40 is no character, so only its lead byte is replaced and 40
    // stays "@".
    EXPECT_EQ(DecodeCp932ForDisplay(c.bytes, glyphs), c.utf8) << c.name;
  }
  // Zero means that there is no two-column mark. The pair F0 40 then becomes two one-column marks,
  // which still fill two columns.
  glyphs.two_columns = 0;
  EXPECT_EQ(DecodeCp932ForDisplay("\xF0\x40", glyphs), "\u00B7\u00B7");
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
    // The extension keeps its dot and is looked for in the file name only, so the dot in
    // "/old.data/file" does not count. A name that starts with its only dot is all extension.
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.ext) << c.path;
  }
  // Only a to z change; the three UTF-8 bytes in the middle must come through untouched.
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
  // The colon ends the directory part too, so the drive-relative "D:movie.avi" yields "movie.avi"
  // without its drive.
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
  // No slash is added after a bare drive: "C:" means the current folder of that drive, while "C:\"
  // would mean its root.
  EXPECT_EQ(DirectoryWithSlash("C:peruton.exe"), "C:");
  EXPECT_EQ(DirectoryWithSlash("peruton.exe"), "\\");
  const char separator = '\\';
#else
  EXPECT_EQ(DirectoryWithSlash("/peruton"), "/");
  const char separator = '/';
#endif
  std::string dir = ExeDir();
  // This has to be an ASSERT, since calling back() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), separator);
  EXPECT_TRUE(std::filesystem::is_directory(test::FsPath(dir)));
}

#ifdef _WIN32
TEST(Files, OnlyRegularFilesCountAsFiles) {
  test::TempDir dir;
  std::string file = dir.Write("f.bin", "12345");
  const FileSystem& fs = HostFileSystem();
  const PathLookup found = fs.Lookup(file);
  EXPECT_TRUE(found.regular_file);
  EXPECT_EQ(found.size, 5u);
  EXPECT_FALSE(fs.IsRegularFile(dir.Path("")));
  EXPECT_FALSE(fs.IsRegularFile(dir.Path("missing")));
  // Devices: the null device and the console.
  EXPECT_FALSE(fs.IsRegularFile("NUL"));
  EXPECT_FALSE(fs.IsRegularFile("\\\\.\\NUL"));
  EXPECT_FALSE(fs.IsRegularFile("CONIN$"));
  EXPECT_FALSE(fs.IsRegularFile(""));
  // Open must refuse a device by itself, not rely on the caller having asked IsRegularFile first.
  EXPECT_FALSE(fs.Open("NUL"));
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
  const PathLookup found = fs.Lookup(file);
  EXPECT_TRUE(found.regular_file);
  EXPECT_EQ(found.size, 5u);
  // Links are followed: this one counts because its target is a regular file, while the dangling
  // one below does not.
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
  const Result<std::unique_ptr<InputFile>> absent = HostFileSystem().Open(missing);
  ASSERT_FALSE(absent) << "open of a missing file succeeded";
  EXPECT_EQ(std::string(absent.Error().what()), "ﾌｧｲﾙ " + missing + " は開けません");
  // ENOENT and Windows' ERROR_FILE_NOT_FOUND are both 2, so one expectation serves both hosts.
  EXPECT_EQ(absent.Error().ErrorNumber(), ENOENT);
  // A FIFO must be refused by the open itself, never waited on; no system call failed there.
  test::Fifo fifo(dir);
  const Result<std::unique_ptr<InputFile>> fifo_open = HostFileSystem().Open(fifo.Path());
  ASSERT_FALSE(fifo_open) << "open of a FIFO succeeded";
  EXPECT_EQ(fifo_open.Error().ErrorNumber(), 0);

  auto file = HostFileSystem().Open(dir.Write("short.bin", "abc")).Value();
  EXPECT_EQ(file->Size(), 3u);
  char buffer[8];
  // ReadExact returns an error when it fails and nothing when it succeeds. Here 4 bytes are asked
  // of a file of 3.
  const std::optional<FileError> short_read = ReadExact(*file, buffer, 4);
  ASSERT_TRUE(short_read) << "short read succeeded";
  EXPECT_STREQ(short_read->what(), "ｽﾄﾘｰﾑからの読み込みｴﾗｰ");
  EXPECT_EQ(short_read->ErrorNumber(), 0) << "a file that ends early has no error number";
}

// A read the system refuses keeps its error number: this process's memory file is a regular
// file whose first page is never mapped, so reading it fails with EIO.
TEST(Files, AFailedReadKeepsTheSystemsErrorNumber) {
#ifdef _WIN32
  GTEST_SKIP() << "/proc/self/mem is Linux's; under Wine the path reaches the host's file "
                  "through drive Z: and fails with a code of Wine's choosing";
#endif
  const Result<std::unique_ptr<InputFile>> opened = HostFileSystem().Open("/proc/self/mem");
  if (!opened) GTEST_SKIP() << "no /proc/self/mem here: " << opened.Error().what();
  // The Result still owns the file, so it must stay alive as long as this reference is used.
  InputFile& file = **opened;
  char buffer[1];
  const std::optional<FileError> failed = ReadExact(file, buffer, 1);
  ASSERT_TRUE(failed) << "read at address 0 succeeded";
  EXPECT_STREQ(failed->what(), "ｽﾄﾘｰﾑからの読み込みｴﾗｰ");
  // The text is the same as for a file that ends early; only the number tells the two failures
  // apart.
  EXPECT_EQ(failed->ErrorNumber(), EIO);
  EXPECT_EQ(file.ReadError(), EIO);
}

TEST(ErrorText, NamesAndReasons) {
  struct Case {
    int number;
    const char* name;
    const char* reason_under_c;
  } cases[] = {
      {0, "", ""},
#ifdef _WIN32
      // Windows' error codes, with the texts of Wine's English messages.
      {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED", "Access denied."},
      {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND", "File not found."},
      {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION", "Sharing violation."},
#else
      {EACCES, "EACCES", "Permission denied"},
      {ENOENT, "ENOENT", "No such file or directory"},
      {EIO, "EIO", "Input/output error"},
      {ENOSPC, "ENOSPC", "No space left on device"},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorName(c.number), c.name) << c.number;
#ifdef _WIN32
    // Wine's messages differ from a real Windows' in their wording.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
      // On a real Windows only the presence of a reason is checked, and number 0 is exempt because
      // its reason is empty.
      EXPECT_FALSE(ErrorReason(c.number).empty() && c.number != 0) << c.number;
      continue;
    }
#endif
    // The tests run under LC_ALL=C.UTF-8, whose messages are the untranslated ones.
    EXPECT_EQ(ErrorReason(c.number), c.reason_under_c) << c.number;
  }
  EXPECT_EQ(ErrorName(100000), "");
}

TEST(Files, ReadsArePartialOnlyAtTheEnd) {
  test::TempDir dir;
  auto file = HostFileSystem().Open(dir.Write("f.bin", std::string(10000, 'x'))).Value();
  std::string buffer(8192, '\0');
  EXPECT_EQ(file->Read(buffer.data(), 8192), 8192u);
  EXPECT_EQ(file->Position(), 8192u);
  // The second read gets the remaining 1808 bytes and the third gets 0, which marks the end and is
  // not an error.
  EXPECT_EQ(file->Read(buffer.data(), 8192), 10000u - 8192u);
  EXPECT_EQ(file->Read(buffer.data(), 8192), 0u);
  EXPECT_EQ(file->Position(), 10000u);
}

TEST(Files, PositionedReadsLeaveThePositionAlone) {
  test::TempDir dir;
  std::string bytes(10000, '\0');
  // The pattern repeats every 251 bytes, so byte 5000 holds 231 while byte 0 holds 0, and a read
  // from the wrong offset shows up in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  auto file = HostFileSystem().Open(dir.Write("f.bin", bytes)).Value();
  std::string buffer(8192, '\0');
  ASSERT_EQ(file->Read(buffer.data(), 100), 100u);
  EXPECT_EQ(file->ReadAt(5000, buffer.data(), 8192), 5000u);  // fewer only at the end
  EXPECT_EQ(buffer.substr(0, 5000), bytes.substr(5000));
  EXPECT_EQ(file->ReadAt(10000, buffer.data(), 1), 0u);
  // An offset far past the end gives 0 bytes, the same as one exactly at the end.
  EXPECT_EQ(file->ReadAt(1u << 20, buffer.data(), 1), 0u);
  EXPECT_EQ(file->Position(), 100u);
  // The sequential read goes on at byte 100, where the first one stopped, despite the positioned
  // reads between them.
  ASSERT_EQ(file->Read(buffer.data(), 10), 10u);
  EXPECT_EQ(buffer.substr(0, 10), bytes.substr(100, 10));
}

// Background work goes below the interface: the thread that asks, and on POSIX the threads it
// starts, run at a lower priority; the others keep theirs.
TEST(ThreadPriority, BackgroundWorkGoesBelowTheInterface) {
#ifdef _WIN32
  const int before = ::GetThreadPriority(::GetCurrentThread());
  int lowered = before;
  // The priority is lowered in a thread of its own so that the test runner keeps its own. The join
  // also makes the write to lowered visible here.
  std::thread([&] {
    LowerThisThreadPriority();
    lowered = ::GetThreadPriority(::GetCurrentThread());
  }).join();
  EXPECT_LT(lowered, before);
  EXPECT_EQ(::GetThreadPriority(::GetCurrentThread()), before);
#else
  // Linux keeps a nice value per thread, so getpriority is given the thread id rather than the
  // process id.
  auto nice_value = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
  const int before = nice_value();
  int lowered = before, started = before;
  std::thread([&] {
    LowerThisThreadPriority();
    lowered = nice_value();
    std::thread([&] { started = nice_value(); }).join();
  }).join();
  // A higher nice value means a lower priority, hence the comparison opposite to the Windows one.
  EXPECT_GT(lowered, before);
  EXPECT_EQ(started, lowered);
  EXPECT_EQ(nice_value(), before);
#endif
}

}  // namespace
}  // namespace peruton
