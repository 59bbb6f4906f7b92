// The content-type database through QtCore's QMimeDatabase: the freedesktop.org shared MIME-info
// database, the system's on Linux and the copy built into QtCore on Windows. The only file that
// sees Qt; everything else uses the ContentDatabase interface.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "content/content_type.h"
#include "content/mime_cache.h"
#include "content/mime_magic.h"
#include "platform/error_text.h"

namespace peruton {

namespace {

QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class QtMimeDatabase final : public ContentDatabase {
 public:
  QtMimeDatabase() { LoadCaches(); }

  ContentType OfContent(std::string_view head, InputFile* file) const override {
    bool signature = false;
    std::string name = TypeOfData(head, signature);
    if (file && MayNarrow(name) && file->Size() > head.size()) {
      // Only the catch-all answers can narrow: the rules that look past the first bytes belong
      // to kinds under them (a Word or Excel file in OLE storage, MOD music, QML).
      std::string more(
          static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), kContentReadLimit)), '\0');
      const std::size_t got = file->ReadAt(0, more.data(), more.size());
      if (got > head.size()) {
        more.resize(got);
        name = TypeOfData(more, signature);
      }
    }
    ContentType content;
    if (name.empty() || name == kGenericBinary || name == kEmpty) return content;
    const TypeFacts& facts = FactsOf(name);
    content.mime = std::move(name);
    content.description = facts.description;
    content.weak = facts.textual;
    content.from_signature = signature;
    return content;
  }

  std::vector<std::string> OfName(std::string_view name) const override {
    if (name.empty()) return {};
    // The caches' globs answer names in ASCII, which is nearly every name, without QtCore's lock;
    // other names are QtCore's to lower-case as it does.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!globs_.empty() && ascii) {
      GlobMatches matches;
      for (const MimeGlobs& globs : globs_) globs.AddMatches(name, matches);
      std::sort(matches.types.begin(), matches.types.end());
      return std::vector<std::string>(matches.types.begin(), matches.types.end());
    }
    std::vector<std::string> names;
    for (const QMimeType& type : database_.mimeTypesForFileName(ToQt(name))) {
      if (type.isValid()) names.push_back(type.name().toStdString());
    }
    return names;
  }

  bool Inherits(const std::string& type, const std::string& ancestor) const override {
    {
      std::shared_lock lock(cache_mutex_);
      if (auto of_type = inherits_.find(type); of_type != inherits_.end()) {
        if (auto found = of_type->second.find(ancestor); found != of_type->second.end()) {
          return found->second;
        }
      }
    }
    const bool inherits = hierarchy_
                              ? hierarchy_->Inherits(type, ancestor)
                              : database_.mimeTypeForName(ToQt(type)).inherits(ToQt(ancestor));
    std::unique_lock lock(cache_mutex_);
    inherits_[type].emplace(ancestor, inherits);
    return inherits;
  }

  std::string Description(const std::string& type) const override {
    return FactsOf(type).description;
  }

  const std::vector<std::string>& Extensions(const std::string& type) const override {
    {
      std::shared_lock lock(cache_mutex_);
      auto found = extensions_.find(type);
      if (found != extensions_.end()) return found->second;
    }
    const QMimeType found = database_.mimeTypeForName(ToQt(type));
    std::vector<std::string> out;
    const QString preferred = found.preferredSuffix();
    if (!preferred.isEmpty()) out.push_back("." + preferred.toStdString());
    for (const QString& suffix : found.suffixes()) {
      std::string dotted = "." + suffix.toStdString();
      if (std::find(out.begin(), out.end(), dotted) == out.end()) out.push_back(std::move(dotted));
    }
    std::unique_lock lock(cache_mutex_);
    return extensions_.emplace(type, std::move(out)).first->second;
  }

  std::vector<std::string> LoadNotes() const override { return notes_; }

 private:
  // What every file of a type is told: its description and whether it is text. Each type's are
  // asked of QtCore once; the entries never move once made, so a reference stays good.
  struct TypeFacts {
    std::string description;
    bool textual = false;
  };

  const TypeFacts& FactsOf(const std::string& type) const {
    {
      std::shared_lock lock(cache_mutex_);
      auto found = facts_.find(type);
      if (found != facts_.end()) return found->second;
    }
    std::lock_guard<std::mutex> lock(qt_mutex_);
    {
      std::shared_lock shared(cache_mutex_);
      auto found = facts_.find(type);
      if (found != facts_.end()) return found->second;
    }
    // A few of the database's texts end in a blank, which is trimmed. QMimeType::comment() takes
    // the language from the default QLocale; it is Japanese only while the comment is read, under
    // this lock, so the rest of the program keeps its own.
    TypeFacts facts;
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    facts.description = database_.mimeTypeForName(ToQt(type)).comment().trimmed().toStdString();
    QLocale::setDefault(saved);
    facts.textual = Inherits(type, kText);
    std::unique_lock exclusive(cache_mutex_);
    return facts_.emplace(type, std::move(facts)).first->second;
  }

  static bool MayNarrow(const std::string& name) {
    return name == kGenericBinary || name == kText || name == "application/x-ole-storage";
  }

  // The type QMimeDatabase::mimeTypeForData gives `data`. With the magic of the caches loaded,
  // it is worked out here the way QtCore's reader of those caches does, without its lock:
  // nothing for no data, else the last cache's first matching rule, else plain text when the
  // first 128 bytes hold no control character but tab, CR and LF (or a UTF-16 byte order mark),
  // else generic binary data.
  // `signature` tells whether a rule matched: a type QtCore gives other than plain text and
  // generic binary data came from one of its rules.
  std::string TypeOfData(std::string_view data, bool& signature) const {
    if (caches_.empty()) {
      std::string name = database_
                             .mimeTypeForData(QByteArray::fromRawData(
                                 data.data(), static_cast<qsizetype>(data.size())))
                             .name()
                             .toStdString();
      signature = name != kText && name != kGenericBinary && name != kEmpty;
      return name;
    }
    signature = false;
    if (data.empty()) return kEmpty;
    const std::string* found = nullptr;
    for (const MimeMagic& cache : caches_) {
      if (const std::string* type = cache.Match(data)) found = type;
    }
    signature = found != nullptr;
    if (found) return *found;
    if (data.starts_with("\xFE\xFF") || data.starts_with("\xFF\xFE")) return kText;
    for (const char c : data.substr(0, 128)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 32 && byte != 9 && byte != 10 && byte != 13) return kGenericBinary;
    }
    return kText;
  }

  // Checks the cache of every folder of the database before QtCore or this reader sees it, and
  // loads the magic and globs of the caches, in QtCore's order, when they alone decide: every
  // folder has a good cache or no definitions of its own, and one of them holds the
  // freedesktop.org definitions. A cache that is no regular file, is too large or fails the check
  // is left out for QtCore too: the process then tells QtCore to read every folder's definitions
  // from their XML files (QT_NO_MIME_CACHE), and this reader leaves the answers to QtCore. Runs
  // once, before any thread asks the database anything, as it may change the environment.
  void LoadCaches() {
    if (!qEnvironmentVariableIsEmpty("QT_NO_MIME_CACHE")) return;
    std::vector<MimeMagic> caches;
    std::vector<MimeGlobs> globs;
    std::vector<std::string> types;
    bool freedesktop = false, decide = true;
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                   QStandardPaths::LocateDirectory)) {
      freedesktop |= QFileInfo::exists(folder + QStringLiteral("/packages/freedesktop.org.xml"));
      const std::string path = (folder + QStringLiteral("/mime.cache")).toStdString();
      std::string bytes;
      const std::optional<std::string> why = ReadCache(path, bytes);
      if (why && why->empty()) {  // no cache: QtCore reads the folder's XML files
        if (!QDir(folder + QStringLiteral("/packages"))
                 .entryList({QStringLiteral("*.xml")}, QDir::Files)
                 .isEmpty()) {
          decide = false;
        }
        continue;
      }
      if (why) {
        notes_.push_back(path + ": " + *why + "; the file types are read without the caches");
        qputenv("QT_NO_MIME_CACHE", "1");
        return;
      }
      MimeMagic magic;
      if (!magic.Load(bytes)) decide = false;
      caches.push_back(std::move(magic));
      globs.emplace_back(std::move(bytes));
      if (!ReadTypes(path.substr(0, path.size() - 10) + "types", types.emplace_back())) {
        decide = false;
      }
    }
    if (freedesktop && decide) {
      caches_ = std::move(caches);
      globs_ = std::move(globs);
      hierarchy_.emplace(globs_, types);
    }
  }

  // Reads the cache at `path` into `bytes`: nothing when it is a good cache, an empty text when
  // there is none, else why it is left out. Only a regular file is opened (a FIFO in its place
  // would hang the reader), without waiting, and read up to the largest size a cache may have.
  // The folder's list of types, which QtCore reads beside it, must be a regular file too.
  static std::optional<std::string> ReadCache(const std::string& path, std::string& bytes) {
    const FileSystem& files = HostFileSystem();
    const PathLookup cache = files.Lookup(path);
    if (!cache.regular_file && cache.error_number == 0) {
      return QFileInfo::exists(QString::fromStdString(path))
                 ? std::optional<std::string>("not a regular file")
                 : std::optional<std::string>(std::string());
    }
    const std::string types = path.substr(0, path.size() - 10) + "types";
    const PathLookup types_lookup = files.Lookup(types);
    if (!types_lookup.regular_file && QFileInfo::exists(QString::fromStdString(types))) {
      return "the list of types beside it is not a regular file";
    }
    if (cache.size > kMaxMimeCacheBytes) return "larger than any cache of the database";
    const Result<std::unique_ptr<InputFile>> file = files.Open(path);
    if (!file) return WithReason(file.Error().what(), file.Error().ErrorNumber());
    bytes.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>((*file)->Size(), kMaxMimeCacheBytes)));
    if (const std::optional<FileError> error = ReadExact(**file, bytes.data(), bytes.size())) {
      return WithReason(error->what(), error->ErrorNumber());
    }
    return CheckMimeCache(bytes);
  }

  // Reads the list of types at `path`, which ReadCache found to be a regular file or nothing:
  // nothing where there is none, as QtCore reads it then. False when it cannot be read whole.
  static bool ReadTypes(const std::string& path, std::string& bytes) {
    const FileSystem& files = HostFileSystem();
    const PathLookup lookup = files.Lookup(path);
    if (!lookup.regular_file) return lookup.error_number == 0;
    if (lookup.size > kMaxMimeCacheBytes) return false;
    const Result<std::unique_ptr<InputFile>> file = files.Open(path);
    if (!file) return false;
    bytes.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>((*file)->Size(), kMaxMimeCacheBytes)));
    return !ReadExact(**file, bytes.data(), bytes.size());
  }

  static constexpr const char* kText = "text/plain";
  static constexpr const char* kGenericBinary = "application/octet-stream";
  static constexpr const char* kEmpty = "application/x-zerosize";

  QMimeDatabase database_;
  std::vector<MimeMagic> caches_;           // empty: QMimeDatabase matches the content
  std::vector<MimeGlobs> globs_;            // empty: QMimeDatabase matches the names
  std::optional<MimeHierarchy> hierarchy_;  // none: QMimeDatabase relates the types
  std::vector<std::string> notes_;
  // The answers about types, which every file of a run asks again: the facts and extensions of a
  // few dozen types and the pairs among them, each asked of the database once. Found by a text
  // view of the key, without a copy.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };
  template <typename T>
  using ByName = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;
  mutable std::mutex qt_mutex_;  // held while a type's description is read from QtCore
  mutable std::shared_mutex cache_mutex_;
  mutable ByName<TypeFacts> facts_;
  mutable ByName<std::vector<std::string>> extensions_;
  mutable ByName<ByName<bool>> inherits_;  // by type, then by ancestor
};

}  // namespace

const ContentDatabase& HostContentDatabase() {
  static const QtMimeDatabase database;
  return database;
}

}  // namespace peruton
