// Waiting for input that an interrupt caught by CatchInterrupts (console.h) can end; POSIX only.
#pragma once

namespace peruton {

// Waits until descriptor `fd` has something to read (data, its end or an error). False when an
// interrupt has come, before or while waiting; when none is being caught, the wait is for `fd`
// alone.
bool WaitForInput(int fd);

}  // namespace peruton
