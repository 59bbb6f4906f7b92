// The name side of the disguised-file scan: the database's globs matched on whole names as
// QtCore matches them, the shipped table of families, extensions and backup suffixes over honest
// files and the same bytes under foreign names, and the check of mime.cache files.
#include <gtest/gtest.h>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "content/content_type.h"
#include "content/families.h"
#include "content/mime_cache.h"
#include "content_bytes.h"
#include "content_verdict.h"

namespace peruton {
namespace {

const ContentDatabase& Db() {
  return HostContentDatabase();
}

std::vector<std::string> QtTypesOfName(const std::string& name) {
  std::vector<std::string> types;
  for (const QMimeType& type : QMimeDatabase().mimeTypesForFileName(QString::fromStdString(name))) {
    if (type.isValid()) types.push_back(type.name().toStdString());
  }
  // A package that gives its glob to an alias (LibreOffice's "application/vnd.ms-word") makes
  // QtCore list the type it stands for twice: the types are what a name stands for.
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  return types;
}

// Names made from every pattern of the database, in the cases a user gives them, and around
// them: what a matcher of the globs could get wrong.
std::set<std::string> NamesFromPatterns() {
  std::set<std::string> names = {
      "",          "x",          ".png",        "png",         "x.",
      "Makefile",  "makefile",   "Makefile.am", "GNUmakefile", "README",
      "readme.md", "README.md",  "libz.so.1",   "libz.so",     "x.so.1.2.3",
      "x.so.a",    "123.vdr",    "12.vdr",      "x.anim7",     "x.anim0",
      "x.animj",   "foo~",       "x.C",         "x.c",         "X.PNG",
      "x.Png",     "src.tar.gz", "SRC.TAR.GZ",  "x.tar.bz2",   "core",
      "CORE",      "x.1",        "tclsh8.6",    "x.10",        "invoice.pdf.exe",
      "a.b.c.d",   "install",    "INSTALL",     "ChangeLog",   "x.desktop",
      "x.DESKTOP", "xx",
  };
  for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
    for (const QString& pattern : type.globPatterns()) {
      const std::string p = pattern.toStdString();
      std::string plain = p;
      std::replace(plain.begin(), plain.end(), '*', 'x');
      std::string digits = plain;
      for (char& c : digits) {
        if (c == '[' || c == ']') c = '1';
      }
      for (const std::string& name : {plain, digits, "a" + plain, plain + "x"}) {
        names.insert(name);
        std::string upper = name;
        for (char& c : upper) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        names.insert(upper);
      }
    }
  }
  return names;
}

TEST(NameGlobs, TheSameTypesAsQtCoreForEveryPatternsNames) {
  for (const std::string& name : NamesFromPatterns()) {
    EXPECT_EQ(Db().OfName(name), QtTypesOfName(name)) << "name '" << name << "'";
  }
}

// The names of a whole system tree, where one is there (not on Windows).
TEST(NameGlobs, TheSameTypesAsQtCoreForTheNamesOfASystem) {
  std::set<std::string> names;
  std::error_code error;
  for (const char* root : {"/usr/share", "/usr/lib", "/etc", "/usr/bin"}) {
    auto it = std::filesystem::recursive_directory_iterator(
        root, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator() && names.size() < 40000;
         it.increment(error)) {
      names.insert(it->path().filename().string());
    }
  }
  if (names.empty()) GTEST_SKIP() << "no system tree here";
  for (const std::string& name : names) {
    EXPECT_EQ(Db().OfName(name), QtTypesOfName(name)) << "name '" << name << "'";
  }
}

TEST(NameGlobs, Wildcards) {
  struct Row {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Row rows[] = {
      {"*.so.[0-9]*", "libz.so.1", true},
      {"*.so.[0-9]*", "libz.so.1.2.13", true},
      {"*.so.[0-9]*", "libz.so.x", false},
      {"*.so.[0-9]*", "libz.so", false},
      {"*.[1-9]", "ls.1", true},
      {"*.[1-9]", "ls.0", false},
      {"[!a]x", "bx", true},
      {"[!a]x", "ax", false},
      {"x?z", "xyz", true},
      {"x?z", "xz", false},
      {"readme*", "readme", true},
      {"readme*", "readme.txt", true},
      {"*", "", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXcYb", false},
      {"[", "[", true},
      {"x[", "x[", true},
      // A character beyond ASCII is one UTF-16 unit to "?" and "[!...]", or two beyond the
      // Basic Multilingual Plane; a byte that is no UTF-8 is one.
      {"x?z", "x\xC3\xA9z", true},
      {"x?z", "x\xE5\x86\x99z", true},
      {"x?z", "x\xF0\x9F\x98\x80z", false},
      {"x??z", "x\xF0\x9F\x98\x80z", true},
      {"[!a]x", "\xC3\xA9x", true},
      {"[a-z]x", "\xC3\xA9x", false},
      {"x?z", "x\xFFz", true},
      {"x??z", "x\xE5\x86z", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(WildcardMatches(row.pattern, GlobSubjectsOf(row.name).name), row.matches)
        << row.pattern << " on " << row.name;
  }
  // Lower case as QString::toLower gives it: ASCII letters, and the two characters that lower to
  // ASCII.
  const GlobSubjects kelvin = GlobSubjectsOf("A\xE2\x84\xAA\xC4\xB0\xC3\x89");
  EXPECT_EQ(kelvin.name, "A\x80\x80\x80");
  EXPECT_EQ(kelvin.lower, "aki\x80\x80");
}

// --- The table of families -------------------------------------------------------------------

std::string Elf(char type) {
  return std::string(
             "\x7f"
             "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
             16) +
         std::string(1, type) + std::string("\0\x3e\0", 3) + std::string(44, '\0');
}

std::string Pdf() {
  return "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n";
}

std::string JudgeBytes(const std::string& bytes, const std::string& name) {
  const ContentType content = Db().OfContent(
      std::string_view(bytes).substr(0, std::min<std::size_t>(bytes.size(), 1024)), nullptr);
  return test::VerdictWord(JudgeName(Db(), HostContentFamilies(), content, name).judgement);
}

// Each family, extension and suffix of the table: the honest file it is there for agrees, and the
// same bytes under a foreign name are still disguised.
TEST(ContentFamilies, HonestFilesAgreeAndForeignNamesAreDisguised) {
  const std::string pem =
      "-----BEGIN CERTIFICATE-----\n"
      "MIIBszCCAVmgAwIBAgIUQ0VSVElGSUNBVEUAAAAAAAAAAAAwCgYIKoZIzj0EAwIw\n"
      "-----END CERTIFICATE-----\n";
  const std::string key =
      "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIA==\n-----END PRIVATE KEY-----\n";
  const std::string ssh = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA user@host\n";
  const std::string ole =
      std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + std::string(504, '\0');
  const std::string mht =
      "From: <Saved by Blink>\r\nSnapshot-Content-Location: https://example.org/\r\n"
      "Subject: Example\r\nDate: Thu, 17 Dec 2026 01:00:00 -0000\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"----x\"\r\n\r\n";
  const std::string ttf =
      std::string("\0\x01\0\0\0\x0c\0\x80\0\x03\0\x40", 12) + "cmap" + std::string(200, '\0');
  const std::string pe =
      std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0", 16) + std::string(48, '\0');
  const std::string ld_script =
      "/* GNU ld script\n   Use the shared library. */\nGROUP ( libc.so.6 )\n";
  const std::string gomod = "module example.org/x\n\ngo 1.21\n";
  const std::string gzip("\x1f\x8b\x08\0\0\0\0\0\0\x03\x01\0\0\xff\xff", 15);
  const std::string script = "#!/bin/sh\necho hi\n";
  const std::string dts = "export declare function glob(pattern: string): string[];\n";
  const std::string manual = ".TH LS 1\n.SH NAME\nls \\- list directory contents\n";
  // The starts of a pack that git gc wrote (version 2, 3 objects), an 8-bit Sun raster image
  // that ImageMagick wrote, a PNG and a ZIP.
  const std::string git_pack("PACK\0\0\0\x02\0\0\0\x03\x95\x0ax\x9c", 16);
  const std::string sun_raster("\x59\xa6\x6a\x95\0\0\0\x10\0\0\0\x10\0\0\0\x08\0\0\x01\0", 20);
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  const std::string zip("PK\x03\x04\x14\0\0\0\x08\0", 10);

  struct Row {
    const char* what;
    std::string bytes;
    const char* name;
    const char* verdict;
  };
  const Row rows[] = {
      // ELF: programs, shared libraries (versioned too), objects, static libraries
      {"shared library", Elf(3), "libz.so.1", "agrees"},
      {"shared library", Elf(3), "libz.so", "agrees"},
      {"shared library", Elf(3), "libssl.so.3", "agrees"},
      {"shared library", Elf(3), "holiday.jpg", "disguised"},
      {"object", Elf(1), "crt1.o", "agrees"},
      {"object", Elf(1), "libmcheck.a", "agrees"},
      {"program", Elf(2), "report.pdf", "disguised"},
      // certificates and keys
      {"PEM certificate", pem, "ACCVRAIZ1.crt", "agrees"},
      {"PEM certificate", pem, "cert.pem", "agrees"},
      {"PEM certificate", pem, "cert.png", "disguised"},
      {"PEM key", key, "key.pem", "agrees"},
      {"PEM key", key, "server.key", "agrees"},
      {"OpenSSH key", ssh, "id_ed25519.pub", "agrees"},
      // plain text names no kind a name could disguise
      {"OpenSSH key", ssh, "id_ed25519.jpg", "unknown"},
      // OLE compound files
      {"OLE", ole, "budget.xls", "agrees"},
      {"OLE", ole, "slides.ppt", "agrees"},
      {"OLE", ole, "setup.msi", "agrees"},
      {"OLE", ole, "budget.pdf", "disguised"},
      // MIME documents
      {"saved web page", mht, "page.mht", "agrees"},
      {"saved web page", mht, "page.mhtml", "agrees"},
      {"saved web page", mht, "page.exe", "disguised"},
      // fonts
      {"TrueType", ttf, "DejaVuSans.ttf", "agrees"},
      {"TrueType", ttf, "font.otf", "agrees"},
      {"TrueType", ttf, "font.png", "disguised"},
      // Windows programs under every name Windows gives them
      {"PE", pe, "setup.exe", "agrees"},
      {"PE", pe, "kernel32.dll", "agrees"},
      {"PE", pe, "DRIVER.SYS", "agrees"},
      {"PE", pe, "control.ocx", "agrees"},
      {"PE", pe, "desk.cpl", "agrees"},
      {"PE", pe, "bubbles.scr", "agrees"},
      {"PE", pe, "shimx64.efi", "agrees"},
      {"PE", pe, "shell32.dll.mui", "agrees"},
      {"PE", pe, "invoice.pdf", "disguised"},
      {"ELF named as a Windows library", Elf(3), "kernel32.dll", "disguised"},
      {"PDF named as a program", Pdf(), "invoice.pdf.exe", "disguised"},
      {"script named as a screen saver", script, "bubbles.scr", "disguised"},
      {"script named as a driver", script, "driver.sys", "disguised"},
      // text under extensions the database knows only as binary kinds
      {"go.mod", gomod, "go.mod", "agrees"},
      {"Fortran module", gzip, "ieee_arithmetic.mod", "agrees"},
      {"ELF named as a module list", Elf(2), "modules.mod", "disguised"},
      {"GNU ld script", ld_script, "libc.so", "agrees"},
      {"GNU ld script", ld_script, "libm.a", "agrees"},
      {"PDF named as a library", Pdf(), "libc.so", "disguised"},
      {"TypeScript module", dts, "index.d.mts", "agrees"},
      {"TypeScript module", dts, "index.d.cts", "agrees"},
      {"PDF named as TypeScript", Pdf(), "index.d.mts", "disguised"},
      {"vim tutor", "= Benvenuto alla guida di VIM =\n", "tutor.it", "agrees"},
      {"vim tutor", "= Vitajte v navode VIM =\n", "tutor.sk", "agrees"},
      {"Impulse Tracker module named by language", Elf(2), "tutor.it", "disguised"},
      {"certificate with a text header", "Subject: CN=x\n" + pem, "chain.crt", "agrees"},
      // backups are judged by the name before their suffix
      {"backup", Elf(3), "libz.so.1.dpkg-old", "agrees"},
      {"backup", Pdf(), "manual.pdf.bak", "agrees"},
      {"backup", Pdf(), "manual.pdf~", "agrees"},
      {"backup", Pdf(), "manual.pdf.orig", "agrees"},
      {"backup", Elf(2), "photo.jpg.old", "disguised"},
      // types that stand for text only say nothing of binary content
      {"versioned program", Elf(2), "tclsh8.6", "unknown"},
      {"program named install", Elf(2), "install", "unknown"},
      {"certificate hash link", pem, "3bde41ac.1", "unknown"},
      {"manual page", manual, "ls.1", "agrees"},
      // Illustrator files saved PDF-compatible
      {"Illustrator", Pdf(), "logo.ai", "agrees"},
      // git's packs, Sun raster images, PNG favicons, Java web archives under their own names
      {"git pack", git_pack, "pack-4b825dc642cb6eb9a060e54bf8d69288fbee4904.pack", "agrees"},
      {"git pack", git_pack, "photo.jpg", "disguised"},
      {"Sun raster", sun_raster, "image.ras", "agrees"},
      {"Sun raster", sun_raster, "image.exe", "disguised"},
      {"PNG", png, "favicon.ico", "agrees"},
      {"PNG", png, "favicon.exe", "disguised"},
      {"Java archive", zip, "site.war", "agrees"},
      {"Java archive", zip, "app.ear", "agrees"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(JudgeBytes(row.bytes, row.name), row.verdict) << row.what << " as " << row.name;
  }
  // Every backup suffix the package tools and editors leave.
  for (const char* suffix :
       {".old", ".bak", ".orig", ".dpkg-old", ".dpkg-dist", ".dpkg-new", ".dpkg-bak", ".ucf-old",
        ".ucf-dist", ".ucf-new", ".save", "~", ".BAK"}) {
    EXPECT_EQ(JudgeBytes(Pdf(), std::string("manual.pdf") + suffix), "agrees") << suffix;
    EXPECT_EQ(JudgeBytes(Pdf(), std::string("photo.jpg") + suffix), "disguised") << suffix;
  }
}

TEST(ContentFamilies, TheTableIsReadAndItsBadLinesNamed) {
  std::vector<std::string> notes;
  const ContentFamilies table = ContentFamilies::Parse(
      "# comment\n"
      "family A type/a type/b  # trailing comment\n"
      "names type/a .AAA .bbb\n"
      "text .TXT2\n"
      "textual type/t\n"
      "backup .Old ~\n"
      "family lonely\n"
      "bogus line here\n"
      "\r\n",
      notes);
  EXPECT_EQ(notes, (std::vector<std::string>{"line 7 is not an entry of the table",
                                             "line 8 is not an entry of the table"}));
  EXPECT_EQ(table.TypesOfExtension(".aaa"), std::vector<std::string>{"type/a"});
  EXPECT_EQ(table.TypesOfExtension(".BBB"), std::vector<std::string>{"type/a"});
  EXPECT_TRUE(table.TypesOfExtension(".ccc").empty());
  EXPECT_TRUE(table.NamesText(".txt2"));
  EXPECT_FALSE(table.NamesText(".txt"));
  EXPECT_TRUE(table.TextualType("type/t"));
  EXPECT_EQ(table.WithoutBackupSuffixes("x.conf.OLD~"), "x.conf");
  EXPECT_EQ(table.WithoutBackupSuffixes(".old"), ".old");  // nothing would be left
  EXPECT_EQ(table.WithoutBackupSuffixes("x.conf"), "x.conf");
}

TEST(ContentFamilies, TheShippedTableLoadsWithoutNotes) {
  EXPECT_TRUE(FamiliesLoadNotes().empty()) << FamiliesLoadNotes().front();
}

// --- Checking caches ------------------------------------------------------------------------

// A cache built in code: the header, then lists appended with their offsets patched in.
class CacheBuilder {
 public:
  CacheBuilder() : bytes_(40, '\0') {
    bytes_[1] = 1;
    bytes_[3] = 2;
    // Every list starts out empty, at one shared count of zero (followed by the zeros the
    // suffix tree and the magic list have after their counts).
    const std::uint32_t empty = Add(U32(0) + U32(0) + U32(0));
    for (std::uint32_t at = 4; at < 40; at += 4) Patch(at, empty);
  }
  static std::string U32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
  }
  std::uint32_t Add(const std::string& bytes) {
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    bytes_ += bytes;
    return at;
  }
  void Patch(std::uint32_t at, std::uint32_t value) { bytes_.replace(at, 4, U32(value)); }
  // One magic rule whose matchlets, `levels` deep, all share the same two children: every level
  // doubles the matchlets a match walks.
  void SharedChildren(int levels) {
    const std::uint32_t type = Add(std::string("x/y\0", 4));
    const std::uint32_t value = Add("A");
    std::uint32_t children = 0;
    std::uint32_t count = 0;
    for (int level = 0; level < levels; ++level) {
      std::string pair;
      for (int k = 0; k < 2; ++k) {
        pair +=
            U32(0) + U32(1) + U32(1) + U32(1) + U32(value) + U32(0) + U32(count) + U32(children);
      }
      children = Add(pair);
      count = 2;
    }
    const std::uint32_t rules = Add(U32(50) + U32(type) + U32(count) + U32(children));
    Patch(24, Add(U32(1) + U32(0) + U32(rules)));
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::string SystemCache() {
  for (const QString& folder :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                 QStandardPaths::LocateDirectory)) {
    std::ifstream in((folder + QStringLiteral("/mime.cache")).toStdString(), std::ios::binary);
    if (in) return std::string(std::istreambuf_iterator<char>(in), {});
  }
  return {};
}

// An interrupted update leaves a cache cut short anywhere. update-mime-database writes the
// generic icon list last; what follows it no list points to, so the cuts before its end must fail.
TEST(MimeCacheCheck, TheSystemsCachePassesAndEveryCutOfItsListsFails) {
  const std::string cache = SystemCache();
  if (cache.empty()) GTEST_SKIP() << "no mime.cache here";
  EXPECT_EQ(CheckMimeCache(cache), std::nullopt);
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t{static_cast<unsigned char>(cache[at])} << 24 |
           std::uint32_t{static_cast<unsigned char>(cache[at + 1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(cache[at + 2])} << 8 |
           static_cast<unsigned char>(cache[at + 3]);
  };
  const std::size_t data = u32(36) + 4 + 8 * std::size_t{u32(u32(36))};
  ASSERT_LE(data, cache.size());
  std::mt19937 random(5);
  std::vector<std::size_t> lengths = {0, 1, 4, 39, 40, 41, 100, data / 2, data - 1};
  for (int i = 0; i < 60; ++i) lengths.push_back(random() % data);
  for (std::size_t length : lengths) {
    EXPECT_NE(CheckMimeCache(cache.substr(0, length)), std::nullopt) << "cut at " << length;
  }
}

TEST(MimeCacheCheck, CraftedCachesFail) {
  CacheBuilder empty;
  EXPECT_EQ(CheckMimeCache(empty.Bytes()), std::nullopt);

  struct Row {
    const char* what;
    std::string bytes;
  };
  std::vector<Row> rows;
  CacheBuilder version = empty;
  version.Patch(0, 0x00020000);
  rows.push_back({"version 2.0", version.Bytes()});
  CacheBuilder outside = empty;
  outside.Patch(12, 0x7fffffff);
  rows.push_back({"a list outside the file", outside.Bytes()});
  CacheBuilder count = empty;
  count.Patch(count.Add(CacheBuilder::U32(1) + CacheBuilder::U32(0)), 0xffffffff);
  count.Patch(20, static_cast<std::uint32_t>(count.Bytes().size() - 8));
  rows.push_back({"a count larger than the file", count.Bytes()});
  CacheBuilder string = empty;
  const std::uint32_t glob_list = string.Add(CacheBuilder::U32(1) + CacheBuilder::U32(40) +
                                             CacheBuilder::U32(0) + CacheBuilder::U32(50));
  string.Add("*.x");  // the last string of the file has no end
  string.Patch(glob_list + 4, static_cast<std::uint32_t>(string.Bytes().size() - 3));
  string.Patch(20, glob_list);
  rows.push_back({"a string without its end", string.Bytes()});
  CacheBuilder loop = empty;
  const std::uint32_t node =
      loop.Add(CacheBuilder::U32('x') + CacheBuilder::U32(1) + CacheBuilder::U32(0));
  loop.Patch(node + 8, node);  // the node is its own child
  loop.Patch(16, loop.Add(CacheBuilder::U32(1) + CacheBuilder::U32(node)));
  rows.push_back({"a suffix tree that loops", loop.Bytes()});
  CacheBuilder shared;
  shared.SharedChildren(24);
  rows.push_back({"children shared over 24 levels", shared.Bytes()});
  CacheBuilder magic_loop;
  magic_loop.SharedChildren(1);
  // The first matchlet's child list becomes the list it is in.
  const std::string& bytes = magic_loop.Bytes();
  const std::uint32_t rule_list = static_cast<std::uint32_t>(bytes.size()) - 12;
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24 |
           std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8 |
           static_cast<unsigned char>(bytes[at + 3]);
  };
  const std::uint32_t rule = u32(rule_list + 8);
  const std::uint32_t matchlets = u32(rule + 12);
  magic_loop.Patch(matchlets + 24, 2);
  magic_loop.Patch(matchlets + 28, matchlets);
  rows.push_back({"magic children that loop", magic_loop.Bytes()});
  for (const Row& row : rows) {
    EXPECT_NE(CheckMimeCache(row.bytes), std::nullopt) << row.what;
  }
  // A few shared levels stay within the limit and pass.
  CacheBuilder shallow;
  shallow.SharedChildren(4);
  EXPECT_EQ(CheckMimeCache(shallow.Bytes()), std::nullopt);
}

}  // namespace
}  // namespace peruton
