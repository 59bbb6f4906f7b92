// A thread's priority within its process.
#include <windows.h>

#include "platform/thread_priority.h"

namespace peruton {

void LowerThisThreadPriority() {
  // A thread that may not change it keeps its priority, and runs as before.
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace peruton
