// A thread's own nice value: Linux keeps one per thread.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "platform/thread_priority.h"

namespace peruton {

void LowerThisThreadPriority() {
  // Ten steps lower weighs about a tenth of a thread at the default; a thread that may not
  // change its value keeps it, and runs as before.
  const auto thread = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, thread);
  if (errno == 0) ::setpriority(PRIO_PROCESS, thread, now + 10);
}

}  // namespace peruton
