// The POSIX file of the file seam, for the host's other POSIX bindings.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "platform/file.h"

namespace peruton {

// A regular file a head batch opened as FileSystem::Open opens files, `st` its fstat at the open,
// and `head` read from its start already, or the read's system error number in `head_error`: Read
// hands out those bytes first, or fails with that error, then reads on. The descriptor stays
// open when the file is gone; `head` must outlive the file.
std::unique_ptr<InputFile> BatchedPosixFile(int fd, const struct stat& st, std::string_view head,
                                            int head_error);

}  // namespace peruton
