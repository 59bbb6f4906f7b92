// Telling the kind of a ZIP or OLE2 container from its entries, and reading the few small XML
// parts that say what entry names leave open.
#include "structure/container_kind.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>

namespace peruton {

namespace {

// The `mimetype` entry holds a type name and nothing else.
constexpr std::size_t kMimetypeLimit = 128;
// [Content_Types].xml, _rels/.rels and the manifests are a few KiB in real files.
constexpr std::size_t kXmlLimit = 1 << 20;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}
bool EndsWithIgnoringCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && SameIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}
bool AtRoot(std::string_view name) {
  return name.find('/') == std::string_view::npos;
}

// A type name as RFC 6838 allows it: type/subtype of letters, digits and !#$&^_.+- .
bool IsMimeName(std::string_view text) {
  auto is_name = [](std::string_view part) {
    if (part.empty() || part.size() > 127) return false;
    auto alnum = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (!alnum(part[0])) return false;
    return std::all_of(part.begin(), part.end(), [&](char c) {
      return alnum(c) || std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
    });
  };
  const std::size_t slash = text.find('/');
  return slash != std::string_view::npos && is_name(text.substr(0, slash)) &&
         is_name(text.substr(slash + 1));
}

const ZipEntry* Find(const ZipDirectory& directory, auto&& matches) {
  for (const ZipEntry& entry : directory.entries) {
    if (matches(std::string_view(entry.name))) return &entry;
  }
  return nullptr;
}
const ZipEntry* Named(const ZipDirectory& directory, std::string_view name) {
  return Find(directory, [&](std::string_view n) { return n == name; });
}
const ZipEntry* NamedIgnoringCase(const ZipDirectory& directory, std::string_view name) {
  return Find(directory, [&](std::string_view n) { return SameIgnoringCase(n, name); });
}

ContainerKind Kind(std::string_view mime, std::vector<std::string> evidence) {
  return ContainerKind{std::string(mime), std::move(evidence)};
}

// --- A few attributes of a few XML elements ---

struct Attribute {
  std::string_view name;   // without its namespace prefix
  std::string_view value;  // as written: the values looked for here hold no references
};

std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view Value(const std::vector<Attribute>& attributes, std::string_view name) {
  for (const Attribute& a : attributes) {
    if (a.name == name) return a.value;
  }
  return {};
}

// Calls visit(local name, attributes) for each start tag of `xml`, in order. Not a validating
// parser: what the parts read here need is the attributes of flat elements. A tag cut short ends
// the scan.
template <class Visit>
void ForEachTag(std::string_view xml, Visit visit) {
  constexpr std::string_view kSpace = " \t\r\n";
  std::vector<Attribute> attributes;
  std::size_t pos = 0;
  while ((pos = xml.find('<', pos)) != std::string_view::npos) {
    ++pos;
    if (xml.substr(pos).starts_with("!--")) {
      pos = xml.find("-->", pos);
      if (pos == std::string_view::npos) return;
      continue;
    }
    if (pos == xml.size() || xml[pos] == '?' || xml[pos] == '!' || xml[pos] == '/') continue;
    const std::size_t name_end = xml.find_first_of(" \t\r\n/>", pos);
    if (name_end == std::string_view::npos) return;
    const std::string_view name = LocalName(xml.substr(pos, name_end - pos));
    pos = name_end;
    attributes.clear();
    for (;;) {
      pos = xml.find_first_not_of(kSpace, pos);
      if (pos == std::string_view::npos) return;
      if (xml[pos] == '>' || xml[pos] == '/') break;
      const std::size_t equals = xml.find_first_of("=>", pos);
      if (equals == std::string_view::npos || xml[equals] == '>') return;
      std::string_view attribute = xml.substr(pos, equals - pos);
      attribute = attribute.substr(0, attribute.find_last_not_of(kSpace) + 1);
      const std::size_t quote = xml.find_first_not_of(kSpace, equals + 1);
      if (quote == std::string_view::npos || (xml[quote] != '"' && xml[quote] != '\'')) return;
      const std::size_t close = xml.find(xml[quote], quote + 1);
      if (close == std::string_view::npos) return;
      attributes.push_back({LocalName(attribute), xml.substr(quote + 1, close - quote - 1)});
      pos = close + 1;
    }
    visit(name, attributes);
  }
}

