// The database read without QtCore, against QtCore: each type's description and extensions from
// its XML file, names that are not ASCII matched against the globs, the folders the database is
// looked for in; and the reader of a type's XML file over texts made to test it.
#include <gtest/gtest.h>
#include <QDir>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/cached_database.h"
#include "content/mime_type_file.h"
#include "content/qt_mime.h"
#ifndef _WIN32
#include "platform/data_folders.h"
#endif

namespace peruton {
namespace {

// The database read from the caches, as the command line on Linux reads it; skipped where the
// caches do not decide (Windows, whose database is QtCore's own).
const ContentDatabase* Cached() {
  static const CachedLoad load = LoadCachedDatabase(QtMimeFolders());
  return load.database.get();
}

TEST(CachedDatabase, TheSameDescriptionsAndExtensionsAsQtCore) {
  if (!Cached()) GTEST_SKIP() << "the caches do not decide here";
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  int differences = 0, japanese = 0;
  for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
    const std::string name = type.name().toStdString();
    const std::string description = type.comment().trimmed().toStdString();
    std::vector<std::string> extensions;
    const QString preferred = type.preferredSuffix();
    if (!preferred.isEmpty()) extensions.push_back("." + preferred.toStdString());
    for (const QString& suffix : type.suffixes()) {
      const std::string dotted = "." + suffix.toStdString();
      if (std::find(extensions.begin(), extensions.end(), dotted) == extensions.end()) {
        extensions.push_back(dotted);
      }
    }
    japanese += description != type.name().toStdString() &&
                std::any_of(description.begin(), description.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0xE3; });
    if ((Cached()->Description(name) != description || Cached()->Extensions(name) != extensions) &&
        ++differences <= 10) {
      ADD_FAILURE() << name << ": " << Cached()->Description(name) << " against QtCore's "
                    << description;
    }
  }
  QLocale::setDefault(saved);
  EXPECT_EQ(differences, 0);
  EXPECT_GT(japanese, 500) << "most types have a Japanese description";
  // An alias is described as its type; a name no list holds has nothing.
  EXPECT_EQ(Cached()->Description("application/x-pdf"), Cached()->Description("application/pdf"));
  EXPECT_EQ(Cached()->Description("x-none/nothing"), "");
  EXPECT_TRUE(Cached()->Extensions("x-none/nothing").empty());
}

std::vector<std::string> QtTypesOfName(const std::string& name) {
  std::vector<std::string> types;
  for (const QMimeType& type :
       QMimeDatabase().mimeTypesForFileName(QString::fromUtf8(name.data(), name.size()))) {
    if (type.isValid()) types.push_back(type.name().toStdString());
  }
  // QtCore lists a type twice where a package gave its glob to an alias of it.
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  return types;
}

