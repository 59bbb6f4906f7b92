// The content type of first bytes and the judgement of names, against the shipped database: the
// rule over a table of type pairs, kinds built byte by byte here, reads past the first bytes, and
// (when PERUTON_CONTENT_KINDS names the folder content_kinds.py filled) files made by real tools.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QMimeDatabase>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "content/content_type.h"
#include "content/families.h"
#include "content_bytes.h"
#include "content_verdict.h"
#include "platform/text.h"

namespace peruton {
namespace {

const ContentDatabase& Db() {
  return HostContentDatabase();
}

// The first 1024 bytes as the header reader hands them over, and the whole file behind them.
class MemoryFile : public InputFile {
 public:
  explicit MemoryFile(std::string bytes, bool fail_reads = false)
      : bytes_(std::move(bytes)), fail_reads_(fail_reads) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::uint64_t Position() const override { return 0; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    ++reads_at;
    largest_read = std::max(largest_read, n);
    if (fail_reads_ || offset >= bytes_.size()) return 0;
    n = std::min<std::size_t>(n, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  int reads_at = 0;
  std::size_t largest_read = 0;

 private:
  std::string bytes_;
  bool fail_reads_;
};

ContentType OfWhole(const std::string& bytes, MemoryFile* file = nullptr) {
  return Db().OfContent(std::string_view(bytes).substr(0, 1024), file);
}

// The judgement of the file name `name` against `content`, with the shipped table.
std::string Judge(const ContentType& content, std::string_view name) {
  return test::VerdictWord(JudgeName(Db(), HostContentFamilies(), content, name).judgement);
}

TEST(ContentRule, TypePairs) {
  struct Row {
    const char* content;
    bool weak;
    const char* extension;
    const char* verdict;
  };
  const Row rows[] = {
      {"application/pdf", false, ".pdf", "agrees"},
      {"application/pdf", false, ".PDF", "agrees"},  // patterns ignore case
      {"application/pdf", false, ".docx", "disguised"},
      // a container and the formats built on it, both ways
      {"application/zip", false, ".docx", "agrees"},
      {"application/zip", false, ".jar", "agrees"},
      {"application/zip", false, ".apk", "agrees"},
      {"application/epub+zip", false, ".zip", "agrees"},
      {"application/zip", false, ".jpg", "disguised"},
      {"application/x-ole-storage", false, ".msi", "agrees"},
      {"application/x-ole-storage", false, ".doc", "agrees"},
      {"application/vnd.ms-asf", false, ".wma", "agrees"},
      {"audio/ogg", false, ".opus", "agrees"},
      {"image/jpeg", false, ".jpe", "agrees"},
      // text: a weak guess agrees with any text extension, never with a binary kind's
      {"text/x-matlab", true, ".js", "agrees"},
      {"text/x-csrc", true, ".css", "agrees"},
      {"text/plain", true, ".csv", "agrees"},
      {"image/svg+xml", true, ".xml", "agrees"},
      {"text/html", true, ".jpg", "disguised"},
      // plain text names no kind: it says nothing against a binary kind's name
      {"text/plain", true, ".exe", "unknown"},
      {"text/plain", true, ".hlp", "unknown"},
      // text of a kind still disguises a name that a rule or a directory tells (.docx)
      {"text/html", true, ".docx", "disguised"},
      {"application/x-executable", false, ".txt", "disguised"},
      // an extension with several meanings agrees when one fits
      {"video/mp2t", false, ".ts", "agrees"},
      {"text/plain", true, ".ts", "agrees"},
      // nothing to judge
      {"", false, ".pdf", "unknown"},
      {"application/pdf", false, "", "unknown"},
      {"application/pdf", false, ".no-such-extension", "unknown"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.content) + " as " + row.extension);
    ContentType content;
    content.mime = row.content;
    content.weak = row.weak;
    EXPECT_EQ(Judge(content, std::string("x") + row.extension), row.verdict);
  }
  // Text of a kind says nothing against a name no rule can tell by its bytes (an X bitmap, which
  // is C source). QtCore's database (Windows) cannot say which types have rules: there the name
  // is judged as any other.
  ContentType c_source;
  c_source.mime = "text/x-csrc";
  c_source.weak = true;
  EXPECT_EQ(Judge(c_source, "x.xbm"),
            Db().HasSignature("image/x-xbitmap") ? "disguised" : "unknown");
  EXPECT_TRUE(Db().HasSignature("image/png"));
}

// What a container's directory, text bytes and compression prove, as the judgement weighs them.
TEST(ContentRule, RulesOfEvidence) {
  struct Row {
    const char* content;
    bool container_read;  // the directory was read whole
    bool word_start;      // the first bytes are text that begins with a plain word
    const char* name;
    const char* verdict;
  };
  const Row rows[] = {
      // a directory that shows none of a kind's parts rules that kind out...
      {"application/zip", true, false, "x.docx", "disguised"},
      {"application/zip", true, false, "x.jar", "disguised"},
      {"application/x-java-archive", true, false, "x.apk", "disguised"},
      {"application/x-ole-storage", true, false, "x.msi", "disguised"},
      {"application/vnd.ms-excel", true, false, "x.doc", "disguised"},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", true, false, "x.pptx",
       "disguised"},
      // ...but a template is a document of its kind, also when its directory was read
      {"application/vnd.oasis.opendocument.text-template", true, false, "x.odt", "agrees"},
      {"application/vnd.sun.xml.writer", true, false, "x.stw", "agrees"},
      {"application/vnd.oasis.opendocument.text-template", true, false, "x.ods", "disguised"},
      {"application/vnd.oasis.opendocument.text", true, false, "x.docx", "disguised"},
      // (the database makes a macro-enabled document a kind of document)
      {"application/vnd.ms-word.document.macroEnabled.12", true, false, "x.docx", "agrees"},
      {"application/vnd.ms-word.document.macroEnabled.12", true, false, "x.xlsm", "disguised"},
      // ...and not a kind it cannot tell, nor a broader one
      {"application/zip", true, false, "x.pages", "agrees"},
      {"application/x-java-archive", true, false, "x.zip", "agrees"},
      {"application/vnd.android.package-archive", true, false, "x.jar", "agrees"},
      {"application/vnd.ms-excel", true, false, "x.xls", "agrees"},
      // unread, the hierarchy and the families decide as before
      {"application/zip", false, false, "x.docx", "agrees"},
      {"application/x-ole-storage", false, false, "x.doc", "agrees"},
      // a signature that is the word text begins with does not outweigh a text name
      {"application/sparql-query", false, true, "Makefile", "agrees"},
      {"application/sparql-query", false, false, "Makefile", "disguised"},
      {"application/x-pak", false, true, "x.py", "agrees"},
      {"application/x-pak", false, true, "x.png", "disguised"},
      // XML saved gzip-compressed under its own name; gzip under a text name stays disguised
      {"application/gzip", false, false, "x.dia", "agrees"},
      {"application/gzip", false, false, "x.txt", "disguised"},
      // a name known whole stands for what its last extension says too
      {"application/gzip", false, false, "logo.xcf.gz", "agrees"},
      {"application/gzip", false, false, "logo.xcf", "disguised"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.content) + " as " + row.name);
    ContentType content;
    content.mime = row.content;
    content.from_signature = true;
    content.container_read = row.container_read;
    content.word_start = row.word_start;
    EXPECT_EQ(Judge(content, row.name), row.verdict);
  }
}

// The database's answer mended where its rules misread the first bytes.
TEST(ContentRule, MendedBySignature) {
  using namespace std::string_literals;
  struct Row {
    const char* what;
    std::string head;
    const char* mime;  // after the mending; empty for unknown
    bool word_start;
  };
  const std::string marshal = "\xe3\0\0\0\0\0\0\0\0\0\0\0\0<html><body>x</body></html>"s;
  const Row rows[] = {
      // CPython bytecode of 3.11 (magic 3495) and 3.12 (3531), whose strings look like HTML;
      // Python 2.7's (62211) without a flags word
      {"3.11", "\xa7\x0d\r\n\0\0\0\0\x12\x34\x56\x78\0\0\0\0"s + marshal,
       "application/x-python-bytecode", false},
      {"3.12", "\xcb\x0d\r\n\0\0\0\0\x12\x34\x56\x78\0\0\0\0"s + marshal,
       "application/x-python-bytecode", false},
      {"2.7", "\x03\xf3\r\n\x12\x34\x56\x78"s + marshal, "application/x-python-bytecode", false},
      // flags beyond the two bits in use: not bytecode, the database's answer stays
      {"3.11 with flags 4", "\xa7\x0d\r\n\x04\0\0\0\x12\x34\x56\x78\0\0\0\0"s + marshal,
       "text/html", false},
      // a Java class (version 52) and a Mach-O universal binary of two architectures
      {"Java class", "\xca\xfe\xba\xbe\0\0\0\x34\0\x1d\x0a\0"s, "application/x-java", false},
      {"Mach-O universal", "\xca\xfe\xba\xbe\0\0\0\x02\x01\0\0\x07\0\0\0\x03"s, "", false},
      // text: a plain word first, or not
      {"Makefile.in", "PREFIX = @prefix@\nCC = @CC@\n", "application/sparql-query", true},
      {"CMake's PACKAGES_FOUND.rst", "PACKAGES_FOUND\n--------------\n\nList of packages\n",
       "application/x-pak", true},
      {"PDF", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n", "application/pdf", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ContentType content = Db().OfContent(row.head, nullptr);
    MendBySignature(Db(), row.head, content);
    if (*row.mime == '\0') {
      EXPECT_FALSE(content.Known()) << content.mime;
    } else {
      EXPECT_EQ(content.mime, row.mime);
    }
    EXPECT_EQ(content.word_start, row.word_start);
  }
}

TEST(ContentRule, DoubleExtensionIsJudgedByTheLastOne) {
  const ContentType pe = OfWhole(std::string("MZ") + std::string(200, '\0'));
  EXPECT_EQ(Judge(pe, "invoice.pdf.exe"), "agrees");
  const ContentType pdf = OfWhole("%PDF-1.7\n" + std::string(100, ' '));
  EXPECT_EQ(Judge(pdf, "invoice.exe.pdf"), "agrees");
  EXPECT_EQ(Judge(pdf, "invoice.pdf.exe"), "disguised");
  const ContentType gz = OfWhole(std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10));
  EXPECT_EQ(Judge(gz, "src.tar.gz"), "agrees");
}

TEST(ContentRule, JudgementTexts) {
  ContentType pdf;
  pdf.mime = "application/pdf";
  pdf.description = Db().Description(pdf.mime);
  EXPECT_EQ(JudgementText(NameJudgement::kDisguised, pdf), "偽装の疑い：PDF ドキュメント");
  EXPECT_EQ(JudgementText(NameJudgement::kAgrees, pdf), "一致");
  EXPECT_EQ(JudgementText(NameJudgement::kUnknown, pdf), "");
}

TEST(ContentDatabase, DescriptionsAreJapaneseWhereTheDatabaseHasThem) {
  EXPECT_EQ(Db().Description("application/pdf"), "PDF ドキュメント");
  EXPECT_EQ(Db().Description("image/jpeg"), "JPEG 画像");  // the database's text ends in a blank
  EXPECT_EQ(Db().Description("application/x-xz"), "XZ アーカイブ");
  const std::vector<std::string> pdf = Db().Extensions("application/pdf");
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(pdf.front(), ".pdf");
}

TEST(ContentDatabase, EmptyAndGenericBinaryContentIsUnknown) {
  EXPECT_FALSE(OfWhole("").Known());
  EXPECT_FALSE(OfWhole(std::string("\x01\x02\x03\xfe\xfd", 5) + std::string(50, '\x7f')).Known());
}

// The ProTracker module's signature sits at 1080: read from the open file, past the 1024 bytes.
TEST(ContentDatabase, ReadsPastTheFirstBytesOnlyWhereTheAnswerMayNarrow) {
  const std::string mod = ContentBytes::Mod();
  EXPECT_FALSE(OfWhole(mod).Known());
  MemoryFile file(mod);
  EXPECT_EQ(OfWhole(mod, &file).mime, "audio/x-mod");
  EXPECT_LE(file.largest_read, kContentReadLimit);

  // A failed read leaves the answer of the first bytes.
  MemoryFile failing(mod, true);
  EXPECT_FALSE(OfWhole(mod, &failing).Known());
  EXPECT_EQ(failing.reads_at, 1);

  // A PNG is named from its first bytes; nothing more is read.
  const std::string png = ContentBytes::Png() + std::string(3000, '\0');
  MemoryFile png_file(png);
  EXPECT_EQ(OfWhole(png, &png_file).mime, "image/png");
  EXPECT_EQ(png_file.reads_at, 0);
}

TEST(ContentDatabase, KindsBuiltByteByByte) {
  for (const ContentBytes::Kind& kind : ContentBytes::Kinds()) {
    SCOPED_TRACE(kind.name);
    MemoryFile file(kind.bytes);
    const ContentType content = OfWhole(kind.bytes, &file);
    EXPECT_EQ(content.mime, kind.mime);
    // A program without an extension names no type.
    EXPECT_EQ(Judge(content, std::string("x") + kind.extension),
              *kind.extension ? "agrees" : "unknown");
    EXPECT_EQ(Judge(content, std::string("x") + kind.disguise), "disguised");
  }
}

// The content type QMimeDatabase gives, unknown (empty) for nothing and for generic binary data.
std::string QtType(std::string_view data) {
  const QMimeType type =
      QMimeDatabase().mimeTypeForData(QByteArray(data.data(), static_cast<qsizetype>(data.size())));
  const std::string name = type.name().toStdString();
  return type.isDefault() || name == "application/x-zerosize" ? std::string() : name;
}

// Where the database's caches are read directly, their answers are QtCore's: for every prefix of
// the kinds, for bytes changed in them, and for random bytes.
void ExpectQtCoresAnswers(const std::string& bytes, std::mt19937& random) {
  for (std::size_t length :
       {0, 1, 2, 3, 4, 5, 8, 12, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096}) {
    if (length > bytes.size()) break;
    std::string data = bytes.substr(0, length);
    EXPECT_EQ(Db().OfContent(data, nullptr).mime, QtType(data)) << "length " << length;
    if (length == 0) continue;
    for (int change = 0; change < 4; ++change) {
      std::string changed = data;
      changed[random() % changed.size()] = static_cast<char>(random());
      EXPECT_EQ(Db().OfContent(changed, nullptr).mime, QtType(changed)) << "length " << length;
    }
  }
}

TEST(ContentDatabase, TheSameAnswersAsQtCore) {
  std::mt19937 random(19);
  for (const ContentBytes::Kind& kind : ContentBytes::Kinds()) {
    SCOPED_TRACE(kind.name);
    ExpectQtCoresAnswers(kind.bytes, random);
  }
  for (int i = 0; i < 2000; ++i) {
    std::string junk(random() % 2048, '\0');
    for (char& c : junk) c = static_cast<char>(random() % (i % 2 ? 256 : 96) + (i % 2 ? 0 : 32));
    EXPECT_EQ(Db().OfContent(junk, nullptr).mime, QtType(junk)) << i;
  }
}

// The words of a text file of the database's folder, one list per line; empty where there is
// none (QtCore's own copy of the database has no such files).
std::vector<std::vector<std::string>> DatabaseLines(const char* name) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(std::string("/usr/share/mime/") + name);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string>& out = lines.emplace_back();
    for (std::string word; words >> word;) out.push_back(word);
  }
  return lines;
}