// The inflated text of `entry`, when it can be read within kXmlLimit.
std::optional<std::string> ReadXml(InputFile& file, const ZipDirectory& directory,
                                   const ZipEntry* entry) {
  if (entry == nullptr) return std::nullopt;
  Result<std::string, Damage> text = ReadZipEntry(file, directory, *entry, kXmlLimit);
  if (!text) return std::nullopt;
  return *std::move(text);
}

// --- Kinds told by a type the archive names itself ---

// The database's name for a type an ODF, EPUB or OpenRaster archive gives: the same but for ODF
// databases.
std::string DatabaseName(std::string_view given) {
  if (SameIgnoringCase(given, "application/vnd.oasis.opendocument.base")) {
    return "application/vnd.oasis.opendocument.database";
  }
  return std::string(given);
}

// A stored first entry `mimetype` holding a type name.
std::optional<ContainerKind> ByMimetype(InputFile& file, const ZipDirectory& directory) {
  if (directory.entries.empty()) return std::nullopt;
  const ZipEntry& first = directory.entries.front();
  if (first.name != "mimetype" || first.method != 0) return std::nullopt;
  Result<std::string, Damage> text = ReadZipEntry(file, directory, first, kMimetypeLimit);
  if (!text) return std::nullopt;
  std::string_view name = *text;
  // A line end after the name, as a hand-made archive has it, is no part of it.
  name = name.substr(0, name.find_last_not_of(" \t\r\n") + 1);
  if (!IsMimeName(name)) return std::nullopt;
  return Kind(DatabaseName(name), {first.name});
}

// An ODF package without a `mimetype` entry: the type its manifest gives the package as a whole.
std::optional<ContainerKind> ByOdfManifest(InputFile& file, const ZipDirectory& directory) {
  const ZipEntry* manifest = Named(directory, "META-INF/manifest.xml");
  std::optional<std::string> xml = ReadXml(file, directory, manifest);
  if (!xml) return std::nullopt;
  std::string found;
  ForEachTag(*xml, [&](std::string_view tag, const std::vector<Attribute>& attributes) {
    if (found.empty() && tag == "file-entry" && Value(attributes, "full-path") == "/") {
      found = Value(attributes, "media-type");
    }
  });
  if (!IsMimeName(found)) return std::nullopt;
  return Kind(DatabaseName(found), {manifest->name});
}

// An EPUB without a `mimetype` entry: its container names an OPF package.
std::optional<ContainerKind> ByEpubContainer(InputFile& file, const ZipDirectory& directory) {
  const ZipEntry* container = Named(directory, "META-INF/container.xml");
  std::optional<std::string> xml = ReadXml(file, directory, container);
  if (!xml) return std::nullopt;
  bool package = false;
  ForEachTag(*xml, [&](std::string_view tag, const std::vector<Attribute>& attributes) {
    package = package || (tag == "rootfile" && SameIgnoringCase(Value(attributes, "media-type"),
                                                                "application/oebps-package+xml"));
  });
  if (!package) return std::nullopt;
  return Kind("application/epub+zip", {container->name});
}

// --- Open Packaging Conventions: Office, Visio, XPS, 3MF ---

