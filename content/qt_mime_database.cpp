// The content-type database through QtCore's QMimeDatabase: the freedesktop.org shared MIME-info
// database, the system's on Linux and the copy built into QtCore on Windows. The only file that
// sees Qt; everything else uses the ContentDatabase interface.
#include <QByteArray>
#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "content/content_type.h"

namespace peruton {

namespace {

QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class QtMimeDatabase final : public ContentDatabase {
 public:
  ContentType OfContent(std::string_view head, InputFile* file) const override {
    QMimeType type = database_.mimeTypeForData(
        QByteArray::fromRawData(head.data(), static_cast<qsizetype>(head.size())));
    if (file && MayNarrow(type) && file->Size() > head.size()) {
      // Only the catch-all answers can narrow: the rules that look past the first bytes belong
      // to kinds under them (a Word or Excel file in OLE storage, MOD music, QML).
      QByteArray more(
          static_cast<qsizetype>(std::min<std::uint64_t>(file->Size(), kContentReadLimit)),
          Qt::Uninitialized);
      const std::size_t got = file->ReadAt(0, more.data(), static_cast<std::size_t>(more.size()));
      if (got > head.size()) {
        more.truncate(static_cast<qsizetype>(got));
        type = database_.mimeTypeForData(more);
      }
    }
    ContentType content;
    if (!type.isValid() || type.isDefault() ||
        type.name() == QLatin1String("application/x-zerosize")) {
      return content;
    }
    content.mime = type.name().toStdString();
    content.description = Description(content.mime);
    content.weak = type.inherits(QStringLiteral("text/plain"));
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
  static bool MayNarrow(const QMimeType& type) {
    return type.isDefault() || type.name() == QLatin1String("text/plain") ||
           type.name() == QLatin1String("application/x-ole-storage");
  }

  QMimeDatabase database_;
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
