// Waiting for input that an interrupt caught by CatchInterrupts (console.h) can end; POSIX only.
#pragma once

namespace peruton {

// Waits until descriptor `fd` has something to read (data, its end or an error). False when an
// interrupt has come, before or while waiting; true at once when none is being caught.
bool WaitForInput(int fd);

}  // namespace peruton
