// Windows only: share modes, Japanese file names, the program's folder, regional settings, and
// the driver catalogue read from the registry and SYSTEM.INI, in the private Wine prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "avi_builder.h"
#include "cli_run.h"
#include "content_bytes.h"
#include "inspect/header.h"
#include "platform/exedir.h"
#include "platform/file.h"
#include "platform/numfmt.h"
#include "platform/utf16.h"
#include "testutil.h"

namespace peruton {
namespace {

namespace fs = std::filesystem;

using test::FsPath;

std::string Utf8(const fs::path& path) {
  return test::Utf8Path(path);
}

bool UnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A fresh folder under the temporary directory whose name holds Japanese characters, removed
// with everything in it.
class JapaneseTempDir {
 public:
  JapaneseTempDir() {
    wchar_t temp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, temp);
    for (unsigned n = ::GetTickCount();; ++n) {
      path_ = fs::path(temp) / (L"ぺるとん試験-" + std::to_wstring(n));
      if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
      if (::GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    }
  }
  ~JapaneseTempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  JapaneseTempDir(const JapaneseTempDir&) = delete;
  JapaneseTempDir& operator=(const JapaneseTempDir&) = delete;

  const fs::path& Root() const { return path_; }
  std::string Path(const std::string& name) const { return Utf8(path_ / FsPath(name)); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / FsPath(name), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }

