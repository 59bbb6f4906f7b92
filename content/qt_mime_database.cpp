// The content-type database through QtCore's QMimeDatabase, for where the caches do not decide:
// the freedesktop.org shared MIME-info database as QtCore reads its folders' XML files, or the
// copy built into QtCore on Windows. Built into the programs that link QtCore, and on Linux into
// the module the command line loads only when it needs it.
#include <QByteArray>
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
#include "content/qt_mime.h"
#include "content/type_answers.h"

namespace peruton {

namespace {

QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class QtMimeDatabase final : public ContentDatabase {
 public:
  explicit QtMimeDatabase(std::vector<std::string> notes) : notes_(std::move(notes)) {}

  ContentType OfContent(std::string_view head, InputFile* file) const override {
    std::string name = TypeOfData(head);
    if (std::string more; ReadMore(name, head, file, more)) name = TypeOfData(more);
    ContentType content;
    if (name.empty() || name == kGenericBinaryType || name == kEmptyFileType) return content;
    const TypeFacts& facts = FactsOf(name);
    content.mime = std::move(name);
    content.description = facts.description;
    content.weak = facts.textual;
    // A type QtCore gives other than plain text came from one of its rules.
    content.from_signature = content.mime != kPlainTextType;
    return content;
  }

  std::vector<std::string> OfName(std::string_view name) const override {
    if (name.empty()) return {};
    std::vector<std::string> names;
    for (const QMimeType& type : database_.mimeTypesForFileName(ToQt(name))) {
      if (type.isValid()) names.push_back(type.name().toStdString());
    }
    return names;
  }

  bool Inherits(const std::string& type, const std::string& ancestor) const override {
    return inherits_.Get(type, ancestor, [&] {
      return database_.mimeTypeForName(ToQt(type)).inherits(ToQt(ancestor));
    });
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
    facts.textual = Inherits(type, std::string(kPlainTextType));
    std::unique_lock exclusive(cache_mutex_);
    return facts_.emplace(type, std::move(facts)).first->second;
  }

  // The type QMimeDatabase::mimeTypeForData gives `data`.
  std::string TypeOfData(std::string_view data) const {
    return database_
        .mimeTypeForData(QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())))
        .name()
        .toStdString();
  }

  QMimeDatabase database_;
  std::vector<std::string> notes_;
  // The facts and extensions of the few dozen types a run meets, each asked of QtCore once.
  mutable std::mutex qt_mutex_;  // held while a type's description is read from QtCore
  mutable std::shared_mutex cache_mutex_;
  mutable ByTypeName<TypeFacts> facts_;
  mutable ByTypeName<std::vector<std::string>> extensions_;
  InheritsAnswers inherits_;
};

}  // namespace

std::vector<std::string> QtMimeFolders() {
  std::vector<std::string> folders;
  for (const QString& folder :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                 QStandardPaths::LocateDirectory)) {
    folders.push_back(folder.toStdString());
  }
  return folders;
}

std::unique_ptr<ContentDatabase> OpenQtMimeDatabase(bool damaged, std::vector<std::string> notes) {
  // Before QtCore first reads the database, which it does once for the whole process.
  if (damaged) qputenv("QT_NO_MIME_CACHE", "1");
  return std::make_unique<QtMimeDatabase>(std::move(notes));
}

}  // namespace peruton

// What the command line's loader on Linux calls in the module built from this file: a plain name
// to look up, and the database made as OpenQtMimeDatabase makes it.
extern "C" Q_DECL_EXPORT peruton::ContentDatabase* peruton_open_qt_mime_database(
    bool damaged, std::vector<std::string>* notes) {
  return peruton::OpenQtMimeDatabase(damaged, std::move(*notes)).release();
}
