// POSIX: the soft RLIMIT_NOFILE raised to the hard one.
#include <sys/resource.h>

#include "platform/open_files.h"

namespace peruton {

std::size_t RaiseOpenFileLimit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != limit.rlim_max) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // An unlimited hard limit may still be refused as a soft one (Linux caps it at nr_open);
    // the old limit then stays.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace peruton
