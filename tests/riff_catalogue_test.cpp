// The codec catalogue: fourcc.txt, the driver lists and their sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "platform/exedir.h"
#include "platform/text.h"
#include "riff/avi_inspector.h"
#include "riff/driver_sources.h"
#ifndef _WIN32
#include "riff/ffmpeg_drivers.h"
#endif
#include "riff/text_lines.h"
#include "testutil.h"

namespace peruton {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Pins how the codec catalogue turns text files and system driver lists into two answers: the
// description of a four-byte code and whether its codec is installed. A driver source supplies
// lines, an AviInspector is built over that source, a file system and a program folder, and its
// Catalogue() is loaded and then queried. Loading happens through Load() or on the first CheckAvi,
// and its failures become load notes instead of errors of the inspected file. The sources are also
// tested alone, with the Windows one running on a fake system that records what it was asked.
TEST(SplitTextLines, Table) {
  struct Case {
    const char* name;
    // The rows with a NUL use the s suffix, because a plain literal would be cut at the NUL before
    // the splitter saw it.
    std::string text;
    Lines lines;
  } cases[] = {
      {"CR LF", "a\r\nb", {"a", "b"}},
      {"LF with a final break", "a\nb\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"empty line kept", "a\n\nb", {"a", "", "b"}},
      {"CR CR LF is an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"NUL ends the text", "a\nb\0c\nd"s, {"a", "b"}},
      {"NUL at the start", "\0a"s, {}},
      {"empty text", "", {}},
      {"a lone break is one empty line", "\n", {""}},
      {"bytes as they stand", "\x82\xa0\t x\xff", {"\x82\xa0\t x\xff"}},
  };
  // CR LF counts as one break, while CR or LF alone is a break of its own. In "a\r\r\nb" the first
  // CR ends "a" and the CR LF then ends an empty line. A final break adds no extra line.
  for (const Case& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.name;
}

// A checker whose FourCC list and driver list are the given lines, loaded through files.
class Catalogue {
 public:
  Catalogue(const std::string& fourcc, const std::string& drivers)
      : drivers_(dir_.Write("drivers.txt", drivers)),
        riff_(drivers_, HostFileSystem(), dir_.Path("")) {
    // The file has to be on disk before Load, which reads it into the list.
    dir_.Write("fourcc.txt", fourcc);
    riff_.Catalogue().Load();
  }
  AviInspector& riff() { return riff_; }

 private:
  // The order of these members matters: drivers_ is initialised from a file written through dir_,
  // and riff_ is built over drivers_. Destruction runs in reverse, so the folder outlives both
  // users.
  test::TempDir dir_;
  FileDriverSource drivers_;
  AviInspector riff_;
};

TEST(DescribeFourCC, FirstLineHoldingTheCodeAnywhereInAnyCase) {
  // The lines are ordered on purpose: the ABCD line mentions WXYZ before the line that starts with
  // it, so the search for WXYZ must stop at the earlier one.
  Catalogue catalogue(
      "xvid Xvid on a lower-case line\n"
      "ABCD mentions WXYZ in its text\n"
      "WXYZ its own line\n"
      "FIVE \n"
      "SHRT\n"
      "DX50 DivX 5\n"
      "LEAD   three blanks\n",
      "");
  struct Case {
    std::string code;
    // Text that stands before the description, to show that a code without a match contributes
    // nothing at all, not even the blank that ends a found description.
    std::string before;
    std::string after;
  } cases[] = {
      {"XVID", "", "Xvid on a lower-case line "},
      {"WXYZ", "", "mentions WXYZ in its text "},
      {"FIVE", "", " "},
      {"SHRT", "", " "},
      {"DX50", "", "DivX 5 "},
      {"LEAD", "", "  three blanks "},
      {"XVID", "Earlier ", "Earlier Xvid on a lower-case line "},
      {"NONE", "keep", "keep"},
      {"XVI", "keep", "keep"},  // not a four-byte code
      {"", "keep", "keep"},
      {std::string(4, '\0'), "keep", "keep"},
  };
  for (const Case& c : cases) {
    // A match gives the line from its sixth byte on plus one blank. "SHRT" has nothing there and
    // still yields " ", and "LEAD   three blanks" keeps two of its three blanks. PrintToString
    // makes the code of four NUL bytes readable in a failure.
    EXPECT_EQ(c.before + catalogue.riff().Catalogue().DescribeFourCC(c.code), c.after)
        << "code " << ::testing::PrintToString(c.code);
  }
}

TEST(IsCodecInstalled, KeyAnywhereInAnUpperCasedLineWithTwoAliases) {
  // The DX50 and MP43 keys have no line here and are found through the lines for DIVX and MP42.
  // The last line holds a key only in its value, which counts as well.
  Catalogue with_targets("",
                         "vidc.divx = divx.dll\n"
                         "VIDC.MP42=mpg4c32.dll\n"
                         "msacm.l3acm = l3codecp.acm\n"
                         "vidc.x = VIDC.iv50 in the value\n");
  // The reverse case: these lines name the alias codes themselves, yet both lookups must fail, so
  // an alias replaces the key that is searched for and is not a second try.
  Catalogue with_aliases_only("", "VIDC.DX50 = dx50.dll\nvidc.mp43 = mpg4c32.dll\n");
  Catalogue empty("", "");
  struct Case {
    // A reference, so that the rows share the loaded catalogues above.
    Catalogue& catalogue;
    const char* key;
    bool installed;
  } cases[] = {
      {with_targets, "VIDC.DIVX", true},
      {with_targets, "VIDC.DX50", true},
      {with_targets, "VIDC.MP42", true},
      {with_targets, "VIDC.MP43", true},
      {with_targets, "MSACM.L3AC", true},
      {with_targets, "VIDC.DIV", false},  // not a driver key: the code is four bytes
      {with_targets, "VIDC.IV50", true},
      {with_targets, "VIDC.XVID", false},
      {with_targets, "", false},
      {with_aliases_only, "VIDC.DX50", false},
      {with_aliases_only, "VIDC.MP43", false},
      {empty, "VIDC.DIVX", false},
  };
  for (const Case& c : cases) {
    // A key matches as part of a line: "MSACM.L3AC" is found in "msacm.l3acm" once the line is in
    // upper case. An empty key would be part of any line, so it has to be refused explicitly.
    EXPECT_EQ(c.catalogue.riff().Catalogue().IsCodecInstalled(c.key), c.installed) << c.key;
  }
}

TEST(LoadCodecLists, ExeDirEndsInASlash) {
  // A path that does not exist is enough, as nothing is loaded in this test.
  FileDriverSource none("/nonexistent/drivers.txt");
#ifdef _WIN32
  // The host's own separator is appended even when the rest of the path uses the other one.
  EXPECT_EQ(AviInspector(none, HostFileSystem(), "/opt/peruton").Catalogue().ExeDirectory(),
            "/opt/peruton\\");
#else
  EXPECT_EQ(AviInspector(none, HostFileSystem(), "/opt/peruton").Catalogue().ExeDirectory(),
            "/opt/peruton/");
#endif
  // A folder that already ends in a separator is left as it is, on either host.
  EXPECT_EQ(AviInspector(none, HostFileSystem(), "/").Catalogue().ExeDirectory(), "/");
#ifdef _WIN32
  EXPECT_EQ(AviInspector(none, HostFileSystem(), "").Catalogue().ExeDirectory(), "\\");
  EXPECT_EQ(AviInspector(none, HostFileSystem(), "C:\\peruton").Catalogue().ExeDirectory(),
            "C:\\peruton\\");
  EXPECT_EQ(AviInspector(none, HostFileSystem(), "C:\\").Catalogue().ExeDirectory(), "C:\\");
#else
  EXPECT_EQ(AviInspector(none, HostFileSystem(), "").Catalogue().ExeDirectory(), "/");
#endif
  // Without a folder argument the inspector takes the folder of the running program.
  EXPECT_EQ(AviInspector(none).Catalogue().ExeDirectory(), ExeDir());
}

TEST(LoadCodecLists, ReadsFourCCBesideTheProgramAndKeepsTheLinesWhenItCannot) {
  test::TempDir dir;
  FileDriverSource none(dir.Path("no-drivers.txt"));
  AviInspector riff(none, HostFileSystem(), dir.Path(""));
  riff.Catalogue().Load();
  // A missing catalogue file leaves the list empty and does not make Load fail.
  EXPECT_EQ(riff.Catalogue().FourCCList(), Lines{});

  std::string path = dir.Write("fourcc.txt", "XVID one\r\nDIVX two\r\n");
  riff.Catalogue().Load();
  EXPECT_EQ(riff.Catalogue().FourCCList(), (Lines{"XVID one", "DIVX two"}));

  // With the file gone, the next Load must keep the lines read earlier instead of clearing them.
  std::filesystem::remove(path);
  riff.Catalogue().Load();
  EXPECT_EQ(riff.Catalogue().FourCCList(), (Lines{"XVID one", "DIVX two"}));

  riff.Catalogue().SetFourCCPath(dir.Write("other.txt", "H264 three"));
  riff.Catalogue().Load();
  // A successful load replaces the earlier lines; nothing is appended.
  EXPECT_EQ(riff.Catalogue().FourCCList(), Lines{"H264 three"});
}

// An installed tree keeps the catalogue in <prefix>/share/peruton/; the build tree and a Windows
// folder keep it beside the program, which comes first.
TEST(LoadCodecLists, BesideTheProgramFirstThenTheInstalledTree) {
  struct Case {
    const char* name;
    const char* beside;     // content of bin/fourcc.txt; nullptr: none
    bool beside_is_folder;  // bin/fourcc.txt is a folder
    const char* installed;  // content of share/peruton/fourcc.txt; nullptr: none
    // The installed path is expected with its "bin/.." part intact, since the strings are compared
    // without normalising. When neither file exists, the path beside the program is the result.
    const char* path;       // expected FourCCPath, relative to the prefix
    Lines lines;
  } cases[] = {
      {"beside only", "XVID beside", false, nullptr, "bin/fourcc.txt", {"XVID beside"}},
      {"installed only",
       nullptr,
       false,
       "XVID installed",
       "bin/../share/peruton/fourcc.txt",
       {"XVID installed"}},
      {"both: beside wins",
       "XVID beside",
       false,
       "XVID installed",
       "bin/fourcc.txt",
       {"XVID beside"}},
      {"a folder beside is none",
       nullptr,
       true,
       "XVID installed",
       "bin/../share/peruton/fourcc.txt",
       {"XVID installed"}},
      {"neither", nullptr, false, nullptr, "bin/fourcc.txt", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir prefix;
    std::filesystem::create_directories(prefix.Path("bin"));
    std::filesystem::create_directories(prefix.Path("share/peruton"));
    if (c.beside) prefix.Write("bin/fourcc.txt", c.beside);
    // A folder of the right name must not hide the installed file, so mere existence of the path
    // is not enough to choose it.
    if (c.beside_is_folder) std::filesystem::create_directory(prefix.Path("bin/fourcc.txt"));
    if (c.installed) prefix.Write("share/peruton/fourcc.txt", c.installed);
    FileDriverSource none(prefix.Path("no-drivers.txt"));
    // The folder ends in "/", a separator on every host, so the paths join the same way.
    AviInspector riff(none, HostFileSystem(), prefix.Path("bin/"));
    // The path is already settled before Load is called, which is why the files are laid out
    // before the inspector is built.
    EXPECT_EQ(riff.Catalogue().FourCCPath(), prefix.Path(c.path));
    riff.Catalogue().Load();
    EXPECT_EQ(riff.Catalogue().FourCCList(), c.lines);
  }
}

TEST(LoadCodecLists, AFileGivenReplacesTheLookup) {
  test::TempDir prefix;
  std::filesystem::create_directories(prefix.Path("bin"));
  std::filesystem::create_directories(prefix.Path("share/peruton"));
  prefix.Write("bin/fourcc.txt", "XVID beside");
  prefix.Write("share/peruton/fourcc.txt", "XVID installed");
  FileDriverSource none(prefix.Path("no-drivers.txt"));
  AviInspector riff(none, HostFileSystem(), prefix.Path("bin"));
  // Both places of the normal lookup hold a file here, so only the explicit path can produce "XVID
  // given".
  riff.Catalogue().SetFourCCPath(prefix.Write("given.txt", "XVID given"));
  riff.Catalogue().Load();
  EXPECT_EQ(riff.Catalogue().FourCCList(), Lines{"XVID given"});
  // A given file that is missing leaves the list empty: the others are not looked for.
  AviInspector missing(none, HostFileSystem(), prefix.Path("bin"));
  missing.Catalogue().SetFourCCPath(prefix.Path("gone.txt"));
  missing.Catalogue().Load();
  EXPECT_EQ(missing.Catalogue().FourCCList(), Lines{});
}

// A catalogue file too large to hold fails with std::bad_alloc rather than FileError; it ends
// as a note like every other failure of the catalogue file, not as a crash of the inspection.
TEST(LoadCodecLists, AnAllocationFailureOfTheCatalogueFileIsANote) {
  // Claims that every path is a regular file and then runs out of memory on opening it, so loading
  // gets past the lookup and fails at Open.
  class OutOfMemoryFs final : public FileSystem {
   public:
    PathLookup Lookup(const std::string&) const override {
      PathLookup found;
      found.regular_file = true;
      return found;
    }
    Result<std::unique_ptr<InputFile>> Open(const std::string&) const override {
      throw std::bad_alloc();
    }
  };
  test::TempDir dir;
  FileDriverSource none(dir.Path("no-drivers.txt"));
  OutOfMemoryFs files;
  AviInspector riff(none, files, dir.Path(""));
  // The std::bad_alloc has to be caught inside Load, because an exception that got out would end
  // the inspection.
  EXPECT_NO_THROW(riff.Catalogue().Load());
  EXPECT_EQ(riff.Catalogue().FourCCList(), Lines{});
  // There is exactly one note: the missing driver file is read as an empty list and adds none of
  // its own.
  EXPECT_EQ(riff.Catalogue().LoadNotes(),
            Lines{dir.Path("fourcc.txt") + ": not enough memory to load it"});
}

TEST(FileDriverSource, TheFilesLinesAndNoneForAMissingFile) {
  test::TempDir dir;
  // Turns an error into a one-line list, so that an unexpected failure shows its text in the
  // comparison.
  auto lines = [](const std::string& path) {
    const Result<Lines> read = FileDriverSource(path).DriverLines();
    return read ? *read : Lines{"error: " + std::string(read.Error().what())};
  };
  EXPECT_EQ(lines(dir.Write("d.txt", "vidc.xvid = a\nmsacm.x = b\n")),
            (Lines{"vidc.xvid = a", "msacm.x = b"}));
  EXPECT_EQ(lines(dir.Path("missing.txt")), Lines{});
  // Lines too short to hold "VIDC." and a code are left out: none could ever match.
  EXPECT_EQ(lines(dir.Write("short.txt", "\n\nvidc.xvi\nvidc.xvid\n")), Lines{"vidc.xvid"});
}

// The Windows facilities, answered from fields; records what was asked.
class FakeWindows final : public WindowsFacilities {
 public:
  // When false, QueryVersion reports failure and leaves the caller's version untouched.
  bool version_ok = true;
  WindowsVersion version;
  std::vector<IniEntry> ini;
  bool key_opens = true;
  // Registry values in order; nullopt stands for a value that is not text.
  std::vector<std::pair<std::string, std::optional<std::string>>> values;

  // What was asked is recorded in mutable fields because the interface's methods are const. An
  // empty string means that the facility was not asked.
  mutable std::string asked_ini;
  mutable std::string asked_key;
  // Counts keys closed, not calls of Close.
  mutable int closes = 0;

  bool QueryVersion(WindowsVersion& v) const override {
    if (version_ok) v = version;
    return version_ok;
  }
  std::vector<IniEntry> ReadIniSection(const std::string& file,
                                       const std::string& section) const override {
    asked_ini = file + "[" + section + "]";
    return ini;
  }
  // The key keeps a reference to this object, so it must not outlive it. A null pointer stands for
  // a key that does not open.
  std::unique_ptr<RegistryKey> OpenLocalMachineKey(const std::string& path) const override {
    asked_key = path;
    if (!key_opens) return nullptr;
    return std::make_unique<Key>(*this);
  }

 private:
  class Key final : public RegistryKey {
   public:
    explicit Key(const FakeWindows& owner) : owner_(owner) {}
    std::vector<std::string> ValueNames() const override {
      std::vector<std::string> names;
      for (const auto& v : owner_.values) names.push_back(v.first);
      return names;
    }
    // A value without text gives the type error, and a name that is not in the list gives an empty
    // string.
    Result<std::string> ReadText(const std::string& name) const override {
      for (const auto& v : owner_.values) {
        if (v.first != name) continue;
        if (!v.second) return FileError(RegistryTypeErrorText(name));
        return *v.second;
      }
      return std::string();
    }
    // Closing twice counts once. Destroying the key counts nothing, so a count of 1 proves that
    // the source called Close itself.
    void Close() noexcept override {
      if (!closed_) ++owner_.closes;
      closed_ = true;
    }

   private:
    const FakeWindows& owner_;
    bool closed_ = false;
  };
};

TEST(WindowsDriverSource, BranchTable) {
  auto windows = [](std::uint32_t platform, std::uint32_t major, std::uint32_t minor) {
    FakeWindows w;
    w.version = {platform, major, minor};
    // A later entry of a name replaces its line in place, whatever its letter case; an empty
    // value removes it.
    w.ini = {{"VIDC.IV50", "ir50.dll"},   {"msacm.L3ACM", "l3codeca.acm"},
             {"vidc.cvid", "iccvid.dll"}, {"vidc.iv50", "ir50_32.dll"},
             {"MSACM.l3acm", ""},         {"vidc.none", ""}};
    w.values = {{"vidc.XVID", "xvidvfw.dll"}, {"msacm.imaadpcm", "imaadp32.acm"}, {"wave", ""}};
    return w;
  };
  const Lines none;
  // The second IV50 entry takes the place of the first with its own spelling and value. The empty
  // L3ACM entry removes the earlier one, and "vidc.none" leaves no line. Six entries thus end as
  // two lines.
  const Lines ini_result{"vidc.iv50=ir50_32.dll", "vidc.cvid=iccvid.dll"};
  // Registry lines put blanks around the equals sign, unlike the INI ones, and a value with empty
  // text is kept.
  const Lines registry_result{"vidc.XVID = xvidvfw.dll", "msacm.imaadpcm = imaadp32.acm",
                              "wave = "};
  FakeWindows failing_query = windows(2, 6, 0);
  failing_query.version_ok = false;
  FakeWindows closed_key = windows(2, 6, 0);
  closed_key.key_opens = false;
  // The value that is not text stands between two good ones, so the test shows that an error
  // discards the lines already gathered.
  FakeWindows bad_value = windows(2, 5, 0);
  bad_value.values = {{"vidc.a", "a.dll"}, {"bad", std::nullopt}, {"vidc.c", "c.dll"}};

  struct Case {
    const char* name;
    // Held by value, so each row has its own record of what was asked and closed.
    FakeWindows system;
    Lines after;
    std::string error;
    std::string asked_ini;
    std::string asked_key;
    int closes;
  } cases[] = {
      {"version query fails", failing_query, none, "", "", "", 0},
      {"Win32s reads SYSTEM.INI", windows(0, 3, 95), ini_result, "", "SYSTEM.INI[drivers32]", "",
       0},
      {"Windows 98 reads SYSTEM.INI", windows(1, 4, 10), ini_result, "", "SYSTEM.INI[drivers32]",
       "", 0},
      {"NT 4.0 reads the registry", windows(2, 4, 0), registry_result, "", "", kDrivers32Key, 1},
      {"NT 5.0 reads the registry", windows(2, 5, 0), registry_result, "", "", kDrivers32Key, 1},
      {"NT 5.1 reads nothing", windows(2, 5, 1), none, "", "", "", 0},
      {"NT 5.2 reads the registry", windows(2, 5, 2), registry_result, "", "", kDrivers32Key, 1},
      {"NT 6.0 reads the registry", windows(2, 6, 0), registry_result, "", "", kDrivers32Key, 1},
      {"registry key does not open", closed_key, none, "", "", kDrivers32Key, 0},
      {"a value that is not text", bad_value, none, RegistryTypeErrorText("bad"), "", kDrivers32Key,
       1},
      {"another platform id", windows(3, 10, 0), none, "", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Platforms 0 and 1 lead to SYSTEM.INI and platform 2 to the registry, except version 5.1,
    // which asks for nothing. Other platform ids and a failed version query give no lines and no
    // error.
    const Result<Lines> lines = WindowsDriverSource(c.system).DriverLines();
    // A failure also shows as an empty list here, so the error text is compared separately to tell
    // it from a source with no lines.
    EXPECT_EQ(lines ? *lines : Lines{}, c.after);
    EXPECT_EQ(lines ? "" : lines.Error().what(), c.error);
    EXPECT_EQ(c.system.asked_ini, c.asked_ini);
    EXPECT_EQ(c.system.asked_key, c.asked_key);
    // The row with the bad value also expects 1: the key has to be closed when reading fails.
    EXPECT_EQ(c.system.closes, c.closes);
  }
}

// A failing source is asked once: its error is a note of the run, not an error of each AVI file.
TEST(WindowsDriverSource, ARegistryErrorIsANoteAndTheListsStayLoaded) {
  test::TempDir dir;
  FakeWindows system;
  system.version = {2, 6, 1};
  system.values = {{"bad", std::nullopt}};
  WindowsDriverSource source(system);
  AviInspector riff(source, HostFileSystem(), dir.Path(""));
  // The second round would ask the source again if a failed load did not count as loaded; the
  // single close checked below shows that it was opened once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Result<std::optional<AviInfo>> walked = riff.CheckAvi(dir.Path("missing.avi"));
    ASSERT_EQ(test::ErrorTextOf(walked), "");
    // A missing AVI file gives a result without an AviInfo, not an error.
    EXPECT_FALSE(*walked);
    EXPECT_TRUE(riff.Catalogue().Loaded());
  }
  EXPECT_EQ(system.closes, 1);
  EXPECT_EQ(riff.Catalogue().DriverList(), Lines{});
  EXPECT_EQ(riff.Catalogue().LoadNotes(),
            Lines{RegistryTypeErrorText("bad") + "; every codec counts as not installed"});
}

// FFmpeg is the driver source of Linux only; Windows reads the registry and SYSTEM.INI, which
// windows_test covers.
#ifndef _WIN32
TEST(FfmpegDriverSource, WithoutTheLibrariesTheErrorNamesThem) {
  for (const char* absent : {"libperuton-absent-avformat.so", "libperuton-absent-avcodec.so"}) {
    const std::string avformat =
        absent == std::string_view("libperuton-absent-avformat.so") ? absent : kAvformatLibrary;
    // In the second round the first library has its normal name and only the codec library is
    // absent, so the error has to name whichever one failed.
    const Result<Lines> lines =
        FfmpegDriverSource(avformat, "libperuton-absent-avcodec.so").DriverLines();
    ASSERT_FALSE(lines) << absent;
    const std::string error = lines.Error().what();
    EXPECT_NE(error.find(absent), std::string::npos) << error;
  }
}

// "vidc.", four printable ASCII characters, " = ", a decoder name of a-z, 0-9 and "_".
bool IsFfmpegDriverLine(const std::string& line) {
  // The shortest valid line has 5 + 4 + 3 + 1 = 13 bytes. The size is tested first so that the
  // offsets used afterwards lie inside the line.
  if (line.size() < 13 || line.compare(0, 5, "vidc.") != 0 || line.compare(9, 3, " = ") != 0) {
    return false;
  }
  bool printable =
      std::all_of(line.begin() + 5, line.begin() + 9, [](char c) { return c >= 0x20 && c < 0x7F; });
  bool name = std::all_of(line.begin() + 12, line.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
  return printable && name;
}

TEST(FfmpegDriverSource, OneLinePerDecodableVideoCode) {
  const Result<Lines> lines = FfmpegDriverSource().DriverLines();
  if (!lines) GTEST_SKIP() << "FFmpeg libraries are not installed";
  const Lines& list = *lines;
  std::set<std::string> codes;
  for (const std::string& line : list) {
    EXPECT_TRUE(IsFfmpegDriverLine(line)) << line;
    // The code is the four bytes after "vidc."; insert reports false in second when an earlier
    // line already had it.
    EXPECT_TRUE(codes.insert(line.substr(5, 4)).second) << "twice: " << line;
  }
  EXPECT_NE(std::find(list.begin(), list.end(), "vidc.XVID = mpeg4"), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), "vidc.MJPG = mjpeg"), list.end());
}
#endif

// Length of the well-formed UTF-8 sequence at `i`, 0 when there is none.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
  // The cast is needed where char is signed: a byte such as 0xE3 would otherwise be negative and
  // pass as ASCII.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // The first byte fixes the length. Continuation bytes 80 to BF, and C0, C1 and F5 upwards,
  // cannot start a sequence and give 0.
  std::size_t n = b(i) < 0x80                    ? 1
                  : b(i) >= 0xC2 && b(i) <= 0xDF ? 2
                  : b(i) >= 0xE0 && b(i) <= 0xEF ? 3
                  : b(i) >= 0xF0 && b(i) <= 0xF4 ? 4
                                                 : 0;
  // A sequence cut off by the end of the string counts as none, which also keeps the loop below
  // inside it.
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  return n;
}

TEST(ShippedCatalogue, EveryCodeFindsItsOwnLineFirst) {
  // The build copies the catalogue beside every binary, this test's included.
  const Result<Lines> read = ReadTextLines(HostFileSystem(), ExeDir() + "fourcc.txt");
  ASSERT_TRUE(read);
  const Lines& lines = *read;
  ASSERT_FALSE(lines.empty());
  FileDriverSource none("/nonexistent/drivers.txt");
  AviInspector riff(none);
  riff.Catalogue().Load();
  // Proves that the inspector loaded the same file as the one read directly, so the checks below
  // hold for the catalogue in use.
  ASSERT_EQ(riff.Catalogue().FourCCList(), lines);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // Four bytes of code, a blank and at least one byte of description.
    ASSERT_GE(line.size(), 6u);
    EXPECT_EQ(line[4], ' ');
    for (std::size_t i = 0; i < line.size();) {
      std::size_t n = Utf8Length(line, i);
      // The ASSERT also keeps the loop finite, since a length of 0 would never advance i.
      ASSERT_NE(n, 0u) << "not UTF-8 at byte " << i;
      i += n;
    }
    // The first line holding a code wins, so this fails when an earlier description happens to
    // contain a later line's code in any letter case. A new catalogue line has to be worded and
    // placed with that in mind.
    EXPECT_EQ(riff.Catalogue().DescribeFourCC(UpperAscii(line.substr(0, 4))), line.substr(5) + " ");
  }
}

}  // namespace
}  // namespace peruton