// Names with characters beyond ASCII around and inside every pattern of the database: a Japanese
// name, a character of two UTF-16 units where a pattern has "?", the two characters that lower to
// ASCII, and bytes that are no UTF-8.
TEST(CachedDatabase, TheSameTypesAsQtCoreForNamesThatAreNotAscii) {
  if (!Cached()) GTEST_SKIP() << "the caches do not decide here";
  std::set<std::string> names = {"写真.JPG",
                                 "写真.jpg",
                                 "ﾃｽﾄ.tar.gz",
                                 "日本語",
                                 "x.\xC3\xA9",
                                 "\xF0\x9F\x98\x80.png",
                                 "x.an\xF0\x9F\x98\x80",
                                 "x.anim\xC3\xA9",
                                 "\xE2\x84\xAA"
                                 "eyring",
                                 "x.\xE2\x84\xAA"
                                 "ra",
                                 "x.zip\xE2\x84\xAA",
                                 "MAKEF\xC4\xB0LE",
                                 "x.\xC4\xB0"
                                 "ni",
                                 "x.m\xC4\xB0",
                                 "\xFF.png",
                                 "x.\xFF",
                                 "x.an\xFF",
                                 "x.an\xE3\x81",
                                 "x.an\xED\xA0\x80",
                                 "x.an\xC0\xAF",
                                 "x.an\xF4\x90\x80\x80",
                                 "x.a\xC3\xA9\xC3\xA9"};
  for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
    for (const QString& pattern : type.globPatterns()) {
      std::string plain = pattern.toStdString();
      std::replace(plain.begin(), plain.end(), '*', 'x');
      std::string wide = plain, kelvin = plain, dotted_i = plain;
      for (std::size_t at; (at = wide.find_first_of("?[")) != std::string::npos;) {
        const std::size_t end = wide[at] == '[' ? wide.find(']', at) : at;
        wide.replace(at, end == std::string::npos ? 1 : end - at + 1, "\xF0\x9F\x98\x80");
      }
      if (const std::size_t k = kelvin.find_first_of("kK"); k != std::string::npos) {
        kelvin.replace(k, 1, "\xE2\x84\xAA");
      }
      if (const std::size_t i = dotted_i.find_first_of("iI"); i != std::string::npos) {
        dotted_i.replace(i, 1, "\xC4\xB0");
      }
      names.insert({"写真" + plain, wide, kelvin, dotted_i, "\xFF" + plain, plain + "\xC3\xA9"});
    }
  }
  int differences = 0;
  for (const std::string& name : names) {
    if (Cached()->OfName(name) != QtTypesOfName(name) && ++differences <= 10) {
      ADD_FAILURE() << "name '" << name << "'";
    }
  }
  EXPECT_EQ(differences, 0);
}

#ifndef _WIN32
// The folders of shared data as QStandardPaths finds them, over the environment a user may give.
TEST(SharedDataFolders, AsQtCoreFindsThem) {
  struct Case {
    const char* home;  // nullptr: unset
    const char* data_home;
    const char* data_dirs;
  } cases[] = {
      {"/home/u", nullptr, nullptr},
      {"/home/u/", "", ""},
      {"/home//u/./x/..", nullptr, "/opt/share:/usr/share"},
      {"", nullptr, nullptr},
      {nullptr, nullptr, nullptr},
      {"/home/u", "/data/home/", "relative/share:/usr/share/:/usr//share:/usr/share/../share"},
      {"/home/u", "relative", "::/a:"},
      {"/home/u", "/x", ":"},
  };
  auto set = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  const auto keep = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> home = keep("HOME"), data_home = keep("XDG_DATA_HOME"),
                                   data_dirs = keep("XDG_DATA_DIRS");
  for (const Case& c : cases) {
    set("HOME", c.home);
    set("XDG_DATA_HOME", c.data_home);
    set("XDG_DATA_DIRS", c.data_dirs);
    std::vector<std::string> qt;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
      qt.push_back(folder.toStdString());
    }
    EXPECT_EQ(SharedDataFolders(), qt) << "HOME=" << (c.home ? c.home : "(unset)")
                                       << " XDG_DATA_HOME=" << (c.data_home ? c.data_home : "")
                                       << " XDG_DATA_DIRS=" << (c.data_dirs ? c.data_dirs : "");
  }
  set("HOME", home ? home->c_str() : nullptr);
  set("XDG_DATA_HOME", data_home ? data_home->c_str() : nullptr);
  set("XDG_DATA_DIRS", data_dirs ? data_dirs->c_str() : nullptr);
}

TEST(SharedDataFolders, CleanPathAsQDir) {
  for (const char* path : {"/", "//", "/usr//share/./mime/", "/a/../..", "/a/b/../../c", "a/../..",
                           "../x", "./", "", "a//b/", "/..", "/./.", "a/./b/.."}) {
    EXPECT_EQ(CleanPath(path), QDir::cleanPath(QString::fromUtf8(path)).toStdString())
        << "'" << path << "'";
  }
}
#endif

