// The scheduling priority of background work.
#pragma once

namespace peruton {

// Puts the calling thread below the threads of the interface, so that work running beside the
// window's event loop (a load, a digest) never keeps it from its turn when the processors are
// busy. On POSIX the threads it then starts keep the lower priority.
void LowerThisThreadPriority();

}  // namespace peruton