// The content type of each kind's main part, and the kind's type in the database.
struct MainPart {
  std::string_view content_type;
  std::string_view mime;
};
constexpr std::array kMainParts = {
    MainPart{"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    MainPart{"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
             "application/vnd.openxmlformats-officedocument.wordprocessingml.template"},
    MainPart{"application/vnd.ms-word.document.macroEnabled.main+xml",
             "application/vnd.ms-word.document.macroEnabled.12"},
    MainPart{"application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
             "application/vnd.ms-word.template.macroEnabled.12"},
    MainPart{"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
             "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    MainPart{"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
             "application/vnd.openxmlformats-officedocument.spreadsheetml.template"},
    MainPart{"application/vnd.ms-excel.sheet.macroEnabled.main+xml",
             "application/vnd.ms-excel.sheet.macroEnabled.12"},
    MainPart{"application/vnd.ms-excel.template.macroEnabled.main+xml",
             "application/vnd.ms-excel.template.macroEnabled.12"},
    MainPart{"application/vnd.ms-excel.sheet.binary.macroEnabled.main",
             "application/vnd.ms-excel.sheet.binary.macroEnabled.12"},
    MainPart{"application/vnd.ms-excel.addin.macroEnabled.main+xml",
             "application/vnd.ms-excel.addin.macroEnabled.12"},
    MainPart{"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
             "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    MainPart{"application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
             "application/vnd.openxmlformats-officedocument.presentationml.template"},
    MainPart{"application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
             "application/vnd.openxmlformats-officedocument.presentationml.slideshow"},
    MainPart{"application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml",
             "application/vnd.ms-powerpoint.presentation.macroEnabled.12"},
    MainPart{"application/vnd.ms-powerpoint.template.macroEnabled.main+xml",
             "application/vnd.ms-powerpoint.template.macroEnabled.12"},
    MainPart{"application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml",
             "application/vnd.ms-powerpoint.slideshow.macroEnabled.12"},
    MainPart{"application/vnd.ms-powerpoint.addin.macroEnabled.main+xml",
             "application/vnd.ms-powerpoint.addin.macroEnabled.12"},
    // The database names Visio's kinds by their main parts' content types.
    MainPart{"application/vnd.ms-visio.drawing.main+xml",
             "application/vnd.ms-visio.drawing.main+xml"},
    MainPart{"application/vnd.ms-visio.template.main+xml",
             "application/vnd.ms-visio.template.main+xml"},
    MainPart{"application/vnd.ms-visio.stencil.main+xml",
             "application/vnd.ms-visio.stencil.main+xml"},
    MainPart{"application/vnd.ms-visio.drawing.macroEnabled.main+xml",
             "application/vnd.ms-visio.drawing.macroEnabled.main+xml"},
    MainPart{"application/vnd.ms-visio.template.macroEnabled.main+xml",
             "application/vnd.ms-visio.template.macroEnabled.main+xml"},
    MainPart{"application/vnd.ms-visio.stencil.macroEnabled.main+xml",
             "application/vnd.ms-visio.stencil.macroEnabled.main+xml"},
};