 private:
  fs::path path_;
};

// CreateFileW as another Windows program would call it.
bool CanOpen(const std::string& path, DWORD access, DWORD share) {
  HANDLE handle = ::CreateFileW(WideFromUtf8(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TEST(ShareModes, OtherWritersAreRefusedWhileAFileIsOpen) {
  JapaneseTempDir dir;
  const std::string path = dir.Write("shared.bin", "0123456789");
  struct Case {
    const char* name;
    bool unshared;
    bool reader_allowed;
  } cases[] = {
      // The digest and the AVI walk let others read.
      {"Open", false, true},
      // The header read lets nobody in.
      {"OpenUnshared", true, false},
  };
  for (const Case& c : cases) {
    {
      auto file = c.unshared ? HostFileSystem().OpenUnshared(path).Value()
                             : HostFileSystem().Open(path).Value();
      EXPECT_FALSE(CanOpen(path, GENERIC_WRITE, kShareAll)) << c.name;
      EXPECT_FALSE(CanOpen(path, GENERIC_READ | GENERIC_WRITE, kShareAll)) << c.name;
      EXPECT_EQ(CanOpen(path, GENERIC_READ, kShareAll), c.reader_allowed) << c.name;
      // The regular-file test asks for no access, so no share mode stops it.
      EXPECT_TRUE(HostFileSystem().IsRegularFile(path)) << c.name;
      char buffer[10];
      ASSERT_EQ(test::ErrorTextOf(ReadExact(*file, buffer, sizeof buffer)), "");
    }
    EXPECT_TRUE(CanOpen(path, GENERIC_WRITE, kShareAll)) << c.name << " after close";
  }
}

TEST(ShareModes, AFileHeldByAWriterCannotBeOpened) {
  JapaneseTempDir dir;
  const std::string path = dir.Write("busy.bin", "abc");
  HANDLE writer = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(HostFileSystem().Open(path));
  EXPECT_FALSE(HostFileSystem().OpenUnshared(path));
  ::CloseHandle(writer);
  EXPECT_TRUE(HostFileSystem().Open(path));
}

TEST(JapaneseNames, FilesAndFoldersWithJapaneseNamesAreInspected) {
  JapaneseTempDir dir;
  const std::string path = dir.Write("圧縮ファイル.ZIP", "PK\x03\x04" + std::string(60, '\0'));
  const PathLookup found = HostFileSystem().Lookup(path);
  ASSERT_TRUE(found.regular_file);
  EXPECT_EQ(found.size, 64u);
  AviInspector riff(test::kNoDrivers);
  HeaderInspector inspector(riff);
  const HeaderRead read = inspector.ReadHeader(path);
  EXPECT_TRUE(read.recognised);
  EXPECT_EQ(read.size, 64);
  EXPECT_EQ(read.type_code, "ZIP");
}

// QtCore's own copy of the shared MIME-info database gives the same content types and
// judgements as the system's database on Linux, where content_test checks the same table.
TEST(ContentTypes, TheSameTypesAndJudgementsAsOnLinux) {
  test::TempDir dir;
  std::string args = "--json --content";
  struct Expected {
    std::string name, mime, disguised;
  };
  std::vector<Expected> expected;
  for (const ContentBytes::Kind& kind : ContentBytes::Kinds()) {
    const std::string named = std::string(kind.name) + kind.extension;
    const std::string disguised = std::string(kind.name) + "-disguised" + kind.disguise;
    args += " " + test::Quote(dir.Write(named, kind.bytes));
    args += " " + test::Quote(dir.Write(disguised, kind.bytes));
    expected.push_back({named, kind.mime, *kind.extension ? "false" : "null"});
    expected.push_back({disguised, kind.mime, "true"});
  }
  const test::CliResult r = test::RunCli(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_NE(line.find("\"name\":\"" + e.name + "\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"content_type\":\"" + e.mime + "\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"disguised\":" + e.disguised + ",\"expected_extensions\":"),
              std::string::npos)
        << line;
  }
}

TEST(RegionalSettings, SeparatorsComeFromTheNamedLocale) {
  struct Case {
    const char* locale;
    const char* thousands;
    const char* decimal;
  } cases[] = {
      {"ja-JP", ",", "."},
      {"de-DE", ".", ","},
      {"en-US", ",", "."},
      // No such Windows locale: the Japanese defaults.
      {"C", ",", "."},
  };
  for (const Case& c : cases) {
    NumberSeparators s = SeparatorsOfLocale(c.locale);
    EXPECT_EQ(s.thousands, c.thousands) << c.locale;
    EXPECT_EQ(s.decimal, c.decimal) << c.locale;
  }
}

// --- peruton-cli.exe as a whole process, with the Windows driver catalogue ---

using test::CliResult;
using test::Quote;

TEST(CommandLine, AJapaneseFileNameFromTheCommandLine) {
  test::TempDir dir;
  const std::string path = dir.Write("画像.bmp", "BM" + std::string(40, '\0'));
  CliResult run = test::RunCli(dir, "--json " + Quote(path));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"path\":\"" + path), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("画像.bmp"), std::string::npos) << run.out;
}

TEST(CommandLine, RawDumpIsByteExact) {
  test::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 20; ++i) bytes += static_cast<char>(i == 3 ? '\n' : 'A' + i);
  const std::string path = dir.Write("raw.bin", bytes);
  CliResult run = test::RunCli(dir, "--raw-dump " + Quote(path));
  ASSERT_EQ(run.status, 0) << run.err;
  // One full line of 16 bytes ends in CR LF; stdout adds no CR of its own.
  EXPECT_EQ(run.out.find("\r\r"), std::string::npos);
  const std::size_t line_end = run.out.find("\r\n");
  ASSERT_NE(line_end, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\n', line_end + 2), std::string::npos) << run.out;
}

// Standard input through a pipe, longer than the pipe's buffer: the same kind and digests as the
// file given by its path.
TEST(CommandLine, StandardInputFromAPipe) {
  test::TempDir dir;
  std::string bytes = "\x89PNG\r\n\x1a\n";
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 31 + (i >> 9));
  const std::string path = dir.Write("image.png", bytes);
  CliResult by_path = test::RunCli(dir, "--json --hash " + Quote(path));
  CliResult piped = test::RunProgram(dir, ExeDir() + "peruton-cli.exe", "--json --hash -", &bytes);
  ASSERT_EQ(by_path.status, 0) << by_path.err;
  ASSERT_EQ(piped.status, 0) << piped.err;
  // Size, kind and digests; the name, the extension and its verdict are the path's own.
  auto kind = [](const std::string& row) {
    const std::size_t from = row.find("\"size\":"), to = row.find(",\"ext_matches\"");
    return from < to && to != std::string::npos ? row.substr(from, to - from) : row;
  };
  // The digests, up to the content keys (the name's judgement is the path's own too).
  auto digests = [](const std::string& row) {
    const std::size_t from = row.find(",\"md5\":");
    return row.substr(from, row.find(",\"content_type\"") - from);
  };
  EXPECT_NE(kind(piped.out).find("\"type_code\":\"PNG\""), std::string::npos) << piped.out;
  EXPECT_EQ(kind(piped.out), kind(by_path.out));
  EXPECT_EQ(digests(piped.out), digests(by_path.out));
}

// The driver lines this suite needs, written into the prefix's registry and SYSTEM.INI: XVID
// in both, PRTR only in the registry, PRTI only in SYSTEM.INI. Writing them is harmless in a
// private Wine prefix; on a real Windows the rows that need them are skipped.
void InstallDrivers() {
  HKEY key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const wchar_t* name : {L"vidc.XVID", L"vidc.PRTR"}) {
    const wchar_t value[] = L"peruton.dll";
    ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
  }
  ::RegCloseKey(key);
  wchar_t windows[MAX_PATH];
  ::GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring ini = std::wstring(windows) + L"\\SYSTEM.INI";
  for (const wchar_t* name : {L"vidc.XVID", L"vidc.PRTI"}) {
    ASSERT_TRUE(::WritePrivateProfileStringW(L"drivers32", name, L"peruton.dll", ini.c_str()));
  }
}

// Wine reports the Windows version set for one program under AppDefaults.
void SetWineVersion(const std::wstring& program, const wchar_t* version) {
  HKEY key;
  const std::wstring path = L"Software\\Wine\\AppDefaults\\" + program;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ::RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
}

TEST(DriverCatalogue, RegistryOrSystemIniByWindowsVersion) {
  if (!UnderWine()) GTEST_SKIP() << "writes the system's driver list and Wine's version setting";
  InstallDrivers();
  JapaneseTempDir dir;
  // The program and its fourcc.txt in a folder with a Japanese name: the catalogue is found
  // through GetModuleFileNameW.
  const fs::path folder = dir.Root() / L"ぺるとん";
  fs::create_directory(folder);
  const fs::path bin = FsPath(ExeDir());
  fs::copy_file(bin / L"fourcc.txt", folder / L"fourcc.txt");
  std::ofstream(folder / L"fourcc.txt", std::ios::app) << "PRTR Registry codec\nPRTI Ini codec\n";

  struct Case {
    const wchar_t* version;  // Wine's name of the Windows version
    const char* code;
    bool playable;
  } cases[] = {
      {L"win10", "XVID", true},  // NT 6.2: the Drivers32 key
      {L"win10", "PRTR", true},
      {L"win10", "PRTI", false},  // only in SYSTEM.INI, which NT does not read
      {L"win2k", "PRTR", true},   // NT 5.0 reads the key too
      {L"winxp", "XVID", false},  // NT 5.1 reads nothing: every codec counts as not installed
      {L"winxp", "PRTR", false},
      {L"win98", "XVID", true},  // Windows 98: SYSTEM.INI's drivers32 section
      {L"win98", "PRTI", true},
      {L"win98", "PRTR", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // One copy of the program per case, so that each has its own version setting.
    const std::wstring name = L"peruton-cli-" + std::to_wstring(n++) + L".exe";
    fs::copy_file(bin / L"peruton-cli.exe", folder / name);
    SetWineVersion(name, c.version);
    const std::string avi = dir.Write(std::string(c.code) + "動画.avi",
                                      test::avi(320, 240, test::strl("vids", c.code, 1, 25)));
    test::TempDir output;
    CliResult run = test::RunProgram(output, Utf8(folder / name), "--json " + Quote(avi));
    const std::string label = Utf8(name) + " " + Utf8(c.version) + " " + c.code;
    ASSERT_EQ(run.status, 0) << label << run.err;
    EXPECT_EQ(run.out.find("再生可") != std::string::npos, c.playable) << label << run.out;
    // The description comes from the fourcc.txt beside the copy.
    if (std::string(c.code) != "XVID") {
      EXPECT_NE(run.out.find(c.code[3] == 'R' ? "Registry codec" : "Ini codec"), std::string::npos)
          << label << run.out;
    }
  }
}

}  // namespace
}  // namespace peruton
