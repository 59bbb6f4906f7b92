// Reads of a stream that an interrupt caught by CatchInterrupts (console.h) ends; Windows only.
#pragma once

#include <windows.h>

namespace peruton {

// Makes `handle` the stream whose waiting read a Ctrl-C or request to end cancels, as standard
// input's is; null for none. One at a time: the list of paths a run reads.
void WatchStreamRead(HANDLE handle);

// True once a Ctrl-C or request to end has come: a read not yet begun is not begun.
bool InterruptCaught();

}  // namespace peruton