// Where a kind keeps its main part by convention, for a package whose content types cannot be
// read: the document, not yet whether it is a template or holds macros.
struct ConventionalPart {
  std::string_view name;
  std::string_view mime;
};
constexpr ConventionalPart kConventionalMainParts[] = {
    {"word/document.xml",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xl/workbook.bin", "application/vnd.ms-excel.sheet.binary.macroEnabled.12"},
    {"ppt/presentation.xml",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"visio/document.xml", "application/vnd.ms-visio.drawing.main+xml"},
};

constexpr std::string_view kXpsSequence =
    "application/vnd.ms-package.xps-fixeddocumentsequence+xml";
constexpr std::string_view kOpenXpsSequence = "application/vnd.openxps-fixeddocumentsequence+xml";
constexpr std::string_view kOpenXpsStart =
    "http://schemas.openxps.org/oxps/v1.0/fixedrepresentation";
constexpr std::string_view k3mfModel = "application/vnd.ms-package.3dmanufacturing-3dmodel+xml";

struct ContentType {
  std::string_view part;    // an Override's part name without its leading '/', or a Default's
  bool is_default = false;  // extension
  std::string_view type;
};

std::vector<ContentType> ContentTypes(std::string_view xml) {
  std::vector<ContentType> types;
  ForEachTag(xml, [&](std::string_view tag, const std::vector<Attribute>& attributes) {
    if (tag == "Override") {
      std::string_view part = Value(attributes, "PartName");
      if (part.starts_with('/')) part.remove_prefix(1);
      types.push_back({part, false, Value(attributes, "ContentType")});
    } else if (tag == "Default") {
      types.push_back({Value(attributes, "Extension"), true, Value(attributes, "ContentType")});
    }
  });
  return types;
}

// The archive's entry of part `type`, or of a part of a Default's extension.
const ZipEntry* PartOf(const ZipDirectory& directory, const ContentType& type) {
  if (!type.is_default) return NamedIgnoringCase(directory, type.part);
  if (type.part.empty()) return nullptr;
  const std::string suffix = "." + std::string(type.part);
  return Find(directory, [&](std::string_view n) { return EndsWithIgnoringCase(n, suffix); });
}

// An OPC package: its main part's content type names the kind, or, when [Content_Types].xml
// cannot be read or names none, the conventional place of a main part.
std::optional<ContainerKind> ByContentTypes(InputFile& file, const ZipDirectory& directory,
                                            const ZipEntry& types_entry) {
  const std::string& types_name = types_entry.name;
  std::optional<std::string> xml = ReadXml(file, directory, &types_entry);
  const std::vector<ContentType> types = xml ? ContentTypes(*xml) : std::vector<ContentType>{};
  for (const ContentType& type : types) {
    if (type.is_default) continue;
    for (const MainPart& main : kMainParts) {
      if (!SameIgnoringCase(type.type, main.content_type)) continue;
      if (const ZipEntry* part = PartOf(directory, type)) {
        return Kind(main.mime, {types_name, part->name});
      }
    }
  }
  for (const ContentType& type : types) {
    const bool open_xps = SameIgnoringCase(type.type, kOpenXpsSequence);
    if (!open_xps && !SameIgnoringCase(type.type, kXpsSequence)) continue;
    const ZipEntry* sequence = PartOf(directory, type);
    if (sequence == nullptr) continue;
    if (open_xps) return Kind("application/oxps", {types_name, sequence->name});
    // OpenXPS kept the content types of XPS; its start part's relationship tells them apart.
    const ZipEntry* rels = Named(directory, "_rels/.rels");
    bool open_xps_start = false;
    if (std::optional<std::string> rels_xml = ReadXml(file, directory, rels)) {
      ForEachTag(*rels_xml, [&](std::string_view tag, const std::vector<Attribute>& attributes) {
        open_xps_start =
            open_xps_start || (tag == "Relationship" && Value(attributes, "Type") == kOpenXpsStart);
      });
    }
    if (open_xps_start) return Kind("application/oxps", {types_name, sequence->name, rels->name});
    return Kind("application/vnd.ms-xpsdocument", {types_name, sequence->name});
  }
  for (const ContentType& type : types) {
    if (!SameIgnoringCase(type.type, k3mfModel)) continue;
    if (const ZipEntry* model = PartOf(directory, type)) {
      return Kind("model/3mf", {types_name, model->name});
    }
  }
  for (const ConventionalPart& main : kConventionalMainParts) {
    if (const ZipEntry* part = Named(directory, main.name)) {
      return Kind(main.mime, {types_name, part->name});
    }
  }
  if (const ZipEntry* sequence = Find(directory, [](std::string_view n) {
        return AtRoot(n) && EndsWithIgnoringCase(n, ".fdseq");
      })) {
    return Kind("application/vnd.ms-xpsdocument", {types_name, sequence->name});
  }
  if (const ZipEntry* model = Named(directory, "3D/3dmodel.model")) {
    return Kind("model/3mf", {types_name, model->name});
  }
  return std::nullopt;
}

// --- Kinds told by entry names alone ---

std::optional<ContainerKind> ByAndroidNames(const ZipDirectory& directory) {
  if (const ZipEntry* manifest = Named(directory, "AndroidManifest.xml")) {
    const ZipEntry* code = Named(directory, "classes.dex");
    if (code == nullptr) code = Named(directory, "resources.arsc");
    if (code != nullptr) {
      return Kind("application/vnd.android.package-archive", {manifest->name, code->name});
    }
  }
  return std::nullopt;
}

// An Android App Bundle: the store's upload form, which no device installs. The database has no
// type for it, and it is neither an APK nor a Java archive, though it carries a JAR's signature.
bool IsAppBundle(const ZipDirectory& directory) {
  return Named(directory, "BundleConfig.pb") != nullptr &&
         Named(directory, "base/manifest/AndroidManifest.xml") != nullptr;
}

std::optional<ContainerKind> ByXpinstallNames(const ZipDirectory& directory) {
  if (const ZipEntry* rdf = Named(directory, "install.rdf")) {
    return Kind("application/x-xpinstall", {rdf->name});
  }
  const ZipEntry* manifest = Named(directory, "manifest.json");
  const ZipEntry* signature = NamedIgnoringCase(directory, "META-INF/mozilla.rsa");
  if (manifest != nullptr && signature != nullptr) {
    return Kind("application/x-xpinstall", {manifest->name, signature->name});
  }
  return std::nullopt;
}

std::optional<ContainerKind> ByPassNames(const ZipDirectory& directory) {
  const ZipEntry* pass = Named(directory, "pass.json");
  const ZipEntry* manifest = Named(directory, "manifest.json");
  const ZipEntry* signature = Named(directory, "signature");
  if (pass == nullptr || manifest == nullptr || signature == nullptr) return std::nullopt;
  return Kind("application/vnd.apple.pkpass", {pass->name, manifest->name, signature->name});
}

std::optional<ContainerKind> ByKmzNames(const ZipDirectory& directory) {
  const ZipEntry* kml = Named(directory, "doc.kml");
  if (kml == nullptr) {
    kml = Find(directory,
               [](std::string_view n) { return AtRoot(n) && EndsWithIgnoringCase(n, ".kml"); });
  }
  if (kml == nullptr) return std::nullopt;
  return Kind("application/vnd.google-earth.kmz", {kml->name});
}

// A Java archive, web application (WEB-INF/) or enterprise application: the database gives them
// one type.
std::optional<ContainerKind> ByJavaNames(const ZipDirectory& directory) {
  const ZipEntry* found = NamedIgnoringCase(directory, "META-INF/MANIFEST.MF");
  if (found == nullptr) found = Named(directory, "META-INF/application.xml");
  if (found == nullptr) {
    found = Find(directory, [](std::string_view n) { return n.starts_with("WEB-INF/"); });
  }
  if (found == nullptr) {
    found = Find(directory, [](std::string_view n) { return n.ends_with(".class"); });
  }
  if (found == nullptr) return std::nullopt;
  return Kind("application/x-java-archive", {found->name});
}

// --- OLE2 ---

constexpr std::string_view kMsiClsid = "{000C1084-0000-0000-C000-000000000046}";

const OleEntry* RootChild(const OleDirectory& directory, std::string_view name,
                          OleEntry::Type type) {
  for (const OleEntry& entry : directory.entries) {
    if (entry.in_root && entry.type == type && SameIgnoringCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

// The types ContainerTells answers true for: each is named whenever its parts are there.
constexpr std::string_view kTold[] = {
    // ODF, by the `mimetype` entry or the manifest that every package has one of
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.text-template",
    "application/vnd.oasis.opendocument.text-web",
    "application/vnd.oasis.opendocument.text-master",
    "application/vnd.oasis.opendocument.graphics",
    "application/vnd.oasis.opendocument.graphics-template",
    "application/vnd.oasis.opendocument.presentation",
    "application/vnd.oasis.opendocument.presentation-template",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.spreadsheet-template",
    "application/vnd.oasis.opendocument.chart",
    "application/vnd.oasis.opendocument.chart-template",
    "application/vnd.oasis.opendocument.formula",
    "application/vnd.oasis.opendocument.formula-template",
    "application/vnd.oasis.opendocument.database",
    "application/vnd.oasis.opendocument.image",
    // EPUB (mimetype or container) and OpenRaster (mimetype, which its format requires)
    "application/epub+zip",
    "image/openraster",
    // OPC packages, by their content types
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template",
    "application/vnd.ms-word.document.macroEnabled.12",
    "application/vnd.ms-word.template.macroEnabled.12",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
    "application/vnd.ms-excel.sheet.macroEnabled.12",
    "application/vnd.ms-excel.template.macroEnabled.12",
    "application/vnd.ms-excel.sheet.binary.macroEnabled.12",
    "application/vnd.ms-excel.addin.macroEnabled.12",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/vnd.openxmlformats-officedocument.presentationml.template",
    "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
    "application/vnd.ms-powerpoint.presentation.macroEnabled.12",
    "application/vnd.ms-powerpoint.template.macroEnabled.12",
    "application/vnd.ms-powerpoint.slideshow.macroEnabled.12",
    "application/vnd.ms-powerpoint.addin.macroEnabled.12",
    "application/vnd.ms-visio.drawing.main+xml",
    "application/vnd.ms-visio.template.main+xml",
    "application/vnd.ms-visio.stencil.main+xml",
    "application/vnd.ms-visio.drawing.macroEnabled.main+xml",
    "application/vnd.ms-visio.template.macroEnabled.main+xml",
    "application/vnd.ms-visio.stencil.macroEnabled.main+xml",
    "application/vnd.ms-xpsdocument",
    "application/oxps",
    "model/3mf",
    // Java and Android archives and Wallet passes, by the files each must hold
    "application/x-java-archive",
    "application/vnd.android.package-archive",
    "application/vnd.apple.pkpass",
    // Compound files, by the stream or the CLSID each must have
    "application/msword",
    "application/vnd.ms-excel",
    "application/vnd.ms-powerpoint",
    "application/x-msi",
    "application/vnd.visio",
    "application/vnd.ms-outlook",
};

}  // namespace

ContainerKind ZipKind(InputFile& file, const ZipDirectory& directory) {
  if (std::optional<ContainerKind> kind = ByMimetype(file, directory)) return *std::move(kind);
  if (const ZipEntry* types = Named(directory, "[Content_Types].xml")) {
    // NuGet packages and Visual Studio extensions are OPC packages too, of no type the database
    // has: plain archives, whatever else they hold.
    const bool nuget = Find(directory, [](std::string_view n) {
                         return AtRoot(n) && EndsWithIgnoringCase(n, ".nuspec");
                       }) != nullptr;
    if (nuget || Named(directory, "extension.vsixmanifest") != nullptr) return {};
    if (std::optional<ContainerKind> kind = ByContentTypes(file, directory, *types)) {
      return *std::move(kind);
    }
  }
  if (std::optional<ContainerKind> kind = ByOdfManifest(file, directory)) return *std::move(kind);
  if (std::optional<ContainerKind> kind = ByEpubContainer(file, directory)) {
    return *std::move(kind);
  }
  if (std::optional<ContainerKind> kind = ByAndroidNames(directory)) return *std::move(kind);
  if (IsAppBundle(directory)) return {};
  // Before Java: a signed extension holds META-INF/manifest.mf too.
  if (std::optional<ContainerKind> kind = ByXpinstallNames(directory)) return *std::move(kind);
  if (std::optional<ContainerKind> kind = ByPassNames(directory)) return *std::move(kind);
  if (std::optional<ContainerKind> kind = ByKmzNames(directory)) return *std::move(kind);
  if (std::optional<ContainerKind> kind = ByJavaNames(directory)) return *std::move(kind);
  return {};
}

ContainerKind OleKind(const OleDirectory& directory) {
  using Type = OleEntry::Type;
  const std::string clsid = ClsidText(directory.root_clsid);
  if (clsid == kMsiClsid) return Kind("application/x-msi", {"CLSID " + clsid});
  struct ByEntry {
    std::string_view name;
    Type type;
    std::string_view mime;
  };
  static constexpr ByEntry kByEntry[] = {
      {"WordDocument", Type::kStream, "application/msword"},
      {"Workbook", Type::kStream, "application/vnd.ms-excel"},
      {"Book", Type::kStream, "application/vnd.ms-excel"},  // Excel 5 and 95
      {"PowerPoint Document", Type::kStream, "application/vnd.ms-powerpoint"},
      {"VisioDocument", Type::kStream, "application/vnd.visio"},
      {"Quill", Type::kStorage, "application/vnd.ms-publisher"},
  };
  for (const ByEntry& named : kByEntry) {
    if (const OleEntry* entry = RootChild(directory, named.name, named.type)) {
      return Kind(named.mime, {entry->name});
    }
  }
  // An Outlook item: its property stream and its properties' streams.
  if (const OleEntry* properties = RootChild(directory, "__properties_version1.0", Type::kStream)) {
    for (const OleEntry& entry : directory.entries) {
      if (entry.in_root && entry.name.starts_with("__substg1.0_")) {
        return Kind("application/vnd.ms-outlook", {properties->name, entry.name});
      }
    }
  }
  return {};
}

bool ContainerTells(std::string_view mime) {
  return std::any_of(std::begin(kTold), std::end(kTold),
                     [&](std::string_view told) { return SameIgnoringCase(told, mime); });
}

}  // namespace peruton
