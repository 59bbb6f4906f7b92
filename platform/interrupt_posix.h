// Waiting for input that an interrupt caught by CatchInterrupts (console.h) can end; POSIX only.
#pragma once

namespace peruton {

// Waits until descriptor `fd` has something to read (data, its end or an error). False when an
// interrupt has come, before or while waiting; when none is being caught, the wait is for `fd`
// alone.
bool WaitForInput(int fd);

// Waits until descriptor `fd` can take a write (room, or an error the write meets). Once an
// interrupt has come, a reader that takes nothing for a moment more (some 200 ms) is given up:
// false. True at once when no interrupt is being caught.
bool WaitForOutput(int fd);

}  // namespace peruton
