// The database through QtCore, for where the caches do not decide (a folder with definitions
// but no cache, a damaged cache, QT_NO_MIME_CACHE, Windows' built-in copy). A program links one
// of two providers: QtCore itself (the window, and every program on Windows), or a loader of a
// module holding it (the command line on Linux, which then starts without QtCore).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/content_type.h"

namespace peruton {

// The database's folders (".../mime") as QtCore finds them, the user's own first.
std::vector<std::string> QtMimeFolders();

// The database as QtCore reads it. With `damaged`, QtCore is first told to read no folder's
// cache (QT_NO_MIME_CACHE). `notes` are what the database says it could not use. Never null: a
// provider that cannot be had gives a database that knows nothing, and says why in its notes.
std::unique_ptr<ContentDatabase> OpenQtMimeDatabase(bool damaged, std::vector<std::string> notes);

}  // namespace peruton