// The reader of a type's file over texts made for it: each row the file's text and what it gives.
TEST(MimeTypeFile, ReadAsQtCoreReadsIt) {
  struct Case {
    const char* name;
    std::string xml;
    std::optional<std::string> description;  // nothing: no type's file
    std::vector<std::string> patterns;
  } cases[] = {
      {"as update-mime-database writes it",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mime-type "
       "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\" type=\"image/png\">\n"
       "  <!--Created automatically by update-mime-database. DO NOT EDIT!-->\n"
       "  <comment>PNG image</comment>\n  <comment xml:lang=\"ja\">PNG 画像</comment>\n"
       "  <comment xml:lang=\"ko\">PNG 그림</comment>\n  <glob pattern=\"*.png\"/>\n"
       "</mime-type>\n",
       "PNG 画像",
       {"*.png"}},
      {"untranslated only",
       "<mime-type type='a/b'><comment>Plain</comment></mime-type>",
       "Plain",
       {}},
      {"entities and references",
       "<mime-type type=\"a/b\"><comment xml:lang=\"ja\">A &amp; B &lt;&#x3042;&#12354;&gt; "
       "&unknown; &#xD800;</comment></mime-type>",
       "A & B <ああ> &unknown; ",
       {}},
      {"CDATA",
       "<mime-type type=\"a/b\"><comment><![CDATA[x <y> & z]]></comment></mime-type>",
       "x <y> & z",
       {}},
      {"main pattern first, each once, after a delete-all",
       "<mime-type type=\"a/b\"><glob pattern=\"*.old\"/><glob-deleteall/>"
       "<glob pattern=\"Makefile\"/><glob pattern=\"*.mk\"/><glob pattern=\"Makefile\"/>"
       "<glob pattern=\"*.MK\" case-sensitive=\"true\"/></mime-type>",
       "",
       {"*.mk", "Makefile", "*.MK"}},
      {"nested elements are skipped",
       "<mime-type type=\"a/b\"><magic><match value=\"x\"><comment>no</comment></match></magic>"
       "<sub-class-of type=\"c/d\"/><comment xml:lang=\"ja\">はい</comment></mime-type>",
       "はい",
       {}},
      {"a later comment in a language replaces an earlier",
       "<mime-type type=\"a/b\"><comment xml:lang=\"ja\">一</comment>"
       "<comment xml:lang=\"ja\">二</comment></mime-type>",
       "二",
       {}},
      {"prefixed root",
       "<m:mime-type xmlns:m=\"x\" type=\"a/b\"><m:comment>P</m:comment></m:mime-type>",
       "P",
       {}},
      {"empty root", "<mime-type type=\"a/b\"/>", "", {}},
      {"no type", "<mime-type><comment>x</comment></mime-type>", std::nullopt, {}},
      {"another root", "<other type=\"a/b\"/>", std::nullopt, {}},
      {"nothing", "", std::nullopt, {}},
      {"cut short", "<mime-type type=\"a/b\"><comment>x</comm", "", {}},
      {"an unclosed tag",
       "<mime-type type=\"a/b\"><glob pattern=\"*.x\"/><glob pattern=",
       "",
       {"*.x"}},
  };
  for (const Case& c : cases) {
    const std::optional<MimeTypeFile> file = ReadMimeTypeFile(c.xml);
    ASSERT_EQ(file.has_value(), c.description.has_value()) << c.name;
    if (!file) continue;
    EXPECT_EQ(file->description, *c.description) << c.name;
    EXPECT_EQ(file->patterns, c.patterns) << c.name;
  }
  EXPECT_EQ(ExtensionsOfPatterns({"*.mk", "Makefile", "*.MK", "*.", "*.tar.*", "*.[ch]", "*.mk"}),
            (std::vector<std::string>{".mk", ".MK", ".[ch]"}));
}

}  // namespace
}  // namespace peruton
