// The kinds told from containers' directories: archives built entry by entry for each kind and
// each look-alike, files real tools made, and the types named checked against the database.
#include "structure/container_kind.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <set>

#include "container_builders.h"

namespace peruton {

// GoogleTest finds this by argument-dependent lookup, so it stands in the namespace of
// ContainerKind and not in the unnamed one below. A failed EXPECT_EQ then shows both kinds in
// nearly the form the case tables are written in, such as {"application/msword", {"WordDocument"
// }}, instead of a dump of bytes.
void PrintTo(const ContainerKind& kind, std::ostream* os) {
  *os << "{\"" << kind.mime << "\", {";
  // Each name is followed by a space, the last one too, and nothing in it is escaped: the text is
  // for a person reading a failure and is not parsed again.
  for (const std::string& e : kind.evidence) *os << '"' << e << "\" ";
  *os << "}}";
}
// EXPECT_EQ needs this, and finds it the same way as PrintTo. Both parts count: a kind with the
// right type but other evidence is unequal, so the tables pin down which entries gave a kind away
// as well as its name. A row's `{}` matches only a kind that has no type and no evidence.
bool operator==(const ContainerKind& a, const ContainerKind& b) {
  return a.mime == b.mime && a.evidence == b.evidence;
}

namespace {

using test::BuildOle;
using test::Deflated;
using test::OleNode;
using test::RootWith;
using test::SparseFile;
using test::Stored;
using test::Zip;
using test::ZipItem;

// Runs the whole path from the bytes of an archive to its kind: the directory is read first, then
// ZipKind gets both it and the file, since some kinds are told by what an entry holds. A directory
// that cannot be read is recorded as a failure here, so a row that expects `{}` cannot pass by the
// empty kind returned in that case.
ContainerKind KindOf(const std::string& bytes) {
  SparseFile file(bytes);
  Result<ZipDirectory, Damage> directory = ReadZipDirectory(file);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return a
  // kind. The streamed part is evaluated only when the check fails, so Error() is not asked of a
  // result that holds a directory.
  EXPECT_TRUE(directory) << directory.Error().reason;
  // EXPECT_TRUE lets the function go on after a failure, so this return is what keeps `*directory`
  // from being reached without a value.
  if (!directory) return {};
  return ZipKind(file, *directory);
}

// The overload for compound files, picked by the argument being a list of nodes. OleKind takes the
// directory alone, without the file, so a kind here can rest only on what directory entries say:
// names, types, links, CLSID and sizes. That is why BuildOle need not write any stream's data.
ContainerKind KindOf(const std::vector<OleNode>& nodes) {
  // The builder's result is gone at the end of this statement; SparseFile keeps its own copy of
  // the bytes, so the reads below do not depend on it.
  SparseFile file(BuildOle(nodes).bytes);
  Result<OleDirectory, Damage> directory = ReadOleDirectory(file);
  EXPECT_TRUE(directory) << directory.Error().reason;
  if (!directory) return {};
  return OleKind(*directory);
}

// The text of a [Content_Types].xml. The defaults for `rels` and `xml` are in every one, so an
// .xml part without an Override of its own counts as plain application/xml and gives no kind away.
// `defaults` is for types given by extension, `overrides` for those given by part name; both are
// put in as they are, without escaping.
std::string Types(const std::string& overrides, const std::string& defaults = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
         defaults + overrides + "</Types>";
}
// Part names in the content types start with a slash and the names of ZIP entries do not. The
// slash is added here so that callers can pass the entry's own name: word/document.xml becomes
// PartName="/word/document.xml".
std::string Override(const std::string& part, const std::string& type) {
  return "<Override PartName=\"/" + part + "\" ContentType=\"" + type + "\"/>";
}

// Used both as the content of a `mimetype` entry and as the type expected back, since for ODF text
// the two are the same.
constexpr const char* kOdfText = "application/vnd.oasis.opendocument.text";
constexpr const char* kDocx =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
constexpr const char* kJar = "application/x-java-archive";
constexpr const char* kXps = "application/vnd.ms-xpsdocument";

// One archive and the kind it must be told as. `items` are written in the order given, which
// matters where the place of an entry does, as with a `mimetype` that is not first. A `kind` of
// `{}` means that no kind may be named.
struct ZipCase {
  const char* what;
  std::vector<ZipItem> items;
  ContainerKind kind;
};

// What each kind holds, and the look-alikes that must not pass for it.
std::vector<ZipCase> ZipCases() {
  // Only the entry for "/" speaks for the whole document; the one for content.xml is text/xml. The
  // row that uses this expects the spreadsheet type, so a reader that took the type of another
  // file entry would fail it.
  const std::string manifest_xml =
      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "</manifest:manifest>";
  // The package file it points to, OEBPS/content.opf, is not in the archive of the row that uses
  // this: the container file has to be enough to tell an EPUB.
  const std::string container_xml =
      "<?xml version=\"1.0\"?><container version=\"1.0\" "
      "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
      "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
      "</rootfiles></container>";
  // The sequence part gets its type by its extension alone, with no Override (the first argument
  // is empty). The part's name is therefore not in the content types and has to be found among the
  // archive's entries, as FixedDocSeq.fdseq is.
  const std::string xps_types =
      Types("",
            "<Default Extension=\"fdseq\" "
            "ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>");
  // The two rows that call this have the same content types and the same target, and differ only
  // in `start`. The relationship's type alone must then turn application/vnd.ms-xpsdocument into
  // application/oxps, and _rels/.rels is evidence only where it did so.
  auto rels = [](const std::string& start) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Type=\"" +
           start +
           "\" Target=\"/FixedDocSeq.fdseq\" Id=\"R0\"/>"
           "</Relationships>";
  };
  // An entry that cannot be read: compressed by a method no reader here takes.
  auto unreadable = [](std::string name) { return ZipItem{std::move(name), "?", 99, 1, 0}; };
  // Evidence is spelt as the archive spells it, so Places.KML and meta-inf/manifest.mf keep their
  // case. Several rows fix which sign wins when an archive has more than one: an APK with
  // META-INF/MANIFEST.MF is no JAR, and a .nuspec or extension.vsixmanifest at the root keeps
  // word/document.xml or ppt/presentation.xml from making an Office file. An unreadable
  // [Content_Types].xml is still listed in the directory, so it counts as evidence by its
  // presence, while word/document.xml without it gives no kind. TypesAreTheDatabasesOwn reads
  // these rows too, so a type added here must be in the database.
  return {
      // Told by `mimetype`
      {"ODF text",
       {Stored("mimetype", kOdfText), Deflated("content.xml", "<x/>")},
       {kOdfText, {"mimetype"}}},
      {"ODF text template",
       {Stored("mimetype", "application/vnd.oasis.opendocument.text-template"),
        Deflated("content.xml", "<x/>")},
       {"application/vnd.oasis.opendocument.text-template", {"mimetype"}}},
      {"ODF database, whose mimetype the database names otherwise",
       {Stored("mimetype", "application/vnd.oasis.opendocument.base")},
       {"application/vnd.oasis.opendocument.database", {"mimetype"}}},
      {"EPUB",
       {Stored("mimetype", "application/epub+zip"), Stored("META-INF/container.xml", "")},
       {"application/epub+zip", {"mimetype"}}},
      {"EPUB with a line end after its type",
       {Stored("mimetype", "application/epub+zip\r\n")},
       {"application/epub+zip", {"mimetype"}}},
      {"OpenRaster",
       {Stored("mimetype", "image/openraster"), Stored("stack.xml", "<image/>")},
       {"image/openraster", {"mimetype"}}},
      {"a mimetype entry that is not first",
       {Stored("a.txt", ""), Stored("mimetype", kOdfText)},
       {}},
      {"a deflated mimetype entry", {Deflated("mimetype", kOdfText)}, {}},
      {"a mimetype entry of no type name", {Stored("mimetype", "application/x y")}, {}},
      {"a mimetype entry of no slash", {Stored("mimetype", "text")}, {}},
      {"a mimetype entry too long",
       {Stored("mimetype", "application/" + std::string(200, 'x'))},
       {}},
      // ODF and EPUB without a `mimetype` entry
      {"ODF by its manifest",
       {Deflated("content.xml", "<x/>"), Deflated("META-INF/manifest.xml", manifest_xml)},
       {"application/vnd.oasis.opendocument.spreadsheet", {"META-INF/manifest.xml"}}},
      {"EPUB by its container",
       {Deflated("META-INF/container.xml", container_xml)},
       {"application/epub+zip", {"META-INF/container.xml"}}},
      // OPC packages
      {"docx, content types deflated",
       {Deflated("[Content_Types].xml",
                 Types(Override("word/document.xml",
                                "application/vnd.openxmlformats-officedocument.wordprocessingml."
                                "document.main+xml"))),
        Deflated("word/document.xml", "<w:document/>")},
       {kDocx, {"[Content_Types].xml", "word/document.xml"}}},
      {"a main part named otherwise",
       {Stored("[Content_Types].xml",
               Types(Override("word/document2.xml",
                              "application/vnd.ms-word.document.macroEnabled.main+xml"))),
        Stored("word/document2.xml", "")},
       {"application/vnd.ms-word.document.macroEnabled.12",
        {"[Content_Types].xml", "word/document2.xml"}}},
      {"a main part that is not there, the document by its place",
       {Stored("[Content_Types].xml",
               Types(Override("word/other.xml",
                              "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"))),
        Stored("word/document.xml", "")},
       {kDocx, {"[Content_Types].xml", "word/document.xml"}}},
      {"content types that cannot be read: the document by its place",
       {unreadable("[Content_Types].xml"), Stored("word/document.xml", "")},
       {kDocx, {"[Content_Types].xml", "word/document.xml"}}},
      {"content types that cannot be read: a binary workbook",
       {unreadable("[Content_Types].xml"), Stored("xl/workbook.bin", "")},
       {"application/vnd.ms-excel.sheet.binary.macroEnabled.12",
        {"[Content_Types].xml", "xl/workbook.bin"}}},
      {"content types that cannot be read: a presentation",
       {unreadable("[Content_Types].xml"), Stored("ppt/presentation.xml", "")},
       {"application/vnd.openxmlformats-officedocument.presentationml.presentation",
        {"[Content_Types].xml", "ppt/presentation.xml"}}},
      {"Word parts without content types", {Stored("word/document.xml", "")}, {}},
      {"Visio drawing",
       {Stored("[Content_Types].xml",
               Types(Override("visio/document.xml", "application/vnd.ms-visio.drawing.main+xml"))),
        Stored("visio/document.xml", "")},
       {"application/vnd.ms-visio.drawing.main+xml",
        {"[Content_Types].xml", "visio/document.xml"}}},
      {"XPS",
       {Stored("[Content_Types].xml", xps_types), Stored("FixedDocSeq.fdseq", "")},
       {kXps, {"[Content_Types].xml", "FixedDocSeq.fdseq"}}},
      {"XPS, its relationships those of XPS",
       {Stored("[Content_Types].xml", xps_types), Stored("FixedDocSeq.fdseq", ""),
        Stored("_rels/.rels",
               rels("http://schemas.microsoft.com/xps/2005/06/fixedrepresentation"))},
       {kXps, {"[Content_Types].xml", "FixedDocSeq.fdseq"}}},
      {"OpenXPS by its relationships",
       {Stored("[Content_Types].xml", xps_types), Stored("FixedDocSeq.fdseq", ""),
        Stored("_rels/.rels", rels("http://schemas.openxps.org/oxps/v1.0/fixedrepresentation"))},
       {"application/oxps", {"[Content_Types].xml", "FixedDocSeq.fdseq", "_rels/.rels"}}},
      {"OpenXPS by its content types",
       {Stored("[Content_Types].xml",
               Types(Override("FixedDocumentSequence.fdseq",
                              "application/vnd.openxps-fixeddocumentsequence+xml"))),
        Stored("FixedDocumentSequence.fdseq", "")},
       {"application/oxps", {"[Content_Types].xml", "FixedDocumentSequence.fdseq"}}},
      {"XPS whose content types cannot be read",
       {unreadable("[Content_Types].xml"), Stored("FixedDocumentSequence.fdseq", "")},
       {kXps, {"[Content_Types].xml", "FixedDocumentSequence.fdseq"}}},
      {"3MF",
       {Stored("[Content_Types].xml",
               Types("",
                     "<Default Extension=\"model\" "
                     "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>")),
        Stored("3D/3dmodel.model", "")},
       {"model/3mf", {"[Content_Types].xml", "3D/3dmodel.model"}}},
      {"3MF whose content types cannot be read",
       {unreadable("[Content_Types].xml"), Stored("3D/3dmodel.model", "")},
       {"model/3mf", {"[Content_Types].xml", "3D/3dmodel.model"}}},
      {"NuGet package",
       {Stored("[Content_Types].xml", Types("",
                                            "<Default Extension=\"nuspec\" "
                                            "ContentType=\"application/octet\"/>")),
        Stored("Peruton.Sample.nuspec", "<package/>"), Stored("lib/net8.0/Sample.dll", "MZ"),
        Stored("word/document.xml", "")},
       {}},
      {"Visual Studio extension",
       {Stored("[Content_Types].xml", Types("")), Stored("extension.vsixmanifest", "<x/>"),
        Stored("ppt/presentation.xml", "")},
       {}},
      // Told by names
      {"APK, signed as a JAR is",
       {Stored("AndroidManifest.xml", ""), Stored("classes.dex", ""),
        Stored("META-INF/MANIFEST.MF", "")},
       {"application/vnd.android.package-archive", {"AndroidManifest.xml", "classes.dex"}}},
      {"APK of resources only",
       {Stored("AndroidManifest.xml", ""), Stored("resources.arsc", "")},
       {"application/vnd.android.package-archive", {"AndroidManifest.xml", "resources.arsc"}}},
      {"an Android manifest alone", {Stored("AndroidManifest.xml", "")}, {}},
      {"Android App Bundle, signed",
       {Stored("BundleConfig.pb", ""), Stored("base/manifest/AndroidManifest.xml", ""),
        Stored("base/dex/classes.dex", ""), Stored("META-INF/MANIFEST.MF", "")},
       {}},
      {"XPI of old",
       {Stored("install.rdf", ""), Stored("chrome.manifest", "")},
       {"application/x-xpinstall", {"install.rdf"}}},
      {"XPI signed by Mozilla",
       {Stored("manifest.json", "{}"), Stored("META-INF/manifest.mf", ""),
        Stored("META-INF/mozilla.rsa", "")},
       {"application/x-xpinstall", {"manifest.json", "META-INF/mozilla.rsa"}}},
      {"a WebExtension unsigned", {Stored("manifest.json", "{}"), Stored("background.js", "")}, {}},
      {"Wallet pass",
       {Stored("pass.json", "{}"), Stored("manifest.json", "{}"), Stored("signature", ""),
        Stored("icon.png", "")},
       {"application/vnd.apple.pkpass", {"pass.json", "manifest.json", "signature"}}},
      {"KMZ",
       {Stored("files/icon.png", ""), Stored("doc.kml", "<kml/>")},
       {"application/vnd.google-earth.kmz", {"doc.kml"}}},
      {"KMZ of another root KML",
       {Stored("Places.KML", "<kml/>")},
       {"application/vnd.google-earth.kmz", {"Places.KML"}}},
      {"KML only in a folder", {Stored("layers/doc.kml", "<kml/>")}, {}},
      {"JAR",
       {Stored("META-INF/", ""), Stored("META-INF/MANIFEST.MF", "Manifest-Version: 1.0")},
       {kJar, {"META-INF/MANIFEST.MF"}}},
      {"JAR whose manifest's name is in small letters",
       {Stored("meta-inf/manifest.mf", "")},
       {kJar, {"meta-inf/manifest.mf"}}},
      {"classes without a manifest",
       {Stored("org/x/A.class", "\xCA\xFE\xBA\xBE")},
       {kJar, {"org/x/A.class"}}},
      {"WAR",
       {Stored("index.html", ""), Stored("WEB-INF/web.xml", "")},
       {kJar, {"WEB-INF/web.xml"}}},
      {"EAR",
       {Stored("META-INF/application.xml", ""), Stored("web.war", "")},
       {kJar, {"META-INF/application.xml"}}},
      {"a comic book", {Stored("001.jpg", ""), Stored("002.jpg", "")}, {}},
      {"an empty archive", {}, {}},
  };
}

// The archives are built with the default options: no ZIP64 records, nothing before or after them.
// What varies from row to row is the entries alone.
TEST(ContainerKindTest, ZipKinds) {
  for (const ZipCase& c : ZipCases()) {
    // All rows fail at the same line, so the trace is what tells which one did.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KindOf(Zip(c.items)), c.kind);
  }
}

// Every Office kind by its main part's content type, and the document kinds by the place alone.
TEST(ContainerKindTest, OfficeKindsByTheirMainParts) {
  // `content_type` is either a whole type or, to keep the rows short, the tail of one that begins
  // with the prefix below. `part` is both the entry's name and the name in the Override.
  struct Case {
    const char* part;
    const char* content_type;
    const char* mime;
  };
  // Put before a `content_type` that does not begin with "application/":
  // spreadsheetml.sheet.main+xml becomes
  // application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml.
  const std::string xml = "application/vnd.openxmlformats-officedocument.";
  // The type expected cannot be had by one rule from the content type, so each pair is written
  // out. The Open XML ones lose ".main+xml", the macro ones end in ".macroEnabled.12" instead, a
  // template's "macroEnabledTemplate" for Word becomes "macroEnabled", the binary workbook has no
  // "+xml" to lose, and Visio's stays as it is.
  const Case cases[] = {
      {"word/document.xml", "wordprocessingml.document.main+xml", kDocx},
      {"word/document.xml", "wordprocessingml.template.main+xml",
       "application/vnd.openxmlformats-officedocument.wordprocessingml.template"},
      {"word/document.xml", "application/vnd.ms-word.document.macroEnabled.main+xml",
       "application/vnd.ms-word.document.macroEnabled.12"},
      {"word/document.xml", "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
       "application/vnd.ms-word.template.macroEnabled.12"},
      {"xl/workbook.xml", "spreadsheetml.sheet.main+xml",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"xl/workbook.xml", "spreadsheetml.template.main+xml",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.template"},
      {"xl/workbook.xml", "application/vnd.ms-excel.sheet.macroEnabled.main+xml",
       "application/vnd.ms-excel.sheet.macroEnabled.12"},
      {"xl/workbook.xml", "application/vnd.ms-excel.template.macroEnabled.main+xml",
       "application/vnd.ms-excel.template.macroEnabled.12"},
      {"xl/workbook.bin", "application/vnd.ms-excel.sheet.binary.macroEnabled.main",
       "application/vnd.ms-excel.sheet.binary.macroEnabled.12"},
      {"xl/workbook.xml", "application/vnd.ms-excel.addin.macroEnabled.main+xml",
       "application/vnd.ms-excel.addin.macroEnabled.12"},
      {"ppt/presentation.xml", "presentationml.presentation.main+xml",
       "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"ppt/presentation.xml", "presentationml.template.main+xml",
       "application/vnd.openxmlformats-officedocument.presentationml.template"},
      {"ppt/presentation.xml", "presentationml.slideshow.main+xml",
       "application/vnd.openxmlformats-officedocument.presentationml.slideshow"},
      {"ppt/presentation.xml", "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml",
       "application/vnd.ms-powerpoint.presentation.macroEnabled.12"},
      {"ppt/presentation.xml", "application/vnd.ms-powerpoint.template.macroEnabled.main+xml",
       "application/vnd.ms-powerpoint.template.macroEnabled.12"},
      {"ppt/presentation.xml", "application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml",
       "application/vnd.ms-powerpoint.slideshow.macroEnabled.12"},
      {"ppt/presentation.xml", "application/vnd.ms-powerpoint.addin.macroEnabled.main+xml",
       "application/vnd.ms-powerpoint.addin.macroEnabled.12"},
      {"visio/document.xml", "application/vnd.ms-visio.stencil.macroEnabled.main+xml",
       "application/vnd.ms-visio.stencil.macroEnabled.main+xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content_type);
    // One branch is a C string and the other a std::string; the conditional makes a std::string of
    // both.
    const std::string type = std::string(c.content_type).starts_with("application/")
                                 ? c.content_type
                                 : xml + c.content_type;
    // Upper case in a content type is no part of its meaning.
    std::string shouted = type;
    // toupper is defined only for values of unsigned char and EOF, so a char goes through unsigned
    // char first.
    for (char& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The kind expected is the same for both spellings, with `mime` in the table's own case, so an
    // answer that copied the case of the archive's content type would fail in the second round.
    for (const std::string& written : {type, shouted}) {
      // The content types and the main part are deflated, so the type can be found only by
      // inflating the entry. The empty _rels/.rels between them must change nothing.
      const std::string bytes =
          Zip({Deflated("[Content_Types].xml", Types(Override(c.part, written))),
               Stored("_rels/.rels", ""), Deflated(c.part, "<x/>")});
      // The parentheses round the braces are needed: the preprocessor does not take braces as
      // grouping and would split the macro's arguments at the commas inside them.
      EXPECT_EQ(KindOf(bytes), (ContainerKind{c.mime, {"[Content_Types].xml", c.part}}));
      // A type that can be told from an archive's main part must also be one that ContainerTells
      // says yes to; this ties the two functions together for every row.
      EXPECT_TRUE(ContainerTells(c.mime));
    }
  }
}

// Files real tools made (see zip_directory_test.cpp).
TEST(ContainerKindTest, ZipFixtures) {
  // `file` is a name in the fixtures/zip folder beside the test sources.
  struct Case {
    const char* file;
    ContainerKind kind;
  };
  // The last two are ordinary archives, one of them empty, and must get no kind: being a ZIP that
  // reads well is not enough for one.
  const Case cases[] = {
      {"pandoc.docx", {kDocx, {"[Content_Types].xml", "word/document.xml"}}},
      {"pandoc.pptx",
       {"application/vnd.openxmlformats-officedocument.presentationml.presentation",
        {"[Content_Types].xml", "ppt/presentation.xml"}}},
      {"pandoc.odt", {kOdfText, {"mimetype"}}},
      {"pandoc.epub", {"application/epub+zip", {"mimetype"}}},
      {"jdk.jar", {kJar, {"META-INF/MANIFEST.MF"}}},
      // ODF templates and documents, Office templates and macro documents
      {"libreoffice.ott", {"application/vnd.oasis.opendocument.text-template", {"mimetype"}}},
      {"libreoffice.ods", {"application/vnd.oasis.opendocument.spreadsheet", {"mimetype"}}},
      {"libreoffice.ots",
       {"application/vnd.oasis.opendocument.spreadsheet-template", {"mimetype"}}},
      {"libreoffice.dotx",
       {"application/vnd.openxmlformats-officedocument.wordprocessingml.template",
        {"[Content_Types].xml", "word/document.xml"}}},
      {"libreoffice.docm",
       {"application/vnd.ms-word.document.macroEnabled.12",
        {"[Content_Types].xml", "word/document.xml"}}},
      {"libreoffice.xltx",
       {"application/vnd.openxmlformats-officedocument.spreadsheetml.template",
        {"[Content_Types].xml", "xl/workbook.xml"}}},
      {"infozip_plain.zip", {}},
      {"python_empty.zip", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // ReadWholeFile gives an empty string for a file it cannot open, so a fixture that is not
    // there reaches ReadZipDirectory as a file of no bytes and not as an error of its own.
    EXPECT_EQ(KindOf(test::ReadWholeFile(test::FixtureFolder("zip") / c.file)), c.kind);
  }
}

TEST(ContainerKindTest, OleKinds) {
  // Clsid stores the first number with its low byte first and the last eight bytes as given, so
  // 0x000C1084 lies in the file as 84 10 0C 00. The evidence expected below is the text form,
  // {000C1084-0000-0000-C000-000000000046}, so the reader has to turn the bytes back.
  const OleClsid msi = test::Clsid(0x000C1084, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
  const OleClsid msp = test::Clsid(0x000C1086, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
  // The three differ in the first number only, and their rows hold a stream of the same name. The
  // CLSID of the root is thus all that separates an installer, which has a kind here, from a patch
  // or a transform, which have none.
  const OleClsid mst = test::Clsid(0x000C1082, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
  // RootWith links only children of the root, so the stream inside the storage is added by hand.
  // Entry 0 is the root and entry 1 is ObjectPool.
  std::vector<OleNode> nested_word = RootWith({OleNode{u"ObjectPool", 1}});
  // 2 is the index the node pushed next will get. Nothing links it to the root or to a sibling, so
  // WordDocument can be reached only through ObjectPool and must not count as the stream of a Word
  // file.
  nested_word[1].child = 2;
  nested_word.push_back(OleNode{u"WordDocument", 2});
  struct Case {
    const char* what;
    std::vector<OleNode> nodes;
    ContainerKind kind;
  };
  // In a node, 2 is a stream and 1 a storage, and the kind depends on it: WordDocument must be a
  // stream and Quill a storage, and the rows with the types swapped expect no kind. Names are
  // matched without regard to case, but WORKBOOK is given back as it is stored. Entries that prove
  // nothing, such as 1Table or Escher, are not in the evidence.
  const Case cases[] = {
      {"Word",
       RootWith({OleNode{u"1Table", 2}, OleNode{u"WordDocument", 2}}),
       {"application/msword", {"WordDocument"}}},
      {"Excel", RootWith({OleNode{u"Workbook", 2}}), {"application/vnd.ms-excel", {"Workbook"}}},
      {"Excel 95", RootWith({OleNode{u"Book", 2}}), {"application/vnd.ms-excel", {"Book"}}},
      {"Excel, its stream named in capitals",
       RootWith({OleNode{u"WORKBOOK", 2}}),
       {"application/vnd.ms-excel", {"WORKBOOK"}}},
      {"PowerPoint",
       RootWith({OleNode{u"Current User", 2}, OleNode{u"PowerPoint Document", 2}}),
       {"application/vnd.ms-powerpoint", {"PowerPoint Document"}}},
      {"Visio",
       RootWith({OleNode{u"VisioDocument", 2}}),
       {"application/vnd.visio", {"VisioDocument"}}},
      {"Publisher",
       RootWith({OleNode{u"Quill", 1}, OleNode{u"Escher", 1}}),
       {"application/vnd.ms-publisher", {"Quill"}}},
      {"Outlook item",
       RootWith({OleNode{u"__nameid_version1.0", 1}, OleNode{u"__properties_version1.0", 2},
                 OleNode{u"__substg1.0_0037001F", 2}}),
       {"application/vnd.ms-outlook", {"__properties_version1.0", "__substg1.0_0037001F"}}},
      {"MSI",
       RootWith({OleNode{u"\u4840\u3f3f", 2}}, msi),
       {"application/x-msi", {"CLSID {000C1084-0000-0000-C000-000000000046}"}}},
      {"MSI patch", RootWith({OleNode{u"\u4840\u3f3f", 2}}, msp), {}},
      {"MSI transform", RootWith({OleNode{u"\u4840\u3f3f", 2}}, mst), {}},
      {"Word stream inside a storage", nested_word, {}},
      {"Quill as a stream", RootWith({OleNode{u"Quill", 2}}), {}},
      {"Word's name as a storage", RootWith({OleNode{u"WordDocument", 1}}), {}},
      {"Outlook properties without their streams",
       RootWith({OleNode{u"__properties_version1.0", 2}}),
       {}},
      {"nothing known", RootWith({OleNode{u"Contents", 2}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The nodes pick the overload of KindOf that builds a compound file with the default sectors
    // of 512 bytes.
    EXPECT_EQ(KindOf(c.nodes), c.kind);
  }
}

// Files real tools made (see ole_directory_test.cpp).
TEST(ContainerKindTest, OleFixtures) {
  // As in ZipFixtures, but the names are in the fixtures/ole folder.
  struct Case {
    const char* file;
    ContainerKind kind;
  };
  // The same kinds as in OleKinds, from files whose directories were not laid out by BuildOle,
  // with its single chain of right siblings. The last one has entries but none that tells a kind.
  const Case cases[] = {
      {"wixl.msi", {"application/x-msi", {"CLSID {000C1084-0000-0000-C000-000000000046}"}}},
      {"libreoffice.doc", {"application/msword", {"WordDocument"}}},
      {"libreoffice.xls", {"application/vnd.ms-excel", {"Workbook"}}},
      {"gsf_word.doc", {"application/msword", {"WordDocument"}}},
      {"gsf_excel.xls", {"application/vnd.ms-excel", {"Workbook"}}},
      {"gsf_excel95.xls", {"application/vnd.ms-excel", {"Book"}}},
      {"gsf_powerpoint.ppt", {"application/vnd.ms-powerpoint", {"PowerPoint Document"}}},
      {"gsf_visio.vsd", {"application/vnd.visio", {"VisioDocument"}}},
      {"gsf_publisher.pub", {"application/vnd.ms-publisher", {"Quill"}}},
      {"gsf_outlook.msg",
       {"application/vnd.ms-outlook", {"__properties_version1.0", "__substg1.0_0037001F"}}},
      {"gsf_many.ole", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The steps of KindOf are written out here because its overload for a string of bytes reads a
    // ZIP archive.
    SparseFile file(test::ReadWholeFile(test::FixtureFolder("ole") / c.file));
    Result<OleDirectory, Damage> directory = ReadOleDirectory(file);
    // The body of a test returns nothing, so ASSERT can be used, unlike in KindOf. It ends the
    // whole test: after a file whose directory cannot be read, the ones behind it are not tried.
    ASSERT_TRUE(directory) << directory.Error().reason;
    EXPECT_EQ(OleKind(*directory), c.kind);
  }
}

// Whether a name's type can be held against a container that does not show it: yes for the kinds
// whose parts every file of them has, no where a kind may hide (an unsigned WebExtension, a KMZ
// whose KML is in a folder, an old Publisher file) or is not told at all.
TEST(ContainerKindTest, WhatTheKindsTell) {
  // The last name is msword again in capitals: a type is looked up without regard to case.
  for (const char* told :
       {kDocx, kOdfText, "application/vnd.oasis.opendocument.text-template", "application/epub+zip",
        kJar, "application/vnd.android.package-archive", kXps, "application/oxps", "model/3mf",
        "application/msword", "application/vnd.ms-excel", "application/vnd.ms-powerpoint",
        "application/x-msi", "application/vnd.visio", "application/vnd.apple.pkpass",
        "APPLICATION/MSWORD"}) {
    EXPECT_TRUE(ContainerTells(told)) << told;
  }
  // The types for XPI, KMZ and Publisher are ones the tests above expect to be named, yet the
  // answer for them is no: naming a kind when its signs are there is a weaker claim than ruling it
  // out when they are not. The plain container types, an Office type that is not among the kinds,
  // and an empty name get no as well.
  for (const char* not_told :
       {"application/zip", "application/x-ole-storage", "application/x-xpinstall",
        "application/vnd.google-earth.kmz", "application/vnd.ms-publisher",
        "application/vnd.comicbook+zip", "application/vnd.apple.pages", "application/x-krita",
        "application/vnd.openxmlformats-officedocument.presentationml.slide", ""}) {
    EXPECT_FALSE(ContainerTells(not_told)) << not_told;
  }
}

// Every type the kinds name is one the shared MIME-info database has, spelt as it spells it (but
// the Outlook item's, which Debian's database does not have yet).
TEST(ContainerKindTest, TypesAreTheDatabasesOwn) {
  const std::string database = test::ReadWholeFile("/usr/share/mime/packages/freedesktop.org.xml");
  // An empty string stands for a file that is not there too, so a system without the database
  // skips the test instead of failing it.
  if (database.empty()) GTEST_SKIP() << "no shared MIME-info database here";
  std::set<std::string> named;
  // Taking the types from the rows themselves means that a kind added to ZipCases is checked
  // without a change here. The set folds the many rows of one type, such as docx, into one.
  for (const ZipCase& c : ZipCases()) named.insert(c.kind.mime);
  // These are written out because the tables of the Office and OLE tests are local to their
  // functions and cannot be read from here. A type added to one of those has to be added to this
  // list by hand; one that ZipCases names as well does no harm in a set.
  for (const char* extra :
       {"application/vnd.openxmlformats-officedocument.wordprocessingml.template",
        "application/vnd.ms-word.document.macroEnabled.12",
        "application/vnd.ms-word.template.macroEnabled.12",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
        "application/vnd.ms-excel.sheet.macroEnabled.12",
        "application/vnd.ms-excel.template.macroEnabled.12",
        "application/vnd.ms-excel.addin.macroEnabled.12",
        "application/vnd.openxmlformats-officedocument.presentationml.template",
        "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
        "application/vnd.ms-powerpoint.presentation.macroEnabled.12",
        "application/vnd.ms-powerpoint.template.macroEnabled.12",
        "application/vnd.ms-powerpoint.slideshow.macroEnabled.12",
        "application/vnd.ms-powerpoint.addin.macroEnabled.12",
        "application/vnd.ms-visio.template.main+xml",
        "application/vnd.ms-visio.stencil.main+xml",
        "application/vnd.ms-visio.drawing.macroEnabled.main+xml",
        "application/vnd.ms-visio.template.macroEnabled.main+xml",
        "application/vnd.ms-visio.stencil.macroEnabled.main+xml",
        "application/msword",
        "application/vnd.ms-excel",
        "application/vnd.ms-powerpoint",
        "application/x-msi",
        "application/vnd.visio",
        "application/vnd.ms-publisher"}) {
    named.insert(extra);
  }
  // The rows that expect no kind have put in an empty type, which is no name to look for.
  named.erase("");
  for (const std::string& mime : named) {
    // The search is for the whole opening tag, quotes and bracket included. Without them
    // application/vnd.ms-excel would be found inside
    // application/vnd.ms-excel.addin.macroEnabled.12, and a name the database knows only as an
    // alias of another type would pass. The match is exact in case as well.
    EXPECT_NE(database.find("<mime-type type=\"" + mime + "\">"), std::string::npos) << mime;
  }
}

}  // namespace
}  // namespace peruton