// Where the caches are read directly, the hierarchy of types is QtCore's: every type, alias and a
// name that is no type, against every type that is a parent, aliases of types and the types
// every other has without saying.
TEST(ContentDatabase, TheSameHierarchyAsQtCore) {
  const auto types = DatabaseLines("types"), aliases = DatabaseLines("aliases"),
             subclasses = DatabaseLines("subclasses");
  if (types.empty()) GTEST_SKIP() << "no /usr/share/mime/types here";
  std::vector<std::string> names{"x-none/nothing", "nothing", "text/x-none"};
  std::vector<std::string> ancestors{"text/plain", "application/octet-stream", "inode/directory",
                                     "all/all",    "x-none/nothing",           "text/x-none"};
  for (const auto& line : types) names.insert(names.end(), line.begin(), line.end());
  for (std::size_t i = 0; i < aliases.size(); ++i) {
    if (aliases[i].size() != 2) continue;
    names.push_back(aliases[i][0]);
    if (i % 5 == 0) ancestors.push_back(aliases[i][0]);
  }
  for (const auto& line : subclasses) {
    if (line.size() == 2) ancestors.push_back(line[1]);
  }
  std::sort(ancestors.begin(), ancestors.end());
  ancestors.erase(std::unique(ancestors.begin(), ancestors.end()), ancestors.end());
  const QMimeDatabase qt;
  int differences = 0;
  for (const std::string& name : names) {
    const QMimeType type = qt.mimeTypeForName(QString::fromStdString(name));
    for (const std::string& ancestor : ancestors) {
      const bool expected = type.inherits(QString::fromStdString(ancestor));
      if (Db().Inherits(name, ancestor) != expected && ++differences <= 10) {
        ADD_FAILURE() << name << " inherits " << ancestor << ": QtCore says " << expected;
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

// The files content_kinds.py made with real tools, each correctly named and disguised.
TEST(ContentKinds, FilesMadeByRealTools) {
  const char* dir = std::getenv("PERUTON_CONTENT_KINDS");
  if (!dir) GTEST_SKIP() << "PERUTON_CONTENT_KINDS is not set (tests/content_kinds.sh sets it)";
  std::ifstream manifest(std::string(dir) + "/manifest.tsv");
  ASSERT_TRUE(manifest) << dir;
  std::string line;
  int rows = 0;
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    std::string name, verdict, mime;
    std::getline(fields, name, '\t');
    std::getline(fields, verdict, '\t');
    std::getline(fields, mime, '\t');
    SCOPED_TRACE(name);
    const std::string path = std::string(dir) + "/" + name;
    auto file = HostFileSystem().Open(path).Value();
    std::string head(1024, '\0');
    head.resize(file->Read(head.data(), head.size()));
    const ContentType content = Db().OfContent(head, file.get());
    std::mt19937 random(7);
    ExpectQtCoresAnswers(test::Slurp(path), random);
    if (mime == "text") {
      EXPECT_TRUE(content.weak) << content.mime;
    } else {
      EXPECT_EQ(content.mime, mime);
    }
    EXPECT_FALSE(content.description.empty());
    // Text the database names no kind of is plain text, which is no evidence against a name.
    if (verdict == "disguised" && content.mime == "text/plain") verdict = "unknown";
    EXPECT_EQ(Judge(content, FileNameOf(path)), verdict);
    ++rows;
  }
  EXPECT_GT(rows, 0) << "the manifest is empty";
}

}  // namespace
}  // namespace peruton
