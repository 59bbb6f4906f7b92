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
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "content/content_type.h"
#include "content/mime_magic.h"

namespace peruton {

namespace {

QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class QtMimeDatabase final : public ContentDatabase {
 public:
  QtMimeDatabase() { LoadMagic(); }

  ContentType OfContent(std::string_view head, InputFile* file) const override {
    std::string name = TypeOfData(head);
    if (file && MayNarrow(name) && file->Size() > head.size()) {
      // Only the catch-all answers can narrow: the rules that look past the first bytes belong
      // to kinds under them (a Word or Excel file in OLE storage, MOD music, QML).
      std::string more(
          static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), kContentReadLimit)), '\0');
      const std::size_t got = file->ReadAt(0, more.data(), more.size());
      if (got > head.size()) {
        more.resize(got);
        name = TypeOfData(more);
      }
    }
    ContentType content;
    if (name.empty() || name == kGenericBinary || name == kEmpty) return content;
    content.mime = std::move(name);
    content.description = Description(content.mime);
    content.weak = Inherits(content.mime, kText);
    return content;
  }

  std::vector<std::string> OfExtension(std::string_view extension) const override {
    if (extension.empty()) return {};
    const std::string key(extension);
    {
      std::shared_lock lock(cache_mutex_);
      auto found = extensions_.find(key);
      if (found != extensions_.end()) return found->second;
    }
    std::vector<std::string> names;
    // Patterns are matched as the name "x<extension>", so that only the last extension counts,
    // and in both the given and the lower case: the database marks a few patterns as
    // case-sensitive.
    const QString given = QStringLiteral("x") + ToQt(extension);
    for (const QString& name : {given, given.toLower()}) {
      for (const QMimeType& type : database_.mimeTypesForFileName(name)) {
        std::string canonical = type.name().toStdString();
        if (std::find(names.begin(), names.end(), canonical) == names.end()) {
          names.push_back(std::move(canonical));
        }
      }
    }
    std::unique_lock lock(cache_mutex_);
    return extensions_.emplace(key, std::move(names)).first->second;
  }

  bool Inherits(const std::string& type, const std::string& ancestor) const override {
    const std::string key = type + '\n' + ancestor;
    {
      std::shared_lock lock(cache_mutex_);
      auto found = inherits_.find(key);
      if (found != inherits_.end()) return found->second;
    }
    const bool inherits = database_.mimeTypeForName(ToQt(type)).inherits(ToQt(ancestor));
    std::unique_lock lock(cache_mutex_);
    inherits_.emplace(key, inherits);
    return inherits;
  }

  std::string Description(const std::string& type) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = descriptions_.find(type);
    if (found != descriptions_.end()) return found->second;
    // A few of the database's texts end in a blank, which is trimmed. QMimeType::comment() takes
    // the language from the default QLocale; it is Japanese only while the comment is read, under
    // this lock, so the rest of the program keeps its own.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    std::string text = database_.mimeTypeForName(ToQt(type)).comment().trimmed().toStdString();
    QLocale::setDefault(saved);
    return descriptions_.emplace(type, std::move(text)).first->second;
  }

  std::vector<std::string> Extensions(const std::string& type) const override {
    const QMimeType found = database_.mimeTypeForName(ToQt(type));
    std::vector<std::string> out;
    const QString preferred = found.preferredSuffix();
    if (!preferred.isEmpty()) out.push_back("." + preferred.toStdString());
    for (const QString& suffix : found.suffixes()) {
      std::string dotted = "." + suffix.toStdString();
      if (std::find(out.begin(), out.end(), dotted) == out.end()) out.push_back(std::move(dotted));
    }
    return out;
  }

 private:
  static bool MayNarrow(const std::string& name) {
    return name == kGenericBinary || name == kText || name == "application/x-ole-storage";
  }

  // The type QMimeDatabase::mimeTypeForData gives `data`. With the magic of the caches loaded,
  // it is worked out here the way QtCore's reader of those caches does, without its lock:
  // nothing for no data, else the last cache's first matching rule, else plain text when the
  // first 128 bytes hold no control character but tab, CR and LF (or a UTF-16 byte order mark),
  // else generic binary data.
  std::string TypeOfData(std::string_view data) const {
    if (caches_.empty()) {
      return database_
          .mimeTypeForData(
              QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())))
          .name()
          .toStdString();
    }
    if (data.empty()) return kEmpty;
    const std::string* found = nullptr;
    for (const MimeMagic& cache : caches_) {
      if (const std::string* type = cache.Match(data)) found = type;
    }
    if (found) return *found;
    if (data.starts_with("\xFE\xFF") || data.starts_with("\xFF\xFE")) return kText;
    for (const char c : data.substr(0, 128)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 32 && byte != 9 && byte != 10 && byte != 13) return kGenericBinary;
    }
    return kText;
  }

  // Loads the magic of the caches QtCore reads, in its order, when they alone decide: every
  // folder of the database has a cache QtCore accepts, or no definitions of its own, and one of
  // them holds the freedesktop.org definitions (else QtCore adds its built-in copy, as on
  // Windows). Otherwise QMimeDatabase answers for the content.
  void LoadMagic() {
    if (!qEnvironmentVariableIsEmpty("QT_NO_MIME_CACHE")) return;
    std::vector<MimeMagic> caches;
    bool freedesktop = false;
    for (const QString& folder :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                   QStandardPaths::LocateDirectory)) {
      freedesktop |= QFileInfo::exists(folder + QStringLiteral("/packages/freedesktop.org.xml"));
      QFile file(folder + QStringLiteral("/mime.cache"));
      if (!file.exists()) {
        if (!QDir(folder + QStringLiteral("/packages"))
                 .entryList({QStringLiteral("*.xml")}, QDir::Files)
                 .isEmpty()) {
          return;
        }
        continue;
      }
      const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      MimeMagic cache;
      // QtCore reads caches of version 1.1 and 1.2 only.
      if (bytes.size() < 4 || bytes[0] != 0 || bytes[1] != 1 || bytes[2] != 0 ||
          (bytes[3] != 1 && bytes[3] != 2) || !cache.Load(bytes.toStdString())) {
        return;
      }
      caches.push_back(std::move(cache));
    }
    if (freedesktop) caches_ = std::move(caches);
  }

  static constexpr const char* kText = "text/plain";
  static constexpr const char* kGenericBinary = "application/octet-stream";
  static constexpr const char* kEmpty = "application/x-zerosize";

  QMimeDatabase database_;
  std::vector<MimeMagic> caches_;  // empty: QMimeDatabase matches the content
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::string> descriptions_;
  // The answers of the name side, which every file of a run asks again: a few dozen extensions
  // and type pairs, each asked of the database once.
  mutable std::shared_mutex cache_mutex_;
  mutable std::unordered_map<std::string, std::vector<std::string>> extensions_;
  mutable std::unordered_map<std::string, bool> inherits_;
};

}  // namespace

const ContentDatabase& HostContentDatabase() {
  static const QtMimeDatabase database;
  return database;
}

}  // namespace peruton
