// The database the program ships with: the shared MIME-info database read from its caches where
// they decide, else as QtCore reads it.
#include "content/cached_database.h"
#include "content/content_type.h"
#include "content/qt_mime.h"

namespace peruton {

const ContentDatabase& HostContentDatabase() {
  static const std::unique_ptr<ContentDatabase> database = [] {
    CachedLoad load = LoadCachedDatabase(QtMimeFolders());
    if (load.database) return std::move(load.database);
    return OpenQtMimeDatabase(load.damaged, std::move(load.notes));
  }();
  return *database;
}

}  // namespace peruton
