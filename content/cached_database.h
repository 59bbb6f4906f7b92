// The file-type database read straight from the caches that update-mime-database writes in each
// of its folders, answering as QtCore's reader of those caches answers, without QtCore.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/content_type.h"

namespace peruton {

// What the caches of the database's folders give.
struct CachedLoad {
  // The database, when the caches alone decide: every folder has a good cache or no definitions
  // of its own, one of them holds the freedesktop.org definitions, and every pattern is ASCII.
  std::unique_ptr<ContentDatabase> database;
  // A cache was left out: it is no regular file, too large, or fails the check. No reader may
  // then trust any folder's cache; QtCore must read their XML files (QT_NO_MIME_CACHE).
  bool damaged = false;
  // What was left out, and why, for the front end to say once.
  std::vector<std::string> notes;
};

// Checks the cache of every folder (".../mime", in QtCore's order: the user's own first) and
// reads them when they decide. Nothing is read when QT_NO_MIME_CACHE is set: QtCore then reads
// the XML files, and so must every answer.
CachedLoad LoadCachedDatabase(const std::vector<std::string>& folders);

}  // namespace peruton
